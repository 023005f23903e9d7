// Start-up of the program: time from the process start (and from main) to
// RS232MainForm shown, and the resident memory right after; each judged
// against its target (see targets.h).
#include "measure.h"
#include "targets.h"

#include "main/main_window.h"

#include <QApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Seconds since the process started (clock-tick resolution).
double secondsSinceProcessStart() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name sits in parentheses and may hold spaces or ')', so parsing starts two
    // characters past the last ')', at field 3 of the stat line.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string f;
    // Each pass overwrites f, so after the loop f holds field 22: the process start time in clock
    // ticks since boot.
    for (int i = 3; i <= 22 && fields >> f; ++i) {}
    // Ticks over ticks per second give seconds since boot; for example, 250000 ticks at 100 per
    // second is 2500 s.
    const double start = std::stod(f) / double(sysconf(_SC_CLK_TCK));
    double uptime = 0;
    // The first figure in /proc/uptime is seconds since boot, so the difference is the process's
    // age.
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - start;
}

} // namespace

int main(int argc, char** argv) {
    const auto t0 = bench::Steady::now();
    // A platform the caller set is kept; otherwise the window needs no display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    z60app::MainWindow window(z60app::rs232Profile());
    window.show();
    // Shown counts only once the native window exists and is exposed; each pass handles events for
    // at most 10 ms.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pass handles the events the exposure queued before the clock stops.
    QCoreApplication::processEvents();
    const double fromMainMs = bench::msBetween(t0, bench::Steady::now());
    const double fromProcessMs = secondsSinceProcessStart() * 1000.0;
    const double mb = bench::residentKb() / 1024.0;
    bench::Targets targets;
    std::printf("main window shown: %.1f ms after main, about %.0f ms after process start (target < 1000 ms: %s)\n",
                fromMainMs, fromProcessMs, targets.judge(fromProcessMs < 1000, "start to main window shown"));
    std::printf("resident memory after start: %.1f MB (target < 150 MB: %s)\n", mb,
                targets.judge(mb < 150, "resident memory after start"));
    return targets.finish();
}
