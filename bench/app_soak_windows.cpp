// Soak of the two long-running tests through RS232MainForm against the
// in-process simulator, with clocks whose waits take no time: the magnetic
// auto test (10,000 read cycles, then 10,000 write cycles) and the IC
// auto-move test on the CPU card (10,000 cycles at hold 0). Any message box,
// a counted error, or growing descriptors, memory or time per cycle fail the
// soak (exit 1); soak_report.h has the windows and limits.
//
// The main window's record (SDTDText) keeps every exchange while the
// magnetic test runs, by design; the bench empties it every 1,000 cycles so
// that the memory figures show what the test keeps, not the record's text.
//
//   app_soak_windows [--cycles N]      (N cycles per run, default 10000)
#include "app_bench.h"
#include "reader_model.h"
#include "simulator.h"
#include "soak_report.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_read_panel.h"
#include "main/main_window.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/auto_move.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr long kRecordEmptiedEvery = 1000;

// Answers Yes to the magnetic write question; every other box is a fault of
// the run.
class CountingPrompter : public z60app::Prompter {
public:
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon, z60app::Buttons buttons) override {
        if (text == QStringLiteral("Do you really Write the Mag-Card?") && buttons == z60app::Buttons::YesNoNoDefault)
            return z60app::Answer::Yes;
        if (++shown <= 5) std::fprintf(stderr, "box: %s (%s)\n", qPrintable(text), qPrintable(title));
        return z60app::Answer::Ok;
    }
    int shown = 0;
};

soak::Run magneticRun(z60app::MainWindow& w, z60sim::Simulator& sim, CountingPrompter& prompter, bool write,
                      long cycles) {
    soak::Run run;
    run.name = write ? "magnetic auto test, write" : "magnetic auto test, read";
    run.unit = "cycle";
    run.units = cycles;
    run.limits.residentGrowthKb = 2048;
    bench::QueuedTimerClock clock;
    z60app::setClock(&clock);
    auto* test = w.findChild<z60app::MagneticAutoTest*>();
    test->countBox()->setText(QString::number(cycles));
    test->stopAtFront()->setChecked(false);
    // A magnetic card inside, taken back after every eject.
    sim.withModel([](z60sim::ReaderModel& m) {
        m.state.card = z60sim::ReaderModel::demoMagCard();
        m.state.position = z60sim::CardPosition::Inside;
    });
    w.clearRecordUnlessKept();
    const int boxesBefore = prompter.shown;
    qsizetype recordChars = 0;

    soak::Sampler sampler(cycles);
    sampler.beforeReading = [&] { soak::emptySimulatorRecords(sim); };
    const auto t0 = soak::Steady::now();
    sampler.begin();
    (write ? test->writeButton() : test->readButton())->click();
    long done = 0, steps = 0;
    const long stepLimit = cycles * 200 + 1000;
    while (test->running() && clock.runNext() && ++steps < stepLimit) {
        QCoreApplication::processEvents();
        const long now = test->readNumLabel()->text().toLong();
        while (done < now && done < cycles) {
            if ((done + 1) % kRecordEmptiedEvery == 0) {
                recordChars = std::max(recordChars, w.recordText().size());
                w.clearRecordUnlessKept();
            }
            sampler.ended(done++);
        }
    }
    run.seconds = std::chrono::duration<double>(soak::Steady::now() - t0).count();
    run.start = sampler.start;
    run.end = sampler.end;
    if (test->running()) {
        run.errors.push_back("the test did not end");
        test->stopButton()->click();
    }
    if (done != cycles) run.errors.push_back("counted " + std::to_string(done) + " cycles");
    if (test->errNumLabel()->text() != QStringLiteral("0"))
        run.errors.push_back("errors counted: " + test->errNumLabel()->text().toStdString());
    if (prompter.shown != boxesBefore) run.errors.push_back(std::to_string(prompter.shown - boxesBefore) + " message boxes");
    run.note = "the record reached " + std::to_string(recordChars) + " characters per 1,000 cycles before the bench emptied it";
    z60app::setClock(nullptr);
    return run;
}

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
    const auto t0 = soak::Steady::now();
    w.findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    run.seconds = std::chrono::duration<double>(soak::Steady::now() - t0).count();
    z60app::setModalHook({});
    z60app::setClock(nullptr);
    run.start = sampler.start;
    run.end = sampler.end;
    if (pauses != cycles + 1 || tested != QString::number(cycles))
        run.errors.push_back("counted " + tested.toStdString() + " cycles, " + std::to_string(pauses) + " cycle pauses");
    if (errors != QStringLiteral("0")) run.errors.push_back("errors counted: " + errors.toStdString());
    if (prompter.shown != boxesBefore) run.errors.push_back(std::to_string(prompter.shown - boxesBefore) + " message boxes");
    return run;
}

} // namespace

int main(int argc, char** argv) {
    bench::SimulatedProgram program(argc, argv);
    const long cycles = soak::cyclesOption(argc, argv, 10000);
    CountingPrompter prompter;
    z60app::setPrompter(&prompter);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;
    auto* panel = w.findChild<z60app::MagneticReadPanel*>();
    panel->trackBox(1)->setText(QStringLiteral("B6222600000000001^TEST/CARD^2512101"));
    panel->trackBox(2)->setText(QStringLiteral("6222600000000001=2512101"));
    panel->trackBox(3)->setText(QStringLiteral("996222600000000001=156156"));

    std::printf("%ld cycles per run through RS232MainForm, waits taking no time\n", cycles);
    std::vector<soak::Run> runs;
    runs.push_back(magneticRun(w, program.sim, prompter, false, cycles));
    runs.push_back(magneticRun(w, program.sim, prompter, true, cycles));
    runs.push_back(autoMoveRun(w, program.sim, prompter, cycles));

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setPrompter(nullptr);
    return soak::report(runs);
}
