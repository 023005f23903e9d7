// The SLE4442 memory card.
#include "cards/sle4442.h"

#include <algorithm>

namespace z60sim {

namespace {
constexpr uint8_t kRead = 0xB0, kWrite = 0xD0, kVerify = 0x20;
} // namespace

Sle4442::Sle4442() : PscGuardedChip(0x00, kFullCounter) {
    security_ = {kFullCounter, kFactoryPsc[0], kFactoryPsc[1], kFactoryPsc[2]};
    memory_.fill(0xFF);
    const uint8_t head[] = {0xA2, 0x13, 0x10, 0x91};
    std::copy(std::begin(head), std::end(head), memory_.begin());
    protection_ = {0xF0, 0xFF, 0xFF, 0xFF};
}

std::array<uint8_t, 4> Sle4442::securityMemory() const {
    // Until the PSC is verified the card shows its error counter only.
    if (!session_.verified) return {security_[0], 0, 0, 0};
    return security_;
}

ResponseApdu Sle4442::apdu(const MemoryApdu& a) {
    if (a.cla != 0x00) return ResponseApdu::status(sw::kClaNotSupported);
    switch (a.ins) {
    case kRead:
        if (!inRange(a.p1, a.p2, a.p3, false)) return ResponseApdu::status(sw::kWrongParameters);
        if (!a.data.empty()) return ResponseApdu::status(sw::kWrongLength);
        return read(a.p1, a.p2, a.p3);
    case kWrite:
        if (!inRange(a.p1, a.p2, a.p3, true)) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != a.data.size()) return ResponseApdu::status(sw::kWrongLength);
        return write(a.p1, a.p2, a.data);
    case kVerify:
        if (a.p1 != 0x03 || a.p2 != 0x01) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != 3 || a.data.size() != 3) return ResponseApdu::status(sw::kWrongLength);
        return verify({a.data[0], a.data[1], a.data[2]});
    default: return ResponseApdu::status(sw::kInsNotSupported);
    }
}

bool Sle4442::inRange(uint8_t area, uint8_t address, size_t length, bool writing) {
    const size_t end = size_t(address) + length;
    switch (area) {
    case Main: return end <= kMemory;
    case Protection: return end <= 4;
    // The PSC bytes 01-03 are written; the error counter only by verification.
    case Security: return end <= 4 && !(writing && address == 0);
    default: return false;
    }
}

ResponseApdu Sle4442::read(uint8_t area, uint8_t address, uint8_t length) const {
    if (!inRange(area, address, length, false)) return ResponseApdu::status(sw::kWrongParameters);
    if (length == 0) return ResponseApdu::status(sw::kWrongLength);
    // The protection bits read as 4 bytes, byte j bit i for address 8j+i.
    const std::array<uint8_t, 4> small = area == Protection ? protection_ : securityMemory();
    const uint8_t* from = area == Main ? memory_.data() : small.data();
    return ResponseApdu::ok({from + address, from + address + length});
}

ResponseApdu Sle4442::write(uint8_t area, uint8_t address, const std::vector<uint8_t>& data) {
    if (!inRange(area, address, data.size(), true)) return ResponseApdu::status(sw::kWrongParameters);
    if (data.empty()) return ResponseApdu::status(sw::kWrongLength);
    if (!session_.verified) return ResponseApdu::status(sw::kExecuteError);
    switch (area) {
    case Main: {
        bool everyByteTook = true;
        for (size_t i = 0; i < data.size(); ++i) {
            uint8_t& byte = memory_[address + i];
            if (writable(address + i)) byte = data[i];
            everyByteTook = everyByteTook && byte == data[i];
        }
        return writeOutcome(everyByteTook);
    }
    case Protection:
        // The reader's choice, not the data sheet's: the data are a mask of bits to clear, not bytes compared with memory.
        for (size_t i = 0; i < data.size(); ++i) protection_[address + i] &= data[i];  // one way: bits only clear
        break;
    default:
        std::copy(data.begin(), data.end(), security_.begin() + address);
        break;
    }
    return ResponseApdu::ok({});
}

} // namespace z60sim
