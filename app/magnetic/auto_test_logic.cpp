/*
 * Reads the auto test's text boxes as numbers, keeps the cycle and error counts with their rate,
 * tracks runs of equal card status for the log, judges a read cycle by its parsed track sections,
 * and writes the log file. The free functions keep no state. CycleCounters and StatusBook keep one
 * test's state and are reset by their caller at each start. AutoTestLog::writeLine returns false
 * until open() has succeeded.
 */
#include "magnetic/auto_test_logic.h"

#include "magnetic/track_reply.h"
#include "magnetic/track_statistics.h"

#include <QDir>
#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace z60app {

namespace {
// The largest int32_t as a double, for comparing the rounded wait before converting it.
constexpr double kInt32Max = double(std::numeric_limits<int32_t>::max());
// Accepts only ASCII '0' to '9', not the other scripts' digits that QChar::isDigit would accept.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
} // namespace

std::optional<int32_t> parseCycleCount(const QString& text) {
    const QString t = text.trimmed();
    // More than 10 characters cannot fit 32 bits; 10 digits stay below 10^10, so the int64_t loop
    // cannot overflow.
    if (t.isEmpty() || t.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (QChar c : t) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    // Leading zeros are allowed ("0005" gives 5); a value of 0 is refused.
    if (value < 1 || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(value);
}

std::optional<int32_t> leadingWaitMs(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    // The start is taken before the sign, so a sign is part of the number given to strtod.
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    // No digits at all ("", "abc", ".", "+") means a wait of 0, not nullopt.
    if (digits == 0) return 0;
    // An exponent counts only when a digit follows it: "5e" and "5e+" both read as 5, and "5e2" as
    // 500.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            i = j;
        }
    }
    const QByteArray number = text.mid(start, i - start).toLatin1();
    // With the default rounding mode, nearbyint rounds halves to even: "2.5" waits 2, "3.5" waits
    // 4.
    const double value = std::nearbyint(std::strtod(number.constData(), nullptr));  // half to even
    // A value too big for a double, such as "1e400", comes back as infinity and is refused here.
    if (!(value <= kInt32Max)) return std::nullopt;
    // Negative waits become 0: "-3" waits nothing.
    return value <= 0 ? 0 : int32_t(value);
}

bool isWaitNumber(const QString& text) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // The whole trimmed text must be a finite C-locale number, with no group separators ("1,000"
    // fails). "1e10" parses but its wait does not fit, so it fails too.
    const double value = c.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) && leadingWaitMs(text).has_value();
}

// ---------------------------------------------------------------- counters

void CycleCounters::reset() {
    cycles_ = 0;
    errors_ = 0;
    rate_ = QStringLiteral("0");
}

void CycleCounters::count(bool isError, bool writeTest) {
    ++cycles_;
    if (isError) ++errors_;
    // A write test in which every cycle failed gets the literal "100" instead of a computed,
    // formatted rate.
    if (writeTest && errors_ == cycles_)
        rate_ = QStringLiteral("100");
    else
        rate_ = TrackStatistics::formatRate(TrackStatistics::rateOf(double(errors_), double(cycles_)));
}

// ---------------------------------------------------------------- status bookkeeping

QString sameLine(int64_t count) {
    return QStringLiteral("Same  %1 times\r\n").arg(count);
}

// Example from a reset book: '1' writes "Same 1 times" and an empty line; '1' again writes
// nothing; '2' writes "Same 2 times" and an empty line; '3' writes only an empty line. After a
// change the count restarts at 0, so the poll that changed the status is not counted in the new
// period.
QStringList StatusBook::onStatus(uint8_t status) {
    QStringList lines;
    ++same_;
    if (status != last_) {
        // A period of status '2' ends without a Same line.
        if (last_ != '2') lines << sameLine(same_);
        same_ = 0;
        lines << QString();
    }
    last_ = status;
    return lines;
}

QStringList StatusBook::onStop() const {
    // The count since the last change, unless no poll has come since then.
    return same_ != 0 ? QStringList{sameLine(same_)} : QStringList{};
}

bool readCycleHasResults(bool valid, const std::vector<uint8_t>& body, int replyLen,
                         const std::vector<int>& tickedTracks) {
    // Checked before `valid`, so even an invalid reply passes when no track was ticked.
    if (tickedTracks.empty()) return true;   // nothing asked for, nothing missing
    if (!valid) return false;
    for (const TrackSection& s : parseTrackReadReply(body, replyLen, tickedTracks))
        if (s.result == TrackSection::Result::Data || s.result == TrackSection::Result::Error) return true;
    return false;
}

std::optional<std::vector<uint8_t>> autoTestTrackBytes(const QString& text) {
    constexpr qsizetype kMaxBytes = 252;   // the frame's length byte holds the data + 3
    if (text.size() > kMaxBytes) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(text.size()));
    for (QChar c : text) {
        // One character above 0x7F rejects the whole text.
        if (c.unicode() > 0x7F) return std::nullopt;
        bytes.push_back(uint8_t(c.unicode()));
    }
    return bytes;
}

// ---------------------------------------------------------------- log

QString AutoTestLog::pathIn(const QString& folder) { return QDir(folder).filePath(fileName()); }

QString AutoTestLog::readyToOpenIn(const QString& folder) {
    const QString path = pathIn(folder);
    // NewOnly makes the open fail on an existing file, which is left as it is; otherwise an empty
    // file is created. The temporary QFile closes it again at once, and the result is not checked.
    QFile(path).open(QIODevice::WriteOnly | QIODevice::NewOnly);
    return path;
}

bool AutoTestLog::open(const QString& path) {
    // Closes a log still open from an earlier test before the file name changes.
    close();
    error_.clear();
    file_.setFileName(path);
    // Truncate empties a log left by an earlier run.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

bool AutoTestLog::writeLine(const QString& text) {
    if (!file_.isOpen()) return false;
    // toLatin1 turns each character outside Latin-1 into '?'.
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLatin1();
    // A short write or a failed flush keeps the file's error text for errorText().
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

void AutoTestLog::close() {
    // Closing an unopened log does nothing, so close() may be called at any time.
    if (file_.isOpen()) file_.close();
}

} // namespace z60app
