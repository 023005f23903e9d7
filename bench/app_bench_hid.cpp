// Status commands through the program's own HID transport (HidExecuteCommand,
// which finds and opens the reader again before every command) beside the
// same command through the library's USB_ExeCommand, both against the
// in-process simulator's HID socket: the time per command (reported), and,
// judged, that none failed, descriptors flat and resident memory within the
// soaks' limit over the run, and for the own transport the median command
// of the last 1,000 against the first 1,000 (at most 1.5). The simulator's own records are
// emptied every 500 commands, outside the times, so that their growth does
// not show up as the road's.
//
//   app_bench_hid [commands]      (default 10000)
#include "app_bench.h"
#include "exchange/command_window.h"
#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "simulator.h"
#include "soak_report.h"
#include "targets.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The trace list as the window keeps it: lines until the record limit clears it.
struct TraceList : z60app::HidTraceSink {
    QStringList lines;
    void addTraceLine(const QString& line) override { lines << line; }
    void clearTrace() override { lines.clear(); }
    int traceLineCount() const override { return int(lines.size()); }
    QString recordLimitText() const override { return QStringLiteral("3"); }
    void setReaderLabel(const QString&) override {}
    void setBytesSent(const QString&) override {}
    void setBytesReceived(const QString&) override {}
};

struct Run {
    std::vector<double> us;  // each command's time
    int failures = 0;
    int fdBefore = 0, fdAfter = 0;
    long rssBefore = 0, rssAfter = 0;
    double meanUs() const { return bench::mean(us); }
    // The median command of [from, from + n).
    double medianUs(size_t from, size_t n) const {
        return bench::median(std::vector<double>(us.begin() + std::ptrdiff_t(from), us.begin() + std::ptrdiff_t(from + n)));
    }
};

template <class Command>
Run measure(z60sim::Simulator& sim, int count, Command command) {
    for (int i = 0; i < 20; ++i) command();  // warm-up
    soak::emptySimulatorRecords(sim);
    Run r;
    r.us.reserve(size_t(count));
    r.fdBefore = bench::settledOpenDescriptors();
    r.rssBefore = bench::residentKb();
    for (int i = 0; i < count; ++i) {
        const auto t0 = bench::Steady::now();
        if (command() != 0) ++r.failures;
        r.us.push_back(1000 * bench::msBetween(t0, bench::Steady::now()));
        if (i % 500 == 499) soak::emptySimulatorRecords(sim);
    }
    r.fdAfter = bench::settledOpenDescriptors();
    r.rssAfter = bench::residentKb();
    return r;
}

// `timeJudged`: the median command of the last thousand is judged against
// the first's; otherwise it is reported.
void judge(bench::Targets& targets, const std::string& name, const Run& r, bool timeJudged) {
    const size_t window = std::min<size_t>(1000, r.us.size() / 2);
    const double first = r.medianUs(0, window), last = r.medianUs(r.us.size() - window, window);
    const long limitKb = soak::Limits{}.residentGrowthKb;
    std::printf("%-32s %10.1f us per command (mean): %s\n", name.c_str(), r.meanUs(), bench::kReported);
    if (timeJudged)
        std::printf("%-32s median %.1f us over the first %zu, %.1f us over the last %zu, x%.2f (target <= 1.5): %s\n",
                    "", first, window, last, window, last / first,
                    targets.judge(window > 0 && last <= 1.5 * first, name + ": median last / first"));
    else
        std::printf("%-32s median %.1f us over the first %zu, %.1f us over the last %zu, x%.2f: %s\n", "", first,
                    window, last, window, last / first, bench::kReported);
    std::printf("%-32s failures %d (target 0): %s\n", "", r.failures, targets.judge(r.failures == 0, name + ": failures"));
    std::printf("%-32s descriptors %d -> %d (target flat): %s\n", "", r.fdBefore, r.fdAfter,
                targets.judge(r.fdAfter <= r.fdBefore, name + ": descriptors"));
    std::printf("%-32s resident memory %ld kB -> %ld kB, %+ld kB (target within %+ld kB): %s\n", "", r.rssBefore,
                r.rssAfter, r.rssAfter - r.rssBefore, limitKb,
                targets.judge(r.rssAfter - r.rssBefore <= limitKb, name + ": resident memory"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    if (!std::getenv("Z60_LIB_DIR"))
        setenv("Z60_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit().constData(), 1);

    z60sim::SimOptions opts;
    opts.serial = false;
    z60sim::Simulator sim(opts);
    sim.start();
    setenv("ORV_Z60_HID_SOCKET", sim.socketPath().c_str(), 1);

    std::printf("%d status commands (C 1 1) against the simulator's HID socket\n\n", count);

    bench::Targets targets;
    TraceList trace;
    const Run own = measure(sim, count, [&] {
        std::vector<uint8_t> image = z60app::buildFrameImage('1', '1');
        z60app::Reply reply;
        return z60app::HidExecuteCommand(image, reply, &trace);
    });
    z60app::HidDisconnect(nullptr);
    judge(targets, "HidExecuteCommand (rediscovery)", own, true);

    const int32_t handle = z60app::lib::ORVZ60UOpen();
    std::printf("USB_ExeCommand: the library's USB open (target a handle): %s\n",
                targets.judge(handle > 0, "the library's USB open"));
    if (handle <= 0) return targets.finish();
    const Run library = measure(sim, count, [&] {
        uint8_t reType = 0, st1 = 0, st0 = 0, data[1025];
        int32_t recLen = 0;
        return z60app::lib::USB_ExeCommand(handle, '1', '1', 0, nullptr, &reType, &st1, &st0, &recLen, data);
    });
    z60app::lib::ORVZ60UClose(handle);
    // Its time is reported, not judged: a command takes about 5 us while the
    // scheduler keeps this thread and the simulator's on one core and 70 to
    // 80 us once it puts them on two, and it moves between the two in
    // stretches of a thousand commands or more (on 8 cores the first
    // stretch on two began near command 8,700 in every run seen, on one
    // core none came); a ratio of two thousands measures the scheduler.
    judge(targets, "USB_ExeCommand (library)", library, false);
    std::printf("\nratio own/library (means): %.2f: %s\n", own.meanUs() / library.meanUs(), bench::kReported);
    return targets.finish();
}
