// EEPROM parameter commands: A0h '0' reads and A0h '1' writes the 32-byte
// parameter block, always whole (address 00h, length 20h). The reader stores
// what it is given without judging it; the block takes effect at the next
// initialize (cmd_mechanics.cpp). The state is ReaderState::eeprom.
#include "mechanics.h"

#include <algorithm>

namespace z60sim {

namespace {

constexpr uint8_t kEeprom = 0xA0;
// Extra bytes of a read made long by the test knob: erased EEPROM past the block.
constexpr uint8_t kErased = 0xFF;

ReplyBody eepromReply(const ReaderState& s, const CommandBody& c, std::vector<uint8_t> data = {}) {
    return ReplyBody::ok(c, std::move(data), '0', positionCode(s.position));
}

// The data begins with address 00h and length 20h, followed by `count` bytes.
bool wholeBlock(const CommandBody& c, size_t count) {
    return c.data.size() == 2 + count && c.data[0] == 0x00 && c.data[1] == EepromParameters::kSize;
}

// A0h '0' 00h 20h: the stored block.
ReplyBody readBlock(ReaderModel& m, const CommandBody& c) {
    if (!wholeBlock(c, 0)) return ReplyBody::negative(c, "04");
    auto& ee = m.state.eeprom;
    std::vector<uint8_t> data(ee.stored.begin(), ee.stored.end());
    data.resize(ee.nextReadLength.value_or(EepromParameters::kSize), kErased);
    ee.nextReadLength.reset();
    return eepromReply(m.state, c, std::move(data));
}

// A0h '1' 00h 20h and the 32 bytes: stored as they come.
ReplyBody writeBlock(ReaderModel& m, const CommandBody& c) {
    if (!wholeBlock(c, EepromParameters::kSize)) return ReplyBody::negative(c, "04");
    std::copy(c.data.begin() + 2, c.data.end(), m.state.eeprom.stored.begin());
    return eepromReply(m.state, c);
}

} // namespace

void registerEepromCommands(ReaderModel& m) {
    m.registerCommand(kEeprom, '0', readBlock);
    m.registerCommand(kEeprom, '1', writeBlock);
}

} // namespace z60sim
