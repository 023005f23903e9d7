// Script lines of the command-line window, free of widgets: one line of a
// script into a command frame image, the script text read line by line,
// empty lines dropped, and the repeat count read as a number.
//
// A line is 'C', the command code, the parameter code and the data, written
// as characters; "$" or a blank followed by two characters is one byte of
// value 16 * digit + digit (CharToDigit), followed by one last character it
// is that character's digit. Every other character is its byte in the
// program's code page.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app::script {

// Most bytes one line may give: 'C', command, parameter and the 1016 data
// bytes that the reader's 1024-byte frame leaves.
constexpr int kMaxLineBytes = 1019;

// ParseCommandText: the line (already trimmed by the caller) as a fresh
// frame image F2, L high, L low, the L bytes of the line, 00 00 (the CRC
// places); its size is the classic result + 2. nullopt when the line is
// invalid: a pair above 255, a character outside the code page, a "$" or
// blank as the last character, more than kMaxLineBytes bytes. The empty
// text gives F2 00 00 00 00.
std::optional<std::vector<uint8_t>> ParseCommandText(const QString& line);

// The script box's text split into its lines (CR LF, LF or CR ends a line),
// as the box counts them: an empty text is one empty line, and a text that
// ends with a line break has one more, empty, line.
QStringList scriptLines(const QString& text);
// GetTextBoxLine: line `index` of the text, without its line break; the
// empty text for a line past the last one (or a negative index).
QString GetTextBoxLine(const QString& text, int index);
// TextIfOkBtn_fun on plain text: the non-empty lines joined by CR LF, no CR
// LF after the last. A line of blanks stays.
QString TextIfOkBtn_fun(const QString& text);

// The repeat count box as a number, rounded down: blanks around, a sign,
// digits, an optional fraction. nullopt for anything else, or for a value
// outside the 32-bit signed range.
std::optional<int32_t> readRepeatCount(const QString& text);

} // namespace z60app::script
