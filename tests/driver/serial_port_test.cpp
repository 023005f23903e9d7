// Opening and closing serial ports, port names, line speed, exclusivity,
// and the library's handle table.
#include "driver_test_util.h"
#include "measure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

using namespace drvtest;

namespace {

int32_t statusResult(int32_t h, uint8_t* reType = nullptr) {
    Outputs o;
    const int32_t r = serialExe(h, '1', '1', {}, o);
    if (reType)
        *reType = o.reType;
    return r;
}

// Each pass sets the simulator to one rate and opens COM1 at that same rate, so the status
// exchange at the end succeeds only if the library really programmed the line at the requested
// speed.
TEST(SerialPort, EachSupportedRateReachesTheReaderAtThatRate) {
    z60test::SimReader reader;
    for (int32_t baud : {9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(baud);
        reader.sim.setBaud(baud);
        const int32_t h = ORVZ60ROpenWithBaut("COM1", baud);
        ASSERT_GT(h, 0);
        // 8E1 on the line.
        termios t{};
        // The device is opened a second time only to read its line settings; O_NONBLOCK keeps the
        // open from waiting on the line, and a failed open just skips the checks.
        const int fd = ::open(reader.sim.serialPath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {  // may be refused while the port is held exclusively
            ASSERT_EQ(::tcgetattr(fd, &t), 0);
            // CS8 in the size bits means eight data bits, and a clear CSTOPB means one stop bit.
            EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
            EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
            ::close(fd);
        }
        // The close at the end of each pass frees the port, so the next rate can open COM1 again.
        EXPECT_EQ(statusResult(h), 0);
        EXPECT_EQ(ORVZ60RClose(h), 0);
    }
}

// The simulator stays at its own rate here, so the 9600 frame is never understood and the exchange
// ends as no answer, reply type 0x30.
TEST(SerialPort, WrongRateMeansNoAnswer) {
    z60test::SimReader reader;  // answers at 115200 only
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
    ASSERT_GT(h, 0);
    uint8_t reType = 0;
    EXPECT_EQ(statusResult(h, &reType), -1);
    EXPECT_EQ(reType, 0x30);
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

// The simulator is set to 38400, so a successful status exchange shows that the open without a
// rate chose exactly that speed.
TEST(SerialPort, OpenWithoutRateUses38400) {
    z60test::SimReader reader;
    reader.sim.setBaud(38400);
    const int32_t h = ORVZ60ROpen("COM1");
    ASSERT_GT(h, 0);
    EXPECT_EQ(statusResult(h), 0);
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

// Each unsupported rate, including zero and negatives, gives handle 0. The 115200 open afterwards
// succeeds, which shows the refused opens left the port unheld.
TEST(SerialPort, UnsupportedRateLeavesThePortFree) {
    z60test::SimReader reader;
    for (int32_t baud : {14400, 0, -1, 230400}) {
        SCOPED_TRACE(baud);
        EXPECT_EQ(ORVZ60ROpenWithBaut("COM1", baud), 0);
    }
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 115200);
    EXPECT_GT(h, 0);
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

// COM4 is mapped to /dev/null, which exists but is not a terminal. So "COM4" fails for the device
// itself, while the other names fail for their form or their path; a null name also gives 0.
TEST(SerialPort, NamesThatDoNotLeadToATerminalFail) {
    z60test::PortEnv env;
    env.setPort(4, "/dev/null");
    for (const char* name : {"COM4", "/dev/null", "/nonexistent/tty", "COM0", "COMX", "LPT1", "", "COM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ORVZ60ROpenWithBaut(name, 115200), 0);
    }
    EXPECT_EQ(ORVZ60ROpenWithBaut(nullptr, 115200), 0);
}

TEST(SerialPort, PortNameIsComNOrADevicePath) {
    // The same reader is reached once through its COM number and once through its device path. The
    // close in each pass frees the port for the second name.
    z60test::SimReader reader({}, 7);  // the simulator as COM7
    for (std::string name : {std::string("COM7"), reader.sim.serialPath()}) {
        SCOPED_TRACE(name);
        const int32_t h = ORVZ60ROpenWithBaut(name.c_str(), 115200);
        ASSERT_GT(h, 0);
        EXPECT_EQ(statusResult(h), 0);
        EXPECT_EQ(ORVZ60RClose(h), 0);
    }
}

// "COMn" names n from 1 to 255, "COM" in any letter case, leading zeros
// included ("COM01" is COM1, through ORV_Z60_COM1). Every number of the table
// has its variable pointing at the reader, so a name refused is refused for
// its number, not for a missing device.
TEST(SerialPort, ComNumberRunsFrom1To255InAnyLetterCase) {
    z60test::SimReader reader;
    // Numbers 0 and 256 point at the reader too. Their refusal therefore comes from the range
    // check alone.
    for (int n : {0, 1, 12, 255, 256})
        reader.env.setPort(n, reader.sim.serialPath());
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"COM0", false}, {"COM1", true},    {"com255", true},  {"COM256", false}, {"Com12", true},
                 {"COM01", true}, {"com0012", true}, {"COM00", false}, {"COM0256", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t h = ORVZ60ROpenWithBaut(c.name, 115200);
        // A name expected to fail that opens anyway would hold the port exclusively; closing it
        // lets the remaining names be tried.
        if (!c.opens) {
            EXPECT_EQ(h, 0);
            if (h > 0)
                ORVZ60RClose(h);  // leave the port to the next name
            continue;
        }
        ASSERT_GT(h, 0);
        EXPECT_EQ(statusResult(h), 0) << "the reader behind the name answers";
        EXPECT_EQ(ORVZ60RClose(h), 0);
    }
}

// A second open of the held port returns 0, whether it names the port by COM number or by device
// path.
TEST(SerialPort, SecondOpenOfTheSamePortFailsAndTheFirstStaysUsable) {
    z60test::SimReader reader;
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 115200);
    ASSERT_GT(h, 0);
    EXPECT_EQ(ORVZ60ROpenWithBaut("COM1", 115200), 0);
    EXPECT_EQ(ORVZ60ROpen(reader.sim.serialPath().c_str()), 0);
    EXPECT_EQ(statusResult(h), 0);
    EXPECT_EQ(ORVZ60RClose(h), 0);
    const int32_t again = ORVZ60ROpenWithBaut("COM1", 115200);
    EXPECT_GT(again, 0) << "closing released the port";
    EXPECT_EQ(ORVZ60RClose(again), 0);
}

// b answers negatively while a answers positively. Together with one logged command on each
// simulator, this shows each handle's exchange went to its own reader.
TEST(SerialPort, TwoPortsAtOnceEachExchangeUsesItsOwn) {
    z60test::SimReader a({}, 1);
    z60sim::Simulator b;
    b.start();
    a.env.setPort(2, b.serialPath());
    const int32_t ha = ORVZ60ROpenWithBaut("COM1", 115200);
    const int32_t hb = ORVZ60ROpenWithBaut("COM2", 115200);
    ASSERT_GT(ha, 0);
    ASSERT_GT(hb, 0);
    EXPECT_NE(ha, hb);
    b.armNegative("10");
    Outputs oa, ob;
    EXPECT_EQ(serialExe(ha, '1', '1', {}, oa), 0);
    EXPECT_EQ(serialExe(hb, '1', '1', {}, ob), 0);
    EXPECT_EQ(oa.reType, 'P');
    EXPECT_EQ(ob.reType, 'N');
    EXPECT_EQ(a.sim.commandLog().size(), 1u);
    EXPECT_EQ(b.commandLog().size(), 1u);
    EXPECT_EQ(ORVZ60RClose(ha), 0);
    EXPECT_EQ(ORVZ60RClose(hb), 0);
}

// ---- handle table ---------------------------------------------------------------

TEST(HandleTable, ClosedUnknownAndForeignHandlesFailWithoutTouchingAnything) {
    z60test::SimReader reader;
    const int32_t first = ORVZ60ROpenWithBaut("COM1", 115200);
    ASSERT_GT(first, 0);
    ASSERT_EQ(ORVZ60RClose(first), 0);
    // Closing an already closed handle returns -105 rather than 0.
    EXPECT_EQ(ORVZ60RClose(first), -105);

    // A new open never gets the old handle, so the stale one reaches nothing.
    const int32_t second = ORVZ60ROpenWithBaut("COM1", 115200);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    // Clearing the received bytes lets the final empty check prove that no call on a stale or
    // foreign handle sent anything.
    reader.sim.clearSerialRx();
    for (int32_t stale : {first, 0, -1, 999999}) {
        SCOPED_TRACE(stale);
        Outputs o;
        EXPECT_EQ(serialExe(stale, '1', '1', {}, o), -1);
        // The exchange left the reply type at the caller's 0xEE, so a rejected handle writes no
        // outputs.
        EXPECT_EQ(o.reType, 0xEE) << "nothing written";
        EXPECT_EQ(serialIc(stale, '1', '1', {}, o), -1);
        EXPECT_EQ(CancelCommand(stale), -1);
        EXPECT_EQ(ORVZ60RClose(stale), -105);
        EXPECT_EQ(ORVZ60UClose(stale), -105);
        EXPECT_EQ(usbExe(stale, '1', '1', {}, o), -1);
    }
    // A serial handle is not a USB handle, nor the other way round.
    Outputs o;
    // A live serial handle passed to the USB calls is rejected like an unknown one.
    EXPECT_EQ(usbExe(second, '1', '1', {}, o), -1);
    EXPECT_EQ(ORVZ60UClose(second), -105);
    EXPECT_TRUE(reader.sim.serialRx().empty());
    EXPECT_EQ(statusResult(second), 0) << "the live handle was not disturbed";
    EXPECT_EQ(ORVZ60RClose(second), 0);
}

// Fifty open and close cycles, plus a failed open of a non-terminal in each, must leave the
// descriptor count where it started.
TEST(HandleTable, OpenCloseCyclesLeaveNoDescriptorBehind) {
    z60test::SimReader reader;
    // Warm up whatever the first calls set up once.
    int32_t h = ORVZ60ROpenWithBaut("COM1", 115200);
    ASSERT_GT(h, 0);
    ASSERT_EQ(ORVZ60RClose(h), 0);
    h = ORVZ60UOpen();
    ASSERT_GT(h, 0);
    ASSERT_EQ(ORVZ60UClose(h), 0);

    const int before = bench::settledOpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        h = ORVZ60ROpenWithBaut("COM1", 115200);
        ASSERT_GT(h, 0);
        ASSERT_EQ(ORVZ60RClose(h), 0);
        h = ORVZ60UOpen();
        ASSERT_GT(h, 0);
        ASSERT_EQ(ORVZ60UClose(h), 0);
        // Failed opens close what they opened too.
        EXPECT_EQ(ORVZ60ROpenWithBaut("/dev/null", 115200), 0);
    }
    EXPECT_EQ(bench::settledOpenDescriptors(), before);
}

// The open descriptors, without the one the listing itself used.
std::set<int> openDescriptors() {
    std::set<int> fds;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        fds.insert(std::stoi(e.path().filename().string()));
    std::erase_if(fds, [](int fd) { return ::fcntl(fd, F_GETFD) < 0; });
    return fds;
}

// No descriptor of the library may reach a program started meanwhile.
TEST(HandleTable, EveryDescriptorOpenedIsCloseOnExec) {
    z60test::SimReader reader;
    const std::set<int> before = openDescriptors();
    const int32_t serial = ORVZ60ROpenWithBaut("COM1", 115200);
    const int32_t usb = ORVZ60UOpen();
    ASSERT_GT(serial, 0);
    ASSERT_GT(usb, 0);
    int checked = 0;
    // Only descriptors that appeared after the two opens are checked, and each must carry
    // FD_CLOEXEC.
    for (int fd : openDescriptors()) {
        if (before.count(fd))
            continue;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
        ++checked;
    }
    EXPECT_GE(checked, 3) << "the port, its wake-up event and the HID connection";
    EXPECT_EQ(ORVZ60RClose(serial), 0);
    EXPECT_EQ(ORVZ60UClose(usb), 0);
}

TEST(Version, GetSysVerionWritesTheVersionText) {
    // The argument does not matter: 0, -1 and 12345 must all give the same text.
    for (int32_t arg : {0, -1, 12345}) {
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(GetSysVerion(arg, buf), 0);
        // Ten bytes are compared, the nine characters plus the terminating NUL; buf[10] still
        // holding 'x' shows nothing was written past them.
        EXPECT_EQ(std::memcmp(buf, "v20120903", 10), 0);
        EXPECT_EQ(buf[10], 'x') << "exactly ten bytes";
    }
}

} // namespace
