// HID report descriptors, as the hidraw backend reads them from a device:
// the report lengths, the capability record and the report-id test.
#include "hid_backend.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int inLen = -1, outLen = -1;
    uint16_t usagePage = 0, usage = 0;
    if (z60::hid::parseReportLengths(data, size, inLen, outLen, &usagePage, &usage)) {
        if (inLen < 0 || outLen < 0)
            __builtin_trap();  // a length the backend would take for a report size
    }
    z60::hid::ReportCapabilities caps;
    z60::hid::parseReportCapabilities(data, size, caps, &usagePage, &usage);
    z60::hid::reportDescriptorUsesIds(data, size);
    return 0;
}
