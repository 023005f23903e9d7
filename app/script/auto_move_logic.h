// The IC auto-move test's plain parts, free of widgets: the seven step
// frames and the initialize, how a step's exchange is judged, the count and
// hold boxes read as numbers, and the error-rate text.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app::automove {

// The cycle's reader commands, in cycle order.
enum class Step {
    Eject,            // '3' '0'
    Retrieve,         // '4' '0'
    MoveToIcContact,  // 40h '0'
    ColdResetIso,     // 'I' '0' '3'
    GetChallenge,     // 'I' '9' 00 84 00 00 08
    DeactivateCpu,    // 'I' '1'
    ReleaseIcContact, // 40h '2'
};

// The step's frame image (F2 00 LEN 'C' CM PM data 00 00).
std::vector<uint8_t> stepFrame(Step step);
// The initialize '0' '4' with its eleven data characters "32400000001".
std::vector<uint8_t> initializeFrame();

// How one exchange of the cycle ended.
enum class Outcome {
    Positive,  // a reply whose first byte is 'P'
    Refused,   // a reply whose first byte is anything else ('N' or neither)
    NoReply,   // refused by the gate, or no reply (time-out, line error)
};
Outcome judge(int rc, const Reply& reply);

// A count or hold text as a number: a decimal number in the C locale (an
// optional sign, digits with an optional fraction, an optional exponent),
// blanks around it allowed, taken to the nearest whole number with halves
// to the even one. nullopt when the text is no such number or the rounded
// value falls outside the 32-bit signed range.
std::optional<int32_t> wholeNumber(const QString& text);
// The count box at Start: a number as above whose value is at least 1.
std::optional<int32_t> testTarget(const QString& text);

// Text2(2): errors / tested × 100 in the shortest form with up to 15
// significant digits, then "%" ("0%", "50%", "33.3333333333333%").
QString errorRateText(int32_t errors, int32_t tested);

} // namespace z60app::automove
