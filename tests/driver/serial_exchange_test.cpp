// The serial exchange against the simulator on a pseudo-terminal: every
// situation a caller can meet, the reply outputs, cancel, and the limits.
#include "driver_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace drvtest;
using z60sim::Fault;

namespace {

constexpr uint8_t kAck = 0x06, kNak = 0x15;
const Bytes kStatusFrame{0xF2, 0x00, 0x03, 0x43, 0x31, 0x31, 0xD5, 0x0B};

class SerialExchange : public ::testing::Test {
protected:
    void SetUp() override {
        handle = ORVZ60ROpenWithBaut("COM1", 115200);
        ASSERT_GT(handle, 0);
        addEchoCommand(reader.sim);
        reader.sim.clearSerialRx();
    }
    void TearDown() override {
        if (handle > 0) {
            EXPECT_EQ(ORVZ60RClose(handle), 0);
        }
    }

    // A status exchange while a second thread cancels after delayMs.
    struct CancelledRun {
        int32_t result;
        int32_t cancelResult;
        long long afterCancelMs;  // how long the exchange went on after the cancel began
    };
    CancelledRun exchangeCancelledAfter(int delayMs, Outputs& o) {
        std::atomic<int32_t> cancelResult{99};
        std::atomic<long long> cancelStartMs{0};
        const auto t0 = Clock::now();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            cancelStartMs = msSince(t0);
            cancelResult = CancelCommand(handle);
        });
        const int32_t result = serialExe(handle, '1', '1', {}, o);
        const long long ended = msSince(t0);
        canceller.join();
        return {result, cancelResult.load(), ended - cancelStartMs.load()};
    }
    z60test::SimReader reader;
    int32_t handle = 0;
};

// ---- what a caller sees -----------------------------------------------------

struct Situation {
    const char* name;
    std::optional<Fault> fault;
    int32_t result;
    uint8_t reType;
    int lastByteSent;  // what the host sent after the frame: ACK, NAK, or -1 nothing
};

class CallerSees : public SerialExchange, public ::testing::WithParamInterface<Situation> {};

TEST_P(CallerSees, ResultAndReplyType) {
    const Situation& s = GetParam();
    if (s.fault)
        reader.sim.armFault(*s.fault);
    Outputs o;
    const auto t0 = Clock::now();
    EXPECT_EQ(serialExe(handle, '1', '1', {}, o), s.result);
    EXPECT_EQ(o.reType, s.reType);
    if (s.result != 0) {  // the other outputs keep what the caller put there
        EXPECT_EQ(o.st1, 0xEE);
        EXPECT_EQ(o.st0, 0xEE);
        EXPECT_EQ(o.recLen, -77);
        EXPECT_EQ(o.recData[0], 0xEE);
    }
    if (s.fault == Fault::Nak) {
        EXPECT_LT(msSince(t0), 900) << "a NAK ends the exchange at once";
    }
    // The library's answer to the reply arrives shortly after the exchange returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Bytes rx = reader.sim.serialRx();
    ASSERT_GE(rx.size(), kStatusFrame.size());
    EXPECT_EQ(Bytes(rx.begin(), rx.begin() + 8), kStatusFrame);
    if (s.lastByteSent < 0) {
        EXPECT_EQ(rx.size(), kStatusFrame.size()) << "nothing after the frame";
    } else {
        ASSERT_EQ(rx.size(), kStatusFrame.size() + 1);
        EXPECT_EQ(rx.back(), s.lastByteSent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallerSees,
    ::testing::Values(
        Situation{"NothingWithin1000ms", Fault::Silence, -1, 0x30, -1},
        Situation{"NakInsteadOfAck", Fault::Nak, -1, 0x10, -1},
        Situation{"HeaderNotBeginningWithF2", Fault::BadHeader, -1, 0x10, -1},
        Situation{"MoreBytesThanRlenPlus2", Fault::StrayByte, -1, 0x10, -1},
        Situation{"BodyNeitherPNorN", Fault::NonPN, -1, 0x10, kAck},
        Situation{"CrcMismatchIsLineErrorAnsweredWithNak", Fault::BadCrc, -1, 0x10, kNak},
        Situation{"NegativeReply", Fault::NegativeNext, 0, 'N', kAck},
        Situation{"PositiveReply", std::nullopt, 0, 'P', kAck}),
    [](const auto& info) { return std::string(info.param.name); });

// ACK and then too little: without a cancel 0x30 after 8000 ms; a cancel
// made while nothing waited turns the next such time-out into 0x20, once.
TEST_F(SerialExchange, AckThenSilenceTimesOutAndPendingCancelReportsOnce) {
    ASSERT_EQ(CancelCommand(handle), 0);  // nothing waits: the flag stays pending

    // A successful exchange does not consume it.
    Outputs ok;
    ASSERT_EQ(serialExe(handle, '1', '1', {}, ok), 0);

    reader.sim.armFault(Fault::AckThenSilence, 2);
    Outputs first, second;
    auto t0 = Clock::now();
    EXPECT_EQ(serialExe(handle, '1', '1', {}, first), -1);
    EXPECT_EQ(first.reType, 0x20);
    EXPECT_GE(msSince(t0), 7000);  // ACK came, then 8000 ms for the header, not 1000
    EXPECT_EQ(serialExe(handle, '1', '1', {}, second), -1);
    EXPECT_EQ(second.reType, 0x30);
}

// A reply that stops one byte short never completes (0x30). A cancel from
// another thread shortens the wait to about 1000 ms from the cancel's start;
// waiting for the rest of the reply, the exchange still reports 0x30.
TEST_F(SerialExchange, ShortReplyIsNoAnswerAndCancelFromThreadEndsItEarly) {
    reader.sim.armFault(Fault::ShortReply);
    Outputs o;
    const CancelledRun run = exchangeCancelledAfter(300, o);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.cancelResult, 0);
    EXPECT_EQ(o.reType, 0x30);
    EXPECT_GE(run.afterCancelMs, 800);
    EXPECT_LE(run.afterCancelMs, 3000) << "the cancel's 1000 ms limit replaced the 8000 ms one";
}

// ---- cancel ----------------------------------------------------------------

TEST_F(SerialExchange, CancelFromSecondThreadEndsWaitingExchangeAbout1000msLater) {
    reader.sim.armFault(Fault::AckThenSilence);
    Outputs o;
    const CancelledRun run = exchangeCancelledAfter(500, o);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.cancelResult, 0);
    EXPECT_EQ(o.reType, 0x20);
    EXPECT_GE(run.afterCancelMs, 800);
    EXPECT_LE(run.afterCancelMs, 3000);

    // The cancel sequence went out, and the flag was consumed.
    const Bytes rx = reader.sim.serialRx();
    const Bytes dleEot{0x10, 0x04};
    EXPECT_NE(std::search(rx.begin(), rx.end(), dleEot.begin(), dleEot.end()), rx.end());
    Outputs after;
    EXPECT_EQ(serialExe(handle, '1', '1', {}, after), 0);
    EXPECT_EQ(after.reType, 'P');
}

TEST(SerialCancel, UnansweredCancelAndUnknownHandleFail) {
    z60test::PortEnv env;  // COM2 is a silent port
    const int32_t h = ORVZ60ROpenWithBaut("COM2", 115200);
    ASSERT_GT(h, 0);
    const auto t0 = Clock::now();
    EXPECT_EQ(CancelCommand(h), -1);
    EXPECT_GE(msSince(t0), 900);
    EXPECT_EQ(ORVZ60RClose(h), 0);
    EXPECT_EQ(CancelCommand(h), -1);
    EXPECT_EQ(CancelCommand(0), -1);
    EXPECT_EQ(CancelCommand(123456), -1);
}

// ---- reply outputs -----------------------------------------------------------

TEST_F(SerialExchange, StatusReplyFillsOutputs) {
    Outputs o;
    ASSERT_EQ(serialExe(handle, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'P');
    EXPECT_EQ(o.st1, '0');
    ASSERT_EQ(o.recLen, 6);  // P 1 1 ST1 ST0 sensor byte
    EXPECT_EQ(o.recData[0], 'P');
    EXPECT_EQ(o.recData[1], '1');
    EXPECT_EQ(o.recData[2], '1');
    EXPECT_EQ(o.recData[4], o.st0);
    EXPECT_EQ(o.recData[6], 0xEE) << "nothing written past the body";

    Outputs ic;
    ASSERT_EQ(serialIc(handle, '1', '1', {}, ic), 0);
    EXPECT_EQ(ic.reCM, '1');
    EXPECT_EQ(ic.rePM, '1');
    ASSERT_EQ(ic.recLen, 1);  // the data alone
    EXPECT_EQ(ic.recData[0], o.recData[5]);
}

TEST_F(SerialExchange, NegativeReplyCarriesItsCode) {
    reader.sim.armNegative("10");
    Outputs o;
    ASSERT_EQ(serialIc(handle, '1', '1', {}, o), 0);
    EXPECT_EQ(o.reType, 'N');
    EXPECT_EQ(o.st1, '1');
    EXPECT_EQ(o.st0, '0');
    EXPECT_EQ(o.recLen, 0) << "a five-byte body has no data";
}

TEST_F(SerialExchange, DataRoundTripsAtTheLimits) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{200}, size_t{1014}}) {
        SCOPED_TRACE(n);
        const Bytes data = pattern(n);
        Outputs o;
        ASSERT_EQ(serialExe(handle, kEchoCm, '0', data, o), 0);
        ASSERT_EQ(o.recLen, static_cast<int32_t>(n + 5));
        EXPECT_EQ(Bytes(o.recData + 5, o.recData + 5 + n), data);
        Outputs ic;
        ASSERT_EQ(serialIc(handle, kEchoCm, '0', data, ic), 0);
        EXPECT_EQ(ic.data(), data);
    }
    // The frame as the reader received it: F2 LEN 'C' CM PM data CRC.
    const auto log = reader.sim.commandLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().size(), 1014u + 3);
}

// ---- limits ----------------------------------------------------------------------

TEST_F(SerialExchange, OversizeCommandIsRefusedBeforeSending) {
    const Bytes data = pattern(1017);
    Outputs o;
    EXPECT_EQ(serialExe(handle, kEchoCm, '0', data, o), -1);
    EXPECT_EQ(o.reType, 0x10);
    Outputs ic;
    EXPECT_EQ(serialIc(handle, kEchoCm, '0', data, ic), -1);
    EXPECT_EQ(ic.reType, 0x10);
    EXPECT_TRUE(reader.sim.serialRx().empty()) << "nothing was sent";

    // 1016 bytes go out; the echo's 1021-byte body is more than a reply may hold.
    Outputs big;
    EXPECT_EQ(serialExe(handle, kEchoCm, '0', pattern(1016), big), -1);
    EXPECT_EQ(big.reType, 0x10);
    EXPECT_EQ(big.recLen, -77);
    EXPECT_EQ(big.recData[0], 0xEE);
    EXPECT_EQ(reader.sim.serialRx().size(), 1016u + 8) << "the oversize reply is not acknowledged";
}

// ---- short bodies: a scripted reader on a raw pseudo-terminal --------------------

// Answers what the library sends with fixed bytes. Each piece answers a cue:
// the piece before it (for the first piece, the command frame), the next
// command frame, or the next cancel sequence; it comes afterMs after its cue.
class ScriptedLine {
public:
    enum class Cue { Previous, Frame, Cancel };
    struct Piece {
        int afterMs;
        Bytes bytes;
        Cue cue = Cue::Previous;
    };
    explicit ScriptedLine(Bytes answer) : ScriptedLine(std::vector<Piece>{{0, std::move(answer)}}) {}
    explicit ScriptedLine(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) || ::unlockpt(master_) || ::ptsname_r(master_, name, sizeof name))
            return;
        path_ = name;
        // Keep the slave open in raw mode until the library has it.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedLine() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }
    Bytes received() {
        std::lock_guard lock(mu_);
        return rx_;
    }

private:
    void run() {
        std::optional<Clock::time_point> due;  // of the next piece, once its cue has come
        size_t next = 0;
        size_t answered = 0;  // received bytes that a cue has used up
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                uint8_t buf[2048];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                std::lock_guard lock(mu_);
                if (n > 0)
                    rx_.insert(rx_.end(), buf, buf + n);
            }
            if (!due && next < pieces_.size()) {
                std::lock_guard lock(mu_);
                if (const auto end = cueEnd(next, answered)) {
                    answered = *end;
                    due = Clock::now() + std::chrono::milliseconds(pieces_[next].afterMs);
                }
            }
            while (due && next < pieces_.size() && Clock::now() >= *due) {
                const Bytes& b = pieces_[next].bytes;
                [[maybe_unused]] ssize_t w = ::write(master_, b.data(), b.size());
                if (++next < pieces_.size() && pieces_[next].cue == Cue::Previous)
                    *due += std::chrono::milliseconds(pieces_[next].afterMs);
                else
                    due.reset();
            }
        }
    }
    // Where the cue of piece i ends in what was received after `from`, once it has come.
    std::optional<size_t> cueEnd(size_t i, size_t from) const {
        const Cue cue = pieces_[i].cue == Cue::Previous && i == 0 ? Cue::Frame : pieces_[i].cue;
        if (cue == Cue::Cancel) {
            const Bytes dleEot{0x10, 0x04};
            const auto at = std::search(rx_.begin() + static_cast<std::ptrdiff_t>(from), rx_.end(), dleEot.begin(),
                                        dleEot.end());
            if (at == rx_.end())
                return std::nullopt;
            return static_cast<size_t>(at - rx_.begin()) + 2;
        }
        if (cue != Cue::Frame || rx_.size() < from + 3)
            return std::nullopt;
        const size_t end = from + static_cast<size_t>(rx_[from + 1] * 256 + rx_[from + 2] + 5);
        return rx_.size() >= end ? std::optional<size_t>(end) : std::nullopt;
    }
    std::vector<Piece> pieces_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    Bytes rx_;
};

Bytes replyFrame(const Bytes& body, bool goodCrc = true) {
    Bytes f{0xF2, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    uint16_t crc = 0;
    for (uint8_t b : f) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    if (!goodCrc)
        crc ^= 0x0101;
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return f;
}

// A body of four bytes or less has no data; ST1 and ST0 are 0 where the body
// ends before them.
TEST(SerialShortBody, BodyOfFourOrLessGivesNoDataAndZeroStatus) {
    const struct {
        Bytes body;
        uint8_t st1, st0;
    } cases[] = {
        {{'P'}, 0, 0},
        {{'P', '1', '1'}, 0, 0},
        {{'N', '1', '1', '4'}, '4', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.body.begin(), c.body.end()));
        Bytes answer{0x06};
        const Bytes frame = replyFrame(c.body);
        answer.insert(answer.end(), frame.begin(), frame.end());
        ScriptedLine line(answer);
        z60test::PortEnv env;
        env.setPort(1, line.path());
        const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
        ASSERT_GT(h, 0);
        Outputs o;
        EXPECT_EQ(serialExe(h, '1', '1', {}, o), 0);
        EXPECT_EQ(o.reType, c.body[0]);
        EXPECT_EQ(o.st1, c.st1);
        EXPECT_EQ(o.st0, c.st0);
        EXPECT_EQ(o.recLen, 0);
        EXPECT_EQ(o.recData[0], 0xEE) << "RecData untouched";
        EXPECT_EQ(ORVZ60RClose(h), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const Bytes rx = line.received();
        ASSERT_EQ(rx.size(), kStatusFrame.size() + 1);
        EXPECT_EQ(Bytes(rx.begin(), rx.begin() + 8), kStatusFrame);
        EXPECT_EQ(rx.back(), kAck);
    }
}

TEST(SerialScripted, AnotherByteInsteadOfAckIsLineErrorAtOnce) {
    ScriptedLine line(Bytes{0x41});
    z60test::PortEnv env;
    env.setPort(1, line.path());
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
    ASSERT_GT(h, 0);
    Outputs o;
    const auto t0 = Clock::now();
    EXPECT_EQ(serialExe(h, '1', '1', {}, o), -1);
    EXPECT_EQ(o.reType, 0x10);
    EXPECT_LT(msSince(t0), 900);
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

TEST(SerialShortBody, HeaderAnnouncingMoreThan1019IsFormatError) {
    // F2 03 FC (1020) and then enough bytes that a careless copy would overrun.
    Bytes answer{0x06, 0xF2, 0x03, 0xFC};
    answer.resize(answer.size() + 1022, 'P');
    ScriptedLine line(answer);
    z60test::PortEnv env;
    env.setPort(1, line.path());
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
    ASSERT_GT(h, 0);
    Outputs o;
    EXPECT_EQ(serialExe(h, '1', '1', {}, o), -1);
    EXPECT_EQ(o.reType, 0x10);
    EXPECT_EQ(o.recData[0], 0xEE);
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

// The longest an exchange lasts once its turn has come: the ACK just inside
// its 1000 ms, the reply's start just inside its 8000 ms, and then a rest
// that never comes, with 8000 ms of its own. Each limit runs from its own start.
TEST(SerialScripted, ReplyThatNeverCompletesEndsAfterTheThreeLimitsInARow) {
    ScriptedLine line(std::vector<ScriptedLine::Piece>{{800, {kAck}}, {7800, {0xF2, 0x00, 0x05, 'P', '1'}}});
    z60test::PortEnv env;
    env.setPort(1, line.path());
    const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
    ASSERT_GT(h, 0);
    Outputs o;
    const auto t0 = Clock::now();
    EXPECT_EQ(serialExe(h, '1', '1', {}, o), -1);
    const long long took = msSince(t0);
    EXPECT_EQ(o.reType, 0x30);
    EXPECT_GE(took, 16000) << "800 + 7800 + 8000 ms";
    EXPECT_LE(took, 18000);
    EXPECT_EQ(line.received(), kStatusFrame) << "the incomplete reply is not acknowledged";
    EXPECT_EQ(ORVZ60RClose(h), 0);
}

// CancelCommand counts two bytes arriving within 1000 ms of the cancel
// sequence as the reader's answer, whatever their values; fewer, or the
// second too late, is no answer. Only an answered cancel turns the next
// exchange whose reply does not start into 0x20: there the line acknowledges
// the frame and says no more, and a second cancel, unanswered, ends the wait.
TEST(SerialScripted, CancelIsAnsweredByAnyTwoBytesInTime) {
    using Cue = ScriptedLine::Cue;
    const struct {
        const char* name;
        std::vector<ScriptedLine::Piece> answer;
        int32_t result;
    } cases[] = {
        {"letters", {{0, {'A', 'B'}, Cue::Cancel}}, 0},
        {"two NAKs", {{0, {kNak, kNak}, Cue::Cancel}}, 0},
        {"one at a time", {{0, {0x00}, Cue::Cancel}, {300, {0xFF}}}, 0},
        {"one byte only", {{0, {0x10}, Cue::Cancel}}, -1},
        {"second after 1200 ms", {{0, {0x10}, Cue::Cancel}, {1200, {0x06}}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptedLine::Piece> script = c.answer;
        script.push_back({0, {kAck}, Cue::Frame});
        ScriptedLine line(script);
        z60test::PortEnv env;
        env.setPort(1, line.path());
        const int32_t h = ORVZ60ROpenWithBaut("COM1", 9600);
        ASSERT_GT(h, 0);
        const auto t0 = Clock::now();
        EXPECT_EQ(CancelCommand(h), c.result);
        const long long took = msSince(t0);
        if (c.result == 0) {
            EXPECT_LT(took, 900) << "the second byte ends the wait";
        } else {
            EXPECT_GE(took, 900);
        }
        EXPECT_EQ(line.received(), (Bytes{0x10, 0x04}));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a late byte has come, to be purged

        std::thread canceller([h] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(CancelCommand(h), -1);
        });
        Outputs o;
        EXPECT_EQ(serialExe(h, '1', '1', {}, o), -1);
        canceller.join();
        EXPECT_EQ(o.reType, c.result == 0 ? 0x20 : 0x30);
        EXPECT_EQ(ORVZ60RClose(h), 0);
    }
}

} // namespace

// ---- several callers ------------------------------------------------------------

// Two readers on two ports, each driven by its own thread: exchanges take
// turns, and every one runs under its own limits. The reader on COM1 is
// silent after its ACK; the one on COM2 answers while a second thread keeps
// it busy with one exchange after another.
class TwoPorts : public ::testing::Test {
protected:
    void SetUp() override {
        second.start();
        silent.env.setPort(2, second.serialPath());
        hSilent = ORVZ60ROpenWithBaut("COM1", 115200);
        hBusy = ORVZ60ROpenWithBaut("COM2", 115200);
        ASSERT_GT(hSilent, 0);
        ASSERT_GT(hBusy, 0);
        silent.sim.armFault(Fault::AckThenSilence);
    }
    void TearDown() override {
        EXPECT_EQ(ORVZ60RClose(hSilent), 0);
        EXPECT_EQ(ORVZ60RClose(hBusy), 0);
    }

    // Keeps COM2 busy until `stop`; every exchange must succeed, and none may
    // take longer than its own limits plus one whole turn of the other port.
    void keepBusy(const std::atomic<bool>& stop) {
        while (!stop.load()) {
            Outputs o;
            const auto t0 = Clock::now();
            const int32_t r = serialExe(hBusy, '1', '1', {}, o);
            const long long took = msSince(t0);
            std::lock_guard lock(busyMutex);
            ++busyRuns;
            if (r != 0 || o.reType != 'P')
                ++busyFailures;
            busyLongest = std::max(busyLongest, took);
        }
    }

    z60test::SimReader silent;  // COM1
    z60sim::Simulator second;   // COM2
    int32_t hSilent = 0, hBusy = 0;
    std::mutex busyMutex;
    int busyRuns = 0, busyFailures = 0;
    long long busyLongest = 0;
};

TEST_F(TwoPorts, SilentReaderTimesOutWhileAnotherPortIsBusy) {
    std::atomic<bool> stop{false};
    std::thread busy([&] { keepBusy(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Outputs o;
    const auto t0 = Clock::now();
    const int32_t r = serialExe(hSilent, '1', '1', {}, o);
    const long long took = msSince(t0);
    stop = true;
    busy.join();

    EXPECT_EQ(r, -1);
    EXPECT_EQ(o.reType, 0x30);
    EXPECT_GE(took, 7000);
    EXPECT_LE(took, 12000) << "8000 ms for the reply, after at most one exchange of the other port";
    EXPECT_GT(busyRuns, 1);
    EXPECT_EQ(busyFailures, 0);
    EXPECT_LE(busyLongest, 12000) << "an exchange waited for the silent one's turn, then ran at once";
}

TEST_F(TwoPorts, CancelFromThirdThreadEndsTheSilentExchange) {
    std::atomic<bool> stop{false};
    std::thread busy([&] { keepBusy(stop); });
    std::atomic<int32_t> cancelResult{99};
    std::atomic<long long> cancelAt{0};
    const auto t0 = Clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        cancelAt = msSince(t0);
        cancelResult = CancelCommand(hSilent);
    });

    Outputs o;
    const int32_t r = serialExe(hSilent, '1', '1', {}, o);
    const long long ended = msSince(t0);
    canceller.join();
    stop = true;
    busy.join();

    EXPECT_EQ(r, -1);
    EXPECT_EQ(cancelResult.load(), 0);
    EXPECT_EQ(o.reType, 0x20);
    EXPECT_GE(ended - cancelAt.load(), 800);
    EXPECT_LE(ended - cancelAt.load(), 3000);
    EXPECT_EQ(busyFailures, 0);
}

// The flag of an answered cancel belongs to the process, not to the port:
// cancelled on one port, the next exchange on another whose reply does not
// start reports 0x20.
TEST_F(TwoPorts, CancelAnsweredOnOnePortTurnsTheNextReplyTimeOutOnAnotherIntoCancelled) {
    ASSERT_EQ(CancelCommand(hBusy), 0);
    Outputs o;
    EXPECT_EQ(serialExe(hSilent, '1', '1', {}, o), -1);
    EXPECT_EQ(o.reType, 0x20);
    const Bytes rx = silent.sim.serialRx();
    const Bytes dleEot{0x10, 0x04};
    EXPECT_EQ(std::search(rx.begin(), rx.end(), dleEot.begin(), dleEot.end()), rx.end())
        << "no cancel sequence reached the silent reader";
}
