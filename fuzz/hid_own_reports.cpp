// The program's own HID transport on 65-byte reports: discovery
// (FindHidDevice), a frame's transfer with its acknowledgement and reply
// reassembly (transferFrame), the cancel report (sendCancel) and single
// reads (ReadHidReport), from a fake device with the program's identifiers.
//
// Input:
//   byte 0       the devices listed before the reader: bit 0 one with the
//                program's identifiers and 128-byte reports, bit 1 one with
//                the program's identifiers that refuses to open, bit 2 the
//                library's reader; bit 3 the reader itself refuses to open
//   byte 1       number of the report write that fails (from 1; 0: none)
//   byte 2       number of calls, 1 to 8 (value % 8 + 1), then for each call
//     byte       0 transferFrame, 1 sendCancel, 2 ReadHidReport,
//                3 FindHidDevice again, 4 transferFrame that sends a cancel
//                between the frame and its acknowledgement (value % 5)
//     2 bytes    frame image length, big-endian, modulo 1100 (below 3 or
//                above 1025 the transport refuses the image)
//   the rest     the reader's input reports, read by read (see fake_hid.h)
#include "exchange/hid_transport.h"
#include "fake_hid.h"
#include "fuzz_input.h"
#include "main/program_variables.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

using namespace z60app;

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// Keeps the last lines of the trace (bounded) and counts them all.
class BoundedTrace : public HidTraceSink {
public:
    void addTraceLine(const QString& line) override {
        if (lines_.size() >= 256)
            lines_.removeFirst();
        lines_ << line;
        ++total_;
    }
    void clearTrace() override { lines_.clear(); }
    int traceLineCount() const override { return int(lines_.size()); }
    QString recordLimitText() const override { return QStringLiteral("3"); }
    void setReaderLabel(const QString& text) override { label_ = text; }
    void setBytesSent(const QString& text) override { sent_ = text; }
    void setBytesReceived(const QString& text) override { received_ = text; }

private:
    QStringList lines_;
    size_t total_ = 0;
    QString label_, sent_, received_;
};

// No box is shown: the transport steps fuzzed here ask nothing, and if one
// did, it would be answered at once.
class SilentPrompter : public Prompter {
public:
    Answer show(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
};

z60::hid::DeviceInfo device(const char* path, uint16_t vid, uint16_t pid, int len) {
    return z60fuzz::hidDevice(path, vid, pid, len, len);
}

// F2 LEN 'C' CM PM data, two CRC places: a command frame of n bytes.
std::vector<uint8_t> frameImage(size_t n) {
    std::vector<uint8_t> image(n, 0x5A);
    const size_t len = n >= 5 ? n - 5 : 0;
    const uint8_t head[] = {0xF2, uint8_t(len >> 8), uint8_t(len), 'C', 0x31, 0x30};
    std::copy(head, head + std::min(n, sizeof head), image.begin());
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_hid_own_reports";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static SilentPrompter prompter;
    setPrompter(&prompter);
    z60fuzz::useFakeBackend();
    // First use of the transport, the app state and the system texts.
    hidTransport().reset();
    resetProgramVariables();
    (void)HidTransport::FormatSystemMessage(5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    z60fuzz::FakeHid& fake = z60fuzz::FakeHid::fresh();
    resetProgramVariables();
    HidTransport& hid = hidTransport();
    hid.reset();

    const uint16_t vid = z60::hid::ownVendorId(), pid = z60::hid::ownProductId();
    const uint8_t setup = in.byte();
    if (setup & 1)
        fake.devices.push_back(device("wide", vid, pid, 128));
    if (setup & 2) {
        fake.devices.push_back(device("locked", vid, pid, 65));
        fake.refused.push_back("locked");
    }
    if (setup & 4)
        fake.devices.push_back(device("library", z60::hid::libraryVendorId(), z60::hid::libraryProductId(), 64));
    fake.devices.push_back(device("reader", vid, pid, kHidReportSize));
    if (setup & 8)
        fake.refused.push_back("reader");
    fake.failWrite = in.byte();
    const size_t calls = in.byte() % 8 + 1;
    const std::vector<uint8_t> plan = in.take(3 * calls);
    fake.reports = &in;

    BoundedTrace trace;
    const int32_t found = hid.FindHidDevice(&trace);
    check((found > 0) == !(setup & 8));

    for (size_t i = 0; i + 2 < plan.size(); i += 3) {
        const size_t imageLen = size_t((plan[i + 1] << 8) | plan[i + 2]) % 1100;
        switch (plan[i] % 5) {
        case 0:
        case 4: {
            std::vector<uint8_t> image = frameImage(imageLen);
            Reply reply;
            std::function<void()> afterSend;
            if (plan[i] % 5 == 4)
                afterSend = [&] { hid.sendCancel(&trace); };
            try {
                const HidTransferOutcome outcome = hid.transferFrame(image, reply, &trace, afterSend);
                check(imageLen >= 3 && imageLen <= 1025);
                if (outcome == HidTransferOutcome::Replied)
                    check(reply.body.size() <= 1019);
                else
                    check(reply.body.empty());
            } catch (const DataError&) {
                check(imageLen < 3 || imageLen > 1025);  // refused before anything is sent
            }
            break;
        }
        case 1:
            hid.sendCancel(&trace);
            break;
        case 2:
            hid.ReadHidReport(&trace);
            break;
        default:
            hid.FindHidDevice(&trace);
            break;
        }
    }

    fake.reports = nullptr;
    hid.reset();
    resetProgramVariables();
    return 0;
}
