// The program's own HID transport and HidExecuteCommand against the
// simulator's HID socket.
#include "exchange/helpers.h"
#include "exchange/hid_transport.h"
#include "hid_backend.h"
#include "exchange/app_state.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace z60app;

namespace {

const std::string kOwnPath = "sim-hid-1";

struct TraceWindow : HidTraceSink {
    QStringList lines;
    QString limit = QStringLiteral("3");
    QString label, sent, received;
    void addTraceLine(const QString& line) override { lines << line; }
    void clearTrace() override { lines.clear(); }
    int traceLineCount() const override { return int(lines.size()); }
    QString recordLimitText() const override { return limit; }
    void setReaderLabel(const QString& text) override { label = text; }
    void setBytesSent(const QString& text) override { sent = text; }
    void setBytesReceived(const QString& text) override { received = text; }
};

// Echo: the reply carries the command's data back (reply frame = data + 10).
void installEcho(z60sim::Simulator& sim) {
    sim.withModel([](z60sim::ReaderModel& m) {
        m.registerCommand('z', [](z60sim::ReaderModel&, const z60sim::CommandBody& c) {
            return z60sim::ReplyBody::ok(c, c.data);
        });
    });
}

std::vector<uint8_t> echoImage(size_t frameBytes) {
    std::vector<uint8_t> data(frameBytes - 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    return buildFrameImage('z', '1', data);
}

// The reports a frame of n bytes is sent in.
std::vector<std::vector<uint8_t>> expectedReports(const std::vector<uint8_t>& frame) {
    std::vector<std::vector<uint8_t>> out;
    for (size_t off = 0; off < frame.size(); off += 64) {
        std::vector<uint8_t> r(65, 0xFF);
        r[0] = 0;
        const size_t n = std::min<size_t>(64, frame.size() - off);
        std::copy_n(frame.begin() + long(off), n, r.begin() + 1);
        out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> ackReport() {
    std::vector<uint8_t> r(65, 0xFF);
    r[0] = 0;
    r[1] = 0x06;
    return r;
}

// The reports the simulator has received from the reader's path, once it
// holds `count` of them (the host's last report may still be on its way).
std::vector<std::vector<uint8_t>> receivedReports(z60sim::Simulator& sim, size_t count) {
    auto rx = sim.hidRx(kOwnPath);
    for (int i = 0; i < 400 && rx.size() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rx = sim.hidRx(kOwnPath);
    }
    return rx;
}

class HidExchangeTest : public ::testing::Test {
protected:
    explicit HidExchangeTest(z60sim::SimOptions opts = {}) : reader(std::move(opts)) {}
    void SetUp() override {
        resetAppState();
        hidTransport().reset();
        hidTransport().readTimeoutMs = 300;
        installEcho(reader.sim);
    }
    void TearDown() override {
        HidDisconnect(nullptr);
        hidTransport().reset();
        resetAppState();
    }
    int status(Reply& reply) {
        std::vector<uint8_t> image = buildFrameImage('1', '1');
        return HidExecuteCommand(image, reply, &window);
    }
    z60test::SimReader reader;
    z60test::FakePrompter prompter;
    TraceWindow window;
};

} // namespace

TEST_F(HidExchangeTest, FramesAreCutIntoReportsExactly) {
    for (size_t n : {8u, 64u, 65u, 129u}) {
        reader.sim.clearHidRx();
        std::vector<uint8_t> image = n == 8 ? buildFrameImage('1', '1') : echoImage(n);
        Reply reply;
        ASSERT_EQ(HidExecuteCommand(image, reply, &window), 0) << n;
        ASSERT_EQ(image.size(), n);
        const int32_t crc = CrcOfBytes(image, int(n) - 2);
        EXPECT_EQ(image[n - 2], crc >> 8);
        EXPECT_EQ(image[n - 1], crc & 0xFF);
        if (n == 8) {
            EXPECT_EQ(image[6], 0xD5);
            EXPECT_EQ(image[7], 0x0B);
        }
        auto expected = expectedReports(image);
        EXPECT_EQ(expected.size(), (n + 63) / 64);
        expected.push_back(ackReport());  // the host's acknowledgement of the reply
        EXPECT_EQ(receivedReports(reader.sim, expected.size()), expected) << n;
        if (n != 8) {
            // The echo's reply body: P z 1 0 0 data; length = LEN + 2, no CRC after it.
            EXPECT_EQ(reply.len(), int(n - 8 + 5 + 2)) << n;
            EXPECT_EQ(reply.data(), std::vector<uint8_t>(image.begin() + 6, image.end() - 2));
            EXPECT_EQ(reply.at(reply.body.size()), 0);
        }
    }
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(window.label, QStringLiteral("ORV-Z60连接成功"));
}

TEST_F(HidExchangeTest, ShortestReplyAndTwoReportReplies) {
    // Reply frame of 10 (one report), 64 (one report), 65 and 70 (two reports).
    for (size_t replyFrame : {10u, 64u, 65u, 70u}) {
        std::vector<uint8_t> image = echoImage(replyFrame - 2);
        Reply reply;
        ASSERT_EQ(HidExecuteCommand(image, reply, &window), 0) << replyFrame;
        EXPECT_EQ(reply.len(), int(replyFrame - 3));
        EXPECT_EQ(reply.body.size(), replyFrame - 5);
    }
    Reply shortest;
    EXPECT_EQ(status(shortest), 0);
    EXPECT_EQ(shortest.body.size(), 6u);
}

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
        "  Input Report Byte Length: 65",
        "  Output Report Byte Length: 65",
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
    for (const QString& want : inOrder) {
        const qsizetype found = l.indexOf(want, at);
        ASSERT_GE(found, 0) << "missing after line " << at << ": " << want.toStdString();
        at = found + 1;
    }
    EXPECT_EQ(l.last(), QString());
    EXPECT_EQ(l.indexOf("  Result = Success"), 2);
    const QRegularExpression header(
        QStringLiteral("^=================================第 1 命令开始 \\(.+ \\)=============================$"));
    EXPECT_EQ(l.filter(header).size(), 1);
    // The reader's acknowledgement and the host's one; the hidden box keeps the last row.
    const QString ackRow = QStringLiteral(" 00 06") + QStringLiteral(" FF").repeated(31) + QLatin1Char(' ');
    EXPECT_EQ(l.count(ackRow), 2);
    EXPECT_EQ(window.sent, QStringLiteral(" FF").repeated(32) + QLatin1Char(' '));
    EXPECT_EQ(l.filter(QStringLiteral("  Device pathname: ")).size(), 2);
}

TEST_F(HidExchangeTest, TraceCounterClearsTheListAtTheLimit) {
    QStringList headers;
    for (int i = 1; i <= 4; ++i) {
        Reply reply;
        ASSERT_EQ(status(reply), 0);
        headers << window.lines.filter(QStringLiteral("命令开始")).last();
        EXPECT_EQ(appState().HidCommandCounter, i == 4 ? 1 : i);
    }
    // The fourth command cleared the list (its discovery trace too) and is number 1.
    EXPECT_TRUE(window.lines.first().startsWith(QStringLiteral("=================================第 1 命令开始")));
    EXPECT_TRUE(headers[2].contains(QStringLiteral("第 3 命令开始")));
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
        EXPECT_FALSE(hidTransport().deviceOpen());
        EXPECT_EQ(window.lines.last(), QString());
    }
    // A timed-out read is told apart: the previous report is not taken for an ack.
    EXPECT_TRUE(window.lines.contains(QStringLiteral("************ReadFile timeout*************")));
    // The next command finds the reader again.
    prompter.clear();
    Reply reply;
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
    EXPECT_EQ(appState().HidDeviceFound, -1);
    // The next command goes through; between the two commands the host sent
    // no acknowledgement of the reply that never came.
    EXPECT_EQ(status(reply), 0);
    const auto rx = receivedReports(reader.sim, 3);
    ASSERT_EQ(rx.size(), 3u);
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
    EXPECT_EQ(rx.back(), ackReport());  // the framing's acknowledgement, nothing invented
    EXPECT_EQ(status(reply), 0);
}

TEST_F(HidExchangeTest, FailedReadKeepsTheResultUntilDisconnect) {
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
    unplug.join();
    hidTransport().readTimeoutMs = 300;
    EXPECT_TRUE(window.lines.contains(QStringLiteral("Readfile undefined error")));
    EXPECT_EQ(appState().HidDeviceFound, 0);
    EXPECT_NE(appState().HidOpenResult, 0);
    EXPECT_TRUE(prompter.boxes.empty());

    reader.sim.setHidPresent(kOwnPath, true);
    // Commands are refused without a discovery, connect refuses too.
    const qsizetype before = window.lines.size();
    EXPECT_EQ(status(reply), -1);
    EXPECT_EQ(window.lines.size(), before);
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
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    EXPECT_EQ(status(reply), 0);
}

TEST_F(HidExchangeTest, ConnectTwiceAndDisconnectWithoutConnection) {
    HidDisconnect(&window);
    EXPECT_TRUE(window.label.isEmpty());
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    EXPECT_EQ(HidConnect(&window), HidConnectResult::Found);
    EXPECT_EQ(window.label, QStringLiteral("ORV-Z60连接成功"));
    EXPECT_EQ(appState().HidDeviceFound, -1);
    EXPECT_GT(appState().HidOpenResult, 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

// The simulator runs in this process: its side of a closed connection goes
// a moment later, so the count is read once it stops moving.
int settledDescriptorCount() {
    int last = z60test::openDescriptorCount();
    for (int stable = 0, i = 0; stable < 3 && i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = z60test::openDescriptorCount();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return last;
}

TEST_F(HidExchangeTest, DescriptorCountStaysFlat) {
    Reply reply;
    ASSERT_EQ(status(reply), 0);
    const int before = settledDescriptorCount();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(status(reply), 0);
        if (i % 10 == 0) HidConnect(&window);
    }
    EXPECT_EQ(settledDescriptorCount(), before);
    HidDisconnect(&window);
    EXPECT_LE(settledDescriptorCount(), before - 2);  // the read and the write handle are gone
}

TEST(HidReports, ControlReportsAndRefusedRead) {
    resetAppState();
    HidTransport& hid = hidTransport();
    hid.reset();
    hid.BuildAckReport();
    hid.BuildCancelReport();
    EXPECT_EQ(hid.OutputReport[0], 0x00);
    EXPECT_EQ(hid.OutputReport[1], 0x10);
    EXPECT_EQ(hid.OutputReport[2], 0x04);
    for (size_t i = 3; i < hid.OutputReport.size(); ++i) EXPECT_EQ(hid.OutputReport[i], 0xFF);

    TraceWindow window;
    EXPECT_EQ(hid.ReadHidReport(&window), HidReadOutcome::Refused);
    EXPECT_EQ(window.lines, QStringList{QStringLiteral("读出失败请先联接")});
}

namespace {

z60sim::SimOptions onlyDevices(std::vector<z60sim::HidDeviceSpec> devs) {
    z60sim::SimOptions o;
    o.serial = false;
    o.hidDevices = std::move(devs);
    return o;
}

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
    resetAppState();
    hidTransport().reset();
    z60test::PortEnv env;  // the HID socket names nothing
    z60test::FakePrompter prompter;
    TraceWindow window;
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(HidExecuteCommand(image, reply, &window), -1);
    const QString nothing = HidTransport::FormatSystemMessage(ENOENT);
    EXPECT_EQ(window.lines,
              (QStringList{"", "GetHidGuid", "  Result = Success",
                           "  系统返回的 GUID号： 4D1E55B2-F16F-11CF-88 CB 00 11 11 00 00 30 ", "",
                           "SetupDiClassDevs（找所有HID设备）", "  Result = Success", "", "SetupDiEnumDeviceInterfaces",
                           "  Result = " + nothing, "", "DestroyDeviceInfoList（释放资源）", "  Result = Success",
                           " Device not found."}));
    EXPECT_EQ(window.label, QStringLiteral("没有找到ORV-Z60"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("请先连接读写器"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_EQ(HidConnect(&window), HidConnectResult::NotFound);
    EXPECT_EQ(window.label, QStringLiteral("没有找到 ORV-Z60"));
    EXPECT_EQ(appState().HidOpenResult, 0);
}

TEST(HidDiscovery, OversizeReportsAndRefusedOpenAreSkipped) {
    resetAppState();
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
        EXPECT_EQ(hidTransport().HidDevicePath, QStringLiteral("sim-good"));
        const QStringList& l = window.lines;
        EXPECT_TRUE(l.contains(QStringLiteral("  Report lengths 129/129 bytes exceed 65 bytes: device not used.")));
        EXPECT_EQ(l.count(QStringLiteral("  Returned handle: FFFFFFFFh")), 2);
        EXPECT_EQ(l.count(QStringLiteral("  Error in filling HIDD_ATTRIBUTES structure.")), 2);
        EXPECT_EQ(l.filter(QStringLiteral("  Vendor ID: ")),
                  QStringList({"  Vendor ID: 0", "  Vendor ID: 23D8", "  Vendor ID: 23D8", "  Vendor ID: 23D8"}));
        EXPECT_EQ(l.filter(QStringLiteral("  Product ID: ")),
                  QStringList({"  Product ID: 0", "  Product ID: 286", "  Product ID: 286", "  Product ID: 286"}));
        EXPECT_EQ(l.count(QStringLiteral("  设备找到了！")), 1);
    }
    HidDisconnect(&window);
    hidTransport().reset();
    resetAppState();
}
