// A small HID report-descriptor parser: the longest input, output and
// feature report and the capability counts, in the way the system's
// capability record counts them.
#include "hid_backend.h"

#include <algorithm>
#include <limits>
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

// The usages a main item is given by the local items before it: single
// usages and usage ranges, in order.
struct LocalUsages {
    std::vector<uint32_t> sizes;  // 1 for a usage, max - min + 1 for a range
    bool haveMin = false;
    uint32_t min = 0;
    void clear() {
        sizes.clear();
        haveMin = false;
    }
};

// One kind of report (input, output, feature): bits per report id and the
// capability counts.
struct KindTotals {
    std::map<uint32_t, uint64_t> bits;
    ReportCapabilities::Kind caps;

    void add(const Globals& g, uint32_t flags, const LocalUsages& usages) {
        const uint64_t count = g.reportCount;
        // One field is below 2^64 bits; a sum that would pass it stays at the
        // top (far too long all the same) instead of wrapping round.
        uint64_t& total = bits[g.reportId];
        const uint64_t field = static_cast<uint64_t>(g.reportSize) * count;
        total = field > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                      : total + field;
        if ((flags & 0x01) != 0 || count == 0)  // constant: padding, no capability
            return;
        const bool variable = (flags & 0x02) != 0;
        const bool button = !variable || g.reportSize == 1;
        // A variable item uses as many usages as it has fields (the last one
        // serves the rest); an array item offers all of them.
        std::vector<uint32_t> used = usages.sizes;
        if (used.empty())
            used.push_back(1);
        if (variable && used.size() > count)
            used.resize(static_cast<size_t>(count));
        int& n = button ? caps.buttonCaps : caps.valueCaps;
        n += static_cast<int>(used.size());
        for (uint32_t k : used)
            caps.dataIndices += static_cast<int>(std::min<uint32_t>(k, 0xFFFF));
    }

    // Bytes of the longest report, the id byte included; 0 without reports.
    bool length(int& out) const {
        uint64_t best = 0;
        for (const auto& [id, n] : bits)
            best = std::max(best, n / 8 + (n % 8 != 0));  // n + 7 could wrap
        if (best > 0xFFFF)
            return false;
        out = bits.empty() ? 0 : static_cast<int>(best + 1);
        return true;
    }
};

bool walk(const uint8_t* desc, size_t len, ReportCapabilities& caps, uint16_t* usagePage, uint16_t* usage,
          bool* usesIdsOut) {
    caps = ReportCapabilities{};
    if (!desc && len)
        return false;

    Globals g;
    std::vector<Globals> stack;
    KindTotals in, out, feature;
    LocalUsages locals;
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
            case 0x8: in.add(g, value, locals); break;       // Input
            case 0x9: out.add(g, value, locals); break;      // Output
            case 0xB: feature.add(g, value, locals); break;  // Feature
            case 0xA:  // Collection
                if (depth == 0 && !haveTop) {
                    haveTop = true;
                    if (usagePage)
                        *usagePage = static_cast<uint16_t>(lastUsageHasPage ? lastUsage >> 16 : g.usagePage);
                    if (usage)
                        *usage = static_cast<uint16_t>(lastUsage & 0xFFFF);
                }
                ++caps.linkCollectionNodes;
                ++depth;
                break;
            case 0xC:  // End Collection
                if (depth == 0)
                    return false;
                --depth;
                break;
            default:  // reserved tags
                break;
            }
            lastUsage = 0;
            lastUsageHasPage = false;
            locals.clear();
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
            switch (tag) {
            case 0x0:  // Usage
                lastUsage = value;
                lastUsageHasPage = size == 4;
                locals.sizes.push_back(1);
                break;
            case 0x1:  // Usage Minimum
                locals.haveMin = true;
                locals.min = value;
                break;
            case 0x2:  // Usage Maximum
                if (locals.haveMin) {
                    locals.sizes.push_back(value >= locals.min ? value - locals.min + 1 : 1);
                    locals.haveMin = false;
                }
                break;
            default: break;
            }
        }
    }
    if (usesIdsOut)
        *usesIdsOut = usesIds;
    // The id byte is counted whether or not the device uses ids.
    if (!in.length(caps.inputReportLength) || !out.length(caps.outputReportLength) ||
        !feature.length(caps.featureReportLength))
        return false;
    caps.input = in.caps;
    caps.output = out.caps;
    caps.feature = feature.caps;
    return true;
}

} // namespace

bool parseReportCapabilities(const uint8_t* desc, size_t len, ReportCapabilities& caps, uint16_t* usagePage,
                             uint16_t* usage) {
    return walk(desc, len, caps, usagePage, usage, nullptr);
}

bool parseReportLengths(const uint8_t* desc, size_t len, int& inputLen, int& outputLen,
                        uint16_t* usagePage, uint16_t* usage) {
    ReportCapabilities caps;
    const bool ok = walk(desc, len, caps, usagePage, usage, nullptr);
    inputLen = caps.inputReportLength;
    outputLen = caps.outputReportLength;
    return ok;
}

bool reportDescriptorUsesIds(const uint8_t* desc, size_t len) {
    ReportCapabilities caps;
    bool ids = false;
    return walk(desc, len, caps, nullptr, nullptr, &ids) && ids;
}

std::vector<uint8_t> vendorReportDescriptor(uint16_t usagePage, uint16_t usage, int inputLen, int outputLen) {
    std::vector<uint8_t> d = {
        0x06, static_cast<uint8_t>(usagePage), static_cast<uint8_t>(usagePage >> 8),  // Usage Page
        0x0A, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8),          // Usage
        0xA1, 0x01,                                                                   // Collection (Application)
        0x15, 0x00, 0x26, 0xFF, 0x00,                                                 // Logical 0..255
        0x75, 0x08,                                                                   // Report Size 8
    };
    auto field = [&d](int reportLen, uint8_t mainItem) {
        if (reportLen <= 1)
            return;
        const int count = std::min(reportLen - 1, 0xFFFF);
        d.insert(d.end(), {0x96, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),  // Report Count
                           0x09, 0x01,                                                          // Usage 1
                           mainItem, 0x02});                                                    // Data, Variable
    };
    field(inputLen, 0x81);
    field(outputLen, 0x91);
    d.push_back(0xC0);  // End Collection
    return d;
}

} // namespace z60::hid
