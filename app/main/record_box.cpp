#include "main/record_box.h"

#include "platform/platform.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

namespace {

// The limit from its setting: a value that is not a number gives the
// default, one below the minimum the minimum.
qsizetype recordLimitSetting() {
    bool ok = false;
    const qlonglong value =
        settings().value(QString::fromLatin1(kRecordLimitSetting), qlonglong(kDefaultRecordLimit)).toLongLong(&ok);
    if (!ok) return kDefaultRecordLimit;
    return qsizetype(std::max<qlonglong>(value, kMinimumRecordLimit));
}

} // namespace

RecordBox::RecordBox(QWidget* parent) : QPlainTextEdit(parent), limit_(recordLimitSetting()) {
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
    // Tab goes on to the next control, as from any box of the window; it
    // puts no tab character into the record.
    setTabChangesFocus(true);
}

void RecordBox::appendRecord(const QString& piece) {
    if (piece.isEmpty()) return;
    QString text = piece;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    if (length() > limit_) trimToLimit();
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

QString RecordBox::droppedLinesNotice(qsizetype limit) {
    return QStringLiteral("*** Older lines were dropped: this box keeps the newest ") + QString::number(limit) +
           QStringLiteral(" characters of the record. \"Record the communication process\" keeps every line in "
                          "the record file. ***");
}

qsizetype RecordBox::length() const { return document()->characterCount() - 1; }

void RecordBox::trimToLimit() {
    QTextDocument* doc = document();
    // Down to this many characters, so that the next trim is many lines
    // away: each trim removes its lines in one edit, and the layout is told
    // of one change at the top.
    const qsizetype target = limit_ - limit_ / 16;
    const QString notice = droppedLinesNotice(limit_);
    const QTextBlock first = doc->firstBlock();
    const bool noticeInBox = first.text() == notice;
    const bool addNotice = !noticeInBox && !noticeGiven_ && !log_.isOpen();

    qsizetype kept = length() + (addNotice ? notice.size() + 1 : 0);
    QTextBlock block = noticeInBox ? first.next() : first;
    const int from = block.position();
    const int fromBlock = block.blockNumber();
    const QTextBlock last = doc->lastBlock();  // the line being written stays
    while (kept > target && block.isValid() && block != last) {
        kept -= block.length();
        block = block.next();
    }
    const int to = block.position();
    const int removedBlocks = block.blockNumber() - fromBlock;
    if (removedBlocks == 0) return;  // one line longer than the limit: nothing whole to drop

    // The view: its top line, as a line of a block.
    const QTextBlock top = firstVisibleBlock();
    int topBlock = top.blockNumber();
    int lineInBlock = std::max(0, verticalScrollBar()->value() - top.firstLineNumber());
    const bool topLeaves = topBlock >= fromBlock && topBlock < fromBlock + removedBlocks;
    if (topLeaves) {  // the view goes to the box's top
        topBlock = 0;
        lineInBlock = 0;
    } else if (topBlock >= fromBlock) {
        topBlock += (addNotice ? 1 : 0) - removedBlocks;
    }

    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    if (addNotice) {
        c.setPosition(0);
        c.insertText(notice + QLatin1Char('\n'));
        noticeGiven_ = true;
    }
    c.endEditBlock();
    // The view keeps showing the lines it showed (the record box does not
    // follow its end as lines are added, so a trim does not either).
    verticalScrollBar()->setValue(doc->findBlockByNumber(topBlock).firstLineNumber() + lineInBlock);
}

QString RecordBox::recordText() const {
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

} // namespace z60app
