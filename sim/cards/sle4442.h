// The SLE4442 memory card: 256 bytes of main memory, the first 32 of them
// guarded by a protection bit each, and a security memory of an error
// counter and a three-byte PSC. Writes need the PSC verified in the current
// power session; a wrong PSC costs one of three tries, for good once none is left.
#pragma once

#include "cards/memory_card.h"

#include <array>
#include <cstdint>

namespace z60sim {

class Sle4442 : public PscGuardedChip<3> {
public:
    static constexpr size_t kMemory = 256;
    static constexpr size_t kProtected = 32;  // bytes 00-1F have a protection bit
    static constexpr Psc kFactoryPsc{0xFF, 0xFF, 0xFF};
    static constexpr uint8_t kFullCounter = 0x07;

    // A fresh card: A2 13 10 91 at 00-03, those four bytes protected, FFh after them.
    Sle4442();

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<Sle4442>(*this); }
    std::string typeCode() const override { return "31"; }
    std::string name() const override { return "SLE4442"; }

    const std::array<uint8_t, kMemory>& memory() const { return memory_; }
    // Protection bits, byte j bit i for address 8j+i; 1 writable.
    const std::array<uint8_t, 4>& protection() const { return protection_; }

    // Clears the protection bit of a byte 00-1F (the control input's used cards).
    void protect(size_t address) { protection_[address / 8] &= uint8_t(~(1u << (address % 8))); }

    // One memory-card command (the reader makes sure the card is powered).
    ResponseApdu apdu(const MemoryApdu& a) override;

    // P1 of reads and writes: the memory area.
    enum Area : uint8_t { Main = 0x00, Protection = 0x01, Security = 0x02 };
    ResponseApdu read(uint8_t area, uint8_t address, uint8_t length) const;
    ResponseApdu write(uint8_t area, uint8_t address, const std::vector<uint8_t>& data);

private:
    // Whether [address, address + length) lies within the area (a write of the security memory spares the counter).
    static bool inRange(uint8_t area, uint8_t address, size_t length, bool writing);
    bool writable(size_t address) const {
        return address >= kProtected || (protection_[address / 8] >> (address % 8)) & 1;
    }
    std::array<uint8_t, 4> securityMemory() const;

    uint8_t& securityByte(size_t i) override { return security_[i]; }

    std::array<uint8_t, kMemory> memory_{};
    std::array<uint8_t, 4> protection_{};
    std::array<uint8_t, 4> security_{};  // the error counter, then the PSC
};

} // namespace z60sim
