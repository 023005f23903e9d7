// Core commands of the simulated reader: the reader status C '1' '1'.
#include "reader_model.h"

namespace z60sim {

namespace {

// Sensor byte of the status reply: bit 4 SW1 (card at the slot), bit 3 SW2
// (shutter open / card beneath the shutter), bits 2..0 PD1..PD3.
uint8_t sensorBits(CardPosition p) {
    switch (p) {
    case CardPosition::Entrance: return 0x1C;  // SW1, SW2, PD1
    case CardPosition::Inside: return 0x07;    // PD1, PD2, PD3
    case CardPosition::IcStation:
    case CardPosition::RfStation: return 0x06; // PD2, PD3
    case CardPosition::Rear: return 0x01;      // PD3
    default: return 0x00;
    }
}

// ST0: '0' no card, '1' card at the entrance, '2' card inside.
uint8_t positionCode(CardPosition p) {
    switch (p) {
    case CardPosition::None:
    case CardPosition::Captured: return '0';
    case CardPosition::Entrance: return '1';
    default: return '2';
    }
}

} // namespace

void registerCoreCommands(ReaderModel& m) {
    m.registerCommand('1', [](ReaderModel& r, const CommandBody& c) {
        if (c.pm == '1')
            return ReplyBody::ok(c, {sensorBits(r.state.position)}, '0', positionCode(r.state.position));
        return ReplyBody::negative(c, "01");
    });
}

} // namespace z60sim
