// The IC auto-move test on RS232MainForm against the in-process simulator's
// CPU card, settings at their defaults, in three runs:
//  1. 10,000 cycles at hold 0 with a clock whose waits take no time;
//  2. the same with "Record Data" ticked, the record box at its default
//     bound;
//  3. the real clock at hold 3000 for a minute.
// A cycle's time runs from the pause that begins it to the pause that
// begins the next; the window thread's processor time is read at both.
//
// Runs 1 and 2 compare the last thousand cycles with the first, each figure
// aimed at one shape of cost that grows with the run:
// - The median cycle's processor time, in units of a probe (a fixed piece
//   of a cycle's work run every 32 cycles, see bench::Probe), at most x1.5:
//   a cost every cycle gains. Processor time, as the time that passed moves
//   with whatever else the machine runs; in probes, as that work moves the
//   thread's processor time too (the caches it shares), in steps further
//   apart than the target for hundreds of cycles at a time, and the probe's
//   with it, while a cost the program gains leaves the probe alone.
// - The least a cycle waited (the time that passed less the processor
//   time), at most x3: a cost that waits instead of computing (a sleep, a
//   blocking read), which processor time does not see. The least, not the
//   median: the machine's other work adds waits to most cycles (the window
//   thread or the simulator's waiting for a core), often more than such a
//   cost, but some cycles of a thousand are left alone, and a wait that
//   every cycle makes raises those too. Not the whole time that passed: a
//   wait that grows by little each cycle is, at the end of a run, still
//   small beside a cycle's computing, which hides it under any limit loose
//   enough for a shared machine. On a quiet machine the least wait is the
//   exchanges' own and holds still; x3 leaves room for a thousand in which
//   other work touched every cycle.
// - The cycles that empty the log (every 32nd and the one after, which
//   carries what the emptying leaves), at most x1.5 or one ordinary cycle
//   more: a cost on those alone moves neither median, and the slowest 1/32
//   of a thousand is made of whichever cycles the machine stretched as
//   often as of them. So each pair is taken against the ordinary cycles
//   before it, and a line through the pairs over the whole run (1.) or from
//   the record's bound on (2.: below its bound the record, and what follows
//   it, still grows) gives the first and the last (see Emptying).
// - Resident memory from cycle 1,000 to the end, within 5 MB (1.), 64 MB
//   (2.: the log keeps a copy of the record); the log at most 32 cycles.
// The median cycle's time that passed, the mean and the slowest 1/32 are
// shown beside them.
// Run 3 judges a cycle at least every 4 s (one at least) with no error,
// and the window thread below 5 % of a core: a test left running for hours
// must leave the machine free. The whole process (simulator thread
// included) is shown. Every cycle is counted with no error and no box is
// shown. The exit code is 1 when a target is missed (see targets.h).
//
// Environment: Z60_BENCH_CYCLES (default 10000, 5000 to 100000),
// Z60_BENCH_REAL_SECONDS (default 60, 4 to 3600; 0 leaves the real-clock
// run out). A count outside its range is refused before anything runs,
// naming the range, with exit code 2: a shorter run could not reach every
// target it prints, and a longer one would hold more cycles' times and
// slopes between pairs (see kMostCycles) than the bench needs.
#include "app_bench.h"
#include "reader_model.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "main/record_box.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/auto_move.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::msBetween;
using bench::residentKb;
using bench::Steady;

// Any box is a failure of the run: shown on standard error.
class FailingPrompter : public z60app::Prompter {
public:
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon, z60app::Buttons) override {
        std::fprintf(stderr, "box: %s (%s)\n", qPrintable(text), qPrintable(title));
        ++shown;
        return z60app::Answer::Ok;
    }
    int shown = 0;
};

// Opens AutoMove through "IC Auto Move Test", sets count and hold, lets
// `during` see the window, and clicks Start; returns the boxes' texts.
struct Result {
    QString tested, errors;
    qsizetype logChars = 0;
};
Result runAutoMove(z60app::MainWindow& w, const QString& count, const QString& hold,
                   const std::function<void(z60app::AutoMove&)>& during = {}) {
    Result r;
    z60app::setModalHook([&](QDialog& d) {
        auto& a = static_cast<z60app::AutoMove&>(d);
        a.countBox()->setText(count);
        a.holdBox()->setText(hold);
        if (during) during(a);
        a.startButton()->click();
        r = {a.testedBox()->text(), a.errorsBox()->text(), a.logText().size()};
    });
    w.findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    z60app::setModalHook({});
    return r;
}

// The log is emptied after every 32nd cycle.
constexpr int kLogCycles = 32;
// The slowest 1/32 of a thousand (shown, not judged: the cycles that empty
// the log are judged by their place instead).
constexpr size_t kSlowShare = kLogCycles;
// The thousands compared.
constexpr int kThousand = 1000;
// Last against first, the median cycle and the cycles that empty the log.
constexpr double kRatio = 1.5;
// Last against first, the least a cycle waited.
constexpr double kWaitRatio = 3;
// The fewest cycles a run may ask for: with "Record Data" ticked the record
// reaches its bound (its default, 2,000,000 characters, less the sixteenth
// a trim leaves free, at some 755 characters a cycle) at cycle 2,485; the
// thousand from there is shown, and the cycles that empty the log are
// judged from there on, over 2,500 cycles at least.
constexpr int kFewestCycles = 5000;
// The most: ten times the default run. The line through the pairs that
// empty the log takes the slope between every two pairs, some five million
// at this count (about 40 MB), which grows with the square of the count.
constexpr int kMostCycles = 100000;
// The real-clock run: a cycle at hold 3000 takes a little over 3 s, so a
// run shorter than 4 s may count none.
constexpr int kFewestRealSeconds = 4;

// The times of a run's cycles (cycle n at n - 1) and the probes of the
// machine's pace (app_bench.h) between them, one every 32 cycles.
struct Cycles {
    std::vector<double> ms, cpuMs;
    std::vector<bench::Probe> probes;  // probes[j] just before cycle 32j + 17
};

// A thousand cycles: the time that passed per cycle and the window thread's
// processor time, and the probes' among them.
struct Part {
    int from = -1, count = 0;  // cycles from+1 .. from+count
    double mean = 0, median = 0, slowest = 0;  // ms; slowest: the median of the slowest 1/32
    double cpuMedian = 0, cpuSlowest = 0;
    double leastWaitMs = 0;  // the least time passed less processor time of a cycle
    double probeMs = 0, probeCpuMs = 0;  // the probes' medians
    bool measured() const { return count > 0 && probeCpuMs > 0; }
    std::string cycles() const { return std::to_string(from + 1) + " to " + std::to_string(from + count); }
    double cpuMedianInProbes() const { return cpuMedian / probeCpuMs; }
};

Part part(const Cycles& c, int from, int count) {
    Part p;
    if (from < 0 || count <= 0 || size_t(from + count) > c.ms.size()) return p;
    const auto slice = [&](const std::vector<double>& v) {
        return std::vector<double>(v.begin() + from, v.begin() + from + count);
    };
    const std::vector<double> wall = slice(c.ms), cpu = slice(c.cpuMs);
    p.from = from;
    p.count = count;
    p.mean = bench::mean(wall);
    p.median = bench::median(wall);
    p.slowest = bench::slowShareMedian(wall, kSlowShare);
    p.cpuMedian = bench::median(cpu);
    p.cpuSlowest = bench::slowShareMedian(cpu, kSlowShare);
    for (size_t i = 0; i < wall.size(); ++i)
        p.leastWaitMs = i == 0 ? wall[i] - cpu[i] : std::min(p.leastWaitMs, wall[i] - cpu[i]);
    std::vector<double> probeMs, probeCpuMs;
    for (size_t j = 0; j < c.probes.size(); ++j) {
        const int next = int(j) * kLogCycles + kLogCycles / 2;  // the index of the cycle after the probe
        if (next < from || next >= from + count) continue;
        probeMs.push_back(c.probes[j].ms);
        probeCpuMs.push_back(c.probes[j].cpuMs);
    }
    p.probeMs = bench::median(probeMs);
    p.probeCpuMs = bench::median(probeCpuMs);
    return p;
}

// The cycles that empty the log, judged by their place in the run. The log
// is emptied at the end of every 32nd cycle, and the work that leaves
// lands on the next one (the emptied page is laid out in the pause that
// begins it; with "Record Data" ticked the page holding the record's copy
// comes back at its first step): each pair of cycles 32k and 32k + 1 is
// taken as the window thread's processor time over two ordinary cycles, in
// ordinary cycles (the median of the 30 cycles before the pair), so that
// what every cycle costs, which the median judges, drops out, and so does
// the machine's pace. A line through these excesses over the run gives the
// excess at the first pair and at the last. The line is the median of the
// slopes between every two pairs: the few cycles the machine's other work
// stretches do not tilt it (the slowest cycles of a thousand are those few
// cycles as often as these 31 pairs).
struct Emptying {
    int first = 0, last = 0, pairs = 0;  // the first cycle of the first and of the last pair judged
    double atFirst = 0, atLast = 0;      // ordinary cycles over two, on the line
    double ordinaryMs = 0;               // the median of the ordinary cycles
    bool measured() const { return pairs >= 2; }
    // At most x1.5, or one ordinary cycle more where the excess is too small
    // for a ratio to say much (at hold 0 the emptying costs under one
    // ordinary cycle).
    bool met() const { return measured() && atLast <= std::max(kRatio * atFirst, atFirst + 1); }
};

// The pairs whose ordinary cycles all lie at or after cycle from + 1.
Emptying emptying(const std::vector<double>& cpuMs, int from) {
    Emptying e;
    if (from < 0) return e;
    std::vector<double> at, excess, ordinary;
    constexpr int kOrdinary = kLogCycles - 2;
    // Cycle n is cpuMs[n - 1]; the ordinary cycles before the pair n, n + 1
    // are n - 30 to n - 1.
    for (int n = kLogCycles; n + 1 <= int(cpuMs.size()); n += kLogCycles) {
        if (n - kOrdinary - 1 < from) continue;
        const std::vector<double> before(cpuMs.begin() + (n - kOrdinary - 1), cpuMs.begin() + (n - 1));
        const double m = bench::median(before);
        if (m <= 0) continue;
        ordinary.insert(ordinary.end(), before.begin(), before.end());
        at.push_back(n);
        excess.push_back((cpuMs[size_t(n - 1)] + cpuMs[size_t(n)]) / m - 2);
    }
    e.pairs = int(at.size());
    if (!e.measured()) return e;
    std::vector<double> slopes;
    slopes.reserve(at.size() * (at.size() - 1) / 2);
    for (size_t i = 0; i < at.size(); ++i)
        for (size_t j = i + 1; j < at.size(); ++j) slopes.push_back((excess[j] - excess[i]) / (at[j] - at[i]));
    const double slope = bench::quantile(std::move(slopes), 0.5);  // moved, not copied (see kMostCycles)
    std::vector<double> offsets;
    for (size_t i = 0; i < at.size(); ++i) offsets.push_back(excess[i] - slope * at[i]);
    const double offset = bench::median(std::move(offsets));
    e.first = int(at.front());
    e.last = int(at.back());
    e.atFirst = offset + slope * at.front();
    e.atLast = offset + slope * at.back();
    e.ordinaryMs = bench::median(std::move(ordinary));
    return e;
}

// A run of `cycles` cycles at hold 0 (the mean time is shown beside the
// median: on a shared machine the mean of a thousand cycles moves from one
// run to the next with the few cycles the machine stretched, the median
// keeps to its level, and a cost that grows with the run raises every
// cycle's time, the median's too, or that of the cycles that empty the
// log).
struct Timed {
    bool recordKept = false;
    bool counted = false;
    Part first, last;
    // With the record kept: the thousand from the first cycle that began
    // with the record at its bound (below its bound the record, and what
    // follows it, still grows); shown.
    Part atBound;
    // The cycles that empty the log: over the whole run, or with the record
    // kept from the first cycle that began with the record at its bound.
    Emptying emptied;
    long rssAtWindow = 0, rssAtEnd = 0;
    int mostCyclesLogged = 0;
    qsizetype logChars = 0;

    // Prints the figures, each with its verdict.
    void report(bench::Targets& targets, const std::string& what, long kb) const {
        auto part = [&](const std::string& which, const Part& p) {
            if (!p.measured()) {
                std::printf("%s: %s: not measured: %s\n", what.c_str(), which.c_str(), bench::kReported);
                return;
            }
            std::printf("%s: cycles %s (%s): ms per cycle mean %.3f, median %.3f, slowest 1/%zu %.3f; processor "
                        "time median %.3f, slowest 1/%zu %.3f; the probe %.3f ms, processor time %.3f: %s\n",
                        what.c_str(), p.cycles().c_str(), which.c_str(), p.mean, p.median, kSlowShare, p.slowest,
                        p.cpuMedian, kSlowShare, p.cpuSlowest, p.probeMs, p.probeCpuMs, bench::kReported);
        };
        part("the first thousand", first);
        if (recordKept) part("the first thousand with the record at its bound", atBound);
        part("the last thousand", last);
        const bool measured = first.measured() && last.measured();
        std::printf("%s: median cycle, processor time in probes, last / first x%.2f (in ms x%.2f, time passed "
                    "x%.2f, mean x%.2f, reported) (target <= %.1f): %s\n",
                    what.c_str(), measured ? last.cpuMedianInProbes() / first.cpuMedianInProbes() : 0.0,
                    measured ? last.cpuMedian / first.cpuMedian : 0.0, measured ? last.median / first.median : 0.0,
                    measured ? last.mean / first.mean : 0.0, kRatio,
                    targets.judge(measured && last.cpuMedianInProbes() <= kRatio * first.cpuMedianInProbes(),
                                  what + ": median cycle, last / first"));
        std::printf("%s: the least a cycle waited (time passed less processor time), last / first x%.2f (%.3f ms, "
                    "then %.3f ms) (target <= x%.1f): %s\n",
                    what.c_str(), measured && first.leastWaitMs > 0 ? last.leastWaitMs / first.leastWaitMs : 0.0,
                    first.leastWaitMs, last.leastWaitMs, kWaitRatio,
                    targets.judge(measured && last.leastWaitMs <= kWaitRatio * first.leastWaitMs,
                                  what + ": the least a cycle waited, last / first"));
        std::printf("%s: the cycles that empty the log (every 32nd and the one after), processor time over two "
                    "ordinary cycles (%.3f ms each), on the line through %d pairs: %.2f ordinary cycles at cycle %d, "
                    "%.2f at cycle %d, x%.2f (%+.2f) (target <= x%.1f, or one ordinary cycle more): %s\n",
                    what.c_str(), emptied.ordinaryMs, emptied.pairs, emptied.atFirst, emptied.first, emptied.atLast,
                    emptied.last, emptied.atFirst > 0 ? emptied.atLast / emptied.atFirst : 0.0,
                    emptied.atLast - emptied.atFirst, kRatio,
                    targets.judge(emptied.met(), what + ": the cycles that empty the log, last / first"));
        std::printf("%s: resident memory %ld kB after %d cycles, %ld kB at the end, %+ld kB (target within %ld kB): "
                    "%s\n",
                    what.c_str(), rssAtWindow, first.count, rssAtEnd, rssAtEnd - rssAtWindow, kb,
                    targets.judge(rssAtEnd - rssAtWindow <= kb, what + ": resident memory"));
    }
};

Timed timedRun(z60app::MainWindow& w, bench::PauseWatchingClock& clock, int cycles, bool recordKept) {
    Timed t;
    t.recordKept = recordKept;
    // The pause that begins each cycle ends the one before: the end is read
    // first, the probe (when due) runs between the two.
    struct Mark {
        Steady::time_point at;
        double cpuMs;
    };
    const auto mark = [] { return Mark{Steady::now(), bench::threadCpuMs()}; };
    std::vector<Mark> starts, ends;  // ends[i]: the end of cycle i (ends[0]: before the first)
    bench::reserveResident(starts, size_t(cycles) + 1);
    bench::reserveResident(ends, size_t(cycles) + 1);
    std::vector<bench::Probe> probes;
    // The record at its bound: within the sixteenth below its limit that
    // each trim leaves free.
    const auto* box = w.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText"));
    const qsizetype atBound = box->limit() - box->limit() / 16;
    int boundAt = -1;  // the first cycle that began with the record at its bound
    z60app::AutoMove* dialog = nullptr;
    clock.onPause = [&](int ms) {
        // Each entry is three lines, and one line end per entry gathers at
        // the bottom; a cycle logs seven entries.
        const int entries = (dialog->logBox()->document()->blockCount() - 1) / 4;
        t.mostCyclesLogged = std::max(t.mostCyclesLogged, (entries + 6) / 7);
        if (ms != 100) return;
        ends.push_back(mark());
        // Half way between two emptyings of the log.
        if (starts.size() % kLogCycles == kLogCycles / 2) probes.push_back(bench::probe());
        starts.push_back(mark());
        if (starts.size() == size_t(kThousand) + 1) t.rssAtWindow = residentKb();
        if (boundAt < 0 && box->document()->characterCount() - 1 >= atBound) boundAt = int(starts.size()) - 1;
    };
    const Result r = runAutoMove(w, QString::number(cycles), QStringLiteral("0"),
                                 [&](z60app::AutoMove& a) { dialog = &a; });
    clock.onPause = nullptr;
    t.rssAtEnd = residentKb();
    t.logChars = r.logChars;
    t.counted = starts.size() == size_t(cycles) + 1 && r.tested == QString::number(cycles) && r.errors == "0";
    if (!t.counted) {
        std::fprintf(stderr, "the run did not count %d cycles: %s / %s\n", cycles, qPrintable(r.tested),
                     qPrintable(r.errors));
        return t;
    }
    Cycles c;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        c.ms.push_back(msBetween(starts[i].at, ends[i + 1].at));
        c.cpuMs.push_back(ends[i + 1].cpuMs - starts[i].cpuMs);
    }
    c.probes = std::move(probes);
    t.first = part(c, 0, kThousand);
    t.last = part(c, cycles - kThousand, kThousand);
    if (recordKept) t.atBound = part(c, boundAt, kThousand);
    t.emptied = emptying(c.cpuMs, recordKept ? boundAt : 0);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    // A count too small for every target printed to be reachable is refused
    // before anything runs.
    const auto cyclesSet = bench::countFromEnvironment(
        "Z60_BENCH_CYCLES",
        {10000, kFewestCycles, kMostCycles,
         "with \"Record Data\" ticked the record reaches its bound near cycle 2,500, and the thousand cycles from "
         "there are compared with the last thousand"});
    const auto secondsSet = bench::countFromEnvironment(
        "Z60_BENCH_REAL_SECONDS", {60, kFewestRealSeconds, 3600, "a cycle at hold 3000 takes over 3 s", true});
    if (!cyclesSet || !secondsSet) return 2;
    const int cycles = int(*cyclesSet);
    const int seconds = int(*secondsSet);

    bench::SimulatedProgram program(argc, argv);
    z60sim::Simulator& sim = program.sim;
    sim.control("remove");
    sim.control("insert ic cpu-t0");
    bench::PauseWatchingClock clock;
    z60app::setClock(&clock);
    FailingPrompter prompter;
    z60app::setPrompter(&prompter);
    bench::BenchSettings defaults;  // the record box's bound at its default
    z60app::setSettings(&defaults);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;

    // 1. Many cycles at hold 0; 2. the same with "Record Data" ticked.
    bench::Targets targets;
    const Timed plain = timedRun(w, clock, cycles, false);
    std::printf("hold 0: %d cycles counted, no error (target both): %s\n", cycles,
                targets.judge(plain.counted, "hold 0: cycles counted"));
    if (!plain.counted) return targets.finish();
    plain.report(targets, "hold 0", 5 * 1024);
    std::printf("the log held at most %d cycles (target <= 32): %s\n", plain.mostCyclesLogged,
                targets.judge(plain.mostCyclesLogged <= 32, "cycles the log held"));

    w.clearRecordUnlessKept();
    w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"))->setChecked(true);
    const Timed kept = timedRun(w, clock, cycles, true);
    const std::string keptName = "\"Record Data\" ticked, hold 0";
    std::printf("%s: %d cycles counted, no error (target both): %s\n", keptName.c_str(), cycles,
                targets.judge(kept.counted, keptName + ": cycles counted"));
    if (!kept.counted) return targets.finish();
    kept.report(targets, keptName, 64 * 1024);
    std::printf("the record %lld characters, the log %lld: %s\n", (long long)w.recordText().size(),
                (long long)kept.logChars, bench::kReported);
    w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"))->setChecked(false);
    w.clearRecordUnlessKept();
    clock.onPause = nullptr;

    // 3. The real clock at hold 3000.
    if (seconds > 0) {
        z60app::setClock(nullptr);  // the program's own clock
        const double threadBefore = bench::threadCpuMs();
        const double processBefore = bench::processorMs();
        const auto start = Steady::now();
        const Result r = runAutoMove(w, QStringLiteral("1000000"), QStringLiteral("3000"), [&](z60app::AutoMove& a) {
            QTimer::singleShot(seconds * 1000, &a, [&a] { a.stopButton()->click(); });
        });
        const double wall = msBetween(start, Steady::now());
        const double threadShare = 100 * (bench::threadCpuMs() - threadBefore) / wall;
        const double processShare = 100 * (bench::processorMs() - processBefore) / wall;
        // A cycle at hold 3000 takes the hold and a few pauses of 100 ms: a
        // share taken over a run that did no cycles would say nothing.
        const int fewest = std::max(1, seconds / 4);
        std::printf("real clock, hold 3000, %.1f s: %s cycles, %s errors (target at least %d, none): %s\n", wall / 1000,
                    qPrintable(r.tested), qPrintable(r.errors), fewest,
                    targets.judge(r.tested.toInt() >= fewest && r.errors == QStringLiteral("0"),
                                  "cycles at hold 3000"));
        std::printf("real clock, hold 3000: window thread %.2f%% of one core (target < 5%%): %s, whole process "
                    "(simulator included) %.2f%% (%s)\n",
                    threadShare, targets.judge(threadShare < 5, "window thread's processor share at hold 3000"),
                    processShare, bench::kReported);
    }

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    z60app::setSettings(nullptr);
    std::printf("boxes shown: %d (target 0: %s)\n", prompter.shown, targets.judge(prompter.shown == 0, "boxes shown"));
    return targets.finish();
}
