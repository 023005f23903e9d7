// The attempt counter of a secret, as the memory chips keep it in one of
// their bytes (the SLE4442's and SLE4428's error counter, the AT88SC1608's
// password and authentication attempts counters): one set bit per try left.
// A wrong try clears the highest set bit; a right one restores every try,
// unless none was left. The answer that empties the counter says so.
#pragma once

#include "cards/chip_apdu.h"

#include <bit>
#include <cstdint>

namespace z60sim {

class AttemptCounter {
public:
    // `bits`: the chip's counter byte; `full` what a right try sets it to.
    AttemptCounter(uint8_t full, uint8_t& bits) : full_(full), bits_(bits) {}

    static int triesLeft(uint8_t bits) { return std::popcount(bits); }

    // A try whose comparison gave `right`; sets `verified` to the outcome.
    // 9000 right, 6F01 wrong with tries left, 6F02 for the try that empties
    // the counter and for any try once it is empty.
    ResponseApdu present(bool right, bool& verified) {
        verified = false;
        if (bits_ == 0) return ResponseApdu::status(sw::kPasswordLocked);
        if (right) {
            bits_ = full_;
            verified = true;
            return ResponseApdu::ok({});
        }
        bits_ &= uint8_t(~std::bit_floor(bits_));
        return ResponseApdu::status(bits_ == 0 ? sw::kPasswordLocked : sw::kPasswordWrong);
    }

private:
    uint8_t full_;
    uint8_t& bits_;
};

} // namespace z60sim
