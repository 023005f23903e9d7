// The program's own HID transport and HidExecuteCommand against the
// simulator's HID socket.
#include "echo_command.h"
#include "trace_lines.h"
#include "exchange/helpers.h"
#include "exchange/hid_transport.h"
#include "hid_backend.h"
#include "exchange/app_state.h"
#include "main/program_variables.h"
#include "measure.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace z60app;
using z60test::echoImage;
using z60test::installEcho;

namespace {

// Path of the reader the fixture's simulator provides; discovery enumerates another device first,
// so the reader is the second interface found.
const std::string kOwnPath = "sim-hid-1";

using TraceWindow = z60test::TraceLines<>;

// The shape of the override cursor, or -1 when none is set.
int overrideShape() {
    // QGuiApplication gives a null pointer when no override cursor is set; -1 keeps that case
    // apart from every real shape, since Qt's shapes start at 0.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

// A trace window that notes the cursor whenever the transport starts waiting
// for a report, and a prompter that notes it whenever a box is shown.
struct CursorTraceWindow : TraceWindow {
    // One entry per "waiting for ReadFile" line, in the order the transport wrote them.
    std::vector<int> waits;
    void addTraceLine(const QString& line) override {
        TraceWindow::addTraceLine(line);
        // Only an exact match counts, so other lines that mention ReadFile add nothing to waits.
        if (line == QStringLiteral("waiting for ReadFile")) waits.push_back(overrideShape());
    }
};
struct CursorPrompter : z60test::FakePrompter {
    std::vector<int> shapes;
    // Notes the shape before delegating, so the recorded box and its answer are the same as with a
    // plain FakePrompter.
    Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        shapes.push_back(overrideShape());
        return FakePrompter::show(text, title, icon, buttons);
    }
};

// Bytes written as hexadecimal pairs separated by blanks.
std::vector<uint8_t> hexBytes(const char* text) {
    std::vector<uint8_t> out;
    // Empty parts are skipped, so runs of blanks where the concatenated literals meet do no harm;
    // each piece ends in a blank, so two pairs never fuse. toUInt is not checked: a malformed pair
    // would silently become 0. Example: "00 F2 0B" gives {0x00, 0xF2, 0x0B}.
    for (const QString& pair : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(uint8_t(pair.toUInt(nullptr, 16)));
    return out;
}

std::vector<uint8_t> ackReport() {
    // 65 bytes: report id 0, then 64 report bytes filled with 0xFF except byte 1, which the next
    // line sets.
    std::vector<uint8_t> r(65, 0xFF);
    r[0] = 0;
    r[1] = 0x06;
    return r;
}

// The reports the simulator has received from the reader's path, once it
// holds `count` of them (the host's last report may still be on its way).
std::vector<std::vector<uint8_t>> receivedReports(z60sim::Simulator& sim, size_t count) {
    // Polls up to 400 times, 5 ms apart, about two seconds in all, and stops early once `count`
    // reports are there. It may return fewer than `count`, so callers compare or assert the size.
    auto rx = sim.hidRx(kOwnPath);
    for (int i = 0; i < 400 && rx.size() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rx = sim.hidRx(kOwnPath);
    }
    return rx;
}

class HidExchangeTest : public ::testing::Test {
protected:
    // The argument lets a derived fixture choose the simulator's options; TEST_F uses the default
    // options.
    explicit HidExchangeTest(z60sim::SimOptions opts = {}) : reader(std::move(opts)) {}
    // hidTransport() and the program variables outlive each test, so the open device, the command
    // counter and the timeout are reset here. The short read timeout keeps the Silence and
    // missing-report cases quick.
    void SetUp() override {
        resetProgramVariables();
        hidTransport().reset();
        hidTransport().readTimeoutMs = 300;
        installEcho(reader.sim);
    }
    // Disconnects first, with no window to trace into, so that reset() starts from a closed
    // device.
    void TearDown() override {
        HidDisconnect(nullptr);
        hidTransport().reset();
        resetProgramVariables();
    }
    int status(Reply& reply) {
        // The status command, whose 8-byte frame is the first case of
        // FramesAreCutIntoReportsExactly.
        std::vector<uint8_t> image = buildFrameImage('1', '1');
        return HidExecuteCommand(image, reply, &window);
    }
    // Members are built in declaration order, so the simulator is up before the prompter and the
    // trace window exist.
    z60test::SimReader reader;
    z60test::FakePrompter prompter;
    TraceWindow window;
};

} // namespace

TEST_F(HidExchangeTest, FramesAreCutIntoReportsExactly) {
    // The status command and echo frames of 64, 65 and 129 bytes (data bytes
    // 01 08 0F ..., seven apart), as the reader receives them: report id 0,
    // 64 frame bytes, 0xFF after the frame's end; the CRC high byte first.
    const struct {
        // Frame length in bytes; 8 selects the status command, any other value an echo frame.
        size_t n;
        uint8_t crcHigh, crcLow;
        std::vector<const char*> reports;
    } cases[] = {
        {8, 0xD5, 0x0B,
         {"00 F2 00 03 43 31 31 D5 0B FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"}},
        // Exactly 64 bytes: one report and no 0xFF.
        {64, 0x88, 0xC8,
         {"00 F2 00 3B 43 7A 31 01 08 0F 16 1D 24 2B 32 39 40 47 4E 55 5C 63 "
          "6A 71 78 7F 86 8D 94 9B A2 A9 B0 B7 BE C5 CC D3 DA E1 E8 EF F6 FD "
          "04 0B 12 19 20 27 2E 35 3C 43 4A 51 58 5F 66 6D 74 7B 82 88 C8"}},
        // 65 bytes: the second report carries the CRC's low byte alone.
        {65, 0x44, 0x10,
         {"00 F2 00 3C 43 7A 31 01 08 0F 16 1D 24 2B 32 39 40 47 4E 55 5C 63 "
          "6A 71 78 7F 86 8D 94 9B A2 A9 B0 B7 BE C5 CC D3 DA E1 E8 EF F6 FD "
          "04 0B 12 19 20 27 2E 35 3C 43 4A 51 58 5F 66 6D 74 7B 82 89 44",
          "00 10 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"}},
        // 129 bytes: three reports, the CRC split between the last two.
        {129, 0x6D, 0x87,
         {"00 F2 00 7C 43 7A 31 01 08 0F 16 1D 24 2B 32 39 40 47 4E 55 5C 63 "
          "6A 71 78 7F 86 8D 94 9B A2 A9 B0 B7 BE C5 CC D3 DA E1 E8 EF F6 FD "
          "04 0B 12 19 20 27 2E 35 3C 43 4A 51 58 5F 66 6D 74 7B 82 89 90",
          "00 97 9E A5 AC B3 BA C1 C8 CF D6 DD E4 EB F2 F9 00 07 0E 15 1C 23 "
          "2A 31 38 3F 46 4D 54 5B 62 69 70 77 7E 85 8C 93 9A A1 A8 AF B6 BD "
          "C4 CB D2 D9 E0 E7 EE F5 FC 03 0A 11 18 1F 26 2D 34 3B 42 49 6D",
          "00 87 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
          "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"}},
    };
    // Each case is checked alone: the simulator's received list is cleared before the command is
    // sent.
    for (const auto& c : cases) {
        reader.sim.clearHidRx();
        // The report count is the frame length divided by 64, rounded up: 8 or 64 bytes give one
        // report, 65 give two, 129 give three.
        std::vector<uint8_t> image = c.n == 8 ? buildFrameImage('1', '1') : echoImage(c.n);
        Reply reply;
        ASSERT_EQ(HidExecuteCommand(image, reply, &window), 0) << c.n;
        // The size is unchanged, so the CRC is written over the frame's last two bytes rather than
        // appended.
        ASSERT_EQ(image.size(), c.n);
        // The caller's image holds the CRC after the call.
        EXPECT_EQ(image[c.n - 2], c.crcHigh) << c.n;
        EXPECT_EQ(image[c.n - 1], c.crcLow) << c.n;
        std::vector<std::vector<uint8_t>> expected;
        for (const char* r : c.reports) {
            expected.push_back(hexBytes(r));
            // Guards the table itself: a dropped or extra pair in a hex string fails here rather
            // than as a confusing report mismatch.
            ASSERT_EQ(expected.back().size(), 65u) << c.n;
        }
        expected.push_back(ackReport());  // the host's acknowledgement of the reply
        // Waits for every expected report, so the host's acknowledgement, which may arrive after
        // the call returns, is counted too.
        EXPECT_EQ(receivedReports(reader.sim, expected.size()), expected) << c.n;
        if (c.n != 8) {
            // The echo's reply body: P z 1 0 0 data; length = LEN + 2, no CRC after it.
            EXPECT_EQ(reply.len(), int(c.n - 8 + 5 + 2)) << c.n;
            // The reply data match the command's bytes from offset 6 up to its CRC; for n = 64
            // that is 56 bytes.
            EXPECT_EQ(reply.data(), std::vector<uint8_t>(image.begin() + 6, image.end() - 2));
            // Reading one position past the body gives 0 rather than throwing.
            EXPECT_EQ(reply.at(reply.body.size()), 0);
        }
    }
    EXPECT_TRUE(prompter.boxes.empty());
    // The label reports a successful connection after the discovery that the first command caused.
    EXPECT_EQ(window.label, QStringLiteral("ORV-Z60连接成功"));
}

TEST_F(HidExchangeTest, ShortestReplyAndTwoReportReplies) {
    // Reply frame of 10 (one report), 64 (one report), 65 and 70 (two reports).
    for (size_t replyFrame : {10u, 64u, 65u, 70u}) {
        // The echo reply frame is two bytes longer than the command, so a reply of 10 bytes needs
        // an 8-byte command.
        std::vector<uint8_t> image = echoImage(replyFrame - 2);
        Reply reply;
        ASSERT_EQ(HidExecuteCommand(image, reply, &window), 0) << replyFrame;
        // Worked case: a reply frame of 65 gives a length of 62 and a body of 60, and needs two
        // reports because 65 is above 64.
        EXPECT_EQ(reply.len(), int(replyFrame - 3));
        EXPECT_EQ(reply.body.size(), replyFrame - 5);
    }
    Reply shortest;
    EXPECT_EQ(status(shortest), 0);
    // The status reply is the smallest frame in this test, yet its body of 6 bytes is one longer
    // than the echo's smallest body of 5.
    EXPECT_EQ(shortest.body.size(), 6u);
}

// Checks the discovery trace, then the command's write, its read and the closing line, all against
// a trace window that has seen nothing before.
TEST_F(HidExchangeTest, TraceOfAFoundReaderAndItsCommand) {
    Reply reply;
    ASSERT_EQ(status(reply), 0);
    const QStringList& l = window.lines;
    // Discovery: first the library's device (other identifiers), then the reader.
    const QStringList inOrder = {
        "GetHidGuid",
        "  系统返回的 GUID号： 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 ",
        "SetupDiClassDevs（找所有HID设备）",
        "SetupDiEnumDeviceInterfaces",
        "  DeviceInfoSet for device 找要的设备#0: ",
        "SetupDiGetDeviceInterfaceDetail(取设备路径)",
        "  (OK to say too small)",
        "  Required buffer size for the data: 14",
        " Result of second call:（第二次调用） ",
        "  MyDeviceInterfaceDetailData.cbSize: 5",
        "  Device pathname: ",
        "    sim-hid-0",
        "CreateFile（标示代号）",
        "HidD_GetAttributes（取PID,VID）",
        "  HIDD_ATTRIBUTES structure filled without error.",
        "  Vendor ID: 23D8",
        "  Product ID: 285",
        "CloseHandle（关闭此接口）",
        "  DeviceInfoSet for device 找要的设备#1: ",
        "    sim-hid-1",
        "  Vendor ID: 23D8",
        "  Product ID: 286",
        "  设备找到了！",
        "DestroyDeviceInfoList（释放资源）",
        "HidD_GetPreparsedData",
        "RtlMoveMemory",
        "HidP_GetCaps",
        "  Last error: ",
        "  Usage: 1",
        "  Usage Page: FF00",
        // the counts of a vendor-defined reader's descriptor
        "  Input Report Byte Length: 65",
        "  Output Report Byte Length: 65",
        "  Feature Report Byte Length: 0",
        "  Number of Link Collection Nodes: 1",
        "  Number of Input Button Caps: 0",
        "  Number of Input Value Caps: 1",
        "  Number of Input Data Indices: 1",
        "  Number of Output Button Caps: 0",
        "  Number of Output Value Caps: 1",
        "  Number of Output Data Indices: 1",
        "  Number of Feature Button Caps: 0",
        "  Number of Feature Value Caps: 0",
        "  Number of Feature Data Indices: 0",
        "HidP_GetValueCaps",
        "CreateFile, ReadHandle",
        "CreateEvent",
        // the command
        "HID Test Report",
        "WriteFile",
        " OutputReportByteLength = 65",
        " NumberOfBytesWritten = 65",
        " Report ID and Report Data:",
        " 00 F2 00 03 43 31 31 D5 0B FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ",
        "ReadFile",
        "waiting for ReadFile",
        "WaitForSingleObject",
        " Report ID and Report Data:",
        " 00 06 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ",
        " FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ",
        "ResetEvent",
        "===============================命令结束=================================================",
        "",
    };
    qsizetype at = 0;
    // Each wanted line must be found after the previous match; other lines may come between, so
    // only the listed ones and their order are checked.
    for (const QString& want : inOrder) {
        const qsizetype found = l.indexOf(want, at);
        ASSERT_GE(found, 0) << "missing after line " << at << ": " << want.toStdString();
        at = found + 1;
    }
    // The command's trace ends with an empty line after the closing banner.
    EXPECT_EQ(l.last(), QString());
    // The trace starts with discovery, so GetHidGuid's result is the third line, after a blank and
    // the GetHidGuid line.
    EXPECT_EQ(l.indexOf("  Result = Success"), 2);
    const QRegularExpression header(
        QStringLiteral("^=================================第 1 命令开始 \\(.+ \\)=============================$"));
    EXPECT_EQ(l.filter(header).size(), 1);
    // The reader's acknowledgement and the host's one; the hidden box keeps the last row.
    const QString ackRow = QStringLiteral(" 00 06") + QStringLiteral(" FF").repeated(31) + QLatin1Char(' ');
    // Two copies: the reader's acknowledgement that was read and the host's own acknowledgement
    // that was written.
    EXPECT_EQ(l.count(ackRow), 2);
    // window.sent keeps only the last row written, the second row of the host's acknowledgement,
    // 32 FF pairs.
    EXPECT_EQ(window.sent, QStringLiteral(" FF").repeated(32) + QLatin1Char(' '));
    // One pathname line for each of the two interfaces enumerated.
    EXPECT_EQ(l.filter(QStringLiteral("  Device pathname: ")).size(), 2);
}

TEST_F(HidExchangeTest, WaitCursorWhileTheTransportWorksNotOverItsBoxes) {
    CursorTraceWindow watch;
    CursorPrompter boxes;
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    // Between calls no override cursor remains, whether the call succeeds, fails or throws.
    ASSERT_EQ(HidExecuteCommand(image, reply, &watch), 0);
    EXPECT_EQ(overrideShape(), -1);
    reader.sim.armFault(z60sim::Fault::Nak);  // no acknowledgement: the "Infomation" box
    EXPECT_EQ(HidExecuteCommand(image, reply, &watch), -1);
    EXPECT_EQ(overrideShape(), -1);
    reader.sim.setHidPresent(kOwnPath, false);  // no reader: the gate box
    EXPECT_EQ(HidExecuteCommand(image, reply, &watch), -1);
    EXPECT_EQ(overrideShape(), -1);
    reader.sim.setHidPresent(kOwnPath, true);
    std::vector<uint8_t> tooShort = {0xF2, 0x00};
    // Two bytes are too short for a frame: DataError is thrown, and the wait cursor is still
    // removed.
    EXPECT_THROW(HidExecuteCommand(tooShort, reply, &watch), DataError);
    EXPECT_EQ(overrideShape(), -1);
    // The acknowledgement and the reply report of the first command, the
    // refused acknowledgement of the second.
    EXPECT_EQ(watch.waits, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Infomation"));
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("请先连接读写器"));
    // Both boxes were shown with no override cursor, so the wait cursor is taken away before each
    // box and not put back under it.
    EXPECT_EQ(boxes.shapes, (std::vector<int>{-1, -1}));
}

TEST_F(HidExchangeTest, TraceHeaderTakesTheClockWithoutTimeZone) {
    z60test::FakeClock clock;  // 2017-01-09 14:05:06
    // The current default locale, restored once both commands have run so later tests keep their
    // formats.
    const QLocale saved;
    // The header's time follows the default locale; the Chinese short-date format gives month and
    // day without leading zeros.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Reply reply;
    ASSERT_EQ(status(reply), 0);
    // The clock moves between the commands, so each header takes the time at its own command
    // rather than a value kept from the first.
    clock.dateTime = QDateTime(QDate(2024, 12, 31), QTime(9, 8, 7));
    ASSERT_EQ(status(reply), 0);
    QLocale::setDefault(saved);
    // Second header: the month keeps no leading zero, while the time's hours still get one, and
    // the zone is gone from both.
    EXPECT_EQ(window.lines.filter(QStringLiteral("命令开始")),
              QStringList({"=================================第 1 命令开始 (2017/1/9 14:05:06 )"
                           "=============================",
                           "=================================第 2 命令开始 (2024/12/31 09:08:07 )"
                           "============================="}));
}

TEST_F(HidExchangeTest, TraceCounterClearsTheListAtTheLimit) {
    QStringList headers;
    // With the window's own limit the counter runs 1, 2, 3 and the fourth command is numbered 1
    // again.
    for (int i = 1; i <= 4; ++i) {
        Reply reply;
        ASSERT_EQ(status(reply), 0);
        headers << window.lines.filter(QStringLiteral("命令开始")).last();
        EXPECT_EQ(appState().HidCommandCounter, i == 4 ? 1 : i);
    }
    // The fourth command cleared the list (its discovery trace too) and is number 1.
    EXPECT_TRUE(window.lines.first().startsWith(QStringLiteral("=================================第 1 命令开始")));
    EXPECT_TRUE(headers[2].contains(QStringLiteral("第 3 命令开始")));
    // A limit that does not parse as a number makes each command clear the list and be numbered 1.
    window.limit = QStringLiteral("x");  // no number: every command starts a fresh list
    Reply reply;
    status(reply);
    EXPECT_EQ(appState().HidCommandCounter, 1);
}

TEST_F(HidExchangeTest, NoAcknowledgementForgetsTheReader) {
    for (z60sim::Fault fault : {z60sim::Fault::Nak, z60sim::Fault::Silence}) {
        prompter.clear();
        reader.sim.armFault(fault);
        Reply reply;
        // A non-empty body shows that a failed exchange leaves the caller's reply as it was.
        reply.body = {7};
        EXPECT_EQ(status(reply), -1);
        EXPECT_EQ(reply.body, std::vector<uint8_t>{7});
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text,
                  QStringLiteral("Communication error, serial port was closed\r\nOpen serial port again and contiune"));
        EXPECT_EQ(prompter.last().title, QStringLiteral("Infomation"));
        EXPECT_EQ(prompter.last().icon, Icon::Information);
        EXPECT_EQ(window.label, QStringLiteral("ORV-Z60 己经断开"));
        EXPECT_EQ(appState().HidDeviceFound, 0);
        EXPECT_EQ(appState().HidOpenResult, 0);
        // After a missing acknowledgement the reader is forgotten: both found and open results go
        // back to 0 and the device is closed.
        EXPECT_FALSE(hidTransport().deviceOpen());
        EXPECT_EQ(window.lines.last(), QString());
    }
    // A timed-out read is told apart: the previous report is not taken for an ack.
    EXPECT_TRUE(window.lines.contains(QStringLiteral("************ReadFile timeout*************")));
    // The next command finds the reader again.
    prompter.clear();
    Reply reply;
    // The next command runs discovery again and succeeds with no box shown.
    EXPECT_EQ(status(reply), 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(HidExchangeTest, ReplyReportThatNeverComesFailsWithoutHostAck) {
    reader.sim.clearHidRx();
    reader.sim.armFault(z60sim::Fault::HidMissingReport);
    Reply reply;
    EXPECT_EQ(status(reply), -1);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_TRUE(prompter.boxes.empty());
    // Unlike a missing acknowledgement, a reply report that never comes leaves the reader found,
    // which is -1 here.
    EXPECT_EQ(appState().HidDeviceFound, -1);
    // The next command goes through; between the two commands the host sent
    // no acknowledgement of the reply that never came.
    EXPECT_EQ(status(reply), 0);
    const auto rx = receivedReports(reader.sim, 3);
    ASSERT_EQ(rx.size(), 3u);
    // The first and second commands are the same status frame, and the only report after them is
    // the host's acknowledgement of the second reply.
    EXPECT_EQ(rx[0], rx[1]);
    EXPECT_EQ(rx[2], ackReport());

    // A reply whose frame is longer than 1024 bytes is refused, nothing past the buffer.
    std::vector<uint8_t> image = echoImage(1015 + 8);  // reply LEN 1020
    EXPECT_EQ(HidExecuteCommand(image, reply, &window), -1);
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Reply length 1020 above 1019: reply refused")));

    // The largest reply that fits: LEN 1019, 16 reports.
    image = echoImage(1014 + 8);
    EXPECT_EQ(HidExecuteCommand(image, reply, &window), 0);
    EXPECT_EQ(reply.len(), 1021);
}

TEST_F(HidExchangeTest, CrcMismatchIsAFailedExchange) {
    reader.sim.clearHidRx();
    reader.sim.armFault(z60sim::Fault::BadCrc);
    Reply reply;
    EXPECT_EQ(status(reply), -1);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Reply CRC error: reply refused")));
    const auto rx = receivedReports(reader.sim, 2);
    ASSERT_EQ(rx.size(), 2u);
    // The command's report and then the host's acknowledgement: the reply's reports are still
    // acknowledged before its CRC is checked.
    EXPECT_EQ(rx.back(), ackReport());  // the framing's acknowledgement, nothing invented
    EXPECT_EQ(status(reply), 0);
}

TEST_F(HidExchangeTest, FailedReadKeepsTheResultUntilDisconnect) {
    // The reply is held back for 3000 ms while the read waits up to 5000 ms, so the reader
    // vanishes during the read and the read does not time out.
    reader.sim.setSlowMs(3000);
    reader.sim.armFault(z60sim::Fault::SlowReply);
    reader.sim.clearHidRx();
    std::thread unplug([this] {
        // Once the command has arrived (and been acknowledged), the reader vanishes.
        for (int i = 0; i < 500 && reader.sim.hidRx(kOwnPath).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.sim.setHidPresent(kOwnPath, false);
    });
    hidTransport().readTimeoutMs = 5000;
    Reply reply;
    EXPECT_EQ(status(reply), -1);
    // Joined before the timeout is restored and the checks run, so the simulator is no longer
    // changed under them.
    unplug.join();
    hidTransport().readTimeoutMs = 300;
    EXPECT_TRUE(window.lines.contains(QStringLiteral("Readfile undefined error")));
    EXPECT_EQ(appState().HidDeviceFound, 0);
    // Found is cleared, but the open result stays nonzero until HidDisconnect.
    EXPECT_NE(appState().HidOpenResult, 0);
    EXPECT_TRUE(prompter.boxes.empty());

    reader.sim.setHidPresent(kOwnPath, true);
    // Commands are refused without a discovery, connect refuses too.
    const qsizetype before = window.lines.size();
    EXPECT_EQ(status(reply), -1);
    // The refused command wrote no trace line, so the refusal comes before any trace output.
    EXPECT_EQ(window.lines.size(), before);
    // Connecting again is refused while the old handles stay open, which is the second box.
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Refused);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("请先连接读写器"));
    EXPECT_EQ(prompter.boxes[0].title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.boxes[1].text, QStringLiteral("请先关闭设备 "));
    EXPECT_EQ(prompter.boxes[1].title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.boxes[1].icon, Icon::Exclamation);

    HidDisconnect(&window);
    EXPECT_EQ(window.label, QStringLiteral("ORV-Z60 己经断开"));
    EXPECT_FALSE(hidTransport().deviceOpen());
    // Only after HidDisconnect does connecting find the reader again.
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    EXPECT_EQ(status(reply), 0);
}

TEST_F(HidExchangeTest, ConnectTwiceAndDisconnectWithoutConnection) {
    // Disconnecting with nothing connected leaves the label untouched.
    HidDisconnect(&window);
    EXPECT_TRUE(window.label.isEmpty());
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    // A second connect while connected still reports Found.
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    EXPECT_EQ(window.label, QStringLiteral("ORV-Z60连接成功"));
    EXPECT_EQ(appState().HidDeviceFound, -1);
    EXPECT_GT(appState().HidOpenResult, 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(HidExchangeTest, DescriptorCountStaysFlat) {
    Reply reply;
    // A first command so that the descriptors of the first discovery are counted in the baseline.
    ASSERT_EQ(status(reply), 0);
    const int before = bench::settledOpenDescriptors();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(status(reply), 0);
        // HidConnect at i = 0, 10, 20 and 30, four calls in all, must not leak descriptors either.
        if (i % 10 == 0) HidConnect(&window);
    }
    EXPECT_EQ(bench::settledOpenDescriptors(), before);
    HidDisconnect(&window);
    // At least two fewer than the baseline once disconnected.
    EXPECT_LE(bench::settledOpenDescriptors(), before - 2);  // the read and the write handle are gone
}

TEST(TraceDateTime, LocaleShortDateAndLongTimeWithoutTheZone) {
    const QDateTime when(QDate(2017, 1, 9), QTime(14, 5, 6));
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* text;
    } locales[] = {
        {QLocale::Chinese, QLocale::China, "2017/1/9 14:05:06"},     // zone in front: "t HH:mm:ss"
        {QLocale::English, QLocale::UnitedStates, "1/9/17 2:05:06 PM"},
        {QLocale::German, QLocale::Germany, "09.01.17 14:05:06"},
        {QLocale::Spanish, QLocale::Spain, "9/1/17 14:05:06"},         // "(t)"
        {QLocale::French, QLocale::Canada, "2017-01-09 14 h 05 min 06 s"},  // quoted text kept
    };
    // The locale's short date, then its long time format with the zone removed, the two joined by
    // a blank.
    for (const auto& l : locales)
        EXPECT_EQ(traceDateTime(when, QLocale(l.language, l.territory)), QString::fromUtf8(l.text)) << l.text;

    const struct {
        const char* format;
        const char* without;
    } formats[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"APh:mm:ss [t]", "APh:mm:ss"},
        {"HH:mm:ss tttt", "HH:mm:ss"},
        {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
        {"'at' HH 'o''clock' t", "'at' HH 'o''clock'"},  // letters t in quoted text stay
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& f : formats)
        EXPECT_EQ(withoutTimeZone(QString::fromUtf8(f.format)), QString::fromUtf8(f.without)) << f.format;
}

TEST(HidReports, ControlReportsAndRefusedRead) {
    resetProgramVariables();
    HidTransport& hid = hidTransport();
    hid.reset();
    // Building the cancel report after the acknowledgement rewrites the whole output report: the
    // loop below checks that every byte from index 3 is 0xFF.
    hid.BuildAckReport();
    hid.BuildCancelReport();
    EXPECT_EQ(hid.OutputReport[0], 0x00);
    EXPECT_EQ(hid.OutputReport[1], 0x10);
    EXPECT_EQ(hid.OutputReport[2], 0x04);
    for (size_t i = 3; i < hid.OutputReport.size(); ++i) EXPECT_EQ(hid.OutputReport[i], 0xFF);

    TraceWindow window;
    // With no device open the read is refused at once and traces exactly one line.
    EXPECT_EQ(hid.ReadHidReport(&window), HidReadOutcome::Refused);
    EXPECT_EQ(window.lines, QStringList{QStringLiteral("读出失败请先联接")});

    // No device has told its capabilities yet: the counts are not made up.
    window.lines.clear();
    hid.GetHidCapabilities(&window);
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Input Report Byte Length: 0")));
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Feature Report Byte Length: n/a")));
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Number of Link Collection Nodes: n/a")));
    EXPECT_TRUE(window.lines.contains(QStringLiteral("  Number of Output Value Caps: n/a")));
    // Eleven counts are shown as n/a, while the input report length is printed as 0.
    EXPECT_EQ(window.lines.filter(QStringLiteral(": n/a")).size(), 11);
}

namespace {

z60sim::SimOptions onlyDevices(std::vector<z60sim::HidDeviceSpec> devs) {
    // Serial is turned off, and the listed devices are the only HID devices the simulator offers.
    z60sim::SimOptions o;
    o.serial = false;
    o.hidDevices = std::move(devs);
    return o;
}

// A device with the program's own vendor and product identifiers and framing; with refuse set,
// opening it fails.
z60sim::HidDeviceSpec ownDevice(const std::string& path, int reportLength, bool refuse = false) {
    z60sim::HidDeviceSpec d;
    d.path = path;
    d.vendorId = z60::hid::ownVendorId();
    d.productId = z60::hid::ownProductId();
    d.reportLength = reportLength;
    d.framing = z60sim::HidDeviceSpec::Framing::Own;
    d.refuseOpen = refuse;
    return d;
}

} // namespace

TEST(HidDiscovery, NoReaderGivesTheGateAndTheLabel) {
    resetProgramVariables();
    hidTransport().reset();
    // The simulator is not running, so the HID socket named by the environment does not exist.
    z60test::PortEnv env;  // the HID socket names nothing
    z60test::FakePrompter prompter;
    TraceWindow window;
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(HidExecuteCommand(image, reply, &window), -1);
    // The socket is not there: the enumeration itself fails with the system's text.
    const QString nothing = HidTransport::FormatSystemMessage(ENOENT);
    // The system's text for ENOENT is pinned here, so the exact trace below does not depend on it
    // silently.
    ASSERT_EQ(nothing, QStringLiteral("No such file or directory"));
    // Enumeration fails at its first step, so no interface is opened and the trace ends after the
    // device info list is destroyed.
    EXPECT_EQ(window.lines,
              (QStringList{"", "GetHidGuid", "  Result = Success",
                           "  系统返回的 GUID号： 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 ", "",
                           "SetupDiClassDevs（找所有HID设备）", "  Result = " + nothing, "",
                           "SetupDiEnumDeviceInterfaces",
                           "  Result = " + nothing, "", "DestroyDeviceInfoList（释放资源）", "  Result = Success",
                           " Device not found."}));
    EXPECT_EQ(window.label, QStringLiteral("没有找到ORV-Z60"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("请先连接读写器"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_EQ(HidConnect(&window), HidConnectResult::NotFound);
    // HidConnect writes its own label, which differs from the command path's label by a blank.
    EXPECT_EQ(window.label, QStringLiteral("没有找到 ORV-Z60"));
    EXPECT_EQ(appState().HidOpenResult, 0);
}

TEST(HidDiscovery, OversizeReportsAndRefusedOpenAreSkipped) {
    resetProgramVariables();
    hidTransport().reset();
    // One that refuses to open, a device with 129-byte reports, another that
    // refuses, then the reader.
    z60test::SimReader reader(onlyDevices({ownDevice("sim-locked", 65, true), ownDevice("sim-big", 129),
                                           ownDevice("sim-locked-2", 65, true), ownDevice("sim-good", 65)}));
    z60test::FakePrompter prompter;
    TraceWindow window;
    // Twice: the attribute record starts empty for every enumeration, and a
    // failed query shows the previous interface's identifiers.
    for (int round = 0; round < 2; ++round) {
        window.lines.clear();
        EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
        // The two refused devices and the one with oversize reports are passed over, and the last
        // device is used.
        EXPECT_EQ(hidTransport().HidDevicePath, QStringLiteral("sim-good"));
        const QStringList& l = window.lines;
        EXPECT_TRUE(l.contains(QStringLiteral("  Report lengths 129/129 bytes exceed 65 bytes: device not used.")));
        // Each of the two devices that refuse to open traces an invalid handle and a failed
        // attribute query.
        EXPECT_EQ(l.count(QStringLiteral("  Returned handle: FFFFFFFFh")), 2);
        EXPECT_EQ(l.count(QStringLiteral("  Error in filling HIDD_ATTRIBUTES structure.")), 2);
        EXPECT_EQ(l.filter(QStringLiteral("  Vendor ID: ")),
                  QStringList({"  Vendor ID: 0", "  Vendor ID: 23D8", "  Vendor ID: 23D8", "  Vendor ID: 23D8"}));
        EXPECT_EQ(l.filter(QStringLiteral("  Product ID: ")),
                  QStringList({"  Product ID: 0", "  Product ID: 286", "  Product ID: 286", "  Product ID: 286"}));
        EXPECT_EQ(l.count(QStringLiteral("  设备找到了！")), 1);
    }
    // Plain TEST, not the fixture, so the transport and the program variables are cleaned up by
    // hand.
    HidDisconnect(&window);
    hidTransport().reset();
    resetProgramVariables();
}
