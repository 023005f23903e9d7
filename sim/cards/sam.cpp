#include "cards/sam.h"

#include <string>

namespace z60sim {

namespace {

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// Two decimal digits of n.
std::string twoDigits(int n) { return {char('0' + n / 10 % 10), char('0' + n % 10)}; }

CardFiles samFiles(int number) {
    // 24 bytes, as the CPU card's, so the same GET RESPONSE follows: the
    // identifier, then the SAM's serial number as discretionary data.
    CardFiles f;
    f.byId[0x3F00] = tlv(0x6F, [&] {
        std::vector<uint8_t> v = tlv(0x83, {0x3F, 0x00});
        const std::vector<uint8_t> a5 = tlv(0xA5, tlv(0x53, text("Z60SAMSN0000" + twoDigits(number))));
        v.insert(v.end(), a5.begin(), a5.end());
        return v;
    }());
    return f;
}

} // namespace

Sam::Sam(Protocol protocol, int number)
    : IsoChip(protocol,
              buildAtr(protocol, std::nullopt,
                       text(std::string("Z60SAM") + (protocol == Protocol::T1 ? "T1" : "T0") + twoDigits(number))),
              samFiles(number), 0x5A00u + uint32_t(number), false) {}

SamSlots::SamSlots() { slots_[0].emplace(Protocol::T0, 1); }

std::optional<int> SamSlots::slotForByte(uint8_t b) {
    if (b < 0x30 || b >= 0x30 + kSlots) return std::nullopt;
    return b - 0x30 + 1;
}

bool SamSlots::select(int n) {
    if (n < 1 || n > kSlots || !slot(n)) return false;
    selected_ = n;
    return true;
}

void SamSlots::powerOffAll() {
    for (auto& s : slots_)
        if (s) s->powerOff();
}

} // namespace z60sim
