// A chip the reader reaches over the air at its RF station. Each kind of
// chip is a class of its own deriving from this one; a card holds at most
// one, in its RF slot.
#pragma once

#include <memory>

namespace z60sim {

class RfChip {
public:
    virtual ~RfChip() = default;
    // A chip of the same kind in the same state (a copied card carries its own chip).
    virtual std::unique_ptr<RfChip> clone() const = 0;

protected:
    RfChip() = default;
    RfChip(const RfChip&) = default;
    RfChip& operator=(const RfChip&) = default;
};

} // namespace z60sim
