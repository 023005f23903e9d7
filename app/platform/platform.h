// Seams between the windows and the desktop: message boxes, file dialogs,
// the clock and waits, settings and the system text editor. Production
// implementations use Qt; tests install fakes that record and answer.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace z60app {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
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

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t tickMs() = 0;       // monotonic, wraps like a 32-bit tick
    virtual void delayMs(int ms) = 0;    // blocking wait (Delay)
    virtual void processEvents() = 0;    // lets pending window events run
    virtual QDateTime now() = 0;         // local date and time
};

class EditorLauncher {
public:
    virtual ~EditorLauncher() = default;
    virtual bool openInEditor(const QString& fullPath) = 0;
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
