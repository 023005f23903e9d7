// The command-line window's runs on both main windows against the in-process
// simulator: RS232MainForm over the simulator's pseudo-terminal (the driver
// library) and USBMainForm over its HID socket (the program's own HID
// transport). Each opens its command-line window through its opener, runs
// the script C11 / C0432400300001 / C?51 with repeat count 10000 (10,000
// passes of three lines) on a clock whose waits take no time and whose
// one-shot timers fire on the event loop, and measures at line boundaries (a
// line ends when its reply header reaches CmdStrBackList; readings are taken
// between turns):
//   - per pass, the window thread's processor time and the time that
//     passed, each as the median of every block of 300 passes (the
//     processor time in units of the probes of the machine's pace taken in
//     the block, see below): the lowest such median of the last ten blocks
//     against the lowest of the first ten (both judged), and each tenth of
//     the run (reported);
//   - the heap in use and open descriptors after a tenth of the run and at
//     the end (judged), and resident memory (reported), the main window's
//     record (SDTDText; USBMainForm's lstResults) emptied before each
//     reading, and the record's own growth per line before that. The heap
//     in use, as what a line leaves behind shows there whole, while the
//     resident memory also keeps the pages the allocator holds after the
//     record's churn: in a run ten times the default it grows by megabytes
//     with the heap in use flat;
//   - the largest size of CmdStrBackList and lstResults, against the most
//     lines one turn of the run added.
// The long runs keep the windows hidden; a short run with them shown (on the
// offscreen screen) gives the time per line with painting. Then the own HID
// road of one line in parts: HidRediscover (which every line of
// USBMainForm's script runs first), one frame's transfer, and the whole
// HidExecuteScriptCommand without a window.
// Besides, a fresh RS232MainForm runs the script 100,000 times (window
// hidden) with its record left to grow as an overnight run's: the record box
// keeps to its bound (the default setting), so resident memory from a tenth
// of the run (or, in a shorter run, from the record's first trim at its
// bound, whichever comes later) to its end stays within 64 MB, and the time
// per pass does not grow (judged as above).
//
// How the time per pass is judged, and why: the scheduler moves the window
// thread and the simulator's between one core and two for thousands of lines
// at a time, so the median of a block steps between levels far apart with no
// trend, and one block against another fails a healthy build; among ten
// blocks at each end one sits at the low level, while a cost that grows with
// the lines run raises every block of the last ten. The record-kept run, ten
// times as long, is judged on every block of its second half instead: there
// the machine's pace has held a high level for longer than the last ten
// blocks take (tens of seconds), while a cost that grows with the lines run
// is, half-way through a run that long, already far past the limits. The
// blocks are of whole passes because a median over single lines, of which
// each pass runs three different ones, moves only to the other two lines'
// upper quarter when one line of the three grows. The processor time leaves
// out what other work on a busy machine takes, and is held to x1.5; it is
// taken in probes (app_bench.h: one after every 30 passes, its own time left
// out of theirs, ten to a block) because the machine's pace moves it further
// than that for seconds at a time, at times over the whole end of a run,
// and the probe moves with the pace while a cost that the program gains
// leaves it alone; a block is taken against its own probes, as the pace
// can change from one block to the next. A cost that waits instead of
// computing (a sleep, a wait for a reply) shows only in the time that
// passed, held to x2.5: loose enough for the other work a machine runs
// beside the bench, and tight enough for USBMainForm, whose lines already
// wait for the reader's replies, so that a grown wait is a smaller share of
// its pass. The limits are set so that a busy-wait of 0.3 us for every C?51
// line already run, on those lines only, takes the processor time over its
// limit, and a sleep of 0.1 us for every line already run, on every line,
// the time that passed.
// Prints one table, each figure with its verdict (targets.h); exits 1 when a
// target is missed.
//
// Environment: Z60_BENCH_PASSES (default 10000), Z60_BENCH_SHOWN_PASSES
// (default 300), Z60_BENCH_RECORD_PASSES (default 100000). A shortened run
// judges every target it prints as the full one does; a count below the
// least that does (kLeastPasses for the long runs, 1 for the shown ones), or
// above the most the bench holds (kLargestPasses, ten times that for the
// record-kept run, 10,000 shown), is refused with exit code 2 before
// anything runs.
#include "app_bench.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "main/program_variables.h"
#include "main/record_box.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/command_line.h"
#include "script/script_exchange.h"
#include "script/script_parse.h"
#include "script/script_state.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Steady;
using bench::msBetween;
using bench::fmt;
using bench::threadCpuMs;

// A pass runs the script's three lines once; the time per pass is taken as
// the median of each block of kBlockPasses passes, and kEndBlocks blocks at
// each end of a run are compared.
constexpr int kLinesPerPass = 3;
constexpr int kBlockPasses = 300;
constexpr int kEndBlocks = 10;
// A probe of the machine's pace (app_bench.h) after every kProbePasses
// passes: ten to a block.
constexpr int kProbePasses = 30;
constexpr int kProbesPerBlock = kBlockPasses / kProbePasses;
// The least repeat count of a long run: its ten blocks at each end apart.
// It reaches the record box's default bound too (141 characters a line
// reach 2,000,000 after about 14,200 lines), as the record-kept run needs.
constexpr int kLeastPasses = 2 * kEndBlocks * kBlockPasses;
// The most of a window's run, ten times its default; the record-kept run
// takes ten times as many (the bench holds every line's times).
constexpr int kLargestPasses = 100000;
// The limits of last / first: the processor time, and the time that passed,
// which moves with the machine's other work as well.
constexpr double kCpuLimit = 1.5;
constexpr double kPassedLimit = 2.5;

// Every box is recorded (a run of this script shows none) and answered Yes,
// so a question would not end the run by itself.
class CountingPrompter : public z60app::Prompter {
public:
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon, z60app::Buttons) override {
        if (shown++ < 5) std::fprintf(stderr, "box: %s (%s)\n", qPrintable(text), qPrintable(title));
        return z60app::Answer::Yes;
    }
    int shown = 0;
};

// The reply header that every line's trace block holds once.
const QString kReplyHeader = QString(41, '-') + QStringLiteral(" Reply ") + QString(41, '-');

struct Reading {
    long residentKb = 0;
    long heapKb = 0;  // the heap's blocks in use
    int descriptors = 0;
    std::map<int, std::string> descriptorTargets;  // what each one is, to tell a difference
    qsizetype recordGrowth = 0;  // characters (RS232) or list lines (USB) since the last emptying
    int linesSinceEmptied = 0;
};

struct FamilyResult {
    bool opened = false, completed = false;
    int lines = 0, boxes = 0;
    QString label1;
    double msPerLine = 0;  // the mean over the run
    // Per pass, the lowest median of a block among the first kEndBlocks
    // blocks and among the last: the window thread's processor time, and
    // the time that passed.
    double firstLowCpuMs = 0, lastLowCpuMs = 0;
    // The same for the processor time in probes (each block's median over
    // the median of its probes), and the probes' medians at each end.
    double firstLowInProbes = 0, lastLowInProbes = 0;
    double firstProbeMs = 0, lastProbeMs = 0;
    double firstLowMs = 0, lastLowMs = 0;
    std::vector<double> tenths;     // ms per pass over each tenth of the run (means)
    std::vector<double> cpuTenths;  // the median processor time per pass of each tenth
    std::vector<double> probeTenths;  // and the probes' median processor time
    Reading early, late;
    int earlyAt = 0;  // lines run at the early reading
    int mostBack = 0, mostResults = 0, mostRecord = 0;  // largest sizes seen (mostRecord: USB's list)
    int lineRowsBack = 0, lineRowsResults = 0;         // most rows one turn of the run added
    double seconds = 0;
};

// Opens the command-line window through the main window's opener and runs
// the script `passes` times, measuring as the header says. `shown`: the
// main window and the command-line window on the (offscreen) screen, so
// every line paints them.
// `keepRecord`: the main window's record is left as the run makes it (the
// readings do not empty it), and the early reading is taken after a tenth
// of the run once the record box has trimmed its record at its bound (its
// notice line at the top): what the record holds from then on stays the
// same size.
FamilyResult runScript(z60app::MainWindow& w, bench::ZeroWaitClock& clock, CountingPrompter& prompter,
                       const char* name, int passes, bool shown, bool keepRecord = false) {
    FamilyResult r;
    const bool rs232 = w.family() == z60app::Family::Rs232;
    const int total = passes * kLinesPerPass;
    const int earlyAt = total / 10;
    const auto* recordBox = rs232 ? w.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText")) : nullptr;
    const QString notice = recordBox ? z60app::RecordBox::droppedLinesNotice(recordBox->limit()) : QString();
    auto earlyDue = [&] {
        return r.lines >= earlyAt &&
               (!keepRecord || !recordBox || recordBox->document()->firstBlock().text() == notice);
    };
    const int boxesBefore = prompter.shown;
    w.setVisible(shown);

    std::vector<Steady::time_point> ends;  // [0] the click of Start, [k] the end of line k
    bench::reserveResident(ends, size_t(total) + 1);
    std::vector<double> cpuEnds;  // the window thread's processor time at the same points
    bench::reserveResident(cpuEnds, size_t(total) + 1);
    // The probes' processor time, and the time they took, which the points
    // above leave out.
    std::vector<double> probeCpuMs;
    bench::reserveResident(probeCpuMs, size_t(passes / kProbePasses));
    Steady::duration probesTook{};
    double probesCpuMs = 0;
    int probedAt = 0;  // lines run at the last probe
    const auto endPoint = [&] {
        ends.push_back(Steady::now() - probesTook);
        cpuEnds.push_back(threadCpuMs() - probesCpuMs);
    };
    bool earlyTaken = false;
    int sinceEmptied = 0;
    int rowsBack = 0, rowsResults = 0;  // rows added during the current turn
    qsizetype recordRows = 0;           // rows added to USBMainForm's list since it was last emptied

    // The main window's record: SDTDText, or USBMainForm's lstResults, which
    // the script exchange caps as it caps the window's lists.
    QAbstractItemView* mainList = rs232 ? nullptr : w.findChild<QAbstractItemView*>(QStringLiteral("lstResults"));
    QMetaObject::Connection recordHook;
    if (mainList)
        recordHook = QObject::connect(mainList->model(), &QAbstractItemModel::rowsInserted, &w,
                                      [&](const QModelIndex&, int first, int last) {
                                          recordRows += last - first + 1;
                                          r.mostRecord = std::max(r.mostRecord, mainList->model()->rowCount());
                                      });
    auto take = [&](Reading& reading) {
        reading.recordGrowth = rs232 ? w.recordText().size() : recordRows;
        reading.linesSinceEmptied = r.lines - sinceEmptied;
        if (!keepRecord) {
            if (rs232)
                w.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText"))->clearRecord();
            else
                w.clearTrace();
            recordRows = 0;
            sinceEmptied = r.lines;
        }
        reading.residentKb = bench::liveResidentKb();  // what is live, not what the heap keeps
        reading.heapKb = bench::liveHeapKb();
        // Qt's pooled threads (the shown runs' painting) outlive their last
        // task by 30 s, each with an eventfd: let go before the count.
        QThreadPool::globalInstance()->waitForDone();
        reading.descriptors = bench::settledOpenDescriptors();
        reading.descriptorTargets = bench::descriptorTargets();
    };

    z60app::setModalHook([&](QDialog& dialog) {
        auto& d = static_cast<z60app::CommandLineWindow&>(dialog);
        r.opened = true;
        d.setVisible(shown);
        QListWidget* back = d.backList();
        QListWidget* results = d.monitorList();
        QObject::connect(back->model(), &QAbstractItemModel::rowsInserted, &d,
                         [&, back](const QModelIndex&, int first, int last) {
                             rowsBack += last - first + 1;
                             r.mostBack = std::max(r.mostBack, back->count());
                             for (int row = first; row <= last; ++row)
                                 if (back->item(row)->text() == kReplyHeader) {
                                     ++r.lines;
                                     endPoint();
                                 }
                         });
        QObject::connect(results->model(), &QAbstractItemModel::rowsInserted, &d,
                         [&, results](const QModelIndex&, int first, int last) {
                             rowsResults += last - first + 1;
                             r.mostResults = std::max(r.mostResults, results->count());
                         });

        d.setScriptText(QStringLiteral("C11\r\nC0432400300001\r\nC?51"));
        d.repeatBox()->setText(QString::number(passes));

        QEventLoop loop;
        int seenAtWatch = -1;
        QTimer watchdog;  // a run that stops moving for 30 s is over
        QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
            if (r.lines == seenAtWatch) {
                std::fprintf(stderr, "%s: the run stalled after %d lines\n", name, r.lines);
                loop.quit();
            }
            seenAtWatch = r.lines;
        });
        // Each turn of the run (a line, or the end of a pass) arms the next
        // one; the run is over when a turn arms none.
        clock.afterTimer = [&] {
            r.lineRowsBack = std::max(r.lineRowsBack, rowsBack);
            r.lineRowsResults = std::max(r.lineRowsResults, rowsResults);
            rowsBack = rowsResults = 0;
            if (r.lines > probedAt && r.lines % (kProbePasses * kLinesPerPass) == 0) {
                probedAt = r.lines;
                const bench::Probe probe = bench::probe();
                probeCpuMs.push_back(probe.cpuMs);
                probesTook += std::chrono::duration_cast<Steady::duration>(
                    std::chrono::duration<double, std::milli>(probe.ms));
                probesCpuMs += probe.cpuMs;
            }
            if (!earlyTaken && earlyDue()) {
                earlyTaken = true;
                r.earlyAt = r.lines;
                take(r.early);
            }
            if (clock.armedTimers() == 0) loop.quit();
        };

        const auto start = Steady::now();
        endPoint();
        d.startButton()->click();
        if (clock.armedTimers() > 0) {
            watchdog.start(30000);
            loop.exec();
        }
        clock.afterTimer = nullptr;
        r.seconds = msBetween(start, Steady::now()) / 1000;
        if (!earlyTaken) {  // the record never reached its bound: no reading before the end
            r.earlyAt = r.lines;
            take(r.early);
        }
        take(r.late);
        r.label1 = d.passesLabel()->text();
        d.returnButton()->click();
    });
    if (auto* opener = w.findChild<QPushButton*>(QStringLiteral("OpenCmdForm")))
        opener->click();
    z60app::setModalHook({});
    QObject::disconnect(recordHook);

    r.boxes = prompter.shown - boxesBefore;
    r.completed = r.opened && r.lines == total && int(ends.size()) == total + 1 && r.label1 == "0" &&
                  int(probeCpuMs.size()) == passes / kProbePasses;
    if (r.completed) {
        r.msPerLine = msBetween(ends[0], ends[size_t(total)]) / total;
        // Each pass's processor time and time that passed, from the end of
        // the pass before (or the click of Start) to the end of its last line.
        std::vector<double> passCpuMs(static_cast<size_t>(passes)), passMs(static_cast<size_t>(passes));
        for (size_t p = 0; p < passCpuMs.size(); ++p) {
            const size_t a = p * kLinesPerPass, b = a + kLinesPerPass;
            passCpuMs[p] = cpuEnds[b] - cpuEnds[a];
            passMs[p] = msBetween(ends[a], ends[b]);
        }
        const int endPasses = kEndBlocks * kBlockPasses;
        if (passes >= 2 * endPasses) {
            // The record-kept run's last blocks: every whole block of its
            // second half (see the header).
            const int lastBlocks = keepRecord ? (passes / 2) / kBlockPasses : kEndBlocks;
            const auto lastFrom = size_t(passes - lastBlocks * kBlockPasses);
            r.firstLowCpuMs = bench::lowestBlockMedian(passCpuMs, 0, kEndBlocks, kBlockPasses);
            r.lastLowCpuMs = bench::lowestBlockMedian(passCpuMs, lastFrom, size_t(lastBlocks), kBlockPasses);
            r.firstLowMs = bench::lowestBlockMedian(passMs, 0, kEndBlocks, kBlockPasses);
            r.lastLowMs = bench::lowestBlockMedian(passMs, lastFrom, size_t(lastBlocks), kBlockPasses);
            // Probe j follows pass 30 (j + 1): a block from pass `from` on
            // holds the ten from j = from / 30 on.
            const auto lowestInProbes = [&](size_t from, size_t blocks) {
                double lowest = 0;
                for (size_t b = 0; b < blocks; ++b) {
                    const size_t first = from + b * kBlockPasses;
                    const double inProbes = bench::medianOf(passCpuMs, first, kBlockPasses) /
                                            bench::medianOf(probeCpuMs, first / kProbePasses, kProbesPerBlock);
                    lowest = b == 0 ? inProbes : std::min(lowest, inProbes);
                }
                return lowest;
            };
            r.firstLowInProbes = lowestInProbes(0, kEndBlocks);
            r.lastLowInProbes = lowestInProbes(lastFrom, size_t(lastBlocks));
            r.firstProbeMs = bench::medianOf(probeCpuMs, 0, kEndBlocks * kProbesPerBlock);
            r.lastProbeMs = bench::medianOf(probeCpuMs, lastFrom / kProbePasses, size_t(lastBlocks) * kProbesPerBlock);
            for (int k = 0; k < 10; ++k) {
                const int a = passes * k / 10, b = passes * (k + 1) / 10;
                r.tenths.push_back(msBetween(ends[size_t(a * kLinesPerPass)], ends[size_t(b * kLinesPerPass)]) / (b - a));
                r.cpuTenths.push_back(bench::medianOf(passCpuMs, size_t(a), size_t(b - a)));
                r.probeTenths.push_back(bench::medianOf(probeCpuMs, size_t(a / kProbePasses),
                                                        size_t(b / kProbePasses - a / kProbePasses)));
            }
        }
    } else {
        std::fprintf(stderr, "%s: %s; %d of %d lines, Label1 \"%s\"\n", name,
                     r.opened ? "the run did not complete" : "the command-line window did not open", r.lines, total,
                     qPrintable(r.label1));
    }
    return r;
}

// The own HID road of one script line, in parts: HidRediscover as the line
// runs it (discovery traced into USBMainForm), one frame's transfer on the
// reader found once, and the whole HidExecuteScriptCommand into a window
// that keeps nothing.
struct HidCost {
    double rediscoverMs = 0, transferMs = 0, scriptExchangeMs = 0;
    int failures = 0;
};

class NullScriptWindow : public bench::NullTrace<z60app::ScriptWindowSink> {
public:
    void addBackLines(const QStringList&) override {}
    int backLineCount() const override { return 0; }
    void clearBackList() override {}
    void clearHighlight() override {}
    QString questionTitle() const override { return QStringLiteral("警告"); }
};

HidCost measureHidLine(z60app::MainWindow& usb, int count) {
    HidCost c;
    NullScriptWindow none;
    const QString notFound = QStringLiteral("没有找到ORV-Z60");
    const std::vector<uint8_t> frame = *z60app::script::ParseCommandText(QStringLiteral("C11"));
    auto timed = [&](auto step) {
        const auto t0 = Steady::now();
        for (int i = 0; i < count; ++i) {
            if (!step()) ++c.failures;
            if (i % 100 == 99) usb.clearTrace();  // as the record limit would
        }
        usb.clearTrace();
        return msBetween(t0, Steady::now()) / count;
    };
    c.rediscoverMs = timed([&] { return z60app::HidRediscover(&usb, notFound, &none); });
    if (!z60app::HidRediscover(&usb, notFound, &none)) {
        ++c.failures;
        return c;
    }
    c.transferMs = timed([&] {
        std::vector<uint8_t> image = frame;
        z60app::Reply reply;
        return z60app::hidTransport().transferFrame(image, reply, &none) == z60app::HidTransferOutcome::Replied;
    });
    z60app::scriptState().ScriptRunState = 0;
    c.scriptExchangeMs = timed([&] {
        std::vector<uint8_t> image = frame;
        z60app::Reply reply;
        return z60app::HidExecuteScriptCommand(none, &usb, image, reply) == 0;
    });
    return c;
}

// The table.
struct Row {
    std::string what, rs232, usb, target;
};

} // namespace

int main(int argc, char** argv) {
    const auto benchStart = Steady::now();
    // The counts first: a run too short to judge what it prints is refused
    // before anything runs.
    const std::string ends = std::to_string(kEndBlocks) + " blocks of " + std::to_string(kBlockPasses) +
                             " passes at each end of the run, apart";
    const std::string endsAndBound = ends + ", and the record box's default bound of " +
                                     std::to_string(z60app::kDefaultRecordLimit) + " characters reached";
    const auto passesSet = bench::countFromEnvironment(
        "Z60_BENCH_PASSES", {10000, kLeastPasses, kLargestPasses, ends.c_str()});
    const auto shownSet = bench::countFromEnvironment("Z60_BENCH_SHOWN_PASSES", {300, 1, 10000, "one pass"});
    const auto keptSet = bench::countFromEnvironment(
        "Z60_BENCH_RECORD_PASSES", {100000, kLeastPasses, 10 * kLargestPasses, endsAndBound.c_str()});
    if (!passesSet || !shownSet || !keptSet) return 2;
    const int passes = int(*passesSet), shownPasses = int(*shownSet), keptPasses = int(*keptSet);

    bench::SimulatedProgram program(argc, argv);
    // USBMainForm's road: the simulator's HID socket.
    setenv("ORV_Z60_HID_SOCKET", program.sim.socketPath().c_str(), 1);
    bench::ZeroWaitClock clock;
    z60app::setClock(&clock);
    CountingPrompter prompter;
    z60app::setPrompter(&prompter);
    bench::BenchSettings defaults;  // the record box's bound at its default
    z60app::setSettings(&defaults);

    const int total = passes * kLinesPerPass;
    const int earlyAt = total / 10;
    std::printf("command-line window: script C11 / C0432400300001 / C?51, repeat count %d (%d lines), waits "
                "taking no time, windows not shown; then %d lines with the windows shown (offscreen)\n\n",
                passes, total, shownPasses * kLinesPerPass);
    std::fflush(stdout);

    // Each family: the long run hidden (painting is the same work at every
    // line, and would make the bench too long), then a short one shown.
    FamilyResult rs, us, rsShown, usShown, rsKept;
    qsizetype keptRecord = 0, recordLimit = 0;
    bool keptNotice = false;
    HidCost hid;
    {
        z60app::MainWindow w(z60app::rs232Profile());
        if (!bench::openCom1(w)) return 1;
        rs = runScript(w, clock, prompter, "RS232MainForm", passes, false);
        rsShown = runScript(w, clock, prompter, "RS232MainForm, shown", shownPasses, true);
        z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    }
    {
        // A fresh window, as an overnight run starts.
        z60app::resetProgramVariables();
        z60app::MainWindow w(z60app::rs232Profile());
        if (!bench::openCom1(w)) return 1;
        rsKept = runScript(w, clock, prompter, "RS232MainForm, record kept", keptPasses, false, true);
        const auto* box = w.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText"));
        keptRecord = box->document()->characterCount() - 1;
        recordLimit = box->limit();
        keptNotice = box->document()->firstBlock().text() == z60app::RecordBox::droppedLinesNotice(recordLimit);
        z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    }
    {
        z60app::MainWindow w(z60app::usbProfile());
        w.findChild<QPushButton*>(QStringLiteral("IROpencom"))->click();
        if (z60app::appState().HidDeviceFound == 0) {
            std::fprintf(stderr, "USBMainForm did not find the simulator's reader\n");
            return 1;
        }
        us = runScript(w, clock, prompter, "USBMainForm", passes, false);
        usShown = runScript(w, clock, prompter, "USBMainForm, shown", shownPasses, true);
        w.hide();
        hid = measureHidLine(w, std::min(total, 3000));
        z60app::HidDisconnect(nullptr);
    }

    bench::Targets targets;
    std::vector<Row> rows;
    const auto cellVerdict = [&](bool good, const std::string& name) { return std::string("  ") + targets.judge(good, name); };
    // Rows of figures without a target: their target column says "reported".
    // A run that did not complete has only its line count and time.
    auto both = [&](const std::string& what, auto cell) {
        auto shown = [&](const FamilyResult& f) { return f.completed ? cell(f) : std::string("-"); };
        rows.push_back({what, shown(rs), shown(us), bench::kReported});
    };
    // Rows judged for each window: the figure and its verdict in each cell.
    auto judged = [&](const std::string& what, auto cell, auto ok, const std::string& target) {
        auto judge = [&](const FamilyResult& f, const char* family) {
            return (f.completed ? cell(f) : std::string("-")) +
                   cellVerdict(f.completed && ok(f), std::string(family) + ": " + what.substr(what.find_first_not_of(' ')));
        };
        rows.push_back({what, judge(rs, "RS232MainForm"), judge(us, "USBMainForm"), target});
    };
    auto always = [&](const std::string& what, auto cell) { rows.push_back({what, cell(rs), cell(us), bench::kReported}); };
    auto linesRun = [&](const FamilyResult& f, const char* family) {
        return std::to_string(f.lines) + cellVerdict(f.completed, std::string(family) + ": the run completes");
    };
    rows.push_back({"lines run", linesRun(rs, "RS232MainForm"), linesRun(us, "USBMainForm"), "all, the run complete"});
    always("run time", [](const FamilyResult& f) { return fmt("%.1f s", f.seconds); });
    rows.push_back({"boxes shown",
                    std::to_string(rs.boxes + rsShown.boxes) +
                        cellVerdict(rs.boxes + rsShown.boxes == 0, "RS232MainForm: boxes shown"),
                    std::to_string(us.boxes + usShown.boxes) +
                        cellVerdict(us.boxes + usShown.boxes == 0, "USBMainForm: boxes shown"),
                    "none"});
    // Judged per pass, the lowest median of a block at each end (see the
    // header): the window thread's processor time, and the time that passed.
    const std::string endPasses = std::to_string(kEndBlocks * kBlockPasses);
    both("CPU ms per pass, low median, first " + endPasses, [](const FamilyResult& f) { return fmt("%.3f", f.firstLowCpuMs); });
    both("CPU ms per pass, low median, last " + endPasses, [](const FamilyResult& f) { return fmt("%.3f", f.lastLowCpuMs); });
    both("probe CPU ms, median, first / last " + endPasses,
         [](const FamilyResult& f) { return fmt("%.3f", f.firstProbeMs) + fmt(" / %.3f", f.lastProbeMs); });
    judged("  CPU in probes, last / first",
           [](const FamilyResult& f) { return fmt("%.2f", f.lastLowInProbes / f.firstLowInProbes); },
           [](const FamilyResult& f) {
               return f.firstLowInProbes > 0 && f.lastLowInProbes <= kCpuLimit * f.firstLowInProbes;
           },
           fmt("<= %.1f", kCpuLimit));
    both("ms per pass, low median, first " + endPasses, [](const FamilyResult& f) { return fmt("%.3f", f.firstLowMs); });
    both("ms per pass, low median, last " + endPasses, [](const FamilyResult& f) { return fmt("%.3f", f.lastLowMs); });
    judged("  time passed, last / first", [](const FamilyResult& f) { return fmt("%.2f", f.lastLowMs / f.firstLowMs); },
           [](const FamilyResult& f) { return f.firstLowMs > 0 && f.lastLowMs <= kPassedLimit * f.firstLowMs; },
           fmt("<= %.1f", kPassedLimit));
    both("resident kB after " + std::to_string(earlyAt), [](const FamilyResult& f) { return std::to_string(f.early.residentKb); });
    both("resident kB after " + std::to_string(total), [](const FamilyResult& f) { return std::to_string(f.late.residentKb); });
    both("  difference", [](const FamilyResult& f) { return fmt("%+.0f kB", double(f.late.residentKb - f.early.residentKb)); });
    both("heap in use, kB after " + std::to_string(earlyAt), [](const FamilyResult& f) { return std::to_string(f.early.heapKb); });
    both("heap in use, kB after " + std::to_string(total), [](const FamilyResult& f) { return std::to_string(f.late.heapKb); });
    judged("  difference", [](const FamilyResult& f) { return fmt("%+.0f kB", double(f.late.heapKb - f.early.heapKb)); },
           [](const FamilyResult& f) { return f.early.heapKb > 0 && std::labs(f.late.heapKb - f.early.heapKb) <= 5 * 1024; },
           "within 5 MB");
    judged("open descriptors, " + std::to_string(earlyAt) + " / " + std::to_string(total),
           [](const FamilyResult& f) { return std::to_string(f.early.descriptors) + " / " + std::to_string(f.late.descriptors); },
           [](const FamilyResult& f) { return f.early.descriptors == f.late.descriptors; }, "equal");
    both("main window's record, growth per line", [](const FamilyResult& f) {
        // (the early reading: the record's bound has not cut it yet)
        const Reading& g = f.early.linesSinceEmptied ? f.early : f.late;
        const double perLine = g.linesSinceEmptied ? double(g.recordGrowth) / g.linesSinceEmptied : 0.0;
        return f.mostRecord ? fmt("%.1f lines", perLine) + fmt(" (most %.0f)", f.mostRecord) : fmt("%.0f characters", perLine);
    });
    judged("CmdStrBackList most lines (one line)",
           [](const FamilyResult& f) { return std::to_string(f.mostBack) + " (" + std::to_string(f.lineRowsBack) + ")"; },
           [](const FamilyResult& f) { return f.mostBack <= 500 + f.lineRowsBack; }, "<= 500 + one line");
    judged("lstResults most lines (one line)",
           [](const FamilyResult& f) { return std::to_string(f.mostResults) + " (" + std::to_string(f.lineRowsResults) + ")"; },
           [](const FamilyResult& f) { return f.mostResults <= 500 + f.lineRowsResults; }, "<= 500 + one line");
    // The shown runs: their time is reported, their completion judged.
    auto shownCell = [&](const FamilyResult& f, const char* family) {
        return (f.completed ? fmt("%.3f", f.msPerLine) : std::string("incomplete")) +
               cellVerdict(f.completed, std::string(family) + ": the shown run completes");
    };
    rows.push_back({"ms per line, windows shown (" + std::to_string(shownPasses * kLinesPerPass) + " lines)",
                    shownCell(rsShown, "RS232MainForm"), shownCell(usShown, "USBMainForm"),
                    "the run completes; the time reported"});
    rows.push_back({"own HID: rediscovery per line", "-",
                    fmt("%.3f ms", hid.rediscoverMs) +
                        (us.completed ? fmt(" (%.0f%% of a hidden line)", 100 * hid.rediscoverMs / us.msPerLine) : ""),
                    bench::kReported});
    rows.push_back({"own HID: transfer of C11 alone", "-", fmt("%.3f ms", hid.transferMs), bench::kReported});
    rows.push_back({"own HID: script exchange of C11, no window", "-", fmt("%.3f ms", hid.scriptExchangeMs),
                    bench::kReported});
    rows.push_back({"own HID: failed measurements", "-",
                    std::to_string(hid.failures) + cellVerdict(hid.failures == 0, "own HID measurement failures"),
                    "none"});

    std::printf("%-42s %-24s %-28s %s\n", "", "RS232MainForm", "USBMainForm", "target");
    for (const Row& row : rows)
        std::printf("%-42s %-24s %-28s %s\n", row.what.c_str(), row.rs232.c_str(), row.usb.c_str(), row.target.c_str());
    std::printf("\nlow median: the lowest of the medians of each %d passes (%d lines each) among the first (last) "
                "%d blocks; CPU: the window thread's processor time; in probes: each block's median over its %d "
                "probes' of the machine's pace\n",
                kBlockPasses, kLinesPerPass, kEndBlocks, kProbesPerBlock);
    std::printf("by tenth of the run (windows not shown), ms per pass (mean) / CPU ms per pass (median) / probe CPU "
                "ms (median): %s\n",
                bench::kReported);
    const auto printTenths = [](const FamilyResult& f) {
        for (size_t k = 0; k < f.tenths.size(); ++k)
            std::printf(" %.3f/%.3f/%.3f", f.tenths[k], f.cpuTenths[k], f.probeTenths[k]);
    };
    for (const auto* f : {&rs, &us}) {
        std::printf("  %-14s", f == &rs ? "RS232MainForm" : "USBMainForm");
        printTenths(*f);
        std::printf("\n");
    }
    for (const auto* f : {&rs, &us})
        if (f->completed && f->early.descriptors != f->late.descriptors)
            std::fprintf(stderr, "%s: descriptors that differ:%s\n", f == &rs ? "RS232MainForm" : "USBMainForm",
                         bench::descriptorDifference(f->early.descriptorTargets, f->late.descriptorTargets).c_str());

    // The run with the record kept.
    const int keptTotal = keptPasses * kLinesPerPass;
    std::printf("\nRS232MainForm, the record kept: %d lines (waits taking no time, window not shown)\n", keptTotal);
    std::printf("  %-50s %d of %d (target all): %s\n", "lines run", rsKept.lines, keptTotal,
                targets.judge(rsKept.completed, "record kept: the run completes"));
    if (rsKept.completed) {
        const long grownKb = rsKept.late.residentKb - rsKept.early.residentKb;
        std::printf("  %-50s %.1f s: %s\n", "run time", rsKept.seconds, bench::kReported);
        // The low medians at each end (reported) and last / first (judged).
        const auto lastAgainstFirst = [&](const char* what, const char* ratioLabel, double first, double last,
                                          double limit, const std::string& name) {
            std::printf("  %-50s %.3f then %.3f ms: %s\n", (what + (" first " + endPasses + ", second half")).c_str(),
                        first, last, bench::kReported);
            std::printf("  %-50s %.2f (target <= %.1f): %s\n", ratioLabel, first > 0 ? last / first : 0.0, limit,
                        targets.judge(first > 0 && last <= limit * first, name));
        };
        std::printf("  %-50s %.3f then %.3f ms, the probe %.3f then %.3f ms: %s\n",
                    ("CPU ms per pass, low median, first " + endPasses + ", second half").c_str(),
                    rsKept.firstLowCpuMs, rsKept.lastLowCpuMs, rsKept.firstProbeMs, rsKept.lastProbeMs,
                    bench::kReported);
        std::printf("  %-50s %.2f (target <= %.1f): %s\n", "  CPU in probes, second half / first",
                    rsKept.firstLowInProbes > 0 ? rsKept.lastLowInProbes / rsKept.firstLowInProbes : 0.0, kCpuLimit,
                    targets.judge(rsKept.firstLowInProbes > 0 &&
                                      rsKept.lastLowInProbes <= kCpuLimit * rsKept.firstLowInProbes,
                                  "record kept: CPU per pass in probes, low median second half / first"));
        lastAgainstFirst("ms per pass, low median,", "  time passed, second half / first", rsKept.firstLowMs,
                         rsKept.lastLowMs, kPassedLimit,
                         "record kept: time passed per pass, low median second half / first");
        // Read from the record's first trim on (in a run of 300,000 lines,
        // from the 30,000th); a record that never reached its bound leaves
        // no reading before the end, and nothing to judge.
        const bool readEarly = rsKept.earlyAt < keptTotal;
        std::printf("  %-50s %ld / %ld kB: %s\n", ("resident kB after " + std::to_string(rsKept.earlyAt) + " / " +
                                                  std::to_string(keptTotal) + " lines").c_str(),
                    rsKept.early.residentKb, rsKept.late.residentKb, bench::kReported);
        std::printf("  %-50s %+.1f MB (target within 64 MB, from the record's bound on): %s\n", "  difference",
                    grownKb / 1024.0,
                    targets.judge(readEarly && std::labs(grownKb) <= 64 * 1024, "record kept: resident memory"));
        std::printf("  %-50s %lld of at most %lld characters, notice line %s (target within the bound, the notice "
                    "at the top): %s\n",
                    "record box at the end", static_cast<long long>(keptRecord), static_cast<long long>(recordLimit),
                    keptNotice ? "at the top" : "missing",
                    targets.judge(keptRecord <= recordLimit && keptNotice, "record kept: the record box's bound"));
        std::printf("  %-50s", "by tenth, ms per pass (mean) / CPU ms / probe CPU ms (medians)");
        printTenths(rsKept);
        std::printf(": %s\n", bench::kReported);
    }
    std::printf("\nbench run time %.1f s: %s\n", msBetween(benchStart, Steady::now()) / 1000, bench::kReported);

    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    z60app::setSettings(nullptr);
    return targets.finish();
}
