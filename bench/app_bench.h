// What the window benches share: a clock whose waits take no time, the
// resident memory, and RS232MainForm opened on the in-process simulator.
#pragma once

#include "simulator.h"

#include "main/main_window.h"
#include "platform/platform.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

using Steady = std::chrono::steady_clock;

// Waits return at once; the tick and the date are the real ones. Timers and
// pauses are each bench's own.
class ZeroWaitClock : public z60app::Clock {
public:
    uint32_t tickMs() override {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count());
    }
    void delayMs(int) override {}
    void processEvents() override { QCoreApplication::processEvents(); }
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

inline long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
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
