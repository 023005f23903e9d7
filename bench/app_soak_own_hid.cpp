// Soak of the program's own HID transport (USBMainForm's road) against the
// in-process simulator's own-framing device: 100,000 status frames through
// HidTransport::transferFrame on the reader found by FindHidDevice. Every
// 1,000th frame meets a fault, the kinds in turn, and must end as the
// transport documents: no acknowledgement (NoAck) for silence, a NAK and a
// device that went; a failed reply (ReplyFailed) for a bad CRC and a reply
// whose report never comes; the reply never filled in. After NoAck the
// reader is looked for again, as HidExecuteCommand does after dropping it; a
// device that went is absent for one discovery.
//
// Judged (soak_report.h): no wrong status reply or fault outcome; each fault
// kind ended as documented at least once, so that a kind whose handling is
// broken fails the run even when its occurrences are few; descriptors flat
// and resident memory and processor time per frame within their limits,
// which catch a leak or a cost each fault or frame leaves behind that no
// single outcome shows. A missed target exits 1.
//
// The wait for one report is 250 ms here (the program's is 11 s), so that
// the faults that wait for one cost seconds, not minutes.
//
//   app_soak_own_hid [--cycles N]      (N frames, default 100000)
//
// N below 5,000 (the five kinds, one fault in 1,000) is refused, exit 2:
// some kind would never be met.
#include "app_bench.h"
#include "soak_report.h"

#include "exchange/command_window.h"
#include "exchange/hid_transport.h"
#include "simulator.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr long kFaultEvery = 1000;
constexpr int kReadTimeoutMs = 250;
constexpr const char* kOwnDevice = "sim-hid-1";

// Counts the trace lines; keeps none of them.
struct CountingTrace : bench::NullTrace<> {
    long lines = 0;
    void addTraceLine(const QString&) override { ++lines; }
};

using Outcome = z60app::HidTransferOutcome;

const char* name(Outcome o) {
    switch (o) {
    case Outcome::Replied: return "Replied";
    case Outcome::NoAck: return "NoAck";
    case Outcome::ReplyFailed: return "ReplyFailed";
    }
    return "?";
}

struct FaultCase {
    const char* name;
    std::function<void()> arm;
    Outcome expected;
    bool gone = false;  // the device left: absent for one discovery
    int met = 0, asDocumented = 0;
    double seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    z60sim::SimOptions opts;
    opts.serial = false;
    z60sim::Simulator sim(opts);

    z60app::HidTransport& hid = z60app::hidTransport();
    CountingTrace trace;
    auto connect = [&] {
        const bool found = hid.FindHidDevice(&trace) != 0;
        hid.readTimeoutMs = kReadTimeoutMs;
        return found;
    };
    auto status = [&](z60app::Reply& reply) {
        std::vector<uint8_t> image = z60app::buildFrameImage('1', '1');
        return hid.transferFrame(image, reply, &trace);
    };
    auto arm = [&](z60sim::Fault f) { return [&sim, f] { sim.armFault(f); }; };
    std::vector<FaultCase> faults = {
        {"silence", arm(z60sim::Fault::Silence), Outcome::NoAck},
        {"NAK", arm(z60sim::Fault::Nak), Outcome::NoAck},
        {"bad CRC", arm(z60sim::Fault::BadCrc), Outcome::ReplyFailed},
        {"report missing", arm(z60sim::Fault::HidMissingReport), Outcome::ReplyFailed},
        {"device gone", arm(z60sim::Fault::HidVanish), Outcome::NoAck, true},
    };
    const auto unitsSet = soak::cyclesOption(argc, argv, 100000,
                                             soak::leastForEveryFault("exchange", kFaultEvery, long(faults.size())));
    if (!unitsSet) return 2;
    const long units = *unitsSet;
    sim.start();
    setenv("ORV_Z60_HID_SOCKET", sim.socketPath().c_str(), 1);

    std::printf("%ld status frames through HidTransport::transferFrame, a fault every %ld (in turn)\n", units,
                kFaultEvery);
    soak::Run run;
    run.name = "own HID transferFrame (HID socket)";
    run.unit = "exchange";
    run.units = units;
    run.limits.residentGrowthKb = 1024;

    z60app::Reply reference;
    if (!connect() || status(reference) != Outcome::Replied || !reference.positive()) {
        std::printf("the simulator's own-framing device did not answer\n");
        return 1;
    }
    soak::Sampler sampler(units);
    sampler.beforeReading = [&] { soak::emptySimulatorRecords(sim); };
    const auto t0 = bench::Steady::now();
    sampler.begin();
    for (long i = 0; i < units; ++i) {
        z60app::Reply reply;
        const bool fault = i % kFaultEvery == kFaultEvery - 1;
        if (!fault) {
            const Outcome o = status(reply);
            if (o != Outcome::Replied || reply.body != reference.body)
                run.wrongUnit(i, std::string("status ") + name(o) + ", " + std::to_string(reply.body.size()) + " body bytes");
        } else {
            FaultCase& f = faults[size_t(i / kFaultEvery) % faults.size()];
            const auto f0 = bench::Steady::now();
            f.arm();
            const Outcome o = status(reply);
            std::string what;
            auto wrongBecause = [&](const std::string& why) { what += (what.empty() ? f.name : ";") + (" " + why); };
            if (o != f.expected) wrongBecause(std::string(name(o)) + ", expected " + name(f.expected));
            if (!reply.body.empty()) wrongBecause("the reply was filled in");
            if (f.gone) {
                sim.setHidPresent(kOwnDevice, false);
                const bool foundAbsent = connect();
                sim.setHidPresent(kOwnDevice, true);
                if (foundAbsent) wrongBecause("the absent device was found");
            }
            // After NoAck the reader is forgotten and looked for again.
            if (o == Outcome::NoAck && !connect()) wrongBecause("the reader was not found again");
            ++f.met;
            if (what.empty()) ++f.asDocumented;
            else run.wrongUnit(i, what);
            f.seconds += bench::msBetween(f0, bench::Steady::now()) / 1000;
        }
        sampler.ended(i, !fault);
    }
    run.seconds = bench::msBetween(t0, bench::Steady::now()) / 1000;
    hid.closeDevice();
    run.start = sampler.start;
    run.end = sampler.end;
    run.note = soak::faultsNote(faults) + "; " + std::to_string(trace.lines) + " trace lines";
    soak::checkFaultKindsMet(run, faults);
    const int rc = soak::report({run});
    sim.stop();
    return rc;
}
