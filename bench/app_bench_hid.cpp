// Status commands through the program's own HID transport (HidExecuteCommand,
// which finds and opens the reader again before every command) beside the
// same command through the library's USB_ExeCommand, both against the
// in-process simulator's HID socket. Reports the time per command and the
// descriptor count and resident memory before and after each run.
//
//   app_bench_hid [commands]      (default 10000)
#include "app_bench.h"
#include "exchange/command_window.h"
#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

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

long rssKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Run {
    double usPerCommand = 0;
    double firstBlockUs = 0, lastBlockUs = 0;
    int failures = 0;
    int fdBefore = 0, fdAfter = 0;
    long rssBefore = 0, rssAfter = 0;
};

template <class Command>
Run measure(int count, Command command) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20; ++i) command();  // warm-up
    Run r;
    r.fdBefore = bench::settledOpenDescriptors();
    r.rssBefore = rssKb();
    const int block = count >= 10 ? count / 10 : 1;
    const auto start = Clock::now();
    auto blockStart = start;
    for (int i = 0; i < count; ++i) {
        if (command() != 0) ++r.failures;
        if ((i + 1) % block == 0) {
            const auto now = Clock::now();
            const double us = std::chrono::duration<double, std::micro>(now - blockStart).count() / block;
            if (i + 1 == block) r.firstBlockUs = us;
            r.lastBlockUs = us;
            blockStart = now;
        }
    }
    r.usPerCommand = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
    r.fdAfter = bench::settledOpenDescriptors();
    r.rssAfter = rssKb();
    return r;
}

void print(const char* name, const Run& r) {
    std::printf("%-32s %10.1f us/cmd  (first tenth %.1f, last tenth %.1f)  failures %d\n", name, r.usPerCommand,
                r.firstBlockUs, r.lastBlockUs, r.failures);
    std::printf("%-32s descriptors %d -> %d   RSS %ld kB -> %ld kB\n", "", r.fdBefore, r.fdAfter, r.rssBefore,
                r.rssAfter);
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

    TraceList trace;
    const Run own = measure(count, [&] {
        std::vector<uint8_t> image = z60app::buildFrameImage('1', '1');
        z60app::Reply reply;
        return z60app::HidExecuteCommand(image, reply, &trace);
    });
    z60app::HidDisconnect(nullptr);
    print("HidExecuteCommand (rediscovery)", own);

    const int32_t handle = z60app::lib::ORVZ60UOpen();
    if (handle <= 0) {
        std::printf("USB_ExeCommand: the library's USB open failed\n");
        return 1;
    }
    const Run library = measure(count, [&] {
        uint8_t reType = 0, st1 = 0, st0 = 0, data[1025];
        int32_t recLen = 0;
        return z60app::lib::USB_ExeCommand(handle, '1', '1', 0, nullptr, &reType, &st1, &st0, &recLen, data);
    });
    z60app::lib::ORVZ60UClose(handle);
    print("USB_ExeCommand (library)", library);
    std::printf("\nratio own/library: %.2f\n", own.usPerCommand / library.usPerCommand);
    return own.failures || library.failures ? 1 : 0;
}
