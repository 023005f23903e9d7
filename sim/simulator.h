// In-process reader simulator for tests and for the z60sim executable.
//
//   z60sim::Simulator sim;            // serial on a fresh pseudo-terminal, HID on a fresh socket
//   sim.start();
//   setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
//   setenv("ORV_Z60_HID_SOCKET", sim.socketPath().c_str(), 1);
//
// The simulator runs its links on its own thread. Every public method is
// thread-safe; model() access goes through withModel().
#pragma once

#include "reader_model.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace z60sim {

// Faults the links can inject. Each is armed for a number of commands
// (default 1) and is consumed when a command arrives.
enum class Fault {
    Silence,        // no ACK, no reply (HID: no acknowledgement / no reply report)
    Nak,            // serial: NAK instead of ACK
    AckThenSilence, // serial: ACK, then no reply
    StrayByte,      // serial: one extra byte after the reply's CRC
    ShortReply,     // reply stops one byte short
    BadCrc,         // reply CRC wrong
    NonPN,          // reply body begins with neither 'P' nor 'N'
    NegativeNext,   // next command answered negatively (code set by armNegative)
    SlowReply,      // reply delayed by slowMs
    BadHeader,      // serial: reply header does not begin with 0xF2
    HidVanish,      // HID: the device disappears (connection closed) on the next command
    HidMissingReport, // HID: a reply report is left out (the reply never completes)
    HidBadMarker,   // library HID framing: first reply report byte 0 is 0x00
    NoStatus,       // reply body cut to its type, CM and PM (no status bytes, no data)
    HidBadAck,      // whole-frame HID framing: the acknowledgement report arrives garbled (its
                    // code 0x86, neither ACK nor NAK); the reply follows as usual
};

// The commands a fault may be armed for: command code cm and, when given,
// parameter code pm (a body 'C' CM PM data).
struct CommandMatch {
    uint8_t cm = 0;
    std::optional<uint8_t> pm;
    bool matches(const std::vector<uint8_t>& body) const {
        return body.size() >= 2 && body[1] == cm && (!pm || (body.size() >= 3 && body[2] == *pm));
    }
    bool operator==(const CommandMatch&) const = default;
};

// A fault armed for the commands of a match: the next `count` of them get it
// (a negative reply with `code`); other commands pass it by.
struct ArmedFault {
    Fault fault;
    CommandMatch match;
    int count;
    char code[2];
};

struct HidDeviceSpec {
    std::string path;  // e.g. "sim-hid-0"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int reportLength = 64;  // input and output report length incl. report id
    enum class Framing { Library, Own } framing = Framing::Library;
    bool refuseOpen = false;  // open is refused (EACCES)
    bool present = true;
};

struct SimOptions {
    bool serial = true;       // serve the serial protocol on a pseudo-terminal
    int baud = 115200;        // the only rate at which the serial link answers
    bool hid = true;          // serve the HID socket
    std::string socketPath;   // empty: a fresh path under /tmp
    // Devices on the HID socket. Empty: one Library device with the library's
    // identifiers and one Own device (65-byte reports) with the program's own.
    std::vector<HidDeviceSpec> hidDevices;
};

class Simulator {
public:
    explicit Simulator(SimOptions opts = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void start();
    void stop();

    std::string serialPath() const;  // slave side of the pseudo-terminal
    std::string socketPath() const;

    static bool baudSupported(int baud);  // a rate the serial link can answer at
    void setBaud(int baud);
    int baud();
    void armFault(Fault f, int count = 1);
    void armNegative(const char code[2], int count = 1);
    // The same for the next `count` commands that match; an arming for a
    // match goes before one for any command. Arming a fault again for the
    // same match replaces it (count 0 disarms it). A Fault::NegativeNext
    // armed by armFault answers with the code of the last armNegative.
    void armFault(Fault f, const CommandMatch& match, int count = 1);
    void armNegative(const char code[2], const CommandMatch& match, int count = 1);
    std::vector<ArmedFault> matchedFaults();  // the armings for a match, in arming order
    void setSlowMs(int ms);
    int slowMs();
    void clearFaults();
    int faultCount(Fault f);  // how many commands the fault is still armed for (matched ones included)
    std::map<Fault, int> armedFaults();  // the armings for any command
    // Plugs a HID device in or out (out: its open connections are closed).
    // False when there is no device of that path.
    bool setHidPresent(const std::string& path, bool present);
    std::vector<HidDeviceSpec> hidDevices();  // the devices on the HID socket, as they are now

    // Runs f on the model under the simulator's lock.
    void withModel(const std::function<void(ReaderModel&)>& f);
    std::vector<std::vector<uint8_t>> commandLog();  // command bodies ('C' CM PM data)
    void clearCommandLog();

    // Raw bytes received on the serial link (frames, ACKs, DLE EOT), for tests.
    std::vector<uint8_t> serialRx();
    void clearSerialRx();
    // Raw HID reports received per device path, for tests.
    std::vector<std::vector<uint8_t>> hidRx(const std::string& path);
    void clearHidRx();

    // Control line as typed on z60sim's standard input; returns the answer
    // text. The control commands are in control.cpp (see controlHelp()).
    std::string control(const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A pseudo-terminal nobody answers on (for ports with no reader behind them).
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    std::string path() const;
private:
    int master_ = -1;
    std::string path_;
};

} // namespace z60sim
