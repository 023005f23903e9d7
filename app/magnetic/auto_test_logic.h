// The magnetic auto test's plain parts, free of widgets: the count and wait
// boxes read as numbers, the cycle counters and their rate, the poll's status
// bookkeeping with the log lines it writes, whether a read cycle brought any
// track result, and the log file AutoTest.txt.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app {

// LianXuText: the trimmed text must be decimal digits only, worth 1 to
// 2147483647; nullopt otherwise (empty, pasted letters, 0, too big).
std::optional<int32_t> parseCycleCount(const QString& text);

// Text5 at each read cycle: the leading decimal number of the text (leading
// blanks, sign, digits, decimal point, exponent), 0 when there is none,
// rounded half to even; 0 or less waits nothing (0). nullopt when the value
// is above 2147483647.
std::optional<int32_t> leadingWaitMs(const QString& text);

// Whether the READ start takes Text5: its trimmed text is a C-locale decimal
// number whose wait fits 32 bits.
bool isWaitNumber(const QString& text);

// ReadNumLabel, ErrNumLabel and Rate of one test.
class CycleCounters {
public:
    // The captions at each start: "0", "0", "0".
    void reset();
    // One counted cycle. Rate: ErrNum / ReadNum × 10000 / 100 with two
    // decimals; a write test whose every cycle failed shows the plain "100".
    void count(bool isError, bool writeTest);

    int64_t cycles() const { return cycles_; }
    int64_t errors() const { return errors_; }
    QString readNumText() const { return QString::number(cycles_); }
    QString errNumText() const { return QString::number(errors_); }
    QString rateText() const { return rate_; }

private:
    int64_t cycles_ = 0;
    int64_t errors_ = 0;
    QString rate_ = QStringLiteral("0");
};

// The "Same" line written when a status period ends: "Same ", the count with
// one leading blank, " times", CR LF (the log adds its own line end).
QString sameLine(int64_t count);

// The status poll's bookkeeping (SameStatusCount, LastCardStatus) and the
// log lines each answered poll writes.
class StatusBook {
public:
    // At each start: no count, and a previous status no status character has.
    void reset() {
        same_ = 0;
        last_ = 0;
    }
    // One answered poll with status byte `status`; returns the log lines.
    QStringList onStatus(uint8_t status);
    // What STOP writes: the Same line while the count is not 0.
    QStringList onStop() const;

    int64_t sameCount() const { return same_; }
    uint8_t lastStatus() const { return last_; }

private:
    int64_t same_ = 0;
    uint8_t last_ = 0;
};

// Whether a character read of the ticked tracks brought a result: a reply
// marked valid in which at least one ticked track's section carries 'P' or
// 'N'. A cycle without one is an error cycle. With no track ticked no track
// was asked for, and the cycle passes (true) whatever the reply.
bool readCycleHasResults(bool valid, const std::vector<uint8_t>& body, int replyLen,
                         const std::vector<int>& tickedTracks);

// Whether a track text can go into the auto test's track write: at most 252
// characters, none above 0x7F. The bytes are the characters' codes.
std::optional<std::vector<uint8_t>> autoTestTrackBytes(const QString& text);

// AutoTest.txt: emptied at open, one flushed write per line, each ending in CR LF.
class AutoTestLog {
public:
    static QString fileName() { return QStringLiteral("AutoTest.txt"); }
    // The full path of the log in `folder`.
    static QString pathIn(const QString& folder);
    // The log in `folder` as OPEN LOG gives it to the editor: made empty when
    // there is none yet (before the first auto test), left as it is when
    // there is one; its full path either way, a log that cannot be made
    // being the editor opener's to report.
    static QString readyToOpenIn(const QString& folder);

    // Creates (empties) the file at `path`; false with errorText() when it cannot.
    bool open(const QString& path);
    bool isOpen() const { return file_.isOpen(); }
    // Writes text + CR LF and flushes; false (and errorText()) when the write fails.
    bool writeLine(const QString& text);
    void close();
    QString errorText() const { return error_; }

private:
    QFile file_;
    QString error_;
};

} // namespace z60app
