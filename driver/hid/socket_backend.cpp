// HID backend over a Unix socket: carries whole reports to the reader
// simulator. Wire format: see the end of hid_backend.h.
#include "fd_device.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace z60::hid {

namespace {

// Covers sending the enumerate or open request and waiting for its single reply; report reads and
// writes use the caller's own limits instead.
constexpr int kControlTimeoutMs = 3000;  // enumerate / open replies

using detail::pollUntil;

// Returns a connected stream socket, or -1 with the errno of the step that failed in sysError when
// one is given. The path must fit sun_path with its terminating zero, so a path of
// sizeof(sun_path) bytes or more is refused with ENAMETOOLONG before any socket is made.
int connectTo(const std::string& path, int* sysError) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) {
        if (sysError) *sysError = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor out of programs started through exec.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (sysError) *sysError = errno;
        return -1;
    }
    // The socket is closed on a failed connect, so the caller owns a descriptor only when the
    // result is 0 or more.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (sysError) *sysError = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one message; false on error or when the socket stays full past the limit.
bool sendMessage(int fd, uint8_t type, const uint8_t* payload, size_t n, int timeoutMs, int* sysError) {
    // The header carries the length in two bytes, high first, so 65535 is the longest payload: n =
    // 300 gives bytes 2 and 3 as 0x01, 0x2C.
    if (n > 0xFFFF) {
        if (sysError) *sysError = EMSGSIZE;
        return false;
    }
    std::vector<uint8_t> msg(wire::kHeaderSize + n);
    msg[0] = type;
    msg[1] = 0;
    msg[2] = static_cast<uint8_t>(n >> 8);
    msg[3] = static_cast<uint8_t>(n);
    if (n)
        std::memcpy(msg.data() + wire::kHeaderSize, payload, n);
    // One deadline for the whole message: each poll after a partial send waits only for what is
    // left, not for a fresh timeoutMs.
    const auto deadline = detail::deadlineAfter(timeoutMs);
    size_t sent = 0;
    while (sent < msg.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; MSG_DONTWAIT
        // lets poll, not send, hold the time limit.
        ssize_t w = ::send(fd, msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            sent += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int r = pollUntil(fd, POLLOUT, deadline);
            if (r <= 0) {
                if (sysError) *sysError = r == 0 ? ETIMEDOUT : errno;
                return false;
            }
            continue;
        }
        // A zero return with bytes still to send makes no progress, so it ends the loop as EIO.
        if (sysError) *sysError = w < 0 ? errno : EIO;
        return false;
    }
    return true;
}

// Reads whole messages from a stream socket, keeping what arrives in between.
class MessageReader {
public:
    explicit MessageReader(int fd) : fd_(fd) {}

    enum class Result { Ok, Timeout, Error };

    // A complete message already in buf_ is returned before any poll, so several messages taken in
    // by one recv come out one per call, and the bytes of an unfinished one stay for the next
    // call. Example: 9 buffered bytes whose header says 3 return a 3-byte payload and keep 2
    // bytes.
    Result next(uint8_t& type, std::vector<uint8_t>& payload, int timeoutMs, int* sysError) {
        const auto deadline = detail::deadlineAfter(timeoutMs);
        for (;;) {
            if (buf_.size() >= wire::kHeaderSize) {
                const size_t n = (static_cast<size_t>(buf_[2]) << 8) | buf_[3];
                if (buf_.size() >= wire::kHeaderSize + n) {
                    type = buf_[0];
                    payload.assign(buf_.begin() + wire::kHeaderSize, buf_.begin() + wire::kHeaderSize + n);
                    buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(wire::kHeaderSize + n));
                    return Result::Ok;
                }
            }
            // The deadline is set once on entry, so recv calls that each bring only part of a
            // message cannot stretch the wait past timeoutMs.
            const int r = pollUntil(fd_, POLLIN, deadline);
            if (r < 0) {
                if (sysError) *sysError = errno;
                return Result::Error;
            }
            if (r == 0) {
                if (sysError) *sysError = ETIMEDOUT;
                return Result::Timeout;
            }
            uint8_t chunk[4096];
            ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            // A recv that finds nothing after poll said readable goes back to poll under the same
            // deadline.
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (got <= 0) {  // peer gone: the device vanished
                if (sysError) *sysError = got == 0 ? EIO : errno;
                return Result::Error;
            }
            buf_.insert(buf_.end(), chunk, chunk + got);
        }
    }

private:
    int fd_;
    std::vector<uint8_t> buf_;
};

// The simulator tells only the report lengths and the top-level usage: the
// device presents the descriptor of a plain vendor-defined reader with them.
class SocketDevice : public detail::FdDevice {
public:
    // The reader is moved in from the open exchange, so any bytes that came after the open reply
    // in the same recv are not lost. Capabilities come from parsing a vendor descriptor built from
    // the listed lengths and usage.
    SocketDevice(int fd, MessageReader reader, const DeviceInfo& info)
        : FdDevice(fd, info.inputReportLength, info.outputReportLength), reader_(std::move(reader)) {
        const std::vector<uint8_t> desc =
            vendorReportDescriptor(info.usagePage, info.usage, info.inputReportLength, info.outputReportLength);
        // When parsing fails, capabilities() returns false and leaves its argument alone.
        capsKnown_ = parseReportCapabilities(desc.data(), desc.size(), caps_);
    }

    bool capabilities(ReportCapabilities& caps) const override {
        if (capsKnown_)
            caps = caps_;
        return capsKnown_;
    }

    // Messages of any type other than a report are skipped; remainingMs keeps those skips inside
    // the one deadline.
    ReadStatus readReport(std::vector<uint8_t>& report, int timeoutMs, int* sysError) override {
        if (!isOpen(sysError))
            return ReadStatus::Error;
        const auto deadline = detail::deadlineAfter(timeoutMs);
        for (;;) {
            uint8_t type = 0;
            std::vector<uint8_t> payload;
            auto r = reader_.next(type, payload, detail::remainingMs(deadline), sysError);
            if (r == MessageReader::Result::Timeout)
                return ReadStatus::Timeout;
            if (r == MessageReader::Result::Error)
                return ReadStatus::Error;
            if (type != wire::kReport)
                continue;
            // Every report handed back has inLen_ bytes: a shorter payload is filled with zeros
            // and a longer one is cut.
            payload.resize(static_cast<size_t>(inLen_), 0);
            report = std::move(payload);
            return ReadStatus::Ok;
        }
    }

    bool writeReport(const std::vector<uint8_t>& report, int timeoutMs, int* sysError) override {
        if (!isOpen(sysError))
            return false;
        // The report is sent as given, with no check against the output length here; above 65535
        // bytes sendMessage refuses it with EMSGSIZE.
        return sendMessage(fd_, wire::kWrite, report.data(), report.size(), timeoutMs, sysError);
    }

private:
    MessageReader reader_;
    ReportCapabilities caps_;
    bool capsKnown_ = false;
};

// A line holds the path, then vendor, product, usage page and usage in hex, then the input and
// output lengths in decimal. A missing or unreadable field gives nullopt, and text after the last
// field is ignored. The hex values are cut to 16 bits, so 12345 is stored as 0x2345.
std::optional<DeviceInfo> parseLine(const std::string& line) {
    std::istringstream in(line);
    DeviceInfo d;
    unsigned vid = 0, pid = 0, page = 0, usage = 0;
    int inLen = 0, outLen = 0;
    if (!(in >> d.path >> std::hex >> vid >> pid >> page >> usage >> std::dec >> inLen >> outLen))
        return std::nullopt;
    d.vendorId = static_cast<uint16_t>(vid);
    d.productId = static_cast<uint16_t>(pid);
    d.usagePage = static_cast<uint16_t>(page);
    d.usage = static_cast<uint16_t>(usage);
    d.inputReportLength = inLen;
    d.outputReportLength = outLen;
    return d;
}

class SocketBackend : public Backend {
public:
    explicit SocketBackend(std::string path) : path_(std::move(path)) {}

    // Each call makes a new connection, sends an empty enumerate request and reads one reply whose
    // payload holds newline-separated lines; lines that parseLine rejects are skipped. Any failure
    // returns an empty list, with EPROTO for a reply of another type.
    std::vector<DeviceInfo> enumerate(int* sysError = nullptr) override {
        std::vector<DeviceInfo> out;
        int err = 0;
        int fd = connectTo(path_, &err);
        if (fd >= 0) {
            if (sendMessage(fd, wire::kEnumerate, nullptr, 0, kControlTimeoutMs, &err)) {
                MessageReader reader(fd);
                uint8_t type = 0;
                std::vector<uint8_t> payload;
                if (reader.next(type, payload, kControlTimeoutMs, &err) == MessageReader::Result::Ok) {
                    if (type == wire::kList) {
                        std::istringstream lines(std::string(payload.begin(), payload.end()));
                        std::string line;
                        while (std::getline(lines, line))
                            if (auto d = parseLine(line))
                                out.push_back(*d);
                    } else {
                        err = EPROTO;
                    }
                } else if (err == 0) {
                    err = EIO;
                }
            }
            ::close(fd);
        }
        if (sysError) *sysError = err;
        return out;
    }

    // The path is first looked up through a fresh enumerate whose errors are not passed on, so an
    // unreachable server also reports ENOENT. The open itself then uses a second connection.
    std::unique_ptr<Device> open(const std::string& path, int* sysError) override {
        DeviceInfo info;
        bool known = false;
        for (const auto& d : enumerate())
            if (d.path == path) {
                info = d;
                known = true;
                break;
            }
        if (!known) {
            if (sysError) *sysError = ENOENT;
            return nullptr;
        }
        int fd = connectTo(path_, sysError);
        if (fd < 0)
            return nullptr;
        // Every failure after connect goes through here, so the descriptor is closed on each of
        // those paths.
        auto fail = [&](int err) -> std::unique_ptr<Device> {
            if (sysError) *sysError = err;
            ::close(fd);
            return nullptr;
        };
        int err = 0;
        if (!sendMessage(fd, wire::kOpen, reinterpret_cast<const uint8_t*>(path.data()), path.size(),
                         kControlTimeoutMs, &err))
            return fail(err);
        MessageReader reader(fd);
        uint8_t type = 0;
        std::vector<uint8_t> payload;
        if (reader.next(type, payload, kControlTimeoutMs, &err) != MessageReader::Result::Ok)
            return fail(err ? err : EIO);
        if (type == wire::kOpenRefused) {
            // The refusal carries a decimal error number as text; text that atoi cannot read gives
            // 0, which falls back to EACCES.
            int code = std::atoi(std::string(payload.begin(), payload.end()).c_str());
            return fail(code > 0 ? code : EACCES);
        }
        if (type != wire::kOpenOk)
            return fail(EPROTO);
        return std::make_unique<SocketDevice>(fd, std::move(reader), info);
    }

    const char* name() const override { return "socket"; }

private:
    std::string path_;
};

} // namespace

// No connection is made here; each enumerate and open connects to socketPath on its own.
std::unique_ptr<Backend> makeSocketBackend(const std::string& socketPath) {
    return std::make_unique<SocketBackend>(socketPath);
}

} // namespace z60::hid
