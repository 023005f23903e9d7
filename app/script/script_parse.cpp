// Script lines into frame images, the script box's lines, the repeat count.
#include "script/script_parse.h"

#include "exchange/helpers.h"

#include <algorithm>
#include <limits>

namespace z60app::script {

namespace {

bool isBlankOrDollar(QChar c) { return c == QLatin1Char('$') || c == QLatin1Char(' '); }

int digitOf(QChar c) { return CharToDigit(QString(c)); }

} // namespace

std::optional<std::vector<uint8_t>> ParseCommandText(const QString& line) {
    // Every character must have its byte, also those that only stand as
    // digits of a pair: a line that cannot be written in the code page is
    // refused as a whole.
    for (QChar c : line)
        if (!charToByte(c)) return std::nullopt;

    std::vector<uint8_t> body;
    body.reserve(size_t(line.size()));
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line.at(i);
        if (isBlankOrDollar(c)) {
            const qsizetype rest = n - i - 1;
            if (rest >= 2) {
                const int value = 16 * digitOf(line.at(i + 1)) + digitOf(line.at(i + 2));
                if (value > 255) return std::nullopt;
                body.push_back(uint8_t(value));
                i += 3;
            } else if (rest == 1) {
                body.push_back(uint8_t(digitOf(line.at(i + 1))));
                i += 2;
            } else {
                return std::nullopt;   // a "$" (or blank) with nothing after it
            }
        } else {
            body.push_back(*charToByte(c));
            ++i;
        }
        if (int(body.size()) > kMaxLineBytes) return std::nullopt;
    }

    const size_t len = body.size();
    std::vector<uint8_t> image;
    image.reserve(len + 5);
    image.push_back(0xF2);
    image.push_back(uint8_t(len >> 8));
    image.push_back(uint8_t(len & 0xFF));
    image.insert(image.end(), body.begin(), body.end());
    image.push_back(0);
    image.push_back(0);
    return image;
}

QStringList scriptLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

QString GetTextBoxLine(const QString& text, int index) {
    if (index < 0) return QString();
    const QStringList lines = scriptLines(text);
    return index < lines.size() ? lines.at(index) : QString();
}

QString TextIfOkBtn_fun(const QString& text) {
    QStringList kept;
    for (const QString& line : scriptLines(text))
        if (!line.isEmpty()) kept.append(line);
    return kept.join(QStringLiteral("\r\n"));
}

std::optional<int32_t> readRepeatCount(const QString& text) {
    const QString t = trimBlanks(text);
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    auto isDigit = [&](qsizetype k) { return k < n && t.at(k) >= QLatin1Char('0') && t.at(k) <= QLatin1Char('9'); };

    // The whole part, kept exactly while it can still fit 32 bits.
    constexpr int64_t kCeiling = int64_t(std::numeric_limits<int32_t>::max()) + 2;
    int64_t whole = 0;
    int digits = 0;
    for (; isDigit(i); ++i, ++digits)
        whole = std::min(kCeiling, whole * 10 + (t.at(i).unicode() - '0'));
    bool fraction = false;
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        for (; isDigit(i); ++i, ++digits)
            if (t.at(i) != QLatin1Char('0')) fraction = true;
    }
    if (digits == 0 || i != n) return std::nullopt;

    // Rounded down: a negative value with a fraction goes one further from 0.
    const int64_t value = negative ? -whole - (fraction ? 1 : 0) : whole;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

} // namespace z60app::script
