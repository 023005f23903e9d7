#include "platform/save_text.h"

#include "platform/busy_cursor.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace z60app {

namespace {

// Writes the bytes to `path`, replacing a file of that name; 0 or errno.
int writeWhole(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

void saveAs(QWidget*, const std::function<QString()>& text, bool list) {
    const QString title = QStringLiteral("Save As...");
    QString chosen = fileChooser().saveFileName(title, saveStartFolder(), QStringLiteral("Text Files (*.TXT)"));
    if (chosen.isEmpty()) return;
    QFileInfo info(chosen);
    if (info.suffix().isEmpty()) {
        chosen += QStringLiteral(".TXT");
        info = QFileInfo(chosen);
    }
    const QString full = info.absoluteFilePath();
    messageBox(QStringLiteral("File Name is ") + info.fileName() + QStringLiteral("\r\nFull path and file is ") + full,
               title, Icon::None, Buttons::Ok);
    std::optional<BusyCursor> busy;
    if (list) busy.emplace();
    if (const int err = writeWhole(full, text().toUtf8()); err != 0) ShowFileError(err);
}

} // namespace

void ShowFileError(int err) {
    messageBox(QStringLiteral("Error: ") + QString::number(err) + QLatin1Char(' ') +
                   QString::fromLocal8Bit(std::strerror(err)),
               QStringLiteral("mnuFileSaveAsDialog_Click"), Icon::None, Buttons::Ok);
}

void SaveTextAs(QWidget* owner, const QString& text) {
    saveAs(owner, [&text] { return text; }, false);
}

void SaveTextAs(QWidget* owner, const std::function<QString()>& text) { saveAs(owner, text, false); }

void SaveListAs(QWidget* owner, const QStringList& items) {
    QString text;
    for (const QString& item : items) text += item + QStringLiteral("\r\n");
    saveAs(owner, [&text] { return text; }, true);
}

} // namespace z60app
