// 10,000 recorded exchanges on RS232MainForm with "Record Data" ticked,
// against the in-process simulator: the cost per exchange of the first 1,000
// and of the last 1,000 (appending to the record must not copy the record).
// The record box alone is measured the same way, without the exchange: at
// its default bound (which 10,000 exchanges stay below) and at a bound of
// 100,000 characters, which the last 9,000 exchanges keep trimming to.
// Targets (see targets.h): last / first at most 1.5 with the exchange and at
// the bound of 100,000, no exchange failed, and the bounded box holds no
// more than its bound; the box at its default bound is reported.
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

namespace {

constexpr int kTotal = 10000;
constexpr int kWindow = 1000;

struct Split {
    double firstUs = 0, lastUs = 0;
};

Split measure(const std::function<void()>& step) {
    Split s;
    for (int i = 0; i < kTotal; ++i) {
        const auto t0 = bench::Steady::now();
        step();
        const double us = 1000 * bench::msBetween(t0, bench::Steady::now());
        if (i < kWindow) s.firstUs += us;
        if (i >= kTotal - kWindow) s.lastUs += us;
    }
    s.firstUs /= kWindow;
    s.lastUs /= kWindow;
    return s;
}

// `verdict`: the ratio's, or bench::kReported for a split shown for comparison.
void report(const char* what, const Split& s, const char* verdict) {
    std::printf("%-34s first 1000: %8.1f us   last 1000: %8.1f us   ratio %.2f", what, s.firstUs, s.lastUs,
                s.lastUs / s.firstUs);
    if (verdict == bench::kReported) std::printf(": %s\n", verdict);
    else std::printf(" (target <= 1.50: %s)\n", verdict);
}

bool ratioMet(const Split& s) { return s.lastUs <= 1.5 * s.firstUs; }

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

    int failures = 0;
    const Split exchanges = measure([&] {
        if (w.run('1', '1', {}, nullptr) != 0) ++failures;
        QCoreApplication::processEvents();  // the box repaints as it would on screen
    });
    bench::Targets targets;
    report("status command with record:", exchanges,
           targets.judge(ratioMet(exchanges), "recorded exchanges, last / first"));
    std::printf("record after the run: %lld characters (%s), %d failed exchanges (target 0: %s)\n",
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
    report("record box alone (4 pieces):", measure(appendExchange(box)), bench::kReported);

    settings.overrides.insert(QString::fromLatin1(z60app::kRecordLimitSetting), 100000);
    z60app::RecordBox bounded;
    const Split trimmed = measure(appendExchange(bounded));
    report("record box bounded at 100,000:", trimmed,
           targets.judge(ratioMet(trimmed), "bounded record box, last / first"));
    const qsizetype held = bounded.document()->characterCount() - 1;
    std::printf("bounded box after the run: %lld characters (target <= 100,000): %s\n", static_cast<long long>(held),
                targets.judge(held <= 100000, "bounded record box, characters held"));
    z60app::setSettings(nullptr);

    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    return targets.finish();
}
