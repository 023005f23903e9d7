// What the window benches share: a clock whose waits take no time, the
// resident memory and open descriptors, and RS232MainForm opened on the
// in-process simulator.
#pragma once

#include "simulator.h"

#include "main/main_window.h"
#include "platform/platform.h"
#include "platform/qt_clock.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace bench {

using Steady = std::chrono::steady_clock;

// Waits return at once; the tick and the date are the real ones. A one-shot
// timer fires on the event loop as soon as it comes round, whatever its
// delay; a pause runs the pending events once. Benches that drive timers
// themselves override these.
class ZeroWaitClock : public z60app::QtClock {
public:
    void delayMs(int) override {}
    z60app::TimerId singleShot(int, QObject* context, std::function<void()> fn) override {
        return QtClock::singleShot(0, context, [this, fn = std::move(fn)] {
            fn();  // may destroy the context
            if (afterTimer) afterTimer();
        });
    }
    void pause(int, const bool* stop) override {
        if (stop && *stop) return;
        QCoreApplication::processEvents();
    }

    // Called after every timer's function (the singleShot timers only).
    std::function<void()> afterTimer;
};

inline long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Descriptors this process holds open.
inline int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        --n;  // the directory's own
    }
    return n;
}

// The simulator shares the process; its side of closed connections goes a
// moment later, so the count is read once it stops moving.
inline int settledOpenDescriptors() {
    int last = openDescriptors();
    for (int stable = 0, i = 0; stable < 3 && i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = openDescriptors();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return last;
}

inline int& offscreenUnlessSet(int& argc) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return argc;
}

// The program around a bench: offscreen unless QT_QPA_PLATFORM says
// otherwise, its folder a temporary one, and the simulator running, COM1
// its serial link (the program's own HID road leads nowhere).
struct SimulatedProgram {
    SimulatedProgram(int& argc, char** argv) : app(offscreenUnlessSet(argc), argv) {
        setenv("Z60_PROGRAM_FOLDER", folder.path().toLocal8Bit().constData(), 1);
        sim.start();
        setenv("ORV_Z60_COM1", sim.serialPath().c_str(), 1);
        setenv("ORV_Z60_HID_SOCKET", "/nonexistent/z60-bench.sock", 1);
    }
    QApplication app;
    QTemporaryDir folder;
    z60sim::Simulator sim;
};

// Opens COM1 in `w`; false (said on standard error) when it does not open.
inline bool openCom1(z60app::MainWindow& w) {
    w.findChild<QPushButton*>(QStringLiteral("IROpencom"))->click();
    if (w.findChild<QLabel*>(QStringLiteral("CommPortLabel"))->text() == "Open Seccess") return true;
    std::fprintf(stderr, "could not open the simulator on COM1\n");
    return false;
}

} // namespace bench
