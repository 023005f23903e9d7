// An AT45D041 flash card (type code "41"). The reader only resets it
// (91h '0' '3'); it has no data commands here.
#pragma once

#include "cards/contact_chip.h"

#include <cstdint>
#include <vector>

namespace z60sim {

class At45d041 : public ContactChip {
public:
    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<At45d041>(*this); }
    std::string typeCode() const override { return "41"; }
    std::string name() const override { return "AT45D041"; }
    void powerOff() override { powered_ = false; }

    // Powers (or resets) the card and gives what it answers: its status
    // byte, ready with the density code of 4 Mbit.
    std::vector<uint8_t> reset();
    bool powered() const override { return powered_; }

    static constexpr uint8_t kStatus = 0x9C;

private:
    bool powered_ = false;
};

} // namespace z60sim
