/*
 * Implements the fakes that window tests put in place of the program's platform seams, most of
 * them installing themselves through a setter when built and removing themselves when destroyed.
 * FakeClock holds a list of armed timers and fires them only while advance or pause moves its
 * time, keeping the tick in step. The free functions reset the program-wide state and point the
 * program at a test folder, around each window test.
 */
#include "qt_fakes.h"

#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "main/program_variables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace z60test {

FakePrompter::FakePrompter() { z60app::setPrompter(this); }
FakePrompter::~FakePrompter() { z60app::setPrompter(nullptr); }
z60app::Answer FakePrompter::show(const QString& text, const QString& title, z60app::Icon icon,
                                  z60app::Buttons buttons) {
    // Every box is recorded before an answer is chosen, so boxes also holds those answered from
    // the queue.
    boxes.push_back({text, title, icon, buttons});
    if (!answers.empty()) {
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    // With the queue empty, a box with Yes and No buttons gets Yes and every other kind gets Ok.
    return (buttons == z60app::Buttons::YesNo || buttons == z60app::Buttons::YesNoCancel ||
            buttons == z60app::Buttons::YesNoNoDefault)
               ? z60app::Answer::Yes
               : z60app::Answer::Ok;
}

FakeFileChooser::FakeFileChooser() { z60app::setFileChooser(this); }
FakeFileChooser::~FakeFileChooser() { z60app::setFileChooser(nullptr); }
// startDir is recorded even when no answer is queued; an empty queue yields an empty name.
QString FakeFileChooser::saveFileName(const QString&, const QString& startDir, const QString&) {
    startDirs << startDir;
    if (answers.empty()) return {};
    auto a = answers.front();
    answers.pop_front();
    return a;
}
// Opening shares the save queue, so queued answers serve both kinds of dialog in the order they
// are asked.
QString FakeFileChooser::openFileName(const QString& c, const QString& s, const QString& f) {
    return saveFileName(c, s, f);
}

FakeEditorLauncher::FakeEditorLauncher() { z60app::setEditorLauncher(this); }
FakeEditorLauncher::~FakeEditorLauncher() { z60app::setEditorLauncher(nullptr); }
void FakeEditorLauncher::openInEditor(const QString& fullPath, QObject*,
                                      std::function<void(const z60app::OpenFailure&)> onFailure) {
    opened << fullPath;
    // onFailure runs at once, inside this call, before openInEditor returns.
    if (!result && onFailure) onFailure(failure);
}

FakeOpener::FakeOpener(const QString& tail) {
    QFile script(program());
    if (script.open(QIODevice::WriteOnly)) {
        // %1 is the path of the file "opened" in the same temporary folder, %2 the tail; the
        // script appends its first argument there as one line.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n%2\n")
                         .arg(dir_.filePath(QStringLiteral("opened")), tail)
                         .toUtf8());
        script.close();
        // Runnable by everyone, also from a thread checked as another user
        // (FolderRefusingNewFiles).
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // Group and others keep only execute on the folder, enough to run the script by its full
        // path without listing the folder.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeGroup | QFile::ExeOther);
    }
    // Any installed editor launcher is cleared, so opening goes through the opener program set
    // next.
    z60app::setEditorLauncher(nullptr);
    z60app::setOpenerProgram(program());
}
FakeOpener::~FakeOpener() { z60app::setOpenerProgram(QString()); }
QString FakeOpener::program() const { return dir_.filePath(QStringLiteral("opener")); }
QStringList FakeOpener::opened() const {
    QFile f(dir_.filePath(QStringLiteral("opened")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // A missing file, meaning the script never ran, gives an empty list.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
bool FakeOpener::waitUntilAllEnded(int ms) {
    // The launcher hangs each opener process on the application.
    return QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }, ms);
}

FolderRefusingNewFiles::FolderRefusingNewFiles(const QString& folder) : folder_(folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                      QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::ExeOther);
    // setfsuid returns the previous value, so the second call, with an id that changes nothing,
    // reads back whether the switch to 65534 took.
    if (::geteuid() == 0) {
        // The user "nobody": the folder's others' permissions apply.
        ::setfsuid(65534);
        asOther_ = ::setfsuid(uid_t(-1)) == 65534;
    }
    const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
    // O_EXCL makes this a true creation attempt; a probe that was created is removed so the folder
    // is left as it was.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    refuses_ = fd < 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
}

FolderRefusingNewFiles::~FolderRefusingNewFiles() {
    // Root's file identity comes back before the folder is changed; the folder ends with
    // owner-only permissions, not its former mode.
    if (asOther_) ::setfsuid(0);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FakeClock::FakeClock() { z60app::setClock(this); }
FakeClock::~FakeClock() { z60app::setClock(nullptr); }
uint32_t FakeClock::tickMs() { return tick; }
void FakeClock::delayMs(int ms) {
    delays.push_back(ms);
    // Time moves but no timer fires; a delay of zero or less is recorded and moves nothing.
    if (ms > 0) moveTo(elapsed_ + uint64_t(ms));
}
void FakeClock::processEvents() { QCoreApplication::processEvents(); }

z60app::TimerId FakeClock::singleShot(int ms, QObject* context, std::function<void()> fn) {
    Q_ASSERT(context);
    // A negative delay is due at once; ids count up from 1, so no id repeats within one clock.
    timers_.push_back({++lastId_, elapsed_ + uint64_t(std::max(ms, 0)), context, std::move(fn)});
    return lastId_;
}

void FakeClock::cancelTimer(z60app::TimerId id) {
    // An unknown or already fired id is ignored.
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void FakeClock::pause(int ms, const bool* stop) {
    pauses.push_back(ms);
    if (onPause) onPause(pauses.size() - 1, ms);
    if (stop && *stop) return;
    QCoreApplication::processEvents();
    runUntil(elapsed_ + uint64_t(std::max(ms, 0)), stop, true);
}

void FakeClock::advance(int ms) { runUntil(elapsed_ + uint64_t(std::max(ms, 0)), nullptr, false); }

int FakeClock::armedTimers() const {
    // Timers whose context is gone stay in timers_ until the next run drops them, so they are left
    // out here.
    return int(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.context.isNull(); }));
}

void FakeClock::runUntil(uint64_t end, const bool* stop, bool events) {
    for (;;) {
        if (stop && *stop) return;
        std::erase_if(timers_, [](const Timer& t) { return t.context.isNull(); });
        // The first of the earliest: timers_ is in arming order.
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > end) break;
        // The timer is moved out and erased before it runs, so its callback can arm or cancel
        // timers safely within the vector.
        const Timer fired = std::move(*next);
        timers_.erase(next);
        // due can lie behind elapsed_: a timer due at 100, then delayMs(300), fires on the next
        // advance with the tick left at 300.
        if (fired.due > elapsed_) moveTo(fired.due);
        fired.fn();
        if (afterTimer) afterTimer();
        if (events) QCoreApplication::processEvents();
    }
    // advance(50) from 0 with a timer at 20 fires it at 20, then ends at 50; a set stop flag
    // returns earlier without this move.
    if (elapsed_ < end) moveTo(end);
}

void FakeClock::moveTo(uint64_t time) {
    // The tick moves by the time passed and wraps as a uint32_t, so a tick set directly keeps its
    // offset.
    tick += uint32_t(time - elapsed_);
    elapsed_ = time;
}

MemorySettings::MemorySettings() { z60app::setSettings(this); }
MemorySettings::~MemorySettings() { z60app::setSettings(nullptr); }
QVariant MemorySettings::value(const QString& key, const QVariant& defaultValue) {
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}
void MemorySettings::setValue(const QString& key, const QVariant& value) { values[key] = value; }

void resetProgramState() {
    auto& s = z60app::appState();
    // Only handles above zero are taken as open.
    if (s.SerialHandle > 0) z60app::lib::ORVZ60RClose(s.SerialHandle);
    if (s.UsbHandle > 0) z60app::lib::ORVZ60UClose(s.UsbHandle);
    z60app::hidTransport().reset();
    z60app::resetProgramVariables();
}

bool startProgram(const QTemporaryDir& folder) {
    // The reset comes before the folder check, so a false return still leaves fresh program
    // variables.
    z60app::resetProgramVariables();
    z60app::hidTransport().reset();
    if (!folder.isValid()) return false;
    qputenv("Z60_PROGRAM_FOLDER", folder.path().toUtf8());
    return true;
}

void endProgram() {
    resetProgramState();
    qunsetenv("Z60_PROGRAM_FOLDER");
}

bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // activateWindow only asks; the wait reports whether the window did become active.
    return QTest::qWaitForWindowActive(&window);
}

} // namespace z60test
