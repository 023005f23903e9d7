#include "main/record_box.h"

#include "platform/platform.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTextCursor>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace z60app {

RecordLog::~RecordLog() { close(); }

QString RecordLog::fileNameFor(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("ORVZ60_") +
                                 clock().now().date().toString(QStringLiteral("yyyy-M-d")) +
                                 QStringLiteral(".txt"));
}

bool RecordLog::open(const QString& folder) {
    close();
    error_.clear();
    path_ = fileNameFor(folder);
    const QByteArray name = QFile::encodeName(path_);
    bool created = true;
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file_ = ::fdopen(fd, "ab");
    if (!file_) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (created && !append(QStringLiteral("this file is ORV-Z60 Record Log\r\n\r\n"))) {
        close();
        return false;
    }
    return true;
}

void RecordLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool RecordLog::append(const QString& text) {
    if (!file_) return false;
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file_) == size_t(bytes.size());
    if (written && std::fflush(file_) == 0) return true;
    const int err = errno != 0 ? errno : EIO;
    error_ = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

RecordBox::RecordBox(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("SDTDText"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10.5);
    setFont(f);
    // Long lines wrap at the box's width: a vertical scroll bar only.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(false);   // the record would otherwise be kept twice
}

void RecordBox::appendRecord(const QString& piece) {
    if (piece.isEmpty()) return;
    QString text = piece;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    if (log_.isOpen()) {
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        if (!log_.append(text)) {
            // The record box has the line; the file takes no more.
            log_.close();
            emit logWriteFailed(log_.path(), log_.errorText());
        }
    }
}

void RecordBox::clearRecord() { clear(); }

QString RecordBox::recordText() const {
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

} // namespace z60app
