// Serial command exchange and CancelCommand.
//
// Waits poll the line instead of spinning: arriving bytes move into the
// exchange's own buffer and the wait polls only for more. The limit and start
// of the wait under way on a port are shared with CancelCommand, which may run
// on another thread: it wakes the exchange waiting on that port, discards what
// the exchange had received and replaces its limit with its own. Exchanges
// take turns (one at a time in the process); a cancel takes none.
#include "internal.h"
#include "orv_z60n.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orv {

namespace {

constexpr uint32_t kAckWaitMs = 1000;
constexpr uint32_t kReplyWaitMs = 8000;
constexpr uint32_t kCancelWaitMs = 1000;
constexpr int kMaxReplyLen = 1019;

// The bytes received by one exchange (or one cancel), oldest first.
class RxBuffer {
public:
    size_t count() const { return tail_ - head_; }
    void clear() { head_ = tail_ = 0; }
    // Takes n bytes (n <= count()).
    void take(uint8_t* out, size_t n) {
        std::memcpy(out, buf_ + head_, n);
        head_ += n;
    }
    // Reads what the line holds now, as far as there is room. False when the
    // line is gone.
    bool fill(int fd) {
        if (head_ == tail_)
            head_ = tail_ = 0;
        if (tail_ == sizeof buf_) {
            if (head_ == 0)
                return true;  // full: the waits never want this many
            std::memmove(buf_, buf_ + head_, tail_ - head_);
            tail_ -= head_;
            head_ = 0;
        }
        ssize_t got = ::read(fd, buf_ + tail_, sizeof buf_ - tail_);
        if (got > 0) {
            tail_ += static_cast<size_t>(got);
            return true;
        }
        return got == 0 || errno == EINTR || errno == EAGAIN;
    }

private:
    uint8_t buf_[2048];
    size_t head_ = 0, tail_ = 0;
};

// Empties both queues (one call for the two purges).
void purge(const SerialPort& p) {
    ::tcflush(p.fd, TCIOFLUSH);
}

void writeAll(int fd, const uint8_t* data, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;  // shows up as no answer
        data += w;
        n -= static_cast<size_t>(w);
    }
}

struct WaitContext {
    SerialPort& port;
    RxBuffer& rx;
    uint32_t seenGen;
    bool canceller;  // the canceller owns the line and ignores cancels
};

// Moves what the line holds now into rx, unless a cancel has taken the line.
// The port is opened with VMIN = VTIME = 0, so the read never blocks. False
// when the line is gone.
bool readLine(WaitContext& w) {
    std::lock_guard lock(w.port.readMutex);
    if (!w.canceller && w.port.cancelling.load())
        return true;
    return w.rx.fill(w.port.fd);
}

// Waits until rx holds at least `want` bytes, under the shared limit set just
// before. False on time-out: also when the bytes came in at the last moment
// but the limit has passed.
bool waitFor(WaitContext& w, size_t want, uint32_t limitMs) {
    w.port.setWait(limitMs, tickMs());
    bool lineGone = false;
    uint32_t limit = 0, start = 0;
    for (;;) {
        if (!w.canceller) {
            const uint32_t gen = w.port.cancelGen.load();
            if (gen != w.seenGen) {  // the cancel's purge
                w.seenGen = gen;
                w.rx.clear();
            }
        }
        if (w.rx.count() >= want)
            break;
        w.port.loadWait(limit, start);
        const uint32_t elapsed = tickMs() - start;
        if (elapsed > limit)
            break;
        const bool listen = !lineGone && (w.canceller || !w.port.cancelling.load());
        pollfd fds[2] = {{w.port.wakeFd, POLLIN, 0}, {w.port.fd, POLLIN, 0}};
        pollfd* set = w.canceller ? fds + 1 : fds;
        nfds_t n = (w.canceller ? 0 : 1) + (listen ? 1 : 0);
        const int timeout = static_cast<int>(limit - elapsed) + 1;
        if (n == 0) {
            ::poll(nullptr, 0, timeout);
            continue;
        }
        const int r = ::poll(set, n, timeout);
        if (r <= 0)
            continue;  // time-out or signal: the loop head decides
        if (!w.canceller && (fds[0].revents & POLLIN)) {
            // A cancel began or ended: look again before touching the line,
            // whose next bytes may be the answer to the cancel.
            w.port.drainWake();
            continue;
        }
        if (listen) {
            const short ev = fds[1].revents;
            if (ev & POLLIN) {
                const size_t before = w.rx.count();
                if (!readLine(w))
                    lineGone = true;
                else if (w.rx.count() == before && (ev & (POLLERR | POLLHUP)))
                    lineGone = true;  // hung up and drained: reading again would only spin
            } else if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
                lineGone = true;  // nobody on the other end: only the clock is left
            }
        }
    }
    w.port.loadWait(limit, start);
    return tickMs() - start <= limit;
}

// One exchange; fills reply on success. Returns 0 or -1 with *reType set.
int32_t exchange(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                 uint8_t* reType, Reply& reply) {
    auto port = findSerial(handle);
    if (!port)
        return -1;
    if (dataLen > kMaxDataLen) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    const ExchangeTurn turn;
    uint8_t frame[kWorkBuffer];
    const size_t frameLen = buildFrame(cm, pm, dataLen, data, frame);

    RxBuffer rx;
    WaitContext w{*port, rx, port->cancelGen.load(), false};
    purge(*port);
    writeAll(port->fd, frame, frameLen);

    if (!waitFor(w, 1, kAckWaitMs)) {
        *reType = ORV_RETYPE_NO_ANSWER;
        return -1;
    }
    uint8_t ack = 0;
    rx.take(&ack, 1);
    if (ack != kAck) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }

    if (!waitFor(w, 4, kReplyWaitMs)) {
        *reType = cancelRequested.exchange(0) == 1 ? ORV_RETYPE_CANCELLED : ORV_RETYPE_NO_ANSWER;
        return -1;
    }
    uint8_t head[3];
    rx.take(head, 3);
    const int32_t rlen = head[1] * 256 + head[2];
    if (head[0] != kStx || rlen > kMaxReplyLen) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }

    const size_t rest = static_cast<size_t>(rlen) + 2;
    if (!waitFor(w, rest, kReplyWaitMs)) {
        *reType = ORV_RETYPE_NO_ANSWER;
        return -1;
    }
    readLine(w);  // bytes beyond the reply's end make it the wrong length
    if (rx.count() != rest) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    uint8_t whole[kWorkBuffer];
    std::memcpy(whole, head, 3);
    rx.take(whole + 3, rest);

    // The reply is answered before its body is looked at: ACK, or NAK when
    // its CRC does not match.
    purge(*port);
    const bool crcOk = crcMatches(whole, static_cast<size_t>(rlen) + 3);
    const uint8_t answer = crcOk ? kAck : kNak;
    writeAll(port->fd, &answer, 1);
    reply.len = rlen;
    std::memcpy(reply.body, whole + 3, static_cast<size_t>(rlen));
    if (!crcOk || !isPositiveOrNegative(reply.body, reply.len)) {
        *reType = ORV_RETYPE_LINE_ERROR;
        return -1;
    }
    return 0;
}

} // namespace

int32_t cancel(int32_t handle) {
    auto port = findSerial(handle);
    if (!port)
        return -1;
    {
        std::lock_guard lock(port->readMutex);
        port->cancelGen.fetch_add(1);
        port->cancelling.store(true);
    }
    port->setWait(kCancelWaitMs, tickMs());
    port->wake();

    purge(*port);
    const uint8_t seq[2] = {kDle, kEot};
    writeAll(port->fd, seq, 2);
    RxBuffer rx;
    WaitContext w{*port, rx, 0, true};
    const bool answered = waitFor(w, 2, kCancelWaitMs);
    if (answered)
        cancelRequested.store(1);
    port->cancelling.store(false);
    port->wake();
    return answered ? 0 : -1;
}

} // namespace orv

extern "C" ORV_API int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen,
                                            const uint8_t* Data, uint8_t* ReType, uint8_t* ST1,
                                            uint8_t* ST0, int32_t* RecLen, uint8_t* RecData) {
    return orv::exeCommandExport(orv::exchange, true, handle, CM, PM, DataLen, Data, ReType, ST1, ST0, RecLen,
                                 RecData);
}

extern "C" ORV_API int32_t RS232_ICCardTransmit(int32_t handle, int32_t, uint8_t CM, uint8_t PM,
                                                int32_t DataLen, const uint8_t* Data, uint8_t* ReType,
                                                uint8_t* ReCM, uint8_t* RePM, uint8_t* ST1, uint8_t* ST0,
                                                int32_t* RecLen, uint8_t* RecData) {
    return orv::transmitExport(orv::exchange, handle, CM, PM, DataLen, Data, ReType, ReCM, RePM, ST1, ST0, RecLen,
                               RecData);
}

extern "C" ORV_API int32_t CancelCommand(int32_t handle) {
    return orv::cancel(handle);
}
