// A card in (or offered to) the simulated reader: what kind of card the
// operator took and the chips it carries.
#pragma once

#include "cards/chip_slot.h"
#include "cards/contact_chip.h"
#include "cards/magnetic_stripe.h"
#include "cards/rf_chip.h"

#include <optional>

namespace z60sim {

enum class CardKind { None, MagStripe, ContactIc, Rf, Combo, Blank };

struct Card {
    CardKind kind = CardKind::None;
    std::optional<MagneticStripe> stripe;  // none: the card has no magnetic stripe
    ChipSlot<ContactChip> contact;         // the chip reached at the IC station
    ChipSlot<RfChip> rf;                   // the chip reached at the RF station
};

} // namespace z60sim
