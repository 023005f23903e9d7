// HID report descriptors, as the hidraw backend reads them from a device:
// the report lengths, the capability record and the report-id test.
#include "hid_backend.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A length the backend takes for a report size: none, or the id byte and
// at most 65,535 bytes after it.
bool reportLength(int n) { return n >= 0 && n <= 0x10000; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int inLen = -1, outLen = -1;
    uint16_t usagePage = 0, usage = 0;
    const bool ok = z60::hid::parseReportLengths(data, size, inLen, outLen, &usagePage, &usage);
    // The capability record is read by the same walk: it must agree.
    z60::hid::ReportCapabilities caps;
    uint16_t capsPage = 0, capsUsage = 0;
    check(z60::hid::parseReportCapabilities(data, size, caps, &capsPage, &capsUsage) == ok);
    if (ok) {
        check(reportLength(inLen) && reportLength(outLen) && reportLength(caps.featureReportLength));
        check(caps.inputReportLength == inLen && caps.outputReportLength == outLen);
        check(capsPage == usagePage && capsUsage == usage);
    }
    if (z60::hid::reportDescriptorUsesIds(data, size))
        check(ok);
    return 0;
}
