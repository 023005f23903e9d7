// The SLE4428 memory card: 1024 bytes of main memory, each with a protection
// bit of its own. The last three bytes are the security bytes: 3FDh the error
// counter (eight tries, one bit each), 3FEh-3FFh the PSC. Writes need the
// PSC verified in the current power session; a protection bit, once cleared,
// stays cleared. The counter always reads as it stands; the PSC reads FF FF
// until it is verified, and a verified session changes it by writing
// 3FEh-3FFh like any other bytes. Only verification changes the counter.
#pragma once

#include "cards/memory_card.h"

#include <array>
#include <cstdint>

namespace z60sim {

class Sle4428 : public PscGuardedChip<2> {
public:
    static constexpr size_t kMemory = 1024;
    static constexpr size_t kProtectionBytes = kMemory / 8;
    static constexpr Psc kFactoryPsc{0xFF, 0xFF};
    static constexpr uint8_t kFullCounter = 0xFF;  // eight tries
    static constexpr size_t kCounterAt = 0x3FD;
    static constexpr size_t kPscAt = 0x3FE;
    // P1 of a protection read: the protection bits as 128 bytes.
    static constexpr uint8_t kProtectionArea = 0x10;

    // How a write treats the protection bits (the high nibble of its P1).
    enum class WriteMode : uint8_t {
        Data = 0,         // writes the data
        DataProtect = 1,  // writes the data and protects the bytes written
        Protect = 2,      // protects each byte that equals its data, leaves the others as they are
    };

    // A fresh card: every byte FFh and writable.
    Sle4428();

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<Sle4428>(*this); }
    std::string typeCode() const override { return "32"; }
    std::string name() const override { return "SLE4428"; }

    const std::array<uint8_t, kMemory>& memory() const { return memory_; }
    bool isProtected(size_t address) const { return !((protection_[address / 8] >> (address % 8)) & 1); }
    // Clears the protection bit of a byte, for good.
    void protect(size_t address) { protection_[address / 8] &= uint8_t(~(1u << (address % 8))); }

    // One memory-card command (the reader makes sure the card is powered).
    ResponseApdu apdu(const MemoryApdu& a) override;

    ResponseApdu readMain(size_t address, uint8_t length) const;
    // The protection bits as bytes: byte i holds bytes 8i..8i+7 in that order (bit 0 the first), 1 writable.
    ResponseApdu readProtection(uint8_t from, uint8_t length) const;
    ResponseApdu write(WriteMode mode, size_t address, const std::vector<uint8_t>& data);
    ResponseApdu changePsc(const Psc& psc);

private:
    uint8_t& securityByte(size_t i) override { return memory_[kCounterAt + i]; }

    std::array<uint8_t, kMemory> memory_{};
    std::array<uint8_t, kProtectionBytes> protection_{};
};

} // namespace z60sim
