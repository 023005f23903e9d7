// The 24Cxx, AT88SC1608, AT45D041 and AT88SC102 panels on both windows
// against the simulator: the 24Cxx session in both address widths, the
// panels as the windows create them, and the unreachable buttons' handlers
// run by emitting their clicked signal.
#include "contact_fixture.h"

#include "contact/at88sc1608_panel.h"
#include "contact/contact_profile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

using namespace z60app;
using namespace z60test;

namespace {

// The data-error text that every expectDataError check compares against.
const char* const kDataError = "Error:Please Check The Data Effective";

// Fixture for the chip panels on both window families. Unlike the dialog fixture, it keeps the
// command log across cardAtContacts, so tests compare log sizes or read the last command.
class ChipPanelTest : public ContactFixture {
protected:
    void expectBox(const QString& text, const QString& title, Icon icon = Icon::Information) {
        const ShownBox& b = onlyBox();
        // Compared as std::string so that a failing expectation prints both texts readably.
        EXPECT_EQ(b.text.toStdString(), text.toStdString());
        EXPECT_EQ(b.title.toStdString(), title.toStdString());
        EXPECT_EQ(b.icon, icon);
        prompter.clear();
    }
    // Command results from the chip panels come under the title "Transmit Command" with the
    // information icon.
    void expectStatus(const QString& text) { expectBox(text, QStringLiteral("Transmit Command")); }
    void expectDataError() { expectBox(QString::fromLatin1(kDataError), QStringLiteral("Caution"), Icon::Exclamation); }
    // Runs a button's handler whether the button is usable or not.
    void emitClicked(const char* name) {
        // Emitting clicked runs the handler even on a disabled or hidden button, which a real
        // click would not. A name that is not found is skipped and sends nothing.
        if (auto* b = child<QPushButton>(name)) emit b->clicked();
    }
    // A chip at the engaged contacts.
    void cardAtContacts(const std::string& chip) {
        // The boxes from inserting the chip and clicking the contacts are cleared; their commands
        // stay in the log.
        insertIc(chip);
        click("IRICCONTACT");
        prompter.clear();
    }
    void clickOption(const char* name) {
        // QAbstractButton::click toggles the option and emits its signals, as a user's choice
        // would.
        if (auto* o = child<QAbstractButton>(name)) o->click();
    }
    // SSTab2 holds the card pages, in an order that differs by family, as the tab indexes in the
    // tests show.
    QTabWidget* cardTabs() { return child<QTabWidget>("SSTab2"); }
    QWidget* tabPage(int i) { return cardTabs()->widget(i); }
};

// Button lists for checking enabled states and emitting clicks in bulk; the last list exists only
// on the USB window.
const char* const kAt24Buttons[] = {"IC24Reset", "IC24ICDown", "IC24ICStatus", "IC24XXREAD", "IC24XXWRITE"};
const char* const kAt1608Buttons[] = {"ATC1608RESET", "ATC1608READ",  "ATC1608Write",  "ATC1608READRongsi",
                                      "ATC1608WriteRongsi", "ATC1608PASS", "ATC1608verify", "ATC1608Format"};
const char* const kAt45Buttons[] = {"AT45D041Read", "AT45D041Write", "AT45D041Reset",
                                    "AT45D041Sub1", "AT45D041Sub2",  "AT45D041Sub3"};
const char* const kAt102Buttons[] = {"ATC102READ", "ATC102Write", "ATC102PASS", "ATC102RESET"};
const char* const kAt102UsbButtons[] = {"ATC102EARSEData", "ATC102EARSEZone", "ATC102Format", "ATC102CHANGE",
                                        "ATC102ECINVALID"};

} // namespace

// On each family with no reader: the 24Cxx page's captions, each control on that page and enabled,
// the default box texts, and boxes that take any characters up to two.
TEST_F(ChipPanelTest, At24PageAsCreated) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f, false);
        // The 24Cxx page is tab 4 on the USB window and tab 3 on the main window.
        QWidget* page24 = tabPage(usb ? 4 : 3);
        const std::pair<const char*, const char*> captions[] = {
            {"At24CXXOption0", usb ? "1字节" : "1 Byte"},       {"At24CXXOption1", usb ? "2字节" : "2 Bytes"},
            {"IC24Reset", usb ? "卡复位" : "Activate"},          {"IC24ICDown", usb ? "下电" : "Deactivate"},
            {"IC24ICStatus", usb ? "查卡状态" : "Inquire Status"}, {"IC24XXREAD", usb ? "读数据" : "Read Data"},
            {"IC24XXWRITE", usb ? "写数据" : "Write Data"}};
        for (const auto& [name, caption] : captions) {
            auto* b = child<QAbstractButton>(name);
            EXPECT_EQ(b->text(), QString::fromUtf8(caption));
            EXPECT_TRUE(page24->isAncestorOf(b)) << name;
            EXPECT_TRUE(b->isEnabled()) << name;
        }
        EXPECT_EQ(child<QLabel>(usb ? "IC24XXADDVAID" : "ICLabel110_20")->text(),
                  usb ? "起始地址范围" : "Address:");
        EXPECT_EQ(child<QLabel>("ICLabel110_37")->text(), usb ? "长度范围： 0x01--0x80" : "Length: 0x01--0x80");
        // One-byte mode is the default, which is why the high address box starts disabled.
        EXPECT_TRUE(child<QRadioButton>("At24CXXOption0")->isChecked());
        EXPECT_FALSE(child<QRadioButton>("At24CXXOption1")->isChecked());
        const std::pair<const char*, const char*> boxes[] = {
            {"IC24XXADD1", "00"}, {"IC24XXADD2", "00"}, {"IC24XXLONG", "80"}};
        for (const auto& [name, text] : boxes) {
            auto* b = child<QLineEdit>(name);
            EXPECT_EQ(b->text(), text);
            EXPECT_EQ(b->maxLength(), 2);
            // No key filter: any characters up to two.
            if (!b->isEnabled()) continue;
            b->clear();
            // Three characters typed into a two-character box with no validator leave the first
            // two, "g-".
            QTest::keyClicks(b, "g-z");
            EXPECT_EQ(b->text(), "g-") << name;
        }
        EXPECT_FALSE(child<QLineEdit>("IC24XXADD1")->isEnabled());
    }
}

// A 24C64 in two-byte mode: reset and status, writes at 0120h and 0124h, a read of both back, then
// power-off and status again.
TEST_F(ChipPanelTest, At24RoundTripInTwoByteModeAt0120) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f);
        cardAtContacts("24c64");

        clickOption("At24CXXOption1");
        EXPECT_TRUE(child<QLineEdit>("IC24XXADD1")->isEnabled());
        // The last command is still the '@','0' frame logged before the choice, so choosing the
        // width stays within the window.
        EXPECT_TRUE(commandLog().back() == commandBody('@', '0'));   // a width choice sends nothing
        click("IC24Reset");
        // The reset carries the width as '0','2'; in one-byte mode it is '0','1'.
        EXPECT_EQ(lastCommand(), commandBody('U', '0', {'0', '2'}));
        expectBox(usb ? "复位命令成功" : "Success", usb ? "复位命令" : "OK");
        click("IC24ICStatus");
        EXPECT_EQ(lastCommand(), commandBody('U', '2'));
        // 11h is 00010001: two address bytes, 5V, Active.
        expectBox(QStringLiteral("%1(00010001)\r\nThe number of the word address：2bytes\r\nVCC：5V\r\nVCC: Active")
                      .arg(usb ? "查卡状态成功" : "Success"),
                  usb ? "查卡状态" : "OK");

        set("IC24XXADD1", "01");
        set("IC24XXADD2", "20");
        set("IC24XXLONG", "04");
        // "be" in lower case still goes out as BEh.
        cells({"DE", "AD", "be", "EF"});
        click("IC24XXWRITE");
        EXPECT_EQ(lastCommand(), commandBody('U', '3', {0x00, 0xD0, 0x01, 0x20, 0x04, 0xDE, 0xAD, 0xBE, 0xEF}));
        expectStatus("Execute OK\r\n9000");
        EXPECT_EQ(gridTexts(5), QStringList({"DE", "AD", "be", "EF", ""}));   // a write leaves the grid alone

        // A one-digit cell: byte k from cell k-1 ("1", "23" send 01h 23h).
        page->grid()->clear();
        cells({"1", "23"});
        set("IC24XXADD2", "24");
        set("IC24XXLONG", "02");
        click("IC24XXWRITE");
        // AH 01h stays from the first write; only the low address changes, to 24h.
        EXPECT_EQ(lastCommand(), commandBody('U', '3', {0x00, 0xD0, 0x01, 0x24, 0x02, 0x01, 0x23}));
        expectStatus("Execute OK\r\n9000");

        // Lower-case digits in the unfiltered boxes are hexadecimal too.
        page->grid()->clear();
        set("IC24XXADD2", "20");
        set("IC24XXLONG", "07");
        click("IC24XXREAD");
        EXPECT_EQ(lastCommand(), commandBody('U', '3', {0x00, 0xB0, 0x01, 0x20, 0x07}));
        expectStatus("Execute OK\r\n9000");
        // Seven bytes from 0120h cover both writes (0120h to 0123h and 0124h to 0125h) plus 0126h,
        // never written, which reads FFh. The cells come back upper case.
        EXPECT_EQ(gridTexts(8), QStringList({"DE", "AD", "BE", "EF", "01", "23", "FF", ""}));

        click("IC24ICDown");
        EXPECT_EQ(lastCommand(), commandBody('U', '1'));
        expectBox(usb ? "下电命令成功" : "Success", usb ? "下电命令" : "OK");
        click("IC24ICStatus");
        // After power-off the state is 10h: still two address bytes, now Inactive.
        expectBox(QStringLiteral("%1(00010000)\r\nThe number of the word address：2bytes\r\nVCC：5V\r\nVCC: Inactive")
                      .arg(usb ? "查卡状态成功" : "Success"),
                  usb ? "查卡状态" : "OK");
    }
}

// A 24C16 in one-byte mode. The high box is ignored, an 81h-byte read fills the grid before
// failing, and bad writes or addresses are refused before anything is sent.
TEST_F(ChipPanelTest, At24OneByteModeSendsAhZeroAndLongTransfers) {
    for (Family f : kFamilies) {
        openWindow(f);
        cardAtContacts("24c16");  // a chip that takes one address byte
        clickOption("At24CXXOption1");
        set("IC24XXADD1", "01");
        clickOption("At24CXXOption0");   // back to one byte: the box is disabled, keeps its text
        EXPECT_FALSE(child<QLineEdit>("IC24XXADD1")->isEnabled());
        EXPECT_EQ(child<QLineEdit>("IC24XXADD1")->text(), "01");
        click("IC24Reset");
        // The reset now carries '0','1' for one address byte.
        EXPECT_EQ(lastCommand(), commandBody('U', '0', {'0', '1'}));
        prompter.clear();
        set("IC24XXADD2", "10");
        set("IC24XXLONG", "02");
        click("IC24XXREAD");
        // AH goes out as 00h although the disabled box still holds "01".
        EXPECT_EQ(lastCommand(), commandBody('U', '3', {0x00, 0xB0, 0x00, 0x10, 0x02}));
        expectStatus("Execute OK\r\n9000");
        // Even a bad high box is not read in one-byte mode.
        set("IC24XXADD1", "zz");
        click("IC24XXREAD");
        expectStatus("Execute OK\r\n9000");

        // 81h bytes: sent; 128 cells filled, then the error box.
        set("IC24XXADD2", "00");
        set("IC24XXLONG", "81");
        // 81h is 129 bytes. The request goes out, the 128 cells take the first bytes, and the byte
        // with no cell raises the data error.
        click("IC24XXREAD");
        EXPECT_EQ(lastCommand(), commandBody('U', '3', {0x00, 0xB0, 0x00, 0x00, 0x81}));
        expectDataError();
        EXPECT_EQ(gridTexts(), QStringList(128, QStringLiteral("FF")));

        // A write of 81h bytes: the error box, nothing sent, the grid kept.
        const size_t sent = commandLog().size();
        // The write checks its length against the grid before sending, so the log size stays where
        // it was.
        click("IC24XXWRITE");
        expectDataError();
        EXPECT_EQ(commandLog().size(), sent);
        // The refused write left the last cell's FF, from the read, in place.
        EXPECT_EQ(cell(127), "FF");
        // An empty cell among those written, or a bad address: likewise.
        set("IC24XXLONG", "03");
        // With a length of 3, emptying cell 2 puts an empty cell among the three written.
        page->grid()->cell(2)->clear();
        click("IC24XXWRITE");
        expectDataError();
        set("IC24XXADD2", "");
        // An empty low address box is refused too.
        click("IC24XXREAD");
        expectDataError();
        // The read cleared the grid before it found the bad address, and neither refusal sent a
        // command.
        EXPECT_EQ(gridTexts(), QStringList(128, QString()));   // the read emptied the grid first
        EXPECT_EQ(commandLog().size(), sent);
    }
}

// The AT88SC1608, AT45D041 and AT88SC102 panels exist on both windows: hidden on the main window,
// shown on the USB one. Their push buttons are disabled from the start and stay so through the
// panel lock.
TEST_F(ChipPanelTest, PanelsAsCreatedStayUnusable) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f, false);
        const ContactProfile& p = contactProfile(f);
        // The AT88SC1608 panel is on tab 3 of the USB window and tab 6 of the main one; the other
        // two panels are on tabs 5 and 6 in both.
        EXPECT_TRUE(tabPage(usb ? 3 : 6)->isAncestorOf(child<QPushButton>("ATC1608RESET")));
        EXPECT_TRUE(tabPage(5)->isAncestorOf(child<QPushButton>("AT45D041Reset")));
        EXPECT_TRUE(tabPage(6)->isAncestorOf(child<QPushButton>("ATC102RESET")));
        // The profile marks the panels hidden exactly on the main window.
        EXPECT_EQ(p.chipPages.hidden, !usb);

        // Every control of the three panels: hidden on the main window;
        // visible on the USB window with the boxes, lists and options enabled.
        std::vector<QWidget*> controls;
        // Labels, buttons, lists, group boxes and line edits count as controls. The line edit
        // inside an editable QComboBox is left out, since the list itself is already counted.
        for (const char* panel : {"AT88SC1608Panel", "AT45D041Panel", "AT88SC102Panel"})
            for (QWidget* c : child<QWidget>(panel)->findChildren<QWidget*>())
                if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                    qobject_cast<QGroupBox*>(c) ||
                    (qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c->parentWidget())))
                    controls.push_back(c);
        // These are lower bounds only; the USB window has the extra AT88SC102 frames.
        ASSERT_GT(controls.size(), usb ? 90u : 50u);
        for (QWidget* c : controls) {
            const std::string name = c->objectName().toStdString();
            EXPECT_EQ(c->isHidden(), !usb) << name;
            if (qobject_cast<QPushButton*>(c))
                EXPECT_FALSE(c->isEnabled()) << name;
            else
                EXPECT_TRUE(c->isEnabled()) << name;
        }
        std::vector<const char*> buttons(std::begin(kAt1608Buttons), std::end(kAt1608Buttons));
        buttons.insert(buttons.end(), std::begin(kAt45Buttons), std::end(kAt45Buttons));
        buttons.insert(buttons.end(), std::begin(kAt102Buttons), std::end(kAt102Buttons));
        if (usb) buttons.insert(buttons.end(), std::begin(kAt102UsbButtons), std::end(kAt102UsbButtons));
        for (const char* b : buttons) EXPECT_FALSE(child<QPushButton>(b)->isEnabled()) << b;
        // The erase-data frame exists only on the USB window.
        EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ATC102EraseDataFrame")) != nullptr, usb);

        // The auto test's lock disables SSTab2 and enables it again: the
        // buttons keep their own disabled state, the 24Cxx ones their enabled one.
        PanelLock& lock = w;
        lock.CloseButtnFun();
        lock.OpenButtnFun();
        EXPECT_TRUE(cardTabs()->isEnabled());
        for (const char* b : buttons) EXPECT_FALSE(child<QPushButton>(b)->isEnabled()) << b;
        for (const char* b : kAt24Buttons) EXPECT_TRUE(child<QPushButton>(b)->isEnabled()) << b;
        // Showing the window must not reveal the hidden controls, because isHidden reports an
        // explicit hide, not just a parent that has not been shown yet.
        w.show();
        for (QWidget* c : controls) EXPECT_EQ(c->isHidden(), !usb) << c->objectName().toStdString();
    }
}

// The captions and defaults of the three panels are Chinese on both windows. The USB window adds
// the AT88SC102 erase, personalisation and password-change frames.
TEST_F(ChipPanelTest, CaptionsAndDefaultTexts) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f, false);
        const std::pair<const char*, const char*> buttons[] = {
            {"ATC1608RESET", "卡复位"}, {"ATC1608READ", "读数据"},       {"ATC1608Write", "写数据"},
            {"ATC1608READRongsi", "读熔丝"}, {"ATC1608WriteRongsi", "写熔丝"}, {"ATC1608PASS", "验证密码"},
            {"ATC1608verify", "校验认证区"}, {"ATC1608Format", "初始化认证区"}, {"AT45D041Read", "读数据"},
            {"AT45D041Write", "写数据"}, {"AT45D041Reset", "卡复位"},      {"AT45D041Sub1", "第一屏"},
            {"AT45D041Sub2", "第二屏"},  {"AT45D041Sub3", "第三屏"},       {"ATC102READ", "读存储区"},
            {"ATC102Write", "写存储区"}, {"ATC102PASS", "校验密码"},       {"ATC102RESET", "卡复位"},
            {"ATC102A4area5", "主区"},   {"ATC102A4area6", "一区"},        {"ATC102A4area7", "二区"}};
        for (const auto& [name, caption] : buttons)
            EXPECT_EQ(child<QAbstractButton>(name)->text(), QString::fromUtf8(caption)) << name;
        const std::pair<const char*, const char*> boxes[] = {
            {"ATC1608Add", "00"},   {"ATC1608Long", "80"},  {"ATC1608pass1", "FF"}, {"ATC1608pass3", "FF"},
            {"ATC1608Vri01", "FF"}, {"ATC1608Vri08", "FF"}, {"AT45D041add1", "00"}, {"AT45D041add2", "00"},
            {"ATC102A5add", "00"},  {"ATC102A6long", "10"}, {"ATC102A1pass01", "FF"}, {"ATC102A1pass02", "FF"}};
        for (const auto& [name, text] : boxes) {
            EXPECT_EQ(child<QLineEdit>(name)->text(), text) << name;
            // Each two-digit box holds at most two characters.
            EXPECT_EQ(child<QLineEdit>(name)->maxLength(), 2) << name;
        }
        EXPECT_EQ(child<QGroupBox>("AT45D041Frame")->title(), "数据翻屏");
        EXPECT_EQ(child<QLabel>("ICLabel110_13")->text(), "分区");
        EXPECT_EQ(child<QLabel>("ICLabel110_14")->text(), "地址范围:一二区以外");
        for (int m = 5; m <= 7; ++m)
            EXPECT_FALSE(child<QRadioButton>(QStringLiteral("ATC102A4area%1").arg(m).toLatin1())->isChecked());
        auto* zones = child<QComboBox>("ATC1608AreaModel1");
        auto* kinds = child<QComboBox>("ATC1608PassModel1");
        // Nine zones, the last being the settings zone, and sixteen password kinds, from zone 1's
        // read password to zone 8's write password.
        EXPECT_EQ(zones->count(), 9);
        EXPECT_EQ(zones->currentText(), "一区");
        EXPECT_EQ(zones->itemText(8), "设置区");
        EXPECT_EQ(kinds->count(), 16);
        EXPECT_EQ(kinds->currentText(), "一区读密码");
        EXPECT_EQ(kinds->itemText(15), "八区写密码");
        for (auto* list : {zones, kinds}) {
            EXPECT_TRUE(list->isEditable());
            // Editable with NoInsert, so typed text never becomes an item; the hand-typed zone in
            // the handler test relies on this.
            EXPECT_EQ(list->insertPolicy(), QComboBox::NoInsert);
        }
        // The 1608 boxes take hexadecimal digits only; the AT88SC102 and AT45D041 ones anything.
        auto* b = child<QLineEdit>("ATC1608Add");
        b->clear();
        // The AT88SC1608 box drops the non-hex g and upper-cases the rest, so "g1a" becomes "1A".
        QTest::keyClicks(b, "g1a");
        EXPECT_EQ(b->text(), "1A");
        b = child<QLineEdit>("ATC102A5add");
        b->clear();
        // The AT88SC102 box has no filter, so the same keys leave "g1" at its two-character limit.
        QTest::keyClicks(b, "g1a");
        EXPECT_EQ(b->text(), "g1");
        // The remaining frames, texts and boxes exist only on the USB window.
        if (!usb) continue;
        const std::pair<const char*, const char*> frames[] = {
            {"ATC102EraseDataFrame", "安全模式1下擦除数据"}, {"ATC102EraseZoneFrame", "安全模式2下擦除应用区"},
            {"ATC102PersonalFrame", "个人化"},               {"ATC102ChangeFrame", "更改密码"}};
        for (const auto& [name, title] : frames) EXPECT_EQ(child<QGroupBox>(name)->title(), QString::fromUtf8(title));
        const std::pair<const char*, const char*> usbTexts[] = {
            {"ATC102EARSEData", "擦除数据"}, {"ATC102EARSEZone", "擦除应用区"}, {"ATC102Format", "个人化"},
            {"ATC102CHANGE", "更改密码"},   {"ATC102ECINVALID", "EC 无效"},   {"ATC102A4area8", "主区"},
            {"ATC102A4area10", "二区"},     {"ATC102A4area3", "一区擦除密码"}, {"ATC102A4area4", "二区擦除密码"},
            {"ATC102A4area0", "主密码"},    {"ATC102A4area2", "二区擦除密码"}};
        for (const auto& [name, caption] : usbTexts)
            EXPECT_EQ(child<QAbstractButton>(name)->text(), QString::fromUtf8(caption)) << name;
        // One option in each USB frame's group starts checked.
        for (const char* on : {"ATC102A4area8", "ATC102A4area3", "ATC102A4area0"})
            EXPECT_TRUE(child<QRadioButton>(on)->isChecked()) << on;
        const std::pair<const char*, const char*> usbBoxes[] = {
            {"ATC102A5add01", "00"}, {"ATC102A6long01", "01"}, {"ATC102A7EC", "31"},     {"ATC102A6Anquan", "30"},
            {"ATC102A2pass01", "FF"}, {"ATC102A2pass06", "FF"}, {"ATC102A3pass04", "FF"}, {"ATC102A1pass1", "FF"},
            {"ATC102A1pass2", "FF"}, {"ATC102A2pass6", "FF"},  {"ATC102A3pass4", "FF"}};
        for (const auto& [name, text] : usbBoxes) EXPECT_EQ(child<QLineEdit>(name)->text(), text) << name;
        EXPECT_EQ(child<QLabel>("ICLabel110_12")->text(), "地址范围:一二区以外");
        EXPECT_EQ(child<QLabel>("ATC102EraseZoneFrameNote")->text(), "0x30   开启EC2功能  0x31   关闭EC2功能");
        EXPECT_EQ(child<QLabel>("ATC102PersonalFrameNote")->text(),
                  "0x30  伪用户模式       0x31  退出伪用户模式   0x32  用户模式");
        EXPECT_EQ(child<QLabel>("ATC102AnquanLabel")->text(), "个人化模式 ");
    }
}

// Password and authentication settings fill their boxes two hex digits per box, in upper case. A
// value of the wrong length or with a non-hex digit leaves every box at FF.
TEST_F(ChipPanelTest, BoxBytesFromTheSettings) {
    const struct {
        const char* key;
        const char* value;
        std::vector<const char*> boxes;
        QStringList texts;
    } cases[] = {
        {"contact/at88sc1608Password", "a1b2c3", {"ATC1608pass1", "ATC1608pass2", "ATC1608pass3"}, {"A1", "B2", "C3"}},
        {"contact/at88sc1608Password", "A1B2", {"ATC1608pass1", "ATC1608pass3"}, {"FF", "FF"}},
        {"contact/at88sc1608Auth", "0102030405060708", {"ATC1608Vri01", "ATC1608Vri08"}, {"01", "08"}},
        {"contact/at88sc1608Auth", "01020304050607XY", {"ATC1608Vri01", "ATC1608Vri08"}, {"FF", "FF"}},
        {"contact/at88sc102Password", "1234", {"ATC102A1pass01", "ATC102A1pass02", "ATC102A1pass1", "ATC102A1pass2"},
         {"12", "34", "12", "34"}},
        {"contact/at88sc102Erase1", "0A0B0C0D0E0F", {"ATC102A2pass01", "ATC102A2pass06", "ATC102A2pass6"},
         {"0A", "0F", "0F"}},
        {"contact/at88sc102Erase2", "11223344", {"ATC102A3pass01", "ATC102A3pass4"}, {"11", "44"}},
        {"contact/at88sc102Erase2", "112233445", {"ATC102A3pass01", "ATC102A3pass4"}, {"FF", "FF"}},
    };
    // "A1B2" is two bytes for a three-box password, "…XY" has non-hex digits, and "112233445" has
    // an odd digit count; each leaves the defaults.
    for (const auto& c : cases) {
        // Each case opens a fresh USB window, so each window starts with only that one key set.
        settings.values = {{QString::fromLatin1(c.key), QString::fromLatin1(c.value)}};
        openWindow(Family::Usb, false);
        QStringList texts;
        for (const char* b : c.boxes) texts << child<QLineEdit>(b)->text();
        EXPECT_EQ(texts, c.texts) << c.key << " " << c.value;
    }
}

// Choosing an AT88SC102 zone option writes the zone's address range into the label and its start
// into the start box. This happens whether the option is clicked or set with setChecked, and the
// length box keeps "10".
TEST_F(ChipPanelTest, At88sc102ZoneOptionsFillTheirGroupsRange) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f, false);
        auto* range = child<QLabel>("ICLabel110_14");
        auto* start = child<QLineEdit>("ATC102A5add");
        auto* length = child<QLineEdit>("ATC102A6long");
        const struct {
            const char* member;
            const char* rs;
            const char* usb;
            const char* start;
        } cases[] = {
            {"ATC102A4area6", "ADD:0x16-0x55", "地址范围:0x16-0x55", "16"},
            {"ATC102A4area7", "ADD:0x5C-0x9B", "地址范围:0x5C-0x9B", "5C"},
            {"ATC102A4area5", "ADD:Except 1 and 2 area", "地址范围:一二区以外", "00"},
        };
        for (const auto& c : cases) {
            // The start box is set to "x" first, so each choice is seen to rewrite it.
            start->setText(QStringLiteral("x"));
            child<QRadioButton>(c.member)->click();   // hidden on the main window, but enabled
            EXPECT_EQ(range->text(), QString::fromUtf8(usb ? c.usb : c.rs)) << c.member;
            EXPECT_EQ(start->text(), c.start) << c.member;
        }
        EXPECT_EQ(length->text(), "10");
        EXPECT_EQ(child<QLabel>("ICLabel110_13")->text(), "分区");
        // Chosen without a click (keyboard, screen reader): filled in all the same.
        child<QRadioButton>("ATC102A4area6")->setChecked(true);
        EXPECT_EQ(range->text(), QString::fromUtf8(usb ? "地址范围:0x16-0x55" : "ADD:0x16-0x55"));
        EXPECT_EQ(start->text(), "16");
        // The erase frame exists only on the USB window.
        if (!usb) continue;
        auto* eraseRange = child<QLabel>("ICLabel110_12");
        auto* eraseStart = child<QLineEdit>("ATC102A5add01");
        // The erase frame's options fill the erase frame's own range label and start box; the main
        // range and start still read 0x16-0x55 and "16".
        child<QRadioButton>("ATC102A4area9")->click();
        EXPECT_EQ(eraseRange->text(), "地址范围:0x16-0x55");
        EXPECT_EQ(eraseStart->text(), "16");
        EXPECT_EQ(range->text(), "地址范围:0x16-0x55");
        EXPECT_EQ(start->text(), "16");
        child<QRadioButton>("ATC102A4area10")->click();
        EXPECT_EQ(eraseStart->text(), "5C");
        // Each frame's options are a group of their own.
        EXPECT_TRUE(child<QRadioButton>("ATC102A4area6")->isChecked());
        EXPECT_TRUE(child<QRadioButton>("ATC102A4area0")->isChecked());
        // Clicking the options of the other frames leaves both ranges and both starts where they
        // were.
        for (const char* m : {"ATC102A4area1", "ATC102A4area4", "ATC102A4area2"}) {
            child<QRadioButton>(m)->click();
            EXPECT_EQ(eraseRange->text(), "地址范围:0x5C-0x9B") << m;
            EXPECT_EQ(eraseStart->text(), "5C") << m;
            EXPECT_EQ(start->text(), "16") << m;
        }
    }
}

// The AT88SC1608 handlers, run by emitting their signals, against a simulated card whose zones 1
// and 2 need passwords. Covers refused reads and writes, password tries until the card is
// scrapped, reads and writes once verified, a typed zone, authentication and the fuses.
TEST_F(ChipPanelTest, At88sc1608HandlersAgainstTheSimulator) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f);
        // Zones 1 and 2 need their read password to read and their write password
        // to write (access registers 3Fh, password sets 0 and 1).
        cardAtContacts("at88sc1608 config=20:3ff83ff9");
        // The reset carries '4'; the AT45D041 reset carries '3'.
        emitClicked("ATC1608RESET");
        EXPECT_EQ(lastCommand(), commandBody(0x91, '0', {'4'}));
        expectBox(usb ? "复位命令成功" : "Success", usb ? "复位命令" : "OK");

        // Zone 1 without a password: refused, the grid emptied.
        cells({"12"});
        set("ATC1608Long", "10");
        // A length of 10h asks for sixteen bytes.
        emitClicked("ATC1608READ");
        // Zone item 0 goes out as '0'. The refused read leaves all 128 cells empty, the "12"
        // included.
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xB0, '0', 0x00, 0x10}));
        expectStatus("Execute Error\r\n6F00");
        EXPECT_EQ(gridTexts(), QStringList(128, QString()));

        // Zone 1's read password tried wrong until the tries run out: the eighth try says so.
        set("ATC1608pass3", "FE");
        for (int i = 0; i < 7; ++i) {
            emitClicked("ATC1608PASS");
            expectStatus("Verification Password Error\r\n6F01");
        }
        emitClicked("ATC1608PASS");
        expectStatus("Card has been scrapped (password validation error over the number of cards permit error)\r\n6F02");
        // P1 30h is password item 0. The three bytes come from boxes pass1 to pass3: FF FF FE.
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0x20, 0x30, 0x00, 0x03, 0xFF, 0xFF, 0xFE}));
        // Once the card is scrapped, every further try, even with the right FF, gets 6F02.
        emitClicked("ATC1608PASS");
        expectStatus("Card has been scrapped (password validation error over the number of cards permit error)\r\n6F02");
        set("ATC1608pass3", "FF");
        emitClicked("ATC1608PASS");
        expectStatus("Card has been scrapped (password validation error over the number of cards permit error)\r\n6F02");

        // Zone 2: refused, then its read password (item 1), then read.
        auto* zones = child<QComboBox>("ATC1608AreaModel1");
        auto* kinds = child<QComboBox>("ATC1608PassModel1");
        zones->setCurrentIndex(1);
        emitClicked("ATC1608READ");
        expectStatus("Execute Error\r\n6F00");
        kinds->setCurrentIndex(1);
        emitClicked("ATC1608PASS");
        // Item 1 goes out as 31h, and zone 2's read password FF FF FF is accepted.
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0x20, 0x31, 0x00, 0x03, 0xFF, 0xFF, 0xFF}));
        expectStatus("Execute OK\r\n9000");
        emitClicked("ATC1608READ");
        expectStatus("Execute OK\r\n9000");
        // Sixteen FF cells, then an empty seventeenth: the read filled exactly the length asked.
        EXPECT_EQ(gridTexts(17), QStringList(16, QStringLiteral("FF")) << QString());

        // Writing zone 2 needs its write password (item 9, P1 41h).
        page->grid()->clear();
        cells({"1", "23"});
        set("ATC1608Add", "08");
        set("ATC1608Long", "2");
        // A one-digit length "2" reads as 02h, as a one-digit cell does.
        emitClicked("ATC1608Write");
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xD0, '1', 0x08, 0x02, 0x01, 0x23}));
        expectStatus("Execute Error\r\n6F00");
        // Item 9 gives 41h, the second of the 40h-based codes.
        kinds->setCurrentIndex(9);
        emitClicked("ATC1608PASS");
        EXPECT_EQ(lastCommand()[5], 0x41);
        expectStatus("Execute OK\r\n9000");
        emitClicked("ATC1608Write");
        expectStatus("Execute OK\r\n9000");
        EXPECT_EQ(gridTexts(3).join(',').toStdString(), "1,23,");   // a write leaves the grid alone
        set("ATC1608Add", "07");
        set("ATC1608Long", "04");
        emitClicked("ATC1608READ");
        expectStatus("Execute OK\r\n9000");
        // Four bytes from 07h: the unwritten 07h and 0Ah read FFh on either side of the 01 23
        // written at 08h.
        EXPECT_EQ(gridTexts(5), QStringList({"FF", "01", "23", "FF", ""}));

        // A zone typed by hand is no item: P1 00h, which the card refuses.
        zones->lineEdit()->selectAll();
        QTest::keyClicks(zones->lineEdit(), "zone 2");
        emitClicked("ATC1608READ");
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xB0, 0x00, 0x07, 0x04}));
        // Typed text gives item -1 and so P1 00h. The card answers 6B00, and the list gains no
        // item.
        expectStatus("Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00");
        EXPECT_EQ(zones->count(), 9);

        // Authentication with the fresh value, then a new one: that needs the
        // secure code (write password 7, item 15) while PER is intact.
        emitClicked("ATC1608verify");
        // The fresh authentication value is eight FF bytes.
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0x21, 0x00, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF}));
        expectStatus("Execute OK\r\n9000");
        set("ATC1608Vri01", "1");
        // "1" in the first box goes out as 01h; the other seven boxes keep FF.
        emitClicked("ATC1608Format");
        EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xD2, 0x00, 0x00, 0x08, 0x01, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF}));
        expectStatus("Execute Error\r\n6F00");
        kinds->setCurrentIndex(15);
        emitClicked("ATC1608PASS");
        EXPECT_EQ(lastCommand()[5], 0x47);
        expectStatus("Execute OK\r\n9000");
        // Under the secure code the new value is set, and verifying at once with the same boxes
        // succeeds.
        emitClicked("ATC1608Format");
        expectStatus("Execute OK\r\n9000");
        emitClicked("ATC1608verify");
        expectStatus("Execute OK\r\n9000");

        // The fuses: read as unbroken digits, blown one after another under the secure code.
        cells({"AB"});
        // Each blow clears one more bit of the first fuse byte: 07h is 111b, then 110b, 100b and
        // 000b. A blow with no fuse left fails with 6F00.
        const char* const fuses[] = {"070000", "060000", "040000", "000000"};
        for (const char* digits : fuses) {
            emitClicked("ATC1608READRongsi");
            EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xB1, 0x00, 0x00, 0x03}));
            expectStatus(QStringLiteral("Execute OK\r\n%1\r\n9000").arg(digits));
            emitClicked("ATC1608WriteRongsi");
            EXPECT_EQ(lastCommand(), commandBody(0x91, '3', {0x04, 0xD1, 0x00, 0x00, 0x00}));
            expectStatus(QString::fromLatin1(std::string_view(digits) == "000000" ? "Execute Error\r\n6F00"
                                                                                   : "Execute OK\r\n9000"));
        }
        // The fuse read reports its digits in the box, so cell 0 keeps "AB".
        EXPECT_EQ(cell(0), "AB");

        // An empty box: the error box, nothing sent.
        const size_t sent = commandLog().size();
        set("ATC1608pass2", "");
        // An empty password box is refused before anything is sent.
        emitClicked("ATC1608PASS");
        expectDataError();
        set("ATC1608Long", "81");
        // 81h is more than the grid's 128 cells, so the write is refused as the 24Cxx write is.
        emitClicked("ATC1608Write");
        expectDataError();
        // Neither refusal sent a command.
        EXPECT_EQ(commandLog().size(), sent);
    }
}

// The AT45D041 reset works only on the main window, where it sends '3' and replaces the record. On
// the USB window, and for every other AT45D041 and AT88SC102 button, nothing is sent or shown.
TEST_F(ChipPanelTest, At45d041ResetOnTheMainWindowOnly) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f);
        cardAtContacts("at45d041");
        if (!usb) w.appendRecord(QStringLiteral("earlier\r\n"));
        emitClicked("AT45D041Reset");
        if (usb) {
            // On USB the last command is still the '@','0' frame, and no box appears.
            EXPECT_EQ(lastCommand(), commandBody('@', '0'));
            EXPECT_TRUE(prompter.boxes.empty());
        } else {
            EXPECT_EQ(lastCommand(), commandBody(0x91, '0', {'3'}));
            expectBox("Success", "OK");
            // The earlier line is gone, and the record ends with a blank line.
            EXPECT_FALSE(w.recordText().contains("earlier"));
            EXPECT_TRUE(w.recordText().endsWith(QStringLiteral("\r\n\r\n")));
        }
        // The other buttons have no handler: nothing sent, nothing shown.
        const size_t sent = commandLog().size();
        std::vector<const char*> rest{"AT45D041Read", "AT45D041Write", "AT45D041Sub1", "AT45D041Sub2", "AT45D041Sub3"};
        rest.insert(rest.end(), std::begin(kAt102Buttons), std::end(kAt102Buttons));
        if (usb) rest.insert(rest.end(), std::begin(kAt102UsbButtons), std::end(kAt102UsbButtons));
        for (const char* b : rest) emitClicked(b);
        EXPECT_EQ(commandLog().size(), sent);
        EXPECT_TRUE(prompter.boxes.empty());
        // A reset of another chip family: the reader's refusal.
        cardAtContacts("at88sc1608");
        emitClicked("AT45D041Reset");
        if (!usb) {
            EXPECT_EQ(onlyBox().title, "Negative response:62");
        }
        prompter.clear();
    }
}

// With no reader, each 24Cxx button shows the gate box before touching the grid or the record. The
// AT88SC1608 handlers show the same box from the exchange after clearing the record, and a read
// also clears the grid.
TEST_F(ChipPanelTest, WithoutAReader) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f, false);
        const QString gateText = usb ? QStringLiteral("请先连接读写器") : QStringLiteral("Comm. Port Setup First");
        const QString gateTitle = usb ? QStringLiteral("警告") : QStringLiteral("Caution");
        // The 24Cxx page gates: the record and the grid untouched.
        if (!usb) w.appendRecord(QStringLiteral("earlier\r\n"));
        cells({"12"});
        for (const char* b : kAt24Buttons) {
            click(b);
            expectBox(gateText, gateTitle, Icon::Exclamation);
            EXPECT_EQ(cell(0), "12") << b;
            if (!usb) {
                EXPECT_EQ(w.recordText(), "earlier\r\n") << b;
            }
        }
        EXPECT_TRUE(commandLog().empty());
        // The AT88SC1608 handlers rely on the exchange's refusal; the main
        // window's record is emptied and gets its CR LF, a read empties the
        // grid. The USB exchange looks for a reader itself: there is none.
        if (usb) reader.reset();
        set("ATC1608Long", "00");
        // With the length at 00 the writes read no cell (a count of zero never fails), so the one
        // filled cell does not stop them before the exchange.
        for (const char* b : kAt1608Buttons) {
            emitClicked(b);
            expectBox(gateText, gateTitle, Icon::Exclamation);
            if (!usb) {
                // On the main window each try leaves the record as a single CR LF.
                EXPECT_EQ(w.recordText(), "\r\n") << b;
            }
        }
        // The read among the buttons emptied the "12" cell.
        EXPECT_EQ(cell(0), "");
        if (!usb) {
            EXPECT_TRUE(commandLog().empty());
        }
    }
}

// Each window is shown with its contact page current, then each of card tabs 3 to 6 is brought
// forward and its controls are checked for being whole and apart.
TEST_F(ChipPanelTest, PanelsShowEveryControlWholeAndApart) {
    for (Family f : kFamilies) {
        auto& w = openWindow(f, false);
        w.show();
        w.tabs()->setCurrentIndex(contactProfile(f).contactPage);
        for (int tab : {3, 4, 5, 6}) {
            cardTabs()->setCurrentIndex(tab);
            // Three rounds of event processing let the tab change's pending layout and show events
            // run before the geometry is checked.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            expectControlsWholeAndApart(tabPage(tab), "page " + std::to_string(tab) + " family " + std::to_string(int(f)));
        }
    }
}
