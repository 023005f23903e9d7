// Soak of the library's two roads against the in-process simulator:
// RS232_ExeCommand over the simulator's pseudo-terminal and USB_ExeCommand
// through the HID socket backend, 100,000 status exchanges each. Every
// 1,000th exchange meets a fault, the five kinds of the road in turn, and
// must end with the result and ReType the road documents; the road is then
// reconnected where the fault left it unusable.
//
// Judged (soak_report.h): no wrong status reply or fault outcome; each fault
// kind ended as documented at least once, so that a kind whose handling is
// broken fails the run even when its occurrences are few; descriptors flat
// and resident memory and processor time per exchange within their limits,
// which catch a leak or a cost left behind by each fault or exchange that
// no single outcome shows. A missed target exits 1.
//
// Each road runs in a child process of its own, both at once, so that the
// descriptors and memory are the road's alone and the library's fixed waits
// (1 s for the ACK, 8 s for a reply's rest, 6 s for a USB report) overlap.
//
//   soak_roads [--cycles N] [--road serial|usb]     (N exchanges per road, default 100000)
//
// N below 5,000 (the five kinds, one fault in 1,000) is refused, exit 2:
// some kind would never be met.
#include "orv_z60n.h"
#include "simulator.h"
#include "soak_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kFaultEvery = 1000;
constexpr long kFaultKinds = 5;  // on each road; a run judges that it met them all
constexpr uint8_t kUntouched = 0xEE;  // ReType before a call: a failure that sets none leaves it
constexpr const char* kLibraryDevice = "sim-hid-0";

struct Out {
    uint8_t reType = 0, st1 = 0, st0 = 0;
    int32_t recLen = 0;
    uint8_t data[1025];
};

// One fault kind: armed before the exchange, the result and ReType it must
// end with, and what follows it (a reconnection); `after` returns what went
// wrong, empty when nothing did.
struct FaultCase {
    const char* name;
    std::function<void()> arm;
    int32_t result;
    uint8_t reType;
    std::function<std::string()> after;
    int met = 0, asDocumented = 0;
    double seconds = 0;
};

// A road: connect, one status exchange, disconnect, and its fault kinds.
struct Road {
    std::string name;
    std::function<bool()> connect;
    std::function<int32_t(Out&)> status;
    std::function<void()> disconnect;
    std::vector<FaultCase> faults;
};

std::string hex(uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "%02Xh", b);
    return s;
}

soak::Run soakRoad(Road& road, z60sim::Simulator& sim, long units) {
    soak::Run run;
    run.name = road.name;
    run.unit = "exchange";
    run.units = units;
    run.limits.residentGrowthKb = 1024;
    if (!road.connect()) {
        run.errors.push_back("could not connect");
        return run;
    }
    Out reference;
    if (road.status(reference) != 0 || reference.reType != ORV_RETYPE_POSITIVE) {
        run.errors.push_back("the first status exchange failed");
        road.disconnect();
        return run;
    }

    soak::Sampler sampler(units);
    sampler.beforeReading = [&] { soak::emptySimulatorRecords(sim); };
    const auto t0 = bench::Steady::now();
    sampler.begin();
    for (long i = 0; i < units; ++i) {
        Out o;
        const bool fault = i % kFaultEvery == kFaultEvery - 1;
        if (!fault) {
            const int32_t r = road.status(o);
            if (r != 0 || o.reType != reference.reType || o.st1 != reference.st1 || o.st0 != reference.st0)
                run.wrongUnit(i, "status result " + std::to_string(r) + " ReType " + hex(o.reType) + " ST1 " + hex(o.st1) +
                             " ST0 " + hex(o.st0));
        } else {
            FaultCase& f = road.faults[size_t(i / kFaultEvery) % road.faults.size()];
            const auto f0 = bench::Steady::now();
            f.arm();
            o.reType = kUntouched;
            const int32_t r = road.status(o);
            std::string wrongHere;
            if (r != f.result || o.reType != f.reType)
                wrongHere = std::string(f.name) + ": result " + std::to_string(r) + " ReType " + hex(o.reType) +
                            ", expected " + std::to_string(f.result) + " / " + hex(f.reType);
            if (const std::string a = f.after(); !a.empty())
                wrongHere += (wrongHere.empty() ? std::string(f.name) + ": " : std::string("; ")) + a;
            ++f.met;
            if (wrongHere.empty()) ++f.asDocumented;
            else run.wrongUnit(i, wrongHere);
            f.seconds += bench::msBetween(f0, bench::Steady::now()) / 1000;
        }
        sampler.ended(i, !fault);
    }
    run.seconds = bench::msBetween(t0, bench::Steady::now()) / 1000;
    road.disconnect();
    run.start = sampler.start;
    run.end = sampler.end;
    run.note = soak::faultsNote(road.faults);
    soak::checkFaultKindsMet(run, road.faults);
    return run;
}

int soakSerial(long units) {
    z60sim::SimOptions opts;
    opts.hid = false;
    z60sim::Simulator sim(opts);
    sim.start();
    ::setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
    int32_t h = 0;
    auto open = [&] { return (h = ORVZ60ROpenWithBaut("COM1", 115200)) > 0; };
    auto arm = [&](z60sim::Fault f) { return [&sim, f] { sim.armFault(f); }; };
    auto none = [] { return std::string(); };
    Road road{"serial RS232_ExeCommand (pseudo-terminal)",
              open,
              [&](Out& o) { return RS232_ExeCommand(h, '1', '1', 0, nullptr, &o.reType, &o.st1, &o.st0, &o.recLen, o.data); },
              [&] { ORVZ60RClose(h); },
              {}};
    road.faults = {
        {"silence", arm(z60sim::Fault::Silence), -1, ORV_RETYPE_NO_ANSWER, none},
        {"NAK", arm(z60sim::Fault::Nak), -1, ORV_RETYPE_LINE_ERROR, none},
        {"bad CRC", arm(z60sim::Fault::BadCrc), -1, ORV_RETYPE_LINE_ERROR, none},
        {"short reply", arm(z60sim::Fault::ShortReply), -1, ORV_RETYPE_NO_ANSWER, none},
        // The reader goes: the far end of its line closes. It comes back on
        // a new line, which the port name is pointed at, and is opened again.
        {"port gone", [&] { sim.stop(); }, -1, ORV_RETYPE_NO_ANSWER,
         [&]() -> std::string {
             const int32_t closed = ORVZ60RClose(h);
             sim.start();
             ::setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
             if (closed != 0) return "close returned " + std::to_string(closed);
             if (!open()) return "the port did not open again";
             return {};
         }},
    };
    const soak::Run run = soakRoad(road, sim, units);
    sim.stop();
    return soak::report({run});
}

int soakUsb(long units) {
    z60sim::SimOptions opts;
    opts.serial = false;
    z60sim::Simulator sim(opts);
    sim.start();
    ::setenv("ORV_Z60_HID_SOCKET", sim.socketPath().c_str(), 1);
    int32_t h = 0;
    auto open = [&] { return (h = ORVZ60UOpen()) > 0; };
    auto arm = [&](z60sim::Fault f) { return [&sim, f] { sim.armFault(f); }; };
    // A failed transfer leaves the handle dead: its close says so, and the
    // device opens again.
    auto reopenDead = [&]() -> std::string {
        if (const int32_t c = ORVZ60UClose(h); c != -105) return "close of the dead handle returned " + std::to_string(c);
        if (!open()) return "the device did not open again";
        return {};
    };
    Road road{"USB USB_ExeCommand (HID socket)",
              open,
              [&](Out& o) { return USB_ExeCommand(h, '1', '1', 0, nullptr, &o.reType, &o.st1, &o.st0, &o.recLen, o.data); },
              [&] { ORVZ60UClose(h); },
              {}};
    // This framing has no ACK and no CRC: its damaged replies are a report
    // that is not a reply report and a body that is neither P nor N.
    road.faults = {
        {"silence", arm(z60sim::Fault::Silence), -1, kUntouched, reopenDead},
        {"not a reply report", arm(z60sim::Fault::HidBadMarker), -1, kUntouched, reopenDead},
        {"non-P/N body", arm(z60sim::Fault::NonPN), -1, ORV_RETYPE_LINE_ERROR, [] { return std::string(); }},
        {"report missing", arm(z60sim::Fault::HidMissingReport), -1, kUntouched, reopenDead},
        // The device goes mid-exchange and stays away for one open.
        {"device gone", arm(z60sim::Fault::HidVanish), -1, kUntouched,
         [&]() -> std::string {
             sim.setHidPresent(kLibraryDevice, false);
             const int32_t closed = ORVZ60UClose(h);
             const int32_t absent = ORVZ60UOpen();
             sim.setHidPresent(kLibraryDevice, true);
             if (closed != -105) return "close of the dead handle returned " + std::to_string(closed);
             if (absent != 0) {
                 ORVZ60UClose(absent);
                 return "the open found the absent device";
             }
             if (!open()) return "the device did not open again";
             return {};
         }},
    };
    const soak::Run run = soakRoad(road, sim, units);
    sim.stop();
    return soak::report({run});
}

int runRoad(const std::string& road, long units) {
    if (road == "serial") return soakSerial(units);
    if (road == "usb") return soakUsb(units);
    std::fprintf(stderr, "unknown road %s (serial, usb)\n", road.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const auto unitsSet =
        soak::cyclesOption(argc, argv, 100000, soak::leastForEveryFault("exchange", kFaultEvery, kFaultKinds));
    if (!unitsSet) return 2;
    const long units = *unitsSet;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--road") == 0) return runRoad(argv[i + 1], units);

    std::printf("%ld status exchanges per road, a fault every %ld (in turn), both roads at once\n", units,
                kFaultEvery);
    std::fflush(stdout);
    // Each road in a child of its own; their tables are printed in order.
    struct Child {
        const char* road;
        pid_t pid = -1;
        int out = -1;
    };
    std::vector<Child> children{{"serial"}, {"usb"}};
    for (auto& c : children) {
        int fds[2];
        if (::pipe(fds) != 0) return 2;
        c.pid = ::fork();
        if (c.pid < 0) {  // the road does not run: the soak fails below
            ::close(fds[0]);
            ::close(fds[1]);
            continue;
        }
        if (c.pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const int rc = runRoad(c.road, units);
            std::fflush(stdout);
            std::_Exit(rc);
        }
        ::close(fds[1]);
        c.out = fds[0];
    }
    int rc = 0;
    for (auto& c : children) {
        if (c.pid < 0) {
            std::printf("\nthe %s road could not be started\n", c.road);
            rc = 1;
            continue;
        }
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c.out, buf, sizeof buf)) > 0) std::fwrite(buf, 1, size_t(n), stdout);
        ::close(c.out);
        int status = 0;
        if (::waitpid(c.pid, &status, 0) != c.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
    }
    std::printf("\nroads %s\n", rc == 0 ? "passed" : "FAILED");
    return rc;
}
