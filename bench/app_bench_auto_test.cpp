// 1,000 read and 1,000 write cycles of the magnetic auto test on
// RS232MainForm against the in-process simulator, with a clock whose waits
// and timers take no time: the cost per cycle beyond the waits, and the
// descriptors and resident memory before and after.
#include "app_bench.h"
#include "reader_model.h"
#include "simulator.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_read_panel.h"
#include "main/main_window.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench::residentKb;
using bench::Steady;

// Answers Yes to the write question; any other box would be a failure of the run.
class YesPrompter : public z60app::Prompter {
public:
    z60app::Answer show(const QString& text, const QString&, z60app::Icon, z60app::Buttons buttons) override {
        // The write question has No as its default button.
        const bool question = buttons == z60app::Buttons::YesNo || buttons == z60app::Buttons::YesNoNoDefault;
        if (!question) std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return question ? z60app::Answer::Yes : z60app::Answer::Ok;
    }
};

int descriptors() {
    int n = 0;
    for (const auto& e : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        (void)e;
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    bench::SimulatedProgram program(argc, argv);
    z60sim::Simulator& sim = program.sim;
    bench::QueuedTimerClock clock;
    z60app::setClock(&clock);
    YesPrompter prompter;
    z60app::setPrompter(&prompter);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;
    auto* test = w.findChild<z60app::MagneticAutoTest*>();
    auto* panel = w.findChild<z60app::MagneticReadPanel*>();
    panel->trackBox(1)->setText(QStringLiteral("B6222600000000001^TEST/CARD^2512101"));
    panel->trackBox(2)->setText(QStringLiteral("6222600000000001=2512101"));
    panel->trackBox(3)->setText(QStringLiteral("996222600000000001=156156"));
    test->countBox()->setText(qEnvironmentVariable("Z60_BENCH_CYCLES", QStringLiteral("1000")));
    test->stopAtFront()->setChecked(false);

    const int fdBefore = descriptors();
    const long rssBefore = residentKb();
    for (bool write : {false, true}) {
        // A magnetic card inside, taken back after every eject.
        sim.withModel([](z60sim::ReaderModel& m) {
            m.state.card = z60sim::ReaderModel::demoMagCard();
            m.state.position = z60sim::CardPosition::Inside;
        });
        const auto t0 = Steady::now();
        (write ? test->writeButton() : test->readButton())->click();
        long steps = 0;
        while (test->running() && clock.runNext() && ++steps < 200000) QCoreApplication::processEvents();
        if (test->running()) {
            std::fprintf(stderr, "the test did not end\n");
            int shown = 0;
            for (const auto& c : sim.commandLog())
                if (shown++ < 40) std::fprintf(stderr, "%s\n", std::string(c.begin(), c.end()).c_str());
            return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
        std::printf("%-6s cycles: %s/%s errors, %.3f ms per cycle beyond the waits\n", write ? "write" : "read",
                    qPrintable(test->readNumLabel()->text()), qPrintable(test->errNumLabel()->text()),
                    ms / test->readNumLabel()->text().toDouble());
    }
    std::printf("descriptors %d -> %d, resident memory %ld kB -> %ld kB\n", fdBefore, descriptors(), rssBefore,
                residentKb());
    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    return 0;
}
