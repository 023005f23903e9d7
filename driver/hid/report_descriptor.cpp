// A small HID report-descriptor parser: enough to tell the longest input and
// output report, in the way the system's capability record counts them.
#include "hid_backend.h"

#include <algorithm>
#include <map>
#include <vector>

namespace z60::hid {

namespace {

struct Globals {
    uint32_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

} // namespace

namespace {

bool walk(const uint8_t* desc, size_t len, int& inputLen, int& outputLen,
          uint16_t* usagePage, uint16_t* usage, bool* usesIdsOut) {
    inputLen = 0;
    outputLen = 0;
    if (!desc && len)
        return false;

    Globals g;
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> inBits, outBits;  // per report id
    bool usesIds = false;
    bool haveTop = false;
    uint32_t lastUsage = 0;
    bool lastUsageHasPage = false;
    int depth = 0;

    size_t i = 0;
    while (i < len) {
        const uint8_t prefix = desc[i++];
        if (prefix == 0xFE) {  // long item: size, tag, data
            if (i + 2 > len)
                return false;
            const size_t dataSize = desc[i];
            i += 2;
            if (dataSize > len - i)
                return false;
            i += dataSize;
            continue;
        }
        size_t size = prefix & 0x03;
        if (size == 3)
            size = 4;
        if (size > len - i)
            return false;
        uint32_t value = 0;
        for (size_t k = 0; k < size; ++k)
            value |= static_cast<uint32_t>(desc[i + k]) << (8 * k);
        i += size;
        const int type = (prefix >> 2) & 0x03;
        const int tag = (prefix >> 4) & 0x0F;

        if (type == 0) {  // main
            switch (tag) {
            case 0x8:   // Input
            case 0x9: { // Output
                auto& bits = tag == 0x8 ? inBits : outBits;
                bits[g.reportId] += static_cast<uint64_t>(g.reportSize) * g.reportCount;
                break;
            }
            case 0xA:  // Collection
                if (depth == 0 && !haveTop) {
                    haveTop = true;
                    if (usagePage)
                        *usagePage = static_cast<uint16_t>(lastUsageHasPage ? lastUsage >> 16 : g.usagePage);
                    if (usage)
                        *usage = static_cast<uint16_t>(lastUsage & 0xFFFF);
                }
                ++depth;
                break;
            case 0xC:  // End Collection
                if (depth == 0)
                    return false;
                --depth;
                break;
            default:  // Feature and reserved tags do not count
                break;
            }
            lastUsage = 0;
            lastUsageHasPage = false;
        } else if (type == 1) {  // global
            switch (tag) {
            case 0x0: g.usagePage = value; break;
            case 0x7: g.reportSize = value; break;
            case 0x8:
                if (value == 0 || value > 0xFF)
                    return false;
                g.reportId = value;
                usesIds = true;
                break;
            case 0x9: g.reportCount = value; break;
            case 0xA: stack.push_back(g); break;
            case 0xB:
                if (stack.empty())
                    return false;
                g = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        } else if (type == 2) {  // local
            if (tag == 0x0) {
                lastUsage = value;
                lastUsageHasPage = size == 4;
            }
        }
    }
    if (usesIdsOut)
        *usesIdsOut = usesIds;
    // The id byte is counted whether or not the device uses ids.

    auto longest = [](const std::map<uint32_t, uint64_t>& bits) {
        uint64_t best = 0;
        for (const auto& [id, n] : bits)
            best = std::max(best, (n + 7) / 8);
        return best;
    };
    const uint64_t in = longest(inBits), out = longest(outBits);
    if (in > 0xFFFF || out > 0xFFFF)
        return false;
    inputLen = inBits.empty() ? 0 : static_cast<int>(in + 1);
    outputLen = outBits.empty() ? 0 : static_cast<int>(out + 1);
    return true;
}

} // namespace

bool parseReportLengths(const uint8_t* desc, size_t len, int& inputLen, int& outputLen,
                        uint16_t* usagePage, uint16_t* usage) {
    return walk(desc, len, inputLen, outputLen, usagePage, usage, nullptr);
}

bool reportDescriptorUsesIds(const uint8_t* desc, size_t len) {
    int in = 0, out = 0;
    bool ids = false;
    return walk(desc, len, in, out, nullptr, nullptr, &ids) && ids;
}

} // namespace z60::hid
