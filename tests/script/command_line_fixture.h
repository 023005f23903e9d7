// The command-line window's tests: a main window of either family on the
// simulated reader (serial over the pseudo-terminal, the library's USB road,
// or the program's own HID road), its OpenCmdForm clicked, and the dialog
// driven inside the modal hook. The clock is a fake whose timers the test
// fires with advance(); a hook after each fired timer (one line of a run,
// or Step's pause) lets a test act between lines.
#pragma once

#include "controls.h"
#include "window_fixture.h"

#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "main/main_window.h"
#include "platform/modal.h"
#include "script/command_line.h"
#include "script/script_run.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace z60test {

using Bytes = std::vector<uint8_t>;

// The ways a script reaches the reader.
enum class Road { Serial, LibraryUsb, OwnHid };

inline const char* roadName(Road r) {
    switch (r) {
    case Road::Serial: return "serial";
    case Road::LibraryUsb: return "library USB";
    default: return "own HID";
    }
}

inline Bytes bodyOf(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// The run buttons' enabled states, in the order Start, Resume, Step, Stop, Cancel.
struct RunButtons {
    bool start, resume, step, stop, cancel;
    bool operator==(const RunButtons&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const RunButtons& b) {
    return o << "start " << b.start << " resume " << b.resume << " step " << b.step << " stop " << b.stop
             << " cancel " << b.cancel;
}

// Rows of the run control's state table.
inline constexpr RunButtons kLoaded{true, false, true, false, false};
inline constexpr RunButtons kRunning{false, false, false, true, true};
inline constexpr RunButtons kRunEnded{true, false, true, false, true};
inline constexpr RunButtons kStepIdle{true, false, true, false, true};
inline constexpr RunButtons kStepMore{false, true, true, true, true};
inline constexpr RunButtons kStepping{false, false, true, true, true};
inline constexpr RunButtons kNoRun{true, false, true, false, false};   // Stop (not after Start), Cancel

class CommandLineFixture : public SimProgramFixture {
protected:
    void SetUp() override {
        SimProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        z60app::hidTransport().readTimeoutMs = 300;
        savedWinDir = qgetenv("winDir");
        hadWinDir = qEnvironmentVariableIsSet("winDir");
        qputenv("winDir", folder.path().toUtf8());
        z60app::MainWindow::setExitHandler([] {});
        z60app::setModalHook([this](QDialog& d) {
            auto* w = qobject_cast<z60app::CommandLineWindow*>(&d);
            ASSERT_NE(w, nullptr);
            opened.push_back(w->objectName());
            if (drive) drive(*w);
        });
    }
    void TearDown() override {
        z60app::setModalHook({});
        clock.afterTimer = nullptr;
        if (hadWinDir) qputenv("winDir", savedWinDir);
        else qunsetenv("winDir");
        SimProgramFixture::TearDown();
    }

    z60app::Family familyOf(Road r) const { return r == Road::OwnHid ? z60app::Family::Usb : z60app::Family::Rs232; }

    // The main window of the road's family, connected unless told not to.
    z60app::MainWindow& openMain(Road road, bool connect = true) {
        closeWindow();
        z60app::hidTransport().readTimeoutMs = 300;
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(familyOf(road)));
        if (road == Road::LibraryUsb) click("InterfaceOption1");
        if (connect) {
            click("IROpencom");
            EXPECT_TRUE(window->connected()) << roadName(road);
        }
        prompter.clear();
        if (reader) reader->sim.clearCommandLog();
        return *window;
    }

    // Clicks OpenCmdForm; `d` works the window while it is open.
    void withCommandLine(std::function<void(z60app::CommandLineWindow&)> d) {
        drive = std::move(d);
        click("OpenCmdForm");
        drive = nullptr;
        clock.afterTimer = nullptr;
    }

    // Fires every timer that falls due within `ms` (a whole run for 0).
    void turns(int ms = 0) { clock.advance(ms); }
    // Clicks a run button and lets the run (or Step's pause) go to its end.
    void clickAndRun(QPushButton* b) {
        b->click();
        turns(z60app::script::ScriptRun::kStepPauseMs);
    }

    static RunButtons buttons(const z60app::CommandLineWindow& w) {
        return {w.startButton()->isEnabled(), w.resumeButton()->isEnabled(), w.stepButton()->isEnabled(),
                w.stopButton()->isEnabled(), w.cancelButton()->isEnabled()};
    }

    std::function<void(z60app::CommandLineWindow&)> drive;
    std::vector<QString> opened;
    QByteArray savedWinDir;
    bool hadWinDir = false;
};

// The script of the three-line examples: status, initialize, sensor voltages.
inline const QString kThreeLines = QStringLiteral("C11\r\nC0432400300001\r\nC?51");
inline const Bytes kStatus = bodyOf("C11");
inline const Bytes kInitialize = bodyOf("C0432400300001");
inline const Bytes kSensors = bodyOf("C?51");

} // namespace z60test
