/*
 * Converts typed hexadecimal APDU text to bytes, and bytes back to upper-case hexadecimal text.
 */
#include "exchange/apdu_text.h"

#include "exchange/helpers.h"

namespace z60app {

ApduText parseApduText(const QString& text) {
    ApduText out;
    if (text.size() % 2 != 0) {
        out.fault = ApduText::Fault::OddLength;
        return out;
    }
    const qsizetype k = text.size() / 2;
    // This check comes before any digit is read: 506 characters give BadText even when every pair
    // is valid.
    if (k > kMaxApduBytes) {
        out.fault = ApduText::Fault::BadText;
        return out;
    }
    out.bytes.reserve(size_t(k));
    for (qsizetype j = 0; j < k; ++j) {
        const int high = hexDigitValue(text.at(2 * j));
        const int low = hexDigitValue(text.at(2 * j + 1));
        if (high < 0 || low < 0) {
            // No partial APDU is kept: "0A0G" gives BadText with bytes empty.
            out.bytes.clear();
            out.fault = ApduText::Fault::BadText;
            return out;
        }
        out.bytes.push_back(uint8_t(high * 16 + low));
    }
    return out;
}

QString hexRun(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(qsizetype(bytes.size() * 2));
    for (uint8_t b : bytes) {
        // The high nibble comes first: 3Bh gives '3' then 'B'.
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0x0F]);
    }
    return out;
}

} // namespace z60app
