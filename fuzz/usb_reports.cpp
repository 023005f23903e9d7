// The library's USB road: reassembly of 64-byte input reports in both
// framings (USB_ExeCommand's FF/04 reports, USB_ICCardTransmit's framed
// transmit with ACK reports and CRC), and the report exports ReadReport,
// WriteReport and GetDeviceCapabilities, through ORVZ60UOpen on a fake device.
//
// Input:
//   byte 0       the devices listed: bits 0-1 the reader's report lengths
//                (0, 1: 64/64; 2: 8-byte input reports; 3: 65/65, not
//                served), bit 2 another device is listed first, bit 3 the
//                reader refuses to open
//   byte 1       number of the report write that fails (from 1; 0: none)
//   byte 2       number of calls, 1 to 8 (value % 8 + 1), then for each call
//     byte       0 USB_ExeCommand, 1 USB_ICCardTransmit, 2 ReadReport,
//                3 WriteReport, 4 GetDeviceCapabilities, 5 USB_ExeCommand on
//                a handle that was never opened (value % 6)
//     byte       command data length / 4 (0xFF: 1017, one past the limit)
//   the rest     the reader's input reports, read by read (see fake_hid.h)
// The handle is closed after the calls.
#include "fake_hid.h"
#include "fuzz_input.h"
#include "internal.h"
#include "orv_z60n.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kRecDataSize = 1025;  // what the program passes
constexpr uint8_t kUntouched = 0xEE;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkTail(const uint8_t* recData, int32_t recLen, int32_t maxLen) {
    check(recLen >= 0 && recLen <= maxLen);
    for (size_t i = static_cast<size_t>(recLen); i < kRecDataSize; ++i)
        check(recData[i] == kUntouched);
}

z60::hid::DeviceInfo device(const char* path, uint16_t pid, int inLen, int outLen) {
    return z60fuzz::hidDevice(path, z60::hid::libraryVendorId(), pid, inLen, outLen);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    z60fuzz::useFakeBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    z60fuzz::FakeHid& fake = z60fuzz::FakeHid::fresh();

    const uint8_t setup = in.byte();
    static const int kLengths[4][2] = {{64, 64}, {64, 64}, {8, 64}, {65, 65}};
    const int* lengths = kLengths[setup & 3];
    if (setup & 4)
        fake.devices.push_back(device("other", static_cast<uint16_t>(z60::hid::libraryProductId() + 7), 64, 64));
    fake.devices.push_back(device("reader", z60::hid::libraryProductId(), lengths[0], lengths[1]));
    if (setup & 8)
        fake.refused.push_back("reader");
    fake.failWrite = in.byte();
    const size_t calls = in.byte() % 8 + 1;
    const std::vector<uint8_t> plan = in.take(2 * calls);
    fake.reports = &in;

    const int32_t handle = ORVZ60UOpen();
    const bool served = !(setup & 8) && (setup & 3) != 3;
    check(served == (handle > 0));

    static const uint8_t command[orv::kMaxDataLen + 1] = {};
    for (size_t i = 0; i + 1 < plan.size(); i += 2) {
        const int32_t dataLen = plan[i + 1] == 0xFF ? orv::kMaxDataLen + 1 : plan[i + 1] * 4;
        uint8_t reType = kUntouched, reCM = kUntouched, rePM = kUntouched, st1 = kUntouched, st0 = kUntouched;
        int32_t recLen = -7;
        uint8_t recData[kRecDataSize];
        std::memset(recData, kUntouched, sizeof recData);
        int32_t r = 0;
        switch (plan[i] % 6) {
        case 0:
            r = USB_ExeCommand(handle, 0x31, 0x30, dataLen, command, &reType, &st1, &st0, &recLen, recData);
            if (r == 0) {
                check(reType == 'P' || reType == 'N');
                checkTail(recData, recLen, ORV_MAX_USB_REPLY);
            }
            break;
        case 1:
            r = USB_ICCardTransmit(handle, 0, 0x37, 0x30, dataLen, command, &reType, &reCM, &rePM, &st1, &st0,
                                   &recLen, recData);
            if (r == 0) {
                check(reType == 'P' || reType == 'N');
                checkTail(recData, recLen, ORV_MAX_USB_FRAMED_REPLY - 5);
            }
            break;
        case 2:
            r = ReadReport(handle, recData, orv::kReportLength);
            for (size_t j = orv::kReportLength; j < kRecDataSize; ++j)
                check(recData[j] == kUntouched);
            continue;
        case 3:
            r = WriteReport(handle, command, orv::kReportLength);
            continue;
        case 4: {
            int32_t inLen = -1, outLen = -1;
            if (GetDeviceCapabilities(handle, &inLen, &outLen) == 0)
                check(inLen == lengths[0] && outLen == lengths[1]);
            continue;
        }
        default:
            r = USB_ExeCommand(handle + 1000000, 0x31, 0x30, 0, command, &reType, &st1, &st0, &recLen, recData);
            check(r == -1 && reType == kUntouched);
            break;
        }
        if (r != 0) {
            check(r == -1 && (reType == kUntouched || reType == ORV_RETYPE_LINE_ERROR));
            check(recLen == -7 && recData[0] == kUntouched);
        }
    }

    if (handle > 0) {
        const int32_t closed = ORVZ60UClose(handle);
        check(closed == 0 || closed == -105);
    }
    fake.reports = nullptr;
    return 0;
}
