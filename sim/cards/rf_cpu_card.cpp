#include "cards/rf_cpu_card.h"

#include "cards/cpu_card.h"

namespace z60sim {

namespace {

// Challenges differ from card to card.
uint32_t seedOf(const std::vector<uint8_t>& uid, uint32_t kind) {
    uint32_t seed = kind;
    for (uint8_t b : uid) seed = seed * 31 + b;
    return seed;
}

} // namespace

RfCpuCard::RfCpuCard(uint32_t challengeSeed) : engine_(Protocol::T1, CpuCard::files(), challengeSeed) {}

TypeACpuCard::TypeACpuCard(std::vector<uint8_t> uid)
    : TypeAChip(uid, 0x0008, 0x20), RfCpuCard(seedOf(uid, 0xA)),
      // TL; T0: TA, TB, TC follow, frames up to 256 bytes; TA: the same bit
      // rate both ways; TB: FWI 7, SFGI 1; TC: CID supported; the historical bytes.
      ats_{0x08, 0x78, 0x80, 0x71, 0x02, 'Z', '6', '0'} {}

TypeBCpuCard::TypeBCpuCard(const Pupi& pupi) : RfCpuCard(seedOf({pupi.begin(), pupi.end()}, 0xB)), pupi_(pupi.begin(), pupi.end()) {}

std::vector<uint8_t> TypeBCpuCard::atqb() const {
    // No application data; protocol info: one bit rate, frames up to 256
    // bytes compliant with ISO/IEC 14443-4, FWI 7, CID supported.
    return {0x50, pupi_[0], pupi_[1], pupi_[2], pupi_[3], 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x71};
}

} // namespace z60sim
