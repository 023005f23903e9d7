/*
 * Reset powers the card, and its answer is one fixed status byte.
 */
#include "cards/at45d041.h"

namespace z60sim {

std::vector<uint8_t> At45d041::reset() {
    powered_ = true;
    return {kStatus};
}

} // namespace z60sim
