// A long script in RS232MainForm's command-line window, against the
// in-process simulator (driver library over its pseudo-terminal), with the
// windows shown on the offscreen screen and a clock whose waits take no time:
//  1. LOAD of a script file of 200,000 lines "C11" (CR LF after each, 1 MB):
//     the time from the click to the window being idle again (its pending
//     events run), and the resident memory it adds, beside a bare
//     QPlainTextEdit of the script box's size given the same text in the
//     same process (kept alive, so both take fresh memory), and the memory
//     the runs of 2. add to it;
//  2. the time per line over the first 1,000 lines of one pass of that
//     script (Start, then Stop) and over its last 1,000 (the run state set
//     where 198,998 Steps would have left it, one Setp, then Resume to the
//     end of the pass), against a three-line script C11 / C11 / C11 run
//     1,000 lines in the same window afterwards.
// A line's time runs from the end of the line before to its own end (its
// reply header reaching CmdStrBackList); 1,000 such times per window. The
// time targets are judged on the median processor time of the window
// thread per line, which the machine's other work moves far less than the
// time that passed (shown beside it): a line that costs more the longer the
// script is moves both.
// Targets: LOAD puts every line of the file in the script box, within 2 s;
// the memory LOAD adds at most 1.2 times the bare box's; per-line time of
// the first and the last 1,000 lines within 1.5 of each other and each at
// most 1.5 times the three-line script's; the boxes the runs show. Prints
// one table, each figure with its verdict (targets.h: "reported" for the
// figures shown for comparison), and names the targets missed; exits 1
// when one is missed.
#include "app_bench.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/command_line.h"
#include "script/script_run.h"
#include "script/script_state.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Steady;
using bench::msBetween;
using bench::fmt;
using bench::threadCpuMs;

constexpr int kScriptLines = 200000;
constexpr int kWindow = 1000;

// Runs the pending events until none come for a few rounds (queued timers
// of zero delay included).
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Boxes are counted and answered Yes; the first few are shown.
class CountingPrompter : public z60app::Prompter {
public:
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon, z60app::Buttons) override {
        if (shown++ < 5) std::fprintf(stderr, "box: %s (%s)\n", qPrintable(text), qPrintable(title));
        texts << text;
        return z60app::Answer::Yes;
    }
    int shown = 0;
    QStringList texts;
};

class OneFileChooser : public z60app::FileChooser {
public:
    QString saveFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString openFileName(const QString&, const QString&, const QString&) override { return path; }
    QString path;
};

// The reply header that every line's trace block holds once.
const QString kReplyHeader = QString(41, '-') + QStringLiteral(" Reply ") + QString(41, '-');

// Per line: the time that passed and the window thread's processor time.
struct Lines {
    int count = 0;
    double wallMean = 0, wallMedian = 0, cpuMedian = 0;
};

// Records the end of every line of the window's runs.
class LineClock {
public:
    void ended() {
        wall_.push_back(Steady::now());
        cpu_.push_back(threadCpuMs());
    }
    void clear() {
        wall_.clear();
        cpu_.clear();
    }
    int ends() const { return int(wall_.size()); }
    // The lines from+1 .. from+n, each timed from the end of the line before.
    Lines over(int from, int n) const {
        Lines l;
        if (from < 0 || from + n >= ends()) return l;
        std::vector<double> wall, cpu;
        for (int k = from; k < from + n; ++k) {
            wall.push_back(msBetween(wall_[size_t(k)], wall_[size_t(k + 1)]));
            cpu.push_back(cpu_[size_t(k + 1)] - cpu_[size_t(k)]);
        }
        l.count = n;
        l.wallMean = msBetween(wall_[size_t(from)], wall_[size_t(from + n)]) / n;
        l.wallMedian = bench::median(wall);
        l.cpuMedian = bench::median(cpu);
        return l;
    }

private:
    std::vector<Steady::time_point> wall_;
    std::vector<double> cpu_;
};

} // namespace

int main(int argc, char** argv) {
    const auto benchStart = Steady::now();
    bench::SimulatedProgram program(argc, argv);
    bench::ZeroWaitClock clock;
    z60app::setClock(&clock);
    CountingPrompter prompter;
    z60app::setPrompter(&prompter);
    bench::BenchSettings defaults;
    z60app::setSettings(&defaults);
    OneFileChooser chooser;
    z60app::setFileChooser(&chooser);

    // The script file: 200,000 lines "C11", each ended by CR LF.
    chooser.path = QDir(program.folder.path()).filePath(QStringLiteral("LONG.TXT"));
    {
        QByteArray bytes;
        bytes.reserve(kScriptLines * 5);
        for (int i = 0; i < kScriptLines; ++i) bytes += "C11\r\n";
        QFile f(chooser.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(chooser.path));
            return 1;
        }
    }
    std::printf("command-line window of RS232MainForm, windows shown (offscreen), waits taking no time: a script "
                "file of %d lines \"C11\" (%lld bytes)\n\n",
                kScriptLines, static_cast<long long>(QFile(chooser.path).size()));
    std::fflush(stdout);

    struct Memory {
        long beforeKb = 0, afterKb = 0;
        double ms = 0, cpuMs = 0;
        long addedKb() const { return afterKb - beforeKb; }
    } bare, load;
    int loadedLines = 0;
    long afterRunsKb = 0;   // resident memory once the long script's lines have run
    Lines three, first, last;
    int threeBoxes = -1, firstBoxes = -1, lastBoxes = -1;
    bool opened = false;
    LineClock lineClock;

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;
    w.show();

    z60app::setModalHook([&](QDialog& dialog) {
        auto& d = static_cast<z60app::CommandLineWindow&>(dialog);
        opened = true;
        d.show();
        settle();
        QObject::connect(d.backList()->model(), &QAbstractItemModel::rowsInserted, &d,
                         [&](const QModelIndex&, int a, int b) {
                             for (int row = a; row <= b; ++row)
                                 if (d.backList()->item(row)->text() == kReplyHeader) lineClock.ended();
                         });
        // Runs what the click started to its end: each turn of a run arms
        // the next; `between` sees the window after each turn.
        auto runToEnd = [&](QPushButton* b, const std::function<void()>& between = {}) {
            QEventLoop loop;
            clock.afterTimer = [&] {
                if (between) between();
                if (clock.armedTimers() == 0) loop.quit();
            };
            b->click();
            if (clock.armedTimers() > 0) loop.exec();
            clock.afterTimer = nullptr;
            settle();
        };

        // A bare box of the script box's size takes the file's text.
        {
            QFile f(chooser.path);
            f.open(QIODevice::ReadOnly);
            const QString text = QString::fromLatin1(f.readAll());
            auto* plain = new QPlainTextEdit;
            plain->resize(d.scriptBox()->size());
            plain->show();
            settle();
            bare.beforeKb = bench::liveResidentKb();
            const double c0 = threadCpuMs();
            const auto t0 = Steady::now();
            plain->setPlainText(text);
            settle();
            bare.ms = msBetween(t0, Steady::now());
            bare.cpuMs = threadCpuMs() - c0;
            bare.afterKb = bench::liveResidentKb();
            plain->hide();
            // Kept until the end, so LOAD takes fresh memory as it did.
            QObject::connect(&d, &QObject::destroyed, plain, [plain] { delete plain; });
        }

        // LOAD.
        settle();
        load.beforeKb = bench::liveResidentKb();
        {
            const double c0 = threadCpuMs();
            const auto t0 = Steady::now();
            d.loadButton()->click();
            settle();
            load.ms = msBetween(t0, Steady::now());
            load.cpuMs = threadCpuMs() - c0;
        }
        load.afterKb = bench::liveResidentKb();
        loadedLines = d.scriptBox()->document()->blockCount();

        // The first 1,001 lines of the pass, then Stop.
        d.repeatBox()->setText(QStringLiteral("1"));
        lineClock.clear();
        int boxes = prompter.shown;
        runToEnd(d.startButton(), [&] {
            if (lineClock.ends() == kWindow + 1) d.stopButton()->click();
        });
        first = lineClock.over(0, kWindow);
        firstBoxes = prompter.shown - boxes;   // the stop's box

        // The last 1,001: Setp at line 198,998 (as that many Steps leave
        // it), then Resume runs to the end of the pass.
        z60app::scriptState().ScriptLineIndex = kScriptLines - kWindow - 2;
        lineClock.clear();
        boxes = prompter.shown;
        runToEnd(d.stepButton());
        runToEnd(d.resumeButton());
        last = lineClock.over(1, kWindow);
        lastBoxes = prompter.shown - boxes;
        if (lineClock.ends() != kWindow + 2)
            std::fprintf(stderr, "the last lines: %d lines ended, %d expected\n", lineClock.ends(), kWindow + 2);
        afterRunsKb = bench::liveResidentKb();

        // The three-line script, 1,002 lines.
        d.setScriptText(QStringLiteral("C11\r\nC11\r\nC11"));
        d.repeatBox()->setText(QStringLiteral("334"));
        lineClock.clear();
        boxes = prompter.shown;
        runToEnd(d.startButton());
        three = lineClock.over(0, kWindow);
        threeBoxes = prompter.shown - boxes;

        d.returnButton()->click();
    });
    w.findChild<QPushButton*>(QStringLiteral("OpenCmdForm"))->click();
    z60app::setModalHook({});
    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);

    bench::Targets targets;
    // A figure's line: what, the figure, its target and verdict (or
    // "reported" for a figure without a target).
    auto row = [](const std::string& what, const std::string& figure, const std::string& target = {},
                  const char* verdict = bench::kReported) {
        std::printf("%-58s %-30s %-26s %s\n", what.c_str(), figure.c_str(), target.c_str(), verdict);
    };
    if (!opened) {
        std::fprintf(stderr, "the command-line window did not open\n");
        return 1;
    }
    std::printf("%-58s %-30s %-26s %s\n", "", "figure", "target", "verdict");
    // Each line of the file and the empty one after its last line end.
    row("LOAD: lines in the script box", std::to_string(loadedLines), std::to_string(kScriptLines + 1),
        targets.judge(loadedLines == kScriptLines + 1, "LOAD lines"));
    const bool loadTimeOk = load.ms <= 2000;
    row("LOAD: time to idle (processor time)", fmt("%.0f ms", load.ms) + fmt(" (%.0f ms)", load.cpuMs), "<= 2000 ms",
        targets.judge(loadTimeOk, "LOAD time"));
    row("bare QPlainTextEdit, same text: time (processor time)", fmt("%.0f ms", bare.ms) + fmt(" (%.0f ms)", bare.cpuMs));
    row("bare QPlainTextEdit, same text: memory added", fmt("%.1f MB", bare.addedKb() / 1024.0));
    const double memoryRatio = bare.addedKb() > 0 ? double(load.addedKb()) / double(bare.addedKb()) : 99;
    row("LOAD: memory added", fmt("%.1f MB", load.addedKb() / 1024.0) + fmt(" (%.2f of the bare box's)", memoryRatio),
        "<= 1.20 of the bare box's", targets.judge(memoryRatio <= 1.2, "LOAD memory"));

    row("memory added by LOAD and the runs of the long script", fmt("%.1f MB", (afterRunsKb - load.beforeKb) / 1024.0));

    auto lines = [](const Lines& l) {
        return l.count ? fmt("%.3f", l.cpuMedian) + fmt(" (%.3f", l.wallMedian) + fmt(" / %.3f)", l.wallMean)
                       : std::string("-");
    };
    std::printf("\nms per line: median processor time of the window thread (median / mean time passed)\n");
    row("three-line script, lines 2 to 1,001", lines(three));
    row("long script, lines 2 to 1,001", lines(first));
    row("long script, lines 199,001 to 200,000", lines(last));
    const bool measured = three.count && first.count && last.count;
    auto within = [&](double a, double b) { return measured && a > 0 && b > 0 && std::max(a, b) / std::min(a, b) <= 1.5; };
    auto ratio = [&](double a, double b) { return measured && b > 0 ? fmt("%.2f", a / b) : std::string("-"); };
    row("  last / first", ratio(last.cpuMedian, first.cpuMedian), "within 1.5 either way",
        targets.judge(within(last.cpuMedian, first.cpuMedian), "last / first lines"));
    // A long script's line may cost less than a short one's (which ends a
    // pass, and shows the passes left, every third line), not more.
    auto notAbove = [&](double a, double b) { return measured && a > 0 && b > 0 && a <= 1.5 * b; };
    row("  first / three-line script's", ratio(first.cpuMedian, three.cpuMedian), "<= 1.5",
        targets.judge(notAbove(first.cpuMedian, three.cpuMedian), "first / three-line"));
    row("  last / three-line script's", ratio(last.cpuMedian, three.cpuMedian), "<= 1.5",
        targets.judge(notAbove(last.cpuMedian, three.cpuMedian), "last / three-line"));
    // The runs' boxes: none for the three-line script and the last lines,
    // the stop's own for the first lines.
    const bool boxesOk = threeBoxes == 0 && firstBoxes == 1 && lastBoxes == 0 &&
                         prompter.texts.value(0) == QStringLiteral("Stop communication process");
    row("boxes shown (three-line, first, last)",
        std::to_string(threeBoxes) + ", " + std::to_string(firstBoxes) + ", " + std::to_string(lastBoxes),
        "0, 1 (the stop's), 0", targets.judge(boxesOk, "boxes"));

    std::printf("\nbench run time %.1f s: %s\n", msBetween(benchStart, Steady::now()) / 1000, bench::kReported);
    z60app::setFileChooser(nullptr);
    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    z60app::setSettings(nullptr);
    return targets.finish();
}
