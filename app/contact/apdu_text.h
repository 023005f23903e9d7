// The texts of the CPU card and SAM dialogs without their widgets: a command
// APDU typed as hexadecimal text, reply data shown as hexadecimal text and
// the SAM slot names.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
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

// The slot byte of SimNo1's text: "SAM 1" .. "SAM 14" exactly (case and
// blanks as written) give 30h .. 3Dh; any other text names no slot.
std::optional<uint8_t> samSlotByte(const QString& text);

} // namespace z60app
