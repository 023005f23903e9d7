// A chip the reader reaches through the contacts of its IC station (memory
// cards, CPU cards). Each kind of chip is a class of its own deriving from
// this one; a card holds at most one, in its contact slot.
#pragma once

#include <memory>

namespace z60sim {

class ContactChip {
public:
    virtual ~ContactChip() = default;
    // A chip of the same kind in the same state (a copied card carries its own chip).
    virtual std::unique_ptr<ContactChip> clone() const = 0;

protected:
    ContactChip() = default;
    ContactChip(const ContactChip&) = default;
    ContactChip& operator=(const ContactChip&) = default;
};

} // namespace z60sim
