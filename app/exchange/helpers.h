// CRC-16 of command frames, hexadecimal and binary text helpers, the
// characters of bytes, and the millisecond wait. Binary texts are "0"/"1",
// most significant bit first; hexadecimal digits are 0-9 and the capitals A-F.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app {

// Blocks for at least `ms` milliseconds of the clock's tick (no window
// events run meanwhile). Zero or negative returns at once.
void Delay(int32_t ms);

// Characters and bytes: every conversion of typed or loaded text to bytes
// and back goes through here. The code page is 1252; its five unassigned
// bytes 81h, 8Dh, 8Fh, 90h and 9Dh stand for the control characters
// U+0081, U+008D, U+008F, U+0090 and U+009D, so every byte has exactly one
// character and back. Byte 00h is U+0000 (typed text never holds it; it
// comes only from bytes). A character outside the code page has no byte:
// the caller refuses such a text with its data-error box.
std::optional<uint8_t> charToByte(QChar c);
QChar byteToChar(uint8_t b);
// All characters' bytes in order; nullopt when one has none.
std::optional<std::vector<uint8_t>> textToBytes(const QString& text);
QString bytesToText(const std::vector<uint8_t>& bytes);

// Blanks (spaces) removed at both ends; line ends and tabs are kept.
QString trimBlanks(const QString& text);

// The value of one hexadecimal digit of either case (0-9, A-F, a-f), or -1.
int hexDigitValue(QChar c);
inline bool isHexDigit(QChar c) { return hexDigitValue(c) >= 0; }

QString PadHexByte(const QString& text);   // "" -> "00", "A" -> "0A", 3+ chars -> ""
QString PadBinary8(const QString& text);   // zeros in front up to a multiple of 8
// Base-16 value; throws DataError on any character outside 0-9, A-F.
double HexToNumber(const QString& text);
int16_t CharToDigit(const QString& text);  // one char: 0-9, a-z/A-Z -> 10..35, else 0
QString ByteToBinary(uint8_t value);       // 8 characters
QString HexToBinary(const QString& text);  // 4 bits per valid digit, others skipped
QString BinaryToHex(const QString& text);  // zeros on the right; bad groups skipped

// CRC-16/XMODEM (polynomial 0x1021, initial 0).
int32_t CrcUpdateByte(int32_t crc, int value);
int32_t CrcOfBytes(const uint8_t* bytes, int count);
// Throws DataError when count exceeds the array.
int32_t CrcOfBytes(const std::vector<uint8_t>& bytes, int count);
int32_t ShiftLeft8(int32_t x);
int32_t ShiftRight8(int32_t x);
int32_t ShiftLeft1(int32_t x);

} // namespace z60app
