/*
 * Builds a Type A chip's ATQA, taking its size bits from the UID length.
 */
#include "cards/rf_chip.h"

#include <stdexcept>

namespace z60sim {

namespace {

uint16_t sizeBits(size_t uidLength) {
    switch (uidLength) {
    case 4: return 0x00;
    case 7: return 0x40;
    case 10: return 0x80;
    default: throw std::invalid_argument("a Type A UID has 4, 7 or 10 bytes");
    }
}

} // namespace

// Bits 7-6 of the base are replaced: base 0x0004 with a 7-byte UID gives 0x0044.
TypeAChip::TypeAChip(std::vector<uint8_t> uid, uint16_t atqaBase, uint8_t sak)
    : uid_(std::move(uid)), atqa_(uint16_t((atqaBase & ~0xC0) | sizeBits(uid_.size()))), sak_(sak) {}

} // namespace z60sim
