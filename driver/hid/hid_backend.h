// HID backend: the small set of steps the USB roads need from the system.
// Two implementations: Linux hidraw (real readers) and a Unix-socket backend
// that carries the same reports to the reader simulator. The socket backend
// is chosen when the environment variable ORV_Z60_HID_SOCKET names a socket.
//
// Shared by the driver library (64-byte reports) and the program's own HID
// transport (65-byte reports). Built as the static library z60hid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace z60::hid {

struct DeviceInfo {
    std::string path;        // what open() takes
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int inputReportLength = 0;   // including the report-id byte, like HIDP_CAPS
    int outputReportLength = 0;  // including the report-id byte
};

enum class ReadStatus { Ok, Timeout, Error };

// The counts of the system's HID capability record, as its parser derives
// them from the report descriptor. Report lengths include the report-id
// byte; a kind without reports has length 0.
struct ReportCapabilities {
    int inputReportLength = 0;
    int outputReportLength = 0;
    int featureReportLength = 0;
    int linkCollectionNodes = 0;  // every collection, the top-level one included
    // Per report kind: a data field of one bit, or an array field, is a
    // button; a wider variable field is a value. Each usage or usage range
    // gives one capability, each usage one data index; constant (padding)
    // fields give none.
    struct Kind {
        int buttonCaps = 0;
        int valueCaps = 0;
        int dataIndices = 0;
        bool operator==(const Kind&) const = default;
    };
    Kind input, output, feature;
    bool operator==(const ReportCapabilities&) const = default;
};

// One open device. Closed by its destructor (or close()).
class Device {
public:
    virtual ~Device() = default;
    // Reads one input report (byte 0 = report id) into `report`, at most
    // `timeoutMs` milliseconds. On Ok `report` holds inputReportLength bytes.
    virtual ReadStatus readReport(std::vector<uint8_t>& report, int timeoutMs, int* sysError = nullptr) = 0;
    // Writes one output report (byte 0 = report id). Returns false on error.
    virtual bool writeReport(const std::vector<uint8_t>& report, int timeoutMs, int* sysError = nullptr) = 0;
    virtual int inputReportLength() const = 0;
    virtual int outputReportLength() const = 0;
    // The capability counts of the device's report descriptor; false when
    // the backend cannot tell them.
    virtual bool capabilities(ReportCapabilities& caps) const {
        (void)caps;
        return false;
    }
    virtual void close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Every HID interface present (the equivalent of the device-interface
    // set). When the set cannot be had at all (no hidraw class, no socket to
    // reach), the list is empty and *sysError holds the errno-style code;
    // else *sysError is 0.
    virtual std::vector<DeviceInfo> enumerate(int* sysError = nullptr) = 0;
    // Opens a path; nullptr on failure (errno-style code in *sysError).
    virtual std::unique_ptr<Device> open(const std::string& path, int* sysError = nullptr) = 0;
    virtual const char* name() const = 0;
};

// The backend for this process: the socket backend when ORV_Z60_HID_SOCKET is
// set, else hidraw. Re-reads the environment on every call.
std::unique_ptr<Backend> makeBackend();
// Fakes for fuzzers and tests: while a factory is set, makeBackend() returns
// what it makes instead. An empty factory restores the normal choice.
using BackendFactory = std::function<std::unique_ptr<Backend>()>;
void setBackendFactory(BackendFactory factory);

std::unique_ptr<Backend> makeHidrawBackend(const std::string& sysRoot = "/sys/class/hidraw",
                                           const std::string& devRoot = "/dev");
std::unique_ptr<Backend> makeSocketBackend(const std::string& socketPath);

// Report lengths from a HID report descriptor: the largest input and output
// report, in bytes, including the report-id byte (always counted, as the
// system's capability record does). Returns false on a malformed descriptor.
bool parseReportLengths(const uint8_t* desc, size_t len, int& inputLen, int& outputLen,
                        uint16_t* usagePage = nullptr, uint16_t* usage = nullptr);
// The whole capability record; false on a malformed descriptor.
bool parseReportCapabilities(const uint8_t* desc, size_t len, ReportCapabilities& caps,
                             uint16_t* usagePage = nullptr, uint16_t* usage = nullptr);
// The descriptor of a plain vendor-defined reader: one application
// collection with one input and one output field of byte-wide values,
// reports of the given lengths (including the id byte; 0 or 1 leaves the
// kind out). The socket backend presents it for the simulator's devices.
std::vector<uint8_t> vendorReportDescriptor(uint16_t usagePage, uint16_t usage, int inputLen, int outputLen);
// True when the descriptor declares report ids (hidraw then puts the id in
// byte 0 of what it reads; without ids the backend inserts a 0 byte there).
bool reportDescriptorUsesIds(const uint8_t* desc, size_t len);

// Identifiers each road looks for; environment overrides (hexadecimal):
//   ORV_Z60_LIB_VID / ORV_Z60_LIB_PID  - the library's USB road
//   ORV_Z60_OWN_VID / ORV_Z60_OWN_PID  - the program's own HID transport
constexpr uint16_t kLibraryVendorId = 0x23D8;
constexpr uint16_t kLibraryProductId = 0x0285;
constexpr uint16_t kOwnVendorId = 0x23D8;
constexpr uint16_t kOwnProductId = 0x0286;
uint16_t libraryVendorId();
uint16_t libraryProductId();
uint16_t ownVendorId();
uint16_t ownProductId();

} // namespace z60::hid

/* Wire format of the HID socket (simulator side in sim/, client side here).
 *
 * Stream Unix socket. Every message is a 4-byte header followed by a payload:
 *   byte 0      message type
 *   byte 1      reserved (0)
 *   bytes 2..3  payload length, big-endian
 * Client to server:
 *   'E' enumerate (no payload). Reply 'L': UTF-8 lines, one per device,
 *       "path vid pid usagePage usage inLen outLen\n" (numbers in hex for
 *       vid/pid/usagePage/usage, decimal for lengths).
 *   'O' open, payload = path. Reply 'K' (ok, no payload) or 'X' (refused,
 *       payload = decimal errno). After 'K' the connection is bound to the
 *       device; closing the connection closes the device.
 *   'W' output report, payload = the whole report (byte 0 = report id).
 *       No reply.
 * Server to client on a bound connection:
 *   'R' input report, payload = the whole report (byte 0 = report id).
 * A device that vanishes closes the connection: a read then fails (EIO).
 * One connection is used per enumeration and one per open device.
 */
namespace z60::hid::wire {
constexpr uint8_t kEnumerate = 'E';
constexpr uint8_t kList = 'L';
constexpr uint8_t kOpen = 'O';
constexpr uint8_t kOpenOk = 'K';
constexpr uint8_t kOpenRefused = 'X';
constexpr uint8_t kWrite = 'W';
constexpr uint8_t kReport = 'R';
constexpr size_t kHeaderSize = 4;
} // namespace z60::hid::wire
