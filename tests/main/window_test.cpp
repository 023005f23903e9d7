// The shape of both main windows, the interface option buttons, exit, the
// gate right after start, and the about box.
#include "main_fixture.h"

#include "eeprom/eeprom_state.h"
#include "magnetic/magnetic_state.h"
#include "main/about_dialog.h"
#include "main/program_variables.h"
#include "readerctl/reader_state.h"
#include "script/script_state.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using namespace z60test;
using z60app::Family;

namespace {

// Pairs a button's object name with its expected caption, given as UTF-8 bytes and read with
// QString::fromUtf8 so the Chinese captions compare correctly.
struct Caption {
    const char* name;
    const char* text;
};

// Collects the tab texts in index order, so comparing them with a QStringList checks both the
// order and the exact text, trailing spaces included.
QStringList tabCaptions(QTabWidget* tabs) {
    QStringList l;
    for (int i = 0; i < tabs->count(); ++i) l << tabs->tabText(i);
    return l;
}

} // namespace

TEST_F(MainFixture, Rs232WindowHasItsTitleSizeTabsAndControls) {
    auto& w = open();
    EXPECT_EQ(w.windowTitle(), "TESTZ60QB11_EN(20170109)");
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w.minimumSize(), QSize(978, 697));
    EXPECT_EQ(w.maximumSize(), QSize(978, 697));
    EXPECT_EQ(tabCaptions(child<QTabWidget>("SSTab1")),
              QStringList({"MAGNETIC CARD", "IC CARD", "MF CARD(RF) ", "E SHUTTER", "EXTEND FUNCTION", "MONITOR"}));

    const Caption captions[] = {
        {"InterfaceOption1", "USB"}, {"InterfaceOption2", "RS232"}, {"IROpencom", "Open"},
        {"IRCLOSECOM", "Close"}, {"Command8", "AUTO"}, {"CheckRecord", "Record Data"},
        {"SaveSDTDText", "Save"}, {"CheckRecordToFile", "Record the communication process"},
        {"OpenRecFileBtn", "Open Command Log"}, {"CMDEOT", "取消命令(EOT)"}, {"EXITGRM", "Exit"},
        {"ImportText", "OPEN LOG"},
    };
    for (const auto& c : captions) {
        auto* b = child<QAbstractButton>(c.name);
        // ASSERT_NE ends the test on a missing button before text() is called on it.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text)) << c.name;
    }
    // "OPEN LOG" sits in the auto-test frame of the magnetic page.
    auto* openLog = child<QAbstractButton>("ImportText");
    // This checks the direct parent, so the button must sit in the group box itself, not deeper
    // inside it.
    EXPECT_EQ(qobject_cast<QGroupBox*>(openLog->parentWidget())->title(), "AUTO TEST(ASCII)");
    // page(0) is the first tab of SSTab1 and holds the auto-test frame; page(5), the last tab,
    // holds the SDTDText box.
    EXPECT_EQ(child<QTabWidget>("SSTab1")->indexOf(window->page(0)), 0);
    EXPECT_TRUE(window->page(0)->isAncestorOf(openLog));
    EXPECT_TRUE(window->page(5)->isAncestorOf(child<QPlainTextEdit>("SDTDText")));
    EXPECT_EQ(child<QGroupBox>("CaptureCounterFrame")->title(), "Capture Card Counter");

    // Design state.
    EXPECT_TRUE(child<QRadioButton>("InterfaceOption2")->isChecked());
    // Combo1 is checked as the rate list: its design state is 115200 of five entries, while the
    // port list starts on COM1 of nine entries, with COM9 last.
    auto* port = child<QComboBox>("PortCombo");
    auto* baud = child<QComboBox>("Combo1");
    EXPECT_EQ(port->currentText(), "COM1");
    EXPECT_EQ(port->count(), 9);
    EXPECT_EQ(port->itemText(8), "COM9");
    EXPECT_EQ(baud->currentText(), "115200");
    EXPECT_EQ(baud->count(), 5);
    EXPECT_EQ(labelText(), "");
    EXPECT_EQ(record(), "");
    EXPECT_FALSE(child<QCheckBox>("CheckRecord")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckRecordToFile")->isChecked());
    EXPECT_EQ(child<QLabel>("SaveToFileNameLabel")->text(), "");
    // No USB-only controls.
    EXPECT_EQ(window->findChild<QListWidget*>("lstResults"), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>("ReaderLabel"), nullptr);
}

TEST_F(MainFixture, UsbWindowHasItsTitleSizeTabsAndControls) {
    auto& w = open(Family::Usb);
    // The USB window has its own title and size, and its tabs put the RF page second and the IC
    // page third, the reverse of the serial window.
    EXPECT_EQ(w.windowTitle(), "TESTZ60(USB)_V30_RD(2014/08/06)");
    EXPECT_EQ(w.minimumSize(), QSize(897, 719));
    EXPECT_EQ(w.maximumSize(), QSize(897, 719));
    EXPECT_EQ(tabCaptions(child<QTabWidget>("SSTab1")),
              QStringList({"磁卡", "射频卡", "IC 卡", "抖动进卡/防盗钩 ", "扩展功能", "通讯监视器"}));
    const Caption captions[] = {
        {"IROpencom", "连接读写器"}, {"IRCLOSECOM", "断开读写器"}, {"EXITGRM", "退出"},
        {"ClearSDTDText", "清除记录"}, {"SaveSDTDText", "保存到文件"},
    };
    for (const auto& c : captions) {
        auto* b = child<QAbstractButton>(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text)) << c.name;
    }
    EXPECT_EQ(child<QGroupBox>("CaptureCounterFrame")->title(), "没收卡计数器");
    EXPECT_EQ(child<QLabel>("ReaderLabel")->text(), "设备没有连接");
    // The record count box starts at 3, and the two byte counters exist but stay hidden.
    EXPECT_EQ(child<QLineEdit>("ReCordNumbersText")->text(), "3");
    EXPECT_TRUE(window->page(5)->isAncestorOf(child<QListWidget>("lstResults")));
    EXPECT_TRUE(child<QLineEdit>("txtBytesSended")->isHidden());
    EXPECT_TRUE(child<QLineEdit>("txtBytesReceived")->isHidden());
    // None of the serial window's connection, record-file or cancel controls.
    for (const char* name : {"PortCombo", "Combo1", "Command8", "CMDEOT", "CheckRecordToFile", "ImportText",
                             "SDTDText", "InterfaceOption1"})
        EXPECT_EQ(window->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(MainFixture, LoadSetsTheScriptAndAutoTestVariables) {
    auto& s = z60app::appState();
    auto& run = z60app::scriptState();
    auto& mag = z60app::magneticState();
    for (Family f : {Family::Rs232, Family::Usb}) {
        // These values are set again before each open, so a reset done by the first family's load
        // cannot hide a missing reset in the second.
        run.ScriptLineCount = 4;
        run.ScriptLineIndex = 2;
        mag.AutoTestIsWrite = -1;
        s.HidCommandCounter = 7;
        open(f);
        EXPECT_EQ(run.ScriptLineCount, 0);
        EXPECT_EQ(run.ScriptLineIndex, 0);
        EXPECT_EQ(mag.AutoTestIsWrite, 0);
        // Only the USB window's load zeroes the HID command counter; the serial window leaves it
        // at 7.
        EXPECT_EQ(s.HidCommandCounter, f == Family::Usb ? 0 : 7);
    }
}

// Every test starts from this one call, so it must reach each owner's part:
// a variable it missed would carry one test's run into the next.
TEST(ProgramVariables, OneCallResetsEveryOwner) {
    // One variable from each state owner is set away from its reset value, so each check below
    // fails if resetProgramVariables skips that owner.
    z60app::appState().IsConnected = -1;
    z60app::MsgResult() = 6;
    z60app::magneticState().TrackSelect = 7;
    z60app::magneticState().AsciiReadReply = {'P', '1'};
    z60app::scriptState().ScriptRunState = 2;
    z60app::eepromState().ParaFileFolder = QStringLiteral("/tmp/");
    z60app::readerControlState().LedChoice = {'1', '2'};
    z60app::resetProgramVariables();
    EXPECT_EQ(z60app::appState().IsConnected, 0);
    EXPECT_EQ(z60app::MsgResult(), 0);
    EXPECT_EQ(z60app::magneticState().TrackSelect, 0);
    EXPECT_TRUE(z60app::magneticState().AsciiReadReply.empty());
    EXPECT_EQ(z60app::scriptState().ScriptRunState, 0);
    EXPECT_TRUE(z60app::eepromState().ParaFileFolder.isEmpty());
    // An empty brace list value-initializes the array, so both LED bytes must be zero.
    EXPECT_EQ(z60app::readerControlState().LedChoice, (std::array<uint8_t, 2>{}));
}

TEST_F(MainFixture, InterfaceOptionsHideAndShowAutoWithoutTouchingTheConnection) {
    open();
    auto* autoBtn = child<QPushButton>("Command8");
    EXPECT_FALSE(autoBtn->isHidden());
    // Choosing USB hides the AUTO button and choosing RS232 shows it again; pressing the option
    // that is already checked changes nothing.
    press("InterfaceOption1");
    EXPECT_TRUE(autoBtn->isHidden());
    press("InterfaceOption1");  // already selected: nothing changes
    EXPECT_TRUE(autoBtn->isHidden());
    press("InterfaceOption2");
    EXPECT_FALSE(autoBtn->isHidden());
    // Neither option opens or closes anything: the connected flag, the status label and the prompt
    // list keep their start values.
    EXPECT_EQ(z60app::appState().IsConnected, 0);
    EXPECT_EQ(labelText(), "");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainFixture, CommandsRightAfterStartMeetTheGate) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        auto& w = open(f);
        prompter.clear();
        bool positive = false;
        // Before any connect, run returns -1 without calling the reply callback and raises exactly
        // one warning, whose text and title depend on the window family.
        EXPECT_EQ(w.run('1', '1', {}, [&](const z60app::Reply&) { positive = true; }), -1);
        EXPECT_FALSE(positive);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        if (f == Family::Rs232) {
            EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");
            EXPECT_EQ(prompter.last().title, "Caution");
            // The serial gate leaves record() empty.
            EXPECT_EQ(record(), "");
        } else {
            EXPECT_EQ(prompter.last().text, "请先连接读写器");
            EXPECT_EQ(prompter.last().title, "警告");
        }
        EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
    }
}

TEST_F(MainFixture, ExitAndTheCloseBoxEndTheProgramWithoutClosingTheConnection) {
    auto& w = open();
    z60app::appState().SerialHandle = 5;   // stands for an open connection
    z60app::appState().IsConnected = -1;
    z60app::appState().SerialPortOpened = -1;
    // The Exit button and closing the window each count one exit, and neither touches
    // SerialHandle, so the handle set above is left as it was.
    press("EXITGRM");
    EXPECT_EQ(exits, 1);
    w.show();
    w.close();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(z60app::appState().SerialHandle, 5);
    // Clears the connection values set above, so no later step starts from them.
    z60app::resetProgramVariables();
}

TEST_F(MainFixture, UsbExitForgetsTheReader) {
    open(Family::Usb);
    z60app::appState().HidDeviceFound = -1;
    // Exit on the USB window zeroes both the found flag and the open result.
    press("EXITGRM");
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(z60app::appState().HidDeviceFound, 0);
    EXPECT_EQ(z60app::appState().HidOpenResult, 0);
}

TEST_F(MainFixture, AboutBoxOpensEitherMainWindow) {
    std::vector<Family> opened;
    // The callback records which family each button asks for; the order checked at the end follows
    // the clicks, with USB first.
    z60app::AboutDialog about(nullptr, [&](Family f) { opened.push_back(f); });
    EXPECT_EQ(about.windowTitle(), "TESTZ60QB");
    EXPECT_EQ(about.minimumSize(), QSize(486, 366));
    EXPECT_EQ(about.maximumSize(), QSize(486, 366));
    auto* cont = about.findChild<QPushButton*>("Command1");
    auto* usb = about.findChild<QPushButton*>("Command2");
    ASSERT_TRUE(cont && usb);
    EXPECT_EQ(cont->text(), "Continuation");
    EXPECT_EQ(usb->text(), "USB 接口");
    // The USB button is hidden, yet click() still runs its handler, which hides the dialog just as
    // Continuation does.
    EXPECT_TRUE(usb->isHidden());
    // The frame is already centered on the screen's available area before show().
    EXPECT_EQ(about.frameGeometry().center(), about.screen()->availableGeometry().center());
    about.show();
    usb->click();
    EXPECT_FALSE(about.isVisible());
    about.show();
    cont->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(opened, (std::vector<Family>{Family::Usb, Family::Rs232}));
}

TEST_F(MainFixture, PanelLockDisablesExactlyTheNumberedFrames) {
    // FRAMEOTHER 0..11 of each window.
    const char* const rs232[] = {"RF卡操作", "IC Card", "COMMON", "Mag-Track Read/Write", "EXTEND FUNCTION",
                                 "卡机操作记录次数", "Capture Card Counter", "Command Line", "Jitter Function",
                                 "防盗钩", "防盗钩配置", "Setting Write Mode"};
    const char* const usb[] = {"RF卡操作", "IC卡操作", "公共命令", "读写磁卡", "扩展功能", "卡机操作记录次数",
                               "没收卡计数器", "命令行方式", "抖动进卡", "防盗钩", "防盗钩配置", "写磁卡模式设置"};
    for (Family f : {Family::Rs232, Family::Usb}) {
        auto& w = open(f);
        // The window is driven through its PanelLock interface, whose frame(i) returns the
        // numbered frames.
        z60app::PanelLock& lock = w;
        const char* const* captions = f == Family::Usb ? usb : rs232;
        std::vector<QWidget*> frames;
        // Indexes 0 to 11 give twelve frames, each a group box titled as in the family's caption
        // list.
        for (int i = 0; i <= 11; ++i) {
            auto* frame = qobject_cast<QGroupBox*>(lock.frame(i));
            ASSERT_NE(frame, nullptr) << i;
            EXPECT_EQ(frame->title(), QString::fromUtf8(captions[i])) << i;
            frames.push_back(frame);
        }
        // The contact page's card tab strip SSTab2 is locked with them; on the
        // second window also the RF strip SSTab3 and the three card buttons.
        std::vector<QWidget*> locked = frames;
        locked.push_back(child<QWidget>("SSTab2"));
        if (f == Family::Usb)
            for (const char* name : {"SSTab3", "RFCardUPBtn", "RFCardStatusBtn", "RFCardDownBtn"})
                locked.push_back(child<QWidget>(name));
        // Walks the parents, past windows: a list's popup belongs to the list.
        const auto inLockedFrame = [&](QWidget* c) {
            // Climbs parentWidget() to the top, so any descendant of a locked widget counts as
            // locked.
            for (QWidget* p = c; p; p = p->parentWidget())
                if (std::find(locked.begin(), locked.end(), p) != locked.end()) return true;
            return false;
        };
        const QList<QWidget*> all = w.findChildren<QWidget*>();
        std::vector<bool> enabled;
        // Records the enabled states before locking, in findChildren order, so widgets that were
        // already disabled are expected to stay disabled and to come back disabled.
        for (QWidget* c : all) enabled.push_back(c->isEnabled());
        for (QWidget* fr : frames) ASSERT_TRUE(fr->isEnabled());

        // After locking, a widget is enabled exactly when it was enabled before and lies outside
        // every locked widget; no other widget changes.
        lock.CloseButtnFun();
        for (qsizetype i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->isEnabled(), enabled[size_t(i)] && !inLockedFrame(all[i]))
                << all[i]->objectName().toStdString() << " family " << int(f);
        // Named among those that stay usable.
        if (f == Family::Rs232) {
            EXPECT_TRUE(child<QGroupBox>("CommunicationSettingFrame")->isEnabled());
        }
        for (const char* name : {"Track1Text1", "Track2Text1", "Track3Text1", "Track1Check", "Track3Check",
                                 "MreadOption1", "MreadOption2", "MCleartrack", "MCARDSave", "SSTab1", "EXITGRM"})
            EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
        // These are disabled by the lock, unlike the track boxes and options above.
        for (const char* name : {"ReadMagCard", "WriteMagAllFromBuffer", "WriteMagModeBtn"})
            EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;

        // Unlocking restores each widget's own earlier state rather than enabling every widget.
        lock.OpenButtnFun();
        for (qsizetype i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->isEnabled(), enabled[size_t(i)]) << all[i]->objectName().toStdString();
    }
}

TEST_F(MainFixture, MessageBoxesLeaveRoomForTheirWholeTitle) {
    // The production prompter; each box is read and closed once it shows.
    z60app::setPrompter(nullptr);
    // A title bar's window icon and buttons beside the title.
    constexpr int kTitleBarButtons = 150;
    // Each entry gives a title and a text; the width check concerns only the title.
    const struct {
        const char* title;
        const char* text;
    } boxes[] = {{"OK", "Success"}, {"传感器状态", "OK"}, {"卡走位", "卡走位成功"}, {"Caution", "x"}};
    for (const auto& b : boxes) {
        int width = 0;
        QString shownTitle;
        // The zero-delay timer fires inside the box's modal loop, after the box shows. It records
        // the width and title, then clicks the first button so that messageBox returns. ASSERT_NE
        // here returns only from the lambda.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            shownTitle = box->windowTitle();
            box->buttons().value(0)->click();
        });
        z60app::messageBox(QString::fromUtf8(b.text), QString::fromUtf8(b.title), z60app::Icon::Information);
        EXPECT_EQ(shownTitle, QString::fromUtf8(b.title));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // Example: a title 100 pixels wide in the bold application font needs a box at least 250
        // pixels wide.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(b.title)) + kTitleBarButtons)
            << b.title;
    }
    // Puts back the fixture's recording prompter, so later tests in this fixture have their boxes
    // recorded again.
    z60app::setPrompter(&prompter);
}
