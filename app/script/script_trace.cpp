// The lines of a script run's trace: monitor lines, Command/Reply blocks.
#include "script/script_trace.h"

#include "exchange/helpers.h"

#include <algorithm>

namespace z60app::script {

namespace {

// Later data rows start with kCommandIndent or kReplyIndent blanks in place of "Data(Hex):".
constexpr int kBytesPerRow = 16;
constexpr int kCommandIndent = 7;
constexpr int kReplyIndent = 10;

// Two digits, zero-filled and upper-cased, so 10 gives "0A" and 255 gives "FF".
QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// Each byte as two hex digits and a blank, from `from` to `to` inclusive.
QString hexRun(const std::vector<uint8_t>& bytes, qsizetype from, qsizetype to) {
    QString out;
    // The loop stops at `to` or at the end of `bytes`, whichever comes first, and a `to` below
    // `from` gives an empty string. For example, sendLine on a 5-byte image asks for 3..2 and gets
    // "".
    for (qsizetype i = from; i <= to && i < qsizetype(bytes.size()); ++i) out += hexByte(bytes[size_t(i)]) + QLatin1Char(' ');
    return out;
}

// An index past the end reads as 0, so a short image still gets a codes line.
uint8_t byteAt(const std::vector<uint8_t>& bytes, size_t i) { return i < bytes.size() ? bytes[i] : uint8_t(0); }

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString replyHeader() {
    // 41 + 7 + 41 = 89 characters, the same width as commandHeader's 39 + 9 + 39.
    return QString(41, QLatin1Char('-')) + QStringLiteral(" Reply ") + QString(41, QLatin1Char('-'));
}

QString commandHeader() {
    return QString(39, QLatin1Char('-')) + QStringLiteral(" Command ") + QString(39, QLatin1Char('-'));
}

QString codesLine(uint8_t command, uint8_t parameter) {
    return QStringLiteral("Command:") + hexByte(command) + QStringLiteral("h,  Parameter:") + hexByte(parameter) +
           QLatin1Char('h');
}

} // namespace

QString traceTimeStamp(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QLatin1Char('[') + QString::number(d.year()) + QLatin1Char('/') + twoDigits(d.month()) +
           QLatin1Char('/') + twoDigits(d.day()) + QString(6, QLatin1Char(' ')) + twoDigits(t.hour()) +
           QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second()) + QLatin1Char(':') +
           QString::number(t.msec()) + QLatin1Char(']');
}

QStringList dataRows(const uint8_t* bytes, int count, int indent) {
    // Callers pass a null pointer whenever their count is not positive, so both cases end here.
    if (count <= 0 || !bytes) return {QStringLiteral("Data(Hex):<No data>")};
    QStringList rows;
    // With count 20, rows start at 0 and 16. The first row holds 16 bytes with " - " after byte 7,
    // and the second holds 4 indented bytes with no " - ".
    for (int start = 0; start < count; start += kBytesPerRow) {
        QString row = start == 0 ? QStringLiteral("Data(Hex):") : QString(indent, QLatin1Char(' '));
        const int end = std::min(count, start + kBytesPerRow);
        for (int i = start; i < end; ++i) {
            row += hexByte(bytes[i]) + QLatin1Char(' ');
            // The eighth byte of a row; a row of exactly 8 bytes therefore ends with " - ".
            if (i - start == 7) row += QStringLiteral(" - ");
        }
        rows.append(row);
    }
    return rows;
}

QString sendLine(const std::vector<uint8_t>& image) {
    // For a 10-byte image this gives bytes 3..7 after "SD:".
    return QStringLiteral("SD:") + hexRun(image, 3, qsizetype(image.size()) - 3);
}

QString receiveLine(const Reply& reply) {
    return QStringLiteral("RD:") + hexRun(reply.body, 0, qsizetype(reply.body.size()) - 1);
}

QString separatorLine() { return QString(52, QLatin1Char('=')); }

QStringList commandPart(const std::vector<uint8_t>& image, const QDateTime& when) {
    QStringList out{commandHeader(), traceTimeStamp(when), codesLine(byteAt(image, 4), byteAt(image, 5))};
    // Data: image[6 .. n-3], before the two CRC places.
    const int count = int(image.size()) - 8;
    out += dataRows(count > 0 ? image.data() + 6 : nullptr, count, kCommandIndent);
    out.append(QString());
    return out;
}

QStringList replyPart(const Reply& reply, const QDateTime& when) {
    const std::vector<uint8_t>& body = reply.body;
    QStringList out{replyHeader(), traceTimeStamp(when),
                    reply.positive() ? QStringLiteral("Reply type=<Positive reply>")
                                     : QStringLiteral("Reply type=<Negative reply>"),
                    codesLine(reply.at(1), reply.at(2)) + QStringLiteral(" Status code:") + byteToChar(reply.at(3)) +
                        byteToChar(reply.at(4))};
    // The reply's data starts at body[5]; a body of 5 bytes or fewer shows the no-data line.
    const int count = int(body.size()) - 5;
    out += dataRows(count > 0 ? body.data() + 5 : nullptr, count, kReplyIndent);
    out.append(QString());
    return out;
}

QStringList timeoutPart(const QDateTime& when, int emptyLines) {
    QStringList out{replyHeader(), traceTimeStamp(when), QStringLiteral("Reply type='ReplyTimeout'"), QString(),
                    QStringLiteral("ExecuteCommand failed: 6h")};
    // The five fixed lines come first; `emptyLines` then adds the caller's trailing blank lines.
    for (int i = 0; i < emptyLines; ++i) out.append(QString());
    return out;
}

QStringList userStopPart(const QDateTime& when) {
    return {replyHeader(), traceTimeStamp(when), QStringLiteral("Reply type='User Stop'"), QString(), QString()};
}

} // namespace z60app::script
