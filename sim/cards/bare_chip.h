// A contact chip known by its type code alone: it answers the reader's type
// test and nothing else (no family's commands reach it).
#pragma once

#include "cards/contact_chip.h"

#include <string>
#include <utility>

namespace z60sim {

class BareChip : public ContactChip {
public:
    explicit BareChip(std::string code) : code_(std::move(code)) {}

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<BareChip>(*this); }
    std::string typeCode() const override { return code_; }
    std::string name() const override { return "type code " + code_; }
    // No command reaches it, so it is never powered.
    bool powered() const override { return false; }
    void powerOff() override {}

private:
    std::string code_;
};

} // namespace z60sim
