// The SAM dialog's slot names and the slot byte each one selects.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace z60app {

// The slot byte of SimNo1's text: "SAM 1" .. "SAM 14" exactly (case and
// blanks as written) give 30h .. 3Dh; any other text names no slot.
std::optional<uint8_t> samSlotByte(const QString& text);

} // namespace z60app
