// Seams between the windows and the desktop: message boxes, file dialogs,
// the clock and waits, settings and the system text editor. Production
// implementations use Qt; tests install fakes that record and answer.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace z60app {

enum class Icon { None, Information, Exclamation, Critical, Question };
// YesNoNoDefault: Yes and No with No the default button (the questions
// that start a write).
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoNoDefault };
// Answer codes as the program stores them in MsgResult.
enum class Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer show(const QString& text, const QString& title, Icon icon,
                        Buttons buttons = Buttons::Ok) = 0;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Empty result: the operator cancelled. startDir may end in a file name
    // or pattern, which the dialog's file-name field starts with.
    virtual QString saveFileName(const QString& caption, const QString& startDir,
                                 const QString& filter) = 0;
    virtual QString openFileName(const QString& caption, const QString& startDir,
                                 const QString& filter) = 0;
};

// Identifies an armed one-shot timer. Ids are never reused; 0 is no timer.
using TimerId = quint64;

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickMs() = 0;       // monotonic, wraps like a 32-bit tick
    virtual void delayMs(int ms) = 0;    // blocking wait (Delay); runs no events
    virtual void processEvents() = 0;    // lets pending window events run
    virtual QDateTime now() = 0;         // local date and time

    // Calls fn once, about ms from now (at least ms), on the window thread.
    // `context` (not null, living on the window thread) bounds the timer:
    // once it is destroyed fn is never called. Returns the timer's id.
    // A controller that keeps one timer armed at a time holds its id and
    // cancels it before arming the next one and on STOP.
    virtual TimerId singleShot(int ms, QObject* context, std::function<void()> fn) = 0;
    // Disarms the timer: fn is not called. An id that already fired, was
    // cancelled, belongs to a destroyed context or is 0 is ignored.
    virtual void cancelTimer(TimerId id) = 0;
    // Lets window events (timers included) run until ms have passed or
    // *stop is true, without using the processor while nothing happens.
    // The flag is read before the first wait and after every event batch,
    // so one already set returns at once. ms <= 0 runs the pending events
    // once.
    virtual void pause(int ms, const bool* stop = nullptr) = 0;
};

// Why the desktop's opener did not open a file: its exit status (-1 when it
// could not be started or did not end by itself) and the reason in words.
struct OpenFailure {
    int code = -1;
    QString reason;
};

// Opens a file in the desktop's text editor. The opener is a process of its
// own: the call returns at once, and nothing waits for it or for the editor
// (an opener may stay until the editor closes). When the opener reports
// failure (it cannot be started, ends with a non-zero status, or is killed),
// onFailure runs on the window thread, unless `context` is gone by then.
class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;
    virtual void openInEditor(const QString& fullPath, QObject* context,
                              std::function<void(const OpenFailure&)> onFailure) = 0;
};

class Settings {
public:
    virtual ~Settings() = default;
    virtual QVariant value(const QString& key, const QVariant& defaultValue) = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

// Process-wide access; production objects unless a test installed its own.
// The setters take no ownership; pass nullptr to restore the production one.
Prompter& prompter();
FileChooser& fileChooser();
Clock& clock();
EditorLauncher& editorLauncher();
Settings& settings();
void setPrompter(Prompter* p);
void setFileChooser(FileChooser* f);
void setClock(Clock* c);
void setEditorLauncher(EditorLauncher* e);
void setSettings(Settings* s);

// The program that the production editor launcher starts, with the file's
// full path as its one argument: "xdg-open", unless replaced (tests put a
// script of their own here). An empty name restores "xdg-open".
QString openerProgram();
void setOpenerProgram(const QString& program);

// Every message box of the program goes through here; the answer is also
// stored in the program-wide MsgResult.
Answer messageBox(const QString& text, const QString& title, Icon icon,
                  Buttons buttons = Buttons::Ok);

// MsgResult: the answer code of the last message box (0 before any).
int32_t& MsgResult();

// "The program's folder": the executable's directory when writable, else
// the user's data directory (created on demand).
QString programFolder();
// Start folder of save and script-load dialogs: $winDir when set, else home.
QString saveStartFolder();

} // namespace z60app
