// Soak of the two long-running tests through RS232MainForm against the
// in-process simulator, with clocks whose waits take no time: the magnetic
// auto test (10,000 read cycles, then 10,000 write cycles; magnetic_run.h)
// and the IC auto-move test on the CPU card (10,000 cycles at hold 0).
//
// Judged per run (soak_report.h): the cycles the test counted equal to the
// count asked for and to the cycles that ran, told by a count the test does
// not keep (the simulator's answered reads and track writes, the auto-move
// test's cycle pauses), since the test's own counter also ends the run and
// reads right even when it counts a cycle twice; no counted error and no
// message box; descriptors flat and resident memory and processor time per
// cycle within their limits, which catch what each cycle leaves behind. A
// missed target exits 1.
//
// The main window's record (SDTDText) keeps every exchange while the
// magnetic test runs, by design; the magnetic runs empty it every 500
// cycles (magnetic_run.h) so that the memory figures show what the test
// keeps, not the record's text.
//
//   app_soak_windows [--cycles N]      (N cycles per run, default 10000)
//
// N below 3,000 is refused, exit 2: the time per cycle is judged on windows
// of 1,000 cycles (soak_report.h).
#include "app_bench.h"
#include "magnetic_run.h"
#include "simulator.h"
#include "soak_report.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/auto_move.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using bench::CountingPrompter;

soak::Run autoMoveRun(z60app::MainWindow& w, z60sim::Simulator& sim, CountingPrompter& prompter, long cycles) {
    soak::Run run;
    run.name = "IC auto-move test, hold 0";
    run.unit = "cycle";
    run.units = cycles;
    run.limits.residentGrowthKb = 2048;
    sim.control("remove");
    sim.control("insert ic cpu-t0");
    w.clearRecordUnlessKept();
    const int boxesBefore = prompter.shown;

    bench::PauseWatchingClock clock;
    z60app::setClock(&clock);
    soak::Sampler sampler(cycles);
    sampler.beforeReading = [&] { soak::emptySimulatorRecords(sim); };
    // A pause of 100 ms begins every cycle, and one ends the run.
    long pauses = 0;
    clock.onPause = [&](int ms) {
        if (ms != 100) return;
        if (pauses == 0) sampler.begin();
        else if (pauses <= cycles) sampler.ended(pauses - 1);
        ++pauses;
    };
    QString tested, errors;
    z60app::setModalHook([&](QDialog& d) {
        auto& a = static_cast<z60app::AutoMove&>(d);
        a.countBox()->setText(QString::number(cycles));
        a.holdBox()->setText(QStringLiteral("0"));
        a.startButton()->click();
        tested = a.testedBox()->text();
        errors = a.errorsBox()->text();
    });
    const auto t0 = bench::Steady::now();
    w.findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    run.seconds = bench::msBetween(t0, bench::Steady::now()) / 1000;
    z60app::setModalHook({});
    z60app::setClock(nullptr);
    run.start = sampler.start;
    run.end = sampler.end;
    run.check("cycles counted " + tested.toStdString() + ", " + std::to_string(pauses) + " cycle pauses (target " +
                  std::to_string(cycles) + ", " + std::to_string(cycles + 1) + ")",
              pauses == cycles + 1 && tested == QString::number(cycles));
    run.check("errors counted " + errors.toStdString() + " (target 0)", errors == QStringLiteral("0"));
    const int boxes = prompter.shown - boxesBefore;
    run.check("boxes " + std::to_string(boxes) + " (target 0)", boxes == 0);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const auto cyclesSet = soak::cyclesOption(argc, argv, 10000, soak::leastForFullWindows("cycle"));
    if (!cyclesSet) return 2;
    const long cycles = *cyclesSet;
    bench::SimulatedProgram program(argc, argv);
    CountingPrompter prompter;
    z60app::setPrompter(&prompter);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;
    bench::fillMagneticTracks(w);

    std::printf("%ld cycles per run through RS232MainForm, waits taking no time\n", cycles);
    std::vector<soak::Run> runs;
    runs.push_back(bench::magneticRun(w, program.sim, prompter, false, cycles));
    runs.push_back(bench::magneticRun(w, program.sim, prompter, true, cycles));
    runs.push_back(autoMoveRun(w, program.sim, prompter, cycles));

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setPrompter(nullptr);
    return soak::report(runs);
}
