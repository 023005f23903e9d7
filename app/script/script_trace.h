// The trace of a script run, free of widgets: the "SD:"/"RD:" lines of the
// monitor list and the Command/Reply blocks of the trace list, with their
// time stamps and data rows. Both command-line windows write these.
#pragma once

#include "exchange/command_window.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace z60app::script {

// A list holding more than this many lines is emptied when the next
// exchange starts.
constexpr int kTraceListCap = 500;

// "[2016/10/19      09:05:07:45]": four-digit year, two-digit month, day,
// hour (0-23), minute and second, milliseconds without leading zeros.
QString traceTimeStamp(const QDateTime& when);

// Data rows: two upper-case hex digits and a blank per byte, " - " after the
// 8th byte of a row, 16 bytes a row; the first row starts "Data(Hex):",
// later rows with `indent` blanks (7 command side, 10 reply side). No bytes:
// the one line "Data(Hex):<No data>".
QStringList dataRows(const uint8_t* bytes, int count, int indent);

// Monitor lines (lstResults of the main window's command-line window):
// "SD:" + image[3 .. n-3], "RD:" + the reply body, each byte as two hex
// digits and a blank; the separator of 52 "=".
QString sendLine(const std::vector<uint8_t>& image);
QString receiveLine(const Reply& reply);
QString separatorLine();

// Block lines 1-5: command header, time stamp, "Command:xxh,  Parameter:yyh",
// the data rows of image[6 .. n-3], an empty line.
QStringList commandPart(const std::vector<uint8_t>& image, const QDateTime& when);
// Block lines 6-11: reply header, time stamp, reply type, the command,
// parameter and status line, the data rows of the reply's data, an empty line.
QStringList replyPart(const Reply& reply, const QDateTime& when);
// Reply header, time stamp, "Reply type='ReplyTimeout'", an empty line,
// "ExecuteCommand failed: 6h", then `emptyLines` empty lines.
QStringList timeoutPart(const QDateTime& when, int emptyLines);
// Reply header, time stamp, "Reply type='User Stop'", two empty lines.
QStringList userStopPart(const QDateTime& when);

} // namespace z60app::script
