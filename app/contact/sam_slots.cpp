/*
 * Maps the exact slot names "SAM 1" to "SAM 14" onto slot bytes 30h upward by linear search.
 */
#include "contact/sam_slots.h"

namespace z60app {

namespace {
constexpr int kSamSlots = 14;
} // namespace

std::optional<uint8_t> samSlotByte(const QString& text) {
    for (int n = 1; n <= kSamSlots; ++n)
        if (text == QStringLiteral("SAM %1").arg(n)) return uint8_t(0x30 + n - 1);
    return std::nullopt;
}

} // namespace z60app
