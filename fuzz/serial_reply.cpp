// The library's serial road: RS232_ExeCommand, RS232_ICCardTransmit and
// CancelCommand on a fake line, reading whatever the line hands them.
//
// The line is one end of a Unix packet socket pair; the harness keeps the
// other end and, before each call, writes that call's pieces into it, one
// packet each, so every read of the exchange returns at most one piece. Time
// is a fake monotonic clock: poll never blocks, and when nothing is ready it
// moves the clock on by the time-out asked, so a wait that runs out ends at
// once.
//
// Input:
//   byte 0       bit 0: the fake clock starts 3 s before the 32-bit tick
//                wraps (else at 1000 s)
//   then up to 6 calls, each:
//     byte       call: bits 0-1  0 RS232_ExeCommand, 1 RS232_ICCardTransmit,
//                                2 CancelCommand, 3 RS232_ExeCommand on a
//                                closed handle;
//                      bit 2     a cancel is pending before the call
//                      bit 3     the line goes away (the other end closes)
//                                after the pieces are written
//     byte       command data length: 0xFF is 1017 (one past the limit),
//                0xFE is -1, else the value itself (data bytes are zero)
//     byte       number of pieces (at most 15)
//     pieces     each: a length byte, then that many bytes from the reader
#include "fuzz_input.h"
#include "internal.h"
#include "orv_z60n.h"

#include <atomic>
#include <csignal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// ---- fake time -------------------------------------------------------------

extern "C" int __real_poll(pollfd* fds, nfds_t n, int timeout);
extern "C" int __real_clock_gettime(clockid_t id, timespec* ts);

namespace {
bool faking = false;
uint64_t fakeNowMs = 0;
} // namespace

extern "C" int __wrap_poll(pollfd* fds, nfds_t n, int timeout) {
    if (!faking)
        return __real_poll(fds, n, timeout);
    const int r = __real_poll(fds, n, 0);
    if (r == 0 && timeout != 0)
        fakeNowMs += timeout > 0 ? static_cast<uint64_t>(timeout) : 1000u;
    return r;
}

extern "C" int __wrap_clock_gettime(clockid_t id, timespec* ts) {
    if (!faking || id != CLOCK_MONOTONIC)
        return __real_clock_gettime(id, ts);
    ts->tv_sec = static_cast<time_t>(fakeNowMs / 1000);
    ts->tv_nsec = static_cast<long>(fakeNowMs % 1000) * 1000000L;
    return 0;
}

// ---- the harness -------------------------------------------------------------

namespace {

constexpr size_t kMaxCalls = 6;
constexpr size_t kMaxPieces = 15;
constexpr size_t kRecDataSize = 1025;  // what the program passes
constexpr uint8_t kUntouched = 0xEE;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// Empties what the exchange sent, so the socket never fills up.
void drain(int fd) {
    uint8_t buf[4096];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
    }
}

// What a failed call may report.
bool failureType(uint8_t reType) {
    return reType == ORV_RETYPE_NO_ANSWER || reType == ORV_RETYPE_LINE_ERROR || reType == ORV_RETYPE_CANCELLED ||
           reType == kUntouched;
}

// Bytes past RecLen stay as the caller left them.
void checkTail(const uint8_t* recData, int32_t recLen) {
    check(recLen >= 0 && static_cast<size_t>(recLen) <= orv::kMaxDataLen + 3);
    for (size_t i = static_cast<size_t>(recLen); i < kRecDataSize; ++i)
        check(recData[i] == kUntouched);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A socket whose other end is gone raises SIGPIPE on write, where a
    // terminal line reports an error; the exchange takes either as no answer.
    ::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    fakeNowMs = in.flag() ? 0xFFFFFFFFull - 3000 : 1000000;

    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv) != 0)
        return 0;
    auto port = std::make_shared<orv::SerialPort>();
    port->fd = sv[0];
    port->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int peer = sv[1];
    const int32_t handle = orv::addSerial(port);
    port.reset();
    check(handle > 0);

    static const uint8_t command[orv::kMaxDataLen + 1] = {};
    faking = true;
    for (size_t call = 0; call < kMaxCalls && !in.empty(); ++call) {
        const uint8_t what = in.byte();
        const uint8_t lenByte = in.byte();
        const int32_t dataLen = lenByte == 0xFF ? orv::kMaxDataLen + 1 : lenByte == 0xFE ? -1 : lenByte;
        const size_t pieces = std::min<size_t>(in.byte(), kMaxPieces);
        for (size_t i = 0; i < pieces; ++i) {
            const std::vector<uint8_t> piece = in.piece();
            // An empty packet would read as the end of the line.
            if (peer >= 0 && !piece.empty()) {
                [[maybe_unused]] ssize_t w = ::send(peer, piece.data(), piece.size(), MSG_DONTWAIT);
            }
        }
        if (what & 4)
            orv::cancelRequested.store(1);
        if ((what & 8) && peer >= 0) {
            ::close(peer);
            peer = -1;
        }

        uint8_t reType = kUntouched, reCM = kUntouched, rePM = kUntouched, st1 = kUntouched, st0 = kUntouched;
        int32_t recLen = -7;
        uint8_t recData[kRecDataSize];
        std::memset(recData, kUntouched, sizeof recData);
        int32_t r = 0;
        switch (what & 3) {
        case 0:
            r = RS232_ExeCommand(handle, 0x31, 0x30, dataLen, command, &reType, &st1, &st0, &recLen, recData);
            if (r == 0) {
                check(reType == 'P' || reType == 'N');
                checkTail(recData, recLen);
            }
            break;
        case 1:
            r = RS232_ICCardTransmit(handle, 0, 0x37, 0x30, dataLen, command, &reType, &reCM, &rePM, &st1, &st0,
                                     &recLen, recData);
            if (r == 0) {
                check(reType == 'P' || reType == 'N');
                checkTail(recData, recLen);
            }
            break;
        case 2:
            r = CancelCommand(handle);
            check(r == 0 || r == -1);
            break;
        default:
            r = RS232_ExeCommand(handle + 1000000, 0x31, 0x30, 0, command, &reType, &st1, &st0, &recLen, recData);
            check(r == -1 && reType == kUntouched && recData[0] == kUntouched);
            break;
        }
        if (r != 0 && (what & 3) != 2) {
            check(r == -1 && failureType(reType));
            check(recLen == -7 && recData[0] == kUntouched);
        }
        if (peer >= 0)
            drain(peer);
    }
    faking = false;

    orv::takeSerial(handle);
    orv::cancelRequested.store(0);
    if (peer >= 0)
        ::close(peer);
    return 0;
}
