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

constexpr int kChunk = kReportLength - 1;       // frame bytes per report
constexpr int kAssembly = 16 * kChunk;          // 1008 bytes of reply
constexpr int kMaxExeReply = kAssembly - 2;     // LEN
constexpr int kMaxFramedReply = kAssembly - 5;  // RLEN

struct UsbReply {
    int32_t len = 0;
    uint8_t body[kAssembly] = {};
};

// Reads and drops the reports that follow the first one of a message of
// `total` bytes.
int32_t discardReports(int32_t handle, size_t total) {
    uint8_t in[kReportLength];
    for (size_t collected = kChunk; collected < total; collected += kChunk)
        if (readReport(handle, in, sizeof in) != 0)
            return -1;
    return 0;
}

bool usable(int32_t handle) {
    auto d = findUsb(handle);
    return d && !d->dead.load();
}

int32_t exeCommand(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                   uint8_t* reType, UsbReply& out) {
    if (!usable(handle))
        return -1;
    if (dataLen > kMaxDataLen) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    const size_t n = dataLen > 0 ? static_cast<size_t>(dataLen) : 0;
    const size_t len = n + 3;
    uint8_t p[kWorkBuffer];
    p[0] = static_cast<uint8_t>(len >> 8);
    p[1] = static_cast<uint8_t>(len);
    p[2] = 'C';
    p[3] = cm;
    p[4] = pm;
    if (n)
        std::memcpy(p + 5, data, n);
    const size_t total = len + 2;

    uint8_t report[kReportLength];
    size_t sent = 0;
    while (total - sent >= static_cast<size_t>(kChunk)) {
        report[0] = 0xFF;
        std::memcpy(report + 1, p + sent, kChunk);
        if (writeReport(handle, report) != 0)
            return -1;
        sent += kChunk;
    }
    std::memset(report, 0, sizeof report);
    report[0] = 0x04;
    std::memcpy(report + 1, p + sent, total - sent);
    if (writeReport(handle, report) != 0)
        return -1;

    uint8_t in[kReportLength] = {};
    if (readReport(handle, in, sizeof in) != 0)
        return -1;
    if (in[0] != 0x04 && in[0] != 0xFF) {
        markDead(handle);
        return -1;
    }
    uint8_t assembly[kAssembly] = {};
    std::memcpy(assembly, in + 1, kChunk);
    size_t collected = kChunk;
    const int32_t replyLen = assembly[0] * 256 + assembly[1];
    if (replyLen > kMaxExeReply) {
        // Read the rest of the message without keeping it, so that it is not
        // taken for the reply to the next command.
        if (discardReports(handle, static_cast<size_t>(replyLen) + 2) != 0)
            return -1;
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    while (collected < static_cast<size_t>(replyLen) + 2) {
        std::memset(in, 0, sizeof in);
        if (readReport(handle, in, sizeof in) != 0)
            return -1;
        std::memcpy(assembly + collected, in + 1, kChunk);
        collected += kChunk;
    }
    const uint8_t* body = assembly + 2;
    if (body[0] != 'P' && body[0] != 'N') {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    out.len = replyLen;
    std::memcpy(out.body, body, kAssembly - 2);
    return 0;
}

void controlReport(uint8_t code, uint8_t* report) {
    std::memset(report, 0xFF, kReportLength);
    report[0] = 0x00;
    report[1] = code;
}

int32_t framedTransmit(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                       uint8_t* reType, UsbReply& out) {
    if (!usable(handle))
        return -1;
    if (dataLen > kMaxDataLen) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    uint8_t frame[kWorkBuffer];
    const size_t frameLen = buildFrame(cm, pm, dataLen, data, frame);

    uint8_t report[kReportLength];
    size_t sent = 0;
    while (frameLen - sent > static_cast<size_t>(kChunk)) {
        report[0] = 0x00;
        std::memcpy(report + 1, frame + sent, kChunk);
        if (writeReport(handle, report) != 0)
            return -1;
        sent += kChunk;
    }
    std::memset(report, 0xFF, sizeof report);
    report[0] = 0x00;
    std::memcpy(report + 1, frame + sent, frameLen - sent);
    if (writeReport(handle, report) != 0)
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
    std::memcpy(assembly, in + 1, kChunk);
    size_t collected = kChunk;
    const int32_t rlen = assembly[1] * 256 + assembly[2];
    if (rlen > kMaxFramedReply) {
        if (discardReports(handle, static_cast<size_t>(rlen) + 5) != 0)
            return -1;
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    const size_t whole = static_cast<size_t>(rlen) + 5;
    while (collected < whole) {
        std::memset(in, 0, sizeof in);
        if (readReport(handle, in, sizeof in) != 0)
            return -1;
        std::memcpy(assembly + collected, in + 1, kChunk);
        collected += kChunk;
    }
    const uint16_t crc = crc16(assembly, static_cast<size_t>(rlen) + 3);
    const bool crcOk = assembly[rlen + 3] == static_cast<uint8_t>(crc >> 8) &&
                       assembly[rlen + 4] == static_cast<uint8_t>(crc);
    controlReport(crcOk ? kAck : kNak, report);
    if (writeReport(handle, report) != 0)
        return -1;
    const uint8_t* body = assembly + 3;
    if (!crcOk || (body[0] != 'P' && body[0] != 'N')) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    out.len = rlen;
    std::memcpy(out.body, body, kAssembly - 3);
    return 0;
}

} // namespace

} // namespace orv

extern "C" ORV_API int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                          const uint8_t* Data, uint8_t* ReType, uint8_t* ST1,
                                          uint8_t* ST0, int32_t* RecLen, uint8_t* RecData) {
    orv::UsbReply r;
    if (orv::exeCommand(handle, CM, PM, DataLen, Data, ReType, r) != 0)
        return -1;
    *ReType = r.body[0];
    *ST1 = r.body[3];
    *ST0 = r.body[4];
    *RecLen = r.len;
    std::memcpy(RecData, r.body, static_cast<size_t>(r.len));
    return 0;
}

extern "C" ORV_API int32_t USB_ICCardTransmit(int32_t handle, int32_t, uint8_t CM, uint8_t PM,
                                              int32_t DataLen, const uint8_t* Data, uint8_t* ReType,
                                              uint8_t* ReCM, uint8_t* RePM, uint8_t* ST1, uint8_t* ST0,
                                              int32_t* RecLen, uint8_t* RecData) {
    orv::UsbReply r;
    if (orv::framedTransmit(handle, CM, PM, DataLen, Data, ReType, r) != 0)
        return -1;
    *ReType = r.body[0];
    *ReCM = r.body[1];
    *RePM = r.body[2];
    *ST1 = r.body[3];
    *ST0 = r.body[4];
    if (r.len > 5) {
        *RecLen = r.len - 5;
        std::memcpy(RecData, r.body + 5, static_cast<size_t>(r.len - 5));
    } else {
        *RecLen = 0;
    }
    return 0;
}
