// Driver library figures against the in-process simulator:
//  - time per status exchange through RS232_ExeCommand on a pseudo-terminal,
//    against a tenth of the wire time of the same exchange at 115200 baud
//    8E1, judged on the time that passed (see the run below);
//  - CPU use of a 1000 ms wait for a silent reader and of a reply that stops
//    one byte short, as a share of wall time;
//  - descriptors and resident memory around 10,000 exchanges and 1,000
//    open/close cycles on each road (serial and USB over the HID socket).
// Each figure is judged against its target; the exit code is 1 when one is
// missed (see targets.h).
#include "measure.h"
#include "orv_z60n.h"
#include "simulator.h"
#include "soak_report.h"
#include "targets.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = bench::Steady;
using bench::msBetween;
using bench::openDescriptors;
using bench::residentKb;

// Resident memory counts as flat when it grows by no more than this over a
// run (the soak benches' limit).
const long kResidentGrowthKb = soak::Limits{}.residentGrowthKb;

struct Out {
    uint8_t reType = 0, st1 = 0, st0 = 0;
    int32_t recLen = 0;
    uint8_t data[1025];
};

int32_t serialStatus(int32_t h, Out& o) {
    return RS232_ExeCommand(h, '1', '1', 0, nullptr, &o.reType, &o.st1, &o.st0, &o.recLen, o.data);
}

int32_t usbStatus(int32_t h, Out& o) {
    return USB_ExeCommand(h, '1', '1', 0, nullptr, &o.reType, &o.st1, &o.st0, &o.recLen, o.data);
}

// CPU share of one failing exchange: the waits should sleep in poll. The
// simulator's own thread counts too, but it is idle while nothing arrives.
// The exchange must fail (the measure is of its wait).
void cpuOfWait(bench::Targets& targets, const char* what, const std::string& name, z60sim::Simulator& sim,
               int32_t h, z60sim::Fault fault) {
    sim.armFault(fault);
    Out o;
    const double cpu0 = bench::processorMs();
    const auto t0 = Clock::now();
    const int32_t r = serialStatus(h, o);
    const double wall = msBetween(t0, Clock::now());
    const double cpu = bench::processorMs() - cpu0;
    const double share = 100.0 * cpu / wall;
    const char* failed = targets.judge(r == -1, name + ": the exchange fails");
    const char* cpuShare = targets.judge(share < 2.0, name + ": CPU share");
    std::printf("%-44s result %d ReType 0x%02X (target -1: %s), wall %.0f ms, CPU %.2f ms = %.3f %% "
                "(target < 2 %%: %s)\n",
                what, r, o.reType, failed, wall, cpu, share, cpuShare);
}

// The simulator keeps a record of what it received; empty it so that its
// growth does not show up as the library's, and let it close connections the
// library has closed (it runs in this process, so its descriptors count too).
void settle(z60sim::Simulator& sim) {
    soak::emptySimulatorRecords(sim);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The figures of a run: none failed, descriptors flat, resident memory
// flat. `took` follows the run's name on its line.
void judgeRun(bench::Targets& targets, const std::string& run, const std::string& took, int failures, int fd0,
              long rss0) {
    const int fd1 = openDescriptors();
    const long rss1 = residentKb();
    const char* none = targets.judge(failures == 0, run + ": failures");
    const char* flat = targets.judge(fd1 == fd0, run + ": descriptors");
    const char* memory = targets.judge(rss1 - rss0 <= kResidentGrowthKb, run + ": resident memory");
    std::printf("%s%s: %d failed (target 0: %s); descriptors %d -> %d (target flat: %s), RSS %ld -> %ld kB "
                "(target within %+ld kB: %s)\n",
                run.c_str(), took.c_str(), failures, none, fd0, fd1, flat, rss0, rss1, kResidentGrowthKb, memory);
}

void runRoad(bench::Targets& targets, z60sim::Simulator& sim, const std::string& road, int32_t (*open)(),
             int32_t (*close)(int32_t), int32_t (*status)(int32_t, Out&)) {
    // Warm up: the first cycles set up whatever is set up once.
    int32_t h = open();
    if (h <= 0) {
        std::printf("%s: open failed: %s\n", road.c_str(), targets.judge(false, road + ": open"));
        return;
    }
    Out o;
    for (int i = 0; i < 1000; ++i)
        status(h, o);
    close(h);
    settle(sim);

    int fd0 = openDescriptors();
    long rss0 = residentKb();
    h = open();
    int failures = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < 10000; ++i) {
        if (status(h, o) != 0)
            ++failures;
        if (i % 500 == 499) soak::emptySimulatorRecords(sim);
    }
    const double wall = msBetween(t0, Clock::now());
    close(h);
    settle(sim);
    judgeRun(targets, road + ", 10,000 exchanges", " in " + std::to_string(int(wall)) + " ms", failures, fd0, rss0);

    fd0 = openDescriptors();
    rss0 = residentKb();
    int openFailures = 0;
    for (int i = 0; i < 1000; ++i) {
        h = open();
        if (h <= 0) {
            ++openFailures;
            continue;
        }
        if (close(h) != 0)
            ++openFailures;
    }
    settle(sim);
    judgeRun(targets, road + ", 1,000 open/close cycles", "", openFailures, fd0, rss0);
}

int32_t openSerial() { return ORVZ60ROpenWithBaut("COM1", 115200); }

} // namespace

int main() {
    z60sim::Simulator sim;
    sim.start();
    ::setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
    ::setenv("ORV_Z60_HID_SOCKET", sim.socketPath().c_str(), 1);

    bench::Targets targets;
    const int32_t h = openSerial();
    if (h <= 0) {
        std::printf("cannot open the simulator's port %s\n", sim.serialPath().c_str());
        return 1;
    }

    // Time per exchange: the time that passed, and the calling thread's
    // processor time (reported). Judged on two figures of the time that
    // passed, each at most a tenth of the wire time:
    //  - the fastest tenth: what the library adds to every exchange (a wait,
    //    a copy, a retry) raises it with the rest, while a busy machine,
    //    which makes the simulator's reply wait for a core and stretches
    //    some exchanges by milliseconds, leaves it in place;
    //  - the median: a cost on most exchanges but not all (a wait on seven
    //    in ten) leaves the fastest tenth in place and raises the median. A
    //    busy machine raises it too, less than the slower exchanges, which
    //    is why the 90th percentile is reported only.
    // The processor time is not judged: a wait costs none.
    Out o;
    for (int i = 0; i < 200; ++i)
        serialStatus(h, o);
    std::vector<double> times, cpuTimes;
    const int n = 2000;
    times.reserve(n);
    cpuTimes.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double c0 = bench::threadCpuMs();
        const auto t0 = Clock::now();
        serialStatus(h, o);
        times.push_back(msBetween(t0, Clock::now()));
        cpuTimes.push_back(bench::threadCpuMs() - c0);
    }
    // A tenth of the wire time of the same exchange at 115200 8E1.
    const double wire = 21.0 * 11.0 / 115200.0 * 1000.0;
    const double fastestTenth = bench::quantile(times, 0.1), middle = bench::median(times);
    std::printf("wire time of a status exchange at 115200 8E1 (21 bytes x 11 bits): %.3f ms: %s\n", wire,
                bench::kReported);
    std::printf("status exchange through RS232_ExeCommand (pseudo-terminal, %d runs): 10th percentile %.3f ms "
                "(target <= %.3f ms: %s); median %.3f ms (target <= %.3f ms: %s); 90th percentile %.3f ms, the "
                "thread's processor time median %.3f ms (%s)\n",
                n, fastestTenth, wire / 10.0,
                targets.judge(fastestTenth <= wire / 10.0, "status exchange, 10th percentile"), middle, wire / 10.0,
                targets.judge(middle <= wire / 10.0, "status exchange, median"), bench::quantile(times, 0.9),
                bench::median(cpuTimes), bench::kReported);

    cpuOfWait(targets, "silent reader (1000 ms wait):", "silent reader", sim, h, z60sim::Fault::Silence);
    cpuOfWait(targets, "reply one byte short (8000 ms wait):", "reply one byte short", sim, h,
              z60sim::Fault::ShortReply);
    ORVZ60RClose(h);

    runRoad(targets, sim, "serial", openSerial, ORVZ60RClose, serialStatus);
    runRoad(targets, sim, "USB socket", ORVZ60UOpen, ORVZ60UClose, usbStatus);
    sim.stop();
    return targets.finish();
}
