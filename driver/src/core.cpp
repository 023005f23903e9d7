// Handle table, clock, CRC, the turns of the exchanges and the wait state.
#include "internal.h"

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orv {

// Monotonic milliseconds cut to 32 bits; the value wraps about every 49.7 days, so only unsigned
// differences between two ticks are meaningful.
uint32_t tickMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// MSB-first CRC-16 with polynomial 0x1021, initial value 0 and no final XOR.
uint16_t crc16(const uint8_t* data, size_t len) {
    uint16_t crc = 0;
    for (size_t i = 0; i < len; ++i) {
        crc ^= static_cast<uint16_t>(data[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// The frame is STX, length high and low, 'C', cm, pm, the data, then the CRC high and low, taken
// over everything before it. The length counts 'C', cm and pm with the data; a negative dataLen is
// taken as 0. Example: dataLen 2 gives length 5, a CRC over 8 bytes and a frame of 10 bytes, so
// frame must hold dataLen + 8.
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

// The CRC of the first n bytes is checked against the two bytes after them, high byte first, so
// frame must hold n + 2 bytes.
bool crcMatches(const uint8_t* frame, size_t n) {
    const uint16_t crc = crc16(frame, n);
    return frame[n] == static_cast<uint8_t>(crc >> 8) && frame[n + 1] == static_cast<uint8_t>(crc);
}

// ---- reply outputs ----------------------------------------------------------

namespace {
// The data pointer is needed only when there are data bytes.
bool dataUsable(int32_t dataLen, const uint8_t* data) {
    return dataLen <= 0 || data != nullptr;
}
} // namespace

// Pointers are checked before the exchange, so a null output sends nothing. On failure only the
// exchange writes reType. With shortBodyHasNoData set, a body of 4 bytes or less gives recLen 0
// and leaves recData as it was.
int32_t exeCommandExport(Exchange exchange, bool shortBodyHasNoData, int32_t handle, uint8_t cm, uint8_t pm,
                         int32_t dataLen, const uint8_t* data, uint8_t* reType, uint8_t* st1, uint8_t* st0,
                         int32_t* recLen, uint8_t* recData) {
    if (!dataUsable(dataLen, data) || !reType || !st1 || !st0 || !recLen || !recData)
        return -1;  // as for a bad handle: nothing sent, nothing written
    Reply r;
    if (exchange(handle, cm, pm, dataLen, data, reType, r) != 0)
        return -1;
    *reType = r.body[0];
    *st1 = r.body[3];
    *st0 = r.body[4];
    if (shortBodyHasNoData && r.len <= 4) {
        *recLen = 0;
        return 0;
    }
    *recLen = r.len;
    // The whole body is copied, so recData must hold the longest body the exchange can return.
    std::memcpy(recData, r.body, static_cast<size_t>(r.len));
    return 0;
}

// The first five body bytes go to the separate codes and only the rest to recData: a body of 8
// bytes gives recLen 3 from bytes 5 to 7.
int32_t transmitExport(Exchange exchange, int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen,
                       const uint8_t* data, uint8_t* reType, uint8_t* reCM, uint8_t* rePM, uint8_t* st1,
                       uint8_t* st0, int32_t* recLen, uint8_t* recData) {
    if (!dataUsable(dataLen, data) || !reType || !reCM || !rePM || !st1 || !st0 || !recLen || !recData)
        return -1;  // as for a bad handle: nothing sent, nothing written
    Reply r;
    if (exchange(handle, cm, pm, dataLen, data, reType, r) != 0)
        return -1;
    *reType = r.body[0];
    *reCM = r.body[1];
    *rePM = r.body[2];
    *st1 = r.body[3];
    *st0 = r.body[4];
    *recLen = r.len > 5 ? r.len - 5 : 0;
    if (r.len > 5)
        std::memcpy(recData, r.body + 5, static_cast<size_t>(r.len - 5));
    return 0;
}

// ---- serial port ----------------------------------------------------------

SerialPort::~SerialPort() {
    if (fd >= 0) {
        // TIOCNXCL clears exclusive mode, so a later open of the same line is not refused.
        if (exclusive)
            ::ioctl(fd, TIOCNXCL);  // the next open must not find the line still exclusive
        ::close(fd);
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
}

// Writes one 8-byte value of 1 to wakeFd; the result of the write is not checked.
void SerialPort::wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd, &one, sizeof one);
}

// Reads one 8-byte value from wakeFd, taking up a wake that was written before.
void SerialPort::drainWake() const {
    uint64_t v = 0;
    [[maybe_unused]] ssize_t r = ::read(wakeFd, &v, sizeof v);
}

// ---- handle table ---------------------------------------------------------

namespace {

// addSerial and addUsb each set only one of the two pointers, and find uses the one that is set to
// tell the kinds apart.
struct Entry {
    std::shared_ptr<SerialPort> serial;
    std::shared_ptr<UsbDevice> usb;
};

std::mutex tableMutex;
std::map<int32_t, Entry>& table() {
    static std::map<int32_t, Entry> t;
    return t;
}
// Handles only grow and are never reused, so a closed handle cannot name a device opened later.
// tableMutex guards this counter along with the table.
int32_t nextHandle = 1;

int32_t add(Entry e) {
    std::lock_guard lock(tableMutex);
    if (nextHandle <= 0)  // exhausted after two thousand million opens
        return 0;
    const int32_t h = nextHandle++;
    table().emplace(h, std::move(e));
    return h;
}

// The entry of a handle, of the kind `member` names; nullptr for another kind.
template <class T>
std::shared_ptr<T> find(int32_t handle, std::shared_ptr<T> Entry::*member, bool remove) {
    std::lock_guard lock(tableMutex);
    auto it = table().find(handle);
    if (it == table().end() || !(it->second.*member))
        return nullptr;
    auto p = it->second.*member;
    if (remove)
        table().erase(it);
    return p;
}

} // namespace

int32_t addSerial(std::shared_ptr<SerialPort> port) { return add(Entry{std::move(port), nullptr}); }
int32_t addUsb(std::shared_ptr<UsbDevice> dev) { return add(Entry{nullptr, std::move(dev)}); }
std::shared_ptr<SerialPort> findSerial(int32_t handle) { return find(handle, &Entry::serial, false); }
std::shared_ptr<UsbDevice> findUsb(int32_t handle) { return find(handle, &Entry::usb, false); }
std::shared_ptr<SerialPort> takeSerial(int32_t handle) { return find(handle, &Entry::serial, true); }
std::shared_ptr<UsbDevice> takeUsb(int32_t handle) { return find(handle, &Entry::usb, true); }

// ---- turns and wait state ----------------------------------------------------

namespace {
// A ticket lock: turns are served in the order they were drawn, so a caller
// that loops over exchanges cannot keep another one waiting for ever.
std::mutex turnMutex;
std::condition_variable turnServed;
uint64_t nextTicket = 0;
uint64_t serving = 0;
} // namespace

// Draws the next ticket and blocks until serving reaches it; the destructor moves serving on and
// wakes every waiter, and only the one holding the next ticket goes ahead.
ExchangeTurn::ExchangeTurn() {
    std::unique_lock lock(turnMutex);
    const uint64_t ticket = nextTicket++;
    turnServed.wait(lock, [ticket] { return serving == ticket; });
}

ExchangeTurn::~ExchangeTurn() {
    {
        std::lock_guard lock(turnMutex);
        ++serving;
    }
    turnServed.notify_all();
}

std::atomic<uint8_t> cancelRequested{0};
std::atomic<int32_t> deviceHandle{0};

// Limit and start share one 64-bit atomic, so another thread never reads the limit of one wait
// with the start of another. Example: limit 1000 and start 0x12345678 are stored as
// 0x000003E812345678.
void SerialPort::setWait(uint32_t limitMs, uint32_t startTick) {
    waitState.store((static_cast<uint64_t>(limitMs) << 32) | startTick);
}

void SerialPort::loadWait(uint32_t& limitMs, uint32_t& startTick) const {
    const uint64_t v = waitState.load();
    limitMs = static_cast<uint32_t>(v >> 32);
    startTick = static_cast<uint32_t>(v);
}

} // namespace orv
