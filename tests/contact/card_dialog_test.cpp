// The CPU card and SAM dialogs without a reader: the APDU text, the reply
// text and the slot names as tables, then the dialog of each family and
// kind on a scripted FormContext that records what the handlers send and
// when they touch the record.
#include "controls.h"
#include "hex_bytes.h"
#include "qt_fakes.h"

#include "contact/card_dialog.h"
#include "contact/contact_profile.h"
#include "contact/sam_slots.h"
#include "exchange/apdu_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace z60app;
using namespace z60test;

namespace {

// Builds the text of `bytes` upper-case hex pairs counting up from `from`, each kept to one byte
// with & 0xFF, so digits(3, 0xFE) gives "FEFF00"; the tables use it for texts too long to write
// out.
QString digits(int bytes, int from = 0) {
    QString s;
    for (int i = 0; i < bytes; ++i) s += QStringLiteral("%1").arg((from + i) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

// --- tables

TEST(SamSlotText, OnlyTheExactNamesOfTheFourteenSlots) {
    // Each slot name with the byte samSlotByte must give, or -1 where it must give nothing. The
    // accepted bytes run from 0x30 for "SAM 1" to 0x3D for "SAM 14", so slot n is 0x2F + n (SAM
    // 10: 0x2F + 10 = 0x39). Any other case, leading zero, extra or missing blank, or number past
    // 14 is refused.
    const std::pair<const char*, int> cases[] = {
        {"SAM 1", 0x30}, {"SAM 8", 0x37}, {"SAM 9", 0x38}, {"SAM 10", 0x39}, {"SAM 14", 0x3D},
        {"SAM 15", -1},  {"sam 1", -1},   {"", -1},        {"SAM 0", -1},   {"SAM 01", -1},
        {" SAM 1", -1},  {"SAM 1 ", -1},  {"SAM  1", -1},  {"SAM1", -1},
    };
    for (const auto& [text, slot] : cases) {
        const auto got = samSlotByte(QString::fromLatin1(text));
        // -1 becomes an empty optional, so a refused name is checked against samSlotByte returning
        // no value at all, not some byte.
        const std::optional<uint8_t> want = slot < 0 ? std::nullopt : std::optional<uint8_t>(uint8_t(slot));
        EXPECT_EQ(got, want) << text;
    }
}

TEST(ApduText, PairsOfHexDigitsUpToTheFrameLimit) {
    using F = ApduText::Fault;
    struct Case {
        QString text;
        F fault;
        Bytes bytes;
    };
    // Each case gives both the fault and the bytes, and every faulted case expects no bytes.
    // Length is checked before the digits: digits(252) + "0" is 505 characters and is OddLength,
    // while "00 A4 00" is 8 characters and gets past that check only to be BadText. The largest
    // accepted text is 252 bytes (504 digits).
    const Case cases[] = {
        {"", F::None, {}},
        {"00A40000023F00", F::None, {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}},
        {"00a4bcDEfF", F::None, {0x00, 0xA4, 0xBC, 0xDE, 0xFF}},
        {digits(57), F::None, counting(57)},
        {digits(249, 7), F::None, counting(249, 7)},
        {digits(252, 3), F::None, counting(252, 3)},
        {digits(253), F::BadText, {}},          // one byte past the length byte
        {digits(252) + "0", F::OddLength, {}},  // odd is refused first
        {"00A", F::OddLength, {}},
        {"00 A4", F::OddLength, {}},
        // Blanks are characters: " A" and "4 " are no bytes (not 0Ah and 04h).
        {"00 A4 00", F::BadText, {}},
        {"  ", F::BadText, {}},
        {"0G", F::BadText, {}},
        {"-1", F::BadText, {}},
        {"+1", F::BadText, {}},
        {QString::fromUtf8("０1"), F::BadText, {}},  // a full-width digit
        {"0x10", F::BadText, {}},
    };
    // Both fields are compared on every case, so a parse that faults must also leave its byte list
    // empty.
    for (const Case& c : cases) {
        const ApduText got = parseApduText(c.text);
        EXPECT_EQ(got.fault, c.fault) << c.text.toStdString();
        EXPECT_EQ(got.bytes, c.bytes) << c.text.toStdString();
    }
}

// The reply text has no separators and keeps leading zeros, so 0x0A shows as "0A", and no bytes
// give an empty string.
TEST(ApduText, ReplyDataAsUnbrokenUpperCaseDigits) {
    EXPECT_EQ(hexRun({}), "");
    EXPECT_EQ(hexRun({0x3B, 0x05, 0x90}), "3B0590");
    EXPECT_EQ(hexRun({0x00, 0x0A, 0xAB, 0xFF}), "000AABFF");
}

// --- the dialog on a scripted context

class ScriptedContext : public FormContext {
public:
    // Reported by family(); open() sets it to the kind under test so the dialog's course matches
    // the profile it was built from.
    Family fam = Family::Rs232;
    // Each image handed to exchange, copied before the throw or failure check, so a failed or
    // throwing exchange still shows what the dialog sent.
    std::vector<Bytes> sent;
    // Replies are used front first, one per exchange; a test queues exactly the replies its clicks
    // should use.
    std::deque<Reply> replies;   // empty: the exchange fails (-1)
    // The handlers' record calls and exchanges in order, compared whole against lists such as
    // sentAndClosed().
    QStringList events;          // "clear", "exchange", "close" in order
    // When set, exchange throws only after recording its event and image, so the tests can see
    // that the frame went out before the failure.
    bool throwInExchange = false;

    Family family() const override { return fam; }
    QWidget* window() const override { return nullptr; }
    bool connected() const override { return true; }
    // Returns 0 and fills `reply` from the queue head when a reply is queued; with the queue empty
    // it returns -1 and leaves `reply` untouched.
    int exchange(std::vector<uint8_t>& image, Reply& reply) override {
        events << QStringLiteral("exchange");
        sent.push_back(image);
        if (throwInExchange) throw std::runtime_error("link lost");
        if (replies.empty()) return -1;
        reply = replies.front();
        replies.pop_front();
        return 0;
    }
    void clearRecordUnlessKept() override { events << QStringLiteral("clear"); }
    void closeRecord() override { events << QStringLiteral("close"); }
};

// A reply starting with 'P', 'I', the given byte and the code "00", then `data`; the dialog is
// expected to show only the bytes after these five.
Reply positive(uint8_t pm, const Bytes& data) {
    Reply r{{'P', 'I', pm, '0', '0'}};
    r.body.insert(r.body.end(), data.begin(), data.end());
    return r;
}
// The same shape with 'N' and a two-character code, e.g. "63" gives the bytes '6','3', which the
// boxes show as "Negative response:63".
Reply negative(uint8_t pm, const char* code, const Bytes& data = {}) {
    Reply r{{'N', 'I', pm, uint8_t(code[0]), uint8_t(code[1])}};
    r.body.insert(r.body.end(), data.begin(), data.end());
    return r;
}

// One dialog under test: the family picks the profile and `sam` picks its SAM dialog rather than
// its CPU card dialog.
struct Kind {
    Family family;
    bool sam;
};
// All four combinations of family and dialog; most tests repeat their checks over every one.
const Kind kKinds[] = {{Family::Rs232, false}, {Family::Usb, false}, {Family::Rs232, true}, {Family::Usb, true}};

class CardDialogTest : public ::testing::Test, protected Controls {
protected:
    // The dialog is built from the chosen family's profile, then the recorded sends, events and
    // boxes are cleared, so each check sees only what its own clicks do.
    void open(Kind k) {
        ctx.fam = k.family;
        const ContactProfile& p = contactProfile(k.family);
        dialog = std::make_unique<CardDialog>(ctx, k.sam ? p.samDialog : p.cpuDialog);
        ctx.sent.clear();
        ctx.events.clear();
        prompter.clear();
    }
    // The root under which the Controls helpers (click, set, text, child) find controls by object
    // name.
    QWidget* controlsRoot() const override { return dialog.get(); }
    void setCommand(const QString& t) { set("CmdText", t); }
    // Asserts that exactly one box was shown with this text, title and icon, then clears the
    // prompter so the next check starts from none.
    void expectBox(const QString& text, const QString& title, Icon icon) {
        ASSERT_EQ(prompter.boxes.size(), 1u) << text.toStdString();
        EXPECT_EQ(prompter.boxes[0].text, text);
        EXPECT_EQ(prompter.boxes[0].title, title);
        EXPECT_EQ(prompter.boxes[0].icon, icon);
        prompter.clear();
    }
    // The box every refused APDU text and every trapped exchange failure is expected to show, in
    // both families.
    void expectDataError() {
        expectBox("Error:Please Check The Data Effective", "Caution", Icon::Exclamation);
    }
    QStringList events(std::initializer_list<const char*> e) {
        QStringList l;
        for (const char* s : e) l << QString::fromLatin1(s);
        return l;
    }
    // On Usb the context's record steps are the window's no-ops; the
    // dialog calls them all the same.
    QStringList sentAndClosed() { return events({"clear", "exchange", "close"}); }

    FakePrompter prompter;
    ScriptedContext ctx;
    std::unique_ptr<CardDialog> dialog;
};

TEST_F(CardDialogTest, ControlsCaptionsAndOpeningValues) {
    // The captions of one family, field by field; the USB family has its own Chinese texts, the
    // RS232 family English ones.
    struct Texts {
        const char *name, *caption, *cold, *warm, *send, *down, *cancel, *frame, *opt0, *opt1, *reset, *cmd, *back,
            *choose;
    };
    const Texts rs = {"RS232CPUCARD", "CPU CARD", "Cold Reset", "Warm Reset", "Send", "Deactivate", "Cancel",
                      "Cold Reset Option", "VCC=5V with the EMV2000 ver4.0", "VCC=5V with the ISO/IEC7816-3",
                      "Reset Information", "Send Command", "Returned Value", "Choose SAM"};
    const Texts usb = {"USBCPUCARD", "CPU 卡操作", "冷复位", "热复位", "发送", "下电", "退出", "冷复位选项",
                       "VCC=5V 并且协议=EMV2000 V4.0", "VCC=5V 并且协议=ISO/IEC7816-3", "复位信息", "发送命令串",
                       "返回信息", "选择卡座"};
    // The APDU presets in list order; the USB SAM dialog is the one kind without "00C0000018".
    const QStringList presets = {"0084000008", "00A40000023F00", "00C0000018",
                                 "00A404000E315041592E5359532E4444463031"};
    for (const Kind k : kKinds) {
        open(k);
        const bool u = k.family == Family::Usb;
        const Texts& t = u ? usb : rs;
        auto s = [](const char* x) { return QString::fromUtf8(x); };
        SCOPED_TRACE(dialog->objectName().toStdString());
        QString name = s(t.name);
        // SAM dialogs take their own object name and a shared title, whatever the family's CPU
        // card texts say.
        if (k.sam) name = u ? "USBSimCard" : "RS232SimCard";
        EXPECT_EQ(dialog->objectName(), name);
        EXPECT_EQ(dialog->windowTitle(), k.sam ? s("SAM卡") : s(t.caption));
        EXPECT_TRUE(dialog->isModal());
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(dialog->layout()->sizeConstraint(), QLayout::SetFixedSize);

        // Reset buttons are named "Sim…" on SAM dialogs and "CPU…" on CPU card dialogs; the other
        // buttons share names.
        const char* prefix = k.sam ? "Sim" : "CPU";
        const std::pair<QString, const char*> buttons[] = {
            {QString::fromLatin1(prefix) + "ColdReset", t.cold}, {QString::fromLatin1(prefix) + "WarmReset", t.warm},
            {"SendCmd", t.send}, {"Down", t.down}, {"BackCmd", t.cancel}};
        for (const auto& [n, caption] : buttons) {
            auto* b = dialog->findChild<QPushButton*>(n);
            ASSERT_NE(b, nullptr) << n.toStdString();
            EXPECT_EQ(b->text(), s(caption));
            // No button is auto-default, which is why Enter in the lists later triggers nothing.
            EXPECT_FALSE(b->autoDefault());
        }
        auto* choose = dialog->findChild<QPushButton*>("SelectSamCmd");
        auto* slot = dialog->findChild<QComboBox*>("SimNo1");
        EXPECT_EQ(choose != nullptr, k.sam);
        EXPECT_EQ(slot != nullptr, k.sam);
        if (k.sam) {
            EXPECT_EQ(choose->text(), s(t.choose));
            EXPECT_TRUE(slot->isEditable());
            EXPECT_EQ(slot->insertPolicy(), QComboBox::NoInsert);
            EXPECT_EQ(slot->currentText(), "SAM 1");
            QStringList items;
            for (int i = 0; i < slot->count(); ++i) items << slot->itemText(i);
            EXPECT_EQ(items, (QStringList{"SAM 1", "SAM 2", "SAM 3", "SAM 4", "SAM 5", "SAM 6", "SAM 7", "SAM 8"}));
        }
        // The first group box found must hold both voltage options, and the first option starts
        // checked, giving option byte '0'.
        auto* frame = dialog->findChild<QGroupBox*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), s(t.frame));
        auto* o0 = child<QRadioButton>("CPUVCCOPTION0");
        auto* o1 = child<QRadioButton>("CPUVCCOPTION1");
        EXPECT_TRUE(frame->isAncestorOf(o0) && frame->isAncestorOf(o1));
        EXPECT_EQ(o0->text(), s(t.opt0));
        EXPECT_EQ(o1->text(), s(t.opt1));
        EXPECT_TRUE(o0->isChecked());
        EXPECT_EQ(dialog->optionByte(), '0');

        auto* cmd = child<QComboBox>("CmdText");
        EXPECT_TRUE(cmd->isEditable());
        EXPECT_EQ(cmd->insertPolicy(), QComboBox::NoInsert);
        EXPECT_EQ(cmd->currentText(), "00A40000023F00");
        QStringList items;
        for (int i = 0; i < cmd->count(); ++i) items << cmd->itemText(i);
        QStringList want = presets;
        if (u && k.sam) want.removeAll("00C0000018");
        EXPECT_EQ(items, want);
        // Read-only result boxes and the labels that name them.
        for (const char* n : {"ResetTextBack", "BackText"}) {
            auto* box = child<QLineEdit>(n);
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_TRUE(box->text().isEmpty());
        }
        QStringList labels;
        // Each label is listed as its text followed by the object name of its buddy, so the list
        // checks captions and the box each one names.
        for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text() + "->" + l->buddy()->objectName();
        EXPECT_EQ(labels, (QStringList{s(t.reset) + "->ResetTextBack", s(t.cmd) + "->CmdText",
                                       s(t.back) + "->BackText"}));
        EXPECT_TRUE(ctx.sent.empty());
    }
}

TEST_F(CardDialogTest, EachButtonSendsItsFrameThroughTheCourse) {
    using B = Bytes;
    struct Case {
        bool sam;
        const char* button;
        QString command;   // CmdText, SimNo1 for SelectSamCmd
        bool option1;
        B image;
    };
    // The frame each button must send. The third byte counts from 0x43 to the end of the command
    // data: a cold reset has 0x43 0x49, the command byte and the option byte, so 4;
    // "00A40000023F00" is 7 bytes, so 3 + 7 = 0x0A. The second option turns the option byte from
    // 0x30 to 0x33. Each frame ends in 0x00 0x00.
    const Case cases[] = {
        {false, "CPUColdReset", {}, false, {0xF2, 0x00, 0x04, 0x43, 0x49, 0x30, 0x30, 0x00, 0x00}},
        {false, "CPUColdReset", {}, true, {0xF2, 0x00, 0x04, 0x43, 0x49, 0x30, 0x33, 0x00, 0x00}},
        {false, "CPUWarmReset", {}, false, {0xF2, 0x00, 0x03, 0x43, 0x49, 0x38, 0x00, 0x00}},
        {false, "SendCmd", "00A40000023F00", false,
         {0xF2, 0x00, 0x0A, 0x43, 0x49, 0x39, 0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00, 0x00}},
        {false, "SendCmd", "", false, {0xF2, 0x00, 0x03, 0x43, 0x49, 0x39, 0x00, 0x00}},
        {false, "Down", {}, false, {0xF2, 0x00, 0x03, 0x43, 0x49, 0x31, 0x00, 0x00}},
        {true, "SelectSamCmd", "SAM 1", false, {0xF2, 0x00, 0x04, 0x43, 0x49, 0x50, 0x30, 0x00, 0x00}},
        {true, "SelectSamCmd", "SAM 14", false, {0xF2, 0x00, 0x04, 0x43, 0x49, 0x50, 0x3D, 0x00, 0x00}},
        {true, "SimColdReset", {}, true, {0xF2, 0x00, 0x04, 0x43, 0x49, 0x40, 0x33, 0x00, 0x00}},
        {true, "SimWarmReset", {}, false, {0xF2, 0x00, 0x03, 0x43, 0x49, 0x48, 0x00, 0x00}},
        {true, "SendCmd", "0084000008", false,
         {0xF2, 0x00, 0x08, 0x43, 0x49, 0x49, 0x00, 0x84, 0x00, 0x00, 0x08, 0x00, 0x00}},
        {true, "Down", {}, false, {0xF2, 0x00, 0x03, 0x43, 0x49, 0x41, 0x00, 0x00}},
    };
    for (const Kind k : kKinds) {
        for (const Case& c : cases) {
            // Cases of the other dialog kind are skipped; each remaining case opens a fresh dialog
            // so earlier clicks leave nothing behind.
            if (c.sam != k.sam) continue;
            open(k);
            SCOPED_TRACE(std::string(c.button) + " " + c.command.toStdString());
            if (QString(c.button) == "SelectSamCmd")
                child<QComboBox>("SimNo1")->setEditText(c.command);
            else if (QString(c.button) == "SendCmd")
                setCommand(c.command);
            if (c.option1) child<QRadioButton>("CPUVCCOPTION1")->setChecked(true);
            click(c.button);   // the exchange fails: no reply, no box
            ASSERT_EQ(ctx.sent.size(), 1u);
            EXPECT_EQ(ctx.sent[0], c.image);
            // The record is cleared before the exchange and closed after it even though the
            // exchange returns -1.
            EXPECT_EQ(ctx.events, sentAndClosed());
            EXPECT_TRUE(prompter.boxes.empty());
        }
    }
}

TEST_F(CardDialogTest, RepliesFillTheirBoxesAndShowTheFamilysBox) {
    for (const Kind k : kKinds) {
        open(k);
        const bool u = k.family == Family::Usb;
        // The command bytes of each kind: the CPU dialog uses '0', '8', '9', '1' for cold reset,
        // warm reset, APDU and power down, the SAM dialog 0x40, 'H', 'I', 'A'.
        const uint8_t cold = k.sam ? 0x40 : '0', warm = k.sam ? 'H' : '8', apdu = k.sam ? 'I' : '9',
                      down = k.sam ? 'A' : '1';
        const char* coldName = k.sam ? "SimColdReset" : "CPUColdReset";
        const char* warmName = k.sam ? "SimWarmReset" : "CPUWarmReset";
        const QString resetOk = u ? "复位成功" : "Success";
        const QString resetTitle = u ? "卡复位" : "OK";
        SCOPED_TRACE(dialog->objectName().toStdString());

        // A positive cold reset reply puts the data after its five header bytes into
        // ResetTextBack.
        ctx.replies.push_back(positive(cold, {0x3B, 0x05, 0x90}));
        click(coldName);
        EXPECT_EQ(text("ResetTextBack"), "3B0590");
        expectBox(resetOk, resetTitle, Icon::Information);

        // A negative reply to either reset: the data after its code, then its box.
        for (const auto& [name, pm] : {std::pair{coldName, cold}, std::pair{warmName, warm}}) {
            ctx.replies.push_back(negative(pm, "63", {0x01, 0xAB}));
            click(name);
            EXPECT_EQ(text("ResetTextBack"), "01AB");
            expectBox("IC card communication error (IC card does not respond).", "Negative response:63",
                      Icon::Information);
            ctx.replies.push_back(negative(pm, "65"));
            click(name);
            EXPECT_EQ(text("ResetTextBack"), "");
            expectBox("HOST sends command for IC card communication before receiving ATR", "Negative response:65",
                      Icon::Information);
        }

        // The APDU's reply data whatever its status word says.
        setCommand("0084000008");
        // A positive reply fills BackText with its data even when that data looks like a failing
        // status word.
        ctx.replies.push_back(positive(apdu, {0x6D, 0x00}));
        click("SendCmd");
        EXPECT_EQ(text("BackText"), "6D00");
        expectBox(u ? "成功" : "Success", "C-APDU", Icon::Information);
        // Unlike a reset, a negative APDU reply leaves BackText empty even though data follows its
        // code.
        ctx.replies.push_back(negative(apdu, "65", {0x90, 0x00}));
        click("SendCmd");
        EXPECT_EQ(text("BackText"), "");
        expectBox("HOST sends command for IC card communication before receiving ATR", "Negative response:65",
                  Icon::Information);

        ctx.replies.push_back(positive(down, {}));
        click("Down");
        expectBox(u ? "下电成功" : "Success", u ? "下电" : "OK", Icon::Information);
        if (k.sam) {
            ctx.replies.push_back(positive('P', {}));
            child<QComboBox>("SimNo1")->setEditText("SAM 9");
            click("SelectSamCmd");
            expectBox(u ? "选择卡座成功" : "Success", u ? "选择卡座" : "OK", Icon::Information);
            // Byte 6 of the frame is the slot byte: "SAM 9" gives 0x2F + 9 = 0x38, a slot not in
            // the list of eight but in the table.
            EXPECT_EQ(ctx.sent.back()[6], 0x38);
        }
        // A reply that is neither 'P' nor 'N' shows nothing.
        ctx.replies.push_back(Reply{{'X', 'I', apdu, '0', '0', 0x90, 0x00}});
        click("SendCmd");
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(text("BackText"), "");
    }
}

TEST_F(CardDialogTest, BadTextsAreRefusedWithTheirOwnCourse) {
    for (const Kind k : kKinds) {
        open(k);
        SCOPED_TRACE(dialog->objectName().toStdString());
        const uint8_t apdu = k.sam ? 'I' : '9';
        // Fills BackText with "9000" through a real send so that its emptying below means
        // something, then forgets that send, its events and its box. The ASSERT inside returns
        // only from the lambda.
        auto fillBackText = [&] {
            setCommand("0084000008");
            ctx.replies.push_back(positive(apdu, {0x90, 0x00}));
            click("SendCmd");
            ASSERT_EQ(text("BackText"), "9000");
            ctx.sent.clear();
            ctx.events.clear();
            prompter.clear();
        };
        // Odd length: the record and BackText emptied, the box, no closing line.
        for (const QString& t : {QStringLiteral("00A"), QStringLiteral("00 A4"), digits(252) + "0"}) {
            fillBackText();
            setCommand(t);
            click("SendCmd");
            expectDataError();
            EXPECT_TRUE(ctx.sent.empty());
            EXPECT_EQ(ctx.events, events({"clear"}));
            EXPECT_EQ(text("BackText"), "");
        }
        // A pair that is no byte, or more than 252 bytes: the box, then the closing line.
        for (const QString& t : {QStringLiteral("00 A4 00"), QStringLiteral("  "), digits(253)}) {
            fillBackText();
            setCommand(t);
            click("SendCmd");
            expectDataError();
            EXPECT_TRUE(ctx.sent.empty());
            EXPECT_EQ(ctx.events, events({"clear", "close"}));
            EXPECT_EQ(text("BackText"), "");
        }
        // A failure inside the exchange is trapped the same way.
        setCommand("0084000008");
        ctx.events.clear();
        ctx.throwInExchange = true;
        click("SendCmd");
        ctx.throwInExchange = false;
        expectDataError();
        EXPECT_EQ(ctx.events, sentAndClosed());
    }
}

TEST_F(CardDialogTest, SlotTextsOutsideTheTableAreRefusedAfterTheBoxesAreEmptied) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        open({f, true});
        const bool u = f == Family::Usb;
        for (const char* t : {"SAM 15", "sam 1", ""}) {
            // A cold reset first puts "3B00" in ResetTextBack so the test can see the refused slot
            // empty it.
            ctx.replies.push_back(positive(0x40, {0x3B, 0x00}));
            click("SimColdReset");
            ASSERT_EQ(text("ResetTextBack"), "3B00");
            ctx.sent.clear();
            ctx.events.clear();
            prompter.clear();

            child<QComboBox>("SimNo1")->setEditText(QString::fromLatin1(t));
            click("SelectSamCmd");
            expectBox(u ? "请先选择SAM卡座号" : "Please Choose SAM Number First", u ? "警告" : "Caution",
                      Icon::Exclamation);
            EXPECT_TRUE(ctx.sent.empty());
            // A refused slot clears the record but sends nothing and never closes the record.
            EXPECT_EQ(ctx.events, events({"clear"}));
            EXPECT_EQ(text("ResetTextBack"), "");
        }
    }
}

// Typed keys, not set text: neither a slot name's beginning nor the name in
// small letters becomes the listed slot.
TEST_F(CardDialogTest, TypedSlotTextIsTakenAsTyped) {
    open({Family::Rs232, true});
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* slot = child<QComboBox>("SimNo1");
    const struct {
        const char* typed;
        int slotByte;   // -1: refused
    } cases[] = {{"SAM", -1}, {"sam 1", -1}, {"SAM 1", 0x30}, {"SAM 13", 0x3C}};
    for (const auto& c : cases) {
        slot->setFocus();
        slot->setEditText("");
        QTest::keyClicks(slot, c.typed);
        QTest::keyClick(slot, Qt::Key_Return);
        // Return leaves the typed text as it is: no list item completes or replaces it.
        EXPECT_EQ(slot->currentText(), c.typed);
        ctx.sent.clear();
        prompter.clear();
        ctx.replies.push_back(positive('P', {}));
        click("SelectSamCmd");
        if (c.slotByte < 0) {
            EXPECT_TRUE(ctx.sent.empty()) << c.typed;
            expectBox("Please Choose SAM Number First", "Caution", Icon::Exclamation);
        } else {
            ASSERT_EQ(ctx.sent.size(), 1u) << c.typed;
            EXPECT_EQ(ctx.sent[0], Bytes({0xF2, 0x00, 0x04, 0x43, 0x49, 0x50, uint8_t(c.slotByte), 0x00, 0x00}));
        }
        // An unused reply, left when a slot is refused, is dropped so it cannot answer the next
        // case.
        ctx.replies.clear();
    }
}

TEST_F(CardDialogTest, OnlyTheSamColdResetTrapsAFailure) {
    for (const Kind k : kKinds) {
        open(k);
        ctx.throwInExchange = true;
        if (k.sam) {
            click("SimColdReset");
            expectDataError();
            EXPECT_EQ(ctx.events, sentAndClosed());
        } else {
            // Called directly rather than through a click, so the exception reaches EXPECT_THROW
            // without passing through Qt's signal delivery.
            EXPECT_THROW(dialog->coldReset(), std::runtime_error);
        }
        ctx.throwInExchange = false;
    }
}

TEST_F(CardDialogTest, KeysInTheListsAndEscapeOrCloseCancel) {
    for (const Kind k : kKinds) {
        open(k);
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        auto* cmd = child<QComboBox>("CmdText");
        cmd->setFocus();
        // The APDU box keeps only hex digits, raised to upper case: from "a0G -fZ9" the G, blank,
        // minus and Z are dropped, leaving "A0F9".
        cmd->setEditText("");
        // A preset's beginning stays as typed: no preset completes it.
        QTest::keyClicks(cmd, "00a4");
        EXPECT_EQ(cmd->currentText(), "00A4");
        // Nothing is selected after typing, which would be the mark of a completed preset.
        EXPECT_EQ(cmd->lineEdit()->selectedText(), "");
        cmd->setEditText("");
        QTest::keyClicks(cmd, "a0G -fZ9");
        EXPECT_EQ(cmd->currentText(), "A0F9");
        QTest::keyClick(cmd, Qt::Key_Backspace);
        EXPECT_EQ(cmd->currentText(), "A0F");
        QTest::keyClick(cmd, Qt::Key_Home);
        QTest::keyClick(cmd, Qt::Key_Delete);
        EXPECT_EQ(cmd->currentText(), "0F");
        // Enter adds nothing to either list, sends nothing and closes nothing.
        const int items = cmd->count();
        QTest::keyClick(cmd, Qt::Key_Return);
        QTest::keyClick(cmd, Qt::Key_Enter);
        // Enter and Return add no item, since the boxes insert nothing, and trigger no button,
        // since none is auto-default.
        EXPECT_EQ(cmd->count(), items);
        EXPECT_EQ(cmd->currentText(), "0F");
        if (k.sam) {
            auto* slot = child<QComboBox>("SimNo1");
            slot->setFocus();
            slot->setEditText("");
            QTest::keyClicks(slot, "SAM 12");   // no key rule
            EXPECT_EQ(slot->currentText(), "SAM 12");
            QTest::keyClick(slot, Qt::Key_Return);
            EXPECT_EQ(slot->count(), 8);
            EXPECT_EQ(slot->currentText(), "SAM 12");
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(ctx.sent.empty());
        // Escape from the APDU box (whose key rule drops it) cancels.
        dialog->setResult(-1);
        cmd->setFocus();
        QTest::keyClick(cmd, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // So does the window manager's close.
        dialog->show();
        dialog->setResult(-1);
        // close() returning true shows the dialog lets the window manager's close end it, with
        // Rejected as its result.
        EXPECT_TRUE(dialog->close());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // And Cancel.
        dialog->show();
        dialog->setResult(-1);
        click("BackCmd");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(ctx.sent.empty());
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

} // namespace
