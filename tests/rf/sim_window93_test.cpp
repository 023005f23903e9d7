// The second window's 93h panel on the program's own HID road against the
// simulated reader: every card kind activated, card status, APDUs on both
// protocols, the key store and key changes, blocks with their checks and
// questions, Ultralight pages and value blocks, as the card's memory shows.
#include "rf_fixture.h"

#include "cards/mifare_classic.h"
#include "cards/ultralight.h"

#include "widgets/hex_cell_grid.h"

using namespace z60app;
using namespace z60test;

namespace {

// Six FF cells; every key check in these tests that uses them on a fresh card passes, so they act
// as the card's starting key.
const QStringList kTransportKey = {"FF", "FF", "FF", "FF", "FF", "FF"};

// Turns n bytes into two-digit upper-case hex texts, one per byte, so card memory compares
// directly with cell texts; 0x0a becomes "0A".
QStringList hexTexts(const uint8_t* bytes, size_t n) {
    QStringList t;
    for (size_t i = 0; i < n; ++i) t << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return t;
}

class Rf93SimTest : public RfFixture {
protected:
    // The base SetUp runs first, then the main window opens on the USB family, which routes
    // commands over the HID road to the simulated reader.
    void SetUp() override {
        RfFixture::SetUp();
        openWindow(Family::Usb);
    }
    // The one box a click shows: "text" (title checked by the caller).
    const ShownBox& clickBox(const char* button) {
        // Earlier boxes are dropped so that onlyBox looks only at what this click showed.
        prompter.clear();
        click(button);
        return onlyBox();
    }
    // A Mifare instruction's result box: the lines after the operation.
    QString result(const char* button) {
        // Cuts at the first CRLF and keeps the rest. "Write Block Data\r\nExecute OK\r\n9000"
        // gives "Execute OK\r\n9000"; text with no CRLF is returned whole.
        const ShownBox& box = clickBox(button);
        const qsizetype cut = box.text.indexOf(QStringLiteral("\r\n"));
        return cut < 0 ? box.text : box.text.mid(cut + 2);
    }
    void activate(const char* box) {
        // Activation is the power-up button; its box must carry the title "Activate" and exactly
        // the given text.
        const ShownBox& b = clickBox("RFCardUPBtn");
        EXPECT_EQ(b.title, "Activate");
        EXPECT_EQ(b.text, QString::fromLatin1(box));
    }
    void useKey(const QStringList& key, bool keyA = true) {
        // The radio picks key A or key B, and the six key cells take the key bytes.
        child<QRadioButton>(keyA ? "RfKeyAB1" : "RfKeyAB2")->setChecked(true);
        cells("SRFPASSWORDLIST", key);
    }
    QStringList cardPage(int p) {
        QStringList out;
        model([&](z60sim::ReaderModel& m) {
            // The assertion fails the test if the inserted RF card is not an Ultralight.
            auto* chip = dynamic_cast<z60sim::Ultralight*>(m.state.card.rf.get());
            ASSERT_NE(chip, nullptr);
            out = hexTexts(chip->page(p).data(), chip->page(p).size());
        });
        return out;
    }
};

TEST_F(Rf93SimTest, EveryCardKindFillsItsLabelAndPages) {
    auto* protocols = page->protocolTabs();
    auto* cardTabs = page->cardTabs();
    // order is the RFCardUPCombbox index; protocolPage and cardPage are the tabs expected after
    // activation, and a cardPage of -1 means the card tabs must stay where they were.
    const struct {
        const char* insert;
        int order;   // RFCardUPCombbox
        const char* box;
        const char* label;
        const char* serial;
        const char* answerBox;
        int protocolPage, cardPage;
    } cases[] = {
        {"s50 11223344", 0, "Mifare one S50", "RFmessageLabel", "11223344", nullptr, 0, 0},
        {"s70 A1B2C3D4", 2, "Mifare one S70", "RFmessageLabel", "A1B2C3D4", nullptr, 0, 0},
        {"ul", 0, "Mifare one UL", "ULRFmessage", "04A10B7F3C5280", nullptr, 0, 1},
        {"cpua 01020304050607", 0, "activate at \r\n ISO/IEC 14443 Type A protocol", "CPURFTypeAmessage",
         "01020304050607", "ATRTypeAText", 1, -1},
        {"cpub", 1, "activate at\r\nISO/IEC 14443 Type B protocol", nullptr, "", "ATRTypeBText", 2, -1},
        {"cpub", 3, "activate at\r\nISO/IEC 14443 Type B protocol", nullptr, "", "ATRTypeBText", 2, -1},
    };
    for (const auto& c : cases) {
        insertRf(c.insert);
        choose("RFCardUPCombbox", c.order);
        window->tabs()->setCurrentIndex(0);
        // Each tab is set away from the expected one (2 when 0 is expected, otherwise 0), so a
        // match afterwards shows activation moved it.
        protocols->setCurrentIndex(c.protocolPage == 0 ? 2 : 0);
        cardTabs->setCurrentIndex(c.cardPage == 0 ? 1 : 0);
        const int cardBefore = cardTabs->currentIndex();
        activate(c.box);
        // Only the case's own label holds the serial; the other two must be empty, which also
        // shows that a fresh activation clears the previous card's label.
        for (const char* label : {"RFmessageLabel", "ULRFmessage", "CPURFTypeAmessage"})
            EXPECT_EQ(child<QLabel>(label)->text(),
                      c.label && QLatin1String(label) == QLatin1String(c.label) ? QString::fromLatin1(c.serial) : QString())
                << c.insert << " " << label;
        // Only the case's answer box may be non-empty; Mifare cases expect both boxes empty.
        for (const char* box : {"ATRTypeAText", "ATRTypeBText"})
            EXPECT_EQ(child<QLineEdit>(box)->text().isEmpty(), !(c.answerBox && QLatin1String(box) == QLatin1String(c.answerBox)))
                << c.insert << " " << box;
        EXPECT_EQ(window->tabs()->currentIndex(), window->profile().rfPage) << c.insert;
        EXPECT_EQ(protocols->currentIndex(), c.protocolPage) << c.insert;
        EXPECT_EQ(cardTabs->currentIndex(), c.cardPage >= 0 ? c.cardPage : cardBefore) << c.insert;
    }
    // Type A only: a Type B card is not found.
    choose("RFCardUPCombbox", 2);
    // The card is still the last cpub. Order 2 activated the S70 above, but it finds no Type B
    // card, so the reader answers with a negative response.
    EXPECT_EQ(clickBox("RFCardUPBtn").title, "Negative response:02");
    EXPECT_EQ(child<QLineEdit>("ATRTypeBText")->text(), "");
}

TEST_F(Rf93SimTest, StatusAfterReleaseIsNonCard) {
    insertRf("s70");
    activate("Mifare one S70");
    // Each call clicks the status button, checks the title and returns the text.
    const auto status = [this] {
        const ShownBox& b = clickBox("RFCardStatusBtn");
        EXPECT_EQ(b.title, "Inquire Status");
        return b.text;
    };
    EXPECT_EQ(status(), "The RF Card is activated\r\nMifare one S70");
    const ShownBox& released = clickBox("RFCardDownBtn");
    EXPECT_EQ(released.text, QStringLiteral("下电(释放)成功"));
    EXPECT_EQ(released.title, QStringLiteral("下电(释放)"));
    // After release the text still begins with the activated line, but the card kind reads
    // Non_card.
    EXPECT_EQ(status(), "The RF Card is activated\r\nNon_card");
}

TEST_F(Rf93SimTest, ApdusOnTheirProtocolAndRefusedTexts) {
    // Both protocols run the same steps, each with its own buttons, command list and response box.
    for (const bool typeB : {false, true}) {
        const char* send = typeB ? "SendTypeBCmd" : "SendTypeACmd";
        const char* other = typeB ? "SendTypeACmd" : "SendTypeBCmd";
        const char* response = typeB ? "TypeBRAPDUText" : "TypeARAPDUText";
        const char* list = typeB ? "TypeBCAPDUText" : "TypeACAPDUText";
        insertRf(typeB ? "cpub" : "cpua");
        activate(typeB ? "activate at\r\nISO/IEC 14443 Type B protocol" : "activate at \r\n ISO/IEC 14443 Type A protocol");
        // SELECT of the master file: the card's answer ends with its status word.
        const ShownBox& ok = clickBox(send);
        EXPECT_EQ(ok.text, QStringLiteral("成功")) << send;
        EXPECT_EQ(ok.title, "C-APDU") << send;
        EXPECT_TRUE(child<QLineEdit>(response)->text().endsWith("9000")) << child<QLineEdit>(response)->text().toStdString();
        // The other protocol's button: the reader's negative reply.
        EXPECT_EQ(clickBox(other).title, "Negative response:62") << other;
        // Texts the APDU rule refuses: nothing sent, the response box emptied.
        for (const QString& text : {QStringLiteral("00A40"), QString(506, QLatin1Char('0')), QStringLiteral("00 A4")}) {
            child<QComboBox>(list)->setEditText(text);
            const size_t before = sentCount();
            const ShownBox& refused = clickBox(send);
            EXPECT_EQ(refused.text, "Error:Please Check The Data Effective");
            EXPECT_EQ(refused.title, "Caution");
            EXPECT_EQ(sentCount(), before) << text.left(8).toStdString();
            EXPECT_EQ(child<QLineEdit>(response)->text(), "");
        }
        // A valid APDU goes back into the list after the refused texts.
        child<QComboBox>(list)->setEditText("00A40000023F00");
    }
}

TEST_F(Rf93SimTest, StoreLoadVerifyAndChangeAKey) {
    insertRf("s50");
    activate("Mifare one S50");
    choose("SecNumberCombo", 2);
    // A wrong key fails the check; the stored right one passes.
    useKey({"A0", "A1", "A2", "A3", "A4", "A5"});
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute Error\r\n6F00");
    useKey(kTransportKey);
    const ShownBox& stored = clickBox("StoreKeyToEEBtn");
    EXPECT_EQ(stored.text, QStringLiteral("下载密码到EEPROM\r\nExecute OK\r\n9000"));
    EXPECT_EQ(stored.title, QStringLiteral("下载密码到EEPROM"));
    const ShownBox& loaded = clickBox("ReadKeyFromEEBtn");
    EXPECT_EQ(loaded.text, "Loaded  password from the EEPROM\r\nExecute OK\r\n9000");
    EXPECT_EQ(loaded.title, "Loaded  password from the EEPROM");
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute OK\r\n9000");
    // Change key A; the old key fails from now on, the new one passes.
    const QStringList newKey = {"11", "12", "13", "14", "15", "16"};
    useKey(newKey);
    EXPECT_EQ(result("RFChangePasswordBtn"), "Execute OK\r\n9000");
    // Key A is the first six bytes of the trailer, so the change shows there.
    EXPECT_EQ(hexTexts(cardBlock(11).data(), 6), newKey);
    useKey(kTransportKey);
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute Error\r\n6F00");
    useKey(newKey);
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute OK\r\n9000");
    // The stored key is still the old one.
    EXPECT_EQ(result("ReadKeyFromEEBtn"), "Execute Error\r\n6F00");
}

TEST_F(Rf93SimTest, BlocksWithTheirChecksAndQuestions) {
    insertRf("s50");
    activate("Mifare one S50");
    // Sector 1, block 1 is card block 1*4+1 = 5.
    choose("SecNumberCombo", 1);
    choose("BlockNumberCombo", 1);
    // Read before a check: 6F00, the cells stay.
    cells("SRFTextLIST", kSixteen);
    // With no key checked yet, the read fails and the cells keep the texts set before it.
    EXPECT_EQ(result("RFreadBtn"), "Execute Error\r\n6F00");
    EXPECT_EQ(cellTexts("SRFTextLIST", 16), kSixteen);
    useKey(kTransportKey);
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute OK\r\n9000");
    // Round trip through block 5 of the card.
    EXPECT_EQ(result("RFwriteBtn"), "Execute OK\r\n9000");
    EXPECT_EQ(hexTexts(cardBlock(5).data(), 16), kSixteen);
    cells("SRFTextLIST", QStringList(16, QStringLiteral("0")));
    const ShownBox& read = clickBox("RFreadBtn");
    EXPECT_EQ(read.text, QStringLiteral("读块数据\r\nExecute OK\r\n9000"));
    EXPECT_EQ(read.title, QStringLiteral("读块数据"));
    EXPECT_EQ(cellTexts("SRFTextLIST", 16), kSixteen);
    // Block 5 of a four-block sector is not there.
    choose("BlockNumberCombo", 5);
    // The block combo index 5 is past a four-block sector; the reply carries 6B00 with no Execute
    // line.
    EXPECT_EQ(result("RFreadBtn"), "\r\n6B00");
    // A count text that names no item.
    child<QComboBox>("BlockLongCombo")->setEditText("2");
    size_t before = sentCount();
    EXPECT_EQ(clickBox("RFreadBtn").text, "Error:Please Check The Data Effective");
    EXPECT_EQ(sentCount(), before);
    // "01" puts the count back to an item the combo names.
    child<QComboBox>("BlockLongCombo")->setEditText("01");

    // Block 0 of sector 0: refused before anything is sent.
    choose("SecNumberCombo", 0);
    choose("BlockNumberCombo", 0);
    EXPECT_EQ(clickBox("RFwriteBtn").text, "Write Prohibit In The Block");
    EXPECT_EQ(sentCount(), before);
    // Sector 1's trailer: Cancel sends nothing, OK writes it.
    choose("SecNumberCombo", 1);
    choose("BlockNumberCombo", 3);
    // Block 3 of sector 1 is the trailer (card block 7); the first six cells are the new key A.
    cells("SRFTextLIST", {"21", "22", "23", "24", "25", "26", "FF", "07", "80", "69", "FF", "FF", "FF", "FF", "FF", "FF"});
    ASSERT_NO_FATAL_FAILURE(answerQuestion("RFwriteBtn", Answer::Cancel));
    ASSERT_NO_FATAL_FAILURE(answerQuestion("RFwriteBtn", Answer::Ok));
    // After OK, the second box is the write result.
    EXPECT_EQ(prompter.last().text, "Write Block Data\r\nExecute OK\r\n9000");
    EXPECT_EQ(hexTexts(cardBlock(7).data(), 6), QStringList({"21", "22", "23", "24", "25", "26"}));

    // An S70's sector 32: block 3 holds data and goes without a question.
    insertRf("s70");
    activate("Mifare one S70");
    // Sectors 0 to 31 take four blocks each, so sector 32 starts at card block 128; its block 3 is
    // data, not a trailer.
    choose("SecNumberCombo", 32);
    useKey(kTransportKey);
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute OK\r\n9000");
    cells("SRFTextLIST", kSixteen);
    EXPECT_EQ(result("RFwriteBtn"), "Execute OK\r\n9000");
    EXPECT_EQ(hexTexts(cardBlock(128 + 3).data(), 16), kSixteen);
}

TEST_F(Rf93SimTest, UltralightPages) {
    insertRf("ul");
    activate("Mifare one UL");
    cells("ULTextLIST", {"11", "22", "33", "44"});
    const size_t before = sentCount();
    // Pages 0 and 1 are refused with a message and never sent.
    for (int p : {0, 1}) {
        choose("ULSecNumberCombo", p);
        EXPECT_EQ(clickBox("ULCmdRwrite").text, "The block is the vendor code area, the block is not written") << p;
    }
    EXPECT_EQ(sentCount(), before);
    choose("ULSecNumberCombo", 2);
    // Page 2 asks first; Cancel leaves the count unchanged.
    ASSERT_NO_FATAL_FAILURE(answerQuestion("ULCmdRwrite", Answer::Cancel));
    // Page 4, as the window opens on it: written, seen on the card, read back.
    choose("ULSecNumberCombo", 4);
    EXPECT_EQ(result("ULCmdRwrite"), "Execute OK\r\n9000");
    EXPECT_EQ(cardPage(4), QStringList({"11", "22", "33", "44"}));
    cells("ULTextLIST", {"00", "00", "00", "00"});
    EXPECT_EQ(result("ULCmdRread"), "Execute OK\r\n9000");
    EXPECT_EQ(cellTexts("ULTextLIST", 4), QStringList({"11", "22", "33", "44"}));
}

TEST_F(Rf93SimTest, ValueBlockInitIncrementDecrementRead) {
    insertRf("s50");
    activate("Mifare one S50");
    useKey(kTransportKey);
    EXPECT_EQ(result("RFCheckPasswordBtn"), "Execute OK\r\n9000");   // sector 1
    // Block 1 of sector 1, the sector checked above.
    choose("PurseBlockCombbox", 1);
    const struct {
        const char* button;
        const char* value;
        const char* text;
    } steps[] = {
        {"INITRFCmd", "500", "Initialize success\r\nExecute OK\r\n9000"},
        {"INCRFCmd", "100", "Increment\r\nExecute OK\r\n9000"},
        {"DECRFCmd", "50", "Decrement\r\nExecute OK\r\n9000"},
    };
    for (const auto& s : steps) {
        set("PurseValueText", s.value);
        EXPECT_EQ(clickBox(s.button).text, s.text) << s.button;
    }
    set("PurseValueText", "0");
    EXPECT_EQ(clickBox("ReadValueRfCmd").text, QStringLiteral("读钱包\r\nExecute OK\r\n9000"));
    EXPECT_EQ(child<QLineEdit>("PurseValueText")->text(), "550");
    // The trailer is refused before anything is sent.
    choose("PurseBlockCombbox", 3);
    const size_t before = sentCount();
    EXPECT_EQ(clickBox("ReadValueRfCmd").text, "The block does not support the purse operation");
    EXPECT_EQ(sentCount(), before);
}

} // namespace
