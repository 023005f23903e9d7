// The simulated reader as the program's bytes reach it: the serial link's
// frame reader, the reassembly of both HID framings and the command dispatch
// of the reader model with its cards. Everything runs on the calling thread,
// on a clock of its own: no descriptor, socket or thread is opened.
//
// Input layout (every read past the end gives 0 or an empty piece):
//   byte 0       the part: % 3 = 0 serial link, 1 HID link, 2 command dispatch
// Serial link (0):
//   byte         fault armed for the next commands: the whole byte % 14 = 0
//                none, else one of kFaults below; bits 4-5 of the same byte
//                + 1 the commands it lasts (so they move the choice too: a
//                slow reply for 2 commands is 17h, not 19h)
//   byte         bit 0 set: the line runs at another rate (the reader hears noise)
//   then pieces  [gap][n][n bytes]: the clock moves gap x 10 ms (the reader
//                forgets a frame begun 500 ms before), then the n bytes arrive
//                and the timed replies that are due go out
// HID link (1):
//   byte         the device: % 4 = the library's 64-byte device, the program's
//                own 65-byte one, a library device with 128-byte reports, an
//                own device with 2-byte reports
//   byte         fault, as for the serial link
//   then pieces  [gap][n][n bytes]: the clock moves gap x 100 ms (an exchange
//                left 2 s is forgotten), then the n bytes arrive as one report
// Command dispatch (2):
//   byte         the card at the entrance: % kCards (see kCards; 0 keeps the
//                demonstration card inside)
//   byte         bit 0 set: the card is pushed in; bits 1-4: SAM slot (0, 15: none)
//                with a T=0 SAM, bit 5: a T=1 one instead
//   then         commands [CM][PM][n][n data bytes], each processed as 'C' CM PM data
// At the end the clock moves past any slow reply so timed replies go out too.
// With no fault armed, what the reader sends must be well formed: serial
// ACK + frame with a good CRC and a 'P'/'N' body, NAK or DLE ACK; HID reports
// of the device's own length.
#include "fuzz_input.h"

#include "frame.h"
#include "link_engine.h"
#include "simulator.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using z60sim::Fault;
using z60sim::HidDeviceSpec;
using z60sim::LinkEngine;

const Fault kFaults[] = {Fault::Silence,   Fault::Nak,          Fault::AckThenSilence,   Fault::StrayByte,
                         Fault::ShortReply, Fault::BadCrc,      Fault::NonPN,            Fault::NegativeNext,
                         Fault::SlowReply, Fault::BadHeader,    Fault::HidVanish,        Fault::HidMissingReport,
                         Fault::HidBadMarker};
constexpr size_t kFaultChoices = sizeof kFaults / sizeof kFaults[0] + 1;

// The links on a clock that moves only when the input says so; what the
// reader sends is kept.
class Links : public LinkEngine {
public:
    explicit Links(int device) {
        struct Kind {
            int length;
            HidDeviceSpec::Framing framing;
        };
        static const Kind kDevices[] = {{64, HidDeviceSpec::Framing::Library},
                                        {65, HidDeviceSpec::Framing::Own},
                                        {128, HidDeviceSpec::Framing::Library},
                                        {2, HidDeviceSpec::Framing::Own}};
        Dev d;
        d.conf.path = "sim-hid-0";
        d.conf.reportLength = kDevices[device].length;
        d.conf.framing = kDevices[device].framing;
        devs.push_back(std::move(d));
        slowMs = 3000;
    }

    bool noise = false;
    Clock::time_point clock{};
    std::vector<uint8_t> serialOut;
    std::vector<std::vector<uint8_t>> reportsOut;
    bool dropped = false;

    void arm(z60fuzz::FuzzInput& in) {
        const uint8_t b = in.byte();
        const size_t f = b % kFaultChoices;
        if (f == 0) return;
        faults[kFaults[f - 1]] = 1 + (b >> 4 & 3);
        negCode[0] = '0';
        negCode[1] = 'A';
    }
    void advance(int ms) { clock += std::chrono::milliseconds(ms); }

protected:
    Clock::time_point now() const override { return clock; }
    bool serialSpeedOk() override { return !noise; }
    void serialSend(const std::vector<uint8_t>& bytes) override {
        serialOut.insert(serialOut.end(), bytes.begin(), bytes.end());
    }
    void reportSend(int, const std::vector<uint8_t>& report) override { reportsOut.push_back(report); }
    void dropConnections(int) override { dropped = true; }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The serial reader's answers with no fault armed: NAK, DLE ACK, or ACK and a
// whole reply frame.
void checkSerialOut(const std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < out.size()) {
        if (out[i] == z60sim::kNak) {
            ++i;
        } else if (out[i] == z60sim::kDle) {
            check(i + 1 < out.size() && out[i + 1] == z60sim::kAck);
            i += 2;
        } else {
            check(out[i] == z60sim::kAck && i + 3 < out.size() && out[i + 1] == z60sim::kStx);
            const size_t len = size_t(out[i + 2]) << 8 | out[i + 3];
            check(len >= 5 && i + 1 + len + 5 <= out.size());
            const std::vector<uint8_t> frame(out.begin() + std::ptrdiff_t(i + 1),
                                             out.begin() + std::ptrdiff_t(i + 1 + len + 5));
            check(z60sim::frameCrcOk(frame) && (frame[3] == 'P' || frame[3] == 'N'));
            i += 1 + len + 5;
        }
    }
}

void serialPart(z60fuzz::FuzzInput& in) {
    Links links(0);
    links.arm(in);
    links.noise = in.flag();
    const bool clean = links.faults.empty();
    while (!in.empty()) {
        links.advance(in.byte() * 10);
        const auto piece = in.piece();
        links.serialInput(piece.data(), piece.size());
        links.runDueTimers();
    }
    links.advance(links.slowMs + 1);
    links.runDueTimers();
    if (clean) checkSerialOut(links.serialOut);
}

void hidPart(z60fuzz::FuzzInput& in) {
    Links links(int(in.pick(4)));
    links.arm(in);
    while (!in.empty() && !links.dropped) {
        links.advance(in.byte() * 100);
        links.hidReport(0, in.piece());
        links.runDueTimers();
    }
    links.advance(links.slowMs + 1);
    links.runDueTimers();
    for (const auto& r : links.reportsOut) check(r.size() == size_t(links.devs[0].conf.reportLength));
}

// The cards the control input offers, as it names them.
const char* const kCards[] = {
    "",  // the demonstration card, inside
    "insert mag",        "insert mag hico",      "insert combo",          "insert combo hico",
    "insert blank",      "insert ic",            "insert ic sle4428",     "insert ic 24c01",
    "insert ic 24c02",   "insert ic 24c16",      "insert ic 24c64",       "insert ic 24c256",
    "insert ic at88sc1608", "insert ic at45d041", "insert ic cpu-t0",     "insert ic cpu-t1",
    "insert ic cpu-iso", "insert ic a5",         "insert rf",             "insert rf s70",
    "insert rf ul",      "insert rf cpua",       "insert rf cpua 04112233445566", "insert rf cpub",
    "insert ic sle4442 counter=00 protect=00-1f", "insert ic sle4428 psc=1234 counter=01 protect=3f0-3ff",
    "insert ic at88sc1608 config=20:3ff83ff9 config=40:00 fuses=00",
    "insert rf s50 keya=all:a0a1a2a3a4a5 access=1:787788",
    "remove",
};
constexpr size_t kCardChoices = sizeof kCards / sizeof kCards[0];

void dispatchPart(z60fuzz::FuzzInput& in) {
    z60sim::SimOptions opts;
    opts.serial = false;
    opts.hid = false;
    z60sim::Simulator sim(opts);  // never started: no thread, no descriptor
    const std::string card = kCards[in.pick(kCardChoices)];
    const uint8_t how = in.byte();
    if (!card.empty()) {
        sim.control("remove");
        sim.control(card);
        if (how & 1) sim.control("push");
    }
    if (const int slot = how >> 1 & 0x0F; slot >= 1 && slot <= 14)
        sim.control("sam " + std::to_string(slot) + (how & 0x20 ? " t1" : " t0"));
    sim.withModel([&](z60sim::ReaderModel& m) {
        while (!in.empty()) {
            std::vector<uint8_t> body{'C', in.byte(), in.byte()};
            const auto data = in.piece();
            body.insert(body.end(), data.begin(), data.end());
            const auto reply = m.process(body);
            check(reply.size() >= 5 && (reply[0] == 'P' || reply[0] == 'N') && reply[1] == body[1] &&
                  reply[2] == body[2]);
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    switch (in.pick(3)) {
    case 0: serialPart(in); break;
    case 1: hidPart(in); break;
    default: dispatchPart(in); break;
    }
    return 0;
}
