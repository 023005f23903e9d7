// The contact page on both main windows against the simulator: layout and
// captions, the type test over the chips, the contacts, an SLE4442 and an
// SLE4428 session, the gate, the record and the auto test's panel lock.
#include "contact_fixture.h"

#include "contact/contact_profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace z60app;
using namespace z60test;

namespace {

// Adds box checks on top of ContactFixture. Each check asserts exactly one box and then clears the
// prompter, so the next click starts with no boxes.
class ContactWindowTest : public ContactFixture {
protected:
    void expectBox(const char* text, const char* title, Icon icon = Icon::Information) {
        const ShownBox& b = onlyBox();
        EXPECT_EQ(b.text, QString::fromUtf8(text));
        EXPECT_EQ(b.title, QString::fromUtf8(title));
        EXPECT_EQ(b.icon, icon);
        prompter.clear();
    }
    // The memory-card handlers report their status word in a box titled "Transmit Command" with
    // the information icon.
    void expectStatus(const char* text) { expectBox(text, "Transmit Command"); }
    // Clicks and expects the "Transmit Command" box.
    void transmit(const char* button, const char* text) {
        click(button);
        expectStatus(text);
    }
    QTabWidget* cardTabs() { return child<QTabWidget>("SSTab2"); }
};

// Every button on the contact page, the contact, type-test and supply buttons included, for the
// gate test.
const char* const kAllButtons[] = {
    "IRICCONTACT",    "IRICTestTypeCmd", "IRICCONTACTRELEASE", "CardPowerUp1",     "CardPowerStatus1",
    "CardPowerDown1", "CardPowerUp2",    "CardPowerStatus2",   "CardPowerDown2",   "SL4442ReadCenChu",
    "SL4442ReadBaoHu", "SL4442ReadAnquan", "SL4442Pass",       "SL4442Change",     "SL4442WriteCenChu",
    "SL4442WriteBaoHu", "SL4428READAREA", "SL4428READBIT",     "SL4428PASS",       "SL4428CHANGE",
    "SL4428WRITENO",  "SL4428WRITEYES",  "SL4428WriteBIT"};

// Same order as the start values in PageLayoutCaptionsAndStartContents: the SL4442 boxes first,
// then the SL4428 ones.
const char* const kBoxes[] = {"SL4442Add1", "SL4442Long", "SL4442Pass1", "SL4442Pass2", "SL4442Pass3",
                              "SL4428Add1", "SL4428Add2", "SL4428Long", "SL4428Pass1", "SL4428Pass2"};

} // namespace

// Opened without a connection, since only widgets are inspected. The contact page is tab 2 on Usb
// and tab 1 on Rs232. The grid's 128 cells are the line edits ICText0 to ICText127 inside
// ICframeComm.
TEST_F(ContactWindowTest, PageLayoutCaptionsAndStartContents) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f, false);
        const ContactProfile& p = contactProfile(f);
        // The three buttons in FRAMEOTHER(1).
        for (const auto& [name, caption] : {std::pair{"IRICCONTACT", usb ? "走卡到IC卡位置" : "Move Card to ICC"},
                                            std::pair{"IRICTestTypeCmd", "自动测IC卡型"},
                                            std::pair{"IRICCONTACTRELEASE", usb ? "释放触点" : "Release ICC"}}) {
            auto* b = child<QPushButton>(name);
            EXPECT_EQ(b->text(), QString::fromUtf8(caption));
            EXPECT_TRUE(w.icFrame()->isAncestorOf(b));
        }
        // The contact page of SSTab1 holds the grid frame and SSTab2.
        QWidget* contact = w.page(usb ? 2 : 1);
        EXPECT_EQ(p.contactPage, usb ? 2 : 1);
        auto* frame = child<QGroupBox>("ICframeComm");
        EXPECT_EQ(frame->title(), usb ? "IC卡数据区" : "IC CARD DATA");
        EXPECT_TRUE(contact->isAncestorOf(frame));
        EXPECT_TRUE(contact->isAncestorOf(cardTabs()));
        EXPECT_TRUE(frame->isAncestorOf(page->grid()));
        ASSERT_EQ(page->grid()->count(), 128);
        EXPECT_EQ(child<QLineEdit>("ICText0"), page->grid()->cell(0));
        EXPECT_EQ(child<QLineEdit>("ICText127"), page->grid()->cell(127));
        EXPECT_EQ(gridTexts(), QStringList(128, QString()));
        EXPECT_EQ(child<QLabel>("ICLabel110_43")->text(), gridColumnCaption());
        EXPECT_EQ(child<QLabel>("ICLabel110_22")->text(), "00");
        EXPECT_EQ(child<QLabel>("ICLabel110_29")->text(), "07");
        // SSTab2: seven pages, the family's start page.
        QStringList captions;
        for (int i = 0; i < cardTabs()->count(); ++i) captions << cardTabs()->tabText(i);
        EXPECT_EQ(captions, usb ? QStringList({"CPU/SAM", "SLE4442", "SLE4428", "AT88SC1608", "24CXX", "AT45D041",
                                               "AT88SC102"})
                                : QStringList({"CPU/SAM", "SLE4442", "SLE4428", "24CXX", "No use", "No use", "No use"}));
        // The card tabs start on 24CXX (3) on Rs232 and on CPU/SAM (0) on Usb.
        EXPECT_EQ(cardTabs()->currentIndex(), usb ? 0 : 3);
        // Captions on the SLE pages.
        EXPECT_EQ(child<QPushButton>("SL4442ReadAnquan")->text(), usb ? "读 PSC" : "Read Security Memory");
        EXPECT_EQ(child<QPushButton>("SL4428WriteBIT")->text(),
                  usb ? "带保护位写数据并校验" : "Protection-bit is written by the completion of the verification");
        EXPECT_EQ(child<QPushButton>("CardPowerUp2")->text(), usb ? "激活" : "Activate");
        EXPECT_EQ(child<QLabel>("ICLabel110_15")->text(), usb ? "密码 :" : "Password:");
        EXPECT_TRUE(child<QLabel>("ICLabel110_2")->text().startsWith(usb ? "存储区地址范围 :0x00-0xFF  存储区"
                                                                         : "Main Memory Add. Range : 0x00-0xFF        Main"));
        // Start contents of the boxes.
        const char* const starts[] = {"00", "80", "FF", "FF", "FF", "00", "00", "80", "FF", "FF"};
        // Every box starts at its value and takes at most two characters. The lengths start at 80,
        // so a write would need all 128 cells filled; the page tests set shorter lengths for this
        // reason.
        for (size_t i = 0; i < std::size(kBoxes); ++i) {
            EXPECT_EQ(child<QLineEdit>(kBoxes[i])->text(), starts[i]) << kBoxes[i];
            EXPECT_EQ(child<QLineEdit>(kBoxes[i])->maxLength(), 2) << kBoxes[i];
        }
    }
}

// The 4442 setting needs six hex digits and the 4428 one four, and lower-case digits come back
// upper-case. In these rows, a wrong length, a non-hex character or an empty setting leaves FF in
// every box.
TEST_F(ContactWindowTest, PscBoxesStartWithTheSettingsOrTheFactoryCodes) {
    const struct {
        const char* v4442;
        const char* v4428;
        QStringList boxes;   // SL4442Pass1..3, SL4428Pass1..2
    } cases[] = {
        {"123456", "ABCD", {"12", "34", "56", "AB", "CD"}},
        {"a1b2c3", "0f0e", {"A1", "B2", "C3", "0F", "0E"}},
        {"12345", "ABCDE", {"FF", "FF", "FF", "FF", "FF"}},
        {"XYZXYZ", "", {"FF", "FF", "FF", "FF", "FF"}},
    };
    for (const auto& c : cases) {
        // The settings are set before openWindow, since the boxes take their start values when the
        // window is opened.
        settings.values = {{"contact/sle4442Psc", QString::fromLatin1(c.v4442)},
                           {"contact/sle4428Psc", QString::fromLatin1(c.v4428)}};
        openWindow(Family::Rs232, false);
        QStringList boxes;
        for (const char* n : {"SL4442Pass1", "SL4442Pass2", "SL4442Pass3", "SL4428Pass1", "SL4428Pass2"})
            boxes << child<QLineEdit>(n)->text();
        EXPECT_EQ(boxes, c.boxes) << c.v4442;
    }
}

// Typing "g a-" keeps only the a, shown upper-case. The backspace does not remove it, and after
// the 7 the two-character limit drops the f, leaving "A7".
TEST_F(ContactWindowTest, EveryBoxTakesOnlyHexadecimalDigits) {
    for (Family f : kFamilies) {
        openWindow(f, false);
        for (const char* name : kBoxes) {
            auto* b = child<QLineEdit>(name);
            b->clear();
            QTest::keyClicks(b, "g a-");
            QTest::keyClick(b, Qt::Key_Backspace);
            QTest::keyClicks(b, "7f");
            EXPECT_EQ(b->text(), "A7") << name;
        }
    }
}

// Each chip is inserted, moved to the contacts and typed. The test starts from main tab 0 and a
// card tab no chip selects (6 on Usb, 4 on Rs232), so any page change shows as a move away from
// those. A magnetic card has no chip and gives the family's unknown-type text with no page change.
TEST_F(ContactWindowTest, TypeTestBringsTheChipsPageToTheFront) {
    const struct {
        const char* chip;   // "": the magnetic demonstration card, no chip
        const char* text;
        int rsPage, usbPage;   // -1: no page change
    } cases[] = {
        {"sle4442", "SLE4442 Card", 1, 1}, {"sle4428", "SLE4428 Card", 2, 2},
        {"21", "24C01 Card", 3, 4},        {"29", "24C256 Card", 3, 4},
        {"51", "AT88SC1608 Card", 6, 3},   {"41", "AT45D041 Card", 5, 5},
        {"10", "T=0 CPU Card", 0, 0},      {"", nullptr, -1, -1},
    };
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f);
        for (const auto& c : cases) {
            if (*c.chip) {
                insertIc(c.chip);
            } else {
                reader->sim.control("remove");
                reader->sim.control("insert mag");
                model([](z60sim::ReaderModel& m) { m.state.position = z60sim::CardPosition::Inside; });
            }
            click("IRICCONTACT");
            // Drops the contact command's box so onlyBox sees only the type test's box.
            prompter.clear();
            w.tabs()->setCurrentIndex(0);
            cardTabs()->setCurrentIndex(usb ? 6 : 4);
            click("IRICTestTypeCmd");
            EXPECT_EQ(lastCommand(), commandBody(0x90, '0'));
            const QString text = c.text ? QString::fromLatin1(c.text) : (usb ? QStringLiteral("末知卡类型") : QStringLiteral("Unknow Type"));
            const ShownBox& b = onlyBox();
            EXPECT_EQ(b.text, QStringLiteral("Test IC Type Complete\r\n") + text) << c.chip;
            EXPECT_EQ(b.title, "Test IC Type");
            EXPECT_EQ(b.icon, Icon::Information);
            const int tab = usb ? c.usbPage : c.rsPage;
            // When a page is chosen, the main tabs move to the contact page (2 on Usb, 1 on
            // Rs232); otherwise they stay on 0.
            EXPECT_EQ(w.tabs()->currentIndex(), tab < 0 ? 0 : (usb ? 2 : 1)) << c.chip;
            EXPECT_EQ(cardTabs()->currentIndex(), tab < 0 ? (usb ? 6 : 4) : tab) << c.chip;
            prompter.clear();
        }
    }
}

// Engaging and releasing each send one command and show the family's success box. Once the
// contacts are released, the reader refuses the type test. With no card, the contact command is
// refused with the reader's own text.
TEST_F(ContactWindowTest, EngageAndReleaseTheContacts) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f);
        insertIc("sle4442");
        click("IRICCONTACT");
        EXPECT_EQ(lastCommand(), commandBody('@', '0'));
        expectBox(usb ? "走卡到IC卡位置成功" : "Success", usb ? "走卡到IC卡位置" : "OK");
        click("IRICCONTACTRELEASE");
        EXPECT_EQ(lastCommand(), commandBody('@', '2'));
        expectBox(usb ? "释放触点成功" : "Success", usb ? "释放触点" : "OK");
        // Released: the type test is refused by the reader.
        click("IRICTestTypeCmd");
        EXPECT_EQ(onlyBox().title, "Negative response:43");
        prompter.clear();
        // No card: the reader's refusal, never the success box.
        reader->sim.control("remove");
        click("IRICCONTACT");
        EXPECT_EQ(onlyBox().title, "Negative response:43");
        EXPECT_EQ(onlyBox().text, "Card could not be set to IC contact position");
        prompter.clear();
    }
}

// A session on a fresh SLE4442 with the factory PSC: power up, read, verify, write and read back,
// protection, security memory, a wrong PSC, then power down.
TEST_F(ContactWindowTest, Sle4442Session) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f);
        insertIc("sle4442");
        click("IRICCONTACT");
        prompter.clear();

        click("CardPowerUp1");
        EXPECT_EQ(lastCommand(), commandBody('R', '0'));
        expectBox(usb ? "复位(激活)成功" : "Success", usb ? "复位(激活)" : "OK");
        click("CardPowerStatus1");
        EXPECT_EQ(lastCommand(), commandBody('R', '2'));
        expectBox("Inquire Status Success\r\nVCC: Active\r\nCard Type:SLE4442", "Inquire Status");

        // The whole first half of the main memory.
        transmit("SL4442ReadCenChu", "Execute OK\r\n9000");
        // The length box still holds its start value 80, so the first read fills all 128 cells.
        // The first five cells and cell 127 are what the simulated card holds.
        EXPECT_EQ(gridTexts(5), QStringList({"A2", "13", "10", "91", "FF"}));
        EXPECT_EQ(cell(127), "FF");

        transmit("SL4442Pass", "Execute OK\r\n9000");
        // The verify sends the three PSC boxes as they started: FF FF FF.
        EXPECT_EQ(lastCommand(), commandBody('R', '3', {0x00, 0x20, 0x03, 0x01, 0x03, 0xFF, 0xFF, 0xFF}));

        // Write four bytes at 10h, then read them back.
        page->grid()->clear();
        cells({"11", "22", "33", "44"});
        set("SL4442Add1", "10");
        set("SL4442Long", "04");
        transmit("SL4442WriteCenChu", "Execute OK\r\n9000");
        // A write leaves the grid as typed, with cell 4 still empty.
        EXPECT_EQ(gridTexts(5), QStringList({"11", "22", "33", "44", ""}));
        set("SL4442Long", "06");
        // Reading six bytes from 10h brings the four written bytes and two untouched FF. Cell 6
        // stays empty because the read empties the grid first.
        transmit("SL4442ReadCenChu", "Execute OK\r\n9000");
        EXPECT_EQ(gridTexts(7), QStringList({"11", "22", "33", "44", "FF", "FF", ""}));

        // Protection: bits 0-3 clear on a fresh card; written by AND.
        transmit("SL4442ReadBaoHu", "Execute OK\r\n9000");
        // Four protection bytes; on the fresh card the first reads F0.
        EXPECT_EQ(gridTexts(5), QStringList({"F0", "FF", "FF", "FF", ""}));
        cells({"F0", "FF", "FF", "7F"});
        // Writing F0 FF FF 7F leaves F0 FF FF 7F after the AND, as the read-back shows. The
        // protection read takes four bytes although the length box still holds 06.
        transmit("SL4442WriteBaoHu", "Execute OK\r\n9000");
        EXPECT_EQ(lastCommand(), commandBody('R', '3', {0x00, 0xD0, 0x01, 0x00, 0x04, 0xF0, 0xFF, 0xFF, 0x7F}));
        transmit("SL4442ReadBaoHu", "Execute OK\r\n9000");
        EXPECT_EQ(gridTexts(4), QStringList({"F0", "FF", "FF", "7F"}));

        // The security memory in the box, the grid emptied.
        transmit("SL4442ReadAnquan", "Execute OK\r\n07FFFFFF\r\n9000");
        EXPECT_EQ(gridTexts(), QStringList(128, QString()));

        // A wrong PSC: the card's word, the grid kept.
        cells({"01"});
        set("SL4442Pass3", "FE");
        transmit("SL4442Pass", "Verification Password Error\r\n6F01");
        EXPECT_EQ(cell(0), "01");

        // After powering down, the status query reports the supply inactive, still for an SLE4442.
        click("CardPowerDown1");
        EXPECT_EQ(lastCommand(), commandBody('R', '1'));
        expectBox(usb ? "下电成功" : "Success", usb ? "下电" : "OK");
        click("CardPowerStatus1");
        expectBox("Inquire Status Success\r\nVCC: Inactive\r\nCard Type:SLE4442", "Inquire Status");
    }
}

// A card inserted with counter=00 refuses even the factory PSC with 6F02. Its security memory
// reads all zero, and a one-byte write is refused with 6F00.
TEST_F(ContactWindowTest, LockedSle4442RefusesEvenTheRightPsc) {
    for (Family f : kFamilies) {
        openWindow(f);
        insertIc("sle4442 counter=00");
        click("IRICCONTACT");
        click("CardPowerUp1");
        prompter.clear();
        transmit("SL4442Pass",
                 "Card has been scrapped (password validation error over the number of cards permit error)\r\n6F02");
        transmit("SL4442ReadAnquan", "Execute OK\r\n00000000\r\n9000");
        cells({"11"});
        set("SL4442Long", "01");
        transmit("SL4442WriteCenChu", "Execute Error\r\n6F00");
    }
}

// On an SLE4428: the second page's supply buttons, both reads, the verify, the three write modes
// at 0100h, and both out-of-range bands of the high address part.
TEST_F(ContactWindowTest, Sle4428ReadsPscAndTheThreeWriteModes) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        openWindow(f);
        insertIc("sle4428");
        click("IRICCONTACT");
        prompter.clear();
        // The SLE4428 page's supply buttons send the same commands.
        click("CardPowerUp2");
        EXPECT_EQ(lastCommand(), commandBody('R', '0'));
        expectBox(usb ? "复位(激活)成功" : "Success", usb ? "复位(激活)" : "OK");
        click("CardPowerStatus2");
        expectBox("Inquire Status Success\r\nVCC: Active\r\nCard Type:SLE4428", "Inquire Status");

        set("SL4428Long", "10");
        transmit("SL4428READAREA", "Execute OK\r\n9000");
        // Length 10 means sixteen bytes: sixteen filled cells, with cell 16 left empty.
        EXPECT_EQ(lastCommand(), commandBody('R', '4', {0x00, 0xB0, 0x00, 0x00, 0x10}));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(cell(i).size(), 2) << i;
        EXPECT_EQ(cell(16), "");
        // The protection read always asks for 80h, so it fills all 128 cells whatever the length
        // box holds.
        transmit("SL4428READBIT", "Execute OK\r\n9000");
        for (int i = 0; i < 128; ++i) EXPECT_EQ(cell(i).size(), 2) << i;

        transmit("SL4428PASS", "Execute OK\r\n9000");
        EXPECT_EQ(lastCommand(), commandBody('R', '4', {0x00, 0x20, 0x00, 0x00, 0x02, 0xFF, 0xFF}));

        // The three modes at 0100h: P1 carries the mode in its high nibble.
        page->grid()->clear();
        cells({"AA", "BB"});
        set("SL4428Add1", "01");
        set("SL4428Add2", "00");
        set("SL4428Long", "02");
        // P1 carries the mode in its high nibble and the high part 01 in its low one, giving 01,
        // 11 and 21.
        const std::pair<const char*, uint8_t> modes[] = {
            {"SL4428WRITENO", 0x01}, {"SL4428WRITEYES", 0x11}, {"SL4428WriteBIT", 0x21}};
        for (const auto& [button, p1] : modes) {
            transmit(button, "Execute OK\r\n9000");
            EXPECT_EQ(lastCommand(), commandBody('R', '4', {0x00, 0xD0, p1, 0x00, 0x02, 0xAA, 0xBB})) << button;
        }
        // Reading two bytes from 0100h brings back AA BB, since every mode wrote the same two
        // bytes there.
        transmit("SL4428READAREA", "Execute OK\r\n9000");
        EXPECT_EQ(gridTexts(3), QStringList({"AA", "BB", ""}));

        // 04h: the warning, then sent with the digit 4; the reader refuses.
        set("SL4428Add1", "04");
        // Command count before the two out-of-range clicks; only the 04h click adds one.
        const size_t before = commandLog().size();
        click("SL4428WRITEYES");
        ASSERT_EQ(prompter.boxes.size(), 2u);
        EXPECT_EQ(prompter.boxes[0].text, "地址超出了范围");
        EXPECT_EQ(prompter.boxes[1].text, "Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00");
        // The sent P1 is 14, mode 1 with high part 4. The reader answers 6B00, shown as the second
        // box after the warning.
        EXPECT_EQ(lastCommand()[5], 0x14);
        prompter.clear();
        // 13h: the warning, nothing sent.
        set("SL4428Add1", "13");
        click("SL4428WriteBIT");
        // 13h is past 0F, so nothing is sent after the warning. On Rs232 this button shows the
        // English warning text.
        expectBox(usb ? "地址超出了范围" : "Addr Out of range", "警告", Icon::Exclamation);
        EXPECT_EQ(commandLog().size(), before + 1);
    }
}

// Without a connection, every button shows only the family's port warning. The record text, the
// grid and the command log stay as they were.
TEST_F(ContactWindowTest, GateLeavesRecordAndGridAlone) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = openWindow(f, false);
        // On Rs232 a record line is added first, so the check compares against a non-empty record.
        if (!usb) w.appendRecord(QStringLiteral("SD: 43 31 31 \r\n"));
        const QString record = w.recordText();
        cells({"12", "34"});
        for (const char* button : kAllButtons) {
            click(button);
            expectBox(usb ? "请先连接读写器" : "Comm. Port Setup First", usb ? "警告" : "Caution", Icon::Exclamation);
            EXPECT_EQ(w.recordText(), record) << button;
            EXPECT_EQ(gridTexts(3), QStringList({"12", "34", ""})) << button;
        }
        EXPECT_TRUE(commandLog().empty());
    }
}

// Unticked, the record is cleared before each exchange, so two power-ups leave one copy of the
// line. Ticked, the record is kept, so the next two add to the one already there, giving 3.
TEST_F(ContactWindowTest, RecordTickedAndUnticked) {
    auto& w = openWindow(Family::Rs232);
    insertIc("sle4442");
    click("IRICCONTACT");
    const QString exchange = QStringLiteral("SD: 43 52 30 \r\n");
    auto* keep = child<QCheckBox>("CheckRecord");
    for (bool ticked : {false, true}) {
        keep->setChecked(ticked);
        click("CardPowerUp1");
        click("CardPowerUp1");
        EXPECT_EQ(w.recordText().count(exchange), ticked ? 3 : 1);
        // Each exchange's block ends with a line of 60 equals signs and an empty line.
        EXPECT_TRUE(w.recordText().endsWith(QString(60, QLatin1Char('=')) + QStringLiteral("\r\n\r\n")));
        // Each exchange's lines are followed by one empty line.
        EXPECT_EQ(w.recordText().count(QStringLiteral("=\r\n\r\n")), ticked ? 3 : 1);
    }
}

// The lock's close disables SSTab2 with its buttons and also the type-test button in the IC frame,
// while the grid stays enabled. Open enables them again.
TEST_F(ContactWindowTest, AutoTestLockDisablesAndEnablesSstabTwo) {
    for (Family f : kFamilies) {
        auto& w = openWindow(f, false);
        PanelLock& lock = w;
        lock.CloseButtnFun();
        EXPECT_FALSE(cardTabs()->isEnabled());
        EXPECT_FALSE(child<QPushButton>("SL4442ReadCenChu")->isEnabled());
        EXPECT_FALSE(child<QPushButton>("IRICTestTypeCmd")->isEnabled());
        EXPECT_TRUE(page->grid()->isEnabled());
        lock.OpenButtnFun();
        EXPECT_TRUE(cardTabs()->isEnabled());
        EXPECT_TRUE(child<QPushButton>("IRICTestTypeCmd")->isEnabled());
    }
}

// Each SLE page is shown on the real window at the family's contact page, and every control on it
// is checked to be whole and apart from the others.
TEST_F(ContactWindowTest, SlePagesShowEveryControlWholeAndApart) {
    for (Family f : kFamilies) {
        auto& w = openWindow(f, false);
        w.show();
        w.tabs()->setCurrentIndex(contactProfile(f).contactPage);
        for (int tab : {1, 2}) {
            cardTabs()->setCurrentIndex(tab);
            // Three rounds of processEvents let posted layout and show events run before geometry
            // is checked.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            expectControlsWholeAndApart(w.page(contactProfile(f).contactPage),
                                        "page " + std::to_string(tab) + " family " + std::to_string(int(f)));
        }
    }
}
