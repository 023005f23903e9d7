// Mifare Ultralight: 16 pages of 4 bytes, no keys. Pages 0-2 carry the
// 7-byte UID with its check bytes (page 0: SN0 SN1 SN2 BCC0 with BCC0 =
// 88h ^ SN0 ^ SN1 ^ SN2; page 1: SN3-SN6; page 2: BCC1 = SN3 ^ .. ^ SN6, an
// internal byte, the two lock bytes); page 3 is the one-time-programmable
// page; pages 4-15 hold data.
//
// A read gives four pages from the one asked for, wrapping after page 15.
// Pages 0 and 1 are read-only; a write of page 2 leaves its first two bytes
// and ORs the lock bytes in, and a write of page 3 ORs its bytes in: those
// bits are only ever gained. Lock byte 0: bit 3 locks page 3, bits 4-7 pages
// 4-7, and bits 0, 1, 2 freeze the lock bit of page 3, of pages 4-9 and of
// pages 10-15; lock byte 1: bits 0-7 lock pages 8-15. A locked page refuses
// writes.
#pragma once

#include "cards/rf_chip.h"

#include <array>
#include <cstdint>

namespace z60sim {

class Ultralight : public TypeAChip {
public:
    static constexpr int kPages = 16;
    using Page = std::array<uint8_t, 4>;
    using Uid = std::array<uint8_t, 7>;

    Ultralight() : Ultralight(defaultUid()) {}
    explicit Ultralight(const Uid& uid);
    static Uid defaultUid() { return {{0x04, 0xA1, 0x0B, 0x7F, 0x3C, 0x52, 0x80}}; }

    std::unique_ptr<RfChip> clone() const override { return std::make_unique<Ultralight>(*this); }
    std::string typeCode() const override { return "12"; }
    std::string name() const override { return "Ultralight"; }

    // Four pages from `page` (0-15), wrapping; NoSuchBlock beyond page 15.
    RfResult read(int page, std::array<uint8_t, 16>& out) const;
    // Ok, Denied (pages 0-1, a locked page) or NoSuchBlock.
    RfResult write(int page, const Page& data);
    bool locked(int page) const;

    // The memory image as it is, past every rule (tests, fixtures).
    const Page& page(int p) const { return pages_[size_t(p)]; }
    void setPage(int p, const Page& data) { pages_[size_t(p)] = data; }

private:
    std::array<Page, kPages> pages_{};
};

} // namespace z60sim
