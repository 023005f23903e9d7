// What the soak benches share: the figures of a window of exchanges or
// cycles near the start of a run and of one at its end (time per unit,
// open descriptors, resident memory), the limits their difference must keep,
// the table they are printed in and the verdicts (targets.h) each run's
// figures get. No Qt here: soak_roads uses it too.
//
// A run of N units is measured over units [W, 2W) (the first W warm up) and
// [N-W, N), W = 1,000 (N/3 for a run shorter than 3,000, which the soaks
// refuse: leastForFullWindows). Descriptors and resident memory are read
// once each window has ended, the time spent reading them left out. Each
// unit's time is taken twice: the time that passed, and the processor time
// of the thread that runs it.
//
// Judged, a line each: no unit ended wrong; the run's own checks (for runs
// with fault kinds, each kind ended as documented at least once); both
// windows measured; descriptors flat, since a leak of one per fault or per
// thousand units shows only as growth between the windows; resident memory
// within the run's limit; the median processor time per unit, end over
// start, within its factor, because a cost that grows with the units run
// shows there. The limit is on processor time, not the time that passed:
// the machine's other work moves the latter far more than a slower road
// would. Times and the windows' figures are reported.
#pragma once

#include "counts.h"
#include "measure.h"
#include "simulator.h"
#include "targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace soak {

// Limits of a run: the descriptors may not grow at all.
struct Limits {
    // Median processor time per unit, end window over start window. Beside
    // other work the median of 1,000 sub-millisecond units steps between
    // levels for thousands of units at a time, with no trend, and a limit
    // near 1 would fail a healthy build; a per-unit cost that grows with the
    // units run goes far past this.
    double timeFactor = 2.5;
    long residentGrowthKb = 1024;
};

// Empties the in-process simulator's own records (the Sampler's
// beforeReading of every soak).
inline void emptySimulatorRecords(z60sim::Simulator& sim) {
    sim.clearCommandLog();
    sim.clearSerialRx();
    sim.clearHidRx();
}

struct Window {
    std::vector<double> ms;     // time that passed in each timed unit
    std::vector<double> cpuMs;  // the thread's processor time in each
    int descriptors = -1;
    long residentKb = -1;

    double median() const { return bench::median(ms); }
    double cpuMedian() const { return bench::median(cpuMs); }
    double mean() const { return bench::mean(ms); }
};

// Times units as they end and takes the two windows' readings.
class Sampler {
public:
    explicit Sampler(long units, long window = 1000) : units_(units), window_(std::min(window, units / 3)) {
        for (Window* w : {&start, &end}) {
            w->ms.reserve(size_t(window_));
            w->cpuMs.reserve(size_t(window_));
        }
    }

    long window() const { return window_; }
    // Runs before each reading and every 500 units: empties records that are
    // not the road's (the simulator's), so that they never come near their
    // own limits and their size does not show up as the road's.
    std::function<void()> beforeReading;

    void begin() {
        last_ = bench::Steady::now();
        lastCpu_ = bench::threadCpuMs();
    }
    // Unit `index` (0-based) has ended; an untimed one (a fault and its
    // reconnection) is left out of the times.
    void ended(long index, bool timed = true) {
        const auto now = bench::Steady::now();
        const double cpu = bench::threadCpuMs();
        Window* w = index >= window_ && index < 2 * window_ ? &start : index >= units_ - window_ ? &end : nullptr;
        if (w && timed) {
            w->ms.push_back(bench::msBetween(last_, now));
            w->cpuMs.push_back(cpu - lastCpu_);
        }
        if (index == 2 * window_ - 1) read(start);
        else if (index == units_ - 1) read(end);
        else if (index % 500 == 499 && beforeReading) beforeReading();
        last_ = bench::Steady::now();
        lastCpu_ = bench::threadCpuMs();
    }

    Window start, end;

private:
    void read(Window& w) {
        if (beforeReading) beforeReading();
        w.descriptors = bench::settledOpenDescriptors();
        w.residentKb = bench::residentKb();
    }
    long units_, window_;
    bench::Steady::time_point last_{};
    double lastCpu_ = 0;
};

// One row group of the table; `errors` are the wrong outcomes the run met.
struct Run {
    std::string name;
    std::string unit;  // "exchange", "cycle"
    long units = 0;
    double seconds = 0;
    Window start, end;
    Limits limits;
    std::vector<std::string> errors;
    std::string note;  // printed under the rows
    long wrongUnits = 0;

    // A figure of the run's outcome and whether it met its target, judged
    // on a line of its own: "errors counted 0 (target 0)".
    struct Check {
        std::string figure;
        bool met;
    };
    std::vector<Check> checks;
    void check(const std::string& figure, bool met) { checks.push_back({figure, met}); }

    // A unit that ended wrong: the first ten are told among the errors, the
    // rest only counted.
    void wrongUnit(long index, const std::string& what) {
        if (++wrongUnits <= 10) errors.push_back(unit + " " + std::to_string(index) + ": " + what);
    }

    // Judges the run's figures, a line each: no wrong outcome, both
    // windows measured, descriptors flat, resident memory and the median
    // processor time per unit within their limits.
    void judge(bench::Targets& targets) const {
        for (const auto& e : errors) std::printf("%-42s %s\n", "", e.c_str());
        const long more = std::max(0L, wrongUnits - 10);  // wrong units not told among the errors
        std::printf("%-42s wrong outcomes: %ld%s (target none): %s\n", "", long(errors.size()) + more,
                    more ? (" (" + std::to_string(more) + " not shown)").c_str() : "",
                    targets.judge(errors.empty() && wrongUnits == 0, name + ": wrong outcomes"));
        for (const auto& c : checks)
            std::printf("%-42s %s: %s\n", "", c.figure.c_str(), targets.judge(c.met, name + ": " + c.figure));
        const bool measured = !start.ms.empty() && !end.ms.empty() && start.descriptors >= 0 && end.descriptors >= 0;
        std::printf("%-42s windows measured: %zu and %zu %ss (target both): %s\n", "", start.ms.size(), end.ms.size(),
                    unit.c_str(), targets.judge(measured, name + ": windows measured"));
        std::printf("%-42s descriptors %d -> %d (target flat): %s\n", "", start.descriptors, end.descriptors,
                    targets.judge(measured && end.descriptors <= start.descriptors, name + ": descriptors"));
        std::printf("%-42s resident memory %+ld kB (target within %+ld kB): %s\n", "",
                    end.residentKb - start.residentKb, limits.residentGrowthKb,
                    targets.judge(measured && end.residentKb - start.residentKb <= limits.residentGrowthKb,
                                  name + ": resident memory"));
        const double cpu = start.cpuMedian() > 0 ? end.cpuMedian() / start.cpuMedian() : 0;
        std::printf("%-42s median processor time per %s, end / start x%.2f (target <= x%.2f): %s\n", "",
                    unit.c_str(), cpu, limits.timeFactor,
                    targets.judge(measured && end.cpuMedian() <= limits.timeFactor * start.cpuMedian(),
                                  name + ": median processor time per " + unit));
    }
};

inline void printHeader() {
    std::printf("%-42s %-6s %6s %11s %11s %11s %12s %12s\n", "run", "window", "units", "median ms", "mean ms",
                "CPU med ms", "descriptors", "resident kB");
}

// Prints the run's rows (its figures, reported) and judges it.
inline void print(const Run& r, bench::Targets& targets) {
    auto row = [&](const char* label, const char* which, const Window& w) {
        std::printf("%-42s %-6s %6zu %11.4f %11.4f %11.4f %12d %12ld  %s\n", label, which, w.ms.size(), w.median(),
                    w.mean(), w.cpuMedian(), w.descriptors, w.residentKb, bench::kReported);
    };
    row(r.name.c_str(), "start", r.start);
    row("", "end", r.end);
    const double med = r.start.median() > 0 ? r.end.median() / r.start.median() : 0;
    const double mean = r.start.mean() > 0 ? r.end.mean() / r.start.mean() : 0;
    const double cpu = r.start.cpuMedian() > 0 ? r.end.cpuMedian() / r.start.cpuMedian() : 0;
    std::printf("%-42s %-6s %6s %10.2fx %10.2fx %10.2fx %+12d %+12ld  %s\n", "", "change", "", med, mean, cpu,
                r.end.descriptors - r.start.descriptors, r.end.residentKb - r.start.residentKb, bench::kReported);
    std::printf("%-42s %ld %ss in %.1f s: %s\n", "", r.units, r.unit.c_str(), r.seconds, bench::kReported);
    if (!r.note.empty()) std::printf("%-42s %s: %s\n", "", r.note.c_str(), bench::kReported);
    r.judge(targets);
}

// Prints the table of all runs and judges them; the exit code of the bench.
inline int report(const std::vector<Run>& runs) {
    std::printf("\n");
    printHeader();
    bench::Targets targets;
    for (const auto& r : runs) print(r, targets);
    std::printf("\nsoak %s\n", targets.allMet() ? "passed" : "FAILED");
    return targets.finish();
}

// The note of a run's fault kinds (each with name, met, asDocumented and
// seconds): "faults as documented: silence 20/20 (5.0 s); ...".
template <class Faults>
std::string faultsNote(const Faults& faults) {
    std::string note = "faults as documented:";
    for (const auto& f : faults) {
        char part[160];
        std::snprintf(part, sizeof part, " %s %d/%d (%.1f s);", f.name, f.asDocumented, f.met, f.seconds);
        note += part;
    }
    note.pop_back();
    return note;
}

// A judged line of a run with fault kinds: how many of them ended as
// documented at least once. A kind only armed has shown nothing: every
// count the soaks take arms each kind, so counting the armed ones could
// never fall short, while a kind whose handling always goes wrong does.
// The note above shows each kind's count.
template <class Faults>
void checkFaultKindsMet(Run& run, const Faults& faults) {
    long documented = 0;
    for (const auto& f : faults) documented += f.asDocumented > 0;
    run.check("fault kinds met as documented " + std::to_string(documented) + " of " +
                  std::to_string(faults.size()) + " (target all)",
              documented == long(faults.size()));
}

// The most units a soak's run takes: the runs keep only their two windows'
// times, so their memory does not grow with the count. Their time does:
// `scripts/bench.sh soak --cycles N` gives each soak an hour for every
// 100,000 units of N.
inline constexpr long kLargestUnits = 1000000;
// The least every soak takes (soak_roads and app_soak_own_hid meet each of
// their five fault kinds, one unit in 1,000); `scripts/bench.sh soak
// --cycles N` refuses a count outside this and kLargestUnits before it
// builds, reading both here.
inline constexpr long kLeastUnitsForAll = 5000;

// What a run needs at the least: both windows the full 1,000 units the
// time limit is set for (Limits), after 1,000 warming up; a median over a
// few units is noise, and misses the limit on a healthy build.
struct Least {
    long units;
    std::string why;
};
inline Least leastForFullWindows(const char* unit) {
    const std::string u = unit;
    return {3000, "the time per " + u + " is judged on windows of 1000 " + u + "s, after 1000 warming up"};
}

// Each fault kind met and judged, when a fault comes every `every` units,
// `kinds` kinds in turn; and both windows full.
inline Least leastForEveryFault(const char* unit, long every, long kinds) {
    const Least windows = leastForFullWindows(unit);
    if (every * kinds <= windows.units) return windows;
    return {every * kinds, "one " + std::string(unit) + " in " + std::to_string(every) + " meets a fault, the " +
                               std::to_string(kinds) + " kinds in turn, each to be met"};
}

// --cycles N (or --cycles=N): the units of each run, `byDefault` when it is
// not given; nothing (said on standard error, with the range) when N is not
// a whole number from `least` to kLargestUnits (an empty N included), and
// the soak exits 2.
inline std::optional<long> cyclesOption(int argc, char** argv, long byDefault, const Least& least) {
    const bench::CountRange range{byDefault, least.units, kLargestUnits, least.why.c_str()};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0) {
            if (i + 1 < argc) return bench::countSetting("--cycles", argv[i + 1], range);
            std::fprintf(stderr, "--cycles needs a count: a whole number from %ld to %ld\n", least.units,
                         kLargestUnits);
            return std::nullopt;
        }
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) return bench::countSetting("--cycles", argv[i] + 9, range);
    }
    return byDefault;
}

} // namespace soak
