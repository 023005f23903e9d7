// Pieces shared by the HID backends: timed polls on a descriptor and a device
// reached through one descriptor.
#pragma once

#include "hid_backend.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <unistd.h>

namespace z60::hid::detail {

using Clock = std::chrono::steady_clock;

inline Clock::time_point deadlineAfter(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

inline int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline, again after a signal.
// 1: ready (what happened in *revents), 0: time-out, -1: error (errno).
inline int pollUntil(int fd, short events, Clock::time_point deadline, short* revents = nullptr) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && revents)
            *revents = p.revents;
        return r;
    }
}

// A device reached through one descriptor; closing it closes the descriptor.
class FdDevice : public Device {
public:
    FdDevice(int fd, int inLen, int outLen) : fd_(fd), inLen_(inLen), outLen_(outLen) {}
    ~FdDevice() override { FdDevice::close(); }
    FdDevice(const FdDevice&) = delete;
    FdDevice& operator=(const FdDevice&) = delete;

    int inputReportLength() const override { return inLen_; }
    int outputReportLength() const override { return outLen_; }
    void close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

protected:
    // False, with EBADF, once the device is closed.
    bool isOpen(int* sysError) const {
        if (fd_ >= 0)
            return true;
        if (sysError)
            *sysError = EBADF;
        return false;
    }

    int fd_;
    int inLen_, outLen_;
};

} // namespace z60::hid::detail
