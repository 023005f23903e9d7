// The security modules (SAMs) in the reader's slots, and the slots. A SAM
// is an IsoChip of its own: its own ATR, serial number and master file, no
// payment system directory. Each SAM keeps its own supply, whichever slot
// is selected.
#pragma once

#include "cards/cpu_card.h"

#include <array>
#include <optional>

namespace z60sim {

class Sam : public IsoChip {
public:
    // number: what tells SAMs apart (in their ATR, serial number and challenges).
    explicit Sam(Protocol protocol = Protocol::T0, int number = 1);
};

// The reader's fourteen SAM slots. At power-up slot 1 holds a T=0 SAM and is
// selected; the others are empty.
class SamSlots {
public:
    static constexpr int kSlots = 14;

    SamSlots();

    // The slot a slot byte names: 30h is slot 1 ... 3Dh slot 14; nullopt
    // for any other byte (the reader's parameter error).
    static std::optional<int> slotForByte(uint8_t b);

    // Slot 1..14 (the caller keeps to that range).
    std::optional<Sam>& slot(int n) { return slots_[size_t(n - 1)]; }
    // Selects slot n when it holds a SAM (true); an empty slot leaves the
    // selection as it was (false: the reader's "no card" reply).
    bool select(int n);
    int selected() const { return selected_; }
    // The SAM of the selected slot; nullptr when that slot is empty.
    Sam* current() { return slot(selected_) ? &*slot(selected_) : nullptr; }
    // The reader was initialized: every SAM loses its supply.
    void powerOffAll();

private:
    std::array<std::optional<Sam>, kSlots> slots_;
    int selected_ = 1;
};

} // namespace z60sim
