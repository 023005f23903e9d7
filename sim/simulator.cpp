// The simulator: one thread polls the serial pseudo-terminal, the HID socket
// and its connections, runs the reader model and sends the replies. Every
// public method takes the same lock as the thread's event handling.
#include "simulator.h"

#include "frame.h"
#include "hid_backend.h"
#include "link_engine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace z60sim {

namespace {

using Clock = std::chrono::steady_clock;

// Cap of 1 << 20 = 1048576 bytes on one connection's unsent output; connSend drops a whole message
// rather than part of one, so message boundaries on the stream stay intact.
constexpr size_t kConnOutLimit = 1 << 20;

// Maps a numeric rate to its termios constant; any other rate gives B0, which baudMatches and
// baudSupported treat as unsupported (14400, for example, gives B0).
speed_t speedOf(int baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// Closes only a valid descriptor and always resets it to -1, so a second call (stop run twice,
// say) cannot close a number the system has since reused.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Opens a fresh pseudo-terminal in raw mode; returns the master and sets
// `path`. When `slaveOut` is given, the slave stays open there.
int openPty(std::string& path, int* slaveOut) {
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0) return -1;
    char name[128];
    // grantpt and unlockpt must succeed before the slave can be opened; ptsname_r writes the
    // slave's path into the 128-byte buffer.
    if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
        ::close(m);
        return -1;
    }
    // The slave is opened so its line settings can be set; on failure the master is closed and -1
    // returned.
    int s = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) {
        ::close(m);
        return -1;
    }
    // cfmakeraw turns off echo, line editing and byte translation so frame bytes pass through
    // unchanged; CLOCAL ignores modem lines and CREAD enables the receiver. If tcgetattr fails,
    // the slave keeps its default settings.
    termios t{};
    if (::tcgetattr(s, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(s, TCSANOW, &t);
    }
    // The Simulator keeps the slave so baudMatches can read the speed a client set on the line;
    // SilentPort passes null and keeps only the master.
    if (slaveOut) *slaveOut = s;
    else ::close(s);
    path = name;
    return m;
}

} // namespace

// Holds every descriptor and buffer of both links and overrides the engine's hooks for line speed,
// serial output, reports and dropped connections; all of it is touched only while mu is held.
struct Simulator::Impl : LinkEngine {
    SimOptions opts;
    std::mutex mu;
    std::thread thread;
    // Set by start and cleared by stop; run leaves its loop once it sees it false.
    bool running = false;
    // Eventfd polled as the first entry; wake writes to it so a blocked poll returns and sees
    // changes made by public methods.
    int wakeFd = -1;

    // Serial link.
    int master = -1, slave = -1;
    std::string ptyPath;
    int baud = 115200;
    std::vector<uint8_t> serOut;   // bytes the master could not take yet
    Clock::time_point masterRetry{};  // after EIO: poll the master again from then on

    // HID link.
    int listenFd = -1;
    // Set only once bind and listen succeed; stop unlinks the file at this path.
    std::string sockPath;
    // `in` holds received bytes not yet forming a whole message and `out` holds bytes not yet
    // sent. `dead` defers closing to reapConns, so pointers taken in run stay valid during
    // dispatch.
    struct Conn {
        int fd = -1;
        std::vector<uint8_t> in, out;
        int dev = -1;  // bound device, -1 none
        bool dead = false;
    };
    // Held by unique_ptr so each Conn keeps its address when acceptAll grows the vector while run
    // still holds raw pointers in `polled`.
    std::vector<std::unique_ptr<Conn>> conns;

    // ---- serial link ----
    bool baudMatches() {
        // True only when the slave is open, the configured rate is supported and the slave's
        // output speed equals it; a client that set 9600 while baud is 115200 gets false. Input
        // speed is not checked.
        termios t{};
        if (slave < 0 || ::tcgetattr(slave, &t) != 0) return false;
        const speed_t want = speedOf(baud);
        return want != B0 && ::cfgetospeed(&t) == want;
    }

    // Writes directly only when nothing is queued, which keeps byte order. Whatever the
    // non-blocking master does not take is queued in serOut for flushSerialOut on POLLOUT: of 100
    // bytes with 60 written, 40 are queued.
    void serialWrite(const std::vector<uint8_t>& b) {
        if (master < 0) return;
        size_t off = 0;
        if (serOut.empty()) {
            while (off < b.size()) {
                ssize_t n = ::write(master, b.data() + off, b.size() - off);
                if (n > 0) off += static_cast<size_t>(n);
                else if (n < 0 && errno == EINTR) continue;
                else break;
            }
        }
        serOut.insert(serOut.end(), b.begin() + static_cast<std::ptrdiff_t>(off), b.end());
    }

    // Removes the written prefix after each write. EAGAIN keeps the rest for the next POLLOUT.
    void flushSerialOut() {
        while (!serOut.empty()) {
            ssize_t n = ::write(master, serOut.data(), serOut.size());
            if (n > 0) serOut.erase(serOut.begin(), serOut.begin() + n);
            else if (n < 0 && errno == EINTR) continue;
            else {
                // On any other error the queue is dropped, so run stops asking poll for POLLOUT on
                // the master.
                if (n < 0 && errno != EAGAIN) serOut.clear();
                break;
            }
        }
    }

    // Both hooks are called by the engine; they answer whether the client's line speed matches and
    // carry its reply bytes to the master.
    bool serialSpeedOk() override { return baudMatches(); }
    void serialSend(const std::vector<uint8_t>& bytes) override { serialWrite(bytes); }


    // Reads in 4096-byte chunks into the engine's serialInput. After EIO, run leaves the master
    // out of the poll set for 20 ms and uses a 20 ms timeout instead. Any other end of data just
    // stops reading.
    void serialReadable() {
        uint8_t buf[4096];
        for (;;) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                serialInput(buf, static_cast<size_t>(n));
                if (static_cast<size_t>(n) < sizeof buf) break;  // drained: poll tells of more
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EIO) masterRetry = Clock::now() + std::chrono::milliseconds(20);
            break;
        }
    }

    // ---- HID link ----
    static std::vector<uint8_t> message(uint8_t type, const std::vector<uint8_t>& payload) {
        // Header byte 0 is the type and bytes 2 and 3 are the payload length, high byte first;
        // every other header byte stays zero from the vector's value-initialisation. A 300-byte
        // payload gives m[2] = 0x01 and m[3] = 0x2C.
        std::vector<uint8_t> m(z60::hid::wire::kHeaderSize + payload.size());
        m[0] = type;
        m[2] = static_cast<uint8_t>(payload.size() >> 8);
        m[3] = static_cast<uint8_t>(payload.size() & 0xFF);
        std::copy(payload.begin(), payload.end(), m.begin() + z60::hid::wire::kHeaderSize);
        return m;
    }

    // Messages are ignored once the connection is dead; an accepted message is sent at once where
    // the socket takes it.
    void connSend(Conn& c, const std::vector<uint8_t>& msg) {
        if (c.dead) return;
        if (c.out.size() + msg.size() > kConnOutLimit) return;  // a reader nobody reads from drops reports
        c.out.insert(c.out.end(), msg.begin(), msg.end());
        flushConn(c);
    }

    void flushConn(Conn& c) {
        while (!c.out.empty() && !c.dead) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE, and the
            // error marks the connection dead. MSG_DONTWAIT makes EAGAIN leave the rest for
            // POLLOUT.
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) c.out.erase(c.out.begin(), c.out.begin() + n);
            else if (n < 0 && errno == EINTR) continue;
            else {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
                break;
            }
        }
    }

    // An input report goes to every connection that has the device open.
    void reportSend(int dev, const std::vector<uint8_t>& report) override {
        // The message is built once and queued on each bound connection; several connections may
        // have the same device open.
        const auto msg = message(z60::hid::wire::kReport, report);
        for (auto& c : conns)
            if (c->dev == dev) connSend(*c, msg);
    }

    // Only marks the connections; reapConns closes them at the end of the loop iteration, and
    // their queued output is never sent.
    void dropConnections(int dev) override {
        for (auto& c : conns)
            if (c->dev == dev) c->dead = true;
    }


    // Handles enumerate, open and write; any other type is ignored without a reply.
    void connMessage(Conn& c, uint8_t type, const std::vector<uint8_t>& payload) {
        namespace w = z60::hid::wire;
        // One line per present device: path, vendor and product ids as four hex digits, the fixed
        // "ff00 1", then reportLength twice (64 gives "64 64"). With no device present, an empty
        // list is still sent. The 256-byte line buffer truncates a very long path.
        if (type == w::kEnumerate) {
            std::string list;
            char line[256];
            for (const auto& d : devs) {
                if (!d.conf.present) continue;
                std::snprintf(line, sizeof line, "%s %04x %04x ff00 1 %d %d\n", d.conf.path.c_str(), d.conf.vendorId,
                              d.conf.productId, d.conf.reportLength, d.conf.reportLength);
                list += line;
            }
            connSend(c, message(w::kList, std::vector<uint8_t>(list.begin(), list.end())));
        } else if (type == w::kOpen) {
            const int dev = findDev(std::string(payload.begin(), payload.end()));
            int err = 0;
            if (dev < 0 || !devs[dev].conf.present) err = ENOENT;
            else if (devs[dev].conf.refuseOpen) err = EACCES;
            else if (c.dev >= 0) err = EBUSY;
            if (err) {
                const std::string e = std::to_string(err);
                connSend(c, message(w::kOpenRefused, std::vector<uint8_t>(e.begin(), e.end())));
            } else {
                c.dev = dev;
                connSend(c, message(w::kOpenOk, {}));
            }
        } else if (type == w::kWrite) {
            if (c.dev >= 0) hidReport(c.dev, payload);
        }
    }

    // Drains the socket into c.in, then hands every complete message to connMessage. End of stream
    // or a hard error marks the connection dead, yet bytes already received are still parsed.
    void connReadable(Conn& c) {
        uint8_t buf[8192];
        for (;;) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                c.in.insert(c.in.end(), buf, buf + n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // errno is consulted only when n is negative; n == 0 short-circuits the test.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) c.dead = true;
            break;
        }
        size_t pos = 0;
        // A message needs the header plus the length from bytes 2 and 3. With header bytes length
        // 0x0005, 9 bytes are needed; with only 7 buffered, parsing waits for the next read.
        while (c.in.size() - pos >= z60::hid::wire::kHeaderSize) {
            const size_t len = (static_cast<size_t>(c.in[pos + 2]) << 8) | c.in[pos + 3];
            if (c.in.size() - pos < z60::hid::wire::kHeaderSize + len) break;
            const uint8_t type = c.in[pos];
            std::vector<uint8_t> payload(c.in.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                         c.in.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len));
            pos += 4 + len;
            connMessage(c, type, payload);
            // Stops at a message that left the connection dead, for example through
            // dropConnections.
            if (c.dead) break;
        }
        // The consumed prefix is erased once, after the loop, instead of once per message.
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
    }

    void acceptAll() {
        for (;;) {
            // Accepts until the non-blocking listen socket reports no more. New connections start
            // unbound and are polled from the next iteration.
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR) continue;
                break;
            }
            auto c = std::make_unique<Conn>();
            c->fd = fd;
            conns.push_back(std::move(c));
        }
    }

    void reapConns() {
        // Closes and removes dead connections; it runs only after dispatch, so no pointer in run's
        // `polled` list dangles.
        std::erase_if(conns, [](const std::unique_ptr<Conn>& c) {
            if (!c->dead) return false;
            ::close(c->fd);
            return true;
        });
    }

    // ---- the thread ----
    void run() {
        // Each iteration builds the poll set under the lock, polls without it so public methods
        // can proceed, then retakes it to dispatch. Entry 0 is the eventfd and the connections
        // come last, in `polled` order.
        std::vector<pollfd> pfds;
        std::vector<Conn*> polled;
        for (;;) {
            // -1 waits without limit unless a master retry or a timer sets a bound.
            int timeout = -1;
            size_t masterIdx = SIZE_MAX, listenIdx = SIZE_MAX;
            {
                std::lock_guard<std::mutex> lock(mu);
                if (!running) break;
                pfds.clear();
                polled.clear();
                pfds.push_back({wakeFd, POLLIN, 0});
                const auto now = Clock::now();
                if (master >= 0) {
                    if (now >= masterRetry) {
                        masterIdx = pfds.size();
                        // POLLOUT is asked for only while serOut holds bytes; a writable master
                        // would otherwise wake poll at once on every iteration.
                        pfds.push_back({master, static_cast<short>(POLLIN | (serOut.empty() ? 0 : POLLOUT)), 0});
                    } else {
                        timeout = 20;
                    }
                }
                if (listenFd >= 0) {
                    listenIdx = pfds.size();
                    pfds.push_back({listenFd, POLLIN, 0});
                }
                for (auto& c : conns) {
                    polled.push_back(c.get());
                    pfds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
                }
                for (const auto& t : timers) {
                    // Wait for the nearest timer. The +1 makes up for truncation to whole
                    // milliseconds (2.7 ms left gives 2 + 1 = 3), overdue timers give 0 and the
                    // wait is capped at 60000. Only a smaller value replaces the current timeout.
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count() + 1;
                    const int m = ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, 60000));
                    if (timeout < 0 || m < timeout) timeout = m;
                }
            }
            int rc = ::poll(pfds.data(), pfds.size(), timeout);
            // EINTR falls through, so dispatch is skipped and timers still run.
            if (rc < 0 && errno != EINTR) break;
            std::lock_guard<std::mutex> lock(mu);
            // stop may have cleared running while poll was blocked.
            if (!running) break;
            if (rc > 0) {
                if (pfds[0].revents & POLLIN) {
                    uint64_t v;
                    // Reading resets the eventfd counter so it stops reporting readable.
                    [[maybe_unused]] auto r = ::read(wakeFd, &v, sizeof v);
                }
                if (masterIdx != SIZE_MAX && master >= 0) {
                    const short ev = pfds[masterIdx].revents;
                    if (ev & POLLOUT) flushSerialOut();
                    // Hang-up and error are routed to the read, where EIO is seen and handled.
                    if (ev & (POLLIN | POLLHUP | POLLERR)) serialReadable();
                }
                if (listenIdx != SIZE_MAX && (pfds[listenIdx].revents & POLLIN)) acceptAll();
                // Connections accepted during this iteration are not in `polled`, so the offset
                // counts back from the end.
                const size_t base = pfds.size() - polled.size();
                for (size_t i = 0; i < polled.size(); ++i) {
                    Conn* c = polled[i];
                    const short ev = pfds[base + i].revents;
                    // Skips connections that earlier handling in this iteration marked dead.
                    if (c->dead) continue;
                    if (ev & POLLOUT) flushConn(*c);
                    if (ev & (POLLIN | POLLHUP | POLLERR)) connReadable(*c);
                }
            }
            // Timers run on every pass: after events, after a timeout and after EINTR.
            runDueTimers();
            reapConns();
        }
    }

    void wake() {
        // Adds 1 to the eventfd counter; stop and setHidPresent call it with the lock held.
        if (wakeFd >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto r = ::write(wakeFd, &one, sizeof one);
        }
    }
};

// Only stores options; no descriptor is opened until start.
Simulator::Simulator(SimOptions opts) : d(std::make_unique<Impl>()) {
    d->opts = std::move(opts);
    d->baud = d->opts.baud;
}

// stop joins the thread before Impl is destroyed, and returns at once if it never started.
Simulator::~Simulator() { stop(); }

// Does nothing while running. A failed pseudo-terminal or socket leaves its path empty, which is
// how callers detect it, and the thread starts anyway.
void Simulator::start() {
    std::lock_guard<std::mutex> lock(d->mu);
    if (d->running) return;
    d->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->opts.serial) {
        d->master = openPty(d->ptyPath, &d->slave);
        // Non-blocking, so reads and writes in run never block while mu is held.
        if (d->master >= 0) ::fcntl(d->master, F_SETFL, ::fcntl(d->master, F_GETFL) | O_NONBLOCK);
    }
    if (d->opts.hid) {
        std::vector<HidDeviceSpec> specs = d->opts.hidDevices;
        if (specs.empty()) {
            auto device = [](const char* path, uint16_t vid, uint16_t pid, int len, HidDeviceSpec::Framing f) {
                HidDeviceSpec s;
                s.path = path;
                s.vendorId = vid;
                s.productId = pid;
                s.reportLength = len;
                s.framing = f;
                return s;
            };
            specs = {device("sim-hid-0", z60::hid::libraryVendorId(), z60::hid::libraryProductId(), 64,
                            HidDeviceSpec::Framing::Library),
                     device("sim-hid-1", z60::hid::ownVendorId(), z60::hid::ownProductId(), 65,
                            HidDeviceSpec::Framing::Own)};
        }
        d->devs.clear();
        for (auto& s : specs) {
            Impl::Dev dev;
            dev.conf = s;
            // Report lengths below 2 are raised to 2.
            if (dev.conf.reportLength < 2) dev.conf.reportLength = 2;
            d->devs.push_back(std::move(dev));
        }
        std::string path = d->opts.socketPath;
        if (path.empty()) {
            static std::atomic<int> counter{0};
            // The pid separates processes and the counter separates Simulators within one process.
            path = "/tmp/z60sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".sock";
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A path too long for sun_path skips the HID socket, leaving socketPath empty; the memcpy
        // includes the terminator.
        if (path.size() < sizeof addr.sun_path) {
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
            struct stat st{};
            // lstat does not follow symlinks, so only a leftover socket is removed; any other file
            // at the path makes bind fail.
            if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 64) == 0) {
                d->listenFd = fd;
                d->sockPath = path;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    d->running = true;
    // running is set before the thread exists; the thread's first lock waits until start releases
    // mu.
    d->thread = std::thread([this] { d->run(); });
}

// Clears running and wakes the thread under the lock, then joins outside it, because run must take
// the lock to see the flag.
void Simulator::stop() {
    {
        std::lock_guard<std::mutex> lock(d->mu);
        if (!d->running) return;
        d->running = false;
        d->wake();
    }
    d->thread.join();
    std::lock_guard<std::mutex> lock(d->mu);
    // Connections, timers, descriptors and serial buffers are released so a later start begins
    // fresh. Fault armings and the model are left as they are.
    for (auto& c : d->conns) ::close(c->fd);
    d->conns.clear();
    d->timers.clear();
    closeFd(d->listenFd);
    if (!d->sockPath.empty()) ::unlink(d->sockPath.c_str());
    closeFd(d->master);
    closeFd(d->slave);
    closeFd(d->wakeFd);
    d->serIn.clear();
    d->serOut.clear();
}

std::string Simulator::serialPath() const {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->ptyPath;
}

std::string Simulator::socketPath() const {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->sockPath;
}

bool Simulator::baudSupported(int baud) { return speedOf(baud) != B0; }

// Any value is stored; an unsupported one makes baudMatches always false.
void Simulator::setBaud(int baud) {
    std::lock_guard<std::mutex> lock(d->mu);
    d->baud = baud;
}

int Simulator::baud() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->baud;
}

void Simulator::armFault(Fault f, int count) {
    std::lock_guard<std::mutex> lock(d->mu);
    // A positive count replaces the earlier count rather than adding to it; zero or less disarms.
    if (count > 0) d->faults[f] = count;
    else d->faults.erase(f);
}

void Simulator::armFault(Fault f, const CommandMatch& match, int count) {
    std::lock_guard<std::mutex> lock(d->mu);
    // An earlier arming with the same fault and match is removed, and the new one goes to the end
    // of the list.
    std::erase_if(d->matched, [&](const ArmedFault& a) { return a.fault == f && a.match == match; });
    if (count <= 0) return;
    // The current negCode is copied into the arming, so a later armNegative does not change its
    // reply.
    ArmedFault a{f, match, count, {d->negCode[0], d->negCode[1]}};
    d->matched.push_back(a);
}

// Sets the shared code used by any-command NegativeNext and by later armFault calls with a match.
void Simulator::armNegative(const char code[2], int count) {
    std::lock_guard<std::mutex> lock(d->mu);
    d->negCode[0] = code[0];
    d->negCode[1] = code[1];
    if (count > 0) d->faults[Fault::NegativeNext] = count;
    else d->faults.erase(Fault::NegativeNext);
}

void Simulator::armNegative(const char code[2], const CommandMatch& match, int count) {
    std::lock_guard<std::mutex> lock(d->mu);
    std::erase_if(d->matched,
                  [&](const ArmedFault& a) { return a.fault == Fault::NegativeNext && a.match == match; });
    if (count <= 0) return;
    // The code is stored in the arming itself; the shared negCode is left unchanged.
    d->matched.push_back({Fault::NegativeNext, match, count, {code[0], code[1]}});
}

std::vector<ArmedFault> Simulator::matchedFaults() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->matched;
}

void Simulator::setSlowMs(int ms) {
    std::lock_guard<std::mutex> lock(d->mu);
    // Negative delays are clamped to 0.
    d->slowMs = ms < 0 ? 0 : ms;
}

int Simulator::slowMs() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->slowMs;
}

void Simulator::clearFaults() {
    // negCode and slowMs are left as they are.
    std::lock_guard<std::mutex> lock(d->mu);
    d->faults.clear();
    d->matched.clear();
}

int Simulator::faultCount(Fault f) {
    std::lock_guard<std::mutex> lock(d->mu);
    auto it = d->faults.find(f);
    // Sums the any-command count and every matched count: 2, plus matched counts 1 and 3, gives 6.
    int n = it == d->faults.end() ? 0 : it->second;
    for (const ArmedFault& a : d->matched)
        if (a.fault == f) n += a.count;
    return n;
}

std::map<Fault, int> Simulator::armedFaults() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->faults;
}

bool Simulator::setHidPresent(const std::string& path, bool present) {
    std::lock_guard<std::mutex> lock(d->mu);
    const int dev = d->findDev(path);
    if (dev < 0) return false;
    d->devs[dev].conf.present = present;
    // Unplugging calls the engine's vanish. The wake makes the loop reap closed connections and
    // rebuild its poll set promptly; plugging back in restores no connection.
    if (!present) d->vanish(dev);
    d->wake();
    return true;
}

std::vector<HidDeviceSpec> Simulator::hidDevices() {
    std::lock_guard<std::mutex> lock(d->mu);
    std::vector<HidDeviceSpec> out;
    for (const auto& dev : d->devs) out.push_back(dev.conf);
    return out;
}

void Simulator::withModel(const std::function<void(ReaderModel&)>& f) {
    std::lock_guard<std::mutex> lock(d->mu);
    // f runs with mu held, so it must not call Simulator methods: std::mutex is not recursive and
    // the call would deadlock.
    f(d->model);
}

std::vector<std::vector<uint8_t>> Simulator::commandLog() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.log;
}

void Simulator::clearCommandLog() {
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.log.clear();
}

std::vector<uint8_t> Simulator::serialRx() {
    std::lock_guard<std::mutex> lock(d->mu);
    return d->serLog;
}

void Simulator::clearSerialRx() {
    std::lock_guard<std::mutex> lock(d->mu);
    d->serLog.clear();
}

std::vector<std::vector<uint8_t>> Simulator::hidRx(const std::string& path) {
    std::lock_guard<std::mutex> lock(d->mu);
    const int dev = d->findDev(path);
    // An unknown path gives an empty list.
    return dev < 0 ? std::vector<std::vector<uint8_t>>{} : d->devs[dev].rx;
}

void Simulator::clearHidRx() {
    std::lock_guard<std::mutex> lock(d->mu);
    for (auto& dev : d->devs) dev.rx.clear();
}

// ---- SilentPort ----

SilentPort::SilentPort() { master_ = openPty(path_, nullptr); }

SilentPort::~SilentPort() {
    if (master_ >= 0) ::close(master_);
}

// Empty when openPty failed.
std::string SilentPort::path() const { return path_; }

} // namespace z60sim
