// The CPU card and SAM dialogs on both main windows against the simulator:
// the openers on SSTab2 page 0 and their gate, a T=0 card's GET RESPONSE
// chain and its 6Cxx procedure bytes, a T=1 card, the reader's refusals, APDUs up to the frame's limit
// and the SAM slots.
#include "contact_fixture.h"

#include "exchange/apdu_text.h"
#include "contact/card_dialog.h"
#include "platform/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>

using namespace z60app;
using namespace z60test;

namespace {

// Fixture for the card dialogs. Its modal hook stands in for the user: a test clicks an opener,
// works the dialog inside a lambda, and gets control back with the dialog closed.
class CardDialogWindowTest : public ContactFixture {
protected:
    // The hook handles every modal dialog the tests open. It appends the dialog's object name to
    // `opened`, lets `action` work it if it is a CardDialog and an action is set, and rejects it
    // in every case.
    void SetUp() override {
        ContactFixture::SetUp();
        setModalHook([this](QDialog& d) {
            opened << d.objectName();
            if (auto* dialog = qobject_cast<CardDialog*>(&d); dialog && action) action(*dialog);
            // Rejecting after the action closes each dialog, even when an EXPECT failed inside the
            // action, so no dialog stays open for the next click.
            d.reject();
        });
    }
    // The hook captures `this`, so it is cleared before the base teardown; a later modal dialog
    // then cannot call into a fixture that is going away.
    void TearDown() override {
        setModalHook({});
        ContactFixture::TearDown();
    }

    // Clicks the opener and works the dialog it opens with `f`.
    void inDialog(const char* opener, const std::function<void(CardDialog&)>& f) {
        // `action` is set only around this click. A dialog opened by any other click, such as the
        // openers in the gate test, is just recorded and rejected.
        action = f;
        click(opener);
        action = nullptr;
    }
    // A CPU card of `kind` at the engaged contacts; the log and boxes forgotten.
    void cardAtContacts(const char* kind) {
        // Inserting the card and engaging the contacts send commands and show boxes of their own.
        // Clearing both afterwards leaves lastCommand and onlyBox to see only what the dialog
        // does.
        insertIc(kind);
        click("IRICCONTACT");
        reader->sim.clearCommandLog();
        prompter.clear();
    }
    // Sends `apdu` and returns BackText.
    static QString send(CardDialog& d, const QString& apdu) {
        // The reply text is read right after the click, so an APDU the dialog or the reader
        // refuses comes back as the empty string.
        setIn(d, "CmdText", apdu);
        clickIn(d, "SendCmd");
        return textIn(d, "BackText");
    }
    void expectBox(const QString& text, const QString& title, Icon icon = Icon::Information) {
        // onlyBox requires exactly one shown box. The prompter is cleared after the checks so each
        // expectation starts from no boxes.
        const ShownBox& b = onlyBox();
        EXPECT_EQ(b.text, text);
        EXPECT_EQ(b.title, title);
        EXPECT_EQ(b.icon, icon);
        prompter.clear();
    }
    void expectSuccess(bool usb, const char* zh, const char* zhTitle, const char* title = "OK") {
        // The USB window shows the Chinese text and title. The main window always shows "Success",
        // titled "OK" unless a title is given; expectSuccess(usb, "成功", "C-APDU", "C-APDU") wants
        // "Success" under "C-APDU" there.
        expectBox(usb ? QString::fromUtf8(zh) : QStringLiteral("Success"),
                  usb ? QString::fromUtf8(zhTitle) : QString::fromUtf8(title));
    }
    void expectNegative(const char* code, const char* text) {
        // The title joins "Negative response:" and the code, so expectNegative("65", ...) wants
        // the title "Negative response:65".
        expectBox(QString::fromUtf8(text), QStringLiteral("Negative response:") + code);
    }

    // Object names of the dialogs the hook saw, in opening order; tests clear it before comparing.
    QStringList opened;
    // The work to do in the next CardDialog opened; empty outside inDialog.
    std::function<void(CardDialog&)> action;
};

// For each family, with and without a connection, checks the two opener captions and their
// family-specific order on page 0 of SSTab2. Clicking them either shows the gate box or opens the
// named dialogs, and in both cases sends no command and leaves the record as it was.
TEST_F(CardDialogWindowTest, OpenersOnPageZeroGateThenOpenSendingNothing) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        for (bool connected : {false, true}) {
            auto& w = openWindow(f, connected);
            SCOPED_TRACE(std::string(usb ? "usb " : "rs232 ") + (connected ? "connected" : "not connected"));
            // openWindow's own traffic is cleared so the final empty-log check covers only the two
            // clicks.
            reader->sim.clearCommandLog();
            QWidget* page0 = child<QTabWidget>("SSTab2")->widget(0);
            auto* cpu = child<QPushButton>("CPURUN");
            auto* sam = child<QPushButton>("SIMRUN");
            EXPECT_EQ(cpu->text(), usb ? "CPU 卡操作" : "CPU Card");
            EXPECT_EQ(sam->text(), usb ? "SAM 卡操作" : "Sam Card");
            EXPECT_TRUE(page0->isAncestorOf(cpu) && page0->isAncestorOf(sam));
            // The main window has SIMRUN first, the USB window CPURUN.
            const QList<QPushButton*> order = page0->findChildren<QPushButton*>();
            // ASSERT rather than EXPECT, because order[0] below is read only when exactly two
            // buttons were found.
            ASSERT_EQ(order.size(), 2);
            EXPECT_EQ(order[0], usb ? cpu : sam);

            // A record line is added on the main window so the comparison after the clicks proves
            // the openers kept existing text, not only that an empty record stayed empty.
            if (!usb) w.appendRecord(QStringLiteral("SD: 43 31 31 \r\n"));
            const QString record = w.recordText();
            opened.clear();
            for (const char* opener : {"CPURUN", "SIMRUN"}) {
                click(opener);
                // Not connected: each click must show the gate box and never reaches the hook, so
                // `opened` stays empty.
                if (!connected) {
                    expectBox(usb ? "请先连接读写器" : "Comm. Port Setup First", usb ? "警告" : "Caution",
                              Icon::Exclamation);
                } else {
                    EXPECT_TRUE(prompter.boxes.empty());
                }
            }
            if (connected) {
                // Connected: both dialogs open in click order, CPU first, under names that differ
                // by family.
                EXPECT_EQ(opened, usb ? QStringList({"USBCPUCARD", "USBSimCard"})
                                      : QStringList({"RS232CPUCARD", "RS232SimCard"}));
            } else {
                EXPECT_TRUE(opened.isEmpty());
            }
            EXPECT_EQ(w.recordText(), record);
            EXPECT_TRUE(commandLog().empty());
        }
    }
}

// Per family, a T=0 card is reset and sent APDUs whose status words the dialog shows unchanged.
// Then a T=1 card answers the same select with its data at once.
TEST_F(CardDialogWindowTest, T0CardChainsGetResponseAndT1AnswersAtOnce) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        SCOPED_TRACE(usb ? "usb" : "rs232");
        openWindow(f);
        cardAtContacts("cpu-t0");
        QString t0Atr;
        inDialog("CPURUN", [&](CardDialog& d) {
            clickIn(d, "CPUColdReset");
            t0Atr = textIn(d, "ResetTextBack");
            EXPECT_TRUE(t0Atr.startsWith("3B")) << t0Atr.toStdString();
            expectSuccess(usb, "复位成功", "卡复位");
            EXPECT_EQ(lastCommand(), commandBody('I', '0', {'0'}));

            // The T=0 card's select answers 6118 and the dialog shows these procedure bytes as
            // they are, without fetching the data. 18h is 24, the length the GET RESPONSE below
            // asks for.
            EXPECT_EQ(send(d, "00A40000023F00"), "6118");
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");
            EXPECT_EQ(lastCommand(), commandBody('I', '9', {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}));
            const QString fci = send(d, "00C0000018");
            // 24 data bytes plus two status bytes, at two hex digits each, make 2 * 26 = 52
            // characters.
            EXPECT_EQ(fci.size(), 2 * (24 + 2)) << fci.toStdString();
            EXPECT_TRUE(fci.endsWith("9000")) << fci.toStdString();
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");
            // A challenge of a length the card cannot give: its procedure
            // bytes 6C08 show as they come; asked again with 08 it answers.
            EXPECT_EQ(send(d, "0084000010"), "6C08");
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");
            const QString challenge = send(d, "0084000008");
            // Eight challenge bytes plus 9000 make 2 * 10 = 20 characters.
            EXPECT_EQ(challenge.size(), 2 * (8 + 2)) << challenge.toStdString();
            EXPECT_TRUE(challenge.endsWith("9000")) << challenge.toStdString();
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");

            // The warm reset repeats the answer to reset.
            clickIn(d, "CPUWarmReset");
            EXPECT_EQ(textIn(d, "ResetTextBack"), t0Atr);
            expectSuccess(usb, "复位成功", "卡复位");
            // The warm reset goes out as 'I','8', against the cold reset's 'I','0' with '0';
            // power-off is 'I','1'.
            EXPECT_EQ(lastCommand(), commandBody('I', '8'));
            clickIn(d, "Down");
            expectSuccess(usb, "下电成功", "下电");
            EXPECT_EQ(lastCommand(), commandBody('I', '1'));
        });

        // The T=1 card comes in through the same helper. The T=0 card's ATR is kept in `t0Atr` to
        // show that a different card answered.
        cardAtContacts("cpu-t1");
        inDialog("CPURUN", [&](CardDialog& d) {
            clickIn(d, "CPUColdReset");
            EXPECT_NE(textIn(d, "ResetTextBack"), t0Atr);
            prompter.clear();
            // The same select as on the T=0 card returns its 24 bytes and 9000 at once, with no
            // 61xx step.
            const QString fci = send(d, "00A40000023F00");
            EXPECT_EQ(fci.size(), 2 * (24 + 2)) << fci.toStdString();
            EXPECT_TRUE(fci.endsWith("9000")) << fci.toStdString();
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");
        });
    }
}

// The reader's refusals reach the dialog as a negative box carrying the reader's code, with
// BackText or ResetTextBack left empty.
TEST_F(CardDialogWindowTest, ReaderRefusalsShowTheirNegativeBox) {
    for (Family f : kFamilies) {
        SCOPED_TRACE(f == Family::Usb ? "usb" : "rs232");
        openWindow(f);
        cardAtContacts("cpu-t0");
        inDialog("CPURUN", [&](CardDialog& d) {
            // An APDU before any reset.
            EXPECT_EQ(send(d, "0084000008"), "");
            // The reader's code 65 goes into the title and its meaning into the text, while
            // BackText stays empty.
            expectNegative("65", "HOST sends command for IC card communication before receiving ATR");
        });
        // A card that keeps to ISO/IEC 7816-3 refuses the EMV option only.
        cardAtContacts("cpu-iso");
        inDialog("CPURUN", [&](CardDialog& d) {
            clickIn(d, "CPUColdReset");
            // With the default option this card refuses the cold reset with code 69, and no ATR is
            // shown.
            EXPECT_EQ(textIn(d, "ResetTextBack"), "");
            expectNegative("69", "Tried to communicate with IC card not supported in Protocol EMV2000.");
            // Checking CPUVCCOPTION1 changes the cold reset's data byte from '0' to '3', which
            // this card accepts.
            checkIn(d, "CPUVCCOPTION1");
            clickIn(d, "CPUColdReset");
            EXPECT_EQ(lastCommand(), commandBody('I', '0', {'3'}));
            EXPECT_TRUE(textIn(d, "ResetTextBack").startsWith("3B"));
            // ASSERT first so that boxes[0] is read only when exactly one box was shown.
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].icon, Icon::Information);
            prompter.clear();
        });
    }
}

// Each APDU of up to 252 bytes goes out whole, as one 'I','9' frame. The dialog refuses 253 bytes
// before anything is sent.
TEST_F(CardDialogWindowTest, ApdusArriveWholeUpToTheFrameLimit) {
    for (Family f : kFamilies) {
        SCOPED_TRACE(f == Family::Usb ? "usb" : "rs232");
        openWindow(f);
        cardAtContacts("cpu-t1");
        inDialog("CPURUN", [&](CardDialog& d) {
            clickIn(d, "CPUColdReset");
            prompter.clear();
            for (int n : {0, 57, 249, 252}) {
                std::vector<uint8_t> apdu;
                // The bytes count up from A0h and wrap through the uint8_t cast. For n = 252 the
                // last byte is (0xA0 + 251) & 0xFF = 9Bh.
                for (int i = 0; i < n; ++i) apdu.push_back(uint8_t(0xA0 + i));
                send(d, hexRun(apdu));
                EXPECT_EQ(lastCommand(), commandBody('I', '9', apdu)) << n;
                prompter.clear();   // the card's or the reader's answer
            }
            const size_t before = commandLog().size();
            // 506 zero digits are 253 bytes, one more than the longest APDU the loop sent;
            // BackText stays empty.
            EXPECT_EQ(send(d, QString(2 * 253, QLatin1Char('0'))), "");
            expectBox("Error:Please Check The Data Effective", "Caution", Icon::Exclamation);
            // The unchanged log length shows the dialog refused the APDU, not the reader.
            EXPECT_EQ(commandLog().size(), before);
        });
    }
}

// A SAM slot is chosen and reset on its own. Its ATR differs from the card's at the contacts, and
// SAM APDUs go out under 'I','I' instead of 'I','9'.
TEST_F(CardDialogWindowTest, SamSlotsAnswerApartFromTheCardAtTheContacts) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        SCOPED_TRACE(usb ? "usb" : "rs232");
        auto& w = openWindow(f);
        cardAtContacts("cpu-t0");
        QString cardAtr;
        inDialog("CPURUN", [&](CardDialog& d) {
            clickIn(d, "CPUColdReset");
            cardAtr = textIn(d, "ResetTextBack");
            prompter.clear();
        });
        // With CheckRecord cleared on the main window, the record ends with 60 '=' and a blank
        // line after the SAM APDU. After the refused slot choice below it is empty.
        if (!usb) child<QCheckBox>("CheckRecord")->setChecked(false);
        inDialog("SIMRUN", [&](CardDialog& d) {
            clickIn(d, "SelectSamCmd");
            expectSuccess(usb, "选择卡座成功", "选择卡座");
            EXPECT_EQ(lastCommand(), commandBody('I', 'P', {'0'}));
            clickIn(d, "SimColdReset");
            const QString samAtr = textIn(d, "ResetTextBack");
            EXPECT_FALSE(samAtr.isEmpty());
            EXPECT_NE(samAtr, cardAtr);
            expectSuccess(usb, "复位成功", "卡复位");
            // The SAM cold reset is command 40h with '0', apart from the card's 'I','0'.
            EXPECT_EQ(lastCommand(), commandBody('I', 0x40, {'0'}));
            const QString reply = send(d, "0084000008");
            EXPECT_FALSE(reply.isEmpty());
            expectSuccess(usb, "成功", "C-APDU", "C-APDU");
            EXPECT_EQ(lastCommand(), commandBody('I', 'I', {0x00, 0x84, 0x00, 0x00, 0x08}));
            if (!usb) {
                EXPECT_TRUE(w.recordText().endsWith(QString(60, QLatin1Char('=')) + "\r\n\r\n"));
            }

            // An empty slot cannot be chosen; a chosen slot emptied since finds no SAM.
            const char* const noSam = "IC card communication error (IC card does not respond).";
            // Slot n goes out as '0' + (n - 1). SAM 2 is sent as '1' here, and SAM 14 as 30h + 13
            // = 3Dh further down.
            setIn(d, "SimNo1", "SAM 2");
            clickIn(d, "SelectSamCmd");
            EXPECT_EQ(lastCommand(), commandBody('I', 'P', {'1'}));
            // The simulator's slot 2 is empty, so the reader refuses the choice with 63.
            expectNegative("63", noSam);
            // The simulator control puts a T=1 SAM into slot 2, so the same choice succeeds.
            // Emptying the slot afterwards leaves it chosen, and only the reset then finds no SAM.
            reader->sim.control("sam 2 t1");
            clickIn(d, "SelectSamCmd");
            expectSuccess(usb, "选择卡座成功", "选择卡座");
            reader->sim.control("sam 2 none");
            clickIn(d, "SimColdReset");
            EXPECT_EQ(textIn(d, "ResetTextBack"), "");
            expectNegative("63", noSam);

            // A text outside the table: refused, nothing sent, no closing line.
            const size_t before = commandLog().size();
            setIn(d, "SimNo1", "SAM 15");
            clickIn(d, "SelectSamCmd");
            expectBox(usb ? "请先选择SAM卡座号" : "Please Choose SAM Number First", usb ? "警告" : "Caution",
                      Icon::Exclamation);
            EXPECT_EQ(commandLog().size(), before);
            if (!usb) {
                // With CheckRecord cleared, the refused choice leaves the record empty, without
                // even the closing line of '='.
                EXPECT_EQ(w.recordText(), "");
            }
            // "SAM 14", reached only by typing.
            setIn(d, "SimNo1", "SAM 14");
            clickIn(d, "SelectSamCmd");
            EXPECT_EQ(lastCommand(), commandBody('I', 'P', {0x3D}));
            prompter.clear();
        });
    }
}

} // namespace
