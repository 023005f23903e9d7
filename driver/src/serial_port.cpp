// Serial port: open, configure and close a terminal device for the reader.
#include "internal.h"
#include "orv_z60n.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orv {

namespace {

bool speedFor(int32_t baud, speed_t& speed) {
    switch (baud) {
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
    }
}

// "COMn" -> $ORV_Z60_COMn, else /dev/ttyS<n-1>; "/..." -> itself.
bool resolvePortName(const char* name, std::string& path) {
    if (!name || !*name)
        return false;
    if (name[0] == '/') {
        path = name;
        return true;
    }
    if (std::strlen(name) < 4 || ::strncasecmp(name, "COM", 3) != 0)
        return false;
    const char* digits = name + 3;
    for (const char* c = digits; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    const long n = std::strtol(digits, nullptr, 10);
    if (n < 1 || n > 255)
        return false;
    const std::string var = "ORV_Z60_COM" + std::to_string(n);
    const char* env = std::getenv(var.c_str());
    if (env && *env)
        path = env;
    else
        path = "/dev/ttyS" + std::to_string(n - 1);
    return true;
}

// 8 data bits, even parity, 1 stop bit, raw bytes; reads return what is there
// (the exchange reads only after poll reports bytes).
bool setLine(int fd, speed_t speed) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | PARENB | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    if (::tcsetattr(fd, TCSANOW, &t) == 0)
        return true;
    // A pseudo-terminal does not keep the parity setting, and the C library
    // reports that as EINVAL; the rest of the settings did take.
    if (errno != EINVAL)
        return false;
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && ::cfgetospeed(&now) == speed &&
           (now.c_cflag & CSIZE) == CS8;
}

int32_t openPort(const char* name, int32_t baud, bool raiseLines) {
    speed_t speed{};
    if (!speedFor(baud, speed))
        return 0;
    std::string path;
    if (!resolvePortName(name, path))
        return 0;

    auto port = std::make_shared<SerialPort>();
    port->fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (port->fd < 0)
        return 0;
    if (!::isatty(port->fd))
        return 0;  // the port's destructor closes it
    // Exclusive: flock holds for root too; TIOCEXCL keeps other programs out.
    if (::flock(port->fd, LOCK_EX | LOCK_NB) != 0)
        return 0;
    port->exclusive = ::ioctl(port->fd, TIOCEXCL) == 0;
    if (!setLine(port->fd, speed))
        return 0;
    const int flags = ::fcntl(port->fd, F_GETFL);
    if (flags < 0 || ::fcntl(port->fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return 0;
    port->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (port->wakeFd < 0)
        return 0;
    if (raiseLines) {
        // Not every device has modem lines (a pseudo-terminal has none).
        int bits = TIOCM_DTR;
        ::ioctl(port->fd, TIOCMBIS, &bits);
        bits = TIOCM_RTS;
        ::ioctl(port->fd, TIOCMBIS, &bits);
    }
    ::tcflush(port->fd, TCIOFLUSH);
    return addSerial(std::move(port));
}

} // namespace

} // namespace orv

extern "C" ORV_API int32_t ORVZ60ROpenWithBaut(const char* port, int32_t baud) {
    return orv::openPort(port, baud, false);
}

extern "C" ORV_API int32_t ORVZ60ROpen(const char* port) {
    return orv::openPort(port, 38400, true);
}

extern "C" ORV_API int32_t ORVZ60RClose(int32_t handle) {
    return orv::takeSerial(handle) ? 0 : -105;
}
