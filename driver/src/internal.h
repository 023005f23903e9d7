// Internal pieces of the driver library: the handle table, the clock, the
// turns of the exchanges, the wait state shared by a serial exchange and
// CancelCommand, and the CRC.
#pragma once

#include "hid_backend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orv {

// ---- clock -------------------------------------------------------------
// Monotonic millisecond tick, 32 bits, wrapping.
uint32_t tickMs();

// ---- CRC-16/XMODEM -------------------------------------------------------
uint16_t crc16(const uint8_t* data, size_t len);

// ---- open serial port ----------------------------------------------------
struct SerialPort {
    int fd = -1;
    bool exclusive = false;  // TIOCEXCL set by this open (cleared again on close)
    int wakeFd = -1;  // eventfd: a CancelCommand wakes a waiting exchange
    // Set while a CancelCommand runs on this port: the waiting exchange then
    // leaves the line to the canceller. Set and tested under readMutex, so
    // that no read of the exchange is under way once it is set.
    std::atomic<bool> cancelling{false};
    std::mutex readMutex;
    // Bumped by every CancelCommand: its purge discards what a waiting
    // exchange has received so far.
    std::atomic<uint32_t> cancelGen{0};
    // Limit and start of the wait under way on this port, kept together so a
    // reader never sees the limit of one wait with the start of another. A
    // CancelCommand on the port replaces them with its own.
    std::atomic<uint64_t> waitState{0};
    void setWait(uint32_t limitMs, uint32_t startTick);
    void loadWait(uint32_t& limitMs, uint32_t& startTick) const;

    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();
    void wake() const;
    void drainWake() const;
};

// ---- open USB device -----------------------------------------------------
struct UsbDevice {
    std::mutex mutex;  // one transfer at a time
    std::unique_ptr<z60::hid::Device> dev;
    std::atomic<bool> dead{false};
    int inLen = 0;
    int outLen = 0;
};

// ---- handle table --------------------------------------------------------
// Handles are small positive integers, never reused within a process, so a
// stale handle can never reach another port or device.
int32_t addSerial(std::shared_ptr<SerialPort> port);
int32_t addUsb(std::shared_ptr<UsbDevice> dev);
std::shared_ptr<SerialPort> findSerial(int32_t handle);
std::shared_ptr<UsbDevice> findUsb(int32_t handle);  // also returns dead devices
// Remove from the table; the port or device closes when its last user lets go.
std::shared_ptr<SerialPort> takeSerial(int32_t handle);
std::shared_ptr<UsbDevice> takeUsb(int32_t handle);

// ---- turns of the exchanges -----------------------------------------------
// One exchange at a time in the process, on either road: a caller whose
// exchange would overlap another one waits until that one has ended, in the
// order the callers came, and then runs with its own limits. CancelCommand
// and the report, open and close functions take no turn.
class ExchangeTurn {
public:
    ExchangeTurn();
    ~ExchangeTurn();
    ExchangeTurn(const ExchangeTurn&) = delete;
    ExchangeTurn& operator=(const ExchangeTurn&) = delete;
};

// Set by a successful CancelCommand, consumed by the next serial exchange
// whose reply does not come.
extern std::atomic<uint8_t> cancelRequested;

// ---- USB -----------------------------------------------------------------
extern std::atomic<int32_t> deviceHandle;  // handle of the last USB open
constexpr int kReportLength = 64;
// Report transfers of the exports, for the exchanges (64-byte buffers).
int32_t readReport(int32_t handle, uint8_t* buffer, size_t bufferSize);
int32_t writeReport(int32_t handle, const uint8_t* buffer);
// Marks a handle dead and closes its device.
void markDead(int32_t handle);

// ---- protocol constants --------------------------------------------------
constexpr uint8_t kStx = 0xF2;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEot = 0x04;
constexpr int kMaxDataLen = 1016;
constexpr int kWorkBuffer = 1024;

// Builds F2 LEN 'C' CM PM data CRC into frame (>= DataLen + 8 bytes); returns its length.
size_t buildFrame(uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data, uint8_t* frame);
// True when the two bytes after the first n bytes of frame are their CRC.
bool crcMatches(const uint8_t* frame, size_t n);
inline bool isPositiveOrNegative(const uint8_t* body, int32_t len) {
    return len > 0 && (body[0] == 'P' || body[0] == 'N');
}

// ---- reply outputs -------------------------------------------------------
// A received reply body ('P'/'N', CM, PM, ST1, ST0, data); bytes past len are 0
// or what the last report carried, never outside the buffer.
struct Reply {
    int32_t len = 0;
    uint8_t body[kWorkBuffer] = {};
};
// One exchange on either road: 0 with the reply in `reply`, or -1 with
// *reType set where the road says so.
using Exchange = int32_t (*)(int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen, const uint8_t* data,
                             uint8_t* reType, Reply& reply);
// The *_ExeCommand exports: ReType, ST1, ST0 and the whole body. With
// shortBodyHasNoData (the serial road) a body of 4 bytes or less gives
// RecLen 0 and leaves RecData alone.
int32_t exeCommandExport(Exchange exchange, bool shortBodyHasNoData, int32_t handle, uint8_t cm, uint8_t pm,
                         int32_t dataLen, const uint8_t* data, uint8_t* reType, uint8_t* st1, uint8_t* st0,
                         int32_t* recLen, uint8_t* recData);
// The *_ICCardTransmit exports: body bytes 0 to 4 apart, then the data alone.
int32_t transmitExport(Exchange exchange, int32_t handle, uint8_t cm, uint8_t pm, int32_t dataLen,
                       const uint8_t* data, uint8_t* reType, uint8_t* reCM, uint8_t* rePM, uint8_t* st1,
                       uint8_t* st0, int32_t* recLen, uint8_t* recData);

} // namespace orv
