// The protocol side of the simulator's links, without descriptors, sockets or
// threads: the serial frame reader (command frames, DLE EOT, the host's
// ACK/NAK and noise), the reassembly of HID reports in both framings (the
// library's FF/04 messages and the framed 00 reports with their ACK), the
// faults armed for the next commands and the timed replies. Bytes and
// reports that arrive go in through serialInput() and hidReport(); what the
// reader sends back leaves through the send functions, which the simulator's
// thread implements on its pseudo-terminal and socket connections.
#pragma once

#include "reader_model.h"
#include "simulator.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace z60sim {

class LinkEngine {
public:
    using Clock = std::chrono::steady_clock;

    LinkEngine() = default;
    virtual ~LinkEngine() = default;
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    ReaderModel model;

    // Faults.
    std::map<Fault, int> faults;          // armed for any command
    std::vector<ArmedFault> matched;      // armed for the commands of a match, in arming order
    char negCode[2] = {'0', '0'};
    int slowMs = 3000;

    // Timed actions (slow replies); tag says which link they belong to.
    struct Timed {
        Clock::time_point due;
        int tag;  // -1 serial, else HID device index
        std::function<void()> fn;
    };
    std::vector<Timed> timers;

    // Serial link.
    std::vector<uint8_t> serIn;    // bytes not yet parsed
    std::vector<uint8_t> serLog;   // every byte received
    Clock::time_point serLast{};

    // HID devices.
    struct Dev {
        HidDeviceSpec conf;
        std::vector<std::vector<uint8_t>> rx;
        enum class Mode { Idle, LibMessage, Frame } mode = Mode::Idle;
        std::vector<uint8_t> acc;
        size_t need = 0;
        Clock::time_point last{};
        bool awaitingAck = false;
    };
    std::vector<Dev> devs;

    // Bytes received on the serial line.
    void serialInput(const uint8_t* p, size_t n);
    // One output report written to device `dev` (an index into devs).
    void hidReport(int dev, const std::vector<uint8_t>& r);
    // Runs the timed actions that are due by now() (they may add new ones).
    void runDueTimers();

    // Consumes one command of fault f when it is armed for this command: an
    // arming that names the command first, then one for any command. `code`
    // receives the negative reply's code of the arming taken.
    bool take(const std::vector<uint8_t>& body, Fault f, char* code = nullptr);
    void cancelTimers(int tag);
    // The device disappears: its connections are dropped, its exchange forgotten.
    void vanish(int dev);
    int findDev(const std::string& path) const;

protected:
    virtual Clock::time_point now() const { return Clock::now(); }
    // The line runs at the rate the reader answers at.
    virtual bool serialSpeedOk() = 0;
    virtual void serialSend(const std::vector<uint8_t>& bytes) = 0;
    // An input report of device `dev`, for every connection that has it open.
    virtual void reportSend(int dev, const std::vector<uint8_t>& report) = 0;
    virtual void dropConnections(int dev) = 0;

private:
    std::vector<uint8_t> runModel(const std::vector<uint8_t>& body);
    void schedule(int tag, int ms, std::function<void()> fn);
    void serialCommand(const std::vector<uint8_t>& body);
    void sendReports(int dev, const std::vector<std::vector<uint8_t>>& reports);
    std::vector<uint8_t> controlReport(int dev, std::initializer_list<uint8_t> head);
    void deliver(int dev, std::vector<std::vector<uint8_t>> reports, bool slow);
    void libMessage(int dev);
    void framedCommand(int dev);
};

} // namespace z60sim
