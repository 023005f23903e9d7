// The own HID transport when the device refuses a report: the exchange ends
// at once instead of waiting for an answer that cannot come. The fake
// device's reads take the fake clock forward by the time they wait, so a
// wait shows as time passed without any real time passing.
#include "exchange/app_state.h"
#include "exchange/helpers.h"
#include "exchange/hid_transport.h"
#include "main/program_variables.h"
#include "hid_backend.h"
#include "qt_fakes.h"
#include "trace_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>

using namespace z60app;

namespace {

// What the fake reader does; one for the test, reached from its devices.
struct FakeReader {
    z60test::FakeClock* clock = nullptr;
    std::deque<std::vector<uint8_t>> replies;  // input reports, one per read
    int failWrite = 0;                         // the write numbered so (from 1) fails
    int writes = 0;
    int reads = 0;
};
FakeReader* fakeReader = nullptr;

class FakeDevice : public z60::hid::Device {
public:
    z60::hid::ReadStatus readReport(std::vector<uint8_t>& report, int timeoutMs, int*) override {
        FakeReader& r = *fakeReader;
        ++r.reads;
        if (r.replies.empty()) {
            r.clock->tick += uint32_t(timeoutMs);  // waited the whole time for nothing
            return z60::hid::ReadStatus::Timeout;
        }
        report = r.replies.front();
        r.replies.pop_front();
        return z60::hid::ReadStatus::Ok;
    }
    bool writeReport(const std::vector<uint8_t>&, int, int* sysError) override {
        FakeReader& r = *fakeReader;
        if (++r.writes != r.failWrite) return true;
        if (sysError) *sysError = ENODEV;
        return false;
    }
    int inputReportLength() const override { return kHidReportSize; }
    int outputReportLength() const override { return kHidReportSize; }
    void close() override {}
};

class FakeBackend : public z60::hid::Backend {
public:
    std::vector<z60::hid::DeviceInfo> enumerate(int* sysError) override {
        if (sysError) *sysError = 0;
        z60::hid::DeviceInfo d;
        d.path = "fake-hid-0";
        d.vendorId = z60::hid::ownVendorId();
        d.productId = z60::hid::ownProductId();
        d.usagePage = 0xFF00;
        d.usage = 0x01;
        d.inputReportLength = d.outputReportLength = kHidReportSize;
        return {d};
    }
    std::unique_ptr<z60::hid::Device> open(const std::string&, int*) override {
        return std::make_unique<FakeDevice>();
    }
    const char* name() const override { return "fake"; }
};

// One report: the report id, up to 64 bytes, 0xFF after them.
std::vector<uint8_t> report(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> r(kHidReportSize, 0xFF);
    r[0] = 0;
    std::copy(bytes.begin(), bytes.end(), r.begin() + 1);
    return r;
}

// The reader's acknowledgement and its positive reply to the status command.
std::deque<std::vector<uint8_t>> ackAndReply() {
    std::vector<uint8_t> frame = {0xF2, 0x00, 0x05, 'P', '1', '1', '0', '0'};
    const int32_t crc = CrcOfBytes(frame, int(frame.size()));
    frame.push_back(uint8_t(crc >> 8));
    frame.push_back(uint8_t(crc & 0xFF));
    return {report({0x06}), report(frame)};
}

const QString kNotWritten = QStringLiteral(" NumberOfBytesWritten = 0");

class HidWriteFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeReader = &reader;
        reader.clock = &clock;
        z60::hid::setBackendFactory([] { return std::make_unique<FakeBackend>(); });
        resetProgramVariables();
        hidTransport().reset();
    }
    void TearDown() override {
        HidDisconnect(nullptr);
        hidTransport().reset();
        resetProgramVariables();
        z60::hid::setBackendFactory({});
        fakeReader = nullptr;
    }
    // A fresh reader that fails its write numbered `failWrite`.
    void freshReader(int failWrite, std::deque<std::vector<uint8_t>> replies = {}) {
        HidDisconnect(nullptr);
        reader.replies = std::move(replies);
        reader.failWrite = failWrite;
        reader.writes = reader.reads = 0;
        clock.tick = 0;
        trace.lines.clear();
        prompter.clear();
    }
    // The trace block of the failed write: the system's text for its error.
    bool tracesTheFailedWrite() const {
        const QString result = QStringLiteral("  Result = ") + QString::fromLocal8Bit(std::strerror(ENODEV));
        for (qsizetype i = 1; i + 1 < trace.lines.size(); ++i)
            if (trace.lines[i] == QStringLiteral("WriteFile") && trace.lines[i + 1] == result) return true;
        return false;
    }
    FakeReader reader;
    z60test::FakeClock clock;
    z60test::FakePrompter prompter;
    z60test::TraceLines<> trace;
};

} // namespace

TEST_F(HidWriteFailureTest, FailedWriteEndsTheCommandAtOnceAsALostReader) {
    const struct {
        const char* name;
        size_t frame;  // bytes of the command frame
        int failWrite;
        bool answers;  // the reader acknowledges and replies (it had the frame)
        int writes;    // reports handed to the device, the failed one included
        int reads;
    } cases[] = {
        {"the frame's only report", 8, 1, false, 1, 0},
        {"the second of three reports", 129, 2, false, 2, 0},
        {"the host's acknowledgement of the reply", 8, 2, true, 2, 2},
    };
    for (const auto& c : cases) {
        freshReader(c.failWrite, c.answers ? ackAndReply() : std::deque<std::vector<uint8_t>>{});
        std::vector<uint8_t> image = buildFrameImage('1', '1', std::vector<uint8_t>(c.frame - 8, '0'));
        Reply reply;
        reply.body = {7};
        EXPECT_EQ(HidExecuteCommand(image, reply, &trace), -1) << c.name;
        EXPECT_EQ(clock.tick, 0u) << c.name;  // no read waited for an answer
        EXPECT_EQ(reader.writes, c.writes) << c.name;
        EXPECT_EQ(reader.reads, c.reads) << c.name;
        EXPECT_EQ(reply.body, std::vector<uint8_t>{7}) << c.name;
        EXPECT_TRUE(tracesTheFailedWrite()) << c.name;
        EXPECT_EQ(trace.count(kNotWritten), 1) << c.name;
        EXPECT_TRUE(trace.lines.contains(QStringLiteral("  Report not written: exchange ended"))) << c.name;
        EXPECT_EQ(trace.lines.last(), QString()) << c.name;  // the trace is closed as always
        ASSERT_EQ(prompter.boxes.size(), 1u) << c.name;
        EXPECT_EQ(prompter.last().text,
                  QStringLiteral("Communication error, serial port was closed\r\nOpen serial port again and contiune"));
        EXPECT_EQ(prompter.last().title, QStringLiteral("Infomation"));
        EXPECT_EQ(prompter.last().icon, Icon::Information);
        EXPECT_EQ(trace.label, QStringLiteral("ORV-Z60 己经断开")) << c.name;
        EXPECT_EQ(appState().HidDeviceFound, 0) << c.name;
        EXPECT_FALSE(hidTransport().deviceOpen()) << c.name;
    }

    // Every write going through, the same fake reader answers.
    freshReader(0, ackAndReply());
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(HidExecuteCommand(image, reply, &trace), 0);
    EXPECT_EQ(reply.body, (std::vector<uint8_t>{'P', '1', '1', '0', '0'}));
    EXPECT_EQ(clock.tick, 0u);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(HidWriteFailureTest, CancelThatCannotBeWrittenReadsNothing) {
    freshReader(1);
    ASSERT_EQ(HidConnect(nullptr), HidConnectResult::Found);
    hidTransport().sendCancel(&trace);
    EXPECT_EQ(reader.reads, 0);
    EXPECT_EQ(clock.tick, 0u);
    EXPECT_TRUE(tracesTheFailedWrite());

    // Written, the cancel waits for the reader's answer as before.
    freshReader(0);
    ASSERT_EQ(HidConnect(nullptr), HidConnectResult::Found);
    hidTransport().sendCancel(&trace);
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(clock.tick, uint32_t(hidTransport().readTimeoutMs));
}
