// Recorded exchanges on RS232MainForm with "Record Data" ticked, against the
// in-process simulator, and the record box alone: a step costs no more on a
// long record than on a short one (an append must not copy or scan the
// record, a trim must not grow with what the box holds).
//
// Two comparisons, each of a grown side against a fresh one:
//  - exchanges of a window whose record 10,000 exchanges have grown (below
//    the default bound) against those of a second window on the same
//    connection, its record in view too and emptied after each 1,000;
//  - an exchange's four pieces appended to a box bounded at 100,000
//    characters that has taken 10,000 exchanges and keeps trimming, against
//    a box filling up to its bound, emptied after each 1,000 (as many as
//    take it there).
// The two sides take their steps in turns of 100 and so see the same state
// of the machine: the time per step moves in levels for thousands of steps
// at a time (the scheduler moving the window thread and the simulator's
// between one core and two, another thread on the same core's other half),
// which would move a ratio of one run's first and last thousand with it.
// Means, not medians: a trim lands on one append in about sixty, and its
// cost counts.
//
// Each ratio, grown over fresh, is judged twice:
//  - on the processor time of the window thread, which runs every step (at
//    most 1.5): a cost that grows with the record shows there, while a busy
//    machine stretches the time that passed by whole milliseconds that the
//    turns even out only in part;
//  - on the time that passed (at most 3): a cost that waits instead of
//    computing (a sleep, a wait on a file or a lock) costs the thread no
//    processor time. The limit is loose enough that the milliseconds a busy
//    machine adds to one side's steps more than the other's do not reach it.
// The first and the last 1,000 steps of each long run (the grown window,
// the box at the default bound, the bounded box) are reported beside them.
// Also judged: no exchange failed, and the bounded box holds no more than
// its bound (see targets.h).
#include "app_bench.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/library.h"
#include "exchange/app_state.h"
#include "main/main_window.h"
#include "main/record_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTotal = 10000;
constexpr int kWindow = 1000;
// The judged ratios: steps of each side in turn, and how many of each.
constexpr int kTurnSteps = 100;
constexpr int kInterleavedSteps = 5000;

// Each step's time that passed and the window thread's processor time, us.
struct Steps {
    std::vector<double> us, cpuUs;

    void run(const std::function<void()>& step) {
        const double c0 = bench::threadCpuMs();
        const auto t0 = bench::Steady::now();
        step();
        us.push_back(1000 * bench::msBetween(t0, bench::Steady::now()));
        cpuUs.push_back(1000 * (bench::threadCpuMs() - c0));
    }
    // Means over steps [from, from + n).
    static double meanOf(const std::vector<double>& v, size_t from, size_t n) {
        return bench::mean(std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(from + n)));
    }
    double meanUs(size_t from, size_t n) const { return meanOf(us, from, n); }
    double meanCpuUs(size_t from, size_t n) const { return meanOf(cpuUs, from, n); }
};

Steps measure(const std::function<void()>& step, int count = kTotal) {
    Steps s;
    s.us.reserve(size_t(count));
    s.cpuUs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) s.run(step);
    return s;
}

// Steps of `fresh` and of `grown` in turns of kTurnSteps, kInterleavedSteps
// each; `empty` runs before each kWindow steps of `fresh` after its first,
// so that they are always among the first kWindow of a fresh start.
struct Interleaved {
    Steps fresh, grown;
};
Interleaved interleave(const std::function<void()>& fresh, const std::function<void()>& empty,
                       const std::function<void()>& grown) {
    Interleaved r;
    int sinceEmptied = 0;
    for (int turn = 0; turn < kInterleavedSteps / kTurnSteps; ++turn) {
        for (int i = 0; i < kTurnSteps; ++i) {
            if (sinceEmptied++ == kWindow) {
                empty();
                sinceEmptied = 1;
            }
            r.fresh.run(fresh);
        }
        for (int i = 0; i < kTurnSteps; ++i) r.grown.run(grown);
    }
    return r;
}

// The judged ratios of `r`'s mean per step, grown / fresh: the processor
// time, then the time that passed.
void reportInterleaved(bench::Targets& targets, const char* what, const char* fresh, const char* grown,
                       const Interleaved& r, const std::string& name) {
    const double f = bench::mean(r.fresh.cpuUs), g = bench::mean(r.grown.cpuUs);
    std::printf("%-34s processor time, %s: %8.1f us   %s: %8.1f us   ratio %.2f (target <= 1.50): %s\n", what, fresh, f,
                grown, g, g / f, targets.judge(f > 0 && g <= 1.5 * f, name + ", processor time"));
    const double fUs = bench::mean(r.fresh.us), gUs = bench::mean(r.grown.us);
    std::printf("%-34s time passed,    %s: %8.1f us   %s: %8.1f us   ratio %.2f (target <= 3.00): %s\n", "", fresh,
                fUs, grown, gUs, gUs / fUs, targets.judge(fUs > 0 && gUs <= 3.0 * fUs, name + ", time passed"));
}

// The first and the last kWindow steps' means (reported), processor time,
// then the time that passed.
void reportWindows(const char* what, const Steps& s) {
    const size_t last = s.us.size() - kWindow;
    const double firstCpu = s.meanCpuUs(0, kWindow), lastCpu = s.meanCpuUs(last, kWindow);
    const double first = s.meanUs(0, kWindow), lastUs = s.meanUs(last, kWindow);
    std::printf("%-34s processor time, first 1000: %8.1f us   last 1000: %8.1f us   ratio %.2f: %s\n", what, firstCpu,
                lastCpu, lastCpu / firstCpu, bench::kReported);
    std::printf("%-34s time passed,    first 1000: %8.1f us   last 1000: %8.1f us   ratio %.2f: %s\n", "", first,
                lastUs, lastUs / first, bench::kReported);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The record box's bound at its default unless the bench sets it.
    bench::BenchSettings settings;
    z60app::setSettings(&settings);

    z60sim::Simulator sim;
    sim.start();
    setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
    setenv("ORV_Z60_HID_SOCKET", "/nonexistent/z60-bench.sock", 1);

    z60app::MainWindow w(z60app::rs232Profile());
    w.findChild<QPushButton*>("IROpencom")->click();
    if (w.findChild<QLabel*>("CommPortLabel")->text() != "Open Seccess") {
        std::fprintf(stderr, "could not open the simulator on COM1\n");
        return 1;
    }
    w.findChild<QCheckBox*>("CheckRecord")->setChecked(true);
    // The record in view, as the operator watches it.
    w.tabs()->setCurrentIndex(w.profile().monitorPage);
    w.show();
    QCoreApplication::processEvents();

    bench::Targets targets;
    int failures = 0;
    auto exchangeIn = [&](z60app::MainWindow& window) {
        return [&failures, &window] {
            if (window.run('1', '1', {}, nullptr) != 0) ++failures;
            QCoreApplication::processEvents();  // the box repaints as it would on screen
        };
    };
    // 10,000 exchanges grow the record; then a second window of the same
    // kind (its record in view too) takes its first 1,000 exchanges in
    // turn with the first's, again and again.
    const Steps grownRun = measure(exchangeIn(w));
    reportWindows("status command with record:", grownRun);
    z60app::MainWindow second(z60app::rs232Profile());
    second.findChild<QCheckBox*>("CheckRecord")->setChecked(true);
    second.tabs()->setCurrentIndex(second.profile().monitorPage);
    second.show();
    QCoreApplication::processEvents();
    auto* secondRecord = second.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText"));
    const Interleaved exchanges = interleave(exchangeIn(second), [&] { secondRecord->clearRecord(); }, exchangeIn(w));
    reportInterleaved(targets, "  in turn with a second window:", "first 1000", "after 10000", exchanges,
                      "recorded exchanges, after 10,000 / first 1,000");
    std::printf("record after the runs: %lld characters (%s), %d failed exchanges (target 0: %s)\n",
                static_cast<long long>(w.recordText().size()), bench::kReported, failures,
                targets.judge(failures == 0, "failed exchanges"));

    const QString sd = QStringLiteral("SD: 43 31 31 \r\n");
    const QString rd = QStringLiteral("RD: 50 31 31 30 30 \r\n");
    const QString eq = QString(60, QLatin1Char('=')) + QStringLiteral("\r\n");
    // One exchange's record in the four pieces the exchange appends.
    auto appendExchange = [&](z60app::RecordBox& box) {
        return [&, target = &box] {
            target->appendRecord(sd);
            target->appendRecord(rd);
            target->appendRecord(eq);
            target->appendRecord(QStringLiteral("\r\n"));
        };
    };
    z60app::RecordBox box;
    reportWindows("record box alone (4 pieces):", measure(appendExchange(box)));

    // Bounded at 100,000: a box that has taken 10,000 exchanges' appends
    // and keeps trimming, in turn with one filling up, emptied after each
    // 1,000 (as many as take it to its bound).
    settings.overrides.insert(QString::fromLatin1(z60app::kRecordLimitSetting), 100000);
    z60app::RecordBox filling, bounded;
    reportWindows("record box bounded at 100,000:", measure(appendExchange(bounded)));
    reportInterleaved(targets, "  in turn with one filling up:", "filling up", "at the bound",
                      interleave(appendExchange(filling), [&] { filling.clearRecord(); }, appendExchange(bounded)),
                      "bounded record box, at the bound / filling up");
    const qsizetype held = bounded.document()->characterCount() - 1;
    std::printf("bounded box after the run: %lld characters (target <= 100,000): %s\n", static_cast<long long>(held),
                targets.judge(held <= 100000, "bounded record box, characters held"));
    z60app::setSettings(nullptr);

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    return targets.finish();
}
