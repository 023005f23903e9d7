// Fakes for the platform seams, installed by window tests.
#pragma once

#include "platform/platform.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace z60test {

struct ShownBox {
    QString text;
    QString title;
    z60app::Icon icon;
    z60app::Buttons buttons;
};

// Records every box; answers from a queue (default: Ok / Yes).
class FakePrompter : public z60app::Prompter {
public:
    FakePrompter();
    ~FakePrompter() override;
    z60app::Answer show(const QString& text, const QString& title, z60app::Icon icon,
                        z60app::Buttons buttons) override;
    std::vector<ShownBox> boxes;
    std::deque<z60app::Answer> answers;
    void clear() { boxes.clear(); }
    const ShownBox& last() const { return boxes.back(); }
};

class FakeFileChooser : public z60app::FileChooser {
public:
    FakeFileChooser();
    ~FakeFileChooser() override;
    QString saveFileName(const QString& caption, const QString& startDir, const QString& filter) override;
    QString openFileName(const QString& caption, const QString& startDir, const QString& filter) override;
    std::deque<QString> answers;  // empty answer = cancelled
    QStringList startDirs;
};

class FakeEditorLauncher : public z60app::EditorLauncher {
public:
    FakeEditorLauncher();
    ~FakeEditorLauncher() override;
    // Records the path; when `result` is false, reports `failure` at once.
    void openInEditor(const QString& fullPath, QObject* context,
                      std::function<void(const z60app::OpenFailure&)> onFailure) override;
    QStringList opened;
    bool result = true;
    z60app::OpenFailure failure{-1, QStringLiteral("No text editor is registered on this system.")};
};

// A clock whose time moves only when the test or the code under test lets
// it. delayMs returns at once, advancing the tick by the delay; like Delay
// it runs nothing, so timers that fall due meanwhile wait for the next
// advance or pause. Timers fire in due order (equal times in arming order),
// the tick set to each one's time, when the test calls advance() or the code
// pauses; a pause also lets window events run before and after each timer
// and returns at its end, or as soon as its stop flag is set by a timer or
// an event. Timers count the time passed through delayMs, advance and
// pause; setting `tick` directly moves only the tick.
class FakeClock : public z60app::Clock {
public:
    FakeClock();
    ~FakeClock() override;
    uint32_t tickMs() override;
    void delayMs(int ms) override;
    void processEvents() override;
    QDateTime now() override { return dateTime; }
    z60app::TimerId singleShot(int ms, QObject* context, std::function<void()> fn) override;
    void cancelTimer(z60app::TimerId id) override;
    void pause(int ms, const bool* stop = nullptr) override;

    // Moves the time on by ms, firing the timers that fall due; no window
    // events run besides what the timers do.
    void advance(int ms);
    // Timers neither fired nor cancelled whose context still lives.
    int armedTimers() const;

    uint32_t tick = 0;
    QDateTime dateTime{QDate(2017, 1, 9), QTime(14, 5, 6)};
    std::vector<int> delays;  // every delayMs
    std::vector<int> pauses;  // every pause, as asked
    // Called by every pause with its index in `pauses` and its length,
    // before the pause reads its stop flag and lets time pass (a hook that
    // sets the flag ends that pause at once).
    std::function<void(size_t index, int ms)> onPause;
    // Called after every timer fired (a turn of the event loop the code
    // asked for), so a test can act between them.
    std::function<void()> afterTimer;

private:
    struct Timer {
        z60app::TimerId id;
        uint64_t due;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    void runUntil(uint64_t end, const bool* stop, bool events);
    void moveTo(uint64_t time);
    uint64_t elapsed_ = 0;  // ms passed since construction
    z60app::TimerId lastId_ = 0;
    std::vector<Timer> timers_;  // in arming order
};

// A stand-in for the desktop's opener, run by the production editor
// launcher while it lives: a shell script that appends its argument to a
// file and then runs `tail` (for example "exit 4" or "sleep 30").
class FakeOpener {
public:
    explicit FakeOpener(const QString& tail);
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;
    QString program() const;
    QStringList opened() const;  // the arguments it was started with
    // Lets window events run until every opener process has ended and
    // been deleted; false after `ms` without that.
    static bool waitUntilAllEnded(int ms = 10000);

private:
    QTemporaryDir dir_;
};

// While it lives, this thread can create no file in `folder` but can still
// write the files already there: the folder loses its write permission, its
// files are made writable for everyone, and a root user, whom permissions do
// not stop, is checked as an ordinary user meanwhile (this thread's file
// access only; a program it starts runs as before once it has started).
class FolderRefusingNewFiles {
public:
    explicit FolderRefusingNewFiles(const QString& folder);
    ~FolderRefusingNewFiles();
    FolderRefusingNewFiles(const FolderRefusingNewFiles&) = delete;
    FolderRefusingNewFiles& operator=(const FolderRefusingNewFiles&) = delete;
    // False when a new file could still be created there.
    bool refuses() const { return refuses_; }

private:
    QString folder_;
    bool asOther_ = false;
    bool refuses_ = false;
};

class MemorySettings : public z60app::Settings {
public:
    MemorySettings();
    ~MemorySettings() override;
    QVariant value(const QString& key, const QVariant& defaultValue) override;
    void setValue(const QString& key, const QVariant& value) override;
    std::map<QString, QVariant> values;
};

// Closes what a test left open through the library and the own HID
// transport, and puts the program-wide variables back to their start values.
void resetProgramState();

// Starts a window test on a fresh program: the program-wide variables and
// the own HID transport reset, the program's folder pointed at `folder`.
// False when the temporary folder could not be made.
[[nodiscard]] bool startProgram(const QTemporaryDir& folder);
// Ends it: closes what the test left open (resetProgramState) and forgets
// the folder.
void endProgram();

// Shows `window` and makes it the active window, as a click on it would, so
// that typed keys reach its focus; false when it did not become active.
[[nodiscard]] bool showActive(QWidget& window);

} // namespace z60test
