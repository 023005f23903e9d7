// The IC auto-move test on RS232MainForm against the in-process simulator's
// CPU card:
//  1. 10,000 cycles at hold 0 with a clock whose waits take no time: the
//     time per cycle over the first and the last 1,000 cycles, resident
//     memory after 1,000 and after 10,000 cycles, and the most cycles the
//     log ever held;
//  2. the same with "Record Data" ticked: the time per cycle over the first
//     and the last 1,000 cycles, resident memory after 1,000 and after
//     10,000 cycles, and the sizes of the record and the log;
//  3. the real clock at hold 3000 for a minute: the processor time of the
//     program's window thread (and of the whole process, simulator thread
//     included) against the time that passed.
// Targets: last / first at most 1.5 and resident memory within 5 MB (1.),
// 64 MB (2.), and no box shown; the exit code is 1 when a target is missed
// (see targets.h).
// Environment: Z60_BENCH_CYCLES (default 10000), Z60_BENCH_REAL_SECONDS
// (default 60; 0 leaves the real-clock run out).
#include "app_bench.h"
#include "reader_model.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "main/main_window.h"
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
#include <sys/resource.h>
#include <vector>

namespace {

using bench::residentKb;
using bench::Steady;
using bench::msBetween;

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

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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

// A run of `cycles` cycles at hold 0: the time per cycle over the first and
// the last 1,000 (from the pause that begins each cycle), resident memory
// after the first 1,000 and at the end, and the most cycles the log held.
// The target is judged on the median cycle of each thousand: the mean of a
// thousand cycles of about a millisecond moves by a third from one run to
// the next on a shared machine, the median keeps to its level, and a cost
// that grows with the run raises every cycle's time, the median's too.
struct Timed {
    bool counted = false;
    int window = 0;
    double first = 0, last = 0;              // ms per cycle, mean
    double firstMedian = 0, lastMedian = 0;  // ms, the median cycle
    long rssAtWindow = 0, rssAtEnd = 0;
    int mostCyclesLogged = 0;
    qsizetype logChars = 0;
    // Prints the figures, each judged against its target.
    void report(bench::Targets& targets, const std::string& what, double ratio, long kb) const {
        const double medianRatio = lastMedian / firstMedian;
        const char* time = targets.judge(medianRatio <= ratio, what + ": median time per cycle, last / first");
        const char* memory = targets.judge(rssAtEnd - rssAtWindow <= kb, what + ": resident memory");
        std::printf("%s: %.3f ms per cycle over the first %d, %.3f ms over the last %d (mean x%.2f), median %.3f then "
                    "%.3f ms (x%.2f, target %.1f: %s); resident memory %ld kB after %d cycles, %ld kB at the end "
                    "(%+ld kB, target %ld: %s)\n",
                    what.c_str(), first, window, last, window, last / first, firstMedian, lastMedian, medianRatio,
                    ratio, time, rssAtWindow, window, rssAtEnd, rssAtEnd - rssAtWindow, kb, memory);
    }
};
Timed timedRun(z60app::MainWindow& w, bench::PauseWatchingClock& clock, int cycles) {
    Timed t;
    t.window = std::min(1000, cycles / 2);
    std::vector<Steady::time_point> starts;  // the pause that begins each cycle (and the one that ends the run)
    starts.reserve(size_t(cycles) + 1);
    z60app::AutoMove* dialog = nullptr;
    clock.onPause = [&](int ms) {
        // Each entry is three lines, and one line end per entry gathers at
        // the bottom; a cycle logs seven entries.
        const int entries = (dialog->logBox()->document()->blockCount() - 1) / 4;
        t.mostCyclesLogged = std::max(t.mostCyclesLogged, (entries + 6) / 7);
        if (ms != 100) return;
        starts.push_back(Steady::now());
        if (starts.size() == size_t(t.window) + 1) t.rssAtWindow = residentKb();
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
    t.first = msBetween(starts[0], starts[size_t(t.window)]) / t.window;
    t.last = msBetween(starts[size_t(cycles - t.window)], starts[size_t(cycles)]) / t.window;
    const auto medianFrom = [&](int from) {
        std::vector<double> ms;
        for (int i = from; i < from + t.window; ++i) ms.push_back(msBetween(starts[size_t(i)], starts[size_t(i + 1)]));
        return soak::Window::medianOf(std::move(ms));
    };
    t.firstMedian = medianFrom(0);
    t.lastMedian = medianFrom(cycles - t.window);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    bench::SimulatedProgram program(argc, argv);
    z60sim::Simulator& sim = program.sim;
    sim.control("remove");
    sim.control("insert ic cpu-t0");
    bench::PauseWatchingClock clock;
    z60app::setClock(&clock);
    FailingPrompter prompter;
    z60app::setPrompter(&prompter);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;

    // 1. Many cycles at hold 0; 2. the same with "Record Data" ticked.
    const int cycles = qEnvironmentVariableIntValue("Z60_BENCH_CYCLES") > 0
                           ? qEnvironmentVariableIntValue("Z60_BENCH_CYCLES")
                           : 10000;
    bench::Targets targets;
    const Timed plain = timedRun(w, clock, cycles);
    if (!plain.counted) return 1;
    plain.report(targets, "hold 0", 1.5, 5 * 1024);
    std::printf("the log held at most %d cycles (target <= 32): %s\n", plain.mostCyclesLogged,
                targets.judge(plain.mostCyclesLogged <= 32, "cycles the log held"));

    w.clearRecordUnlessKept();
    w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"))->setChecked(true);
    const Timed kept = timedRun(w, clock, cycles);
    if (!kept.counted) return 1;
    kept.report(targets, "\"Record Data\" ticked, hold 0", 1.5, 64 * 1024);
    std::printf("the record %lld characters, the log %lld\n", (long long)w.recordText().size(),
                (long long)kept.logChars);
    w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"))->setChecked(false);
    w.clearRecordUnlessKept();
    clock.onPause = nullptr;

    // 3. The real clock at hold 3000.
    const int seconds = qEnvironmentVariableIsSet("Z60_BENCH_REAL_SECONDS")
                            ? qEnvironmentVariableIntValue("Z60_BENCH_REAL_SECONDS")
                            : 60;
    if (seconds > 0) {
        z60app::setClock(nullptr);  // the program's own clock
        const double threadBefore = cpuSeconds(RUSAGE_THREAD);
        const double processBefore = cpuSeconds(RUSAGE_SELF);
        const auto start = Steady::now();
        const Result r = runAutoMove(w, QStringLiteral("1000000"), QStringLiteral("3000"), [&](z60app::AutoMove& a) {
            QTimer::singleShot(seconds * 1000, &a, [&a] { a.stopButton()->click(); });
        });
        const double wall = msBetween(start, Steady::now()) / 1000;
        const double threadShare = 100 * (cpuSeconds(RUSAGE_THREAD) - threadBefore) / wall;
        std::printf("real clock, hold 3000, %.1f s, %s cycles: window thread %.2f%% of one core (target < 5%%): %s, "
                    "whole process (simulator included) %.2f%%\n",
                    wall, qPrintable(r.tested), threadShare,
                    targets.judge(threadShare < 5, "window thread's processor share at hold 3000"),
                    100 * (cpuSeconds(RUSAGE_SELF) - processBefore) / wall);
    }

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    std::printf("boxes shown: %d (target 0: %s)\n", prompter.shown, targets.judge(prompter.shown == 0, "boxes shown"));
    return targets.finish();
}
