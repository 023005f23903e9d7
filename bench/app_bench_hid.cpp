// Status commands through the program's own HID transport (HidExecuteCommand,
// which finds and opens the reader again before every command) beside the
// same command through the library's USB_ExeCommand, both against the
// in-process simulator's HID socket. Judged for both: no command failed,
// descriptors flat and resident memory within the soaks' limit over the
// run. The simulator's own records are emptied every 500 commands, outside
// the times, so that their growth does not show up as the road's.
//
// For the own transport, also that a command costs no more at the end of
// the run than at the start: the median over the last 2,000 commands
// against the median over the first 2,000, judged twice.
//  - On this thread's processor time, in units of a probe (at most x1.5).
//    The processor time leaves out the waits on the simulator's thread,
//    which a busy machine stretches, but it still moves with the machine's
//    other work through the caches and cores this thread shares with it.
//    The probe, a fixed piece of the kind of work a command does (trace
//    lines formatted, small writes and reads through a socket pair), run
//    after every 50 commands and left out of their times, moves with that
//    work as well; a cost that the transport gains over the run does not.
//  - On the time that passed (at most x3): a cost that waits instead of
//    computing (a sleep, a longer poll) takes no processor time and shows
//    only here. The limit is loose because this time carries the waits on
//    the simulator's thread, which a busy machine stretches at one end of a
//    run more than at the other.
// The library's time per command is reported only (see below).
//
//   app_bench_hid [commands]      (default 10000, 1000 to 1000000: another
//                                 count is refused with exit code 2)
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

#include <sys/socket.h>
#include <unistd.h>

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

// The probe's processor time, us.
double probeCpuUs() {
    const double c0 = bench::threadCpuMs();
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("%1 0x%2 %3").arg(QStringLiteral("HID read:")).arg(i, 4, 16, QLatin1Char('0')).arg(
                     QString::number(i * 1.5, 'f', 1));
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
        char buffer[64] = {};
        for (int i = 0; i < 8; ++i) {
            if (::write(fds[0], buffer, sizeof buffer) != ssize_t(sizeof buffer)) break;
            if (::read(fds[1], buffer, sizeof buffer) <= 0) break;
        }
        ::close(fds[0]);
        ::close(fds[1]);
    }
    return 1000 * (bench::threadCpuMs() - c0);
}
constexpr int kProbeEvery = 50;

struct Run {
    std::vector<double> us;     // each command's time
    std::vector<double> cpuUs;  // and this thread's processor time over it
    std::vector<double> probeUs;  // a probe after every kProbeEvery commands
    int failures = 0;
    int fdBefore = 0, fdAfter = 0;
    long rssBefore = 0, rssAfter = 0;
    double meanUs() const { return bench::mean(us); }
    // The median probe among commands [from, from + n).
    double probeMedianUs(size_t from, size_t n) const {
        const size_t first = from / kProbeEvery, end = std::min(probeUs.size(), (from + n) / kProbeEvery);
        if (first >= end) return 0;
        return bench::median(
            std::vector<double>(probeUs.begin() + std::ptrdiff_t(first), probeUs.begin() + std::ptrdiff_t(end)));
    }
};

template <class Command>
Run measure(z60sim::Simulator& sim, int count, Command command) {
    for (int i = 0; i < 20; ++i) command();  // warm-up
    soak::emptySimulatorRecords(sim);
    Run r;
    bench::reserveResident(r.us, size_t(count));
    bench::reserveResident(r.cpuUs, size_t(count));
    bench::reserveResident(r.probeUs, size_t(count / kProbeEvery));
    r.fdBefore = bench::settledOpenDescriptors();
    r.rssBefore = bench::residentKb();
    for (int i = 0; i < count; ++i) {
        const double c0 = bench::threadCpuMs();
        const auto t0 = bench::Steady::now();
        if (command() != 0) ++r.failures;
        r.us.push_back(1000 * bench::msBetween(t0, bench::Steady::now()));
        r.cpuUs.push_back(1000 * (bench::threadCpuMs() - c0));
        if (i % kProbeEvery == kProbeEvery - 1) r.probeUs.push_back(probeCpuUs());
        if (i % 500 == 499) soak::emptySimulatorRecords(sim);
    }
    r.fdAfter = bench::settledOpenDescriptors();
    r.rssAfter = bench::residentKb();
    return r;
}

// `timeJudged`: the time per command at the end is judged against the
// start's, the processor time in probes and the time that passed;
// otherwise the time that passed is shown, reported.
void judge(bench::Targets& targets, const std::string& name, const Run& r, bool timeJudged) {
    // The first and the last 2,000 commands (apart in a run of 4,000; in a
    // shorter one, its halves).
    const size_t span = std::min<size_t>(2000, r.us.size() / 2), lastFrom = r.us.size() - span;
    const long limitKb = soak::Limits{}.residentGrowthKb;
    std::printf("%-32s %10.1f us per command (mean): %s\n", name.c_str(), r.meanUs(), bench::kReported);
    if (timeJudged) {
        const double cpuFirst = bench::medianOf(r.cpuUs, 0, span), cpuLast = bench::medianOf(r.cpuUs, lastFrom, span);
        const double probeFirst = r.probeMedianUs(0, span), probeLast = r.probeMedianUs(lastFrom, span);
        const bool measured = cpuFirst > 0 && probeFirst > 0 && probeLast > 0;
        const double inProbes = measured ? (cpuLast / probeLast) / (cpuFirst / probeFirst) : 0;
        std::printf("%-32s processor time, median of the first and the last %zu: %.1f then %.1f us, the probe %.1f "
                    "then %.1f us: in probes x%.2f (target <= 1.5): %s\n",
                    "", span, cpuFirst, cpuLast, probeFirst, probeLast, inProbes,
                    targets.judge(measured && inProbes <= 1.5, name + ": processor time per command, end / start"));
    }
    const double first = bench::medianOf(r.us, 0, span), last = bench::medianOf(r.us, lastFrom, span);
    const double ratio = first > 0 ? last / first : 0;
    std::printf("%-32s time passed, median of the first and the last %zu: %.1f then %.1f us, x%.2f%s: %s\n", "", span,
                first, last, ratio, timeJudged ? " (target <= 3)" : "",
                timeJudged ? targets.judge(first > 0 && ratio <= 3.0, name + ": time passed per command, end / start")
                           : bench::kReported);
    std::printf("%-32s failures %d (target 0): %s\n", "", r.failures, targets.judge(r.failures == 0, name + ": failures"));
    std::printf("%-32s descriptors %d -> %d (target flat): %s\n", "", r.fdBefore, r.fdAfter,
                targets.judge(r.fdAfter <= r.fdBefore, name + ": descriptors"));
    std::printf("%-32s resident memory %ld kB -> %ld kB, %+ld kB (target within %+ld kB): %s\n", "", r.rssBefore,
                r.rssAfter, r.rssAfter - r.rssBefore, limitKb,
                targets.judge(r.rssAfter - r.rssBefore <= limitKb, name + ": resident memory"));
}

} // namespace

int main(int argc, char** argv) {
    // Ten probes at each end at the least.
    const auto countSet =
        bench::countSetting("commands", argc > 1 ? argv[1] : nullptr,
                            {10000, 20 * kProbeEvery, 1000000,
                             "ten probes, one after every 50 commands, in each half of the run"});
    if (!countSet) return 2;
    QCoreApplication app(argc, argv);
    const int count = int(*countSet);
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
    // Its time is reported, not judged: a command costs a few us while the
    // scheduler keeps this thread and the simulator's on one core and more
    // than ten times that once it puts them on two, and it moves between the
    // two in stretches of a thousand commands or more, late in a run or not
    // at all; a ratio of the two ends would measure the scheduler.
    judge(targets, "USB_ExeCommand (library)", library, false);
    std::printf("\nratio own/library (means): %.2f: %s\n", own.meanUs() / library.meanUs(), bench::kReported);
    return targets.finish();
}
