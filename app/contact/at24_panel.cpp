/*
 * Builds the 24Cxx page and sends its commands. Two options choose one or two address bytes; three
 * text boxes give the high address, low address and length; five buttons call their handlers
 * through a table of member pointers. Power on, power off and the state go straight through
 * ctx_.run with command 'U'. Read and write go through commands_, which gets a builder that reads
 * the boxes and the grid only when the command is sent. The width options decide whether the high
 * box is enabled and whether its byte is used at all.
 */
#include "contact/at24_panel.h"

#include "contact/panel_parts.h"
#include "platform/platform.h"
#include "widgets/hex_cell_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace z60app {

At24Panel::At24Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(profile.at24), commands_(ctx, grid, at24::kCommand, at24::kApdu) {
    const At24Profile& p = profile_;
    width_[0] = named(new QRadioButton(p.oneByteOption), QStringLiteral("At24CXXOption0"));
    width_[1] = named(new QRadioButton(p.twoBytesOption), QStringLiteral("At24CXXOption1"));
    // This is checked before the toggled connection exists, so chooseWidth is not called here. The
    // high box is disabled by hand below to match one-byte mode.
    width_[0]->setChecked(true);
    // The boxes take any characters: a bad text is the error box when sent.
    high_ = byteBox(QStringLiteral("IC24XXADD1"), QStringLiteral("00"), false);
    high_->setEnabled(false);
    low_ = byteBox(QStringLiteral("IC24XXADD2"), QStringLiteral("00"), false);
    length_ = byteBox(QStringLiteral("IC24XXLONG"), QStringLiteral("80"), false);
    // On the state change, so an option chosen without a click enables the box too.
    for (int i = 0; i < 2; ++i)
        connect(width_[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) { if (on) chooseWidth(i); });

    auto* v = new QVBoxLayout(this);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(width_[0]);
    widthRow->addWidget(width_[1]);
    widthRow->addStretch(1);
    v->addLayout(widthRow);
    auto* boxes = new QHBoxLayout;
    auto* addressLabel = named(new QLabel(p.addressLabel), p.addressLabelName);
    auto* lengthLabel = named(new QLabel(p.lengthLabel), QStringLiteral("ICLabel110_37"));
    nameByLabel(addressLabel, {high_, low_});
    nameByLabel(lengthLabel, {length_});
    boxes->addWidget(addressLabel);
    boxes->addWidget(high_);
    boxes->addWidget(low_);
    boxes->addSpacing(16);
    boxes->addWidget(lengthLabel);
    boxes->addWidget(length_);
    boxes->addStretch(1);
    v->addLayout(boxes);

    const struct {
        const QString& caption;
        const char* name;
        void (At24Panel::*handler)();
    } buttons[] = {
        {p.activateButton, "IC24Reset", &At24Panel::powerOn},
        {p.deactivateButton, "IC24ICDown", &At24Panel::powerOff},
        {p.statusButton, "IC24ICStatus", &At24Panel::state},
        {p.readButton, "IC24XXREAD", &At24Panel::read},
        {p.writeButton, "IC24XXWRITE", &At24Panel::write},
    };
    auto* row = new QGridLayout;
    int i = 0;
    for (const auto& b : buttons) {
        auto* btn = commandButton(b.caption, QString::fromLatin1(b.name));
        connect(btn, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
        // Three buttons go to a row, so the fifth button (i = 4) lands at row 1, column 1.
        row->addWidget(btn, i / 3, i % 3);
        ++i;
    }
    v->addLayout(row);
    v->addStretch(1);
}

void At24Panel::chooseWidth(int i) { high_->setEnabled(i == 1); }

// Only option 0 is tested, so any state in which it is unchecked counts as two address bytes.
at24::Width At24Panel::width() const { return width_[0]->isChecked() ? at24::Width::One : at24::Width::Two; }

// In one-byte mode the box text is not read at all, and 00h is returned whatever the box holds.
uint8_t At24Panel::high() const { return width() == at24::Width::One ? 0x00 : boxByte(high_->text()); }

void At24Panel::powerOn() {
    // In two-byte mode the data is '0' '2' (30h 32h); in one-byte mode it is '0' '1'.
    ctx_.run(at24::kCommand, at24::kPowerOn, at24::powerOnData(width()),
             [this](const Reply&) { ctx_.showSuccess(profile_.activateOperation); });
}

void At24Panel::powerOff() {
    ctx_.run(at24::kCommand, at24::kPowerOff, {},
             [this](const Reply&) { ctx_.showSuccess(profile_.deactivateOperation); });
}

void At24Panel::state() {
    // A reply without the state byte reads it as 00h.
    ctx_.run(at24::kCommand, at24::kState, {}, [this](const Reply& reply) {
        messageBox(at24::stateText(profile_.statusPrefix, reply.at(5)), profile_.statusTitle, Icon::Information);
    });
}

void At24Panel::read() {
    // The builder runs when the command is sent, so the width and the boxes are read at that
    // moment rather than at the click. A read empties the grid and lets the reply fill it.
    commands_.send(
        [this] { return at24::read(width(), high(), boxByte(low_->text()), boxByte(length_->text())); },
        {.emptiesGrid = true, .trap = true, .status = {.fill = true}});
}

void At24Panel::write() {
    commands_.send(
        [this] {
            const uint8_t n = boxByte(length_->text());
            // The same n is passed as P3 and used to take the bytes from the grid. The write
            // therefore carries as many grid bytes as the length box names.
            const std::vector<uint8_t> data = commands_.grid().bytes(n);
            return at24::write(width(), high(), boxByte(low_->text()), n, data);
        },
        {.emptiesGrid = false, .trap = true, .status = {}});
}

} // namespace z60app
