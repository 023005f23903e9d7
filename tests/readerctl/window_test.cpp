// Reader control through the real main windows against the simulator, on
// both roads: RS232MainForm through the library over a pseudo-terminal,
// USBMainForm through the program's own HID transport.
#include "readerctl_fixture.h"

#include "readerctl/reader_control.h"
#include "readerctl/reader_state.h"
#include "mechanics.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace z60test;
using z60app::readerControlState;
using z60app::Family;
using z60app::Icon;
using z60sim::CardPosition;

namespace {

// The body every "OK" box of RS232MainForm carries after a positive reply; the USB family words
// its boxes per button instead.
const char* kSuccessEn = "Success";

// One row per main-window button that sends a fixed frame without a dialog: the button's name on
// each family, the exact frame the simulator must log, and the box expected. A null name makes the
// loop in EveryFixedButtonSendsItsCommand skip that family.
struct FixedButton {
    const char* rsName;   // nullptr: not on RS232MainForm
    const char* usbName;  // nullptr: not on USBMainForm
    // The whole frame as the simulator logs it: 'C', the command byte, the parameter byte, then
    // any data bytes, as built by cmd below.
    Bytes command;
    const char* rsTitle;  // box title on RS232MainForm ("OK": "Success")
    const char* usbText;  // nullptr: a status box (text not compared here)
    const char* usbTitle;
};

// Builds a logged frame from its parts, e.g. cmd(':', 'X', {'1'}) gives {'C', ':', 'X', '1'}; the
// mechanics tests add the same leading 'C' before handing a body to the model.
Bytes cmd(uint8_t cm, uint8_t pm, Bytes data = {}) {
    Bytes b{'C', cm, pm};
    for (uint8_t d : data) b.push_back(d);
    return b;
}

// Order matters: the pin moves (FangdaoMove1/2, Command9/10) come before FangdaoConfig2 declares
// no pin module, since the model refuses a pin move without the module (N03) and every row here
// expects a positive Information box. IRLifeFormatCMD's data is the counter option byte ('1', the
// default ReadReaderLifeOption1) followed by the box's eight digits.
const FixedButton kFixedButtons[] = {
    {"IRStatus", "IRStatus", cmd('1', '1'), "status", nullptr, "读卡器状态"},
    {"IRAdvStatus", "IRAdvStatus", cmd('1', '3'), "status", nullptr, "读卡器详细状态"},
    {"IRSensorState", "IRSensorState", cmd('1', 0x40), "传感器状态", nullptr, "传感器状态"},
    {"ShouterStatus", "ShouterStatus", cmd('1', 'A'), "Shutter Status", nullptr, "插卡口状态"},
    {"IREJECT", "IREJECT", cmd('3', '0'), "OK", "移动卡到前端成功", "移动卡到前端"},
    {"IRICCAPTURE", "IRICCAPTURE", cmd('3', '1'), "OK", "回收卡成功", "回收卡"},
    {"IRRETRIVE", "IRRETRIVE", cmd('4', '0'), "OK", "重进卡成功", "重进卡"},
    {"Command5", nullptr, cmd(0x40, '8'), "OK", nullptr, nullptr},
    {"CardInBySwichBtn", "EnterCardBySwitchBtn", cmd(':', '0'), "OK", "开关方式进卡成功", "开关方式进卡"},
    {"CardNotInBtn", "NoCardEnterBtn", cmd(':', '1'), "OK", "前端禁卡进卡成功", "前端禁卡进卡"},
    {"CardInByMagSignalBtn", "EnterCardByMagBtn", cmd(':', '2'), "OK", "磁卡方式进卡成功", "磁卡方式进卡"},
    {"Command3", nullptr, cmd(':', '3'), "OK", nullptr, nullptr},
    {"Command2", nullptr, cmd('2', '2'), "OK", nullptr, nullptr},
    {"EMouseEnterCard1", "EMouseEnterCard1", cmd(':', 'X', {'1'}), "OK", "设置成功", "抖动进卡有效"},
    {"EMouseEnterCard2", "EMouseEnterCard2", cmd(':', 'X', {'0'}), "OK", "设置成功", "抖动进卡无效"},
    {"FangdaoStatus", "FangdaoStatus", cmd('c', '8'), "Anti-fishing status", nullptr, "防盗钩状态"},
    {"FangdaoMode1", "FangdaoMode1", cmd('c', '9', {'1'}), "OK", "启用防盗钩设置成功", "启用防盗钩"},
    {"FangdaoMode2", "FangdaoMode2", cmd('c', '9', {'0'}), "OK", "不启用防盗钩设置成功", "不启用防盗钩"},
    {"FangdaoMove1", "FangdaoMove1", cmd('c', ':', {'0'}), "OK", "插入防盗钩执行成功", "插入防盗钩"},
    {"FangdaoMove2", "FangdaoMove2", cmd('c', ':', {'1'}), "OK", "释放防盗钩执行成功", "释放防盗钩"},
    {"Command9", nullptr, cmd('c', ':', {'0'}), "OK", nullptr, nullptr},
    {"Command10", nullptr, cmd('c', ':', {'1'}), "OK", nullptr, nullptr},
    {"FangdaoConfig2", "FangdaoConfig2", cmd('c', '?', {'0'}), "OK", "无防盗钩配置成功", "无防盗钩"},
    {"FangdaoConfig1", "FangdaoConfig1", cmd('c', '?', {'1'}), "OK", "有防盗钩配置成功", "有防盗钩"},
    {"IRLifeFormatCMD", "IRLifeFormatCMD", cmd(0xA1, '1', body("100000000")), "OK", "初始化操作记录成功",
     "初始化操作记录"},
    {"IRLifeReadCMD", "IRLifeReadCMD", cmd(0xA1, '0', {'1'}), "OK", "读卡机使用次数成功", "读卡机使用次数"},
    {nullptr, "IRTenKaFormatCMD", cmd('C', '1', {'0', '0'}), "OK", "初始化计数器成功", "初始化计数器"},
    {"IRTenKaReadCMD", "IRTenKaReadCMD", cmd('C', '0'), "OK", "读没收卡次数成功", "读没收卡次数"},
};

} // namespace

// Runs each TEST_P once per family; the name generator gives the instances the suffixes Rs232 and
// Usb.
INSTANTIATE_TEST_SUITE_P(BothFamilies, ReaderCtlFixture, ::testing::Values(Family::Rs232, Family::Usb),
                         [](const auto& info) { return info.param == Family::Rs232 ? "Rs232" : "Usb"; });

// Every fixed button sends its frame once and shows the family's box.
TEST_P(ReaderCtlFixture, EveryFixedButtonSendsItsCommand) {
    // connectReader has already cleared the log and the boxes left by "Open", so only the buttons'
    // own traffic is counted.
    connectReader();
    for (const auto& b : kFixedButtons) {
        const char* name = usb() ? b.usbName : b.rsName;
        if (!name) continue;
        // Put the card back at the front before each press: retrieve needs a card there, and
        // capture or retrieve in an earlier row moved it away.
        sim().withModel([](z60sim::ReaderModel& m) { m.state.position = CardPosition::Entrance; });
        // Cleared per button so the size check below means exactly one frame for this button.
        sim().clearCommandLog();
        prompter.clear();
        press(name);
        const auto log = sim().commandLog();
        // ASSERT stops at the first button that sends no frame or several, so later rows are not
        // judged on a shifted log.
        ASSERT_EQ(log.size(), 1u) << name;
        EXPECT_EQ(log[0], b.command) << name;
        ASSERT_EQ(prompter.boxes.size(), 1u) << name;
        const auto& box = prompter.last();
        // Every fixed button reports a positive reply with an Information box, status boxes
        // included; refusals use other titles (see NegativeRepliesShowTheirTexts).
        EXPECT_EQ(box.icon, Icon::Information) << name;
        // USB titles are compared for every row, texts only where the row gives one; the decoded
        // status texts are checked in StatusFollowsTheCard.
        if (usb()) {
            EXPECT_EQ(box.title, QString::fromUtf8(b.usbTitle)) << name;
            if (b.usbText) {
                EXPECT_EQ(box.text, QString::fromUtf8(b.usbText)) << name;
            }
        } else {
            EXPECT_EQ(box.title, QString::fromUtf8(b.rsTitle)) << name;
            // Only RS232 boxes titled "OK" have a fixed body; status titles carry decoded text.
            if (QString::fromUtf8(b.rsTitle) == "OK") {
                EXPECT_EQ(box.text, kSuccessEn) << name;
            }
        }
    }
    // Buttons of the other family only, and the hidden ones.
    for (const char* name : {"Command5", "Command3", "Command2", "Command9", "Command10", "Command4"})
        EXPECT_EQ(window->findChild<QAbstractButton*>(name) != nullptr, !usb()) << name;
    // The entry-mode buttons with these names exist only on USBMainForm; RS232MainForm has
    // CardInBySwichBtn and friends, checked through the table.
    for (const char* name : {"EnterCardBySwitchBtn", "NoCardEnterBtn", "EnterCardByMagBtn"})
        EXPECT_EQ(window->findChild<QAbstractButton*>(name) != nullptr, usb()) << name;
    // The capture-counter reset exists on both windows but is hidden on RS232MainForm, which is
    // why its table row has no RS232 name.
    EXPECT_EQ(child<QAbstractButton>("IRTenKaFormatCMD")->isHidden(), !usb());
    // The voltage buttons exist only on RS232MainForm, hidden there, yet still pressable from code
    // as VoltageQueries does.
    EXPECT_EQ(window->findChild<QAbstractButton*>("Command1_1") != nullptr, !usb());
    if (!usb()) {
        EXPECT_TRUE(child<QAbstractButton>("Command1_1")->isHidden());
        EXPECT_TRUE(child<QAbstractButton>("Command1_2")->isHidden());
    }
}

// The status boxes follow the card through the simulated reader.
TEST_P(ReaderCtlFixture, StatusFollowsTheCard) {
    connectReader();
    // Each row is one card position with the texts expected from the status box and the sensor
    // box; e.g. at the front PD1 and SW1 see the card, SW2 is open and sensors PSS1 and PSS2 are
    // covered.
    const struct {
        CardPosition pos;
        const char* status;
        const char* sensors;
    } cases[] = {
        {CardPosition::None, "PD3: No Card\r\nPD2: No Card\r\nPD1: No Card\r\nSW2: Closed\r\nSW1: No Card",
         "PSS6: No Card\r\nPSS5: No Card\r\nPSS4: No Card\r\nPSS3: No Card\r\nPSS2: No Card\r\nPSS1: No Card"},
        {CardPosition::Entrance, "PD3: No Card\r\nPD2: No Card\r\nPD1: Card\r\nSW2: Opened\r\nSW1: Card",
         "PSS6: No Card\r\nPSS5: No Card\r\nPSS4: No Card\r\nPSS3: No Card\r\nPSS2: Card\r\nPSS1: Card"},
        {CardPosition::Inside, "PD3: Card\r\nPD2: Card\r\nPD1: Card\r\nSW2: Closed\r\nSW1: No Card",
         "PSS6: No Card\r\nPSS5: No Card\r\nPSS4: Card\r\nPSS3: Card\r\nPSS2: No Card\r\nPSS1: No Card"},
        {CardPosition::IcStation, "PD3: Card\r\nPD2: Card\r\nPD1: No Card\r\nSW2: Closed\r\nSW1: No Card",
         "PSS6: No Card\r\nPSS5: Card\r\nPSS4: Card\r\nPSS3: No Card\r\nPSS2: No Card\r\nPSS1: No Card"},
        {CardPosition::Rear, "PD3: Card\r\nPD2: No Card\r\nPD1: No Card\r\nSW2: Closed\r\nSW1: No Card",
         "PSS6: Card\r\nPSS5: No Card\r\nPSS4: No Card\r\nPSS3: No Card\r\nPSS2: No Card\r\nPSS1: No Card"},
    };
    // Both boxes come from the same model state, set before each pair of presses.
    for (const auto& c : cases) {
        sim().withModel([&](z60sim::ReaderModel& m) { m.state.position = c.pos; });
        prompter.clear();
        press("IRStatus");
        press("IRSensorState");
        // Status box first, sensor box second, in press order.
        ASSERT_EQ(prompter.boxes.size(), 2u);
        EXPECT_EQ(prompter.boxes[0].text, c.status) << int(c.pos);
        EXPECT_EQ(prompter.boxes[1].text, c.sensors) << int(c.pos);
    }
    // Card-slot status: the card under the shutter, pin inserted, jitter on.
    sim().withModel([](z60sim::ReaderModel& m) { m.state.position = CardPosition::Entrance; });
    // Turn jitter entry on (':' 'X' '1') and insert the pin ('c' ':' '0') so the shutter report
    // below shows both enabled, with SW1 seeing the card left at the front.
    press("EMouseEnterCard1");
    press("FangdaoMove1");
    // Cleared so the single shutter box is the only one counted.
    prompter.clear();
    press("ShouterStatus");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    // The same reply decoded in each family's own wording and field order.
    EXPECT_EQ(prompter.last().text,
              usb() ? QStringLiteral("插卡口类型：'E'型口\r\n闸门状态信息: 闸门已打开\r\n开关SW1 状态: 检测到有卡片插入闸门\r\n"
                                     "防盗钩状态: 防盗'钩'已放下，即防盗钩使能\r\n'抖动'进卡设置: '抖动'进卡使能")
                    : QStringLiteral("Shutter Type: 'E'\r\nShutter Status: Opened\r\nSW1:Yes\r\n"
                                     "Anti-theft hook: Enable\r\nVibrating card insertion: Enable"));
    prompter.clear();
    // After the insert above the pin status reports the function enabled and the pin inserted.
    press("FangdaoStatus");
    EXPECT_EQ(prompter.last().text, usb() ? QStringLiteral("防盗钩功能已启用，防盗钩插入 (有效状态)")
                                          : QStringLiteral("Pin was executed. Pin is Inserted. (Correctly)"));
}

// Eject, Retrieve and Capture move the card; the counters count; entry
// modes decide whether an inserted card comes in.
TEST_P(ReaderCtlFixture, CardMovesAndCountersCount) {
    connectReader();
    // Reads the model's position through withModel, the same route the test uses to change it.
    auto position = [this] {
        CardPosition p{};
        sim().withModel([&](z60sim::ReaderModel& m) { p = m.state.position; });
        return p;
    };
    // Start with a card offered at the front, as after a customer inserts one.
    sim().withModel([](z60sim::ReaderModel& m) { m.state.position = CardPosition::Entrance; });
    ASSERT_EQ(position(), CardPosition::Entrance);  // the demonstration card, offered at the front
    // Retrieve pulls a card at the front inside; eject returns it; capture from the front takes it
    // to Captured and counts one capture.
    press("IRRETRIVE");
    EXPECT_EQ(position(), CardPosition::Inside);
    press("IREJECT");
    EXPECT_EQ(position(), CardPosition::Entrance);
    press("IRICCAPTURE");
    EXPECT_EQ(position(), CardPosition::Captured);
    prompter.clear();
    // The capture counter reads two digits: one capture so far gives "01", written into the box
    // and kept as ReplyText.
    press("IRTenKaReadCMD");
    EXPECT_EQ(child<QLineEdit>("IRTenKaEdit")->text(), "01");
    EXPECT_EQ(readerControlState().ReplyText, "01");
    // Option 0 selects the counter whose value rises with each of the three moves above, hence
    // "00000003".
    child<QRadioButton>("ReadReaderLifeOption0")->setChecked(true);  // gate openings
    press("IRLifeReadCMD");
    EXPECT_EQ(child<QLineEdit>("IRLifeEdit")->text(), "00000003");

    // Retrieve with no card: the reader refuses.
    prompter.clear();
    // The card is now captured, not at the front, so retrieve is refused with code 02 and the
    // title carries that code.
    press("IRRETRIVE");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Negative response:02");

    // Front entry prohibited: an inserted card waits outside the gate;
    // permitted: it comes in.
    press(usb() ? "NoCardEnterBtn" : "CardNotInBtn");
    sim().control("insert mag");
    EXPECT_EQ(position(), CardPosition::Outside);
    sim().control("remove");
    // ':' '2' admits only cards with a stripe: the IC card stays outside, the magnetic card comes
    // to the front, as in the mechanics test's entry-mode table.
    press(usb() ? "EnterCardByMagBtn" : "CardInByMagSignalBtn");
    sim().control("insert ic");
    EXPECT_EQ(position(), CardPosition::Outside);
    sim().control("remove");
    sim().control("insert mag");
    EXPECT_EQ(position(), CardPosition::Entrance);
    prompter.clear();
    press("IRStatus");
    // At the front SW1 sees the card, matching the Entrance row of the status table.
    EXPECT_TRUE(prompter.last().text.endsWith("SW1: Card"));
    sim().control("remove");
    // Removing the card through the control leaves no card at all.
    EXPECT_EQ(position(), CardPosition::None);
}

// The counter boxes filter typed input, pad to their width when sending and are replaced by the
// reader's value on reading.
TEST_P(ReaderCtlFixture, CounterBoxesPadFilterAndSend) {
    connectReader();
    auto* life = child<QLineEdit>("IRLifeEdit");
    // The life box starts as eight zeros with option 1 selected, the values the fixed-button table
    // relies on.
    EXPECT_EQ(life->text(), "00000000");
    EXPECT_TRUE(child<QRadioButton>("ReadReaderLifeOption1")->isChecked());
    life->clear();
    // Typed through key events so the box's filter applies: only the digits of "1a2-3" stay,
    // giving "123".
    QTest::keyClicks(life, "1a2-3");
    EXPECT_EQ(life->text(), "123");
    child<QRadioButton>("ReadReaderLifeOption0")->setChecked(true);
    // Option 0 plus "123" padded to eight digits gives the data "0" + "00000123", and the box
    // shows the padded value afterwards.
    press("IRLifeFormatCMD");
    EXPECT_EQ(lastCommand(), cmd(0xA1, '1', body("000000123")));
    EXPECT_EQ(life->text(), "00000123");
    // A read after overwriting the box proves the write reached the model: the reader's stored
    // "00000123" replaces "4".
    life->setText("4");
    press("IRLifeReadCMD");  // the reader's value replaces the box
    EXPECT_EQ(life->text(), "00000123");

    auto* capture = child<QLineEdit>("IRTenKaEdit");
    capture->clear();
    // The capture box drops the letter too, keeping "7".
    QTest::keyClicks(capture, "a7");
    EXPECT_EQ(capture->text(), "7");
    // Backspace leaves the capture box at "7", while in the life box it removes the last digit:
    // "00000123" becomes "0000012".
    QTest::keyClick(capture, Qt::Key_Backspace);
    EXPECT_EQ(capture->text(), "7");
    QTest::keyClick(life, Qt::Key_Backspace);
    EXPECT_EQ(life->text(), "0000012");
    // Delete types no character and edits as usual, also where the platform
    // gives it the text DEL.
    life->setCursorPosition(0);
    capture->setCursorPosition(0);
    for (QLineEdit* box : {life, capture}) {
        // A Delete event that also carries the DEL character as text must not type it into the
        // box.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QCoreApplication::sendEvent(box, &del);
    }
    EXPECT_EQ(life->text(), "000012");
    EXPECT_EQ(capture->text(), "");
    capture->setText("7");
    // The capture reset exists only on USB: "7" is sent as two digits "07" and the box shows the
    // padded value.
    if (usb()) {
        press("IRTenKaFormatCMD");
        EXPECT_EQ(lastCommand(), cmd('C', '1', {'0', '7'}));
        EXPECT_EQ(capture->text(), "07");
    }
    // Text the box refuses to type (pasted) that the frame cannot carry.
    life->setText(QStringLiteral("12３"));
    sim().clearCommandLog();
    prompter.clear();
    press("IRLifeFormatCMD");
    EXPECT_TRUE(sim().commandLog().empty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Error:Please Check The Data Effective");
    EXPECT_EQ(prompter.last().title, "Caution");
}

TEST_P(ReaderCtlFixture, InitializeSendsTheChoiceThenAsksTheVersion) {
    connectReader();
    // The dialog opens at Option1; choosing Option2 and confirming with Command1 picks the
    // disposition sent.
    plan([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Reader INITIALIZE");
        auto* first = childOf<QRadioButton>(d, "Option1");
        EXPECT_TRUE(first && first->isChecked());
        clickIn(d, "Option2");
        clickIn(d, "Command1");
    });
    // Pressed after the plan is queued; the modal hook runs it when the dialog opens.
    press("IRRESET");
    EXPECT_EQ(dialogs, QStringList{"ResetOptionForm"});
    const auto log = sim().commandLog();
    ASSERT_EQ(log.size(), 2u);
    // Option2 sends disposition '5' (capture in the mechanics test), followed by the fixed
    // parameters "32400300001"; the default Option1 sends '4', as seen below.
    EXPECT_EQ(log[0], cmd('0', '5', body("32400300001")));
    // Only after a positive initialize does the window ask for the version ('A' '1'), and one box
    // joins both results.
    EXPECT_EQ(log[1], cmd('A', '1'));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    if (usb()) {
        EXPECT_EQ(prompter.last().text, "读卡器初始化成功\r\n固件版本:Z60-V3.20");
        EXPECT_EQ(prompter.last().title, "读卡器初始化");
    } else {
        EXPECT_EQ(prompter.last().text, "Success\r\nFirmWare Ver:Z60-V3.20");
        EXPECT_EQ(prompter.last().title, "OK");
    }
    // A second opening starts at the first option again; a negative reply to
    // the initialize sends no version query.
    sim().clearCommandLog();
    prompter.clear();
    // The next reply is negative with code B0, so no version query follows and only one frame is
    // logged.
    sim().armNegative("B0");
    // Confirming without choosing shows the dialog starts again at Option1, giving disposition
    // '4'.
    planClick("Command1");
    press("IRRESET");
    ASSERT_EQ(sim().commandLog().size(), 1u);
    EXPECT_EQ(sim().commandLog()[0], cmd('0', '4', body("32400300001")));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Not received Initialize command");
}

TEST_P(ReaderCtlFixture, MoveCardDialogSendsEachPositionAndStaysOpen) {
    connectReader();
    plan([this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), usb() ? "卡走位" : "Move Card");
        // Button N sends the Nth code of "01234569": button 4 gives '3', button 8 gives '9'.
        clickIn(d, "ExtPopButton4");  // the ICC position
        clickIn(d, "ExtPopButton8");  // abnormal card out at the rear
        // Command2 closes the dialog; each position click before it sends its own frame and shows
        // its own box.
        clickIn(d, "Command2");
    });
    press("IRExtPOP");
    EXPECT_EQ(dialogs, QStringList{usb() ? "USBPopOptionForm" : "RS232PopOptionForm"});
    const auto log = sim().commandLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], cmd('3', 0x40, {'3'}));
    EXPECT_EQ(log[1], cmd('3', 0x40, {'9'}));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.last().text, "卡走位成功");
    EXPECT_EQ(prompter.last().title, "卡走位");
    // The last position sent is kept as MovePosition.
    EXPECT_EQ(readerControlState().MovePosition, '9');
    // Every position code, and a negative reply that leaves the dialog open.
    sim().clearCommandLog();
    prompter.clear();
    // Only the first of the eight replies is negative; the dialog stays open and the remaining
    // clicks still send.
    sim().armNegative("10");
    plan([](QDialog& d) {
        for (int i = 1; i <= 8; ++i) {
            clickIn(d, QStringLiteral("ExtPopButton%1").arg(i).toLatin1().constData());
        }
        clickIn(d, "Command2");
    });
    press("IRExtPOP");
    const auto all = sim().commandLog();
    ASSERT_EQ(all.size(), 8u);
    // Button i sends codes[i-1]; '7' and '8' are not sent, and the mechanics test shows '7'
    // refused as no such position.
    const char codes[] = "01234569";
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(all[i], cmd('3', 0x40, {uint8_t(codes[i])})) << i;
    // The first box is the negative reply, titled with its code.
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_EQ(prompter.boxes[0].text, "Card jam");
    EXPECT_EQ(prompter.boxes[0].title, "Negative response:10");
}

TEST_P(ReaderCtlFixture, LedDialogChoiceIsSent) {
    connectReader();
    // Plans run in queue order: the first opening confirms the defaults, the second picks Option2
    // and Option6.
    planClick("Command1");  // defaults: red LED, off
    plan([](QDialog& d) {
        clickIn(d, "Option2");
        clickIn(d, "Option6");
        clickIn(d, "Command1");
    });
    press("IRLEDCONTROLCMD");
    press("IRLEDCONTROLCMD");
    EXPECT_EQ(dialogs, (QStringList{"LEDCMD1FORM", "LEDCMD1FORM"}));
    const auto log = sim().commandLog();
    ASSERT_EQ(log.size(), 2u);
    // Defaults give LED '1' off ('0'); Option2 and Option6 give LED '2' with state '2'.
    EXPECT_EQ(log[0], cmd(0x80, '1', {'0'}));
    EXPECT_EQ(log[1], cmd(0x80, '2', {'2'}));
    // The model keeps one state byte per LED; index 1 holds LED '2'.
    std::array<uint8_t, 2> leds{};
    sim().withModel([&](z60sim::ReaderModel& m) { leds = m.state.leds; });
    EXPECT_EQ(leds[1], '2');
    EXPECT_EQ(prompter.last().text, usb() ? "闸门指示灯控制成功" : "Success");
}

TEST_P(ReaderCtlFixture, SerialNumberWriteAndRead) {
    connectReader();
    // The input allows 18 characters, the serial length the mechanics test writes and reads back.
    plan([](QDialog& d) {
        auto* text = childOf<QLineEdit>(d, "Text1");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->maxLength(), 18);
        text->setText("AB12");
        clickIn(d, "Command1");
    });
    press("TypeWritesn");
    // The write frame carries a length byte before the text: "AB12" gives 4 then the four
    // characters.
    EXPECT_EQ(lastCommand(), cmd(0xA2, '1', {4, 'A', 'B', '1', '2'}));
    EXPECT_EQ(prompter.last().text, usb() ? "写卡机序列号成功" : "Success");

    QString shown;
    plan([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Read SN of Card Reader");
        shown = textIn(d, "Text1");
        clickIn(d, "Command1");
    });
    press("TypeReadsn");
    // USB reads the serial with 0xA2 '0' and a length of 0x12 (18), RS232 with 'e' '2'; the
    // mechanics test shows both return the stored serial.
    EXPECT_EQ(lastCommand(), usb() ? cmd(0xA2, '0', {0x12}) : cmd('e', '2'));
    EXPECT_EQ(shown, "AB12");
    EXPECT_EQ(readerControlState().ReplyText, "AB12");

    // Blanks around the serial number: ReadSn trims, ReplyText keeps them.
    sim().withModel([](z60sim::ReaderModel& m) { m.state.identity.serial = " 12345 "; });
    plan([&](QDialog& d) {
        shown = textIn(d, "Text1");
        clickIn(d, "Command1");
    });
    press("TypeReadsn");
    EXPECT_EQ(shown, "12345");
    EXPECT_EQ(readerControlState().ReplyText, " 12345 ");

    // On RS232 only, Command4 sends 'S' '0' and shows the reply in the same ReadSn dialog.
    if (!usb()) {  // the national-crypto version, same dialog
        plan([&](QDialog& d) {
            shown = textIn(d, "Text1");
            clickIn(d, "Command1");
        });
        press("Command4");
        EXPECT_EQ(lastCommand(), cmd('S', '0'));
        EXPECT_EQ(shown, "GM-SM4-V1.00");
        EXPECT_EQ(dialogs.last(), "ReadSn");
    }
}

// A character above 0x7F cannot be sent: the write is refused before any frame, with an
// Exclamation box, unlike the Information boxes of positive replies.
TEST_P(ReaderCtlFixture, SerialNumberAbove0x7FIsRefusedUnsent) {
    connectReader();
    plan([](QDialog& d) {
        setIn(d, "Text1", QStringLiteral("AB\u00E9"));
        clickIn(d, "Command1");
    });
    press("TypeWritesn");
    EXPECT_TRUE(sim().commandLog().empty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Error:Please Check The Data Effective");
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
}

TEST_P(ReaderCtlFixture, VersionDialogQueriesUntilClosed) {
    connectReader();
    // Option0 is preselected and sends 'A' '1'; Option5 sends 'A' '6', so option N sends 'A'
    // followed by '1' + N. Option7 is shown only on USB.
    plan([this](QDialog& d) {
        EXPECT_EQ(d.objectName(), usb() ? "USBGetVerForm" : "Rs232GetVerForm");
        auto* first = childOf<QRadioButton>(d, "GetVerOption0");
        auto* last = childOf<QRadioButton>(d, "GetVerOption7");
        ASSERT_TRUE(first && last);
        EXPECT_TRUE(first->isChecked());
        EXPECT_EQ(last->isHidden(), !usb());
        // Each Command1 sends one query and shows one box; Command2 closes the dialog, so two
        // queries give two frames and two boxes.
        clickIn(d, "Command1");
        clickIn(d, "GetVerOption5");
        clickIn(d, "Command1");
        clickIn(d, "Command2");
    });
    press("GetFireWareVerBtn");
    const auto log = sim().commandLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], cmd('A', '1'));
    EXPECT_EQ(log[1], cmd('A', '6'));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.last().text, usb() ? "查询版本成功\r\nICC7816-V1.5" : "Success\r\nICC7816-V1.5");
    EXPECT_EQ(prompter.last().title, usb() ? "查询版本" : "OK");
}

TEST_P(ReaderCtlFixture, ConfigurationDialogShowsTheLetters) {
    connectReader();
    QStringList values;
    // Labels 10 to 16 show the decoded configuration fields, one per label.
    plan([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Configuration Information");
        for (int i = 10; i <= 16; ++i) values << textIn(d, QStringLiteral("Label%1").arg(i));
        clickIn(d, "Command1");
    });
    press("IRCONFIGCMD");
    EXPECT_EQ(lastCommand(), cmd(0xA3, '0'));
    EXPECT_EQ(values, (QStringList{"Z", "601", "Supports Mag-Card , RF card and contactless IC card",
                                   "RS-232 interface", "High-Co card writing", "E SHUTTER",
                                   "Support two SAM card operation"}));
    // The raw configuration is kept as ConfigBytes; its tenth byte from the default model is '0'.
    EXPECT_EQ(readerControlState().ConfigBytes[9], '0');
}

TEST_P(ReaderCtlFixture, DialogsOpenCentredOnTheScreen) {
    connectReader();
    const struct {
        const char* button;
        const char* rsDialog;
        const char* usbDialog;
    } cases[] = {
        {"IRRESET", "ResetOptionForm", "ResetOptionForm"},
        {"IRExtPOP", "RS232PopOptionForm", "USBPopOptionForm"},
        {"IRLEDCONTROLCMD", "LEDCMD1FORM", "LEDCMD1FORM"},
        {"TypeReadsn", "ReadSn", "ReadSn"},
        {"TypeWritesn", "WriteSn", "WriteSn"},
        {"GetFireWareVerBtn", "Rs232GetVerForm", "USBGetVerForm"},
        {"IRCONFIGCMD", "ConfigForm", "ConfigForm"},
    };
    for (const auto& c : cases) {
        // Starts off-centre so a dialog that never opens fails the check below.
        QPoint offset(-1, -1);
        plan([&](QDialog& d) {
            // Measured inside the hook, while the dialog exists, against the available area of the
            // dialog's own screen; reject then closes it.
            offset = d.frameGeometry().center() - d.screen()->availableGeometry().center();
            d.reject();
        });
        press(c.button);
        // value() gives an empty string when no dialog opened, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(dialogs.value(dialogs.size() - 1), usb() ? c.usbDialog : c.rsDialog);
        EXPECT_EQ(offset, QPoint(0, 0)) << c.button;
    }
}

TEST_P(ReaderCtlFixture, EnterClosesTheSerialNumberDisplay) {
    connectReader();
    bool open = true;
    plan([&](QDialog& d) {
        // Shown so that isVisible afterwards tells whether Enter closed it through the default
        // button Command1.
        d.show();
        auto* ok = childOf<QPushButton>(d, "Command1");
        EXPECT_TRUE(ok && ok->isDefault());
        QTest::keyClick(&d, Qt::Key_Return);
        open = d.isVisible();
    });
    press("TypeReadsn");
    EXPECT_EQ(dialogs, QStringList{"ReadSn"});
    EXPECT_FALSE(open);
}

// Replies shorter than what a handler decodes read 0x00 for the missing
// bytes; a configuration longer than ten bytes keeps the first ten.
TEST_P(ReaderCtlFixture, ShortAndLongRepliesThroughTheWindow) {
    connectReader();
    // Replaces the model's handlers: the three status commands answer with no data bytes, and the
    // configuration answers with fifteen bytes.
    sim().withModel([](z60sim::ReaderModel& m) {
        for (uint8_t pm : {'1', '3', 'A'})
            m.registerCommand('1', pm, [](z60sim::ReaderModel&, const z60sim::CommandBody& c) {
                return z60sim::ReplyBody::ok(c);  // no data bytes at all
            });
        m.registerCommand(0xA3, '0', [](z60sim::ReaderModel&, const z60sim::CommandBody& c) {
            const std::string d = "Y702MUXF3!EXTRA";
            return z60sim::ReplyBody::ok(c, Bytes(d.begin(), d.end()));
        });
    });
    press("IRStatus");
    press("IRAdvStatus");
    press("ShouterStatus");
    ASSERT_EQ(prompter.boxes.size(), 3u);
    // Missing bytes read as 0x00: every sensor reads "No Card" and SW2 "Closed", the same text as
    // the None row in StatusFollowsTheCard.
    EXPECT_EQ(prompter.boxes[0].text, "PD3: No Card\r\nPD2: No Card\r\nPD1: No Card\r\nSW2: Closed\r\nSW1: No Card");
    EXPECT_TRUE(prompter.boxes[1].text.endsWith("Se3=0x00=00000000B\r\nMC2 : not MC2 card\r\nEBL Phd = Disable mode"));
    // Zero bytes decode to five empty shutter fields, leaving only their four separators.
    EXPECT_EQ(prompter.boxes[2].text, "\r\n\r\n\r\n\r\n");

    QStringList values;
    plan([&](QDialog& d) {
        for (int i = 10; i <= 16; ++i) values << textIn(d, QStringLiteral("Label%1").arg(i));
        clickIn(d, "Command1");
    });
    press("IRCONFIGCMD");
    // Only the first ten bytes "Y702MUXF3!" are kept; "EXTRA" is dropped.
    EXPECT_EQ(std::string(readerControlState().ConfigBytes.begin(), readerControlState().ConfigBytes.end()), "Y702MUXF3!");
    // The same labels now show the decoding of the replaced bytes.
    EXPECT_EQ(values, (QStringList{"Y", "702", "Only supports Mag-Card", "USB interface", "No Mag-card function",
                                   "F SHUTTER", "Support three SAM card operation"}));
}

TEST_P(ReaderCtlFixture, DialogCancelPathsSendNothing) {
    connectReader();
    // Each row opens a dialog and leaves it without sending; the WriteSn row with an empty text
    // confirms and still sends nothing.
    const struct {
        const char* button;
        const char* cancel;      // button clicked in the dialog
        const char* serialText;  // WriteSn: text typed before "确定"
    } cases[] = {
        {"IRRESET", "Command2", nullptr},
        {"IRLEDCONTROLCMD", "Command2", nullptr},
        {"TypeWritesn", "Command2", nullptr},
        {"TypeWritesn", "Command1", ""},  // confirmed empty
        {"IRExtPOP", "Command2", nullptr},
        {"GetFireWareVerBtn", "Command2", nullptr},
    };
    for (const auto& c : cases) {
        plan([&c](QDialog& d) {
            if (c.serialText) setIn(d, "Text1", c.serialText);
            clickIn(d, c.cancel);
        });
        press(c.button);
        EXPECT_TRUE(sim().commandLog().empty()) << c.button;
        EXPECT_TRUE(prompter.boxes.empty()) << c.button;
        // The hook consumed the planned action, which proves the dialog opened before being
        // cancelled.
        EXPECT_TRUE(actions.empty()) << c.button;  // the dialog did open
    }
    // Cancelled dialogs leave the stored reset option, LED choice and new serial number at their
    // initial values.
    EXPECT_EQ(readerControlState().ResetOption, 0);
    EXPECT_EQ(readerControlState().LedChoice[0], '0');
    EXPECT_EQ(readerControlState().NewSerialNumber, "");
}

TEST_P(ReaderCtlFixture, NegativeRepliesShowTheirTexts) {
    connectReader();
    // Each row arms one negative code for the next reply and expects that code's text, titled
    // "Negative response:" plus the code.
    const struct {
        const char* button;
        const char code[3];
        const char* text;
    } cases[] = {
        {"IREJECT", "10", "Card jam"},
        {"IRStatus", "18", "SW1 or SW2 error"},
        {"FangdaoStatus", "54", "Anti-fishing pin moving error"},
        {"IRLifeReadCMD", "15", "F-ROM error / EEPROM error"},
        {"IRCONFIGCMD", "03", "Hardware does not support the command"},
        {"TypeReadsn", "02", "Command execution is impossible"},
    };
    for (const auto& c : cases) {
        prompter.clear();
        sim().armNegative(c.code);
        press(c.button);
        ASSERT_EQ(prompter.boxes.size(), 1u) << c.button;
        EXPECT_EQ(prompter.last().text, c.text) << c.button;
        EXPECT_EQ(prompter.last().title, QStringLiteral("Negative response:") + c.code) << c.button;
    }
    // A negative reply to the serial read or the configuration query opens no display dialog.
    EXPECT_TRUE(dialogs.isEmpty());  // no ReadSn / ConfigForm after a negative reply
    // A negative counter read leaves the life box at its initial value.
    EXPECT_EQ(child<QLineEdit>("IRLifeEdit")->text(), "00000000");
}

// No connectReader here: every button shows the family's warning instead of opening a dialog or
// sending.
TEST_P(ReaderCtlFixture, WithoutConnectionNothingOpensOrSends) {
    for (const char* name : {"IRRESET", "IRExtPOP", "IRLEDCONTROLCMD", "TypeWritesn", "GetFireWareVerBtn",
                             "IREJECT", "IRLifeFormatCMD"}) {
        prompter.clear();
        press(name);
        ASSERT_EQ(prompter.boxes.size(), 1u) << name;
        EXPECT_EQ(prompter.last().text, usb() ? "请先连接读写器" : "Comm. Port Setup First") << name;
        EXPECT_EQ(prompter.last().title, usb() ? "警告" : "Caution") << name;
    }
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(sim().commandLog().empty());
    EXPECT_EQ(child<QLineEdit>("IRLifeEdit")->text(), "00000000");
}

// The two voltage queries behind the hidden buttons (main window only).
TEST_P(ReaderCtlFixture, VoltageQueries) {
    // USB has no voltage buttons; only the missing button is checked.
    if (usb()) {
        EXPECT_EQ(window->findChild<QAbstractButton*>("Command1_2"), nullptr);
        return;
    }
    connectReader();
    // A card at the front covers sensors 1 and 2, which read 0.312V while the uncovered sensor 3
    // reads 4.518V.
    sim().withModel([](z60sim::ReaderModel& m) { m.state.position = CardPosition::Entrance; });  // covers PSS1, PSS2
    // '?' '5' '1' asks the six sensor voltages; '?' '5' '0' below asks the supply voltages.
    press("Command1_1");
    EXPECT_EQ(lastCommand(), cmd('?', '5', {'1'}));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().title, "6组传感器电压");
    EXPECT_TRUE(prompter.last().text.startsWith("传感器1：0.312V\r\n传感器2：0.312V\r\n传感器3：4.518V\r\n"));
    press("Command1_2");
    EXPECT_EQ(lastCommand(), cmd('?', '5', {'0'}));
    EXPECT_EQ(prompter.last().text, "输入电压：12.050V\r\n电源稳压：05.010V\r\n");
    EXPECT_EQ(prompter.last().title, "电源电压");
    // A negative reply: shown only with the flag; result 1 either way.
    prompter.clear();
    // Called directly: the flag decides whether the negative reply is shown, and the function
    // returns 1 in both cases; code 30 reads "Power Down".
    sim().armNegative("30");
    EXPECT_EQ(z60app::ReadSupplyVoltage(*window, false), 1);
    EXPECT_TRUE(prompter.boxes.empty());
    sim().armNegative("30");
    EXPECT_EQ(z60app::ReadSupplyVoltage(*window, true), 1);
    EXPECT_EQ(prompter.last().text, "Power Down");
}

// The record box of the main window around the reader-control handlers:
// one closing empty line per command, none after a cancelled dialog, the
// version query or the voltage queries.
TEST_P(ReaderCtlFixture, RecordBoxClosingLines) {
    if (usb()) return;  // the USB family keeps no record box
    connectReader();
    // The closing line: sixty '=' and CRLF; commands that close the record add one more CRLF after
    // it.
    const QString equals = QString(60, QLatin1Char('=')) + QStringLiteral("\r\n");
    press("IREJECT");
    // The record shows the sent and received frames in hex: 43 33 30 is 'C' '3' '0', 50 33 30 the
    // positive 'P' reply.
    EXPECT_TRUE(window->recordText().startsWith("SD: 43 33 30 \r\nRD: 50 33 30 "));
    EXPECT_TRUE(window->recordText().endsWith(equals + "\r\n"));
    // A cancelled dialog leaves the record box empty, even after the eject before IRRESET had
    // written to it.
    press("IRLEDCONTROLCMD");  // cancelled: emptied, nothing appended
    EXPECT_EQ(window->recordText(), "");
    press("IREJECT");
    press("IRRESET");
    EXPECT_EQ(window->recordText(), "");
    plan([](QDialog& d) {
        clickIn(d, "Command1");
        clickIn(d, "Command2");
    });
    // The version dialog's query is recorded with the '=' line but no closing empty line.
    press("GetFireWareVerBtn");
    EXPECT_TRUE(window->recordText().startsWith("SD: 43 41 31 \r\n"));
    EXPECT_TRUE(window->recordText().endsWith(equals));
    EXPECT_FALSE(window->recordText().endsWith(equals + "\r\n"));
    // 43 3F 35 30 is the supply-voltage query '?' '5' '0', also recorded without the closing empty
    // line.
    press("Command1_2");
    EXPECT_TRUE(window->recordText().startsWith("SD: 43 3F 35 30 \r\n"));
    EXPECT_FALSE(window->recordText().endsWith(equals + "\r\n"));
    // Position 1 sends code '0', recorded as 43 33 40 30 with the closing empty line.
    plan([](QDialog& d) { clickIn(d, "ExtPopButton1"); clickIn(d, "Command2"); });
    press("IRExtPOP");
    EXPECT_TRUE(window->recordText().startsWith("SD: 43 33 40 30 \r\n"));
    EXPECT_TRUE(window->recordText().endsWith(equals + "\r\n"));
}
