// A run of the magnetic auto test on RS232MainForm against the in-process
// simulator, with a clock whose waits and timers take no time, measured and
// judged as the soaks judge a run (soak_report.h): the windows soak's
// magnetic runs and the auto-test bench are this run.
//
// Judged besides the soak's limits: the test ended by itself; the cycles it
// counted (its label) equal to the count asked for, and the cycles the
// simulator served equal to it too: one character read answered per read
// cycle, one track write per ticked track per write cycle. The label is the
// counter that also ends the test, so it reads the count asked for even when
// a cycle was counted twice and one fewer ran; the simulator's tally of the
// commands it answered is kept apart from the test and shows the cycles that
// ran. No error counted, and no box but the write question.
#pragma once

#include "app_bench.h"
#include "reader_model.h"
#include "simulator.h"
#include "soak_report.h"

#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_read_panel.h"
#include "main/main_window.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {

// Answers Yes to the magnetic write question; every other box is a fault of
// the run, counted (the first five shown on standard error) and answered OK.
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

// The three track boxes filled with data the demonstration card takes.
inline void fillMagneticTracks(z60app::MainWindow& w) {
    auto* panel = w.findChild<z60app::MagneticReadPanel*>();
    panel->trackBox(1)->setText(QStringLiteral("B6222600000000001^TEST/CARD^2512101"));
    panel->trackBox(2)->setText(QStringLiteral("6222600000000001=2512101"));
    panel->trackBox(3)->setText(QStringLiteral("996222600000000001=156156"));
}

// The commands of the magnetic auto test's cycles the simulator has
// answered: character reads (C V, any selector) for a read run, character
// track writes (C 7 6/7/8) for a write run.
inline long magneticCommandsAnswered(z60sim::Simulator& sim, bool write) {
    long n = 0;
    sim.withModel([&](z60sim::ReaderModel& m) {
        if (write)
            for (uint8_t pm : {'6', '7', '8'}) n += m.answered('7', pm);
        else
            for (uint8_t sel = '1'; sel <= '7'; ++sel) n += m.answered('V', sel);
    });
    return n;
}

// `cycles` read (or write) cycles of the magnetic auto test on `w` (COM1
// open on `sim`, the tracks filled); a magnetic card inside, taken back
// after every eject.
// The main window's record (SDTDText) keeps every exchange while the test
// runs, by design; the run empties it with the simulator's records (every
// 500 cycles and before each reading, outside the cycles' times), so that
// the memory figures show what the test keeps, not the record's text.
inline soak::Run magneticRun(z60app::MainWindow& w, z60sim::Simulator& sim, CountingPrompter& prompter, bool write,
                             long cycles) {
    soak::Run run;
    run.name = write ? "magnetic auto test, write" : "magnetic auto test, read";
    run.unit = "cycle";
    run.units = cycles;
    run.limits.residentGrowthKb = 2048;
    QueuedTimerClock clock;
    z60app::setClock(&clock);
    auto* test = w.findChild<z60app::MagneticAutoTest*>();
    test->countBox()->setText(QString::number(cycles));
    test->stopAtFront()->setChecked(false);
    sim.withModel([](z60sim::ReaderModel& m) {
        m.state.card = z60sim::ReaderModel::demoMagCard();
        m.state.position = z60sim::CardPosition::Inside;
    });
    w.clearRecordUnlessKept();
    const int boxesBefore = prompter.shown;
    const long answeredBefore = magneticCommandsAnswered(sim, write);
    int ticked = 0;
    for (int t = 1; t <= 3; ++t)
        ticked += w.findChild<z60app::MagneticReadPanel*>()->trackCheck(t)->checkState() == Qt::Checked;
    qsizetype recordChars = 0;

    soak::Sampler sampler(cycles);
    sampler.beforeReading = [&] {
        soak::emptySimulatorRecords(sim);
        recordChars = std::max(recordChars, w.recordText().size());
        w.clearRecordUnlessKept();
    };
    const auto t0 = Steady::now();
    sampler.begin();
    (write ? test->writeButton() : test->readButton())->click();
    long done = 0, steps = 0;
    const long stepLimit = cycles * 200 + 1000;
    while (test->running() && clock.runNext() && ++steps < stepLimit) {
        QCoreApplication::processEvents();
        const long now = test->readNumLabel()->text().toLong();
        while (done < now && done < cycles) sampler.ended(done++);  // the sampler times the cycles asked for
    }
    run.seconds = msBetween(t0, Steady::now()) / 1000;
    run.start = sampler.start;
    run.end = sampler.end;
    const bool ended = !test->running();
    if (!ended) test->stopButton()->click();
    run.check(std::string("the test ended: ") + (ended ? "yes" : "no") + " (target yes)", ended);
    const QString counted = test->readNumLabel()->text();
    const long served = magneticCommandsAnswered(sim, write) - answeredBefore;
    const long servedTarget = write ? cycles * ticked : cycles;
    run.check("cycles counted " + counted.toStdString() + ", " +
                  (write ? "track writes answered " : "character reads answered ") + std::to_string(served) +
                  " (target " + std::to_string(cycles) + ", " + std::to_string(servedTarget) +
                  (write ? ": " + std::to_string(ticked) + " tracks a cycle)" : std::string(")")),
              counted == QString::number(cycles) && served == servedTarget);
    const QString errors = test->errNumLabel()->text();
    run.check("errors counted " + errors.toStdString() + " (target 0)", errors == QStringLiteral("0"));
    const int boxes = prompter.shown - boxesBefore;
    run.check("boxes other than the write question " + std::to_string(boxes) + " (target 0)", boxes == 0);
    run.note = "the record held at most " + std::to_string(recordChars) + " characters when emptied";
    z60app::setClock(nullptr);
    return run;
}

} // namespace bench
