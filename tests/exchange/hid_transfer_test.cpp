// HidTransport::transferFrame and sendCancel on their own, against the
// simulator's HID socket: what HidExecuteCommand's tests cannot tell apart
// (the outcome of each kind of failure, when afterSend runs, the reports
// each way, what a cancel sends and reads).
#include "echo_command.h"
#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "main/program_variables.h"
#include "qt_fakes.h"
#include "sim_env.h"
#include "trace_lines.h"

#include <gtest/gtest.h>

#include <optional>

using namespace z60app;
using z60test::echoImage;

namespace {

const std::string kOwnPath = "sim-hid-1";
const QString kWritten = QStringLiteral(" NumberOfBytesWritten = 65");
const QString kWaiting = QStringLiteral("waiting for ReadFile");

class HidTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramVariables();
        hidTransport().reset();
        hidTransport().readTimeoutMs = 300;
        z60test::installEcho(reader.sim);
        reconnect();
    }
    void TearDown() override {
        HidDisconnect(nullptr);
        hidTransport().reset();
        resetProgramVariables();
    }
    // A fresh discovery: reports still queued from an earlier frame go with
    // the old connection.
    void reconnect() {
        ASSERT_EQ(HidConnect(nullptr), HidConnectResult::Found);
        reader.sim.clearHidRx();
        trace.lines.clear();
    }
    // transferFrame, noting the trace's writes and reads when afterSend runs.
    HidTransferOutcome transfer(std::vector<uint8_t>& image, Reply& reply) {
        afterSendCalls = 0;
        return hidTransport().transferFrame(image, reply, &trace, [this] {
            ++afterSendCalls;
            writesAtAfterSend = trace.count(kWritten);
            readsAtAfterSend = trace.count(kWaiting);
        });
    }
    z60test::SimReader reader;
    z60test::FakePrompter prompter;
    z60test::TraceLines<> trace;
    int afterSendCalls = 0, writesAtAfterSend = -1, readsAtAfterSend = -1;
};

} // namespace

TEST_F(HidTransferTest, ReportsEachWayWithAfterSendBetween) {
    // Echo frames: the reply frame is two bytes longer than the command's.
    const struct {
        size_t frame;
        int sent, replyReports;
    } cases[] = {
        {62, 1, 1},  // reply of 64 bytes
        {63, 1, 2},  // reply of 65
        {64, 1, 2},
        {65, 2, 2},
        {127, 2, 3},  // reply of 129
        {129, 3, 3},
    };
    for (const auto& c : cases) {
        reconnect();
        std::vector<uint8_t> image = echoImage(c.frame);
        Reply reply;
        ASSERT_EQ(transfer(image, reply), HidTransferOutcome::Replied) << c.frame;
        EXPECT_EQ(afterSendCalls, 1) << c.frame;
        EXPECT_EQ(writesAtAfterSend, c.sent) << c.frame;  // the whole frame is out
        EXPECT_EQ(readsAtAfterSend, 0) << c.frame;        // nothing read yet
        EXPECT_EQ(trace.count(kWaiting), 1 + c.replyReports) << c.frame;
        EXPECT_EQ(trace.count(kWritten), c.sent + 1) << c.frame;  // and the host's acknowledgement
        EXPECT_EQ(reply.len(), int(c.frame) - 1) << c.frame;
        EXPECT_EQ(reply.data(), std::vector<uint8_t>(image.begin() + 6, image.end() - 2)) << c.frame;
        // The reader has had the frame's reports; the host's acknowledgement may still be on its way.
        const size_t rx = reader.sim.hidRx(kOwnPath).size();
        EXPECT_TRUE(rx == size_t(c.sent) || rx == size_t(c.sent) + 1) << c.frame << ": " << rx;
    }
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(HidTransferTest, NoAcknowledgementLeavesReplyAndReaderToTheCaller) {
    // Any first report but the ACK is none, a garbled ACK (86h) as well as the
    // NAK; the vanished reader stays last for the trace check after the loop.
    for (z60sim::Fault fault :
         {z60sim::Fault::Silence, z60sim::Fault::Nak, z60sim::Fault::HidBadAck, z60sim::Fault::HidVanish}) {
        reconnect();
        // An acknowledgement left in the input report from before is not
        // taken for the answer to this frame.
        hidTransport().InputReport[1] = 0x06;
        reader.sim.armFault(fault);
        std::vector<uint8_t> image = echoImage(20);
        Reply reply;
        reply.body = {7};
        EXPECT_EQ(transfer(image, reply), HidTransferOutcome::NoAck) << int(fault);
        EXPECT_EQ(afterSendCalls, 1);
        EXPECT_EQ(reply.body, std::vector<uint8_t>{7});
        EXPECT_EQ(trace.count(kWaiting), 1);  // one read, no host acknowledgement
        EXPECT_EQ(trace.count(kWritten), 1);
        EXPECT_NE(appState().HidOpenResult, 0);  // dropping the reader is the caller's
    }
    EXPECT_TRUE(trace.lines.contains(QStringLiteral("Readfile undefined error")));  // the vanished reader
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(HidTransferTest, ReplyThatFailsItsChecksIsReplyFailed) {
    const struct {
        const char* name;
        std::optional<z60sim::Fault> fault;
        size_t frame;
        bool hostAck;
        const char* traced;
    } cases[] = {
        {"damaged CRC", z60sim::Fault::BadCrc, 20, true, "  Reply CRC error: reply refused"},
        {"report missing", z60sim::Fault::HidMissingReport, 70, false, "************ReadFile timeout*************"},
        {"LEN 1020", std::nullopt, 1015 + 8, false, "  Reply length 1020 above 1019: reply refused"},
    };
    for (const auto& c : cases) {
        reconnect();
        if (c.fault) reader.sim.armFault(*c.fault);
        std::vector<uint8_t> image = echoImage(c.frame);
        Reply reply;
        reply.body = {7};
        EXPECT_EQ(transfer(image, reply), HidTransferOutcome::ReplyFailed) << c.name;
        EXPECT_EQ(reply.body, std::vector<uint8_t>{7}) << c.name;
        EXPECT_TRUE(trace.lines.contains(QString::fromLatin1(c.traced))) << c.name;
        const int sent = int((c.frame + 63) / 64);
        EXPECT_EQ(trace.count(kWritten), sent + (c.hostAck ? 1 : 0)) << c.name;
        EXPECT_EQ(appState().HidDeviceFound, -1) << c.name;
    }
}

TEST_F(HidTransferTest, ImageOutsideTheFrameBufferIsRefusedBeforeSending) {
    for (size_t n : {size_t(2), size_t(1026)}) {
        std::vector<uint8_t> image(n, 0x00);
        image[0] = 0xF2;
        Reply reply;
        EXPECT_THROW(transfer(image, reply), DataError) << n;
        EXPECT_EQ(afterSendCalls, 0) << n;
    }
    EXPECT_TRUE(trace.lines.isEmpty());
    EXPECT_TRUE(reader.sim.hidRx(kOwnPath).empty());
}

TEST_F(HidTransferTest, CancelSendsTheCancelReportAndReadsOnce) {
    hidTransport().sendCancel(&trace);
    std::vector<uint8_t> cancel(65, 0xFF);
    cancel[0] = 0x00;
    cancel[1] = 0x10;
    cancel[2] = 0x04;
    EXPECT_EQ(reader.sim.hidRx(kOwnPath), std::vector<std::vector<uint8_t>>{cancel});
    EXPECT_EQ(trace.count(kWritten), 1);
    EXPECT_EQ(trace.count(kWaiting), 1);
    EXPECT_EQ(hidTransport().InputReport[1], 0x06);  // the reader's answer, read and left alone
    // Nothing of the cancel is left over for the next frame.
    std::vector<uint8_t> image = echoImage(20);
    Reply reply;
    EXPECT_EQ(transfer(image, reply), HidTransferOutcome::Replied);
}
