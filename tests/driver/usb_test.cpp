// The USB roads against the simulator over the HID socket: opening, the
// report images of both framings, replies, failures and dead handles.
#include "driver_test_util.h"
#include "frame.h"
#include "hid_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace drvtest;
using z60sim::Fault;
using z60sim::HidDeviceSpec;

namespace {

const std::string kDev = "sim-hid-0";  // the library's reader in the default set

Bytes report(std::initializer_list<uint8_t> head, uint8_t fill, size_t len = 64) {
    Bytes r(head);
    r.resize(len, fill);
    return r;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out(a.size() + b.size());
    std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), out.begin()));
    return out;
}

Bytes padded(Bytes r) {
    r.resize(64, 0x00);
    return r;
}

class Usb : public ::testing::Test {
protected:
    void SetUp() override {
        handle = ORVZ60UOpen();
        ASSERT_GT(handle, 0);
        addEchoCommand(reader.sim);
        reader.sim.clearHidRx();
    }
    void TearDown() override {
        if (handle > 0)
            ORVZ60UClose(handle);
    }
    // The reports the reader has received; waits a little for `atLeast` of
    // them, since the simulator takes the last one on its own thread.
    std::vector<Bytes> sent(size_t atLeast = 0) {
        for (int i = 0; i < 100 && reader.sim.hidRx(kDev).size() < atLeast; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return reader.sim.hidRx(kDev);
    }
    z60test::SimReader reader;
    int32_t handle = 0;
};

// ---- USB_ExeCommand: the reports sent ----------------------------------------

struct OutImage {
    const char* name;
    size_t dataLen;
    std::vector<Bytes> (*expected)(const Bytes& p);  // from the message P
};

class ExeReports : public Usb, public ::testing::WithParamInterface<OutImage> {};

TEST_P(ExeReports, MessageIsCutInto63ByteReports) {
    const OutImage& c = GetParam();
    const Bytes data = pattern(c.dataLen);
    Outputs o;
    ASSERT_EQ(usbExe(handle, kEchoCm, '0', data, o), 0);
    const size_t len = c.dataLen + 3;
    const Bytes p = concat({static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 'C', kEchoCm, '0'}, data);
    EXPECT_EQ(sent(), c.expected(p));
    EXPECT_EQ(o.reType, 'P');
    EXPECT_EQ(o.recLen, static_cast<int32_t>(c.dataLen + 5));
    EXPECT_EQ(Bytes(o.recData + 5, o.recData + o.recLen), data);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ExeReports,
    ::testing::Values(
        OutImage{"NoData_OneReport", 0,
                 [](const Bytes& p) { return std::vector<Bytes>{padded(concat({0x04}, p))}; }},
        OutImage{"P62_OneReport", 57,
                 [](const Bytes& p) { return std::vector<Bytes>{padded(concat({0x04}, p))}; }},
        OutImage{"P63_ThenEmptyLastReport", 58,
                 [](const Bytes& p) {
                     return std::vector<Bytes>{concat({0xFF}, p), report({0x04}, 0x00)};
                 }},
        OutImage{"P105_TwoReports", 100,
                 [](const Bytes& p) {
                     Bytes second = concat({0x04}, Bytes(p.begin() + 63, p.end()));
                     second.resize(64, 0x00);
                     return std::vector<Bytes>{concat({0xFF}, Bytes(p.begin(), p.begin() + 63)), second};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Usb, StatusCommandIsOneReport) {
    Outputs o;
    ASSERT_EQ(usbExe(handle, '1', '1', {}, o), 0);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], report({0x04, 0x00, 0x03, 0x43, 0x31, 0x31}, 0x00));
    EXPECT_EQ(o.reType, 'P');
    EXPECT_EQ(o.st1, '0');
    ASSERT_EQ(o.recLen, 6);
    EXPECT_EQ(Bytes(o.recData, o.recData + 3), (Bytes{'P', '1', '1'}));
    EXPECT_EQ(o.recData[6], 0xEE);
}

// ---- USB_ExeCommand: replies --------------------------------------------------------

TEST_F(Usb, ReplyLengthsAroundOneReport) {
    // A body of 61 bytes fits the first report with its two length bytes; 62 needs a second.
    for (size_t body : {size_t{5}, size_t{61}, size_t{62}, size_t{1006}}) {
        SCOPED_TRACE(body);
        const Bytes data = pattern(body - 5);
        Outputs o;
        ASSERT_EQ(usbExe(handle, kEchoCm, '0', data, o), 0);
        ASSERT_EQ(o.recLen, static_cast<int32_t>(body));
        EXPECT_EQ(Bytes(o.recData + 5, o.recData + body), data);
    }
}

TEST_F(Usb, NegativeReplyIsACompletedExchange) {
    reader.sim.armNegative("10");
    Outputs o;
    EXPECT_EQ(usbExe(handle, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'N');
    EXPECT_EQ(o.st1, '1');
    EXPECT_EQ(o.st0, '0');
    EXPECT_EQ(o.recLen, 5);
}

TEST_F(Usb, Limits) {
    Outputs o;
    EXPECT_EQ(usbExe(handle, kEchoCm, '0', pattern(1017), o), -1);
    EXPECT_EQ(o.reType, 0x10);
    Outputs ic;
    EXPECT_EQ(usbIc(handle, kEchoCm, '0', pattern(1017), ic), -1);
    EXPECT_EQ(ic.reType, 0x10);
    EXPECT_TRUE(sent().empty()) << "refused before sending";

    // A reply announcing more than the assembly holds is a format error.
    Outputs big;
    EXPECT_EQ(usbExe(handle, kEchoCm, '0', pattern(1002), big), -1);  // LEN 1007
    EXPECT_EQ(big.reType, 0x10);
    EXPECT_EQ(big.recLen, -77);
    Outputs bigIc;
    EXPECT_EQ(usbIc(handle, kEchoCm, '0', pattern(999), bigIc), -1);  // RLEN 1004
    EXPECT_EQ(bigIc.reType, 0x10);
    EXPECT_EQ(bigIc.recLen, -77);
}

// ---- failures ------------------------------------------------------------------------

struct UsbFailure {
    const char* name;
    Fault fault;
    bool framed;     // USB_ICCardTransmit instead of USB_ExeCommand
    uint8_t reType;  // 0xEE: not written
    bool dead;       // the handle is dead afterwards
};

class UsbFailures : public Usb, public ::testing::WithParamInterface<UsbFailure> {};

TEST_P(UsbFailures, ResultReplyTypeAndHandle) {
    const UsbFailure& c = GetParam();
    reader.sim.armFault(c.fault);
    Outputs o;
    const int32_t r = c.framed ? usbIc(handle, '1', '1', {}, o) : usbExe(handle, '1', '1', {}, o);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(o.reType, c.reType);
    EXPECT_EQ(o.recLen, -77);
    EXPECT_EQ(o.recData[0], 0xEE);

    // The handle as the failure left it, looked at before anything more is
    // sent: the rest of a reply still on its way would make the next exchange
    // fail and mark the handle dead on its own. A dead handle's device is
    // closed, and every call on the handle fails at once, moving no report.
    reader.sim.clearHidRx();
    int32_t in = -3, out = -3;
    EXPECT_EQ(GetDeviceCapabilities(handle, &in, &out), c.dead ? -1 : 0);
    Outputs next;
    if (c.dead) {
        EXPECT_EQ(in, -3);
        uint8_t buf[64];
        std::memset(buf, 0xAB, sizeof buf);
        EXPECT_EQ(WriteReport(handle, buf, 64), -1);
        EXPECT_EQ(ReadReport(handle, buf, 64), -1);
        EXPECT_EQ(buf[0], 0xAB);
        EXPECT_EQ(usbExe(handle, '1', '1', {}, next), -1);
        EXPECT_EQ(next.reType, 0xEE);
        EXPECT_TRUE(sent().empty()) << "a dead handle sends nothing";
        EXPECT_EQ(ORVZ60UClose(handle), -105);
        handle = 0;
        // The reader can be opened again.
        handle = ORVZ60UOpen();
        ASSERT_GT(handle, 0);
        Outputs fresh;
        EXPECT_EQ(usbExe(handle, '1', '1', {}, fresh), 0);
    } else {
        EXPECT_EQ(usbExe(handle, '1', '1', {}, next), 0);
        EXPECT_EQ(next.reType, 'P');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbFailures,
    ::testing::Values(
        UsbFailure{"FirstReportMarkerNeither04NorFF", Fault::HidBadMarker, false, 0xEE, true},
        UsbFailure{"DeviceVanishes", Fault::HidVanish, false, 0xEE, true},
        UsbFailure{"BodyNeitherPNorN", Fault::NonPN, false, 0x10, false},
        UsbFailure{"FramedNakInsteadOfAck", Fault::Nak, true, 0xEE, true},
        // Any first report but the ACK gives the device up, not the NAK alone.
        UsbFailure{"FramedFirstReportNeitherAckNorNak", Fault::HidBadAck, true, 0xEE, true},
        UsbFailure{"FramedBodyNeitherPNorN", Fault::NonPN, true, 0x10, false},
        UsbFailure{"FramedCrcMismatch", Fault::BadCrc, true, 0x10, false},
        UsbFailure{"ReplyNeverCompletes6000ms", Fault::HidMissingReport, false, 0xEE, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- USB_ICCardTransmit ------------------------------------------------------------------

TEST_F(Usb, FramedTransmitSplitsFrameAndAcknowledges) {
    // Frames of 63 and 64 bytes (55 and 56 data bytes).
    for (size_t n : {size_t{55}, size_t{56}}) {
        SCOPED_TRACE(n);
        reader.sim.clearHidRx();
        const Bytes data = pattern(n);
        Outputs o;
        ASSERT_EQ(usbIc(handle, kEchoCm, '0', data, o), 0);
        EXPECT_EQ(o.reType, 'P');
        EXPECT_EQ(o.reCM, kEchoCm);
        EXPECT_EQ(o.rePM, '0');
        EXPECT_EQ(o.data(), data);

        const size_t reports = n == 55 ? 2u : 3u;
        const auto r = sent(reports);
        ASSERT_EQ(r.size(), reports);
        Bytes frame;
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            EXPECT_EQ(r[i][0], 0x00);
            frame.insert(frame.end(), r[i].begin() + 1, r[i].end());
        }
        EXPECT_EQ(frame[0], 0xF2);
        EXPECT_EQ(frame[3], 'C');
        if (n == 56) {
            EXPECT_EQ(r[1][1], frame[63]);
            EXPECT_EQ(Bytes(r[1].begin() + 2, r[1].end()), Bytes(62, 0xFF));
        }
        EXPECT_EQ(r.back(), report({0x00, 0x06}, 0xFF)) << "the reply is acknowledged";
    }
}

TEST_F(Usb, FramedTransmitAnswersBadCrcWithNak) {
    reader.sim.armFault(Fault::BadCrc);
    Outputs o;
    EXPECT_EQ(usbIc(handle, '1', '1', {}, o), -1);
    EXPECT_EQ(o.reType, 0x10);
    const auto r = sent(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.back(), report({0x00, 0x15}, 0xFF));
}

TEST_F(Usb, FramedTransmitShortBodyHasNoData) {
    Outputs o;
    reader.sim.armNegative("41");
    ASSERT_EQ(usbIc(handle, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'N');
    EXPECT_EQ(o.st1, '4');
    EXPECT_EQ(o.st0, '1');
    EXPECT_EQ(o.recLen, 0);
}

// A body without status bytes: USB_ExeCommand hands over the whole body;
// the framed exchange's ST1 and ST0 are what follows the body in its report,
// the frame's CRC.
TEST_F(Usb, BodyWithoutStatusBytes) {
    reader.sim.armFault(Fault::NoStatus);
    Outputs o;
    ASSERT_EQ(usbExe(handle, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'P');
    EXPECT_EQ(o.data(), (Bytes{'P', '1', '1'}));

    reader.sim.armFault(Fault::NoStatus);
    Outputs ic;
    ASSERT_EQ(usbIc(handle, '1', '1', {}, ic), 0);
    const Bytes frame = z60sim::buildFrame({'P', '1', '1'});
    EXPECT_EQ(ic.reType, 'P');
    EXPECT_EQ(ic.reCM, '1');
    EXPECT_EQ(ic.rePM, '1');
    EXPECT_EQ(ic.st1, frame[6]);
    EXPECT_EQ(ic.st0, frame[7]);
    EXPECT_EQ(ic.recLen, 0);
}

// ---- report functions ---------------------------------------------------------------------

TEST_F(Usb, ReportFunctionsMoveWholeReports) {
    int32_t in = 0, out = 0;
    ASSERT_EQ(GetDeviceCapabilities(0, &in, &out), 0);
    EXPECT_EQ(in, 64);
    EXPECT_EQ(out, 64);

    Bytes status = report({0x04, 0x00, 0x03, 0x43, 0x31, 0x31}, 0x00);
    const Bytes copy = status;
    ASSERT_EQ(WriteReport(handle, status.data(), 0), 0);
    EXPECT_EQ(status, copy) << "the caller's buffer is left as it was";
    uint8_t buf[64] = {};
    ASSERT_EQ(ReadReport(handle, buf, 0), 0);
    EXPECT_EQ(buf[0], 0x04);
    EXPECT_EQ(buf[3], 'P');

    uint8_t untouched[64];
    std::memset(untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(ReadReport(-1, untouched, 64), -1);
    EXPECT_EQ(WriteReport(-1, untouched, 64), -1);
    EXPECT_EQ(untouched[0], 0x5A);
}

// No report within 6000 ms is a failed transfer like any other: the handle
// is dead afterwards, though the reader is still there.
TEST_F(Usb, ReadReportWithNoReportWithin6000msMarksTheHandleDead) {
    uint8_t buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    const auto t0 = Clock::now();
    EXPECT_EQ(ReadReport(handle, buf, 64), -1);
    const long long took = msSince(t0);
    EXPECT_GE(took, 5900);
    EXPECT_LE(took, 9000);
    EXPECT_EQ(buf[0], 0x5A);

    Outputs o;
    EXPECT_EQ(usbExe(handle, '1', '1', {}, o), -1);
    EXPECT_EQ(o.reType, 0xEE);
    EXPECT_EQ(WriteReport(handle, buf, 64), -1);
    EXPECT_TRUE(sent().empty()) << "a dead handle sends nothing";
    EXPECT_EQ(ORVZ60UClose(handle), -105) << "marked dead";
    handle = 0;
}

// ---- opening --------------------------------------------------------------------------------

HidDeviceSpec device(const std::string& path, int len = 64, bool refuse = false, bool library = true) {
    HidDeviceSpec s;
    s.path = path;
    s.vendorId = library ? z60::hid::libraryVendorId() : z60::hid::ownVendorId();
    s.productId = library ? z60::hid::libraryProductId() : z60::hid::ownProductId();
    s.reportLength = len;
    s.refuseOpen = refuse;
    if (!library)
        s.framing = HidDeviceSpec::Framing::Own;
    return s;
}

TEST(UsbOpen, SkipsLongReportsRefusedAndForeignDevicesAndTakesTheFirstMatch) {
    z60sim::SimOptions opts;
    opts.serial = false;
    opts.hidDevices = {device("own", 65, false, false), device("wide", 128), device("locked", 64, true),
                       device("first"), device("duplicate")};
    z60test::SimReader reader(opts);
    const int32_t h = ORVZ60UOpen();
    ASSERT_GT(h, 0);
    Outputs o;
    ASSERT_EQ(usbExe(h, '1', '1', {}, o), 0);
    EXPECT_EQ(reader.sim.hidRx("first").size(), 1u);
    EXPECT_TRUE(reader.sim.hidRx("duplicate").empty());
    EXPECT_TRUE(reader.sim.hidRx("wide").empty());
    EXPECT_TRUE(reader.sim.hidRx("own").empty());
    EXPECT_EQ(ORVZ60UClose(h), 0);
    EXPECT_EQ(ORVZ60UClose(h), -105);
}

TEST(UsbOpen, NoReaderMeansNoHandleAndReportFunctionsFail) {
    z60sim::SimOptions opts;
    opts.serial = false;
    opts.hidDevices = {device("own", 65, false, false), device("wide", 128), device("locked", 64, true)};
    z60test::SimReader reader(opts);
    EXPECT_EQ(ORVZ60UOpen(), 0);
    uint8_t buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    int32_t in = -3, out = -3;
    EXPECT_EQ(GetDeviceCapabilities(0, &in, &out), -1);
    EXPECT_EQ(in, -3);
    for (int32_t h : {0, 1, -1}) {
        EXPECT_EQ(ReadReport(h, buf, 64), -1);
        EXPECT_EQ(WriteReport(h, buf, 64), -1);
    }
    EXPECT_EQ(buf[0], 0x5A);

    z60test::PortEnv nothing;  // no socket at all
    EXPECT_EQ(ORVZ60UOpen(), 0);
}

// Every USB call moves its reports through the device of the last USB open,
// whatever handle it is given; the handle only has to be live. When that
// device is closed, or the last open found nothing, the other handles fail
// every exchange, but are not marked dead.
TEST(UsbOpen, ExchangesGoThroughTheDeviceOfTheLastOpen) {
    z60sim::SimOptions opts;
    opts.serial = false;
    opts.hidDevices = {device("first"), device("second")};
    z60test::SimReader reader(opts);
    const int32_t h1 = ORVZ60UOpen();
    ASSERT_GT(h1, 0);
    ASSERT_TRUE(reader.sim.setHidPresent("first", false));  // h1's device is gone
    const int32_t h2 = ORVZ60UOpen();
    ASSERT_GT(h2, 0);
    ASSERT_TRUE(reader.sim.setHidPresent("first", true));

    Outputs o;
    EXPECT_EQ(usbExe(h1, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'P');
    EXPECT_EQ(reader.sim.hidRx("second").size(), 1u) << "h1's command went to the device of h2";
    EXPECT_TRUE(reader.sim.hidRx("first").empty());

    // The last open's device closed: h1 fails, sending nothing.
    EXPECT_EQ(ORVZ60UClose(h2), 0);
    reader.sim.clearHidRx();
    uint8_t buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    int32_t in = -3, out = -3;
    Outputs closed, closedIc;
    EXPECT_EQ(usbExe(h1, '1', '1', {}, closed), -1);
    EXPECT_EQ(closed.reType, 0xEE);
    EXPECT_EQ(usbIc(h1, '1', '1', {}, closedIc), -1);
    EXPECT_EQ(closedIc.reType, 0xEE);
    EXPECT_EQ(WriteReport(h1, buf, 64), -1);
    EXPECT_EQ(ReadReport(h1, buf, 64), -1);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(GetDeviceCapabilities(h1, &in, &out), -1);
    EXPECT_EQ(in, -3);

    // h1 was not marked dead: after another open it works again.
    const int32_t h3 = ORVZ60UOpen();
    ASSERT_GT(h3, 0);
    Outputs again;
    EXPECT_EQ(usbExe(h1, '1', '1', {}, again), 0);
    EXPECT_EQ(reader.sim.hidRx("first").size(), 1u);

    // An open that finds nothing leaves no device for any handle.
    setenv("ORV_Z60_LIB_PID", "0001", 1);
    EXPECT_EQ(ORVZ60UOpen(), 0);
    unsetenv("ORV_Z60_LIB_PID");
    reader.sim.clearHidRx();
    for (int32_t h : {h1, h3}) {
        Outputs none;
        EXPECT_EQ(usbExe(h, '1', '1', {}, none), -1);
        EXPECT_EQ(none.reType, 0xEE);
    }
    EXPECT_TRUE(reader.sim.hidRx("first").empty());
    EXPECT_TRUE(reader.sim.hidRx("second").empty());
    EXPECT_EQ(ORVZ60UClose(h3), 0) << "not dead";
    EXPECT_EQ(ORVZ60UClose(h1), 0) << "not dead";
}

TEST(UsbOpen, VendorAndProductIdentifiersCanBeOverridden) {
    z60sim::SimOptions opts;
    opts.serial = false;
    HidDeviceSpec other = device("other");
    other.vendorId = 0x1234;
    other.productId = 0xABCD;
    opts.hidDevices = {other};
    z60test::SimReader reader(opts);
    EXPECT_EQ(ORVZ60UOpen(), 0);
    setenv("ORV_Z60_LIB_VID", "1234", 1);
    setenv("ORV_Z60_LIB_PID", "abcd", 1);
    const int32_t h = ORVZ60UOpen();
    unsetenv("ORV_Z60_LIB_VID");
    unsetenv("ORV_Z60_LIB_PID");
    EXPECT_GT(h, 0);
    EXPECT_EQ(ORVZ60UClose(h), 0);
}

} // namespace
