// CRC-16 of command frames, hexadecimal and binary text helpers, and the
// millisecond wait. Binary texts are "0"/"1", most significant bit first;
// hexadecimal digits are 0-9 and the capitals A-F.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace z60app {

// Blocks for at least `ms` milliseconds of the clock's tick (no window
// events run meanwhile). Zero or negative returns at once.
void Delay(int32_t ms);

// Blanks (spaces) removed at both ends; line ends and tabs are kept.
QString trimBlanks(const QString& text);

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
