// A chip the reader reaches through the contacts of its IC station (memory
// cards, CPU cards). Each kind of chip is a class of its own deriving from
// this one; a card holds at most one, in its contact slot. The contact
// commands find the family they speak to by the chip's class; the station
// and the control input ask any chip its name and whether it is powered.
#pragma once

#include <memory>
#include <string>

namespace z60sim {

class ContactChip {
public:
    virtual ~ContactChip() = default;
    // A chip of the same kind in the same state (a copied card carries its own chip).
    virtual std::unique_ptr<ContactChip> clone() const = 0;
    // The two characters the reader's type test answers for this chip ("31").
    virtual std::string typeCode() const = 0;
    // The chip's name as the control input shows it ("SLE4442", "24C64").
    virtual std::string name() const = 0;
    // Whether the chip has its supply.
    virtual bool powered() const = 0;
    // The supply is cut (contacts released, reader initialized, card moved):
    // the chip forgets its power session (verifications, pending answers).
    virtual void powerOff() = 0;

protected:
    ContactChip() = default;
    ContactChip(const ContactChip&) = default;
    ContactChip& operator=(const ContactChip&) = default;
};

} // namespace z60sim
