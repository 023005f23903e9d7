// Byte strings for the window tests: written as hexadecimal text, or counted.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace z60test {

using Bytes = std::vector<uint8_t>;

// "F2 00 08" -> F2h 00h 08h.
inline Bytes hex(const char* text) {
    Bytes out;
    for (const QString& b : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(uint8_t(b.toUInt(nullptr, 16)));
    return out;
}

// n bytes counting up from `from` (wrapping at FFh).
inline Bytes counting(int n, int from = 0) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(from + i));
    return b;
}

// Sixteen byte cells' texts, each a different byte.
inline const QStringList kSixteen = {"00", "11", "22", "33", "44", "55", "66", "77",
                                     "88", "99", "AA", "BB", "CC", "DD", "EE", "FF"};

} // namespace z60test
