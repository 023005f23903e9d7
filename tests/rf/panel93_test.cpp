// The second window's 93h panel around a scripted exchange: the frame each
// button sends, the order of the checks (nothing sent when one refuses),
// what replies fill and show, the lists at load and the cells and key
// filters under typed keys.
#include "page_fixture.h"

#include "rf/rf93_panel.h"
#include "widgets/hex_cell_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace z60app;
using namespace z60test;

namespace {

const QString kDataError = QStringLiteral("Error:Please Check The Data Effective");

// Each test opens a Usb page and keeps its 93h panel; a missing panel stops the test in SetUp.
class Rf93PanelTest : public RfPageTest {
protected:
    void SetUp() override {
        open(Family::Usb);
        panel = page->panel93();
        ASSERT_NE(panel, nullptr);
    }
    void apdu(const char* list, const QString& text) { child<QComboBox>(list)->setEditText(text); }
    // A click answered by `reply`: the one box it shows.
    const ShownBox& answered(const char* button, const char* reply) {
        prompter.clear();
        ctx->replies = {hex(reply)};
        click(button);
        EXPECT_EQ(prompter.boxes.size(), 1u) << button << " " << reply;
        static const ShownBox none{};
        return prompter.boxes.empty() ? none : prompter.boxes.back();
    }
    Rf93Panel* panel = nullptr;
};

// Cases chain on one panel. "A" typed into key cell 2 goes out as 0A and stays for the
// change-password frame. That frame also keeps sector 39 (27h) from the read-key case. The sixteen
// cells written once serve the sector 32 write, and the UL cells serve page 3.
TEST_F(Rf93PanelTest, ButtonsSendTheirFrames) {
    const struct {
        const char* button;
        std::function<void()> setUp;
        const char* image;
    } cases[] = {
        {"RFCardUPBtn", [] {}, "F2 00 05 43 93 30 41 42 00 00"},
        {"RFCardUPBtn", [this] { choose("RFCardUPCombbox", 2); }, "F2 00 05 43 93 30 41 30 00 00"},
        {"RFCardUPBtn", [this] { choose("RFCardUPCombbox", 3); }, "F2 00 05 43 93 30 42 30 00 00"},
        {"RFCardDownBtn", [] {}, "F2 00 03 43 93 31 00 00"},
        {"RFCardStatusBtn", [] {}, "F2 00 03 43 93 32 00 00"},
        {"SendTypeACmd", [] {}, "F2 00 0A 43 93 34 00 A4 00 00 02 3F 00 00 00"},
        {"SendTypeACmd", [this] { apdu("TypeACAPDUText", "00A4000002"); }, "F2 00 08 43 93 34 00 A4 00 00 02 00 00"},
        {"SendTypeACmd", [this] { apdu("TypeACAPDUText", ""); }, "F2 00 03 43 93 34 00 00"},
        {"SendTypeBCmd", [this] { apdu("TypeBCAPDUText", "0084000008"); }, "F2 00 08 43 93 35 00 84 00 00 08 00 00"},
        // Keys: the cells as they open (FF..FF), then a cell holding "A".
        {"StoreKeyToEEBtn",
         [this] {
             child<QRadioButton>("RfKeyAB2")->setChecked(true);
             // Key B and sector 5 appear as 01 05, followed by the six key cells as they open, FF
             // each.
             choose("SecNumberCombo", 5);
         },
         "F2 00 0E 43 93 33 00 D0 01 05 06 FF FF FF FF FF FF 00 00"},
        {"RFCheckPasswordBtn",
         [this] {
             choose("SecNumberCombo", 0);
             set("SRFPASSWORDLIST2", "A");
         },
         "F2 00 0E 43 93 33 00 20 01 00 06 FF FF 0A FF FF FF 00 00"},
        {"ReadKeyFromEEBtn", [this] { choose("SecNumberCombo", 39); }, "F2 00 07 43 93 33 00 21 01 27 00 00"},
        {"RFChangePasswordBtn", [] {}, "F2 00 0E 43 93 33 00 D5 00 27 06 FF FF 0A FF FF FF 00 00"},
        {"RFreadBtn",
         [this] {
             choose("SecNumberCombo", 1);
             // Unlike the main window, sector and block go out as separate bytes, here 01 02.
             choose("BlockNumberCombo", 2);
         },
         "F2 00 08 43 93 33 00 B0 01 02 01 00 00"},
        {"RFwriteBtn",
         [this] {
             choose("SecNumberCombo", 0);
             choose("BlockNumberCombo", 1);
             // The length 18h = 24 is eight command bytes plus sixteen data bytes.
             cells("SRFTextLIST", kSixteen);
         },
         "F2 00 18 43 93 33 00 D1 00 01 01 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 00"},
        // Sector 32: block 3 holds data, no question.
        {"RFwriteBtn",
         [this] {
             choose("SecNumberCombo", 32);
             // Sector 32 appears as 20, and block 3 is sent without a question.
             choose("BlockNumberCombo", 3);
         },
         "F2 00 18 43 93 33 00 D1 20 03 01 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 00"},
        {"ULCmdRread", [] {}, "F2 00 08 43 93 33 00 B0 04 00 01 00 00"},
        {"ULCmdRwrite", [this] { cells("ULTextLIST", {"11", "22", "33", "44"}); },
         "F2 00 0C 43 93 33 00 D1 04 00 01 11 22 33 44 00 00"},
        {"ULCmdRwrite", [this] { choose("ULSecNumberCombo", 3); }, "F2 00 0C 43 93 33 00 D1 03 00 01 11 22 33 44 00 00"},
        // Purse at the window's defaults would be sector 1 block 0.
        {"INITRFCmd", [this] { choose("SecNumberCombo", 1); }, "F2 00 0C 43 93 33 00 D2 01 00 04 00 00 00 00 00 00"},
        {"INCRFCmd",
         [this] {
             // 100 is sent low byte first as 64 00 00 00. The DEC case below sends 2147483647 as
             // FF FF FF 7F.
             choose("PurseBlockCombbox", 1);
             set("PurseValueText", "100");
         },
         "F2 00 0C 43 93 33 00 D3 01 01 04 64 00 00 00 00 00"},
        {"DECRFCmd", [this] { set("PurseValueText", "2147483647"); }, "F2 00 0C 43 93 33 00 D4 01 01 04 FF FF FF 7F 00 00"},
        {"ReadValueRfCmd", [this] { set("PurseValueText", ""); }, "F2 00 07 43 93 33 00 B1 01 01 00 00"},
        {"INITRFCmd",
         [this] {
             // 500 = 01F4h goes out as F4 01 00 00, after sector 00 and the purse block 01 left by
             // the increment.
             choose("SecNumberCombo", 0);
             set("PurseValueText", "500");
         },
         "F2 00 0C 43 93 33 00 D2 00 01 04 F4 01 00 00 00 00"},
        {"INITRFCmd",
         [this] {
             choose("SecNumberCombo", 32);
             choose("PurseBlockCombbox", 3);
         },
         "F2 00 0C 43 93 33 00 D2 20 03 04 F4 01 00 00 00 00"},
    };
    for (const auto& c : cases) {
        ctx->sent.clear();
        ctx->events.clear();
        prompter.clear();
        c.setUp();
        click(c.button);
        ASSERT_EQ(ctx->sent.size(), 1u) << c.button << " " << c.image;
        EXPECT_EQ(ctx->sent[0], hex(c.image)) << c.button << " " << c.image;
        EXPECT_EQ(ctx->events, QStringList{"exchange"}) << c.button;
        // No case may raise a question, not even sector 32 block 3 for the write or the purse.
        for (const ShownBox& b : prompter.boxes) EXPECT_NE(b.icon, Icon::Question) << c.button << " " << c.image;
    }
}

// 504 characters are 252 bytes, giving the length byte FF and a 260-byte frame. Byte 5 is '5', the
// 35 that the Type B frames above carry where Type A has 34.
TEST_F(Rf93PanelTest, LongestApduFillsTheLengthByte) {
    apdu("TypeBCAPDUText", QString(504, QLatin1Char('a')));
    click("SendTypeBCmd");
    ASSERT_EQ(ctx->sent.size(), 1u);
    EXPECT_EQ(ctx->sent[0].size(), 260u);
    EXPECT_EQ(ctx->sent[0][2], 0xFF);
    EXPECT_EQ(ctx->sent[0][5], '5');
}

// Each refusal in its order: one box, nothing sent.
TEST_F(Rf93PanelTest, RefusalsInTheirOrderSendNothing) {
    const QString inputFirst = QStringLiteral("Please input the data first");
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* button;
        QString text;
    } cases[] = {
        {"APDU odd", [this] { apdu("TypeACAPDUText", "00A40"); }, "SendTypeACmd", kDataError},
        {"APDU 506", [this] { apdu("TypeACAPDUText", QString(506, QLatin1Char('0'))); }, "SendTypeACmd", kDataError},
        {"APDU 00G4", [this] { apdu("TypeBCAPDUText", "00G4"); }, "SendTypeBCmd", kDataError},
        {"APDU pasted blank", [this] { apdu("TypeBCAPDUText", "00 A4"); }, "SendTypeBCmd", kDataError},
        {"key cell empty", [this] { set("SRFPASSWORDLIST3", ""); }, "StoreKeyToEEBtn", kDataError},
        {"key cell empty, verify", [] {}, "RFCheckPasswordBtn", kDataError},
        {"key cell empty, change", [] {}, "RFChangePasswordBtn", kDataError},
        {"count text names no item, read", [this] { child<QComboBox>("BlockLongCombo")->setEditText("02"); },
         "RFreadBtn", kDataError},
        {"count text names no item, write", [this] { cells("SRFTextLIST", kSixteen); }, "RFwriteBtn", kDataError},
        // A single digit refuses before block 0 is tested.
        {"block cell one digit at sector 0 block 0",
         [this] {
             child<QComboBox>("BlockLongCombo")->setEditText("01");
             set("SRFTextLIST15", "F");
             choose("SecNumberCombo", 0);
             choose("BlockNumberCombo", 0);
         },
         "RFwriteBtn", inputFirst},
        {"block 0 of sector 0", [this] { set("SRFTextLIST15", "FF"); }, "RFwriteBtn",
         QStringLiteral("Write Prohibit In The Block")},
        {"page cell short", [this] { cells("ULTextLIST", {"11", "22", "3", "44"}); }, "ULCmdRwrite", inputFirst},
        {"page 0",
         [this] {
             set("ULTextLIST2", "33");
             choose("ULSecNumberCombo", 0);
         },
         "ULCmdRwrite", QStringLiteral("The block is the vendor code area, the block is not written")},
        {"page 1", [this] { choose("ULSecNumberCombo", 1); }, "ULCmdRwrite",
         QStringLiteral("The block is the vendor code area, the block is not written")},
        {"purse block 0 of sector 0", [] {}, "ReadValueRfCmd", QStringLiteral("The block does not support the purse operation")},
        {"purse trailer 3", [this] { choose("PurseBlockCombbox", 3); }, "INITRFCmd",
         QStringLiteral("The block does not support the purse operation")},
        {"purse trailer 15 above 31",
         [this] {
             choose("SecNumberCombo", 33);
             choose("PurseBlockCombbox", 15);
         },
         "INCRFCmd", QStringLiteral("The block does not support the purse operation")},
        // The purse refusal comes before the value is read.
        {"purse trailer, value empty", [this] { set("PurseValueText", ""); }, "DECRFCmd",
         QStringLiteral("The block does not support the purse operation")},
        {"value empty", [this] { choose("PurseBlockCombbox", 1); }, "DECRFCmd", kDataError},
        {"value 4294967295", [this] { set("PurseValueText", "4294967295"); }, "INITRFCmd", kDataError},
        {"value 2147483648", [this] { set("PurseValueText", "2147483648"); }, "INCRFCmd", kDataError},
    };
    for (const auto& c : cases) {
        prompter.clear();
        c.setUp();
        // Both response boxes are set to "kept?", so an APDU refusal can be seen to empty its own.
        child<QLineEdit>("TypeARAPDUText")->setText("kept?");
        child<QLineEdit>("TypeBRAPDUText")->setText("kept?");
        click(c.button);
        ASSERT_NO_FATAL_FAILURE(expectRefused(c.text, c.name));
        if (QString::fromLatin1(c.button).startsWith(QLatin1String("SendType"))) {
            const char* response = QLatin1String(c.button) == QLatin1String("SendTypeACmd") ? "TypeARAPDUText" : "TypeBRAPDUText";
            EXPECT_EQ(child<QLineEdit>(response)->text(), "") << c.name;
        }
    }
}

// The same trailer question guards sector 0 block 3, sector 31 block 3, sector 32 block 15 and
// Ultralight page 2. Ok shows the question and then the result; Cancel shows the question only.
TEST_F(Rf93PanelTest, TrailerAndPageTwoAskBeforeWriting) {
    cells("SRFTextLIST", kSixteen);
    cells("ULTextLIST", {"11", "22", "33", "44"});
    const struct {
        const char* button;
        int sector, block;   // block: the page for the Ultralight write
    } cases[] = {
        {"RFwriteBtn", 0, 3},
        {"RFwriteBtn", 31, 3},
        {"RFwriteBtn", 32, 15},
        {"ULCmdRwrite", 0, 2},
    };
    for (const auto& c : cases) {
        choose("SecNumberCombo", c.sector);
        choose("BlockNumberCombo", c.block);
        choose("ULSecNumberCombo", c.block);
        for (Answer answer : {Answer::Cancel, Answer::Ok}) {
            prompter.clear();
            ctx->sent.clear();
            prompter.answers = {answer};
            // replies is reassigned each round, so a reply left unused after a Cancel does not
            // carry over.
            ctx->replies = {hex("50 93 33 30 30 90 00")};
            click(c.button);
            const std::string tag = std::string(c.button) + " " + std::to_string(c.sector) + "/" + std::to_string(c.block);
            ASSERT_EQ(prompter.boxes.size(), answer == Answer::Ok ? 2u : 1u) << tag;
            expectTrailerQuestion(tag);
            EXPECT_EQ(ctx->sent.size(), answer == Answer::Ok ? 1u : 0u) << tag;
            if (answer == Answer::Ok) {
                EXPECT_EQ(prompter.last().text, "Write Block Data\r\nExecute OK\r\n9000") << tag;
            }
        }
    }
}

// Titles name the operation. For the results shown, the text is the operation, then "Execute OK"
// for 9000, "Execute Error" for 6F00 and a blank line for 6A82, then the word. A reply ending in a
// single 90 leaves both lines blank.
TEST_F(Rf93PanelTest, ResultBoxesCarryTheOperationAsTitle) {
    const struct {
        const char* button;
        const char* reply;
        QString text;
        QString title;
    } cases[] = {
        {"StoreKeyToEEBtn", "50 93 33 30 30 90 00", QStringLiteral("下载密码到EEPROM\r\nExecute OK\r\n9000"),
         QStringLiteral("下载密码到EEPROM")},
        {"ReadKeyFromEEBtn", "50 93 33 30 30 6F 00", QStringLiteral("Loaded  password from the EEPROM\r\nExecute Error\r\n6F00"),
         QStringLiteral("Loaded  password from the EEPROM")},
        {"RFCheckPasswordBtn", "50 93 33 30 30 6A 82", QStringLiteral("校验密码\r\n\r\n6A82"), QStringLiteral("校验密码")},
        {"RFChangePasswordBtn", "50 93 33 30 30 90", QStringLiteral("更改密码\r\n\r\n"), QStringLiteral("更改密码")},
        {"INITRFCmd", "50 93 33 30 30 90 00", QStringLiteral("Initialize success\r\nExecute OK\r\n9000"),
         QStringLiteral("Initialize")},
        {"INCRFCmd", "50 93 33 30 30 6F 00", QStringLiteral("Increment\r\nExecute Error\r\n6F00"), QStringLiteral("Increment")},
        {"DECRFCmd", "50 93 33 30 30 90 00", QStringLiteral("Decrement\r\nExecute OK\r\n9000"), QStringLiteral("Decrement")},
        {"RFCardDownBtn", "50 93 31 30 30", QStringLiteral("下电(释放)成功"), QStringLiteral("下电(释放)")},
        {"RFCardStatusBtn", "50 93 32 30 30 30 30", QStringLiteral("The RF Card is activated\r\nNon_card"),
         QStringLiteral("Inquire Status")},
        {"RFCardStatusBtn", "50 93 32 30 30 39 39", QStringLiteral("The RF Card is activated\r\n"),
         QStringLiteral("Inquire Status")},
        {"SendTypeACmd", "50 93 34 30 30 90 00", QStringLiteral("成功"), QStringLiteral("C-APDU")},
    };
    // Purse block 1 is chosen for the purse buttons below.
    choose("PurseBlockCombbox", 1);
    for (const auto& c : cases) {
        const ShownBox& box = answered(c.button, c.reply);
        EXPECT_EQ(box.text, c.text) << c.button << " " << c.reply;
        EXPECT_EQ(box.title, c.title) << c.button << " " << c.reply;
        EXPECT_EQ(box.icon, Icon::Information) << c.button << " " << c.reply;
    }
    // After SendTypeACmd's reply the response box holds the word 9000.
    EXPECT_EQ(child<QLineEdit>("TypeARAPDUText")->text(), "9000");
    // A negative reply shows its code only.
    EXPECT_EQ(answered("RFreadBtn", "4E 93 33 30 34").title, "Negative response:04");
}

// An Ultralight read copies the bytes between header and word into the four cells only when the
// word is 9000. Six bytes fill four cells, two bytes empty the last two, and 6F00 or a reply
// without a word keeps them. The block cells are never touched.
TEST_F(Rf93PanelTest, ReadsFillCellsOnlyOnNineThousand) {
    const QStringList before = {"01", "02", "03", "04"};
    const struct {
        const char* name;
        const char* reply;
        QStringList cells;
        QString text;
    } cases[] = {
        {"9000", "50 93 33 30 30 A1 A2 A3 A4 A5 A6 90 00", {"A1", "A2", "A3", "A4"}, "读块数据\r\nExecute OK\r\n9000"},
        {"9000, two bytes", "50 93 33 30 30 A1 A2 90 00", {"A1", "A2", "", ""}, "读块数据\r\nExecute OK\r\n9000"},
        {"6F00", "50 93 33 30 30 6F 00", before, "读块数据\r\nExecute Error\r\n6F00"},
        {"no word", "50 93 33 90 00 00", before, "读块数据\r\n\r\n"},
    };
    for (const auto& c : cases) {
        cells("ULTextLIST", before);
        cells("SRFTextLIST", kSixteen);
        const ShownBox& box = answered("ULCmdRread", c.reply);
        EXPECT_EQ(box.text, c.text) << c.name;
        EXPECT_EQ(box.title, QStringLiteral("读块数据")) << c.name;
        EXPECT_EQ(cellTexts("ULTextLIST", 4), c.cells) << c.name;
        EXPECT_EQ(cellTexts("SRFTextLIST", 16), kSixteen) << c.name;
    }
    // A block read fills all sixteen cells, a short one empties the rest.
    cells("SRFTextLIST", kSixteen);
    // Three bytes fill cells 0..2, and the other thirteen cells are emptied.
    answered("RFreadBtn", "50 93 33 30 30 0A 0B 0C 90 00");
    QStringList expected(16, QString());
    expected[0] = "0A", expected[1] = "0B", expected[2] = "0C";
    EXPECT_EQ(cellTexts("SRFTextLIST", 16), expected);
}

// The four bytes are read low first as an unsigned number: F4 01 00 00 gives 500, and FF FF FF FF
// gives 4294967295. Three bytes, or a 6F00 word, leave the box at "7".
TEST_F(Rf93PanelTest, ReadValueWritesTheBoxOnlyWhenWhole) {
    choose("PurseBlockCombbox", 1);
    auto* value = child<QLineEdit>("PurseValueText");
    const struct {
        const char* reply;
        const char* value;
        QString text;
    } cases[] = {
        {"50 93 33 30 30 F4 01 00 00 90 00", "500", QStringLiteral("读钱包\r\nExecute OK\r\n9000")},
        {"50 93 33 30 30 FF FF FF FF 90 00", "4294967295", QStringLiteral("读钱包\r\nExecute OK\r\n9000")},
        {"50 93 33 30 30 F4 01 00 90 00", "7", QStringLiteral("读钱包\r\nExecute OK\r\n9000")},
        {"50 93 33 30 30 F4 01 00 00 6F 00", "7", QStringLiteral("读钱包\r\nExecute Error\r\n6F00")},
    };
    for (const auto& c : cases) {
        value->setText("7");
        const ShownBox& box = answered("ReadValueRfCmd", c.reply);
        EXPECT_EQ(value->text(), c.value) << c.reply;
        EXPECT_EQ(box.text, c.text) << c.reply;
        EXPECT_EQ(box.title, QStringLiteral("读钱包")) << c.reply;
    }
}

// Each case starts from "old" in every label and answer box, main tab 0, protocol page 2 and card
// page 1. Every activation empties them all, and only the matching label or box is filled. Pages
// turn only when protocolPage is set, and then the main tabs go to 1.
TEST_F(Rf93PanelTest, ActivationEmptiesFillsThenTurnsPagesThenShows) {
    auto* protocols = child<QTabWidget>("SSTab3");
    auto* cardTabs = child<QTabWidget>("SSTab4");
    const char* labels[] = {"RFmessageLabel", "ULRFmessage", "CPURFTypeAmessage"};
    const char* boxes[] = {"ATRTypeAText", "ATRTypeBText"};
    const struct {
        const char* name;
        const char* reply;
        const char* label;   // the filled label, or nullptr
        const char* serial;
        const char* box;     // the filled answer box, or nullptr
        const char* answer;
        int protocolPage, cardPage;   // -1: left where they were
        const char* text;             // nullptr: no box
    } cases[] = {
        {"A", "50 93 30 30 30 41 00 04 04 08 01 A2 0B 3C 05 77", "CPURFTypeAmessage", "01A20B3C", "ATRTypeAText", "77", 1,
         -1, "activate at \r\n ISO/IEC 14443 Type A protocol"},
        {"B", "50 93 30 30 30 42 0B 50 11 22", nullptr, "", "ATRTypeBText", "501122", 2, -1,
         "activate at\r\nISO/IEC 14443 Type B protocol"},
        {"UL", "50 93 30 30 30 4D 00 44 00 07 04 A1 0B 7F 3C 52 80", "ULRFmessage", "04A10B7F3C5280", nullptr, "", 0, 1,
         "Mifare one UL"},
        {"S70", "50 93 30 30 30 4D 00 02 04 A1 B2 C3 D4 18", "RFmessageLabel", "A1B2C3D4", nullptr, "", 0, 0,
         "Mifare one S70"},
        {"M other", "50 93 30 30 30 4D 00 08 04 A1 B2 C3 D4 20", nullptr, "", nullptr, "", -1, -1, ""},
        {"kind C", "50 93 30 30 30 43", nullptr, "", nullptr, "", -1, -1, nullptr},
        {"negative", "4E 93 30 30 32", nullptr, "", nullptr, "", -1, -1, "Negative response:02"},
    };
    for (const auto& c : cases) {
        for (const char* l : labels) child<QLabel>(l)->setText("old");
        for (const char* b : boxes) child<QLineEdit>(b)->setText("old");
        mainTabs->setCurrentIndex(0);
        protocols->setCurrentIndex(2);
        cardTabs->setCurrentIndex(1);
        // For the Type B case the protocol strip starts on 0, so its turn to 2 is visible.
        if (c.protocolPage == 2) protocols->setCurrentIndex(0);
        prompter.clear();
        ctx->replies = {hex(c.reply)};
        click("RFCardUPBtn");
        for (const char* l : labels)
            EXPECT_EQ(child<QLabel>(l)->text(),
                      c.label && QLatin1String(l) == QLatin1String(c.label) ? QString::fromLatin1(c.serial) : QString())
                << c.name << " " << l;
        for (const char* b : boxes)
            EXPECT_EQ(child<QLineEdit>(b)->text(),
                      c.box && QLatin1String(b) == QLatin1String(c.box) ? QString::fromLatin1(c.answer) : QString())
                << c.name << " " << b;
        EXPECT_EQ(mainTabs->currentIndex(), c.protocolPage >= 0 ? 1 : 0) << c.name;
        EXPECT_EQ(protocols->currentIndex(), c.protocolPage >= 0 ? c.protocolPage : 2) << c.name;
        EXPECT_EQ(cardTabs->currentIndex(), c.cardPage >= 0 ? c.cardPage : 1) << c.name;
        // A kind-C reply shows no box. A negative reply is checked by its title alone.
        if (!c.text) {
            EXPECT_TRUE(prompter.boxes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(prompter.boxes.size(), 1u) << c.name;
        if (QLatin1String(c.name) == QLatin1String("negative")) {
            EXPECT_EQ(prompter.last().title, QString::fromLatin1(c.text));
            continue;
        }
        EXPECT_EQ(prompter.last().text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(prompter.last().title, "Activate") << c.name;
        EXPECT_EQ(prompter.last().icon, Icon::Information) << c.name;
    }
}

// SecNumberCombo is hex 00..27 (27h = 39). BlockLongCombo is editable with the single item "01".
// Both APDU lists open on item 1.
TEST_F(Rf93PanelTest, ListsAndBoxesAtLoad) {
    const struct {
        const char* list;
        int count, selected;
        const char* first;
        const char* last;
        bool editable;
    } lists[] = {
        {"RFCardUPCombbox", 4, 0, "Type A协议,Type B协议", "Type B协议(只激活)", false},
        {"SecNumberCombo", 40, 1, "00", "27", false},
        {"BlockNumberCombo", 16, 0, "00", "0F", false},
        {"BlockLongCombo", 1, 0, "01", "01", true},
        {"PurseBlockCombbox", 16, 0, "00", "0F", false},
        {"ULSecNumberCombo", 16, 4, "00", "0F", false},
        {"TypeACAPDUText", 3, 1, "0084000008", "00A404000E315041592E5359532E4444463031", true},
        {"TypeBCAPDUText", 3, 1, "0084000008", "00A404000E315041592E5359532E4444463031", true},
    };
    for (const auto& l : lists) {
        auto* c = child<QComboBox>(l.list);
        EXPECT_EQ(c->isEditable(), l.editable) << l.list;
        EXPECT_EQ(c->count(), l.count) << l.list;
        EXPECT_EQ(c->currentIndex(), l.selected) << l.list;
        EXPECT_EQ(c->itemText(0), QString::fromUtf8(l.first)) << l.list;
        EXPECT_EQ(c->itemText(c->count() - 1), QString::fromUtf8(l.last)) << l.list;
    }
    EXPECT_EQ(child<QComboBox>("TypeACAPDUText")->currentText(), "00A40000023F00");
    EXPECT_TRUE(child<QRadioButton>("RfKeyAB1")->isChecked());
    EXPECT_EQ(child<QRadioButton>("RfKeyAB2")->text(), "KEY B");
    EXPECT_EQ(child<QLineEdit>("PurseValueText")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("PurseValueText")->maxLength(), 10);
    EXPECT_EQ(cellTexts("SRFTextLIST", 16), QStringList(16, QString()));
    EXPECT_EQ(cellTexts("ULTextLIST", 4), QStringList(4, QString()));
    EXPECT_EQ(cellTexts("SRFPASSWORDLIST", 6), QStringList(6, "FF"));

    // The key cells start from the setting, and loading them moves no focus.
    settings.values[QStringLiteral("rf/defaultSectorKey")] = QStringLiteral("a0a1a2a3a4a5");
    // Reopening builds a new panel that reads the key setting.
    open(Family::Usb);
    EXPECT_EQ(cellTexts("SRFPASSWORDLIST", 6), QStringList({"A0", "A1", "A2", "A3", "A4", "A5"}));
    // A null focus widget shows that loading the key cells moves no focus.
    EXPECT_EQ(host->focusWidget(), nullptr);
    // The captions the operator reads.
    const std::pair<const char*, const char*> captions[] = {
        {"RFCardUPBtn", "复位(激活)"},       {"RFCardDownBtn", "下电(释放)"},       {"RFCardStatusBtn", "查卡状态"},
        {"StoreKeyToEEBtn", "下载密码到EEPROM"}, {"ReadKeyFromEEBtn", "从EEPROM中加载密码"}, {"RFCheckPasswordBtn", "校验密码"},
        {"RFChangePasswordBtn", "更改密码"},    {"RFreadBtn", "读块数据"},             {"RFwriteBtn", "写块数据"},
        {"ULCmdRread", "读块数据"},           {"ULCmdRwrite", "写块数据"},           {"INITRFCmd", "初始化钱包"},
        {"INCRFCmd", "钱包充值"},             {"DECRFCmd", "钱包减值"},             {"ReadValueRfCmd", "读钱包"},
        {"SendTypeACmd", "发送(APDU)"},       {"SendTypeBCmd", "发送(APDU)"},
    };
    for (const auto& [name, caption] : captions) EXPECT_EQ(child<QPushButton>(name)->text(), QString::fromUtf8(caption)) << name;
    const std::pair<const char*, const char*> frames[] = {
        {"PasswordFrame", "密码操作命令"}, {"RFDataFrame", "射频卡数据区"},   {"PurseFrame", "钱包操作"},
        {"RFcardFrame1_5", "命令"},       {"ULDataFrame", "射频卡数据区"},   {"RFcardFrame1_3", "CPU 卡(TYPE A)"},
        {"RFcardFrame1_6", "CPU 卡(TYPE B)"},
    };
    for (const auto& [name, title] : frames) EXPECT_EQ(child<QGroupBox>(name)->title(), QString::fromUtf8(title)) << name;
    EXPECT_EQ(child<QLabel>("ICLabel110_21")->text(), QStringLiteral("激活顺序"));
    EXPECT_EQ(child<QLabel>("ICLabel110_21")->buddy(), child<QComboBox>("RFCardUPCombbox"));
}

// Cells and filters under typed keys (the host shown and active).
class Rf93KeysTest : public Rf93PanelTest {
protected:
    // Main tab 1 is the Usb RF page. The host is shown and active so key events reach the focused
    // control.
    void SetUp() override {
        Rf93PanelTest::SetUp();
        mainTabs->setCurrentIndex(1);
        ASSERT_TRUE(showActive(*host));
    }
    QLineEdit* cell(const char* array, int i) {
        return child<QLineEdit>(QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i).toLatin1().constData());
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Types each character into whichever control holds the focus then.
    void type(const char* text) {
        // The focus is re-read for each character, since a full cell hands the focus on.
        for (const char* c = text; *c; ++c) QTest::keyClick(focused(), *c);
    }
};

TEST_F(Rf93KeysTest, CellRowsWrapAtTheirBounds) {
    child<QTabWidget>("SSTab4")->setCurrentIndex(0);
    // The sixteenth block cell moves on to the first; Left in the first goes to the last.
    QLineEdit* last = cell("SRFTextLIST", 15);
    last->setFocus();
    // Two digits in the last cell are upper-cased and move the focus on, wrapping to cell 0.
    QTest::keyClicks(last, "1a");
    EXPECT_EQ(last->text(), "1A");
    EXPECT_EQ(focused(), cell("SRFTextLIST", 0));
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(focused(), last);
    // Twelve digits fill the key and leave the focus on cell 0 again.
    cell("SRFPASSWORDLIST", 0)->setFocus();
    // Twelve digits fill the six cells two at a time, and the last one wraps the focus back to
    // cell 0.
    type("0123456789ab");
    EXPECT_EQ(cellTexts("SRFPASSWORDLIST", 6), QStringList({"01", "23", "45", "67", "89", "AB"}));
    EXPECT_EQ(focused(), cell("SRFPASSWORDLIST", 0));
    // Backspace, a blank and "G" are dropped in a cell.
    type("G \b");
    EXPECT_EQ(cell("SRFPASSWORDLIST", 0)->text(), "01");

    child<QTabWidget>("SSTab4")->setCurrentIndex(1);
    cell("ULTextLIST", 0)->setFocus();
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(focused(), cell("ULTextLIST", 3));
    // A single digit followed by Right is padded to "07" and wraps the focus to cell 0.
    QTest::keyClicks(focused(), "7");
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(cell("ULTextLIST", 3)->text(), "07");
    EXPECT_EQ(focused(), cell("ULTextLIST", 0));
}

TEST_F(Rf93KeysTest, ApduBoxesTakeHexadecimalAndBackspace) {
    auto* protocols = child<QTabWidget>("SSTab3");
    // Each protocol page is turned first so its APDU box is on the visible page before taking
    // focus.
    for (int p : {1, 2}) {
        protocols->setCurrentIndex(p);
        auto* box = child<QComboBox>(p == 1 ? "TypeACAPDUText" : "TypeBCAPDUText");
        box->setFocus();
        box->clearEditText();
        QTest::keyClicks(box, "00a4");
        EXPECT_EQ(box->currentText(), "00A4") << p;
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->currentText(), "00A") << p;
        // G, the blank and '-' are dropped, and Return keeps the text without adding a fourth
        // item.
        QTest::keyClicks(box, "G -");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->currentText(), "00A") << p;
        EXPECT_EQ(box->count(), 3) << p;
    }
}

TEST_F(Rf93KeysTest, PurseValueTakesDigitsOnly) {
    child<QTabWidget>("SSTab4")->setCurrentIndex(0);
    auto* value = child<QLineEdit>("PurseValueText");
    value->setFocus();
    value->clear();
    // The letter is dropped and Backspace leaves the text as it was. The box stops at its
    // ten-character limit, while Delete at Home removes the first digit.
    QTest::keyClicks(value, "12a");
    EXPECT_EQ(value->text(), "12");
    QTest::keyClick(value, Qt::Key_Backspace);
    EXPECT_EQ(value->text(), "12");
    QTest::keyClicks(value, "345678901");
    EXPECT_EQ(value->text(), "1234567890");   // the eleventh digit finds no room
    // Delete still removes a character.
    QTest::keyClick(value, Qt::Key_Home);
    QTest::keyClick(value, Qt::Key_Delete);
    EXPECT_EQ(value->text(), "234567890");
}

} // namespace
