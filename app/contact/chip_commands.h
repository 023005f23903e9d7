// The commands of the 24Cxx and AT88SC1608 panels without widgets: their
// MemoryCardApdu frames, the codes their lists give and the 24Cxx state
// box. The panels convert the boxes and hand the bytes over.
#pragma once

#include "contact/memory_card.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace z60app {

// 24Cxx ('U'): power, state and the MemoryCardApdu of read and write (CLA 00h).
namespace at24 {
constexpr uint8_t kCommand = 'U';
enum class Width : uint8_t { One = '1', Two = '2' };
// 'U' '0' with the data '0' W.
std::vector<uint8_t> powerOnData(Width width);
constexpr uint8_t kPowerOn = '0', kPowerOff = '1', kState = '2', kApdu = '3';
// AH is 00h in one-byte mode whatever `high` holds.
MemoryCardApdu read(Width width, uint8_t high, uint8_t low, uint8_t length);
MemoryCardApdu write(Width width, uint8_t high, uint8_t low, uint8_t length, const std::vector<uint8_t>& data);
// prefix, the eight digits of the state byte and ")", then the address
// width (bit 4), the supply voltage (bit 1) and the supply (bit 0), one to
// a line.
QString stateText(const QString& prefix, uint8_t state);
} // namespace at24

// AT88SC1608 (91h): the reset '0' '4'; everything else '3' with CLA 04h.
namespace at88sc1608 {
constexpr uint8_t kCommand = 0x91;
constexpr uint8_t kReset = '0', kApdu = '3';
inline const std::vector<uint8_t> kResetData{'4'};
// The zone list's code: '0'..'8' for items 0..8, 00h with no item chosen (-1).
uint8_t zoneCode(int item);
// The password list's code: 30h + (zone - 1) for the read passwords (items
// 0..7), 40h + (zone - 1) for the write passwords (items 8..15), else 00h.
uint8_t passwordCode(int item);
MemoryCardApdu readZone(uint8_t zone, uint8_t address, uint8_t length);
MemoryCardApdu writeZone(uint8_t zone, uint8_t address, uint8_t length, const std::vector<uint8_t>& data);
MemoryCardApdu readFuses();                                         // B1 00 00 03
MemoryCardApdu blowFuse();                                          // D1 00 00 00
MemoryCardApdu verifyPassword(uint8_t code, const std::vector<uint8_t>& password);   // 20 P1 00 03
MemoryCardApdu verifyAuthentication(const std::vector<uint8_t>& key);             // 21 00 00 08
MemoryCardApdu initAuthentication(const std::vector<uint8_t>& key);               // D2 00 00 08
} // namespace at88sc1608

// The AT45D041 reset of the main window: 91h '0' '3'.
namespace at45d041 {
inline const std::vector<uint8_t> kResetData{'3'};
} // namespace at45d041

// The AT88SC102 zone options: what each member of ATC102A4area writes into
// its group's range label (index into At88sc102Profile::rangeTexts) and
// start box. Members 0..4 (password kinds) write nothing.
namespace at88sc102 {
struct ZoneChoice {
    bool erasingGroup = false;   // members 8..10: the erase frame's label and box
    int range = -1;              // -1: the member writes nothing
    const char* start = "";
};
ZoneChoice zoneChoice(int member);
} // namespace at88sc102

} // namespace z60app
