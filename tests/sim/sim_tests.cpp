// The simulator itself, driven by raw clients: bytes on the pseudo-terminal
// and messages on the HID socket. The library's own tests drive it through
// the real library.
#include "frame.h"
#include "hid_backend.h"
#include "measure.h"
#include "sim_env.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace z60sim;
using Bytes = std::vector<uint8_t>;

namespace {

// Maps a baud rate to its termios constant. Any rate not listed, 115200 included, falls back to
// B115200, so speedOf(14400) also gives B115200.
speed_t speedOf(int baud) {
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B115200;
    }
}

// Waits (bounded) until pred holds; the simulator works on its own thread.
bool eventually(const std::function<bool()>& pred) {
    // Tries up to 2000 times with a 1 ms sleep between tries, so it waits about two seconds plus
    // the predicate's own time. The last call after the loop catches a predicate that turned true
    // during the final sleep.
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// Opens the simulator's pseudo-terminal directly and puts it in raw mode. O_NOCTTY keeps it from
// becoming the test process's controlling terminal. The constructor does not check open; callers
// use ok().
class RawPort {
public:
    RawPort(const std::string& path, int baud) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        setBaud(baud);
    }
    ~RawPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void setBaud(int baud) {
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        // cfmakeraw clears parity, so PARENB is set again here: parity is generated and checked,
        // and it is even because PARODD stays clear. CLOCAL ignores modem lines and CREAD enables
        // the receiver. A frame sent at a rate other than the simulator's goes unanswered, as
        // SilentAtOtherBaudAndUnderSilenceFault checks.
        t.c_cflag |= CLOCAL | CREAD | PARENB;
        ::cfsetspeed(&t, speedOf(baud));
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    // The whole buffer must go out in one write call. ASSERT_EQ inside a void helper returns only
    // from this helper: the failure is recorded, but the calling test goes on.
    void write(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Reads until n bytes arrived or the time is up.
    Bytes read(size_t n, int timeoutMs = 3000) {
        // The time left is recomputed on each pass, so the total wait stays within timeoutMs. A
        // poll time-out, an error or end of file ends the loop early, and the bytes read so far
        // are returned.
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            uint8_t buf[2048];
            // Never asks for more than n - out.size() bytes, so anything past n stays queued for
            // the next read. Tests rely on this when they request one byte more than expected to
            // prove that nothing extra arrives.
            const ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

private:
    int fd_ = -1;
};

// A raw client of the simulator's HID socket, speaking the message format that send builds and
// receive parses. A failed connect leaves fd_ at -1.
class RawHid {
public:
    explicit RawHid(const std::string& socketPath) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copying at most sizeof sun_path - 1 bytes keeps the terminating zero from the
        // zero-initialised address.
        std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawHid() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(uint8_t type, const Bytes& payload) {
        // The header is the type, a zero byte, then the payload length in two big-endian bytes. A
        // 64-byte report gives {type, 0, 0x00, 0x40}. Lengths above 65535 lose their upper bits in
        // the casts.
        Bytes m{type, 0, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
        m.insert(m.end(), payload.begin(), payload.end());
        // MSG_NOSIGNAL turns a write to a closed peer into an error return, which fails the
        // assertion, instead of raising SIGPIPE.
        ASSERT_EQ(::send(fd_, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    }
    // One message; nullopt on time-out, a message of type 0 when the peer closed.
    std::optional<std::pair<uint8_t, Bytes>> receive(int timeoutMs = 3000) {
        Bytes head;
        // readExact sets closed_ when recv returns zero or an error. In that case a type 0 message
        // is returned; a plain poll time-out yields nullopt.
        if (!readExact(head, 4, timeoutMs)) return closed_ ? std::optional(std::pair<uint8_t, Bytes>{0, {}}) : std::nullopt;
        Bytes payload;
        const size_t len = (static_cast<size_t>(head[2]) << 8) | head[3];
        // A zero-length payload skips the second read. A failure while reading the payload returns
        // nullopt even when the peer closed; closed() still reports the close.
        if (len && !readExact(payload, len, timeoutMs)) return std::nullopt;
        return std::pair<uint8_t, Bytes>{head[0], payload};
    }
    std::string enumerate() {
        send(z60::hid::wire::kEnumerate, {});
        auto m = receive();
        // Returns the list payload as text, and "?" on a time-out or any other message type.
        return m && m->first == z60::hid::wire::kList ? std::string(m->second.begin(), m->second.end()) : "?";
    }
    // 'K' or 'X' + errno text.
    std::string open(const std::string& path) {
        send(z60::hid::wire::kOpen, Bytes(path.begin(), path.end()));
        auto m = receive();
        if (!m) return "timeout";
        // The reply type byte becomes the first character and the payload follows it. The tests
        // expect "K", "X2" for an unknown or absent device and "X13" for one that refuses to open.
        return std::string(1, static_cast<char>(m->first)) + std::string(m->second.begin(), m->second.end());
    }
    void writeReport(const Bytes& r) { send(z60::hid::wire::kWrite, r); }
    std::optional<Bytes> readReport(int timeoutMs = 3000) {
        auto m = receive(timeoutMs);
        // Any message other than a report yields nullopt, including the type 0 marker for a closed
        // peer.
        if (!m || m->first != z60::hid::wire::kReport) return std::nullopt;
        return m->second;
    }
    bool closed() const { return closed_; }

private:
    // Each poll may wait the full timeoutMs, so a slowly arriving message can take longer than
    // that in total. At most n - out.size() bytes are taken, leaving the next message's bytes in
    // the socket.
    bool readExact(Bytes& out, size_t n, int timeoutMs) {
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            uint8_t buf[4096];
            const ssize_t r = ::recv(fd_, buf, n - out.size(), 0);
            if (r <= 0) {
                closed_ = true;
                return false;
            }
            out.insert(out.end(), buf, buf + r);
        }
        return true;
    }
    int fd_ = -1;
    bool closed_ = false;
};

// The status command frame, equal to buildCommandFrame('1', '1') as CrcIsXmodem checks: 8 bytes.
const Bytes kStatusFrame{0xF2, 0x00, 0x03, 0x43, 0x31, 0x31, 0xD5, 0x0B};
// The demonstration card inside: ST0 '2', sensor byte PD1 | PD2 | PD3.
const Bytes kStatusBody{'P', '1', '1', '0', '2', 0x07};

// Takes a by value so it can append to it and return the joined copy.
Bytes plus(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds command 'e', which answers positively with the command's own data. The multi-report and
// whole-frame tests depend on it.
void registerEcho(Simulator& sim) {
    sim.withModel([](ReaderModel& m) {
        m.registerCommand('e', [](ReaderModel&, const CommandBody& c) { return ReplyBody::ok(c, c.data); });
    });
}

// Byte i is i * 7 + 1 modulo 256 (1, 8, 15, ...), so a shifted or misplaced byte shows up as a
// mismatch.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

// Reports of the whole-frame framing: id 0, `chunk` frame bytes each, 0xFF after the end.
std::vector<Bytes> framedReports(const Bytes& frame, size_t reportLen) {
    std::vector<Bytes> out;
    // Each report carries reportLen - 1 frame bytes because byte 0 is the id. A 78-byte frame at
    // length 64 starts reports at offsets 0 and 63; the second holds 15 frame bytes and 48 bytes
    // of 0xFF. An empty frame gives no reports, and reportLen must be at least 2 for the loop to
    // advance.
    for (size_t off = 0; off < frame.size(); off += reportLen - 1) {
        Bytes r(reportLen, 0xFF);
        r[0] = 0;
        std::copy(frame.begin() + off, frame.begin() + std::min(frame.size(), off + reportLen - 1), r.begin() + 1);
        out.push_back(r);
    }
    return out;
}

// The HID side is disabled, so only the pseudo-terminal is served.
SimOptions serialOnly() {
    SimOptions o;
    o.hid = false;
    return o;
}

// The serial side is disabled. An empty device list leaves the simulator's own defaults, sim-hid-0
// and sim-hid-1, as EnumeratesAndOpensDevices shows.
SimOptions hidOnly(std::vector<HidDeviceSpec> devices = {}) {
    SimOptions o;
    o.serial = false;
    o.hidDevices = std::move(devices);
    return o;
}

// Vendor 1 and product 2 appear as "0001 0002" in the enumeration that DeviceOptions expects.
HidDeviceSpec device(const char* path, int reportLength = 64) {
    HidDeviceSpec d;
    d.path = path;
    d.vendorId = 1;
    d.productId = 2;
    d.reportLength = reportLength;
    return d;
}

// A single control byte after id 0, padded with 0xFF like framedReports, so it compares equal to
// the simulator's ACK and NAK reports.
Bytes controlReport(uint8_t code, size_t len) {
    Bytes r(len, 0xFF);
    r[0] = 0;
    r[1] = code;
    return r;
}

} // namespace

TEST(SimFrame, CrcIsXmodem) {
    const char* digits = "123456789";
    // 0x31C3 is the standard CRC-16/XMODEM check value for "123456789".
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);
    EXPECT_EQ(buildCommandFrame('1', '1'), kStatusFrame);
}

class SimSerial : public ::testing::Test {
protected:
    // Starts a serial-only simulator and opens the port at 115200, the rate the simulator answers
    // at unless setBaud changes it.
    void SetUp() override {
        sim.start();
        port = std::make_unique<RawPort>(sim.serialPath(), 115200);
        ASSERT_TRUE(port->ok());
    }
    Simulator sim{serialOnly()};
    std::unique_ptr<RawPort> port;
};

TEST_F(SimSerial, StatusGetsAckAndReplyFrameThenTakesHostAck) {
    port->write(kStatusFrame);
    // The expected answer is an ACK byte followed by the reply frame for the demonstration card's
    // status.
    const Bytes expected = plus({kAck}, buildFrame(kStatusBody));
    EXPECT_EQ(port->read(expected.size()), expected);
    EXPECT_TRUE(frameCrcOk(Bytes(expected.begin() + 1, expected.end())));
    port->write({kAck});
    // The simulator reads the host's ACK on its own thread, so it is polled for. serialRx holds
    // every byte received: the command frame followed by the ACK.
    EXPECT_TRUE(eventually([&] { return sim.serialRx() == plus(kStatusFrame, {kAck}); }));
    ASSERT_EQ(sim.commandLog().size(), 1u);
    // The command log keeps the frame body, which is 'C', the command and the parameter.
    EXPECT_EQ(sim.commandLog()[0], (Bytes{'C', '1', '1'}));
}

TEST_F(SimSerial, CardPositionShowsInStatus) {
    sim.withModel([](ReaderModel& m) { m.removeCard(); });
    port->write(kStatusFrame);
    // With no card the status and sensor bytes are '0' and 0x00. Twelve bytes is the ACK plus an
    // 11-byte frame: a 6-byte body plus 5 bytes of header and CRC.
    EXPECT_EQ(port->read(12), plus({kAck}, buildFrame({'P', '1', '1', '0', '0', 0x00})));
    sim.withModel([](ReaderModel& m) { m.state.position = CardPosition::Inside; });
    port->write(kStatusFrame);
    EXPECT_EQ(port->read(12), plus({kAck}, buildFrame({'P', '1', '1', '0', '2', 0x07})));
}

// One row: what to arm, what to send, what must come back (exactly).
struct SerialCase {
    const char* name;
    // May be null for cases that need no fault.
    std::function<void(Simulator&)> arm;
    Bytes send;
    Bytes expect;
};

TEST_F(SimSerial, AnswersByCase) {
    Bytes badCrc = kStatusFrame;
    // Flipping the lowest bit of the last CRC byte makes the command's check fail.
    badCrc.back() ^= 1;
    const Bytes reply = buildFrame(kStatusBody);
    // Copies the good reply, lets the case damage it, then puts the ACK in front.
    auto with = [&](std::function<void(Bytes&)> f) {
        Bytes r = reply;
        f(r);
        return plus({kAck}, r);
    };
    const std::vector<SerialCase> cases{
        {"bad CRC gets NAK", nullptr, badCrc, {kNak}},
        {"DLE EOT gets DLE ACK", nullptr, {kDle, kEot}, {kDle, kAck}},
        {"unknown command gets negative 00", nullptr, buildCommandFrame(0xEE, '7', {1, 2}),
         plus({kAck}, buildFrame({'N', 0xEE, '7', '0', '0'}))},
        {"fault nak", [](Simulator& s) { s.armFault(Fault::Nak); }, kStatusFrame, {kNak}},
        {"fault ack then silence", [](Simulator& s) { s.armFault(Fault::AckThenSilence); }, kStatusFrame, {kAck}},
        {"fault stray byte", [](Simulator& s) { s.armFault(Fault::StrayByte); }, kStatusFrame,
         with([](Bytes& r) { r.push_back(0); })},
        {"fault short reply", [](Simulator& s) { s.armFault(Fault::ShortReply); }, kStatusFrame,
         with([](Bytes& r) { r.pop_back(); })},
        {"fault bad header", [](Simulator& s) { s.armFault(Fault::BadHeader); }, kStatusFrame,
         with([](Bytes& r) { r[0] = 0xF3; })},
        {"fault negative next", [](Simulator& s) { s.armNegative("10"); }, kStatusFrame,
         plus({kAck}, buildFrame({'N', '1', '1', '1', '0'}))},
        {"fault non-P/N", [](Simulator& s) { s.armFault(Fault::NonPN); }, kStatusFrame,
         plus({kAck}, buildFrame({'X', '1', '1', '0', '2', 0x07}))},
        {"fault no status", [](Simulator& s) { s.armFault(Fault::NoStatus); }, kStatusFrame,
         plus({kAck}, buildFrame({'P', '1', '1'}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arm) c.arm(sim);
        port->write(c.send);
        // Reads one byte beyond the expectation with a short 150 ms wait. An extra byte would make
        // got longer and fail the match, and silent cases simply end at the time-out.
        const Bytes got = port->read(c.expect.size() + 1, 150);  // one byte more than expected must not come
        EXPECT_EQ(got, c.expect);
        // The fault is spent: the next status is answered normally.
        port->write(kStatusFrame);
        // Each fault covers exactly one command, so the status sent right after it gets the normal
        // reply.
        EXPECT_EQ(port->read(reply.size() + 1), plus({kAck}, reply));
    }
    // A bad reply CRC: the body is right, the CRC is not.
    sim.armFault(Fault::BadCrc);
    port->write(kStatusFrame);
    const Bytes got = port->read(reply.size() + 1);
    ASSERT_EQ(got.size(), reply.size() + 1);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end() - 2, got.begin() + 1));
    EXPECT_FALSE(frameCrcOk(Bytes(got.begin() + 1, got.end())));
}

TEST_F(SimSerial, SilentAtOtherBaudAndUnderSilenceFault) {
    // The simulator switches to 57600 while the host port is still at 115200. The frame reaches
    // serialRx but is not taken as a command.
    sim.setBaud(57600);
    port->write(kStatusFrame);
    // Waiting until all 8 bytes have been received keeps the first frame from being read at the
    // new rate once the port changes.
    ASSERT_TRUE(eventually([&] { return sim.serialRx().size() == kStatusFrame.size(); }));
    port->setBaud(57600);
    port->write(kStatusFrame);
    // Only the second frame, sent at the simulator's rate, is answered.
    EXPECT_EQ(port->read(12), plus({kAck}, buildFrame(kStatusBody)));
    // One logged command proves the first frame was never parsed.
    EXPECT_EQ(sim.commandLog().size(), 1u);

    sim.armFault(Fault::Silence);
    port->write(kStatusFrame);
    // Under Silence the command is still logged but nothing is sent back. Reading 13 bytes with a
    // 300 ms wait would catch a late answer to the silenced command.
    ASSERT_TRUE(eventually([&] { return sim.commandLog().size() == 2; }));
    port->write(kStatusFrame);
    EXPECT_EQ(port->read(13, 300), plus({kAck}, buildFrame(kStatusBody)));
}

TEST_F(SimSerial, CancelDropsSlowReplyAndHostReopenKeepsLink) {
    // A 60-second delay holds the reply past the end of the test unless it is dropped.
    sim.setSlowMs(60000);
    sim.armFault(Fault::SlowReply);
    port->write(kStatusFrame);
    EXPECT_EQ(port->read(1), Bytes{kAck});
    port->write({kDle, kEot});
    // Reading one byte beyond DLE ACK shows the slow reply does not follow the cancel.
    EXPECT_EQ(port->read(3, 300), (Bytes{kDle, kAck}));

    port.reset();  // the host closes and opens the port again
    // After the port is closed and opened again, the next status gets its normal reply. The link
    // survives the close, and the cancelled reply does not appear.
    port = std::make_unique<RawPort>(sim.serialPath(), 115200);
    port->write(kStatusFrame);
    EXPECT_EQ(port->read(13, 300), plus({kAck}, buildFrame(kStatusBody)));
}

TEST_F(SimSerial, ControlCommands) {
    // rfind(x, 0) == 0 below is a starts-with test.
    EXPECT_NE(sim.control("help").find("fault NAME"), std::string::npos);
    sim.control("remove");
    EXPECT_NE(sim.control("status").find("card: none"), std::string::npos);
    sim.control("insert ic");
    EXPECT_NE(sim.control("status").find("card: contact IC at entrance"), std::string::npos);
    // A second insert is refused while a card is in the reader.
    EXPECT_EQ(sim.control("insert mag"), "a card is already in the reader (entrance); remove it first");
    sim.control("fault nak 2");
    EXPECT_EQ(sim.faultCount(Fault::Nak), 2);
    sim.control("clear");
    EXPECT_EQ(sim.faultCount(Fault::Nak), 0);
    EXPECT_EQ(sim.control("fault bogus").rfind("usage", 0), 0u);
    EXPECT_EQ(sim.control("frobnicate").rfind("unknown command", 0), 0u);
    // The contact IC card has no stripe, so track errors are refused until it is swapped for a
    // magnetic card.
    EXPECT_EQ(sim.control("trackerror 2 28"), "the card in the reader has no magnetic stripe");
    sim.control("remove");
    sim.control("insert mag");
    sim.control("trackerror 2 28");
    // Track 2 lands at index 1 of injectedErrors, and "none" clears the entry again. Track 4 is
    // rejected with the usage line.
    sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->injectedErrors[1], "28"); });
    sim.control("trackerror 2 none");
    sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->injectedErrors[1], ""); });
    EXPECT_EQ(sim.control("trackerror 4 28").rfind("usage", 0), 0u);
    sim.control("negative 41");
    port->write(kStatusFrame);
    // A negative armed from the control line answers the next command: 11 bytes, the ACK plus a
    // 5-byte body plus 5.
    EXPECT_EQ(port->read(11), plus({kAck}, buildFrame({'N', '1', '1', '4', '1'})));
    sim.control("baud 9600");
    port->setBaud(9600);
    // After the control line changes the rate, the host must switch to the same rate before the
    // simulator answers.
    port->write(kStatusFrame);
    EXPECT_EQ(port->read(12), plus({kAck}, buildFrame({'P', '1', '1', '0', '1', 0x1C})));  // the card at the entrance
}

// ---- HID socket ----

class SimHid : public ::testing::Test {
protected:
    void SetUp() override {
        sim.start();
        // The echo command is registered through withModel on a simulator that is already running.
        registerEcho(sim);
    }
    Simulator sim{hidOnly()};
};

TEST_F(SimHid, EnumeratesAndOpensDevices) {
    RawHid c(sim.socketPath());
    ASSERT_TRUE(c.ok());
    char expected[200];
    // Each device gives one line: path, vendor and product as four hex digits, "ff00", "1", and
    // the report length twice. sim-hid-0 has the library's ids and length 64; sim-hid-1 has the
    // program's own ids and length 65.
    std::snprintf(expected, sizeof expected, "sim-hid-0 %04x %04x ff00 1 64 64\nsim-hid-1 %04x %04x ff00 1 65 65\n",
                  z60::hid::libraryVendorId(), z60::hid::libraryProductId(), z60::hid::ownVendorId(),
                  z60::hid::ownProductId());
    EXPECT_EQ(c.enumerate(), expected);
    RawHid a(sim.socketPath());
    EXPECT_EQ(a.open("sim-hid-0"), "K");
    RawHid b(sim.socketPath());
    EXPECT_EQ(b.open("no-such"), "X2");
}

TEST_F(SimHid, DeviceOptions) {
    HidDeviceSpec refuses = device("refuses"), gone = device("gone");
    refuses.refuseOpen = true;
    gone.present = false;
    // Uses its own simulator with three devices. The one marked not present is missing from the
    // enumeration, and opening it gives "X2" until setHidPresent brings it back.
    Simulator s{hidOnly({refuses, device("big", 128), gone})};
    s.start();
    RawHid c(s.socketPath());
    EXPECT_EQ(c.enumerate(), "refuses 0001 0002 ff00 1 64 64\nbig 0001 0002 ff00 1 128 128\n");
    RawHid r(s.socketPath());
    // refuseOpen makes the open fail with "X13" even though the device is listed.
    EXPECT_EQ(r.open("refuses"), "X13");
    RawHid g(s.socketPath());
    EXPECT_EQ(g.open("gone"), "X2");
    s.setHidPresent("gone", true);
    RawHid g2(s.socketPath());
    EXPECT_EQ(g2.open("gone"), "K");
}

TEST_F(SimHid, LibraryFramingOneReport) {
    RawHid c(sim.socketPath());
    ASSERT_EQ(c.open("sim-hid-0"), "K");
    Bytes cmd(64, 0);
    // Report 0x04, then the length 0x0003, then the 3-byte body. The reply uses the same layout
    // with length 6, zero-padded to 64 bytes.
    const Bytes head{0x04, 0x00, 0x03, 'C', '1', '1'};
    std::copy(head.begin(), head.end(), cmd.begin());
    c.writeReport(cmd);
    Bytes expected(64, 0);
    const Bytes rep{0x04, 0x00, 0x06, 'P', '1', '1', '0', '2', 0x07};
    std::copy(rep.begin(), rep.end(), expected.begin());
    EXPECT_EQ(c.readReport(), expected);
    // hidRx keeps each report exactly as the simulator received it.
    EXPECT_EQ(sim.hidRx("sim-hid-0"), std::vector<Bytes>{cmd});
}

TEST_F(SimHid, LibraryFramingMultiReport) {
    RawHid c(sim.socketPath());
    ASSERT_EQ(c.open("sim-hid-0"), "K");
    // P = LEN 'C' 'e' 0 data: 100 data bytes make 105 bytes, two reports.
    const Bytes data = pattern(100);
    // The length 103 counts the 3 body bytes and 100 data bytes, and the two length bytes bring
    // the total to 105. The first report, marked 0xFF, carries 63 bytes; the second, marked 0x04,
    // carries the remaining 42.
    Bytes p{0x00, 103, 'C', 'e', 0};
    p.insert(p.end(), data.begin(), data.end());
    Bytes r1(64, 0), r2(64, 0);
    r1[0] = 0xFF;
    std::copy(p.begin(), p.begin() + 63, r1.begin() + 1);
    r2[0] = 0x04;
    std::copy(p.begin() + 63, p.end(), r2.begin() + 1);
    c.writeReport(r1);
    c.writeReport(r2);
    // Reply LEN 105 body 'P' 'e' 0 '0' '0' data: 107 bytes, two reports.
    Bytes msg{0x00, 105, 'P', 'e', 0, '0', '0'};
    msg.insert(msg.end(), data.begin(), data.end());
    auto a = c.readReport(), b = c.readReport();
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)[0], 0xFF);
    EXPECT_EQ((*b)[0], 0x04);
    Bytes got(a->begin() + 1, a->end());
    got.insert(got.end(), b->begin() + 1, b->end());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + msg.size()), msg);
    // Two reports hold 126 payload bytes. The 107-byte reply leaves 19 that must be zero.
    EXPECT_EQ(Bytes(got.begin() + msg.size(), got.end()), Bytes(126 - msg.size(), 0));
    // The logged command is the payload without its two length bytes: 'C', 'e', 0 and the data.
    EXPECT_EQ(sim.commandLog().back(), Bytes(p.begin() + 2, p.end()));
}

// The whole-frame framing on both devices: the library's framed transmit on
// the 64-byte device and the program's own transport on the 65-byte one.
TEST_F(SimHid, WholeFrameFramingWithAcknowledgements) {
    // The same exchange runs on both devices, with 63 and 64 frame bytes per report.
    for (const auto& [path, len] : {std::pair<std::string, size_t>{"sim-hid-0", 64}, {"sim-hid-1", 65}}) {
        SCOPED_TRACE(path);
        // Commands go out on w and every answer is read on r.
        RawHid w(sim.socketPath()), r(sim.socketPath());  // a write and a read handle, as the own transport has
        ASSERT_EQ(w.open(path), "K");
        ASSERT_EQ(r.open(path), "K");
        // Clearing first makes the count of 3 below mean this exchange only: two frame reports and
        // the host ACK.
        sim.clearHidRx();
        const Bytes data = pattern(70);
        // With 63 or 64 bytes per report, 78 bytes need two reports on either device.
        const Bytes frame = buildCommandFrame('e', 0, data);  // 78 bytes: two reports
        for (const auto& rep : framedReports(frame, len)) w.writeReport(rep);
        EXPECT_EQ(r.readReport(), controlReport(kAck, len));
        Bytes body{'P', 'e', 0, '0', '0'};
        body.insert(body.end(), data.begin(), data.end());
        // The reply is split the same way, and each of its reports must arrive in order after the
        // ACK report.
        const auto expected = framedReports(buildFrame(body), len);
        for (const auto& e : expected) EXPECT_EQ(r.readReport(), e);
        w.writeReport(controlReport(kAck, len));
        EXPECT_TRUE(eventually([&] { return sim.hidRx(path).size() == 3; }));
        EXPECT_EQ(sim.hidRx(path).back(), controlReport(kAck, len));

        // A bad command CRC is refused with a NAK report; a cancel report is acknowledged.
        Bytes bad = kStatusFrame;
        bad.back() ^= 1;
        // The 8-byte status frame fits in one report.
        w.writeReport(framedReports(bad, len)[0]);
        EXPECT_EQ(r.readReport(), controlReport(kNak, len));
        // The cancel report carries DLE in byte 1 and EOT in byte 2.
        Bytes cancel = controlReport(kDle, len);
        cancel[2] = kEot;
        w.writeReport(cancel);
        EXPECT_EQ(r.readReport(), controlReport(kAck, len));
    }
}

TEST_F(SimHid, OwnDeviceIgnoresLibraryFraming) {
    RawHid c(sim.socketPath());
    ASSERT_EQ(c.open("sim-hid-1"), "K");
    Bytes cmd(65, 0);
    const Bytes head{0x04, 0x00, 0x03, 'C', '1', '1'};
    std::copy(head.begin(), head.end(), cmd.begin());
    // The library-layout report is not taken as a command on sim-hid-1. Only the framed status
    // that follows counts, which leaves one entry in the command log.
    c.writeReport(cmd);
    c.writeReport(framedReports(kStatusFrame, 65)[0]);
    EXPECT_EQ(c.readReport(), controlReport(kAck, 65));  // the first answer belongs to the second command
    EXPECT_EQ(sim.commandLog().size(), 1u);
}

TEST_F(SimHid, Faults) {
    RawHid lib(sim.socketPath()), own(sim.socketPath());
    ASSERT_EQ(lib.open("sim-hid-0"), "K");
    ASSERT_EQ(own.open("sim-hid-1"), "K");
    Bytes libStatus(64, 0);
    const Bytes head{0x04, 0x00, 0x03, 'C', '1', '1'};
    std::copy(head.begin(), head.end(), libStatus.begin());
    const Bytes ownStatus = framedReports(kStatusFrame, 65)[0];

    sim.armFault(Fault::HidBadMarker);
    lib.writeReport(libStatus);
    auto rep = lib.readReport();
    ASSERT_TRUE(rep);
    // The fault changes only the marker byte, from 0x04 to 0x00; the body still starts at byte 3.
    EXPECT_EQ((*rep)[0], 0x00);
    EXPECT_EQ((*rep)[3], 'P');

    // Missing reply report: the acknowledgement comes, the reply does not;
    // the next report to arrive is the next command's acknowledgement.
    sim.armFault(Fault::HidMissingReport);
    own.writeReport(ownStatus);
    // The reply to this command never comes, so the next report read is the ACK for the second
    // command. That command's reply follows its ACK.
    EXPECT_EQ(own.readReport(), controlReport(kAck, 65));
    own.writeReport(ownStatus);
    EXPECT_EQ(own.readReport(), controlReport(kAck, 65));
    EXPECT_EQ(own.readReport(), framedReports(buildFrame(kStatusBody), 65)[0]);

    // A garbled acknowledgement (the library's framed transmit): neither ACK
    // nor NAK, the reply after it as usual; the next command's is whole again.
    EXPECT_EQ(sim.control("fault badack"), "fault badack armed for 1 command(s)");
    const Bytes libFramed = framedReports(kStatusFrame, 64)[0];
    lib.writeReport(libFramed);
    // The garbled ACK has its high bit flipped.
    EXPECT_EQ(lib.readReport(), controlReport(kAck ^ 0x80, 64));
    EXPECT_EQ(lib.readReport(), framedReports(buildFrame(kStatusBody), 64)[0]);
    // One command uses up the single arming from the control line, so the count is back to zero.
    EXPECT_EQ(sim.faultCount(Fault::HidBadAck), 0);
    lib.writeReport(libFramed);
    EXPECT_EQ(lib.readReport(), controlReport(kAck, 64));
    EXPECT_EQ(lib.readReport(), framedReports(buildFrame(kStatusBody), 64)[0]);

    sim.armFault(Fault::HidVanish);
    own.writeReport(ownStatus);
    // The simulator closes this connection, so receive sees the peer close.
    EXPECT_FALSE(own.readReport());
    EXPECT_TRUE(own.closed());
    // The other device is untouched and the vanished one can be opened again.
    lib.writeReport(libStatus);
    EXPECT_TRUE(lib.readReport());
    RawHid again(sim.socketPath());
    EXPECT_EQ(again.open("sim-hid-1"), "K");
}

TEST(SimLifecycle, StopLeavesNoDescriptors) {
    // Three full start and stop cycles, each with a serial exchange and an open HID connection,
    // must leave the descriptor count where it started.
    const int before = bench::openDescriptors();
    for (int i = 0; i < 3; ++i) {
        Simulator s;
        s.start();
        RawPort p(s.serialPath(), 115200);
        RawHid c(s.socketPath());
        ASSERT_EQ(c.open("sim-hid-0"), "K");
        p.write(kStatusFrame);
        EXPECT_EQ(p.read(12).size(), 12u);
        s.stop();
        // stop closes the client's connection, so the read ends with closed() set rather than a
        // time-out.
        EXPECT_TRUE(c.readReport(1000) == std::nullopt && c.closed());
    }
    {
        // PortEnv and SilentPort are built and destroyed inside this block so their descriptors
        // are covered by the count too.
        z60test::PortEnv env;
        z60sim::SilentPort silent;
    }
    EXPECT_EQ(bench::openDescriptors(), before);
}

TEST(SimLifecycle, PortEnvPointsEveryPortAwayFromRealDevices) {
    const char* before = std::getenv("ORV_Z60_COM3");
    // The value of ORV_Z60_COM3 is saved so the test can check it is restored after SimReader
    // goes. An unset variable and an empty one both compare as "".
    const std::string saved = before ? before : "";
    {
        z60test::SimReader reader({}, 2);
        // With 2, the simulator's serial path goes into ORV_Z60_COM2, while COM3 points to a
        // silent port.
        EXPECT_EQ(std::getenv("ORV_Z60_COM2"), reader.sim.serialPath());
        EXPECT_EQ(std::getenv("ORV_Z60_COM3"), reader.env.silentPath(3));
        EXPECT_EQ(std::getenv("ORV_Z60_HID_SOCKET"), reader.sim.socketPath());
        RawPort silent(reader.env.silentPath(1), 115200);
        silent.write(kStatusFrame);
        // A silent port takes the frame but never answers, so no byte arrives within 100 ms.
        EXPECT_TRUE(silent.read(1, 100).empty());
    }
    const char* after = std::getenv("ORV_Z60_COM3");
    EXPECT_EQ(after ? after : "", saved);
}

// ---- faults armed for a command ----

// A fault armed for a command waits for it: other commands pass it by, the
// next matching one takes it, and an arming for a match goes before one for
// any command.
TEST_F(SimSerial, FaultsArmedForACommandWaitForIt) {
    const Bytes detailed = buildCommandFrame('1', '3');
    // Sends a frame and reads one byte beyond the expectation with a short wait, so an extra byte
    // would show.
    const auto exchange = [&](const Bytes& frame, size_t expect) {
        port->write(frame);
        return port->read(expect + 1, 150);  // one byte more than expected must not come
    };
    const Bytes statusReply = plus({kAck}, buildFrame(kStatusBody));
    // The unfaulted detailed status reply is taken first as the reference for the cases below.
    const Bytes detailedReply = exchange(detailed, 16);
    ASSERT_GT(detailedReply.size(), 6u);
    // Skips the ACK and the 3-byte frame header and drops the 2 CRC bytes to get the reply body.
    // Its first byte, 'P', is then replaced.
    Bytes notPN(detailedReply.begin() + 4, detailedReply.end() - 2);
    notPN[0] = 'X';
    const struct {
        const char* name;
        std::function<void(Simulator&)> arm;
        Bytes hit;  // what the matching command gets
    } cases[] = {
        {"negative", [](Simulator& s) { s.armNegative("60", CommandMatch{'1', '3'}); },
         plus({kAck}, buildFrame({'N', '1', '3', '6', '0'}))},
        {"silence", [](Simulator& s) { s.armFault(Fault::Silence, CommandMatch{'1', '3'}); }, {}},
        {"neither P nor N", [](Simulator& s) { s.armFault(Fault::NonPN, CommandMatch{'1', '3'}); },
         plus({kAck}, buildFrame(notPN))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm(sim);
        EXPECT_EQ(exchange(kStatusFrame, statusReply.size()), statusReply);  // passes the fault by
        // The status passed the fault by, so the armed entry is still waiting.
        EXPECT_EQ(sim.matchedFaults().size(), 1u);
        // Even when silence is expected, at least one byte is requested so the read waits its full
        // time.
        EXPECT_EQ(exchange(detailed, std::max<size_t>(c.hit.size(), 1)), c.hit);
        EXPECT_EQ(exchange(detailed, detailedReply.size()), detailedReply);  // spent
        EXPECT_TRUE(sim.matchedFaults().empty());
    }
    // A command code alone matches every parameter; the arming for a match
    // goes first, then the one for any command.
    sim.armNegative("10");
    sim.armNegative("61", CommandMatch{'1', std::nullopt});
    // The match for command '1' with any parameter wins over the any-command arming and takes the
    // status. The detailed command then gets the any-command "10". Each reply is 11 bytes: the
    // ACK, a 5-byte body and 5 bytes of frame.
    EXPECT_EQ(exchange(kStatusFrame, 11), plus({kAck}, buildFrame({'N', '1', '1', '6', '1'})));
    EXPECT_EQ(exchange(detailed, 11), plus({kAck}, buildFrame({'N', '1', '3', '1', '0'})));
    EXPECT_EQ(exchange(detailed, detailedReply.size()), detailedReply);
}

TEST(SimControl, FaultArmedForACommandOnTheControlLine) {
    // The control line and status work on a simulator that has not been started.
    Simulator sim;
    const struct {
        const char* line;
        const char* answer;  // the answer, or the start of a usage line
        const char* faults;  // the status's faults line after it
    } cases[] = {
        {"fault silence 2 on I9", "fault silence armed for 2 command(s) matching I9", "faults: silence(I9)x2"},
        {"negative 6a on 0x4030", "negative 6A armed for 1 command(s) matching @0",
         "faults: silence(I9)x2 negative(@0)x1"},
        {"fault nonpn on 0xA0", "fault nonpn armed for 1 command(s) matching 0xA0",
         "faults: silence(I9)x2 negative(@0)x1 nonpn(0xA0)x1"},
        {"fault silence 0 on I9", "fault silence armed for 0 command(s) matching I9",
         "faults: negative(@0)x1 nonpn(0xA0)x1"},
        {"fault nak 3", "fault nak armed for 3 command(s)", "faults: nakx3 negative(@0)x1 nonpn(0xA0)x1"},
        {"fault silence on", "usage: fault NAME [N] [on MATCH]", nullptr},
        {"fault silence on I9 more", "usage: fault NAME [N] [on MATCH]", nullptr},
        {"fault silence on 0xA", "usage: fault NAME [N] [on MATCH]", nullptr},
        {"fault silence on I90", "usage: fault NAME [N] [on MATCH]", nullptr},
        {"fault silence 1 2", "usage: fault NAME [N] [on MATCH]", nullptr},
        {"negative 6 on I9", "usage: negative CC [N] [on MATCH]", nullptr},
        {"clear", "faults cleared", "faults: none"},
    };
    std::string faults = "faults: none";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string answer = sim.control(c.line);
        // A prefix test, so usage rows match on the start of the usage line alone.
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
        if (c.faults) faults = c.faults;
        const std::string status = sim.control("status");
        // The surrounding newlines make the whole faults line match, not just a part of it.
        EXPECT_NE(status.find("\n" + faults + "\n"), std::string::npos) << status;
    }
}
