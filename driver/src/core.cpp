// Handle table, clock, CRC and the process-wide wait state.
#include "internal.h"

#include <cstring>
#include <ctime>
#include <map>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orv {

uint32_t tickMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint16_t crc16(const uint8_t* data, size_t len) {
    uint16_t crc = 0;
    for (size_t i = 0; i < len; ++i) {
        crc ^= static_cast<uint16_t>(data[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

size_t buildFrame(uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data, uint8_t* frame) {
    const size_t n = dataLen > 0 ? static_cast<size_t>(dataLen) : 0;
    const size_t len = n + 3;
    frame[0] = kStx;
    frame[1] = static_cast<uint8_t>(len >> 8);
    frame[2] = static_cast<uint8_t>(len);
    frame[3] = 'C';
    frame[4] = cm;
    frame[5] = pm;
    if (n)
        std::memcpy(frame + 6, data, n);
    const uint16_t crc = crc16(frame, len + 3);
    frame[len + 3] = static_cast<uint8_t>(crc >> 8);
    frame[len + 4] = static_cast<uint8_t>(crc);
    return len + 5;
}

// ---- serial port ----------------------------------------------------------

SerialPort::~SerialPort() {
    if (fd >= 0) {
        if (exclusive)
            ::ioctl(fd, TIOCNXCL);  // the next open must not find the line still exclusive
        ::close(fd);
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void SerialPort::wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd, &one, sizeof one);
}

void SerialPort::drainWake() const {
    uint64_t v = 0;
    [[maybe_unused]] ssize_t r = ::read(wakeFd, &v, sizeof v);
}

// ---- handle table ---------------------------------------------------------

namespace {

struct Entry {
    std::shared_ptr<SerialPort> serial;
    std::shared_ptr<UsbDevice> usb;
};

std::mutex tableMutex;
std::map<int32_t, Entry>& table() {
    static std::map<int32_t, Entry> t;
    return t;
}
int32_t nextHandle = 1;

int32_t add(Entry e) {
    std::lock_guard lock(tableMutex);
    if (nextHandle <= 0)  // exhausted after two thousand million opens
        return 0;
    const int32_t h = nextHandle++;
    table().emplace(h, std::move(e));
    return h;
}

} // namespace

int32_t addSerial(std::shared_ptr<SerialPort> port) { return add(Entry{std::move(port), nullptr}); }
int32_t addUsb(std::shared_ptr<UsbDevice> dev) { return add(Entry{nullptr, std::move(dev)}); }

std::shared_ptr<SerialPort> findSerial(int32_t handle) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second.serial;
}

std::shared_ptr<UsbDevice> findUsb(int32_t handle) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second.usb;
}

std::shared_ptr<SerialPort> takeSerial(int32_t handle) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(handle);
    if (it == table().end() || !it->second.serial)
        return nullptr;
    auto p = std::move(it->second.serial);
    table().erase(it);
    return p;
}

std::shared_ptr<UsbDevice> takeUsb(int32_t handle) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(handle);
    if (it == table().end() || !it->second.usb)
        return nullptr;
    auto d = std::move(it->second.usb);
    table().erase(it);
    return d;
}

// ---- shared wait state ------------------------------------------------------

namespace {
std::atomic<uint64_t> waitState{0};
}

std::atomic<uint8_t> cancelRequested{0};
std::atomic<int32_t> deviceHandle{0};

void setWait(uint32_t limitMs, uint32_t startTick) {
    waitState.store((static_cast<uint64_t>(limitMs) << 32) | startTick);
}

void loadWait(uint32_t& limitMs, uint32_t& startTick) {
    const uint64_t v = waitState.load();
    limitMs = static_cast<uint32_t>(v >> 32);
    startTick = static_cast<uint32_t>(v);
}

} // namespace orv
