// A 24Cxx serial EEPROM card: 24C01 (128 bytes) to 24C256 (32 KiB), each
// model twice the size of the one before, type codes "21" to "29". The
// reader powers it with a word-address width of one or two bytes and then
// reads and writes it with CLA 00h blocks: B0 (read) and D0 (write), P1 P2
// the address AH AL, P3 the byte count. A fresh card holds FFh everywhere.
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
    void powerOff() override { powered_ = false; }

    int model() const { return model_; }
    size_t size() const { return memory_.size(); }
    std::vector<uint8_t>& memory() { return memory_; }
    const std::vector<uint8_t>& memory() const { return memory_; }

    // Powers the card with a word address of 1 or 2 bytes (powering a
    // powered card again changes the width); false, and nothing changes, for
    // another width (the reader's parameter error).
    bool powerOn(int addressBytes);
    bool powered() const { return powered_; }
    // The width of the last power-on (1 before any).
    int addressBytes() const { return addressBytes_; }
    // Bit 4: the power-on width (0 one byte, 1 two bytes); bit 1: the supply
    // (0: 5 V, the only one here); bit 0: powered. Other bits 0.
    uint8_t stateByte() const;

    // A read or write block. The station answers "not powered" itself
    // before it gets here. Checks in this order: CLA 00h (6E00), INS B0h or
    // D0h (6D00), AH 00h when powered with one address byte and the start
    // address inside the card (6B00), P3 not 0 and a write's data count
    // equal to P3, a read carrying no data (6700), the last byte inside the
    // card (6B00).
    ResponseApdu command(const MemoryApdu& apdu);

private:
    int model_;
    std::vector<uint8_t> memory_;
    bool powered_ = false;
    int addressBytes_ = 1;
};

} // namespace z60sim
