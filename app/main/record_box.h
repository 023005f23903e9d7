// The communication record of the main window: the record box SDTDText and,
// while "Record the communication process" is ticked, the day's record log
// file that receives every record line as well.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <cstdio>

namespace z60app {

// The dated record log in a folder: ORVZ60_yyyy-M-d.txt. Created with its
// title line and an empty line; opened again on the same day it is appended
// to, so nothing recorded earlier is lost.
class RecordLog {
public:
    RecordLog() = default;
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    static QString fileNameFor(const QString& folder);  // today's full name

    // Opens (creating when missing) today's file in `folder`. On failure
    // returns false and leaves the system's error text in errorText().
    bool open(const QString& folder);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    QString path() const { return path_; }
    QString errorText() const { return error_; }

    // Appends text (CR LF line ends) and flushes it to the file. On a
    // failed write or flush returns false and leaves the system's error text
    // in errorText().
    bool append(const QString& text);

private:
    std::FILE* file_ = nullptr;
    QString path_;
    QString error_;
};

// The setting that bounds the record box: the most characters it keeps (a
// line end counting as one), and the bound when it is not set.
inline constexpr const char* kRecordLimitSetting = "record/maxCharacters";
inline constexpr qsizetype kDefaultRecordLimit = 2'000'000;
inline constexpr qsizetype kMinimumRecordLimit = 1'000;

// SDTDText: appends at its end without touching what is already there, so a
// long record costs no more per exchange than a short one. Long lines wrap.
// Like a terminal's scrollback it keeps the newest whole lines up to its
// limit (read from the setting when the box is made): once an append takes
// it past the limit, the oldest lines leave from the top, enough of them at
// once that the next trim is some lines away. The line being written is
// never cut. The record log still receives every line. The first time lines
// leave while no record log is open, a notice line at the top says so; it
// stays at the top until the record is emptied, and is given once.
class RecordBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RecordBox(QWidget* parent = nullptr);

    // The notice line that tells that older lines left the box.
    static QString droppedLinesNotice(qsizetype limit);
    qsizetype limit() const { return limit_; }

    // Appends a piece of the record; CR LF (or LF) ends a line.
    void appendRecord(const QString& piece);
    void clearRecord();
    // The record as text with CR LF line ends.
    QString recordText() const;

    RecordLog& log() { return log_; }

signals:
    // A write to the record log failed: the log is closed and takes no more
    // lines; the record box keeps them all.
    void logWriteFailed(const QString& path, const QString& errorText);

private:
    qsizetype length() const;  // characters held, a line end counting as one
    void trimToLimit();

    RecordLog log_;
    qsizetype limit_ = kDefaultRecordLimit;
    bool noticeGiven_ = false;
};

} // namespace z60app
