/*
 * Builds the AT88SC1608 panel and its commands. Two editable lists choose the zone and the
 * password kind, and byte boxes give the address, the length, a three-byte password and an
 * eight-byte authentication value. Eight buttons call their handlers through a table of member
 * pointers. The reset goes through ctx_.run; every other handler builds a MemoryCardApdu in a
 * lambda and passes it to send, which hands it to commands_ with the connection gate off. The list
 * codes come from chosenItem, which reports -1 once the operator has typed into a list, so a
 * hand-edited list sends code 00h.
 */
#include "contact/at88sc1608_panel.h"

#include "contact/panel_parts.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/typed_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace z60app {

namespace {

// Name of the dynamic property set on a list while its text has been edited by hand.
const char* const kHandEdited = "z60HandEdited";

QStringList zoneItems() {
    return {QStringLiteral("一区"), QStringLiteral("二区"), QStringLiteral("三区"),
            QStringLiteral("四区"), QStringLiteral("五区"), QStringLiteral("六区"),
            QStringLiteral("七区"), QStringLiteral("八区"), QStringLiteral("设置区")};
}

// Sixteen items: the eight zones' read passwords, then their write passwords. Item 9 is therefore
// 二区写密码, which passwordCode turns into 41h.
QStringList passwordItems() {
    const QStringList zones = zoneItems().mid(0, 8);
    QStringList items;
    for (const QString& z : zones) items << z + QStringLiteral("读密码");
    for (const QString& z : zones) items << z + QStringLiteral("写密码");
    return items;
}

// Gives one byte per box, in array order, each converted through boxByte.
std::vector<uint8_t> boxBytes(const auto& boxes) {
    std::vector<uint8_t> out;
    for (QLineEdit* b : boxes) out.push_back(boxByte(b->text()));
    return out;
}

} // namespace

int chosenItem(const QComboBox* list) {
    // The hand-edit flag wins over currentIndex, so the index is ignored whenever the flag is set.
    return list->property(kHandEdited).toBool() ? -1 : list->currentIndex();
}

QComboBox* choiceList(const QString& name, const QStringList& items) {
    QComboBox* list = typedList(name, items, items.value(0));
    // textEdited comes only from the operator's typing, not from setText, so filling the list in
    // code leaves the flag clear. Choosing any item from the list, even the same one again, clears
    // the flag.
    QObject::connect(list->lineEdit(), &QLineEdit::textEdited, list,
                     [list] { list->setProperty(kHandEdited, true); });
    QObject::connect(list, &QComboBox::activated, list, [list] { list->setProperty(kHandEdited, false); });
    return list;
}

At88sc1608Panel::At88sc1608Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid,
                                 QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(profile.at88sc1608),
      commands_(ctx, grid, at88sc1608::kCommand, at88sc1608::kApdu) {
    setObjectName(QStringLiteral("AT88SC1608Panel"));
    zone_ = choiceList(QStringLiteral("ATC1608AreaModel1"), zoneItems());
    passwordKind_ = choiceList(QStringLiteral("ATC1608PassModel1"), passwordItems());
    address_ = byteBox(QStringLiteral("ATC1608Add"), QStringLiteral("00"));
    length_ = byteBox(QStringLiteral("ATC1608Long"), QStringLiteral("80"));
    // Box i takes the i-th text from the setting's list: three texts for the password here, eight
    // for the key below.
    const QStringList password = byteSettingBoxes(kAt88sc1608PasswordSetting, 3);
    for (int i = 0; i < 3; ++i)
        password_[size_t(i)] = byteBox(QStringLiteral("ATC1608pass%1").arg(i + 1), password[i]);
    const QStringList key = byteSettingBoxes(kAt88sc1608AuthSetting, 8);
    for (int i = 0; i < 8; ++i)
        key_[size_t(i)] = byteBox(QStringLiteral("ATC1608Vri%1").arg(i + 1, 2, 10, QLatin1Char('0')), key[i]);

    auto* v = new QVBoxLayout(this);
    auto* zoneRow = new QHBoxLayout;
    zoneRow->addWidget(named(new QLabel(QStringLiteral("区号")), QStringLiteral("ATC1608ZoneLabel")));
    zoneRow->addWidget(zone_);
    auto* addressLabel = named(new QLabel(QStringLiteral("起始地址")), QStringLiteral("ATC1608AddLabel"));
    auto* lengthLabel = named(new QLabel(QStringLiteral("长度")), QStringLiteral("ATC1608LongLabel"));
    nameByLabel(addressLabel, {address_});
    nameByLabel(lengthLabel, {length_});
    zoneRow->addWidget(addressLabel);
    zoneRow->addWidget(address_);
    zoneRow->addWidget(lengthLabel);
    zoneRow->addWidget(length_);
    zoneRow->addStretch(1);
    v->addLayout(zoneRow);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(named(new QLabel(QStringLiteral("密码类型")), QStringLiteral("ATC1608PassModelLabel")));
    passRow->addWidget(passwordKind_);
    auto* passwordLabel = named(new QLabel(QStringLiteral("密码 ")), QStringLiteral("ATC1608PassLabel"));
    nameByLabel(passwordLabel, {password_[0], password_[1], password_[2]});
    passRow->addWidget(passwordLabel);
    for (QLineEdit* b : password_) passRow->addWidget(b);
    passRow->addStretch(1);
    v->addLayout(passRow);
    // The authentication value's row has no label: its boxes are named
    // after the zone that its two buttons verify and initialise.
    auto* keyRow = new QHBoxLayout;
    for (size_t k = 0; k < key_.size(); ++k) {
        key_[k]->setAccessibleName(QStringLiteral("认证区 %1").arg(k + 1));
        keyRow->addWidget(key_[k]);
    }
    keyRow->addStretch(1);
    v->addLayout(keyRow);

    const struct {
        const char* caption;
        const char* name;
        void (At88sc1608Panel::*handler)();
    } buttons[] = {
        {"卡复位", "ATC1608RESET", &At88sc1608Panel::reset},
        {"读数据", "ATC1608READ", &At88sc1608Panel::readZone},
        {"写数据", "ATC1608Write", &At88sc1608Panel::writeZone},
        {"读熔丝", "ATC1608READRongsi", &At88sc1608Panel::readFuses},
        {"写熔丝", "ATC1608WriteRongsi", &At88sc1608Panel::blowFuse},
        {"验证密码", "ATC1608PASS", &At88sc1608Panel::verifyPassword},
        {"校验认证区", "ATC1608verify", &At88sc1608Panel::verifyAuthentication},
        {"初始化认证区", "ATC1608Format", &At88sc1608Panel::initAuthentication},
    };
    auto* buttonGrid = new QGridLayout;
    int i = 0;
    for (const auto& b : buttons) {
        auto* btn = commandButton(QString::fromUtf8(b.caption), QString::fromLatin1(b.name));
        connect(btn, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
        // Four buttons go to a row, so the eight buttons fill two rows; 校验认证区 (i = 6) sits at row
        // 1, column 2.
        buttonGrid->addWidget(btn, i / 4, i % 4);
        ++i;
    }
    v->addLayout(buttonGrid);
}

// The three bytes here and the eight in key() match the P3 values 03h and 08h that chip_commands
// puts in the password and authentication frames.
std::vector<uint8_t> At88sc1608Panel::password() const { return boxBytes(password_); }
std::vector<uint8_t> At88sc1608Panel::key() const { return boxBytes(key_); }

// read decides both whether the grid is emptied first and whether the reply fills it. Only
// readFuses sets showData, and every call passes the profile's unknownStatusText as the default
// text.
void At88sc1608Panel::send(const std::function<MemoryCardApdu()>& build, bool read, bool showData) {
    commands_.send(build,
                   {.emptiesGrid = read,
                    .trap = true,
                    .status = {.fill = read, .showData = showData, .defaultText = profile_.unknownStatusText}},
                   /*gate=*/false);
}

// This is not a MemoryCardApdu. ctx_.run sends 91h '0' with the single data byte '4', with the
// gate turned off as in send.
void At88sc1608Panel::reset() {
    FormContext::Steps steps;
    steps.gate = false;
    ctx_.run(at88sc1608::kCommand, at88sc1608::kReset, [] { return at88sc1608::kResetData; },
             [this](const Reply&) { ctx_.showSuccess(profile_.resetOperation); }, steps);
}

void At88sc1608Panel::readZone() {
    send(
        [this] {
            // The builder runs at send time, so the zone, address and length are read when the
            // command goes out. Choosing 设置区 (item 8) gives zone code '8'.
            return at88sc1608::readZone(at88sc1608::zoneCode(chosenItem(zone_)), boxByte(address_->text()),
                                        boxByte(length_->text()));
        },
        true);
}

void At88sc1608Panel::writeZone() {
    send(
        [this] {
            const uint8_t n = boxByte(length_->text());
            // The length byte serves both as P3 and as the number of grid bytes taken for the
            // data.
            const std::vector<uint8_t> data = commands_.grid().bytes(n);
            return at88sc1608::writeZone(at88sc1608::zoneCode(chosenItem(zone_)), boxByte(address_->text()), n,
                                         data);
        },
        false);
}

void At88sc1608Panel::readFuses() {
    // This is the only handler that asks for the reply's data to be shown. It neither empties nor
    // fills the grid.
    send([] { return at88sc1608::readFuses(); }, false, /*showData=*/true);
}

void At88sc1608Panel::blowFuse() {
    send([] { return at88sc1608::blowFuse(); }, false);
}

void At88sc1608Panel::verifyPassword() {
    // A hand-edited password list gives code 00h; otherwise, for example, item 3 (四区读密码) gives
    // 33h.
    send([this] { return at88sc1608::verifyPassword(at88sc1608::passwordCode(chosenItem(passwordKind_)), password()); },
         false);
}

void At88sc1608Panel::verifyAuthentication() {
    // Verify and initialise both send the eight key boxes; only INS differs, 21h against D2h.
    send([this] { return at88sc1608::verifyAuthentication(key()); }, false);
}

void At88sc1608Panel::initAuthentication() {
    send([this] { return at88sc1608::initAuthentication(key()); }, false);
}

} // namespace z60app
