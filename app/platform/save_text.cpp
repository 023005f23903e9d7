#include "platform/save_text.h"

#include "platform/busy_cursor.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <functional>
#include <optional>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace z60app {

namespace {

// Writes the bytes to `path`, replacing a file of that name; 0 or errno.
// The bytes go into a new file beside the old one, which takes its place
// only once every byte is written and on the disk: a full disk or an I/O
// error leaves the old file as it was and removes the new one. A folder
// that takes no new file refuses the save (EACCES): the old file is never
// written in place, where a failure part way would cut it.
int writeWhole(const QString& path, const QByteArray& bytes) {
    // What writing the old file in place would refuse, with the system's
    // error number (QSaveFile tells these in words only).
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (::access(name.constData(), W_OK) != 0) return errno;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) return errno != 0 ? errno : EIO;
    // Written on the descriptor itself so that a failure keeps its error
    // number; the new file is discarded when `file` goes without commit().
    const int fd = file.handle();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) return errno;
    errno = 0;
    if (!file.commit()) return errno != 0 ? errno : EIO;
    return 0;
}

void saveAs(QWidget*, const std::function<QByteArray()>& bytes, bool list) {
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
    if (const int err = writeWhole(full, bytes()); err != 0) ShowFileError(err);
}

} // namespace

void ShowFileError(int err) {
    messageBox(QStringLiteral("Error: ") + QString::number(err) + QLatin1Char(' ') +
                   QString::fromLocal8Bit(std::strerror(err)),
               QStringLiteral("mnuFileSaveAsDialog_Click"), Icon::None, Buttons::Ok);
}

void SaveTextAs(QWidget* owner, const QString& text) {
    saveAs(owner, [&text] { return text.toUtf8(); }, false);
}

void SaveTextAs(QWidget* owner, const std::function<QString()>& text) {
    saveAs(owner, [&text] { return text().toUtf8(); }, false);
}

void SaveBytesAs(QWidget* owner, const std::function<QByteArray()>& bytes) { saveAs(owner, bytes, false); }

void SaveListAs(QWidget* owner, const QStringList& items) {
    QString text;
    for (const QString& item : items) text += item + QStringLiteral("\r\n");
    saveAs(owner, [&text] { return text.toUtf8(); }, true);
}

} // namespace z60app
