// The place on a card for one chip of a kind (contact or RF), empty or
// holding a chip. Copying the slot copies the chip, so two cards never share
// one chip's state.
#pragma once

#include <memory>
#include <utility>

namespace z60sim {

template <class Chip>
class ChipSlot {
public:
    ChipSlot() = default;
    explicit ChipSlot(std::unique_ptr<Chip> chip) : chip_(std::move(chip)) {}
    ChipSlot(const ChipSlot& o) : chip_(o.chip_ ? o.chip_->clone() : nullptr) {}
    ChipSlot& operator=(const ChipSlot& o) {
        if (this != &o) chip_ = o.chip_ ? o.chip_->clone() : nullptr;
        return *this;
    }
    ChipSlot(ChipSlot&&) noexcept = default;
    ChipSlot& operator=(ChipSlot&&) noexcept = default;

    explicit operator bool() const { return chip_ != nullptr; }
    Chip* get() const { return chip_.get(); }
    Chip* operator->() const { return chip_.get(); }
    Chip& operator*() const { return *chip_; }
    void reset(std::unique_ptr<Chip> chip = nullptr) { chip_ = std::move(chip); }

private:
    std::unique_ptr<Chip> chip_;
};

} // namespace z60sim
