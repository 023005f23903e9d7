// What the SLE4442 and SLE4428 chip models share (the command block and the
// answer are in chip_apdu.h, the error counter in attempt_counter.h): the
// power session, the PSC with its error counter, and the reader's answer to
// a write that touches a protected byte.
#pragma once

#include "cards/attempt_counter.h"
#include "cards/chip_apdu.h"
#include "cards/contact_chip.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace z60sim {

// The chips write byte by byte: a protected byte stays as it was while its
// neighbours in the same write are written. They have no answer of their own
// for such a write; the reader's, for both SLE chips: 9000 when every byte
// the write names holds its data afterwards (and, for a protecting write, is
// protected), 6F00 when one does not, the other bytes written all the same.
inline ResponseApdu writeOutcome(bool everyByteTook) {
    return everyByteTook ? ResponseApdu::ok({}) : ResponseApdu::status(sw::kExecuteError);
}

// An SLE chip as the reader's 'R' commands find it: the supply, the PSC
// verified in the power session, the status byte, the command blocks.
class SleChip : public ContactChip {
public:
    void powerOff() override { session_ = Session{}; }
    void powerOn() { session_ = Session{true, false}; }
    bool powered() const override { return session_.powered; }
    bool verified() const { return session_.verified; }
    // The reader's status byte: bit 0 the supply is on, bit 1 the chip is an SLE4428.
    uint8_t statusByte() const { return uint8_t((session_.powered ? 0x01 : 0x00) | familyBit_); }

    // One memory-card command (the reader makes sure the card is powered).
    virtual ResponseApdu apdu(const MemoryApdu& a) = 0;

protected:
    explicit SleChip(uint8_t familyBit) : familyBit_(familyBit) {}

    struct Session {
        bool powered = false;
        bool verified = false;  // the right PSC was presented since power-on
    };
    Session session_;

private:
    uint8_t familyBit_;
};

// A PSC of `PscBytes` bytes with its error counter, kept where the chip's
// data sheet puts them (the SLE4442 in its security memory, the SLE4428 in
// the last three bytes of its main memory): securityByte(0) is the counter,
// 1..PscBytes the PSC.
template <size_t PscBytes>
class PscGuardedChip : public SleChip {
public:
    using Psc = std::array<uint8_t, PscBytes>;

    uint8_t errorCounter() const { return byteAt(0); }
    Psc psc() const {
        Psc p{};
        for (size_t i = 0; i < PscBytes; ++i) p[i] = byteAt(i + 1);
        return p;
    }
    // The card as a test or the control input needs it: another PSC, a used counter.
    void setPsc(const Psc& psc) {
        for (size_t i = 0; i < PscBytes; ++i) securityByte(i + 1) = psc[i];
    }
    void setErrorCounter(uint8_t bits) { securityByte(0) = bits; }

    ResponseApdu verify(const Psc& psc) {
        return AttemptCounter(full_, securityByte(0)).present(psc == this->psc(), session_.verified);
    }

protected:
    PscGuardedChip(uint8_t familyBit, uint8_t fullCounter) : SleChip(familyBit), full_(fullCounter) {}

    virtual uint8_t& securityByte(size_t i) = 0;
    uint8_t byteAt(size_t i) const { return const_cast<PscGuardedChip*>(this)->securityByte(i); }

private:
    uint8_t full_;
};

} // namespace z60sim
