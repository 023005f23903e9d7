// A 24Cxx serial EEPROM card: 24C01 (128 bytes) to 24C256 (32 KiB), each
// model twice the size of the one before, type codes "21" to "29". A fresh
// card holds FFh everywhere.
//
// The chip on its two-wire bus: a device-select byte, then the word address,
// then data. 24C01 to 24C16 take one word-address byte; the 24C04, 24C08
// and 24C16 take their upper address bits (A8-A10) in the device-select
// byte, where the other models compare those bits with their address pins
// (all 0 on a card) and do not acknowledge another value. 24C32 to 24C256
// take two word-address bytes. Address bits above the chip's size are
// ignored. A write lands in one page (8, 16, 32 or 64 bytes by size): bytes
// past the page's end wrap to its start. A read runs on over the whole
// memory, wrapping from the last byte to the first. The chip keeps the
// address after the last byte it read or wrote; a read given no complete
// word address starts there.
//
// The reader powers the card with a word-address width of one or two bytes
// and then reads and writes it with CLA 00h blocks: B0 (read) and D0
// (write), P1 P2 the address AH AL, P3 the byte count. It drives the chip
// with that width whatever the chip takes (see command()).
#pragma once

#include "cards/chip_apdu.h"
#include "cards/contact_chip.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace z60sim {

class At24cxx : public ContactChip {
public:
    static constexpr int kFirstModel = 1;  // 24C01, type code "21"
    static constexpr int kLastModel = 9;   // 24C256, type code "29"

    // Model 1..9 (the second digit of the type code); outside that range the
    // nearest model.
    explicit At24cxx(int model);
    // The model of a name as the control input takes it ("24c01" ... "24c256",
    // either case); nullopt for any other name.
    static std::optional<int> modelForName(std::string_view name);

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<At24cxx>(*this); }
    std::string typeCode() const override;
    // "24C01" ... "24C256": the size in Kbit.
    std::string name() const override;
    // The chip forgets its address counter with its supply.
    void powerOff() override {
        powered_ = false;
        addressCounter_ = 0;
    }

    int model() const { return model_; }
    size_t size() const { return memory_.size(); }
    // The chip's own word-address width (1 for 24C01-24C16, 2 above) and page size.
    int wordAddressBytes() const { return model_ <= 5 ? 1 : 2; }
    size_t pageSize() const;
    std::vector<uint8_t>& memory() { return memory_; }
    const std::vector<uint8_t>& memory() const { return memory_; }

    // ---- the chip on its bus ----
    // Whether the chip acknowledges a device-select byte carrying `pageBits`
    // (its bits 3-1, 0-7).
    bool selects(uint8_t pageBits) const;
    // A write: the bytes after the device-select byte, ended by a stop. The
    // first wordAddressBytes() are the address; the rest are written in its
    // page. Fewer bytes than the address needs write nothing.
    void busWrite(uint8_t pageBits, const std::vector<uint8_t>& bytes);
    // A random read: the bytes of a write without a stop (the address, and
    // any byte past it, which goes no further than the page buffer), then
    // `count` bytes read from where the chip's address then stands.
    std::vector<uint8_t> busRead(uint8_t pageBits, const std::vector<uint8_t>& bytes, size_t count);

    // ---- the reader's side ----
    // Powers the card with a word address of 1 or 2 bytes (powering a
    // powered card again changes the width); false, and nothing changes, for
    // another width (the reader's parameter error).
    bool powerOn(int addressBytes);
    bool powered() const override { return powered_; }
    // The width of the last power-on (1 before any).
    int addressBytes() const { return addressBytes_; }
    // Bit 4: the power-on width (0 one byte, 1 two bytes); bit 1: the supply
    // (0: 5 V, the only one here); bit 0: powered. Other bits 0.
    uint8_t stateByte() const;

    // A read or write block. The station answers "not powered" itself
    // before it gets here. Checks in this order: CLA 00h (6E00), INS B0h or
    // D0h (6D00), the start address inside the card and, with one address
    // byte, AH 0-7 (the three bits the device-select byte has room for)
    // (6B00), P3 not 0 and a write's data count equal to P3, a read carrying
    // no data (6700), the last byte inside the card (6B00). These are the
    // reader's own checks: it knows the model from the type code. Then it
    // drives the chip with the power-on width: one byte sends AH in the
    // device-select byte and AL as the address, two bytes send AH and AL.
    // It splits a write at the page boundaries of the address it was given
    // (one bus write each), so that with the chip's own width a write of
    // any length lands where it was asked. A device select the chip does
    // not acknowledge answers 6F00 (the reader's choice of word); the pages
    // of a write before it stay written.
    ResponseApdu command(const MemoryApdu& apdu);

private:
    size_t wordAddress(uint8_t pageBits, const uint8_t* bytes) const;

    int model_;
    std::vector<uint8_t> memory_;
    size_t addressCounter_ = 0;  // where a read without a word address starts
    bool powered_ = false;
    int addressBytes_ = 1;
};

} // namespace z60sim
