// What the window benches share: clocks whose waits take no time, settings
// at their defaults, a trace that keeps nothing, and RS232MainForm opened on
// the in-process simulator; what they measure with is in measure.h, how
// they judge in targets.h.
#pragma once

#include "counts.h"
#include "measure.h"
#include "simulator.h"
#include "targets.h"

#include "exchange/hid_transport.h"

#include "main/main_window.h"
#include "platform/platform.h"
#include "platform/qt_clock.h"

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace bench {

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

// Settings at their defaults whatever the user's settings file holds, so a
// bench measures the program as it comes; `overrides` replaces some.
class BenchSettings : public z60app::Settings {
public:
    QVariant value(const QString& key, const QVariant& byDefault) override { return overrides.value(key, byDefault); }
    void setValue(const QString& key, const QVariant& value) override { overrides.insert(key, value); }
    QVariantMap overrides;
};

// The magnetic auto test's clock: waits return at once; its timers run in
// arming order when the bench lets them (runNext).
class QueuedTimerClock : public ZeroWaitClock {
public:
    z60app::TimerId singleShot(int, QObject* context, std::function<void()> fn) override {
        timers.push_back({++last, context, std::move(fn)});
        return last;
    }
    void cancelTimer(z60app::TimerId id) override {
        std::erase_if(timers, [id](const Timer& t) { return t.id == id; });
    }
    void pause(int, const bool*) override { QCoreApplication::processEvents(); }
    bool runNext() {
        while (!timers.empty()) {
            Timer t = std::move(timers.front());
            timers.pop_front();
            if (!t.context) continue;
            t.fn();
            return true;
        }
        return false;
    }

private:
    struct Timer {
        z60app::TimerId id;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::deque<Timer> timers;
    z60app::TimerId last = 0;
};

// The IC auto-move test's clock: waits return at once and timers never
// fire; every pause is told to the bench, then runs the pending events once.
class PauseWatchingClock : public ZeroWaitClock {
public:
    z60app::TimerId singleShot(int, QObject*, std::function<void()>) override { return 0; }
    void cancelTimer(z60app::TimerId) override {}
    void pause(int ms, const bool* stop) override {
        if (onPause) onPause(ms);
        if (stop && *stop) return;
        QCoreApplication::processEvents();
    }
    std::function<void(int ms)> onPause;
};

// The machine's pace. Beside other work the window thread's processor time
// per unit of a run (a cycle, a pass of a script) steps between levels for
// hundreds of units at a time with no change in the program (the caches,
// memory and cores it shares with that work: arithmetic alone hardly
// moves), so that two stretches of an unchanged program can differ by more
// than a target. A fixed piece of the work the windows do, run between two
// units now and then with its own time left out of theirs, moves with it
// while a cost that the program gains over the run does not: the seven
// entries of an auto-move cycle put on top of a fresh page of text, four
// times over, and read back. A bench judges a unit's processor time in its
// units.
struct Probe {
    double ms = 0, cpuMs = 0;
};

inline Probe probe() {
    const auto start = Steady::now();
    const double cpuStart = threadCpuMs();
    for (int page = 0; page < 4; ++page) {
        QTextDocument doc;
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        doc.setUndoRedoEnabled(false);
        for (int entry = 0; entry < 7; ++entry) {
            QTextCursor c(&doc);
            c.movePosition(QTextCursor::Start);
            c.insertText(QStringLiteral("12:00:00 Send: 02 00 03 43 32 30 03 72\n12:00:00 Receive: 02 00 05 50 32 "
                                        "30 59 4E 03 2F\nStep %1: OK\n")
                             .arg(entry));
        }
        static_cast<void>(doc.toPlainText());
    }
    return {msBetween(start, Steady::now()), threadCpuMs() - cpuStart};
}

// A trace of the program's own HID road (or a window built on it) that
// keeps nothing.
template <class Sink = z60app::HidTraceSink>
using NullTrace = z60app::NullHidTrace<Sink>;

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
