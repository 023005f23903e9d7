// The SLE4428 memory card.
#include "cards/sle4428.h"

#include <algorithm>

namespace z60sim {

namespace {
constexpr uint8_t kRead = 0xB0, kWrite = 0xD0, kVerify = 0x20, kChange = 0x24;
} // namespace

// The error counter at 3FDh starts full and the PSC starts at its factory value. All protection
// bits start at 1, so every byte is writable.
Sle4428::Sle4428() : PscGuardedChip(0x02, kFullCounter) {
    memory_.fill(0xFF);
    memory_[kCounterAt] = kFullCounter;
    std::copy(kFactoryPsc.begin(), kFactoryPsc.end(), memory_.begin() + kPscAt);
    protection_.fill(0xFF);
}

ResponseApdu Sle4428::apdu(const MemoryApdu& a) {
    if (a.cla != 0x00) return ResponseApdu::status(sw::kClaNotSupported);
    // The address is the low nibble of P1 times 256 plus P2. For example, P1 02h and P2 10h give
    // 210h, and so does a write with P1 12h, because the mode nibble is masked off.
    const size_t address = size_t(a.p1 & 0x0F) * 256 + a.p2;
    switch (a.ins) {
    case kRead:
        // P1 00-03 the high address digit of the main memory; 10 the protection bits.
        if (a.p1 == kProtectionArea) {
            // For the protection area, P2 is a byte offset into the 128 protection bytes rather
            // than a memory address.
            if (size_t(a.p2) + a.p3 > kProtectionBytes) return ResponseApdu::status(sw::kWrongParameters);
        } else if (a.p1 > 0x03 || address + a.p3 > kMemory) {
            return ResponseApdu::status(sw::kWrongParameters);
        }
        if (!a.data.empty()) return ResponseApdu::status(sw::kWrongLength);
        return a.p1 == kProtectionArea ? readProtection(a.p2, a.p3) : readMain(address, a.p3);
    case kWrite:
        // P1: the mode in the high nibble, the high address digit in the low one.
        if ((a.p1 >> 4) > 2 || (a.p1 & 0x0F) > 3 || address + a.p3 > kMemory) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != a.data.size()) return ResponseApdu::status(sw::kWrongLength);
        return write(WriteMode(a.p1 >> 4), address, a.data);
    case kVerify:
    case kChange:
        // VERIFY needs P1 00h and CHANGE needs P1 01h. Both need P2 00h and exactly two data
        // bytes.
        if (a.p1 != (a.ins == kVerify ? 0x00 : 0x01) || a.p2 != 0x00) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != 2 || a.data.size() != 2) return ResponseApdu::status(sw::kWrongLength);
        return a.ins == kVerify ? verify({a.data[0], a.data[1]}) : changePsc({a.data[0], a.data[1]});
    default: return ResponseApdu::status(sw::kInsNotSupported);
    }
}

ResponseApdu Sle4428::readMain(size_t address, uint8_t length) const {
    if (address + length > kMemory) return ResponseApdu::status(sw::kWrongParameters);
    if (length == 0) return ResponseApdu::status(sw::kWrongLength);
    std::vector<uint8_t> data(memory_.begin() + long(address), memory_.begin() + long(address + length));
    // Until the PSC is verified its bytes read as FFh.
    for (size_t at = std::max(address, kPscAt); !session_.verified && at < address + length; ++at)
        data[at - address] = 0xFF;
    return ResponseApdu::ok(std::move(data));
}

ResponseApdu Sle4428::readProtection(uint8_t from, uint8_t length) const {
    if (size_t(from) + length > kProtectionBytes) return ResponseApdu::status(sw::kWrongParameters);
    if (length == 0) return ResponseApdu::status(sw::kWrongLength);
    return ResponseApdu::ok({protection_.begin() + from, protection_.begin() + from + length});
}

ResponseApdu Sle4428::write(WriteMode mode, size_t address, const std::vector<uint8_t>& data) {
    // The checks are repeated here because write is public and can be called without apdu.
    if (address + data.size() > kMemory || uint8_t(mode) > 2) return ResponseApdu::status(sw::kWrongParameters);
    if (data.empty()) return ResponseApdu::status(sw::kWrongLength);
    if (!session_.verified) return ResponseApdu::status(sw::kExecuteError);
    bool everyByteTook = true;
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t at = address + i;
        // Only verification changes the error counter.
        const bool free = !isProtected(at) && at != kCounterAt;
        switch (mode) {
        case WriteMode::Data:
            if (free) memory_[at] = data[i];
            break;
        case WriteMode::DataProtect:
            if (free) {
                memory_[at] = data[i];
                protect(at);
            }
            break;
        case WriteMode::Protect:
            // Compared byte by byte: a byte that equals its data is protected.
            if (memory_[at] == data[i]) protect(at);
            break;
        }
        // A byte counts only if it now holds its data. In the two protecting modes it must also be
        // protected, so a protected byte holding other data makes the result false.
        everyByteTook = everyByteTook && memory_[at] == data[i] && (mode == WriteMode::Data || isProtected(at));
    }
    return writeOutcome(everyByteTook);
}

ResponseApdu Sle4428::changePsc(const Psc& psc) {
    if (!session_.verified) return ResponseApdu::status(sw::kExecuteError);
    // The new PSC goes through Data mode, so a protected PSC byte keeps its old value and the
    // reply reports that the write did not take.
    return write(WriteMode::Data, kPscAt, {psc.begin(), psc.end()});
}

} // namespace z60sim
