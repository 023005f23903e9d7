// The HID report-descriptor parser on hand-written descriptors, hidraw
// enumeration on a made-up sysfs tree, and what the socket backend tells of
// the simulator's devices.
#include "hid_backend.h"
#include "sim_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Vendor page 0xFF00, usage 1, 63-byte input and output reports, no ids.
const Bytes kVendor63{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // page, usage, collection
                      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // logical 0..255, size 8
                      0x95, 0x3F, 0x09, 0x01, 0x81, 0x02,        // count 63, input
                      0x95, 0x3F, 0x09, 0x01, 0x91, 0x02,        // count 63, output
                      0xC0};

struct Case {
    const char* name;
    Bytes desc;
    bool ok;
    int in, out;
};

class Descriptor : public ::testing::TestWithParam<Case> {};

TEST_P(Descriptor, ReportLengths) {
    const Case& c = GetParam();
    int in = -1, out = -1;
    EXPECT_EQ(z60::hid::parseReportLengths(c.desc.data(), c.desc.size(), in, out), c.ok);
    if (c.ok) {
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(out, c.out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Descriptor,
    ::testing::Values(
        // The id byte is counted even without report ids: 63 data bytes -> 64.
        Case{"VendorNoIds", kVendor63, true, 64, 64},
        // With ids the longest report of each kind counts: id 2 input 32 bytes.
        Case{"ReportIdsLongestWins",
             {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
              0x85, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x10, 0x91, 0x02,  // id 1: in 8, out 16
              0x85, 0x02, 0x95, 0x20, 0x81, 0x02,                          // id 2: in 32
              0xC0},
             true, 33, 17},
        // Fields of one report add up; bits round up to whole bytes.
        Case{"BitFieldsAndPadding",
             {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,
              0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  // 3 bits
              0x75, 0x05, 0x95, 0x01, 0x81, 0x03,  // 5 bits padding
              0x75, 0x08, 0x95, 0x02, 0x81, 0x06,  // 2 bytes
              0x75, 0x01, 0x95, 0x01, 0x91, 0x02,  // 1 bit output
              0xC0},
             true, 4, 2},
        // Feature reports do not count; a device without input or output has 0.
        Case{"FeatureOnly", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0xB1, 0x02, 0xC0},
             true, 0, 0},
        // Push and Pop restore the report size; a long item is skipped; a
        // four-byte data item is read whole.
        Case{"PushPopLongItemWideData",
             {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x97, 0x20, 0x00, 0x00, 0x00,  // count 32 (4-byte item)
              0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4,  // push, size 16, input 64 bytes, pop
              0xFE, 0x02, 0x10, 0xAA, 0xBB,        // long item
              0x91, 0x02,                          // output 32 x 8 bits
              0xC0},
             true, 65, 33},
        Case{"Empty", {}, true, 0, 0},
        Case{"TruncatedItem", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x96, 0x40}, false, 0, 0},
        Case{"TruncatedLongItem", {0xFE, 0x05, 0x10, 0x01}, false, 0, 0},
        Case{"PopWithoutPush", {0xB4}, false, 0, 0},
        Case{"EndCollectionWithoutCollection", {0xC0}, false, 0, 0},
        Case{"ReportIdZero", {0x85, 0x00}, false, 0, 0},
        // 64 bits, then four fields of 2^31 x 2^31 bits: 2^64 bits more,
        // which must not wrap round to the first field's 64.
        Case{"BitCountPastTwoToThe64",
             {0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x77, 0x00, 0x00, 0x00, 0x80, 0x97, 0x00, 0x00, 0x00, 0x80,
              0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02},
             false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DescriptorUsage, TopCollectionUsageAndIds) {
    int in = 0, out = 0;
    uint16_t page = 0, usage = 0;
    ASSERT_TRUE(z60::hid::parseReportLengths(kVendor63.data(), kVendor63.size(), in, out, &page, &usage));
    EXPECT_EQ(page, 0xFF00);
    EXPECT_EQ(usage, 0x0001);
    EXPECT_FALSE(z60::hid::reportDescriptorUsesIds(kVendor63.data(), kVendor63.size()));
    const Bytes withId{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0};
    EXPECT_TRUE(z60::hid::reportDescriptorUsesIds(withId.data(), withId.size()));
}

using Caps = z60::hid::ReportCapabilities;
using Kind = Caps::Kind;

Caps caps(int in, int out, int feature, int nodes, Kind i, Kind o, Kind f) {
    Caps c;
    c.inputReportLength = in;
    c.outputReportLength = out;
    c.featureReportLength = feature;
    c.linkCollectionNodes = nodes;
    c.input = i;
    c.output = o;
    c.feature = f;
    return c;
}

TEST(DescriptorCapabilities, CountsPerReportKind) {
    const struct {
        const char* name;
        Bytes desc;
        Caps want;
    } cases[] = {
        // One byte-wide value field each way: one value capability and one
        // data index per kind.
        {"Vendor", kVendor63, caps(64, 64, 0, 1, {0, 1, 1}, {0, 1, 1}, {0, 0, 0})},
        {"KeyboardWithFeatureInANestedCollection",
         {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,                    // keyboard, application collection
          0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
          0x75, 0x01, 0x95, 0x08, 0x81, 0x02,                    // 8 modifier bits: a button range of 8
          0x95, 0x01, 0x75, 0x08, 0x81, 0x01,                    // constant byte: nothing
          0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x95, 0x05, 0x75, 0x01,
          0x91, 0x02,                                            // 5 LED bits out: a button range of 5
          0x95, 0x01, 0x75, 0x03, 0x91, 0x01,                    // padding
          0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65,
          0x95, 0x06, 0x75, 0x08, 0x81, 0x00,                    // key array: buttons 0..101
          0xA1, 0x02,                                            // logical collection
          0x06, 0x00, 0xFF, 0x09, 0x20, 0x09, 0x21, 0x75, 0x10, 0x95, 0x02,
          0xB1, 0x02,                                            // two 16-bit feature values
          0xC0, 0xC0},
         caps(9, 2, 5, 2, {2, 0, 110}, {1, 0, 5}, {0, 2, 2})},
        // More usages than fields: a variable field uses as many as it has.
        {"VariableFieldUsesOneUsagePerField",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02,
          0x09, 0x10, 0x09, 0x11, 0x09, 0x12, 0x81, 0x02, 0xC0},
         caps(3, 0, 0, 1, {0, 2, 2}, {0, 0, 0}, {0, 0, 0})},
        {"Empty", {}, Caps{}},
    };
    for (const auto& c : cases) {
        Caps got;
        ASSERT_TRUE(z60::hid::parseReportCapabilities(c.desc.data(), c.desc.size(), got)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
    Caps bad;
    const Bytes truncated{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x96, 0x40};
    EXPECT_FALSE(z60::hid::parseReportCapabilities(truncated.data(), truncated.size(), bad));
}

TEST(DescriptorCapabilities, VendorDescriptorReadsBackItsLengthsAndUsage) {
    for (const auto& [in, out] : {std::pair{65, 65}, std::pair{64, 64}, std::pair{129, 129}, std::pair{65, 0}}) {
        const Bytes d = z60::hid::vendorReportDescriptor(0xFF00, 0x0001, in, out);
        Caps c;
        uint16_t page = 0, usage = 0;
        ASSERT_TRUE(z60::hid::parseReportCapabilities(d.data(), d.size(), c, &page, &usage)) << in;
        EXPECT_EQ(c, caps(in, out, 0, 1, {0, 1, 1}, {0, out > 0 ? 1 : 0, out > 0 ? 1 : 0}, {0, 0, 0})) << in;
        EXPECT_EQ(page, 0xFF00);
        EXPECT_EQ(usage, 0x0001);
        EXPECT_FALSE(z60::hid::reportDescriptorUsesIds(d.data(), d.size()));
    }
}

TEST(Backends, EnumerationThatCannotBeHadTellsTheSystemsCode) {
    int err = -1;
    EXPECT_TRUE(z60::hid::makeSocketBackend("/nonexistent/z60-no-reader.sock")->enumerate(&err).empty());
    EXPECT_EQ(err, ENOENT);
    err = -1;
    EXPECT_TRUE(z60::hid::makeHidrawBackend("/nonexistent/z60-sys", "/nonexistent/z60-dev")->enumerate(&err).empty());
    EXPECT_EQ(err, ENOENT);
}

TEST(Backends, SocketDeviceTellsTheCapabilitiesOfItsLengths) {
    z60test::SimReader reader;  // the library's reader (64-byte reports) and the program's own (65)
    auto backend = z60::hid::makeSocketBackend(reader.sim.socketPath());
    int err = -1;
    const auto list = backend->enumerate(&err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& info : list) {
        auto dev = backend->open(info.path, &err);
        ASSERT_NE(dev, nullptr) << info.path;
        Caps c;
        ASSERT_TRUE(dev->capabilities(c)) << info.path;
        const int len = info.inputReportLength;
        EXPECT_EQ(c, caps(len, len, 0, 1, {0, 1, 1}, {0, 1, 1}, {0, 0, 0})) << info.path;
    }
}

// hidraw enumeration falls back to sysfs when a device node cannot be opened.
TEST(Hidraw, EnumeratesFromSysfsWhenTheNodeIsNotOpenable) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("z60-hidraw-" + std::to_string(::getpid()));
    fs::create_directories(root / "sys" / "hidraw0" / "device");
    fs::create_directories(root / "dev");
    std::ofstream(root / "sys" / "hidraw0" / "device" / "uevent")
        << "DRIVER=hid-generic\nHID_ID=0003:000023D8:00000285\nHID_NAME=reader\n";
    {
        std::ofstream rd(root / "sys" / "hidraw0" / "device" / "report_descriptor", std::ios::binary);
        rd.write(reinterpret_cast<const char*>(kVendor63.data()), static_cast<std::streamsize>(kVendor63.size()));
    }
    auto backend = z60::hid::makeHidrawBackend((root / "sys").string(), (root / "dev").string());
    int enumError = -1;
    const auto list = backend->enumerate(&enumError);
    EXPECT_EQ(enumError, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, (root / "dev" / "hidraw0").string());
    EXPECT_EQ(list[0].vendorId, 0x23D8);
    EXPECT_EQ(list[0].productId, 0x0285);
    EXPECT_EQ(list[0].inputReportLength, 64);
    EXPECT_EQ(list[0].outputReportLength, 64);
    EXPECT_EQ(list[0].usagePage, 0xFF00);
    int err = 0;
    EXPECT_EQ(backend->open(list[0].path, &err), nullptr);
    EXPECT_NE(err, 0);
    fs::remove_all(root);
}

} // namespace
