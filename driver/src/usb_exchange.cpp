// USB command exchange in two framings:
//  - USB_ExeCommand: length, 'C', codes and data in 64-byte reports whose
//    byte 0 is 0xFF while another report follows and 0x04 for the last; no
//    CRC, no acknowledgement.
//  - USB_ICCardTransmit: the whole frame with its CRC in reports of byte 0
//    0x00, acknowledgement reports both ways.
#include "internal.h"
#include "orv_z60n.h"

#include <cstring>

namespace orv {

namespace {

constexpr size_t kChunk = kReportLength - 1;   // message bytes per report
constexpr size_t kAssembly = 16 * kChunk;      // 1008 bytes of reply

// How a message travels in reports: byte 0 of every report but the last, and
// of the last; what fills the last report after the message's end; whether a
// message that fills its reports exactly is followed by a report carrying
// none of it.
struct Framing {
    uint8_t more, last, fill;
    bool emptyLastAfterExact;
};
constexpr Framing kExeFraming{0xFF, 0x04, 0x00, true};
constexpr Framing kFramedFraming{0x00, 0x00, 0xFF, false};

int32_t sendReports(int32_t handle, const uint8_t* msg, size_t n, const Framing& f) {
    uint8_t report[kReportLength];
    for (size_t sent = 0;; sent += kChunk) {
        const size_t left = n - sent;
        const bool last = f.emptyLastAfterExact ? left < kChunk : left <= kChunk;
        const size_t take = last ? left : kChunk;
        std::memset(report, f.fill, sizeof report);
        report[0] = last ? f.last : f.more;
        std::memcpy(report + 1, msg + sent, take);
        if (writeReport(handle, report) != 0)
            return -1;
        if (last)
            return 0;
    }
}

void controlReport(uint8_t code, uint8_t* report) {
    std::memset(report, 0xFF, kReportLength);
    report[0] = 0x00;
    report[1] = code;
}

// Collects a reply message whose first report is `first`: bytes 1 to 63 of
// each report. The message's length field sits at lenAt in it and counts
// everything but `overhead` bytes. A message longer than the assembly holds
// is read to its end and dropped (ReType 0x10), so that its rest is not taken
// for the next reply.
int32_t collectReply(int32_t handle, const uint8_t* first, size_t lenAt, size_t overhead, uint8_t* assembly,
                     uint8_t* reType) {
    std::memcpy(assembly, first + 1, kChunk);
    const size_t total = static_cast<size_t>(assembly[lenAt]) * 256 + assembly[lenAt + 1] + overhead;
    const bool fits = total <= kAssembly;
    uint8_t in[kReportLength];
    for (size_t collected = kChunk; collected < total; collected += kChunk) {
        std::memset(in, 0, sizeof in);
        if (readReport(handle, in, sizeof in) != 0)
            return -1;
        if (fits)
            std::memcpy(assembly + collected, in + 1, kChunk);
    }
    if (!fits) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    return 0;
}

bool usable(int32_t handle) {
    auto d = findUsb(handle);
    return d && !d->dead.load();
}

// The start common to both framings: a usable handle and a command that fits.
bool mayStart(int32_t handle, int32_t dataLen, uint8_t* reType) {
    if (!usable(handle))
        return false;
    if (dataLen > kMaxDataLen) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return false;
    }
    return true;
}

int32_t exeCommand(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                   uint8_t* reType, Reply& out) {
    if (!mayStart(handle, dataLen, reType))
        return -1;
    const ExchangeTurn turn;
    // The message is the command frame without its start byte and CRC.
    uint8_t frame[kWorkBuffer];
    const size_t frameLen = buildFrame(cm, pm, dataLen, data, frame);
    if (sendReports(handle, frame + 1, frameLen - 3, kExeFraming) != 0)
        return -1;

    uint8_t in[kReportLength] = {};
    if (readReport(handle, in, sizeof in) != 0)
        return -1;
    if (in[0] != 0x04 && in[0] != 0xFF) {
        markDead(handle);
        return -1;
    }
    uint8_t assembly[kAssembly] = {};
    if (collectReply(handle, in, 0, 2, assembly, reType) != 0)
        return -1;
    out.len = assembly[0] * 256 + assembly[1];
    std::memcpy(out.body, assembly + 2, kAssembly - 2);
    if (!isPositiveOrNegative(out.body, out.len)) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    return 0;
}

int32_t framedTransmit(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                       uint8_t* reType, Reply& out) {
    if (!mayStart(handle, dataLen, reType))
        return -1;
    const ExchangeTurn turn;
    uint8_t frame[kWorkBuffer];
    const size_t frameLen = buildFrame(cm, pm, dataLen, data, frame);
    if (sendReports(handle, frame, frameLen, kFramedFraming) != 0)
        return -1;

    uint8_t in[kReportLength] = {};
    if (readReport(handle, in, sizeof in) != 0)
        return -1;
    if (in[1] != kAck) {
        markDead(handle);
        return -1;
    }
    std::memset(in, 0, sizeof in);
    if (readReport(handle, in, sizeof in) != 0)
        return -1;
    uint8_t assembly[kAssembly] = {};
    if (collectReply(handle, in, 1, 5, assembly, reType) != 0)
        return -1;
    const int32_t rlen = assembly[1] * 256 + assembly[2];
    // The reply is answered before its body is looked at: ACK, or NAK when
    // its CRC does not match.
    const bool crcOk = crcMatches(assembly, static_cast<size_t>(rlen) + 3);
    uint8_t report[kReportLength];
    controlReport(crcOk ? kAck : kNak, report);
    if (writeReport(handle, report) != 0)
        return -1;
    out.len = rlen;
    std::memcpy(out.body, assembly + 3, kAssembly - 3);
    if (!crcOk || !isPositiveOrNegative(out.body, out.len)) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    return 0;
}

} // namespace

} // namespace orv

extern "C" ORV_API int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                          const uint8_t* Data, uint8_t* ReType, uint8_t* ST1,
                                          uint8_t* ST0, int32_t* RecLen, uint8_t* RecData) {
    return orv::exeCommandExport(orv::exeCommand, false, handle, CM, PM, DataLen, Data, ReType, ST1, ST0, RecLen,
                                 RecData);
}

extern "C" ORV_API int32_t USB_ICCardTransmit(int32_t handle, int32_t, uint8_t CM, uint8_t PM,
                                              int32_t DataLen, const uint8_t* Data, uint8_t* ReType,
                                              uint8_t* ReCM, uint8_t* RePM, uint8_t* ST1, uint8_t* ST0,
                                              int32_t* RecLen, uint8_t* RecData) {
    return orv::transmitExport(orv::framedTransmit, handle, CM, PM, DataLen, Data, ReType, ReCM, RePM, ST1, ST0, RecLen,
                               RecData);
}
