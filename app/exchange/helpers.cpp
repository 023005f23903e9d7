// CRC, text and code-page helpers.
#include "exchange/helpers.h"

#include "exchange/command_window.h"
#include "platform/platform.h"

namespace z60app {

// A zero or negative wait returns at once without touching the clock.
void Delay(int32_t ms) {
    if (ms <= 0) return;
    clock().delayMs(ms);
}

namespace {
// Characters of bytes 80h to 9Fh; the rest is the byte's own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80h
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88h
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90h
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98h
};
} // namespace

// Bytes 80h to 9Fh are mapped through kHighControls; every other byte becomes the character of the
// same code.
QChar byteToChar(uint8_t b) {
    return QChar(b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t(b));
}

// This reverses byteToChar: a character below 80h or in A0h to FFh is its own byte, and one found
// in the table gives 80h plus its index. Anything else has no byte.
std::optional<uint8_t> charToByte(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return uint8_t(u);
    for (uint8_t i = 0; i < 32; ++i)
        if (kHighControls[i] == u) return uint8_t(0x80 + i);
    return std::nullopt;
}

// One character without a byte rejects the whole text, so no partial conversion is returned.
std::optional<std::vector<uint8_t>> textToBytes(const QString& text) {
    std::vector<uint8_t> out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        const auto b = charToByte(c);
        if (!b) return std::nullopt;
        out.push_back(*b);
    }
    return out;
}

QString bytesToText(const std::vector<uint8_t>& bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (uint8_t b : bytes) out += byteToChar(b);
    return out;
}

// Only spaces are trimmed; tabs and line ends stay.
QString trimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

// Left-pads to two characters: "" gives "00" and "A" gives "0A". A longer text gives a null
// string, and the characters are not checked.
QString PadHexByte(const QString& text) {
    switch (text.size()) {
    case 0: return QStringLiteral("00");
    case 1: return QLatin1Char('0') + text;
    case 2: return text;
    default: return QString();
    }
}

// Left-pads with zeros to the next multiple of 8: "101" gives "00000101", and an empty text stays
// empty.
QString PadBinary8(const QString& text) {
    const qsizetype rest = text.size() % 8;
    if (rest == 0) return text;
    return QString(8 - rest, QLatin1Char('0')) + text;
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

double HexToNumber(const QString& text) {
    double value = 0;
    for (QChar c : text) {
        // Lower-case digits are refused here even though hexDigitValue accepts them: "1f" throws
        // DataError, while "1F" gives 31. An empty text gives 0.
        const int d = c.isLower() ? -1 : hexDigitValue(c);
        if (d < 0) throw DataError{};
        value = value * 16 + d;
    }
    return value;
}

int16_t CharToDigit(const QString& text) {
    if (text.size() != 1) return 0;
    const char16_t u = text[0].unicode();
    if (u >= '0' && u <= '9') return int16_t(u - '0');
    // Any single letter counts as a digit from 10 up, so 'z' gives 35; an empty, longer or other
    // text gives 0.
    if (u >= 'a' && u <= 'z') return int16_t(u - 'a' + 10);
    if (u >= 'A' && u <= 'Z') return int16_t(u - 'A' + 10);
    return 0;
}

QString ByteToBinary(uint8_t value) {
    QString s(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        if (value & (0x80 >> i)) s[i] = QLatin1Char('1');
    return s;
}

QString HexToBinary(const QString& text) {
    QString out;
    out.reserve(text.size() * 4);
    for (QChar c : text) {
        const int d = c.isLower() ? -1 : hexDigitValue(c);
        // Unlike HexToNumber, characters that are not upper-case hex digits are skipped without an
        // error: "A?1" gives "10100001".
        if (d < 0) continue;
        // ByteToBinary of a digit value gives "0000" plus four bits, and mid(4) keeps those four.
        out += ByteToBinary(uint8_t(d)).mid(4);
    }
    return out;
}

QString BinaryToHex(const QString& text) {
    QString bits = text;
    // Pads with zeros on the right: "1" becomes "1000" and gives "8". A group holding anything but
    // 0 or 1 is dropped from the output.
    if (bits.size() % 4) bits += QString(4 - bits.size() % 4, QLatin1Char('0'));
    QString out;
    for (qsizetype i = 0; i < bits.size(); i += 4) {
        int v = 0;
        bool ok = true;
        for (qsizetype j = i; j < i + 4; ++j) {
            const QChar c = bits[j];
            if (c == QLatin1Char('1')) v = v * 2 + 1;
            else if (c == QLatin1Char('0')) v = v * 2;
            else { ok = false; break; }
        }
        if (ok) out += QChar(QLatin1Char("0123456789ABCDEF"[v]));
    }
    return out;
}

// This is one byte of a CRC-16 with polynomial 1021h, most significant bit first. The byte is
// moved to the top of a 16-bit word, and both it and the register are masked to 16 bits at every
// shift.
int32_t CrcUpdateByte(int32_t crc, int value) {
    uint32_t c = (uint32_t(value) << 8) & 0xFFFF;
    uint32_t r = uint32_t(crc) & 0xFFFF;
    for (int i = 0; i < 8; ++i) {
        if ((r ^ c) & 0x8000) r = ((r << 1) & 0xFFFF) ^ 0x1021;
        else r = (r << 1) & 0xFFFF;
        c = (c << 1) & 0xFFFF;
    }
    return int32_t(r);
}

int32_t CrcOfBytes(const uint8_t* bytes, int count) {
    // The CRC starts at 0, so no bytes give a CRC of 0.
    int32_t crc = 0;
    for (int i = 0; i < count; ++i) crc = CrcUpdateByte(crc, bytes[i]);
    return crc;
}

int32_t CrcOfBytes(const std::vector<uint8_t>& bytes, int count) {
    // Asking for more bytes than the vector holds throws DataError instead of reading past its
    // end.
    if (count > int(bytes.size())) throw DataError{};
    return CrcOfBytes(bytes.data(), count);
}

// A zero or negative input gives 0. ShiftLeft8 keeps only the low byte, so 1234h gives 3400h;
// ShiftLeft1 wraps at 16 bits, so 8001h gives 2.
int32_t ShiftLeft8(int32_t x) { return x <= 0 ? 0 : (x % 256) * 256; }
int32_t ShiftRight8(int32_t x) { return x <= 0 ? 0 : x / 256; }
int32_t ShiftLeft1(int32_t x) { return x <= 0 ? 0 : int32_t((int64_t(x) * 2) % 65536); }

} // namespace z60app
