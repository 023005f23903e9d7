// Mechanics and housekeeping state of the simulated reader: entry modes,
// shutter and anti-fishing pin, LEDs, counters, identity, configuration and
// voltages. The card position itself is ReaderState::position.
#pragma once

#include "reader_model.h"

#include <array>
#include <optional>
#include <string>

namespace z60sim {

enum class EntryMode : uint8_t {
    All = '0',        // every card may enter from the front
    None = '1',       // front entry prohibited
    MagOnly = '2',    // magnetic cards only
    IcOnly = '3',     // IC cards only
};

struct MechanicsState {
    EntryMode entryMode = EntryMode::All;
    bool rearEntry = false;      // entry from the rear permitted ('2' '2')
    bool jitterEntry = false;    // vibrating card insertion
    bool pinFitted = true;       // the anti-fishing pin module is fitted
    bool pinAuto = false;        // the reader works the pin by itself
    bool pinInserted = false;    // pin state when worked on command
    uint8_t shutterType = 0x0E;  // 0 none, 0x0D 'D', 0x0E 'E', 0x0F 'F'
    std::array<uint8_t, 2> leds{{'0', '0'}};  // red, green: '0' off, '1' on, '2' flashing
    // Life counters: gate openings, passes over the magnetic head, IC operations.
    std::array<uint32_t, 3> life{{0, 0, 0}};
    uint32_t captured = 0;       // capture counter (two decimal digits)
    std::string serial = "Z60SIM000001";
    std::string cryptoVersion = "GM-SM4-V1.00";
    std::array<uint8_t, 10> config{{'Z', '6', '0', '1', 'H', 'R', 'H', 'E', '2', '0'}};
    uint8_t ebl = 3;             // Se3 bits 3-2: pre-head mode
    std::string supply = "+12050+05010";
};

// The mechanics state of a model (created with the model's commands).
MechanicsState& mechanics(ReaderModel& m);

// Whether a card offered at the front may enter under the current entry mode;
// a card that may not stays out of the reader.
bool cardEntryPermitted(ReaderModel& m, const Card& card);

// Handles the mechanics commands, for areas that share a command code with
// them (CM '2' carries the rear-entry permission PM '2'). nullopt: not a
// mechanics command.
std::optional<ReplyBody> mechanicsCommand(ReaderModel& m, const CommandBody& c);

void registerMechanicsCommands(ReaderModel& m);

} // namespace z60sim
