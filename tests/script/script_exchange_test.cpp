// The two script exchanges against the simulator: the main window's through
// the library on the pseudo-terminal (ExecuteScriptCommand on
// RS232MainForm), the second window's through the own HID transport on the
// HID socket (HidExecuteScriptCommand, discovery traced into USBMainForm).
// The command-line window is a fake of string lists.
#include "controls.h"
#include "qt_fakes.h"
#include "sim_env.h"
#include "trace_lines.h"
#include "window_fixture.h"

#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "main/main_window.h"
#include "script/script_exchange.h"
#include "script/script_state.h"
#include "script/script_trace.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace z60test;
using namespace z60app;
using namespace z60app::script;
using Bytes = std::vector<uint8_t>;

namespace {

// HID path of the simulated reader that the own HID transport opens; the cancel report is looked
// up under it in the simulator's HID receive list, and the rediscovery test removes the reader at
// this path.
const std::string kOwnPath = "sim-hid-1";
const QString kCaution = QStringLiteral("Caution");
// The trace line the HID transport writes while it waits for a read, so counting it in the trace
// gives the number of reads made.
const QString kWaiting = QStringLiteral("waiting for ReadFile");

// USBCMDExuteForm / RS232CMDExuteForm as the exchanges see them.
struct ScriptWindow : TraceLines<ScriptWindowSink> {
    QStringList back;                 // CmdStrBackList
    std::vector<qsizetype> monitorAt; // lstResults' length at each addBackLines
    // Counts clearHighlight calls; the stop path and the HID cancel path are each expected to call
    // it once, and the library cancel and failed rediscovery paths never.
    int highlightsCleared = 0;
    // Returned by questionTitle; open sets it per family, and the "Do you continue?" box must
    // carry this same title.
    QString title = kCaution;
    // Records how long the monitor list was before each part is appended, so a test can tell which
    // monitor lines came before the command part and which came after it.
    void addBackLines(const QStringList& l) override {
        monitorAt.push_back(lines.size());
        back << l;
    }
    int backLineCount() const override { return int(back.size()); }
    void clearBackList() override { back.clear(); }
    void clearHighlight() override { ++highlightsCleared; }
    QString questionTitle() const override { return title; }
};

// A clock that moves on 5 ms at every reading of the date and time, and
// keeps the times it gave.
struct SteppingClock : FakeClock {
    // Every instant handed out, in order, so tests can rebuild the expected Command/Reply parts
    // with the same stamps the exchange used.
    std::vector<QDateTime> given;
    // Returns the current time and then moves it on 5 ms, so two readings never give the same
    // stamp: the first gives t, the second t + 5 ms.
    QDateTime now() override {
        given.push_back(dateTime);
        dateTime = dateTime.addMSecs(5);
        return given.back();
    }
};

// The box text expected when an exchange through the library fails; the HID path's text below
// differs in the first cause and in the model line.
const QString kLibraryCommError = QStringLiteral(
    "Communication Error\r\nPossible Causes:\r\n1)Communication Setup Error\r\n2)Wrong Model Selected\r\n"
    "3)No connected\r\n4)No Power On Unit");
const QString kUsbCommError = QStringLiteral(
    "Communication Error\r\nPossible Causes:\r\n1)USB Setup Error\r\n2)Wrong Model\r\n"
    "3)No connected\r\n4)No Power On Unit");

// The exact 65-byte report the own HID transport must write when a run is cancelled: FF throughout
// except the first three bytes. It is compared byte for byte with what the simulator received.
Bytes cancelReport() {
    Bytes r(65, 0xFF);
    r[0] = 0x00;
    r[1] = 0x10;
    r[2] = 0x04;
    return r;
}

// Tag for failure messages, so a failing pass of a two-family loop shows which family it was.
const char* name(Family f) { return f == Family::Rs232 ? "Rs232" : "Usb"; }

class ScriptExchangeTest : public SimProgramFixture {
protected:
    // Drops the exchange before the base fixture closes the window, because the exchange is built
    // on that window and must not outlive it.
    void closeWindow() override {
        exchange.reset();
        SimProgramFixture::closeWindow();
    }
    // The main window of the family (RS232MainForm on COM1 unless told not
    // to connect), and the command-line window's exchange on it.
    void open(Family f, bool connect = true) {
        // Each call starts from a fresh window, so every loop pass in a test is independent of the
        // one before.
        closeWindow();
        family = f;
        cmd = ScriptWindow{};
        // The Rs232 window asks with the English title and the USB window with its own title; the
        // continue prompt must echo whichever one is set here.
        cmd.title = f == Family::Rs232 ? kCaution : QStringLiteral("警告");
        window = std::make_unique<MainWindow>(profileFor(f));
        // Only Rs232 clicks the open button, and only when asked to; passing connect=false leaves
        // the port closed for the "not connected" case.
        if (f == Family::Rs232 && connect) {
            click("IROpencom");
            ASSERT_TRUE(window->connected());
        }
        hidTransport().readTimeoutMs = 300;
        exchange = f == Family::Rs232 ? libraryScriptExchange(*window, cmd) : hidScriptExchange(cmd, window.get());
        // Clears the boxes, the simulator's logs and the clock readings taken while opening and
        // connecting, so every later count comes from the script line under test alone.
        prompter.clear();
        reader->sim.clearCommandLog();
        reader->sim.clearSerialRx();
        reader->sim.clearHidRx();
        stepping.given.clear();
    }
    // Runs one script line. The tests expect 0 once the line was exchanged, whatever the reply,
    // and -1 or -2 when it ended without a usable reply, depending on the family and the case.
    int line(Bytes& image, Reply& reply) { return exchange->execute(image, reply); }
    QString mainLabel() { return child<QLabel>("ReaderLabel")->text(); }

    SteppingClock stepping;  // in place of the fixture's clock
    Family family = Family::Rs232;
    ScriptWindow cmd;
    std::unique_ptr<ScriptExchange> exchange;
};

} // namespace

TEST_F(ScriptExchangeTest, SensorVoltagesTracedInBothLists) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        open(f);
        Bytes image = buildFrameImage('?', '5', {'1'});  // C?51
        Reply reply;
        ASSERT_EQ(line(image, reply), 0) << name(f);
        ASSERT_TRUE(reply.positive()) << name(f);
        EXPECT_EQ(reply.data().size(), 30u) << name(f);
        EXPECT_EQ(reader->sim.commandLog(), std::vector<Bytes>{Bytes({'C', '?', '5', '1'})}) << name(f);

        // Command part at the first reading of the clock, reply part at a second one.
        ASSERT_EQ(stepping.given.size(), 2u) << name(f);
        // The back list holds exactly the command part, stamped at the first clock reading,
        // followed by the reply part, stamped at the second.
        EXPECT_EQ(cmd.back, commandPart(image, stepping.given[0]) + replyPart(reply, stepping.given[1])) << name(f);
        // Third line of the command part, after the header and the stamp: the command and
        // parameter bytes in hex.
        EXPECT_EQ(cmd.back[2], QStringLiteral("Command:3Fh,  Parameter:35h")) << name(f);
        EXPECT_TRUE(prompter.boxes.empty()) << name(f);
        ASSERT_EQ(cmd.monitorAt.size(), 2u) << name(f);
        if (f == Family::Rs232) {
            // The main window's monitor list gets the send line, the receive line, a 52-character
            // separator and a closing empty line.
            EXPECT_EQ(cmd.lines, QStringList({"SD:43 3F 35 31 ", receiveLine(reply), QString(52, '='), ""}));
            EXPECT_TRUE(cmd.lines[1].startsWith(QStringLiteral("RD:50 3F 35 "))) << cmd.lines[1].toStdString();
            EXPECT_EQ(cmd.monitorAt[0], 3);  // after the exchange and its monitor lines
            // ExecuteCommand keeps the main window's record as for any command.
            EXPECT_TRUE(window->recordText().contains(QStringLiteral("SD: 43 3F 35 31 \r\nRD: 50 3F 35 ")));
        } else {
            // The own HID transport traces into the command-line window, starting with its report
            // header and ending with an empty line.
            EXPECT_EQ(cmd.lines.first(), QStringLiteral("HID Test Report"));
            EXPECT_EQ(cmd.lines.last(), QString());
            // The command part once the frame is out, before the acknowledgement is awaited.
            const QStringList beforeCommandPart = cmd.lines.mid(0, cmd.monitorAt[0]);
            EXPECT_TRUE(beforeCommandPart.contains(QStringLiteral(" NumberOfBytesWritten = 65")));
            EXPECT_FALSE(beforeCommandPart.contains(kWaiting));
            // Discovery went to USBMainForm, the reader label to both windows.
            EXPECT_TRUE(cmd.lines.filter(QStringLiteral("GetHidGuid")).isEmpty());
            EXPECT_GT(window->traceLineCount(), 0);
            EXPECT_EQ(cmd.label, QStringLiteral("ORV-Z60连接成功"));
            EXPECT_EQ(mainLabel(), QStringLiteral("ORV-Z60连接成功"));
            EXPECT_EQ(cmd.repaints, 1);
        }
    }
}

TEST_F(ScriptExchangeTest, BareNegativeReplyAsksWhetherToGoOn) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        for (Answer answer : {Answer::Yes, Answer::No}) {
            open(f);
            // The line index appears in the prompt text, after two blanks, as "line  2".
            scriptState().ScriptLineIndex = 2;
            prompter.answers = {answer};
            Bytes image = buildFrameImage('~', '0');  // no such command
            Reply reply;
            ASSERT_EQ(line(image, reply), 0) << name(f);
            // A negative reply of five bytes: 'N', the command and parameter echoed back, status
            // "00" and no data.
            EXPECT_EQ(reply.body, Bytes({'N', '~', '0', '0', '0'})) << name(f);
            ASSERT_EQ(prompter.boxes.size(), 1u) << name(f);
            EXPECT_EQ(prompter.last().text, QStringLiteral("A positive reply was not received for the command at "
                                                           "the line  2\r\n\r\n\r\nDo you continue?"));
            EXPECT_EQ(prompter.last().title, cmd.title);
            EXPECT_EQ(prompter.last().icon, Icon::None);
            EXPECT_EQ(prompter.last().buttons, Buttons::YesNo);
            EXPECT_TRUE(cmd.back.contains(QStringLiteral("Reply type=<Negative reply>")));
            EXPECT_TRUE(cmd.back.contains(QStringLiteral("Command:7Eh,  Parameter:30h Status code:00")));
            // Both the command part (C~0 carries no data) and the reply part show the no-data row,
            // giving two.
            EXPECT_EQ(cmd.back.count(QStringLiteral("Data(Hex):<No data>")), 2);
            EXPECT_EQ(cmd.lines.last(), QString());
            // Yes leaves the run state at 0 so the run goes on; No sets it to 2, the cancel state.
            EXPECT_EQ(scriptState().ScriptRunState, answer == Answer::Yes ? 0 : 2) << name(f);
            if (answer == Answer::No) {
                // The next line is not sent: the run is cancelled there.
                EXPECT_EQ(line(image, reply), f == Family::Rs232 ? -1 : -2) << name(f);
                EXPECT_EQ(reader->sim.commandLog().size(), 1u) << name(f);
            }
        }
    }
}

TEST_F(ScriptExchangeTest, StopSendsNothingAndStartsTheScriptOver) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        open(f);
        scriptState().ScriptRunState = 1;
        scriptState().ScriptLineIndex = 3;
        Bytes image = buildFrameImage('1', '1');
        Reply reply;
        // A non-empty body is placed beforehand so the test can see that stopping empties it.
        reply.body = {1, 2};
        EXPECT_EQ(line(image, reply), -2) << name(f);
        EXPECT_TRUE(reader->sim.commandLog().empty()) << name(f);
        ASSERT_EQ(stepping.given.size(), 1u);
        // A stop reads the clock once and writes only the user-stop part; no command part is
        // written, since nothing is sent.
        EXPECT_EQ(cmd.back, userStopPart(stepping.given[0])) << name(f);
        // The line index goes back to 0, so the next run starts from the script's first line.
        EXPECT_EQ(scriptState().ScriptLineIndex, 0);
        EXPECT_EQ(scriptState().ScriptRunState, 1);  // only a click resets it
        EXPECT_EQ(cmd.highlightsCleared, 1);
        EXPECT_TRUE(reply.body.empty());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, QStringLiteral("Stop communication process"));
        EXPECT_EQ(prompter.last().title, kCaution);
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
        // The main window's monitor list closes the line; the second window's does not.
        EXPECT_EQ(cmd.lines, f == Family::Rs232 ? QStringList{""} : QStringList{}) << name(f);
    }
}

TEST_F(ScriptExchangeTest, CancelTellsOnlyTheOwnHidReader) {
    // Through the library: nothing is under way, nothing is sent or shown.
    open(Family::Rs232);
    // Run state 2 is the cancel state; through the library it returns -1 and keeps the line index
    // and the reply as they were.
    scriptState().ScriptRunState = 2;
    scriptState().ScriptLineIndex = 3;
    Bytes image = buildFrameImage('1', '1');
    Reply reply;
    reply.body = {1, 2};
    EXPECT_EQ(line(image, reply), -1);
    EXPECT_TRUE(reader->sim.serialRx().empty());
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(cmd.back.isEmpty());
    EXPECT_EQ(cmd.lines, QStringList{""});
    EXPECT_EQ(scriptState().ScriptLineIndex, 3);
    EXPECT_EQ(cmd.highlightsCleared, 0);

    // Own HID: the cancel report, one read, the box.
    open(Family::Usb);
    scriptState().ScriptRunState = 2;
    scriptState().ScriptLineIndex = 3;
    reply.body = {1, 2};
    // The own HID transport writes the cancel report, makes one read for it, resets the line
    // index, clears the highlight and returns -2.
    EXPECT_EQ(line(image, reply), -2);
    EXPECT_EQ(reader->sim.hidRx(kOwnPath), std::vector<Bytes>{cancelReport()});
    EXPECT_EQ(cmd.count(kWaiting), 1);
    EXPECT_TRUE(reader->sim.commandLog().empty());
    EXPECT_TRUE(cmd.back.isEmpty());
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(scriptState().ScriptLineIndex, 0);
    EXPECT_EQ(cmd.highlightsCleared, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Cancel communication process"));
    EXPECT_EQ(prompter.last().title, kCaution);
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);

    // Any other run state ends the line with nothing shown.
    prompter.clear();
    // Any run state other than 0, 1 and 2 returns -1 and shows no box.
    scriptState().ScriptRunState = 3;
    EXPECT_EQ(line(image, reply), -1);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ScriptExchangeTest, FailedExchangeWritesTheTimeoutPart) {
    const struct {
        const char* name;
        Family family;
        std::optional<z60sim::Fault> fault;
        Bytes image;
        bool connect;
        QStringList boxes;
    } cases[] = {
        {"refused", Family::Rs232, z60sim::Fault::Nak, buildFrameImage('1', '1'), true, {kLibraryCommError}},
        {"damaged CRC", Family::Rs232, z60sim::Fault::BadCrc, buildFrameImage('1', '1'), true, {kLibraryCommError}},
        // C$a0: too short for ExecuteCommand, a failure inside the exchange.
        {"short line", Family::Rs232, std::nullopt, Bytes{0xF2, 0x00, 0x02, 0x43, 0xA0, 0x00, 0x00}, true,
         {kLibraryCommError}},
        {"not connected", Family::Rs232, std::nullopt, buildFrameImage('1', '1'), false,
         {"Comm. Port Setup First", kLibraryCommError}},
        {"reply report missing", Family::Usb, z60sim::Fault::HidMissingReport, buildFrameImage('1', '1'), true,
         {kUsbCommError}},
        {"damaged CRC", Family::Usb, z60sim::Fault::BadCrc, buildFrameImage('1', '1'), true, {kUsbCommError}},
    };
    // Every case expects -1, its boxes in order, the last box titled per family, and a command
    // part followed by the timeout part.
    for (const auto& c : cases) {
        open(c.family, c.connect);
        // The fault applies to the next exchange with the simulator.
        if (c.fault) reader->sim.armFault(*c.fault);
        Bytes image = c.image;
        Reply reply;
        EXPECT_EQ(line(image, reply), -1) << c.name;
        QStringList shown;
        for (const auto& b : prompter.boxes) shown << b.text;
        EXPECT_EQ(shown, c.boxes) << c.name;
        EXPECT_EQ(prompter.last().title, c.family == Family::Rs232 ? kCaution : QStringLiteral("警告")) << c.name;
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation) << c.name;
        // One clock reading stamps the command part and a second stamps the timeout part, even
        // when nothing reached the reader.
        ASSERT_EQ(stepping.given.size(), 2u) << c.name;
        // The 2 gives the timeout part two trailing empty lines; the silent-reader case below
        // passes 1 and gets one.
        EXPECT_EQ(cmd.back, commandPart(image, stepping.given[0]) + timeoutPart(stepping.given[1], 2)) << c.name;
        if (c.family == Family::Rs232) {
            // The send line is written even when the exchange fails, followed by a bare "RD:" with
            // no bytes.
            EXPECT_EQ(cmd.lines, QStringList({sendLine(image), "RD:", QString(52, '='), ""})) << c.name;
        } else {
            EXPECT_NE(cmd.lines.last(), QString()) << c.name;  // no closing empty line
            EXPECT_EQ(appState().HidDeviceFound, -1) << c.name;  // the reader is kept
        }
    }
}

TEST_F(ScriptExchangeTest, NoAcknowledgementDropsTheOwnHidReader) {
    open(Family::Usb);
    // The reader sends nothing at all, so no acknowledgement arrives for the command report.
    reader->sim.armFault(z60sim::Fault::Silence);
    Bytes image = buildFrameImage('1', '1');
    Reply reply;
    reply.body = {7};
    EXPECT_EQ(line(image, reply), -2);
    // Unlike a stop or cancel, this path leaves the caller's reply body untouched.
    EXPECT_EQ(reply.body, Bytes{7});
    ASSERT_EQ(stepping.given.size(), 2u);
    EXPECT_EQ(cmd.back, commandPart(image, stepping.given[0]) + timeoutPart(stepping.given[1], 1));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("通讯错误, ORV-Z60 己经断开\r\n请重新运行'连接读写器'"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("Infomation"));
    EXPECT_EQ(prompter.last().icon, Icon::Information);
    EXPECT_EQ(cmd.label, QStringLiteral("ORV-Z60 己经断开"));
    EXPECT_EQ(cmd.lines.last(), QString());
    // The HID state is zeroed and the transport closed, so the reader must be discovered again; a
    // failed exchange instead leaves HidDeviceFound at -1.
    EXPECT_EQ(appState().HidDeviceFound, 0);
    EXPECT_EQ(appState().HidOpenResult, 0);
    EXPECT_FALSE(hidTransport().deviceOpen());
}

TEST_F(ScriptExchangeTest, ReaderGoneAtRediscoveryTouchesNoList) {
    open(Family::Usb);
    // Removing the reader at its path makes the discovery at the start of the line fail.
    reader->sim.setHidPresent(kOwnPath, false);
    scriptState().ScriptRunState = 1;  // not looked at
    // Both lists are filled past the 500-line limit, yet their counts stay at 501 afterwards, so
    // the lists are never touched when rediscovery fails.
    for (int i = 0; i < 501; ++i) cmd.addTraceLine(QStringLiteral("x"));
    cmd.back = QStringList(501, QStringLiteral("x"));
    Bytes image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(line(image, reply), -1);
    EXPECT_EQ(cmd.label, QStringLiteral("没有找到ORV-Z60"));
    EXPECT_EQ(mainLabel(), QStringLiteral("没有找到ORV-Z60"));
    EXPECT_EQ(cmd.repaints, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("请先连接读写器"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_EQ(cmd.lines.size(), 501);
    EXPECT_EQ(cmd.back.size(), 501);
    // The run state is not consulted on this path; the 1 set above would otherwise stop the line.
    EXPECT_EQ(scriptState().ScriptRunState, 1);
    EXPECT_EQ(cmd.highlightsCleared, 0);
}

TEST_F(ScriptExchangeTest, ListsAboveFiveHundredLinesAreEmptiedFirst) {
    const QString x = QStringLiteral("x");
    for (Family f : {Family::Rs232, Family::Usb}) {
        // 500 lines are kept and 501 are emptied before the line is traced, which fixes the limit
        // at exactly 500.
        for (int filled : {500, 501}) {
            open(f);
            for (int i = 0; i < filled; ++i) {
                cmd.addTraceLine(x);
                // The main window's trace list is filled as well, so the USB case can be judged on
                // it after discovery.
                window->addTraceLine(x);
            }
            cmd.back = QStringList(filled, x);
            Bytes image = buildFrameImage('1', '1');
            Reply reply;
            ASSERT_EQ(line(image, reply), 0) << name(f) << filled;
            const bool emptied = filled == 501;
            EXPECT_EQ(cmd.back.first() == x, !emptied) << name(f) << filled;
            EXPECT_EQ(cmd.lines.first() == x, !emptied) << name(f) << filled;
            // When the list is kept, all 500 filler lines remain ahead of the new parts; when it
            // is emptied, none remain.
            EXPECT_EQ(cmd.back.count(x), emptied ? 0 : 500) << name(f) << filled;
            if (f == Family::Usb) {
                // USBMainForm's list is judged after the discovery has traced into it.
                EXPECT_EQ(window->traceLineCount(), 0) << filled;
            }
        }
    }
}
