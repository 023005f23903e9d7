/*
 * Builds the SLE4442 and SLE4428 panels and their shared parts. MemoryCardCommands sends a
 * MemoryCardApdu through FormContext::run and shows the reply's status word, filling the hex grid
 * for reads; CardPowerButtons sends the power commands. Each button handler hands send a lambda
 * that reads the boxes and grid only when run calls it, so converting the boxes happens inside the
 * run. Reads use kRead, which empties the grid and fills it on success, while writes and password
 * commands use kNoRead. SLE4428 writes first check the high address part themselves and may warn,
 * or warn and stop, before anything is sent.
 */
#include "contact/sle_panels.h"

#include "contact/panel_parts.h"
#include "platform/platform.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/text_fit.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace z60app {

namespace {

// The default PSC boxes' texts from the page's setting.
QStringList pscDefaults(const char* key, int bytes, const char* factory) {
    // The factory text is both the default for a missing key and the fallback for a value of the
    // wrong length.
    const QString value = settings().value(QString::fromLatin1(key), QString::fromLatin1(factory)).toString();
    return pscBoxes(value, bytes, QString::fromLatin1(factory));
}

// One byte per box, in box order; the first box boxByte rejects throws DataError and ends the
// conversion.
std::vector<uint8_t> boxBytes(const auto& boxes) {
    std::vector<uint8_t> out;
    for (QLineEdit* b : boxes) out.push_back(boxByte(b->text()));
    return out;
}

// Read commands: the grid is emptied before the command and refilled from a "9000" reply.
const MemoryCardCommands::Handling kRead{.emptiesGrid = true, .trap = true, .status = {.fill = true}};
// Commands that read nothing into the grid leave it as it is.
const MemoryCardCommands::Handling kNoRead{.emptiesGrid = false, .trap = true, .status = {}};

} // namespace

// --- MemoryCardCommands

void MemoryCardCommands::send(const std::function<MemoryCardApdu()>& build, const Handling& handling, bool gate,
                              bool record) {
    FormContext::Steps steps;
    steps.gate = gate;
    steps.record = record;
    steps.trap = handling.trap;
    ctx_.run(
        cm_, pm_,
        [&] {
            // The grid is emptied before the APDU is built, so it stays empty even when building
            // throws DataError.
            if (handling.emptiesGrid) grid_.clear();
            const MemoryCardApdu apdu = build();
            // LEN is one byte here.
            if (apdu.data.size() + 8 > 0xFF) throw DataError{};
            // Only CLA..data go to run; the command and parameter codes travel separately as cm_
            // and pm_.
            return apdu.bytes();
        },
        [&](const Reply& reply) { showStatusWord(reply, handling.status); }, steps);
}

void MemoryCardCommands::showStatusWord(const Reply& reply, const StatusWordOptions& options) {
    const StatusWordOutcome out = decideStatusWord(reply, options);
    // A reply too short to hold a status word shows the error box and leaves the grid alone.
    if (out.noStatusWord) {
        ctx_.showDataError();
        return;
    }
    // More bytes than cells: every cell is filled, then DataError ends the
    // handler with the error box instead of the status box.
    if (out.fill) grid_.fill(*out.fill);
    // The box shows the status word's text CR LF the word itself, e.g. the text for "9000"
    // followed by "9000".
    messageBox(out.boxText, QStringLiteral("Transmit Command"), Icon::Information);
}

// --- CardPowerButtons

CardPowerButtons::CardPowerButtons(FormContext& ctx, const ContactProfile& profile, int suffix, QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(profile) {
    // The suffix keeps the two rows' object names apart: the SLE4442 panel passes 1
    // (CardPowerUp1), the SLE4428 panel 2.
    const QString n = QString::number(suffix);
    activate_ = commandButton(profile.power.activateButton, QStringLiteral("CardPowerUp") + n);
    status_ = commandButton(profile.power.statusButton, QStringLiteral("CardPowerStatus") + n);
    deactivate_ = commandButton(profile.power.deactivateButton, QStringLiteral("CardPowerDown") + n);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(activate_);
    row->addWidget(status_);
    row->addWidget(deactivate_);
    connect(activate_, &QPushButton::clicked, this, [this] { power(CardPower::Activate); });
    connect(status_, &QPushButton::clicked, this, [this] { power(CardPower::Status); });
    connect(deactivate_, &QPushButton::clicked, this, [this] { power(CardPower::Deactivate); });
}

void CardPowerButtons::power(CardPower command) {
    // The power code itself is the parameter code, e.g. Activate is '0', 30h; the command carries
    // no data.
    ctx_.run(kSleCommand, uint8_t(command), {}, [&](const Reply& reply) {
        switch (command) {
        case CardPower::Activate: ctx_.showSuccess(profile_.power.activateOperation); break;
        case CardPower::Deactivate: ctx_.showSuccess(profile_.power.deactivateOperation); break;
        case CardPower::Status:
            // The status byte is the reply's sixth byte, the first after its five header bytes.
            messageBox(cardPowerStatusText(reply.at(5)), QStringLiteral("Inquire Status"), Icon::Information);
            break;
        }
    });
}

// --- SLE4442

Sle4442Panel::Sle4442Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent)
    : QWidget(parent), commands_(ctx, grid, kSleCommand, '3') {
    const Sle4442Profile& p = profile.sle4442;
    address_ = byteBox(QStringLiteral("SL4442Add1"), QStringLiteral("00"));
    // The length box starts at 80h, 128 bytes.
    length_ = byteBox(QStringLiteral("SL4442Long"), QStringLiteral("80"));
    const QStringList psc = pscDefaults(kSle4442PscSetting, 3, kSle4442FactoryPsc);
    // The three PSC boxes take their texts from the page's setting, or from the factory PSC.
    for (int i = 0; i < 3; ++i) psc_[size_t(i)] = byteBox(QStringLiteral("SL4442Pass%1").arg(i + 1), psc[i]);

    auto* v = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    auto* addressLabel = named(new QLabel(p.addressLabel), QStringLiteral("ICLabel110_3"));
    auto* lengthLabel = named(new QLabel(p.lengthLabel), QStringLiteral("ICLabel110_4"));
    auto* pscLabel = named(new QLabel(p.passwordLabel), QStringLiteral("ICLabel110_15"));
    nameByLabel(addressLabel, {address_});
    nameByLabel(lengthLabel, {length_});
    nameByLabel(pscLabel, {psc_[0], psc_[1], psc_[2]});
    boxes->addWidget(addressLabel);
    boxes->addWidget(address_);
    boxes->addWidget(lengthLabel);
    boxes->addWidget(length_);
    boxes->addSpacing(16);
    boxes->addWidget(pscLabel);
    for (QLineEdit* b : psc_) boxes->addWidget(b);
    boxes->addStretch(1);
    v->addLayout(boxes);

    struct Button {
        const QString& caption;
        const char* name;
        void (Sle4442Panel::*handler)();
    };
    const Button buttons[] = {
        {p.readMainButton, "SL4442ReadCenChu", &Sle4442Panel::readMain},
        {p.writeMainButton, "SL4442WriteCenChu", &Sle4442Panel::writeMain},
        {p.readProtectionButton, "SL4442ReadBaoHu", &Sle4442Panel::readProtection},
        {p.writeProtectionButton, "SL4442WriteBaoHu", &Sle4442Panel::writeProtection},
        {p.readSecurityButton, "SL4442ReadAnquan", &Sle4442Panel::readSecurity},
        {p.verifyButton, "SL4442Pass", &Sle4442Panel::verify},
        {p.changeButton, "SL4442Change", &Sle4442Panel::change},
    };
    auto* grid2 = new QGridLayout;
    int i = 0;
    for (const Button& b : buttons) {
        auto* btn = commandButton(b.caption, QString::fromLatin1(b.name));
        // The handler is captured as a member-function pointer and called on this panel.
        connect(btn, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
        // Two buttons per row: i = 0 goes to (0, 0), 1 to (0, 1), 2 to (1, 0); the seven buttons
        // fill four rows, the last holding one.
        grid2->addWidget(btn, i / 2, i % 2);
        ++i;
    }
    v->addLayout(grid2);
    // The power row is created without a parent; adding it to the layout gives it this panel as
    // parent.
    power_ = new CardPowerButtons(ctx, profile, 1);
    v->addWidget(power_);
    auto* range = named(new QLabel(p.rangeCaption), QStringLiteral("ICLabel110_2"));
    range->setWordWrap(true);
    v->addWidget(range);
    v->addStretch(1);
}

// The three PSC bytes in box order; any invalid box throws DataError.
std::vector<uint8_t> Sle4442Panel::psc() const { return boxBytes(psc_); }

void Sle4442Panel::readMain() {
    // Both boxes are converted inside the build step, after kRead has emptied the grid.
    commands_.send([this] { return sle4442::readMain(boxByte(address_->text()), boxByte(length_->text())); }, kRead);
}

void Sle4442Panel::readProtection() {
    commands_.send([] { return sle4442::readProtection(); }, kRead);
}

void Sle4442Panel::readSecurity() {
    // The grid is emptied, the data shown in the box; no error trap of its own.
    commands_.send([] { return sle4442::readSecurity(); },
                   {.emptiesGrid = true, .trap = false, .status = {.fill = false, .showData = true}});
}

void Sle4442Panel::verify() {
    commands_.send([this] { return sle4442::verify(psc()); }, kNoRead);
}

void Sle4442Panel::change() {
    commands_.send([this] { return sle4442::change(psc()); }, kNoRead);
}

void Sle4442Panel::writeMain() {
    commands_.send(
        [this] {
            // The length is converted first; with "80" the first 128 grid cells become the data,
            // and only then is the address box converted.
            const uint8_t n = boxByte(length_->text());
            const std::vector<uint8_t> data = commands_.grid().bytes(n);
            return sle4442::writeMain(boxByte(address_->text()), n, data);
        },
        kNoRead);
}

void Sle4442Panel::writeProtection() {
    // The protection memory's four bytes from cells 0 to 3; the length box is not read.
    commands_.send([this] { return sle4442::writeProtection(commands_.grid().bytes(4)); }, kNoRead);
}

// --- SLE4428

Sle4428Panel::Sle4428Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent)
    : QWidget(parent), profile_(profile), commands_(ctx, grid, kSleCommand, '4') {
    // profile_ is kept because write needs the per-mode range warnings later.
    const Sle4428Profile& p = profile.sle4428;
    high_ = byteBox(QStringLiteral("SL4428Add1"), QStringLiteral("00"));
    low_ = byteBox(QStringLiteral("SL4428Add2"), QStringLiteral("00"));
    length_ = byteBox(QStringLiteral("SL4428Long"), QStringLiteral("80"));
    // SLE4428 has a two-byte PSC, so two boxes and its own setting and factory value.
    const QStringList psc = pscDefaults(kSle4428PscSetting, 2, kSle4428FactoryPsc);
    for (int i = 0; i < 2; ++i) psc_[size_t(i)] = byteBox(QStringLiteral("SL4428Pass%1").arg(i + 1), psc[i]);

    auto* v = new QVBoxLayout(this);
    auto* addressRow = new QHBoxLayout;
    auto* addressLabel = named(new QLabel(p.addressLabel), QStringLiteral("SL4428AddressLabel"));
    auto* lengthLabel = named(new QLabel(p.lengthLabel), QStringLiteral("SL4428LengthLabel"));
    auto* pscLabel = named(new QLabel(p.passwordLabel), QStringLiteral("SL4428PasswordLabel"));
    nameByLabel(addressLabel, {high_, low_});
    nameByLabel(lengthLabel, {length_});
    nameByLabel(pscLabel, {psc_[0], psc_[1]});
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(high_);
    addressRow->addWidget(low_);
    addressRow->addSpacing(16);
    addressRow->addWidget(lengthLabel);
    addressRow->addWidget(length_);
    addressRow->addStretch(1);
    auto* pscRow = new QHBoxLayout;
    pscRow->addWidget(pscLabel);
    for (QLineEdit* b : psc_) pscRow->addWidget(b);
    pscRow->addStretch(1);
    // The profile decides whether the PSC row comes above or below the address row.
    if (p.passwordRowFirst) {
        v->addLayout(pscRow);
        v->addLayout(addressRow);
    } else {
        v->addLayout(addressRow);
        v->addLayout(pscRow);
    }

    auto* reads = new QGridLayout;
    const struct {
        const QString& caption;
        const char* name;
        void (Sle4428Panel::*handler)();
    } buttons[] = {
        {p.readMainButton, "SL4428READAREA", &Sle4428Panel::readMain},
        {p.readProtectionButton, "SL4428READBIT", &Sle4428Panel::readProtection},
        {p.verifyButton, "SL4428PASS", &Sle4428Panel::verify},
        {p.changeButton, "SL4428CHANGE", &Sle4428Panel::change},
    };
    int i = 0;
    for (const auto& b : buttons) {
        auto* btn = commandButton(b.caption, QString::fromLatin1(b.name));
        connect(btn, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
        // The four read and password buttons fill a 2 by 2 grid.
        reads->addWidget(btn, i / 2, i % 2);
        ++i;
    }
    v->addLayout(reads);
    const char* const writeNames[] = {"SL4428WRITENO", "SL4428WRITEYES", "SL4428WriteBIT"};
    for (int mode = 0; mode < 3; ++mode) {
        auto* btn = commandButton(p.writeButtons[size_t(mode)], QString::fromLatin1(writeNames[mode]));
        // Each write button passes its mode: 0 for SL4428WRITENO, 1 for SL4428WRITEYES, 2 for
        // SL4428WriteBIT.
        connect(btn, &QPushButton::clicked, this, [this, mode] { write(mode); });
        v->addWidget(btn);
    }
    // Suffix 2 keeps these power buttons' names apart from the SLE4442 row's.
    power_ = new CardPowerButtons(ctx, profile, 2);
    v->addWidget(power_);
    v->addStretch(1);
}

// The two PSC bytes in box order.
std::vector<uint8_t> Sle4428Panel::psc() const { return boxBytes(psc_); }

void Sle4428Panel::readMain() {
    commands_.send(
        [this] {
            return sle4428::readMain(boxByte(high_->text()), boxByte(low_->text()), boxByte(length_->text()));
        },
        kRead);
}

void Sle4428Panel::readProtection() {
    commands_.send([] { return sle4428::readProtection(); }, kRead);
}

void Sle4428Panel::verify() {
    commands_.send([this] { return sle4428::verify(psc()); }, kNoRead);
}

void Sle4428Panel::change() {
    commands_.send([this] { return sle4428::change(psc()); }, kNoRead);
}

void Sle4428Panel::write(int mode) {
    FormContext& ctx = commands_.ctx();
    // write does the gate and record steps itself because its warning must come before send; send
    // is then called with both switched off.
    if (!ctx.gate()) return;
    ctx.clearRecordUnlessKept();
    // The range test converts the high address part first: an empty box is
    // the error box, without a warning.
    uint8_t high = 0;
    try {
        // An empty or invalid high box, e.g. "" or "G", lands here: the error box, the record
        // closed, no warning.
        high = boxByte(high_->text());
    } catch (const DataError&) {
        ctx.showDataError();
        ctx.closeRecord();
        return;
    }
    // For example 02h is in range and sent; 05h is sent after the warning; 10h gets the warning
    // and is not sent.
    const sle4428::HighAddress range = sle4428::checkHighAddress(high);
    if (range != sle4428::HighAddress::InRange)
        messageBox(profile_.sle4428.rangeWarnings[size_t(mode)], QStringLiteral("警告"), Icon::Exclamation,
                   Buttons::Ok);
    // Above 0Fh P1's low nibble cannot carry the address: nothing is sent.
    if (range == sle4428::HighAddress::WarnAndStop) {
        ctx.closeRecord();
        return;
    }
    commands_.send(
        [this, mode, high] {
            const uint8_t n = boxByte(length_->text());
            const std::vector<uint8_t> data = commands_.grid().bytes(n);
            return sle4428::write(mode, high, boxByte(low_->text()), n, data);
        },
        kNoRead, /*gate=*/false, /*record=*/false);
}

} // namespace z60app
