// Production seams: Qt message boxes and file dialogs, a monotonic tick,
// timers and pauses on the window thread's event loop, QSettings and the
// desktop's opener for the text editor.
#include "platform/platform.h"
#include "platform/qt_clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>

namespace z60app {

QtClock::QtClock() { timer_.start(); }

uint32_t QtClock::tickMs() { return uint32_t(quint64(timer_.elapsed())); }

// Waits without spinning and without running window events: the tick is
// read again after each sleep, and the wrapping 32-bit difference decides.
void QtClock::delayMs(int ms) {
    if (ms <= 0) return;
    const uint32_t start = tickMs();
    for (;;) {
        const uint32_t elapsed = tickMs() - start;
        if (elapsed >= uint32_t(ms)) return;
        QThread::msleep(uint32_t(ms) - elapsed);
    }
}

void QtClock::processEvents() { QCoreApplication::processEvents(); }

QDateTime QtClock::now() { return QDateTime::currentDateTime(); }

// A QTimer child of the context: the context's end takes the timer with it.
// The map holds only weak pointers; entries of timers that are gone are
// dropped when the next timer is armed.
TimerId QtClock::singleShot(int ms, QObject* context, std::function<void()> fn) {
    Q_ASSERT(context);
    std::erase_if(timers_, [](const auto& entry) { return entry.second.isNull(); });
    const TimerId id = ++lastId_;
    auto* t = new QTimer(context);
    t->setSingleShot(true);
    t->setTimerType(Qt::PreciseTimer);
    QObject::connect(t, &QTimer::timeout, t, [this, id, t, fn = std::move(fn)]() mutable {
        timers_.erase(id);
        t->deleteLater();
        const std::function<void()> call = std::move(fn);
        call();  // may destroy the context, and the timer with it
    });
    timers_.emplace(id, t);
    t->start(std::max(ms, 0));
    return id;
}

void QtClock::cancelTimer(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    if (QTimer* t = it->second) {
        t->stop();
        t->deleteLater();
    }
    timers_.erase(it);
}

int QtClock::armedTimers() const {
    int n = 0;
    for (const auto& entry : timers_) n += entry.second.isNull() ? 0 : 1;
    return n;
}

// Sleeps in the event dispatcher; a wake-up timer set to the time left
// ends the wait when no other event comes.
void QtClock::pause(int ms, const bool* stop) {
    const auto stopped = [stop] { return stop && *stop; };
    if (stopped()) return;
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    const uint32_t start = tickMs();
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!stopped()) {
        const uint32_t elapsed = tickMs() - start;
        if (elapsed >= uint32_t(ms)) return;
        wake.start(int(uint32_t(ms) - elapsed));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}


namespace {

class QtPrompter : public Prompter {
public:
    // Room beside the title for the window icon and the title bar's buttons.
    static constexpr int kTitleBarRoom = 160;

    // A message box is only as wide as its text and buttons; a wider title
    // would be cut by the window manager. The box keeps at least the width
    // of its title (in the title bar's usual bold face) and the room beside.
    static void fitTitle(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid) return;
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }

    Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoNoDefault:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        fitTitle(box);
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        default: return buttons == Buttons::YesNo || buttons == Buttons::YesNoNoDefault ? Answer::No : Answer::Ok;
        }
    }
};

class QtFileChooser : public FileChooser {
public:
    // The filter's first pattern ("*.TXT") gives the default extension, so
    // the dialog asks before replacing the file with the extension added.
    QString saveFileName(const QString& caption, const QString& startDir, const QString& filter) override {
        QFileDialog dialog(QApplication::activeWindow(), caption, startDir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        static const QRegularExpression firstPattern(QStringLiteral("\\*\\.(\\w+)"));
        if (const auto m = firstPattern.match(filter); m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
        if (dialog.exec() != QDialog::Accepted) return QString();
        return dialog.selectedFiles().value(0);
    }
    QString openFileName(const QString& caption, const QString& startDir, const QString& filter) override {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startDir, filter);
    }
};

QString g_opener;

// What an opener's exit status means; xdg-open documents 1 to 4.
QString exitReason(const QString& opener, int status) {
    QString reason = opener + QStringLiteral(" ended with status ") + QString::number(status);
    switch (status) {
    case 1: return reason + QStringLiteral(": error in its command line.");
    case 2: return reason + QStringLiteral(": the file does not exist.");
    case 3: return reason + QStringLiteral(": no text editor or other required tool was found.");
    case 4: return reason + QStringLiteral(": the action failed.");
    default: return reason + QLatin1Char('.');
    }
}

// Starts the opener and watches it from the event loop. The process belongs
// to the application, not to the window that asked, so closing that window
// leaves a running opener (and its editor) alone; the window's callback is
// then skipped.
class QtEditorLauncher : public EditorLauncher {
public:
    void openInEditor(const QString& fullPath, QObject* context,
                      std::function<void(const OpenFailure&)> onFailure) override {
        auto* process = new QProcess(QCoreApplication::instance());
        const QString opener = QFileInfo(openerProgram()).fileName();
        process->setProgram(openerProgram());
        process->setArguments({fullPath});
        // The opener and an editor it runs in the foreground write to the
        // program's own output: no pipe of ours can fill up and stall them.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        const QPointer<QObject> ctx(context);
        const auto fail = [ctx, onFailure](const OpenFailure& f) {
            if (ctx && onFailure) onFailure(f);
        };
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, opener, fail](QProcess::ProcessError error) {
                             // A crash is told by finished() as well.
                             if (error != QProcess::FailedToStart) return;
                             process->deleteLater();
                             fail({-1, QStringLiteral("The opener ") + opener +
                                           QStringLiteral(" could not be started: ") + process->errorString()});
                         });
        QObject::connect(process, &QProcess::finished, process,
                         [process, opener, fail](int status, QProcess::ExitStatus how) {
                             process->deleteLater();
                             if (how == QProcess::CrashExit)
                                 fail({-1, opener + QStringLiteral(" stopped before it ended by itself.")});
                             else if (status != 0)
                                 fail({status, exitReason(opener, status)});
                         });
        process->start();
    }
};

class QtSettings : public Settings {
public:
    QVariant value(const QString& key, const QVariant& defaultValue) override {
        return store().value(key, defaultValue);
    }
    void setValue(const QString& key, const QVariant& value) override { store().setValue(key, value); }

private:
    static QSettings& store() {
        static QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Z60Bench"),
                           QStringLiteral("TESTZ60QB11_EN"));
        return s;
    }
};

Prompter* g_prompter = nullptr;
FileChooser* g_fileChooser = nullptr;
Clock* g_clock = nullptr;
EditorLauncher* g_editor = nullptr;
Settings* g_settings = nullptr;

template <class T>
T& productionOf() {
    static T instance;
    return instance;
}

} // namespace

Prompter& prompter() { return g_prompter ? *g_prompter : productionOf<QtPrompter>(); }
FileChooser& fileChooser() { return g_fileChooser ? *g_fileChooser : productionOf<QtFileChooser>(); }
Clock& clock() { return g_clock ? *g_clock : productionOf<QtClock>(); }
EditorLauncher& editorLauncher() { return g_editor ? *g_editor : productionOf<QtEditorLauncher>(); }
Settings& settings() { return g_settings ? *g_settings : productionOf<QtSettings>(); }
void setPrompter(Prompter* p) { g_prompter = p; }
void setFileChooser(FileChooser* f) { g_fileChooser = f; }
void setClock(Clock* c) { g_clock = c; }
void setEditorLauncher(EditorLauncher* e) { g_editor = e; }
void setSettings(Settings* s) { g_settings = s; }

QString openerProgram() { return g_opener.isEmpty() ? QStringLiteral("xdg-open") : g_opener; }
void setOpenerProgram(const QString& program) { g_opener = program; }

Answer messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    const Answer a = prompter().show(text, title, icon, buttons);
    MsgResult() = int32_t(a);
    return a;
}

int32_t& MsgResult() {
    static int32_t answer = 0;
    return answer;
}

QString programFolder() {
    // Tests point the program's folder at a folder of their own.
    if (const QString forced = qEnvironmentVariable("Z60_PROGRAM_FOLDER"); !forced.isEmpty()) return forced;
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo info(exeDir);
    if (!exeDir.isEmpty() && info.isDir() && info.isWritable()) return exeDir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString saveStartFolder() {
    const QString winDir = qEnvironmentVariable("winDir");
    return winDir.isEmpty() ? QDir::homePath() : winDir;
}

} // namespace z60app
