// Null pointer arguments: every export refuses them before doing anything,
// with the result it gives for a bad handle, and leaves the other outputs,
// the line and the handle as they were.
#include "driver_test_util.h"

#include <gtest/gtest.h>

#include <thread>

using namespace drvtest;

namespace {

const std::string kDev = "sim-hid-0";  // the library's reader in the default set

// The pointer arguments of the exchanges, in the order of their signatures.
enum Arg { kData, kReType, kReCM, kRePM, kSt1, kSt0, kRecLen, kRecData };

template <class T>
T* unlessNull(Arg arg, Arg nulled, T* p) {
    return arg == nulled ? nullptr : p;
}

int32_t exeWithNull(bool usb, int32_t h, Arg nulled, int32_t dataLen, Outputs& o) {
    static const Bytes data(2048, 0x31);
    auto* exe = usb ? USB_ExeCommand : RS232_ExeCommand;
    return exe(h, '1', '1', dataLen, unlessNull(kData, nulled, data.data()), unlessNull(kReType, nulled, &o.reType),
               unlessNull(kSt1, nulled, &o.st1), unlessNull(kSt0, nulled, &o.st0),
               unlessNull(kRecLen, nulled, &o.recLen), unlessNull(kRecData, nulled, o.recData));
}

int32_t icWithNull(bool usb, int32_t h, Arg nulled, int32_t dataLen, Outputs& o) {
    static const Bytes data(2048, 0x31);
    auto* ic = usb ? USB_ICCardTransmit : RS232_ICCardTransmit;
    return ic(h, 0, '1', '1', dataLen, unlessNull(kData, nulled, data.data()), unlessNull(kReType, nulled, &o.reType),
              unlessNull(kReCM, nulled, &o.reCM), unlessNull(kRePM, nulled, &o.rePM), unlessNull(kSt1, nulled, &o.st1),
              unlessNull(kSt0, nulled, &o.st0), unlessNull(kRecLen, nulled, &o.recLen),
              unlessNull(kRecData, nulled, o.recData));
}

void expectUntouched(const Outputs& o, const std::string& what) {
    const Outputs fresh;
    EXPECT_EQ(o.reType, fresh.reType) << what;
    EXPECT_EQ(o.reCM, fresh.reCM) << what;
    EXPECT_EQ(o.rePM, fresh.rePM) << what;
    EXPECT_EQ(o.st1, fresh.st1) << what;
    EXPECT_EQ(o.st0, fresh.st0) << what;
    EXPECT_EQ(o.recLen, fresh.recLen) << what;
    EXPECT_EQ(o.data(), fresh.data()) << what;
}

class NullArgs : public ::testing::Test {
protected:
    void SetUp() override {
        serial = ORVZ60ROpenWithBaut("COM1", 115200);
        usb = ORVZ60UOpen();
        ASSERT_GT(serial, 0);
        ASSERT_GT(usb, 0);
        reader.sim.clearSerialRx();
        reader.sim.clearHidRx();
        reader.sim.clearCommandLog();
    }
    void TearDown() override {
        EXPECT_EQ(ORVZ60RClose(serial), 0);
        EXPECT_EQ(ORVZ60UClose(usb), 0) << "the USB handle must still be open";
    }
    // One status command on each road: both still work, and they are the
    // first and only things the reader has received. The simulator takes
    // what arrives on its own thread; once it has answered a command it has
    // taken everything sent before it, so a call above that sent anything
    // shows here.
    void expectOnlyStatusCommandsReachedTheReader() {
        Outputs s, u;
        EXPECT_EQ(serialExe(serial, '1', '1', {}, s), 0);
        EXPECT_EQ(s.reType, 'P');
        EXPECT_EQ(usbExe(usb, '1', '1', {}, u), 0);
        EXPECT_EQ(u.reType, 'P');
        const Bytes status = {'C', '1', '1'};
        EXPECT_EQ(reader.sim.commandLog(), std::vector<Bytes>({status, status}));
        const Bytes statusFrame = {0xF2, 0x00, 0x03, 0x43, 0x31, 0x31, 0xD5, 0x0B};
        const Bytes rx = reader.sim.serialRx();
        EXPECT_EQ(Bytes(rx.begin(), rx.begin() + std::ptrdiff_t(std::min(rx.size(), statusFrame.size()))), statusFrame)
            << "the serial line's first bytes";
        EXPECT_EQ(reader.sim.hidRx(kDev).size(), 1u) << "reports on the USB road";
    }
    z60test::SimReader reader;
    int32_t serial = 0, usb = 0;
};

TEST_F(NullArgs, ExchangesRefuseEachNullPointerAndTouchNothing) {
    const Arg exeArgs[] = {kData, kReType, kSt1, kSt0, kRecLen, kRecData};
    const Arg icArgs[] = {kData, kReType, kReCM, kRePM, kSt1, kSt0, kRecLen, kRecData};
    // 3 data bytes, and 2000: a command too long, refused on its own path
    for (const int32_t dataLen : {3, 2000}) {
        for (const bool onUsb : {false, true}) {
            const int32_t h = onUsb ? usb : serial;
            const std::string road = std::string(onUsb ? "USB" : "RS232") + " DataLen " + std::to_string(dataLen);
            for (const Arg a : exeArgs) {
                Outputs o;
                EXPECT_EQ(exeWithNull(onUsb, h, a, dataLen, o), -1) << road << " ExeCommand arg " << a;
                expectUntouched(o, road + " ExeCommand arg " + std::to_string(a));
            }
            for (const Arg a : icArgs) {
                Outputs o;
                EXPECT_EQ(icWithNull(onUsb, h, a, dataLen, o), -1) << road << " ICCardTransmit arg " << a;
                expectUntouched(o, road + " ICCardTransmit arg " + std::to_string(a));
            }
        }
    }
    expectOnlyStatusCommandsReachedTheReader();
    // No data at all needs no data pointer.
    for (const bool onUsb : {false, true}) {
        Outputs o;
        EXPECT_EQ(exeWithNull(onUsb, onUsb ? usb : serial, kData, 0, o), 0);
        EXPECT_EQ(o.reType, 'P');
    }
}

TEST_F(NullArgs, ReportCapabilityAndVersionCallsRefuseNullPointers) {
    int32_t in = -5, out = -5;
    EXPECT_EQ(GetDeviceCapabilities(usb, nullptr, &out), -1);
    EXPECT_EQ(GetDeviceCapabilities(usb, &in, nullptr), -1);
    EXPECT_EQ(in, -5);
    EXPECT_EQ(out, -5);
    EXPECT_EQ(GetDeviceCapabilities(usb, &in, &out), 0);
    EXPECT_EQ(in, 64);

    const auto t0 = Clock::now();
    EXPECT_EQ(ReadReport(usb, nullptr, 64), -1);
    EXPECT_LT(msSince(t0), 1000) << "refused before any transfer";
    EXPECT_EQ(WriteReport(usb, nullptr, 64), -1);

    EXPECT_EQ(GetSysVerion(0, nullptr), -1);
    EXPECT_EQ(ORVZ60ROpen(nullptr), 0);
    EXPECT_EQ(ORVZ60ROpenWithBaut(nullptr, 115200), 0);
    expectOnlyStatusCommandsReachedTheReader();
}

} // namespace
