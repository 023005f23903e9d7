// The APDU text rule of every APDU box (the contact CPU card and SAM dialogs,
// the RF Type A/B page): a command APDU typed as hexadecimal text, and reply
// data shown as hexadecimal text.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace z60app {

// The most APDU bytes one command carries: the frame's length byte counts
// them plus 3 and holds at most FFh.
inline constexpr int kMaxApduBytes = 252;

struct ApduText {
    enum class Fault {
        None,
        OddLength,   // refused before anything else; the handler ends at once
        BadText,     // a pair that is not two hexadecimal digits, or more than kMaxApduBytes
    };
    Fault fault = Fault::None;
    std::vector<uint8_t> bytes;   // the APDU when fault is None
};

// Each pair of characters is one byte: exactly two hexadecimal digits,
// either case; blanks are characters like any other (a pair "0 " is no byte).
// An empty text is an APDU of no bytes.
ApduText parseApduText(const QString& text);

// Bytes as two upper-case hexadecimal digits each, without separators
// (3Bh 05h 90h -> "3B0590").
QString hexRun(const std::vector<uint8_t>& bytes);

} // namespace z60app
