// The RF area's handlers around a scripted exchange: the frames each button
// sends, the order of the checks before a write (nothing sent when one
// refuses), what replies fill and show, the type test on both families and
// the plain boxes of the main window.
#include "page_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace z60app;
using namespace z60test;

// The page is opened once, so each case runs on the state the earlier cases left. SDECRFCmd reuses
// the sector, blocks and amount chosen for SINCRFCmd. The second SRFreadBtn replaces the first's
// choices. The page-0 UL write reuses the cells of the write before it.
TEST_F(RfPageTest, ButtonsSendTheirFramesAndLeaveTheRecordToTheExchange) {
    open(Family::Rs232);
    const struct {
        const char* button;
        std::function<void()> setUp;
        // Byte 2 counts the bytes between it and the two trailing zeros. For example, "F2 00 03 43
        // 5A 31 00 00" has three.
        const char* image;
    } cases[] = {
        {"SRFCardUPBtn", [] {}, "F2 00 06 43 5A 30 41 42 4D 00 00"},
        {"SRFCardUPBtn", [this] { choose("SRFCardUPCombbox", 4); }, "F2 00 06 43 5A 30 4D 41 42 00 00"},
        {"SRFCardDownBtn", [] {}, "F2 00 03 43 5A 31 00 00"},
        {"SRFCardStatusBtn", [] {}, "F2 00 03 43 5A 32 00 00"},
        {"SRFLoadPasswordBtn",
         [this] {
             // Key B and sector 3 appear as 01 03. The one-digit cell "2" goes out as 02, and the
             // lower-case "a1" as A1.
             child<QRadioButton>("SRfKeyAB2")->setChecked(true);
             choose("SSecNumberCombo", 3);
             cells("SSRFPASSWORDLIST", {"A0", "a1", "2", "B3", "C4", "D5"});
         },
         "F2 00 0C 43 5A 33 4C 01 03 A0 A1 02 B3 C4 D5 00 00"},
        {"SRFCheckPasswordBtn",
         [this] {
             child<QRadioButton>("SRfKeyAB1")->setChecked(true);
             choose("SSecNumberCombo", 0);
         },
         "F2 00 06 43 5A 33 41 00 00 00 00"},
        {"SRFreadBtn", [this] { choose("SSecNumberCombo", 5), choose("SBlockNumberCombo", 2); },
         "F2 00 05 43 5A 33 52 16 00 00"},
        {"SRFreadBtn", [this] { choose("SSecNumberCombo", 33), choose("SBlockNumberCombo", 0); },
         "F2 00 05 43 5A 33 52 90 00 00"},
        {"SRFwriteBtn",
         [this] {
             // Blocks go out as one absolute number. Sector 1 block 1 is 1*4+1 = 05. In the reads
             // above, sector 5 block 2 is 5*4+2 = 16h. Past sector 31, sector 33 block 0 is
             // 128+(33-32)*16+0 = 144 = 90h.
             choose("SSecNumberCombo", 1), choose("SBlockNumberCombo", 1);
             cells("SSRFTextLIST", kSixteen);
         },
         "F2 00 15 43 5A 33 57 05 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 00"},
        {"SINCRFCmd",
         [this] {
             // The source and destination blocks become 05 and 06 (1*4+1, 1*4+2). The amount 100
             // is sent low byte first as 64 00 00 00.
             choose("SSecNumberCombo", 1), choose("SSBlockNumberCombo", 1), choose("SDBlockNumberCombo", 2);
             set("SPurseValueText", "100");
         },
         "F2 00 0A 43 5A 33 49 05 06 00 00 00 64 00 00"},
        {"SDECRFCmd", [] {}, "F2 00 0A 43 5A 33 44 05 06 00 00 00 64 00 00"},
        {"SULCmdRread", [] {}, "F2 00 05 43 5A 33 52 04 00 00"},
        {"SULCmdRwrite",
         [this] {
             // Page 2 is sent as 02, followed by the four cells as typed.
             choose("SULSecNumberCombo", 2);
             cells("SULTextLIST", {"11", "22", "33", "44"});
         },
         "F2 00 09 43 5A 33 57 02 11 22 33 44 00 00"},
        // Page 0 is written like any other.
        {"SULCmdRwrite", [this] { choose("SULSecNumberCombo", 0); }, "F2 00 09 43 5A 33 57 00 11 22 33 44 00 00"},
        {"SSendTypeABCmd", [] {}, "F2 00 0A 43 5A 34 00 A4 00 00 02 3F 00 00 00"},
        {"SSendTypeABCmd", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText("0084000008"); },
         "F2 00 08 43 5A 34 00 84 00 00 08 00 00"},
        {"SSendTypeABCmd", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText("00a4"); },
         "F2 00 05 43 5A 34 00 A4 00 00"},
        {"SSendTypeABCmd", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText(""); }, "F2 00 03 43 5A 34 00 00"},
    };
    // sent and events are cleared per case, so each click must produce exactly one frame and only
    // an "exchange" event, with no clear or close around it.
    for (const auto& c : cases) {
        ctx->sent.clear();
        ctx->events.clear();
        c.setUp();
        click(c.button);
        ASSERT_EQ(ctx->sent.size(), 1u) << c.button;
        EXPECT_EQ(ctx->sent[0], hex(c.image)) << c.button << " " << c.image;
        EXPECT_EQ(ctx->events, QStringList{"exchange"}) << c.button;
    }
}

// Typed keys, not set text: a preset's beginning is sent as typed, never
// completed to the preset it starts.
TEST_F(RfPageTest, TypedApduPrefixIsSentAsTyped) {
    // The host must be shown and active so QTest's key clicks reach the focused combo.
    // clearEditText drops the preset text before typing.
    open(Family::Rs232);
    ASSERT_TRUE(showActive(*host));
    auto* apdu = child<QComboBox>("STypeABCAPDUText");
    apdu->setFocus();
    apdu->clearEditText();
    QTest::keyClicks(apdu, "00a4");
    click("SSendTypeABCmd");
    ASSERT_EQ(ctx->sent.size(), 1u);
    EXPECT_EQ(ctx->sent[0], hex("F2 00 05 43 5A 34 00 A4 00 00"));
}

TEST_F(RfPageTest, LongestApduFillsTheLengthByte) {
    open(Family::Rs232);
    // 504 hex characters are 252 bytes. With the three command bytes the length byte is 255, and
    // the whole frame is 3+255+2 = 260 bytes.
    child<QComboBox>("STypeABCAPDUText")->setEditText(QString(504, QLatin1Char('a')));
    click("SSendTypeABCmd");
    ASSERT_EQ(ctx->sent.size(), 1u);
    EXPECT_EQ(ctx->sent[0].size(), 260u);
    EXPECT_EQ(ctx->sent[0][2], 0xFF);
}

// Cases chain on one opened page. "block 0" relies on the previous case's sixteen cells and sector
// 0 block 0, and "amount negative" relies on the sector and blocks left before it. "APDU 506" is
// 253 bytes, and 253+3 = 256 no longer fits the length byte. "4294967295" is refused although it
// fits the ten-character box.
TEST_F(RfPageTest, RefusedInputSendsNothing) {
    open(Family::Rs232);
    const QString dataError = QStringLiteral("Error:Please Check The Data Effective");
    const QString inputFirst = QStringLiteral("Please input the data first");
    const QString prohibit = QStringLiteral("Write Prohibit In The Block");
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* button;
        QString text;
    } cases[] = {
        {"APDU odd", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText("00A4000"); }, "SSendTypeABCmd", dataError},
        {"APDU 506", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText(QString(506, QLatin1Char('0'))); },
         "SSendTypeABCmd", dataError},
        {"APDU 00G4", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText("00G4"); }, "SSendTypeABCmd", dataError},
        {"APDU blank in a pair", [this] { child<QComboBox>("STypeABCAPDUText")->setEditText("0 A4"); }, "SSendTypeABCmd",
         dataError},
        {"key cell empty", [this] { set("SSRFPASSWORDLIST3", ""); }, "SRFLoadPasswordBtn", dataError},
        {"key cell G", [this] { set("SSRFPASSWORDLIST3", "G1"); }, "SRFLoadPasswordBtn", dataError},
        {"block cell one character",
         [this] {
             set("SSRFPASSWORDLIST3", "FF");
             // Cell 15 holds one character while sector 0 block 0 is chosen. The expected "input
             // the data first" shows that the cell check refuses before the block-0 prohibition is
             // reached.
             cells("SSRFTextLIST", kSixteen);
             set("SSRFTextLIST15", "F");
             choose("SSecNumberCombo", 0), choose("SBlockNumberCombo", 0);
         },
         "SRFwriteBtn", inputFirst},
        {"block 0", [this] { set("SSRFTextLIST15", "FF"); }, "SRFwriteBtn", prohibit},
        {"block cell zz", [this] { set("SSRFTextLIST4", "zz"), choose("SBlockNumberCombo", 1); }, "SRFwriteBtn", dataError},
        {"UL cell one character", [this] { cells("SULTextLIST", {"11", "22", "3", "44"}); }, "SULCmdRwrite", inputFirst},
        {"UL cell not hex", [this] { set("SULTextLIST2", "3X"); }, "SULCmdRwrite", dataError},
        {"amount empty", [this] { set("SPurseValueText", ""); }, "SINCRFCmd", inputFirst},
        {"amount letters", [this] { set("SPurseValueText", "12a"); }, "SINCRFCmd", dataError},
        {"amount too large", [this] { set("SPurseValueText", "4294967295"); }, "SDECRFCmd", dataError},
        {"amount negative", [this] { set("SPurseValueText", "-1"); }, "SDECRFCmd", dataError},
        // Sector 0: the first block passes, the second is block 0.
        {"second block 0",
         [this] {
             set("SPurseValueText", "1");
             // In sector 0 the source block 1 is absolute block 1 and passes. The destination
             // block 0 is absolute block 0, so the increment is prohibited.
             choose("SSecNumberCombo", 0), choose("SSBlockNumberCombo", 1), choose("SDBlockNumberCombo", 0);
         },
         "SINCRFCmd", prohibit},
    };
    for (const auto& c : cases) {
        prompter.clear();
        c.setUp();
        // The response box is set to "kept?" before each click, so an APDU refusal can be seen to
        // empty it.
        child<QLineEdit>("STypeABRAPDUText")->setText("kept?");
        click(c.button);
        ASSERT_NO_FATAL_FAILURE(expectRefused(c.text, c.name));
        // Only the APDU send is checked to empty the response box; for other buttons its text is
        // not asserted.
        if (QLatin1String(c.button) == QLatin1String("SSendTypeABCmd")) {
            EXPECT_EQ(child<QLineEdit>("STypeABRAPDUText")->text(), "") << c.name;
        }
    }
}

// The cases fit an absolute block of sector*4+block below sector 32 and 128+(sector-32)*16+block
// from 32 on. 0/7 gives 7, the last of sector 1's four blocks. 31/15 gives 139 = 128+11, a data
// block. 34/15 gives 175, the last of its sixteen. 34/3 gives 163, a data block. For the
// increment, 33/1/15 passes at 145 and asks at 159.
TEST_F(RfPageTest, TrailerQuestionOnTheAbsoluteBlock) {
    open(Family::Rs232);
    cells("SSRFTextLIST", kSixteen);
    set("SPurseValueText", "5");
    const struct {
        const char* button;
        int sector, block, block2;
        bool asks;
    } cases[] = {
        {"SRFwriteBtn", 0, 3, 0, true},
        {"SRFwriteBtn", 0, 7, 0, true},     // sector 1's trailer
        {"SRFwriteBtn", 31, 15, 0, false},  // block 139, data
        {"SRFwriteBtn", 34, 15, 0, true},
        {"SRFwriteBtn", 34, 3, 0, false},
        {"SINCRFCmd", 2, 3, 1, true},       // the first block asks before the second is tested
        {"SINCRFCmd", 33, 1, 15, true},
        {"SINCRFCmd", 33, 1, 3, false},
    };
    for (const auto& c : cases) {
        choose("SSecNumberCombo", c.sector);
        choose("SBlockNumberCombo", c.block);
        // Both block lists take c.block, so the write and the increment's first block test the
        // same number, while SDBlockNumberCombo takes block2.
        choose("SSBlockNumberCombo", c.block);
        choose("SDBlockNumberCombo", c.block2);
        // Cancel comes first and must send nothing. Ok then sends exactly one frame.
        for (Answer answer : {Answer::Cancel, Answer::Ok}) {
            prompter.clear();
            ctx->sent.clear();
            prompter.answers = {answer};
            click(c.button);
            const std::string tag = std::string(c.button) + " " + std::to_string(c.sector) + "/" + std::to_string(c.block);
            // Without a question, only the result box shows and the frame goes out. The loop
            // breaks, since the queued answer is never used.
            if (!c.asks) {
                ASSERT_EQ(prompter.boxes.size(), 1u) << tag;   // the status box only
                EXPECT_EQ(prompter.boxes[0].title, "Transmit Command") << tag;
                EXPECT_EQ(ctx->sent.size(), 1u) << tag;
                break;
            }
            ASSERT_GE(prompter.boxes.size(), 1u) << tag;
            expectTrailerQuestion(tag);
            EXPECT_EQ(ctx->sent.size(), answer == Answer::Ok ? 1u : 0u) << tag;
        }
    }
}

// The status byte sits right after the five header bytes. 00 copies the following bytes into the
// UL cells and empties the cells it has no bytes for. Other codes keep the cells as they were. The
// box shows a message, CR LF, and the code in hex; with no status byte the code is empty.
TEST_F(RfPageTest, CardStatusRepliesFillOrKeepTheCells) {
    open(Family::Rs232);
    const QStringList before = {"01", "02", "03", "04"};
    const struct {
        const char* name;
        const char* reply;
        QStringList cells;
        QString box;
    } cases[] = {
        {"status 00", "50 5A 33 30 30 00 A1 A2 A3 A4", {"A1", "A2", "A3", "A4"}, "OK\r\n00"},
        {"status 00, two bytes", "50 5A 33 30 30 00 A1 A2", {"A1", "A2", "", ""}, "OK\r\n00"},
        {"status FB", "50 5A 33 30 30 FB A1 A2 A3 A4", before, "Verification error\r\nFB"},
        {"status 5A", "50 5A 33 30 30 5A", before, "unknown error\r\n5A"},
        {"no status byte", "50 5A 33 30 30", before, "unknown error\r\n"},
    };
    for (const auto& c : cases) {
        prompter.clear();
        cells("SULTextLIST", before);
        ctx->replies = {hex(c.reply)};
        click("SULCmdRread");
        EXPECT_EQ(cellTexts("SULTextLIST", 4), c.cells) << c.name;
        expectOnlyBox(c.box, "Transmit Command", Icon::Information);
    }
    // Increment shows the block it wrote in the block cells.
    prompter.clear();
    // The sixteen bytes after the status byte land in SSRFTextLIST0..15 in order.
    ctx->replies = {Bytes{0x50, 0x5A, 0x33, 0x30, 0x30, 0x00, 0x64, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 0x64, 0, 0, 0, 5, 0xFA, 5, 0xFA}};
    set("SPurseValueText", "100");
    click("SINCRFCmd");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), QStringList({"64", "00", "00", "00", "9B", "FF", "FF", "FF", "64", "00",
                                                          "00", "00", "05", "FA", "05", "FA"}));
    // A negative reply shows its code only.
    prompter.clear();
    // This reply starts 4E instead of 50. Only the title is checked, and it carries the reply's
    // last byte.
    ctx->replies = {hex("4E 5A 33 30 34")};
    click("SRFreadBtn");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Negative response:04");
}

// On a Type A answer, the seven bytes 11..17 fill the Type A label. The main tabs turn to page 2,
// the RF page index open() gives RS232, and the protocol strip turns to 1.
TEST_F(RfPageTest, ActivationFillsLabelsThenPagesThenBox) {
    open(Family::Rs232);
    auto* typeA = child<QLabel>("SRFTypeAmessage");
    auto* mifare = child<QLabel>("SRFmessageLabel");
    auto* ul = child<QLabel>("SULRFmessage");
    auto* atr = child<QLineEdit>("SATRTypeABText");
    auto* protocols = child<QTabWidget>("SSTab5");
    auto* cards = child<QTabWidget>("SSTab6");

    ctx->replies = {hex("50 5A 30 30 30 41 44 00 11 12 13 14 15 16 17 20 02 E1 E2 C1 C2 00")};
    click("SRFCardUPBtn");
    EXPECT_EQ(typeA->text(), "11121314151617");
    EXPECT_EQ(atr->text(), "E1E2");
    EXPECT_EQ(mainTabs->currentIndex(), 2);
    EXPECT_EQ(protocols->currentIndex(), 1);
    expectOnlyBox("activate at \r\n ISO/IEC 14443 Type A protocol", "Activate", Icon::Information);

    // The next activation empties the labels first; an S50 fills its own.
    prompter.clear();
    // The main tabs are turned back to 0 so the turn to 2 shows again.
    mainTabs->setCurrentIndex(0);
    ctx->replies = {hex("50 5A 30 30 30 4D 04 00 04 A1 0B 7F 08")};
    click("SRFCardUPBtn");
    EXPECT_EQ(typeA->text(), "");
    EXPECT_EQ(atr->text(), "");
    EXPECT_EQ(mifare->text(), "04A10B7F");
    EXPECT_EQ(mainTabs->currentIndex(), 2);
    EXPECT_EQ(protocols->currentIndex(), 0);
    EXPECT_EQ(cards->currentIndex(), 0);
    expectOnlyBox("Mifare one S50", "Activate", Icon::Information);

    // SAK 20h: an empty box; nothing filled, no page turned.
    prompter.clear();
    mainTabs->setCurrentIndex(0);
    ctx->replies = {hex("50 5A 30 30 30 4D 04 00 04 A1 0B 7F 20")};
    click("SRFCardUPBtn");
    EXPECT_EQ(mifare->text(), "");
    EXPECT_EQ(ul->text(), "");
    EXPECT_EQ(mainTabs->currentIndex(), 0);
    expectOnlyBox("", "Activate", Icon::Information);

    // A failed exchange's labels stay empty; a letter outside A, B, M shows nothing.
    prompter.clear();
    // This reply leaves the labels empty and raises no box at all.
    ctx->replies = {hex("50 5A 30 30 30 43 04")};
    click("SRFCardUPBtn");
    EXPECT_TRUE(prompter.boxes.empty());

    // Each status reply maps to its own box text; the last one maps to an empty text.
    const std::pair<const char*, const char*> status[] = {{"50 5A 32 30 30 43", "activated"},
                                                          {"50 5A 32 30 30 40", "Deactivate"},
                                                          {"50 5A 32 30 30 4A", ""}};
    for (const auto& [reply, text] : status) {
        prompter.clear();
        ctx->replies = {hex(reply)};
        click("SRFCardStatusBtn");
        expectOnlyBox(QString::fromLatin1(text), "RF status", Icon::Information);
    }
    prompter.clear();
    ctx->replies = {hex("50 5A 31 30 30")};
    click("SRFCardDownBtn");
    expectOnlyBox("Success", "OK", Icon::Information);
}

TEST_F(RfPageTest, ApduResponseShownWithItsStatusWord) {
    open(Family::Rs232);
    // The bytes after the header fill the response box as hex. The same success box shows for this
    // status word.
    ctx->replies = {hex("50 5A 34 30 30 6A 82")};
    click("SSendTypeABCmd");
    EXPECT_EQ(child<QLineEdit>("STypeABRAPDUText")->text(), "6A82");
    expectOnlyBox(QStringLiteral("成功"), "C-APDU", Icon::Information);
}

// The two characters of code become the last two reply bytes. A page of -1 means that strip must
// stay where the test left it. The main tabs move to the RF page only when a protocol page turns.
TEST_F(RfPageTest, TypeTestOnBothFamilies) {
    const struct {
        Family family;
        const char* code;
        int protocolPage, cardPage;
        QString box;
        QString title;
    } cases[] = {
        {Family::Rs232, "12", 0, 1, "Success\r\nUltralight card", "OK"},
        {Family::Rs232, "20", 1, -1, "Success\r\nType A CPU", "OK"},
        {Family::Rs232, "00", -1, -1, "Success\r\nUnknow Type", "OK"},
        {Family::Rs232, "77", -1, -1, "Success\r\nUnknow Error", "OK"},
        {Family::Usb, "10", 0, 0, QStringLiteral("自动测RF卡型完成\r\nS50 card"), QStringLiteral("自动测RF卡型")},
        {Family::Usb, "12", 0, 1, QStringLiteral("自动测RF卡型完成\r\nUltralight card"), QStringLiteral("自动测RF卡型")},
        {Family::Usb, "30", 2, -1, QStringLiteral("自动测RF卡型完成\r\nType B CPU"), QStringLiteral("自动测RF卡型")},
        {Family::Usb, "00", -1, -1, QStringLiteral("自动测RF卡型完成\r\n末知卡类型"), QStringLiteral("自动测RF卡型")},
    };
    for (const auto& c : cases) {
        open(c.family);
        const char* protocolName = c.family == Family::Usb ? "SSTab3" : "SSTab5";
        const char* cardName = c.family == Family::Usb ? "SSTab4" : "SSTab6";
        auto* protocols = child<QTabWidget>(protocolName);
        auto* cards = child<QTabWidget>(cardName);
        // Pages away from where the card would turn them.
        protocols->setCurrentIndex(protocols->count() - 1);
        cards->setCurrentIndex(cards->count() - 1);
        const int protocolBefore = protocols->currentIndex(), cardBefore = cards->currentIndex();
        // The RF frame holds exactly one button, the type test.
        ASSERT_EQ(rfFrame->findChildren<QPushButton*>().size(), 1u);
        EXPECT_EQ(rfFrame->findChild<QPushButton*>()->text(), QStringLiteral("自动测RF卡型"));
        ctx->replies = {Bytes{0x50, 0x90, 0x32, 0x30, 0x30, uint8_t(c.code[0]), uint8_t(c.code[1])}};
        click("IRRFTestTypeCmd");
        EXPECT_EQ(ctx->sent.back(), hex("F2 00 03 43 90 32 00 00"));
        // On RS232 the exchange is wrapped in clear and close. On Usb only the exchange is
        // recorded.
        const QStringList events = c.family == Family::Rs232 ? QStringList{"clear", "exchange", "close"}
                                                             : QStringList{"exchange"};
        EXPECT_EQ(ctx->events, events) << c.code;
        // The expected index is 1 or 2, the rfPageIndex open() uses. Otherwise it is 0, where the
        // freshly built tabs start.
        EXPECT_EQ(mainTabs->currentIndex(), c.protocolPage >= 0 ? (c.family == Family::Usb ? 1 : 2) : 0) << c.code;
        EXPECT_EQ(protocols->currentIndex(), c.protocolPage >= 0 ? c.protocolPage : protocolBefore) << c.code;
        EXPECT_EQ(cards->currentIndex(), c.cardPage >= 0 ? c.cardPage : cardBefore) << c.code;
        expectOnlyBox(c.box, c.title, Icon::Information);
    }
}

// The Usb window has three protocol pages and two card pages nested in the first. None of the
// S-prefixed main-window controls exist there, while the 93h panel does.
TEST_F(RfPageTest, SecondWindowHasItsStripsAndNoZPanel) {
    open(Family::Usb);
    auto* protocols = child<QTabWidget>("SSTab3");
    ASSERT_EQ(protocols->count(), 3);
    EXPECT_EQ(protocols->tabText(0), "MIFARE");
    EXPECT_EQ(protocols->tabText(1), "ISO/IEC 14443 TYPE A");
    EXPECT_EQ(protocols->tabText(2), "ISO/IEC 14443 TYPE B");
    auto* cards = child<QTabWidget>("SSTab4");
    ASSERT_EQ(cards->count(), 2);
    EXPECT_EQ(cards->tabText(0), "S50/S70");
    EXPECT_EQ(cards->tabText(1), "Ultralight");
    EXPECT_TRUE(protocols->widget(0)->isAncestorOf(cards));
    EXPECT_EQ(host->findChild<QPushButton*>("SRFCardUPBtn"), nullptr);
    EXPECT_EQ(host->findChild<QTabWidget*>("SSTab5"), nullptr);
    EXPECT_NE(host->findChild<QPushButton*>("RFCardUPBtn"), nullptr);   // its 93h panel
    EXPECT_NE(page->panel93(), nullptr);
}

// Every button, clicked with the reader offline, shows exactly one warning in its family's words.
// No frame or record event follows, so the connection test comes before any other check.
TEST_F(RfPageTest, NoButtonSendsWithoutAConnection) {
    for (Family family : {Family::Rs232, Family::Usb}) {
        open(family);
        ctx->online = false;
        if (family == Family::Rs232) cells("SSRFTextLIST", kSixteen);
        for (QPushButton* b : host->findChildren<QPushButton*>()) {
            prompter.clear();
            b->click();
            if (family == Family::Usb)
                expectOnlyBox(QStringLiteral("请先连接读写器"), QStringLiteral("警告"), Icon::Exclamation);
            else
                expectOnlyBox("Comm. Port Setup First", "Caution", Icon::Exclamation);
        }
        EXPECT_TRUE(ctx->sent.empty());
        EXPECT_TRUE(ctx->events.isEmpty());
    }
}

// A twelve-digit key setting fills the six key cells upper-cased. A six-digit one is not used, and
// the cells hold FF each.
TEST_F(RfPageTest, ListsAndBoxesAtLoad) {
    settings.values[QStringLiteral("rf/defaultSectorKey")] = QStringLiteral("a0a1a2a3a4a5");
    open(Family::Rs232);
    EXPECT_EQ(cellTexts("SSRFPASSWORDLIST", 6), QStringList({"A0", "A1", "A2", "A3", "A4", "A5"}));
    settings.values[QStringLiteral("rf/defaultSectorKey")] = QStringLiteral("A0A1A2");
    open(Family::Rs232);
    EXPECT_EQ(cellTexts("SSRFPASSWORDLIST", 6), QStringList({"FF", "FF", "FF", "FF", "FF", "FF"}));

    const struct {
        const char* list;
        int count, selected;
        const char* first;
        const char* last;
    } lists[] = {
        {"SRFCardUPCombbox", 6, 0, "Type A,Type B,Mifare", "Mifare,Type B,Type A"},
        {"SSecNumberCombo", 40, 1, "00", "39"},
        {"SBlockNumberCombo", 16, 1, "00", "15"},
        {"SSBlockNumberCombo", 16, 1, "00", "15"},
        {"SDBlockNumberCombo", 16, 2, "00", "15"},
        {"SULSecNumberCombo", 16, 4, "00", "0F"},
    };
    // None of these lists is editable. The sector list runs decimal 00..39, while the UL list ends
    // in hex 0F.
    for (const auto& l : lists) {
        auto* c = child<QComboBox>(l.list);
        EXPECT_FALSE(c->isEditable()) << l.list;
        EXPECT_EQ(c->count(), l.count) << l.list;
        EXPECT_EQ(c->currentIndex(), l.selected) << l.list;
        EXPECT_EQ(c->itemText(0), l.first) << l.list;
        EXPECT_EQ(c->itemText(c->count() - 1), l.last) << l.list;
    }
    EXPECT_EQ(child<QComboBox>("SRFCardUPCombbox")->itemText(1), "Type A,Mifare,Type B");
    EXPECT_TRUE(child<QRadioButton>("SRfKeyAB1")->isChecked());
    EXPECT_EQ(child<QLineEdit>("SPurseValueText")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("SPurseValueText")->maxLength(), 10);
    auto* apdu = child<QComboBox>("STypeABCAPDUText");
    EXPECT_TRUE(apdu->isEditable());
    EXPECT_EQ(apdu->currentText(), "00A40000023F00");
    EXPECT_EQ(apdu->count(), 3);
    EXPECT_EQ(child<QTabWidget>("SSTab5")->tabText(1), "ISO/IEC 14443 TYPE A B");
    EXPECT_EQ(child<QTabWidget>("SSTab6")->tabText(0), "S50/S70");
}

// Main-window cells keep typed text as it is, with no case change, filtering or focus move. Return
// in the APDU combo keeps the text and adds no item, unlike the 93h panel's boxes.
TEST_F(RfPageTest, MainWindowCellsArePlainBoxes) {
    open(Family::Rs232);
    ASSERT_TRUE(showActive(*host));
    auto* cell = child<QLineEdit>("SSRFTextLIST15");
    cell->clear();
    cell->setFocus();
    QTest::keyClicks(cell, "zz");
    EXPECT_EQ(cell->text(), "zz");
    EXPECT_EQ(QApplication::focusWidget(), cell);
    QTest::keyClicks(cell, "q ");
    EXPECT_EQ(cell->text(), "zzq ");
    // The APDU list takes any character too and never adds typed text as an item.
    auto* apdu = child<QComboBox>("STypeABCAPDUText");
    apdu->setFocus();
    apdu->lineEdit()->selectAll();
    QTest::keyClicks(apdu->lineEdit(), "0 g\r");
    EXPECT_EQ(apdu->currentText(), "0 g");
    EXPECT_EQ(apdu->count(), 3);
}
