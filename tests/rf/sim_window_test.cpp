// The RF page of the main window and the card-type test of both windows
// against the simulated reader: every card kind, keys and access conditions
// as the card enforces them, blocks, value blocks, Ultralight pages and
// APDUs, and nothing sent without a connection.
#include "rf_fixture.h"

#include "cards/mifare_classic.h"
#include "cards/ultralight.h"

#include <QCheckBox>

using namespace z60app;
using namespace z60test;

namespace {

// Trailer of a fresh sector: bytes 0–5 are key A and bytes 10–15 key B. Tests copy it and replace
// key A to write a trailer that still opens with the all-FF key B.
const QStringList kFreshTrailer = {"FF", "FF", "FF", "FF", "FF", "FF", "FF", "07",
                                   "80", "69", "FF", "FF", "FF", "FF", "FF", "FF"};

// SkipEmptyParts keeps doubled or trailing spaces from adding empty cells, so "64 00 " gives
// {"64", "00"}.
QStringList bytesText(const QString& spaced) { return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Fixture with helpers that click a button and return the text of the single message box it
// raises; each helper clears the prompter first, so it sees only boxes from its own click.
class RfSimTest : public RfFixture {
protected:
    // Returns an empty string when no box was shown, so callers can compare the text without first
    // checking the count.
    QString lastBoxText() { return prompter.boxes.empty() ? QString() : prompter.last().text; }
    // One 'Z' '3' status box after clicking `button`; returns its text.
    QString status(const char* button) {
        prompter.clear();
        click(button);
        EXPECT_EQ(prompter.boxes.size(), 1u) << button;
        // With no box, returns empty instead of reading last() on an empty list; the failed count
        // check above already reports the button.
        if (prompter.boxes.empty()) return QString();
        EXPECT_EQ(prompter.last().title, "Transmit Command") << button;
        return prompter.last().text;
    }
    // Clicking the activate button must raise exactly one box titled Activate. The ASSERTs end
    // only this helper on failure, so callers keep running unless they wrap it.
    void activate() {
        prompter.clear();
        click("SRFCardUPBtn");
        ASSERT_EQ(prompter.boxes.size(), 1u);
        ASSERT_EQ(prompter.last().title, "Activate");
    }
    // Loads `key` as key A or B of the selected sector and checks the sector with it.
    QString loadAndCheck(const QStringList& key, bool keyA = true) {
        // The radio choice decides whether the key in the cells is loaded as key A or key B. The
        // load must answer OK before the check runs, and the check's status text is returned for
        // the caller to judge.
        child<QRadioButton>(keyA ? "SRfKeyAB1" : "SRfKeyAB2")->setChecked(true);
        cells("SSRFPASSWORDLIST", key);
        EXPECT_EQ(status("SRFLoadPasswordBtn"), "OK\r\n00");
        return status("SRFCheckPasswordBtn");
    }
    // Six FF bytes: the key that opens a sector of a freshly inserted card in these tests.
    QStringList transportKey() { return {"FF", "FF", "FF", "FF", "FF", "FF"}; }
};

// Renders a simulated block as upper-case two-digit hex, so byte 0x0a becomes "0A". This matches
// the cell texts, so card memory and window compare directly.
QStringList blockText(const z60sim::MifareBlock& b) {
    QStringList t;
    for (uint8_t v : b) t << QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return t;
}

} // namespace

// Runs against both reader families. Each card kind must produce the family's own result text and
// title, and move the window to the pages that fit the card.
TEST_F(RfSimTest, TypeTestOnBothRoadsForEveryCardKind) {
    const struct {
        const char* kind;   // "" : no RF chip in the reader
        const char* text;
        const char* usbText;
        // Page expected after the test; -1 means the tab stays on the last page it was set to
        // before the click. Type B sits on protocol page 2 for USB but page 1 for RS232.
        int protocolPage, cardPage, usbProtocolPage;
    } cases[] = {
        {"s50", "S50 card", "S50 card", 0, 0, 0},
        {"s70", "S70 card", "S70 card", 0, 0, 0},
        {"ul", "Ultralight card", "Ultralight card", 0, 1, 0},
        {"cpua", "Type A CPU", "Type A CPU", 1, -1, 1},
        {"cpub", "Type B CPU", "Type B CPU", 1, -1, 2},
        {"", "Unknow Type", "末知卡类型", -1, -1, -1},
    };
    for (Family f : {Family::Rs232, Family::Usb}) {
        MainWindow& w = openWindow(f);
        const bool usb = f == Family::Usb;
        for (const auto& c : cases) {
            const std::string tag = std::string(c.kind) + (usb ? " usb" : " rs232");
            // An empty kind removes the card instead of inserting one.
            if (*c.kind) insertRf(c.kind);
            else control("remove");
            // Starting on tab 0 and the last protocol and card pages makes any jump to the
            // expected page visible.
            w.tabs()->setCurrentIndex(0);
            page->protocolTabs()->setCurrentIndex(page->protocolTabs()->count() - 1);
            page->cardTabs()->setCurrentIndex(page->cardTabs()->count() - 1);
            // Only the RS232 record is checked for clearing, so the earlier line is added only
            // there.
            if (!usb) w.appendRecord(QStringLiteral("earlier lines\r\n"));
            prompter.clear();
            click("IRRFTestTypeCmd");
            ASSERT_EQ(prompter.boxes.size(), 1u) << tag;
            const int protocolPage = usb ? c.usbProtocolPage : c.protocolPage;
            if (usb) {
                EXPECT_EQ(prompter.last().text, QStringLiteral("自动测RF卡型完成\r\n") + QString::fromUtf8(c.usbText)) << tag;
                EXPECT_EQ(prompter.last().title, QStringLiteral("自动测RF卡型")) << tag;
            } else {
                EXPECT_EQ(prompter.last().text, QStringLiteral("Success\r\n") + QString::fromLatin1(c.text)) << tag;
                EXPECT_EQ(prompter.last().title, "OK") << tag;
                // The record was emptied first and holds this exchange and an empty line.
                EXPECT_TRUE(w.recordText().startsWith(QStringLiteral("SD: 43 90 32 \r\nRD: 50 90 32 "))) << tag;
                EXPECT_TRUE(w.recordText().endsWith(QString(60, QLatin1Char('=')) + QStringLiteral("\r\n\r\n"))) << tag;
                EXPECT_EQ(w.recordText().count(QStringLiteral("SD: ")), 1) << tag;
                EXPECT_FALSE(w.recordText().contains(QStringLiteral("earlier"))) << tag;
            }
            EXPECT_EQ(prompter.last().icon, Icon::Information) << tag;
            // The main tab moves to the profile's RF page only when a protocol page is expected;
            // otherwise it stays on tab 0.
            EXPECT_EQ(w.tabs()->currentIndex(), protocolPage >= 0 ? w.profile().rfPage : 0) << tag;
            EXPECT_EQ(page->protocolTabs()->currentIndex(),
                      protocolPage >= 0 ? protocolPage : page->protocolTabs()->count() - 1)
                << tag;
            EXPECT_EQ(page->cardTabs()->currentIndex(), c.cardPage >= 0 ? c.cardPage : page->cardTabs()->count() - 1)
                << tag;
        }
    }
}

TEST_F(RfSimTest, NoButtonSendsWithoutAConnection) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        // The window is opened unconnected, so every button should warn instead of sending.
        openWindow(f, false);
        insertRf("s50");
        const size_t before = sentCount();
        QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
        // The type test button is added to the list so it is checked along with the page's own
        // buttons.
        buttons.push_back(page->typeTestButton());
        for (QPushButton* b : buttons) {
            prompter.clear();
            b->click();
            const std::string name = b->objectName().toStdString();
            ASSERT_EQ(prompter.boxes.size(), 1u) << name;
            EXPECT_EQ(prompter.last().text, f == Family::Usb ? QStringLiteral("请先连接读写器")
                                                             : QStringLiteral("Comm. Port Setup First"))
                << name;
            EXPECT_EQ(prompter.last().title, f == Family::Usb ? QStringLiteral("警告") : QStringLiteral("Caution")) << name;
            EXPECT_EQ(prompter.last().icon, Icon::Exclamation) << name;
        }
        // An unchanged sent count shows each refusal happened before any frame left the window.
        EXPECT_EQ(sentCount(), before);
    }
}

TEST_F(RfSimTest, ActivationOfEveryCardKind) {
    openWindow(Family::Rs232);
    const struct {
        const char* insert;
        const char* box;
        const char* serialLabel;
        const char* serial;
        // serialLabel names the one label that should show the serial; nullptr means none does.
        // answer says whether the answer-to-reset field should be filled.
        bool answer;
    } cases[] = {
        {"s50 11223344", "Mifare one S50", "SRFmessageLabel", "11223344", false},
        {"s70 A1B2C3D4", "Mifare one S70", "SRFmessageLabel", "A1B2C3D4", false},
        {"ul", "Mifare one UL", "SULRFmessage", "04A10B7F3C5280", false},
        {"cpua 01020304050607", "activate at \r\n ISO/IEC 14443 Type A protocol", "SRFTypeAmessage", "01020304050607", true},
        {"cpub", "activate at\r\nISO/IEC 14443 Type B protocol", nullptr, "", true},
    };
    for (const auto& c : cases) {
        insertRf(c.insert);
        activate();
        EXPECT_EQ(lastBoxText(), QString::fromLatin1(c.box)) << c.insert;
        // All three labels are checked on each pass. Only the matching one may hold text, so a
        // serial left from the previous card kind would fail here.
        for (const char* label : {"SRFmessageLabel", "SULRFmessage", "SRFTypeAmessage"})
            EXPECT_EQ(child<QLabel>(label)->text(),
                      c.serialLabel && QLatin1String(label) == QLatin1String(c.serialLabel) ? QString::fromLatin1(c.serial)
                                                                                           : QString())
                << c.insert << " " << label;
        EXPECT_EQ(child<QLineEdit>("SATRTypeABText")->text().isEmpty(), !c.answer) << c.insert;
    }
    // No RF chip: the reader's negative reply; the labels stay empty.
    control("remove");
    prompter.clear();
    click("SRFCardUPBtn");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Negative response:02");
    EXPECT_EQ(child<QLineEdit>("SATRTypeABText")->text(), "");
}

// Status reads Deactivate before activation and again after the card is switched off, and
// activated in between.
TEST_F(RfSimTest, StatusAroundDeactivation) {
    openWindow(Family::Rs232);
    insertRf("s50");
    const auto rfStatus = [this] {
        prompter.clear();
        click("SRFCardStatusBtn");
        EXPECT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().title, "RF status");
        return lastBoxText();
    };
    EXPECT_EQ(rfStatus(), "Deactivate");
    activate();
    EXPECT_EQ(rfStatus(), "activated");
    prompter.clear();
    click("SRFCardDownBtn");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Success");
    EXPECT_EQ(prompter.last().title, "OK");
    EXPECT_EQ(rfStatus(), "Deactivate");
    // A check with no card activated.
    EXPECT_EQ(status("SRFCheckPasswordBtn"), "No card to Verification \r\nFC");
}

TEST_F(RfSimTest, KeysChecksBlocksAndTrailers) {
    openWindow(Family::Rs232);
    insertRf("s50");
    activate();
    // Combo items are counted within the sector: sector 1 item 1 is block 1×4+1 = 5. Later, sector
    // 0 item 7 reaches block 7, sector 1's trailer.
    choose("SSecNumberCombo", 1);
    choose("SBlockNumberCombo", 1);
    // Read before a check; a wrong key; the right key.
    EXPECT_EQ(status("SRFreadBtn"), "Sector have not Verification\r\nF6");
    // A wrong key answers FB. The right key then opens the sector without a new activation.
    EXPECT_EQ(loadAndCheck({"A0", "A1", "A2", "A3", "A4", "A5"}), "Verification error\r\nFB");
    EXPECT_EQ(loadAndCheck(transportKey()), "OK\r\n00");

    // Write and read back block 5, seen in the card's memory.
    cells("SSRFTextLIST", kSixteen);
    EXPECT_EQ(status("SRFwriteBtn"), "OK\r\n00");
    EXPECT_EQ(blockText(cardBlock(5)), kSixteen);
    // The cells are emptied before the read so the read must refill them itself.
    cells("SSRFTextLIST", QStringList(16, QString()));
    EXPECT_EQ(status("SRFreadBtn"), "OK\r\n00");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), kSixteen);

    // Block 0 of the card: refused before anything is sent.
    choose("SSecNumberCombo", 0);
    choose("SBlockNumberCombo", 0);
    size_t before = sentCount();
    prompter.clear();
    click("SRFwriteBtn");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Write Prohibit In The Block");
    EXPECT_EQ(sentCount(), before);

    // Sector 1's trailer named from sector 0 (block item 7): the question;
    // Cancel sends nothing.
    choose("SBlockNumberCombo", 7);
    QStringList trailer = kFreshTrailer;
    for (int i = 0; i < 6; ++i) trailer[i] = QStringLiteral("1%1").arg(i + 1);   // new key A 11..16
    cells("SSRFTextLIST", trailer);
    // The question is asked again for the Ok run, so Cancel must have left the trailer unwritten.
    ASSERT_NO_FATAL_FAILURE(answerQuestion("SRFwriteBtn", Answer::Cancel));
    ASSERT_NO_FATAL_FAILURE(answerQuestion("SRFwriteBtn", Answer::Ok));
    EXPECT_EQ(prompter.last().text, "OK\r\n00");

    // The new key A: the old one fails, the new one opens the sector.
    choose("SSecNumberCombo", 1);
    // The all-FF key no longer opens the sector, showing the trailer write reached the card.
    EXPECT_EQ(loadAndCheck(transportKey()), "Verification error\r\nFB");
    EXPECT_EQ(loadAndCheck({"11", "12", "13", "14", "15", "16"}), "OK\r\n00");

    // Access bits 7E 17 88: block 4 is written with key B only.
    choose("SBlockNumberCombo", 3);
    trailer = bytesText("11 12 13 14 15 16 7E 17 88 69 FF FF FF FF FF FF");
    cells("SSRFTextLIST", trailer);
    prompter.clear();
    // The queued Ok answers the question that a trailer write raises.
    prompter.answers = {Answer::Ok};
    click("SRFwriteBtn");
    EXPECT_EQ(lastBoxText(), "OK\r\n00");
    choose("SBlockNumberCombo", 0);
    cells("SSRFTextLIST", kSixteen);
    // After a key A check the write to block 4 is refused with FA. After a key B check with the
    // all-FF key it succeeds, and the card's block 4 holds the data.
    EXPECT_EQ(loadAndCheck({"11", "12", "13", "14", "15", "16"}), "OK\r\n00");
    EXPECT_EQ(status("SRFwriteBtn"), "NAK\r\nFA");
    EXPECT_EQ(loadAndCheck(transportKey(), false), "OK\r\n00");
    EXPECT_EQ(status("SRFwriteBtn"), "OK\r\n00");
    EXPECT_EQ(blockText(cardBlock(4)), kSixteen);
}

TEST_F(RfSimTest, ValueBlocks) {
    openWindow(Family::Rs232);
    insertRf("s70");
    activate();
    choose("SSecNumberCombo", 1);
    ASSERT_EQ(loadAndCheck(transportKey()), "OK\r\n00");
    // Source item 1 is block 5 and destination item 2 is block 6 of sector 1.
    choose("SSBlockNumberCombo", 1);
    choose("SDBlockNumberCombo", 2);
    set("SPurseValueText", "100");
    // Block 5 is not a value block yet.
    cells("SSRFTextLIST", kSixteen);
    // The sixteen test bytes are not in value form, so the increment is refused with FA and the
    // cells keep their text.
    EXPECT_EQ(status("SINCRFCmd"), "NAK\r\nFA");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), kSixteen);

    // 100 in block 5 (value, inverse, value, then the address byte 20h as
    // written), + 100 into block 6: the address bytes travel with the value.
    choose("SBlockNumberCombo", 1);
    // 0x64 = 100, and 0x9B is its bitwise inverse; the value and its inverse are repeated as the
    // card expects.
    cells("SSRFTextLIST", bytesText("64 00 00 00 9B FF FF FF 64 00 00 00 20 DF 20 DF"));
    ASSERT_EQ(status("SRFwriteBtn"), "OK\r\n00");
    EXPECT_EQ(status("SINCRFCmd"), "OK\r\n00");
    // 100 + 100 = 200 = 0xC8, with inverse 0x37. The cells and the card's block 6 both show the
    // result.
    const QStringList twoHundred = bytesText("C8 00 00 00 37 FF FF FF C8 00 00 00 20 DF 20 DF");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), twoHundred);
    EXPECT_EQ(blockText(cardBlock(6)), twoHundred);
    // - 30 in place: the block keeps the address it was written with.
    choose("SDBlockNumberCombo", 1);
    set("SPurseValueText", "30");
    EXPECT_EQ(status("SDECRFCmd"), "OK\r\n00");
    const QStringList seventy = bytesText("46 00 00 00 B9 FF FF FF 46 00 00 00 20 DF 20 DF");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), seventy);
    EXPECT_EQ(blockText(cardBlock(5)), seventy);
}

TEST_F(RfSimTest, UltralightPages) {
    openWindow(Family::Rs232);
    insertRf("ul");
    activate();
    // Page 4 round trip.
    cells("SULTextLIST", {"11", "22", "33", "44"});
    EXPECT_EQ(status("SULCmdRwrite"), "OK\r\n00");
    // The cells are emptied before the read so the read must refill them.
    cells("SULTextLIST", {"", "", "", ""});
    EXPECT_EQ(status("SULCmdRread"), "OK\r\n00");
    EXPECT_EQ(cellTexts("SULTextLIST", 4), QStringList({"11", "22", "33", "44"}));

    // The OTP page only gains bits.
    choose("SULSecNumberCombo", 3);
    cells("SULTextLIST", {"01", "00", "00", "80"});
    EXPECT_EQ(status("SULCmdRwrite"), "OK\r\n00");
    cells("SULTextLIST", {"02", "00", "00", "00"});
    EXPECT_EQ(status("SULCmdRwrite"), "OK\r\n00");
    EXPECT_EQ(status("SULCmdRread"), "OK\r\n00");
    // Writing 01 then 02 leaves 03, the two values ORed. The 80 from the first write stays
    // although the second wrote 00 there.
    EXPECT_EQ(cellTexts("SULTextLIST", 4), QStringList({"03", "00", "00", "80"}));

    // Lock page 4 (bit 4 of the first lock byte); a write there is refused.
    choose("SULSecNumberCombo", 2);
    // Reading page 2 first fills its cells, so the write sends the page back with only the lock
    // cell changed.
    EXPECT_EQ(status("SULCmdRread"), "OK\r\n00");
    set("SULTextLIST2", "10");
    EXPECT_EQ(status("SULCmdRwrite"), "OK\r\n00");
    choose("SULSecNumberCombo", 4);
    cells("SULTextLIST", {"55", "66", "77", "88"});
    // Page 4 is now locked, so the write is refused with FA.
    EXPECT_EQ(status("SULCmdRwrite"), "NAK\r\nFA");
    // The simulated chip is inspected directly. Page 4 still holds the bytes from the first round
    // trip.
    model([](z60sim::ReaderModel& m) {
        auto* chip = dynamic_cast<z60sim::Ultralight*>(m.state.card.rf.get());
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->page(4), (z60sim::Ultralight::Page{0x11, 0x22, 0x33, 0x44}));
    });
}

TEST_F(RfSimTest, ApduExchanges) {
    openWindow(Family::Rs232);
    insertRf("cpua");
    activate();
    auto* command = child<QComboBox>("STypeABCAPDUText");
    auto* response = child<QLineEdit>("STypeABRAPDUText");
    // Each send clears the prompter, so the box checks after it see only this exchange.
    const auto send = [&](const QString& text) {
        command->setEditText(text);
        prompter.clear();
        click("SSendTypeABCmd");
    };
    send("00A40000023F00");
    EXPECT_TRUE(response->text().endsWith("9000")) << response->text().toStdString();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("成功"));
    EXPECT_EQ(prompter.last().title, "C-APDU");
    send("0084000008");
    // Eight challenge bytes plus the 9000 status are 16 + 4 = 20 hex characters.
    EXPECT_EQ(response->text().size(), 20);
    EXPECT_TRUE(response->text().endsWith("9000"));
    const QString challenge = response->text();
    send("0084000008");
    // A second challenge must differ from the first.
    EXPECT_NE(response->text(), challenge);
    send("00FF000000");
    // An unknown instruction returns the card's 6D00 status in the response, while the box still
    // reports the exchange itself as a success.
    EXPECT_EQ(response->text(), "6D00");
    EXPECT_EQ(lastBoxText(), QStringLiteral("成功"));

    // Refused texts send nothing.
    const size_t before = sentCount();
    // The texts are refused for a space, for an odd count of seven digits, and for the non-hex G.
    for (const char* text : {"0 A4", "00A4000", "00G4"}) {
        send(QString::fromLatin1(text));
        EXPECT_EQ(lastBoxText(), "Error:Please Check The Data Effective") << text;
        EXPECT_EQ(response->text(), "") << text;
    }
    EXPECT_EQ(sentCount(), before);

    // Type B answers the same engine.
    insertRf("cpub");
    activate();
    send("00A40000023F00");
    EXPECT_TRUE(response->text().endsWith("9000"));

    // An S50 active: no CPU card for the APDU.
    insertRf("s50");
    activate();
    send("00A40000023F00");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    // With an S50 active there is no CPU card for the APDU, so the reader answers with negative
    // response 65 and the response field stays empty.
    EXPECT_EQ(prompter.last().title, "Negative response:65");
    EXPECT_EQ(response->text(), "");
}

TEST_F(RfSimTest, InjectedStatusAndNoCard) {
    openWindow(Family::Rs232);
    insertRf("s50");
    // No card activated.
    EXPECT_EQ(status("SRFreadBtn"), "No card or no-response\r\nFF");
    activate();
    // The injected FE status turns the next read into a CRC error. The cells keep the bytes put
    // there, so a failed read leaves them untouched.
    control("rf glitch FE");
    cells("SSRFTextLIST", kSixteen);
    EXPECT_EQ(status("SRFreadBtn"), "CRC error\r\nFE");
    EXPECT_EQ(cellTexts("SSRFTextLIST", 16), kSixteen);
}
