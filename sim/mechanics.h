// Mechanics and housekeeping commands of the simulated reader: status and
// sensors, initialize, card movement and entry modes, shutter and
// anti-fishing pin, LEDs, counters, identity, configuration and voltages.
// Their state is the reader's own (ReaderState), the card position included.
#pragma once

#include "reader_model.h"

namespace z60sim {

// ST0 of every reply: '0' no card in the reader, '1' card at the entrance,
// '2' card inside.
uint8_t positionCode(CardPosition p);

// Moves the card to `to` and counts what the move does to the reader (gate
// openings, passes over the head, IC operations).
void moveCard(ReaderState& s, CardPosition to);

// Whether a card offered at the front may enter under the current entry mode;
// a card that may not stays out of the reader.
bool cardEntryPermitted(const ReaderState& s, const Card& card);

void registerMechanicsCommands(ReaderModel& m);

} // namespace z60sim
