// The IC auto-move test on RS232MainForm against the in-process simulator's
// CPU card, settings at their defaults:
//  1. 10,000 cycles at hold 0 with a clock whose waits take no time: the
//     time per cycle over the first and the last 1,000 cycles, resident
//     memory after 1,000 and after 10,000 cycles, and the most cycles the
//     log ever held;
//  2. the same with "Record Data" ticked: the same figures, the thousand
//     cycles that begin once the record has reached its bound besides, and
//     the sizes of the record and the log;
//  3. the real clock at hold 3000 for a minute: the processor time of the
//     program's window thread (and of the whole process, simulator thread
//     included) against the time that passed.
// A cycle's time runs from the pause that begins it to the pause that
// begins the next. Each thousand is judged twice: on its median cycle, and
// on its slowest 1/32 (the median of its 31 slowest cycles): the log is
// emptied after every 32nd cycle, and a cost that lands on those cycles
// alone does not move the median. The median of the last thousand against
// the first; the slowest 1/32 of the last thousand against the second (1.:
// the first warms up) or against the thousand after the record reached its
// bound (2.: below its bound the record, and what follows it, still grows),
// on the window thread's processor time: the machine's other work stretches
// a few cycles of any thousand by milliseconds of time passed, and a few
// cycles are what a slow share is made of.
// Targets: every cycle counted with no error; the medians' last / first at
// most 1.5, the slow shares' at most 2.0; resident memory within 5 MB (1.),
// 64 MB (2.); the log at most 32 cycles; in the real-clock run a cycle at
// least every 4 s (one at least) with no error, and the window thread below
// 5 % of a core (3.); no box shown. The exit code is 1 when a target is
// missed (see targets.h).
// Environment: Z60_BENCH_CYCLES (default 10000, at least 5000),
// Z60_BENCH_REAL_SECONDS (default 60, at least 4; 0 leaves the real-clock
// run out). A shorter run could not reach every target it prints: it is
// refused before anything runs, naming the least, with exit code 2.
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

// The log is emptied after every 32nd cycle: the slow share of a thousand
// is its 31 slowest cycles.
constexpr size_t kSlowShare = 32;
// The slow share's limit, last thousand over its base: 31 cycles, which the
// machine's other work moves further than the median of a thousand (x1.54
// seen between the first and the last thousand of an unchanged program).
constexpr double kSlowRatio = 2.0;

// The thousands compared.
constexpr int kThousand = 1000;
// The fewest cycles a run may ask for: with "Record Data" ticked the record
// reaches its bound (its default, 2,000,000 characters, less the sixteenth
// a trim leaves free, at some 755 characters a cycle) at cycle 2,485, and
// the thousand from there must end before the last thousand begins.
constexpr int kFewestCycles = 5000;
// The real-clock run: a cycle at hold 3000 takes a little over 3 s, so a
// run shorter than 4 s may count none.
constexpr int kFewestRealSeconds = 4;

// A thousand cycles: the time that passed per cycle and the window thread's
// processor time.
struct Part {
    int from = -1, count = 0;  // cycles from+1 .. from+count
    double mean = 0, median = 0, slowest = 0;  // ms; slowest: the median of the slowest 1/32
    double cpuMedian = 0, cpuSlowest = 0;
    bool measured() const { return count > 0; }
    std::string cycles() const { return std::to_string(from + 1) + " to " + std::to_string(from + count); }
};

// A run of `cycles` cycles at hold 0 (the mean time is shown beside the
// median and the slow share: the mean of a thousand millisecond cycles
// moves by a third from one run to the next on a shared machine, the
// median keeps to its level, and a cost that grows with the run raises
// every cycle's time, the median's too, or that of the slow share).
struct Timed {
    bool counted = false;
    Part first, last;
    // What the slow share of the last thousand is judged against: the
    // second thousand (the first warms up, as in the soaks), or with the
    // record kept the thousand from the first cycle that began with the
    // record at its bound.
    Part slowBase;
    std::string slowBaseName;
    long rssAtWindow = 0, rssAtEnd = 0;
    int mostCyclesLogged = 0;
    qsizetype logChars = 0;

    // Prints the figures, each with its verdict: the median against
    // `ratio`, the slow share against `slowRatio`.
    void report(bench::Targets& targets, const std::string& what, double ratio, double slowRatio, long kb) const {
        auto part = [&](const std::string& which, const Part& p) {
            if (!p.measured()) {
                std::printf("%s: %s: not measured: %s\n", what.c_str(), which.c_str(), bench::kReported);
                return;
            }
            std::printf("%s: cycles %s (%s): ms per cycle mean %.3f, median %.3f, slowest 1/%zu %.3f; processor "
                        "time median %.3f, slowest 1/%zu %.3f: %s\n",
                        what.c_str(), p.cycles().c_str(), which.c_str(), p.mean, p.median, kSlowShare, p.slowest,
                        p.cpuMedian, kSlowShare, p.cpuSlowest, bench::kReported);
        };
        part("the first thousand", first);
        part(slowBaseName, slowBase);
        part("the last thousand", last);
        const bool measured = first.measured() && last.measured();
        std::printf("%s: median cycle, last / first x%.2f (mean x%.2f, reported) (target <= %.1f): %s\n", what.c_str(),
                    last.median / first.median, last.mean / first.mean, ratio,
                    targets.judge(measured && last.median <= ratio * first.median,
                                  what + ": median time per cycle, last / first"));
        const bool slowMeasured =
            slowBase.measured() && last.measured() && slowBase.from + slowBase.count <= last.from;
        std::printf("%s: slowest 1/%zu, processor time, last / %s x%.2f (time passed x%.2f, reported) (target <= "
                    "%.1f): %s\n",
                    what.c_str(), kSlowShare, slowBaseName.c_str(),
                    slowMeasured ? last.cpuSlowest / slowBase.cpuSlowest : 0.0,
                    slowMeasured ? last.slowest / slowBase.slowest : 0.0, slowRatio,
                    targets.judge(slowMeasured && last.cpuSlowest <= slowRatio * slowBase.cpuSlowest,
                                  what + ": slowest 1/32 of the cycles, last / " + slowBaseName));
        std::printf("%s: resident memory %ld kB after %d cycles, %ld kB at the end, %+ld kB (target within %ld kB): "
                    "%s\n",
                    what.c_str(), rssAtWindow, first.count, rssAtEnd, rssAtEnd - rssAtWindow, kb,
                    targets.judge(rssAtEnd - rssAtWindow <= kb, what + ": resident memory"));
    }
};

Part part(const std::vector<double>& ms, const std::vector<double>& cpuMs, int from, int count) {
    Part p;
    if (from < 0 || count <= 0 || size_t(from + count) > ms.size()) return p;
    const auto slice = [&](const std::vector<double>& v) {
        return std::vector<double>(v.begin() + from, v.begin() + from + count);
    };
    const std::vector<double> wall = slice(ms), cpu = slice(cpuMs);
    p.from = from;
    p.count = count;
    p.mean = bench::mean(wall);
    p.median = bench::median(wall);
    p.slowest = bench::slowShareMedian(wall, kSlowShare);
    p.cpuMedian = bench::median(cpu);
    p.cpuSlowest = bench::slowShareMedian(cpu, kSlowShare);
    return p;
}

Timed timedRun(z60app::MainWindow& w, bench::PauseWatchingClock& clock, int cycles, bool recordKept) {
    Timed t;
    const int window = kThousand;
    // The pause that begins each cycle (and the one that ends the run).
    std::vector<Steady::time_point> starts;
    std::vector<double> cpuStarts;
    starts.reserve(size_t(cycles) + 1);
    cpuStarts.reserve(size_t(cycles) + 1);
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
        starts.push_back(Steady::now());
        cpuStarts.push_back(bench::threadCpuMs());
        if (starts.size() == size_t(window) + 1) t.rssAtWindow = residentKb();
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
    std::vector<double> ms, cpuMs;
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        ms.push_back(msBetween(starts[i], starts[i + 1]));
        cpuMs.push_back(cpuStarts[i + 1] - cpuStarts[i]);
    }
    t.first = part(ms, cpuMs, 0, window);
    t.last = part(ms, cpuMs, cycles - window, window);
    if (recordKept) {
        t.slowBase = part(ms, cpuMs, boundAt, window);
        t.slowBaseName = "the first thousand with the record at its bound";
    } else {
        t.slowBase = part(ms, cpuMs, window, window);
        t.slowBaseName = "the second thousand";
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    // A count too small for every target printed to be reachable is refused
    // before anything runs.
    const int cycles = qEnvironmentVariableIntValue("Z60_BENCH_CYCLES") > 0
                           ? qEnvironmentVariableIntValue("Z60_BENCH_CYCLES")
                           : 10000;
    const int seconds = qEnvironmentVariableIsSet("Z60_BENCH_REAL_SECONDS")
                            ? qEnvironmentVariableIntValue("Z60_BENCH_REAL_SECONDS")
                            : 60;
    if (cycles < kFewestCycles) {
        std::fprintf(stderr,
                     "Z60_BENCH_CYCLES=%d is too few: the least is %d (with \"Record Data\" ticked the record "
                     "reaches its bound near cycle 2,500, and the thousand cycles from there are compared with the "
                     "last thousand)\n",
                     cycles, kFewestCycles);
        return 2;
    }
    if (seconds > 0 && seconds < kFewestRealSeconds) {
        std::fprintf(stderr,
                     "Z60_BENCH_REAL_SECONDS=%d is too short for a cycle at hold 3000: the least is %d (0 leaves "
                     "the real-clock run out)\n",
                     seconds, kFewestRealSeconds);
        return 2;
    }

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
    plain.report(targets, "hold 0", 1.5, kSlowRatio, 5 * 1024);
    std::printf("the log held at most %d cycles (target <= 32): %s\n", plain.mostCyclesLogged,
                targets.judge(plain.mostCyclesLogged <= 32, "cycles the log held"));

    w.clearRecordUnlessKept();
    w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"))->setChecked(true);
    const Timed kept = timedRun(w, clock, cycles, true);
    const std::string keptName = "\"Record Data\" ticked, hold 0";
    std::printf("%s: %d cycles counted, no error (target both): %s\n", keptName.c_str(), cycles,
                targets.judge(kept.counted, keptName + ": cycles counted"));
    if (!kept.counted) return targets.finish();
    kept.report(targets, keptName, 1.5, kSlowRatio, 64 * 1024);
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
