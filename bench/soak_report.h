// What the soak benches share: the figures of a window of exchanges or
// cycles near the start of a run and of one at its end (time per unit,
// open descriptors, resident memory), the limits their difference must keep
// and the table they are printed in; the resident memory and descriptor
// counts the window benches read too. No Qt here: soak_roads uses it too.
//
// A run of N units is measured over units [W, 2W) (the first W warm up) and
// [N-W, N), W = 1,000 (less for short runs). Descriptors and resident memory
// are read once each window has ended, the time spent reading them left out.
// Each unit's time is taken twice: the time that passed, and the processor
// time of the thread that runs it. The limit is judged on the second: the
// machine's other work moves the first far more than a slower road would.
#pragma once

#include "simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace soak {

using Steady = std::chrono::steady_clock;

// Limits of a run: the descriptors may not grow at all.
struct Limits {
    // Median processor time per unit, end window over start window. On a
    // busy 8-core machine the median of 1,000 sub-millisecond units steps
    // between levels up to 2.1x apart for thousands of units at a time, with
    // no trend; a per-unit cost that grows with the units run goes far past
    // this.
    double timeFactor = 2.5;
    long residentGrowthKb = 1024;
};

// Processor time of the calling thread, in milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Descriptors this process holds open.
inline int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        --n;  // the directory's own
    }
    return n;
}

// The simulator shares the process and closes its side of a connection a
// moment later: the count is read once it stops moving.
inline int settledOpenDescriptors() {
    int last = openDescriptors();
    for (int stable = 0, i = 0; stable < 3 && i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = openDescriptors();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return last;
}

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

    static double medianOf(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    double median() const { return medianOf(ms); }
    double cpuMedian() const { return medianOf(cpuMs); }
    double mean() const {
        double s = 0;
        for (double x : ms) s += x;
        return ms.empty() ? 0 : s / double(ms.size());
    }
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
        last_ = Steady::now();
        lastCpu_ = threadCpuMs();
    }
    // Unit `index` (0-based) has ended; an untimed one (a fault and its
    // reconnection) is left out of the times.
    void ended(long index, bool timed = true) {
        const auto now = Steady::now();
        const double cpu = threadCpuMs();
        Window* w = index >= window_ && index < 2 * window_ ? &start : index >= units_ - window_ ? &end : nullptr;
        if (w && timed) {
            w->ms.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
            w->cpuMs.push_back(cpu - lastCpu_);
        }
        if (index == 2 * window_ - 1) read(start);
        else if (index == units_ - 1) read(end);
        else if (index % 500 == 499 && beforeReading) beforeReading();
        last_ = Steady::now();
        lastCpu_ = threadCpuMs();
    }

    Window start, end;

private:
    void read(Window& w) {
        if (beforeReading) beforeReading();
        w.descriptors = settledOpenDescriptors();
        w.residentKb = residentKb();
    }
    long units_, window_;
    Steady::time_point last_{};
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

    // A unit that ended wrong: the first ten are told among the errors, the
    // rest only counted.
    void wrongUnit(long index, const std::string& what) {
        if (++wrongUnits <= 10) errors.push_back(unit + " " + std::to_string(index) + ": " + what);
    }

    // The reasons the run fails, empty when it passes.
    std::vector<std::string> verdict() const {
        std::vector<std::string> why = errors;
        if (wrongUnits > 10) why.push_back(std::to_string(wrongUnits - 10) + " more wrong " + unit + "s");
        char line[200];
        if (start.ms.empty() || end.ms.empty() || start.descriptors < 0 || end.descriptors < 0)
            why.push_back("a window was not measured");
        if (end.descriptors > start.descriptors) {
            std::snprintf(line, sizeof line, "descriptors grew %d -> %d", start.descriptors, end.descriptors);
            why.push_back(line);
        }
        if (end.residentKb - start.residentKb > limits.residentGrowthKb) {
            std::snprintf(line, sizeof line, "resident memory grew %+ld kB (limit %ld kB)",
                          end.residentKb - start.residentKb, limits.residentGrowthKb);
            why.push_back(line);
        }
        if (!start.cpuMs.empty() && end.cpuMedian() > limits.timeFactor * start.cpuMedian()) {
            std::snprintf(line, sizeof line, "median processor time per %s x%.2f (limit x%.2f)", unit.c_str(),
                          end.cpuMedian() / start.cpuMedian(), limits.timeFactor);
            why.push_back(line);
        }
        return why;
    }
};

inline void printHeader() {
    std::printf("%-42s %-6s %6s %11s %11s %11s %12s %12s\n", "run", "window", "units", "median ms", "mean ms",
                "CPU med ms", "descriptors", "resident kB");
}

// Prints the run's rows and its verdict; true when it passed.
inline bool print(const Run& r) {
    auto row = [&](const char* label, const char* which, const Window& w) {
        std::printf("%-42s %-6s %6zu %11.4f %11.4f %11.4f %12d %12ld\n", label, which, w.ms.size(), w.median(),
                    w.mean(), w.cpuMedian(), w.descriptors, w.residentKb);
    };
    row(r.name.c_str(), "start", r.start);
    row("", "end", r.end);
    const double med = r.start.median() > 0 ? r.end.median() / r.start.median() : 0;
    const double mean = r.start.mean() > 0 ? r.end.mean() / r.start.mean() : 0;
    const double cpu = r.start.cpuMedian() > 0 ? r.end.cpuMedian() / r.start.cpuMedian() : 0;
    std::printf("%-42s %-6s %6s %10.2fx %10.2fx %10.2fx %+12d %+12ld\n", "", "change", "", med, mean, cpu,
                r.end.descriptors - r.start.descriptors, r.end.residentKb - r.start.residentKb);
    std::printf("%-42s %ld %ss in %.1f s; limits: descriptors flat, resident memory within %+ld kB, "
                "median processor time x%.2f\n",
                "", r.units, r.unit.c_str(), r.seconds, r.limits.residentGrowthKb, r.limits.timeFactor);
    if (!r.note.empty()) std::printf("%-42s %s\n", "", r.note.c_str());
    const auto why = r.verdict();
    for (const auto& w : why) std::printf("%-42s FAIL: %s\n", "", w.c_str());
    if (why.empty()) std::printf("%-42s pass\n", "");
    return why.empty();
}

// Prints the table of all runs; the exit code of the bench.
inline int report(const std::vector<Run>& runs) {
    std::printf("\n");
    printHeader();
    bool ok = true;
    for (const auto& r : runs) ok = print(r) && ok;
    std::printf("\nsoak %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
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

// --cycles N (or --cycles=N): the units of each run; `fallback` otherwise.
inline long cyclesOption(int argc, char** argv, long fallback) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cycles") == 0 && i + 1 < argc) return std::max(3L, std::atol(argv[i + 1]));
        if (std::strncmp(argv[i], "--cycles=", 9) == 0) return std::max(3L, std::atol(argv[i] + 9));
    }
    return fallback;
}

} // namespace soak
