// The command-line window's runs on both main windows against the in-process
// simulator: RS232MainForm over the simulator's pseudo-terminal (the driver
// library) and USBMainForm over its HID socket (the program's own HID
// transport). Each opens its command-line window through its opener, runs
// the script C11 / C0432400300001 / C?51 with repeat count 10000 (30,000
// lines) on a clock whose waits take no time and whose one-shot timers fire
// on the event loop, and measures at line boundaries:
//   - the time per line over the first and the last 1,000 lines;
//   - resident memory and open descriptors after 3,000 lines and at the end,
//     the main window's record (SDTDText; USBMainForm's lstResults) emptied
//     before each reading, and the record's own growth per line before that;
//   - the largest size of CmdStrBackList and lstResults;
// then the own HID transport's rediscovery (HidRediscover, which every line
// of USBMainForm's script runs first) per line, beside one frame's transfer.
// Prints one table with PASS/FAIL per target; exits 1 when a target fails.
//
// Environment: Z60_BENCH_PASSES (default 10000).
#include "app_bench.h"
#include "simulator.h"

#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "main/record_box.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "script/script_exchange.h"
#include "script/script_parse.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using bench::Steady;

double msBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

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
    int descriptors = 0;
    qsizetype recordGrowth = 0;  // characters (RS232) or list lines (USB) since the last emptying
    int linesSinceEmptied = 0;
};

struct FamilyResult {
    const char* name = "";
    const char* recordUnit = "";
    bool opened = false, completed = false;
    int lines = 0, boxes = 0;
    QString label1;
    double firstMsPerLine = 0, lastMsPerLine = 0;
    Reading early, late;
    int mostBack = 0, mostResults = 0;          // largest sizes seen
    int lineRowsBack = 0, lineRowsResults = 0;  // most rows one turn of the run added
    double seconds = 0;
};

// The main window's record: its size, and emptying it.
qsizetype recordSize(z60app::MainWindow& w) {
    return w.family() == z60app::Family::Rs232 ? w.recordText().size() : qsizetype(w.traceLineCount());
}
void emptyRecord(z60app::MainWindow& w) {
    if (w.family() == z60app::Family::Rs232)
        w.findChild<z60app::RecordBox*>(QStringLiteral("SDTDText"))->clearRecord();
    else
        w.clearTrace();
}

void setScript(QDialog& d, const QString& text) {
    if (auto* p = d.findChild<QPlainTextEdit*>(QStringLiteral("CmdStrText")))
        p->setPlainText(text);
    else
        d.findChild<QTextEdit*>(QStringLiteral("CmdStrText"))->setPlainText(text);
}

// Opens the window's command-line window through its opener and runs the
// script `passes` times, measuring as the header says.
FamilyResult runScript(z60app::MainWindow& w, bench::ZeroWaitClock& clock, CountingPrompter& prompter,
                       const char* name, int passes) {
    FamilyResult r;
    r.name = name;
    r.recordUnit = w.family() == z60app::Family::Rs232 ? "characters" : "list lines";
    const int total = passes * 3;
    const int window = std::min(1000, total / 2);
    const int earlyAt = std::min(3000, total / 10);
    const int boxesBefore = prompter.shown;

    std::vector<Steady::time_point> ends;  // [0] the click of Start, [k] the end of line k
    ends.reserve(size_t(total) + 1);
    bool earlyTaken = false;
    int sinceEmptied = 0;
    int rowsBack = 0, rowsResults = 0;  // rows added during the current turn

    auto take = [&](Reading& reading) {
        reading.recordGrowth = recordSize(w);
        reading.linesSinceEmptied = r.lines - sinceEmptied;
        emptyRecord(w);
        sinceEmptied = r.lines;
        malloc_trim(0);                     // the resident set as what is live, not what the heap keeps
        reading.residentKb = bench::residentKb();
        reading.descriptors = bench::settledOpenDescriptors();
    };

    z60app::setModalHook([&](QDialog& d) {
        r.opened = true;
        d.show();
        auto* back = d.findChild<QAbstractItemView*>(QStringLiteral("CmdStrBackList"));
        auto* results = d.findChild<QAbstractItemView*>(QStringLiteral("lstResults"));
        QObject::connect(back->model(), &QAbstractItemModel::rowsInserted, &d,
                         [&, back](const QModelIndex&, int first, int last) {
                             rowsBack += last - first + 1;
                             r.mostBack = std::max(r.mostBack, back->model()->rowCount());
                             for (int row = first; row <= last; ++row)
                                 if (back->model()->index(row, 0).data().toString() == kReplyHeader) {
                                     ++r.lines;
                                     ends.push_back(Steady::now());
                                 }
                         });
        QObject::connect(results->model(), &QAbstractItemModel::rowsInserted, &d,
                         [&, results](const QModelIndex&, int first, int last) {
                             rowsResults += last - first + 1;
                             r.mostResults = std::max(r.mostResults, results->model()->rowCount());
                         });

        setScript(d, QStringLiteral("C11\r\nC0432400300001\r\nC?51"));
        d.findChild<QLineEdit*>(QStringLiteral("LianXuText"))->setText(QString::number(passes));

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
        clock.afterTimer = [&] {
            r.lineRowsBack = std::max(r.lineRowsBack, rowsBack);
            r.lineRowsResults = std::max(r.lineRowsResults, rowsResults);
            rowsBack = rowsResults = 0;
            if (!earlyTaken && r.lines >= earlyAt) {
                earlyTaken = true;
                take(r.early);
            }
            if (clock.pendingTimers() == 0) loop.quit();
        };

        const auto start = Steady::now();
        ends.push_back(start);
        d.findChild<QPushButton*>(QStringLiteral("CmdExBtn"))->click();
        if (clock.pendingTimers() > 0) {
            watchdog.start(30000);
            loop.exec();
        }
        clock.afterTimer = nullptr;
        r.seconds = msBetween(start, Steady::now()) / 1000;
        take(r.late);
        r.label1 = d.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        d.findChild<QPushButton*>(QStringLiteral("EXITGRM"))->click();
    });
    if (auto* opener = w.findChild<QPushButton*>(QStringLiteral("OpenCmdForm")))
        opener->click();
    z60app::setModalHook({});

    r.boxes = prompter.shown - boxesBefore;
    r.completed = r.opened && r.lines == total && int(ends.size()) == total + 1 && r.label1 == "0";
    if (r.completed) {
        r.firstMsPerLine = msBetween(ends[0], ends[size_t(window)]) / window;
        r.lastMsPerLine = msBetween(ends[size_t(total - window)], ends[size_t(total)]) / window;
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

class NullScriptWindow : public z60app::ScriptWindowSink {
public:
    void addTraceLine(const QString&) override {}
    void clearTrace() override {}
    int traceLineCount() const override { return 0; }
    QString recordLimitText() const override { return QStringLiteral("3"); }
    void setReaderLabel(const QString&) override {}
    void setBytesSent(const QString&) override {}
    void setBytesReceived(const QString&) override {}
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
    z60app::appState().ScriptRunState = 0;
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
std::string fmt(const char* f, double v) {
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}
std::string verdict(bool pass) { return pass ? "  PASS" : "  FAIL"; }

} // namespace

int main(int argc, char** argv) {
    const auto benchStart = Steady::now();
    bench::SimulatedProgram program(argc, argv);
    // USBMainForm's road: the simulator's HID socket.
    setenv("ORV_Z60_HID_SOCKET", program.sim.socketPath().c_str(), 1);
    bench::ZeroWaitClock clock;
    z60app::setClock(&clock);
    CountingPrompter prompter;
    z60app::setPrompter(&prompter);

    const int passes = qEnvironmentVariableIntValue("Z60_BENCH_PASSES") > 0
                           ? qEnvironmentVariableIntValue("Z60_BENCH_PASSES")
                           : 10000;
    const int total = passes * 3;
    const int window = std::min(1000, total / 2);
    const int earlyAt = std::min(3000, total / 10);
    std::printf("command-line window: script C11 / C0432400300001 / C?51, repeat count %d (%d lines), waits "
                "taking no time\n\n",
                passes, total);
    std::fflush(stdout);

    FamilyResult rs, us;
    HidCost hid;
    {
        z60app::MainWindow w(z60app::rs232Profile());
        w.show();
        if (!bench::openCom1(w)) return 1;
        rs = runScript(w, clock, prompter, "RS232MainForm", passes);
        z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    }
    {
        z60app::MainWindow w(z60app::usbProfile());
        w.show();
        w.findChild<QPushButton*>(QStringLiteral("IROpencom"))->click();
        if (z60app::appState().HidDeviceFound == 0) {
            std::fprintf(stderr, "USBMainForm did not find the simulator's reader\n");
            return 1;
        }
        us = runScript(w, clock, prompter, "USBMainForm", passes);
        hid = measureHidLine(w, std::min(total, 3000));
        z60app::HidDisconnect(nullptr);
    }

    bool pass = true;
    std::vector<Row> rows;
    // A run that did not complete has only its line count and time.
    auto both = [&](const std::string& what, auto cell, const std::string& target = {}) {
        auto shown = [&](const FamilyResult& f) { return f.completed ? cell(f) : std::string("-"); };
        rows.push_back({what, shown(rs), shown(us), target});
    };
    auto judged = [&](const std::string& what, auto cell, auto ok, const std::string& target) {
        auto judge = [&](const FamilyResult& f) {
            const bool good = f.completed && ok(f);
            pass = pass && good;
            return (f.completed ? cell(f) : std::string("-")) + verdict(good);
        };
        rows.push_back({what, judge(rs), judge(us), target});
    };
    auto always = [&](const std::string& what, auto cell) { rows.push_back({what, cell(rs), cell(us), {}}); };
    always("lines run", [](const FamilyResult& f) { return std::to_string(f.lines) + (f.completed ? "" : " (incomplete)"); });
    always("run time", [](const FamilyResult& f) { return fmt("%.1f s", f.seconds); });
    always("boxes shown", [](const FamilyResult& f) { return std::to_string(f.boxes); });
    both("ms per line, first " + std::to_string(window), [](const FamilyResult& f) { return fmt("%.3f", f.firstMsPerLine); });
    both("ms per line, last " + std::to_string(window), [](const FamilyResult& f) { return fmt("%.3f", f.lastMsPerLine); });
    judged("  last / first", [](const FamilyResult& f) { return fmt("%.2f", f.lastMsPerLine / f.firstMsPerLine); },
           [](const FamilyResult& f) { return f.lastMsPerLine <= 1.5 * f.firstMsPerLine; }, "<= 1.5");
    both("resident kB after " + std::to_string(earlyAt), [](const FamilyResult& f) { return std::to_string(f.early.residentKb); });
    both("resident kB after " + std::to_string(total), [](const FamilyResult& f) { return std::to_string(f.late.residentKb); });
    judged("  difference", [](const FamilyResult& f) { return fmt("%+.0f kB", double(f.late.residentKb - f.early.residentKb)); },
           [](const FamilyResult& f) { return std::labs(f.late.residentKb - f.early.residentKb) <= 5 * 1024; },
           "within 5 MB");
    judged("open descriptors, " + std::to_string(earlyAt) + " / " + std::to_string(total),
           [](const FamilyResult& f) { return std::to_string(f.early.descriptors) + " / " + std::to_string(f.late.descriptors); },
           [](const FamilyResult& f) { return f.early.descriptors == f.late.descriptors; }, "equal");
    both("record growth per line", [](const FamilyResult& f) {
        const Reading& g = f.late.linesSinceEmptied ? f.late : f.early;
        return fmt("%.1f ", g.linesSinceEmptied ? double(g.recordGrowth) / g.linesSinceEmptied : 0.0) + f.recordUnit;
    }, "reported");
    judged("CmdStrBackList most lines (one line)",
           [](const FamilyResult& f) { return std::to_string(f.mostBack) + " (" + std::to_string(f.lineRowsBack) + ")"; },
           [](const FamilyResult& f) { return f.mostBack <= 500 + f.lineRowsBack; }, "<= 500 + one line");
    judged("lstResults most lines (one line)",
           [](const FamilyResult& f) { return std::to_string(f.mostResults) + " (" + std::to_string(f.lineRowsResults) + ")"; },
           [](const FamilyResult& f) { return f.mostResults <= 500 + f.lineRowsResults; }, "<= 500 + one line");
    rows.push_back({"own HID: rediscovery per line", "-",
                    fmt("%.3f ms", hid.rediscoverMs) +
                        (us.completed ? fmt(" (%.0f%% of a line)", 100 * hid.rediscoverMs / us.lastMsPerLine) : ""),
                    "reported"});
    rows.push_back({"own HID: transfer of C11 alone", "-", fmt("%.3f ms", hid.transferMs), "reported"});
    rows.push_back({"own HID: script exchange of C11, no window", "-", fmt("%.3f ms", hid.scriptExchangeMs), "reported"});
    if (hid.failures) {
        std::fprintf(stderr, "own HID measurement: %d failures\n", hid.failures);
        pass = false;
    }
    pass = pass && rs.boxes == 0 && us.boxes == 0;

    std::printf("%-42s %-24s %-28s %s\n", "", "RS232MainForm", "USBMainForm", "target");
    for (const Row& row : rows)
        std::printf("%-42s %-24s %-28s %s\n", row.what.c_str(), row.rs232.c_str(), row.usb.c_str(), row.target.c_str());
    std::printf("\nbench run time %.1f s: %s\n", msBetween(benchStart, Steady::now()) / 1000, pass ? "PASS" : "FAIL");

    z60app::setClock(nullptr);
    z60app::setPrompter(nullptr);
    return pass ? 0 : 1;
}
