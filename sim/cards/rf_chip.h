// A chip the reader reaches over the air (ISO/IEC 14443) wherever the card
// is in the reader. Each kind of chip is a class of its own deriving from
// this one; a card holds at most one, in its RF slot. The RF commands find
// the protocol and family they speak to by the chip's class: TypeAChip
// (UID, ATQA, SAK) and the ISO/IEC 14443-4 chips of rf_cpu_card.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace z60sim {

// What an RF chip answers a memory operation (Mifare blocks, Ultralight pages).
enum class RfResult {
    Ok,
    WrongKey,     // the key does not open the sector
    Denied,       // the access conditions, a read-only or locked area, a trailer as a value block
    NoSuchBlock,  // a block, page or sector the card lacks
    Malformed,    // a value block that is not in the redundant value format
    Overflow,     // a value operation whose result leaves the 32-bit range
    Blocked,      // the sector's access bits are inconsistent: it is locked for good
};

class RfChip {
public:
    virtual ~RfChip() = default;
    // A chip of the same kind in the same state (a copied card carries its own chip).
    virtual std::unique_ptr<RfChip> clone() const = 0;
    // The two characters the reader's RF type test answers for this chip ("10").
    virtual std::string typeCode() const = 0;
    // The chip's name for the control input's status ("S50").
    virtual std::string name() const = 0;
    // The serial number the chip answers an activation with (Type A UID, Type B PUPI).
    virtual const std::vector<uint8_t>& uid() const = 0;
    // The chip is activated anew or leaves the field: it forgets its session.
    virtual void fieldReset() {}

protected:
    RfChip() = default;
    RfChip(const RfChip&) = default;
    RfChip& operator=(const RfChip&) = default;
};

// A chip answering ISO/IEC 14443-3 Type A anticollision: a UID of 4, 7 or 10
// bytes, the ATQA (bits 7-6 of its low byte give the UID size: 00 single,
// 01 double, 10 triple) and the SAK (bit 5 set: it speaks ISO/IEC 14443-4;
// clear: a Mifare memory chip).
class TypeAChip : public RfChip {
public:
    const std::vector<uint8_t>& uid() const override { return uid_; }
    uint16_t atqa() const { return atqa_; }
    uint8_t sak() const { return sak_; }
    bool iso14443_4() const { return (sak_ & 0x20) != 0; }

    static bool validUidLength(size_t n) { return n == 4 || n == 7 || n == 10; }

protected:
    // atqaBase without the size bits; they are added from the UID's length
    // (which must be 4, 7 or 10: std::invalid_argument otherwise).
    TypeAChip(std::vector<uint8_t> uid, uint16_t atqaBase, uint8_t sak);

private:
    std::vector<uint8_t> uid_;
    uint16_t atqa_;
    uint8_t sak_;
};

// The block check character of ISO/IEC 14443-3: the XOR of the bytes.
inline uint8_t bcc(const uint8_t* b, size_t n, uint8_t start = 0) {
    for (size_t i = 0; i < n; ++i) start ^= b[i];
    return start;
}

} // namespace z60sim
