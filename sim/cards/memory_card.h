// What the SLE memory-card chip models share (the command block is in
// chip_apdu.h): the answer (data, then the status word),
// the status words, the power session and the PSC error counter.
#pragma once

#include "cards/chip_apdu.h"
#include "cards/contact_chip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace z60sim {

// Status words of the memory cards.
enum class StatusWord : uint16_t {
    Ok = 0x9000,
    WrongLength = 0x6700,     // P3 0, or data that P3 does not count
    WrongParameter = 0x6B00,  // bad P1/P2, or a range past the memory
    Failed = 0x6F00,          // not verified (nothing written), a protected byte or a mode-2 mismatch (see writeOutcome)
    WrongPsc = 0x6F01,        // the PSC did not match; tries remain
    Locked = 0x6F02,          // no tries left: the PSC is locked for good
    WrongIns = 0x6D00,
    WrongCla = 0x6E00,
};

// The card's answer: the data it gives (reads only) and its status word.
struct CardAnswer {
    std::vector<uint8_t> data;
    StatusWord sw = StatusWord::Ok;

    CardAnswer(StatusWord s = StatusWord::Ok) : sw(s) {}  // NOLINT: a bare status word is an answer
    CardAnswer(std::vector<uint8_t> d, StatusWord s) : data(std::move(d)), sw(s) {}

    // As the reader passes it on: the data, then SW1 SW2.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b = data;
        b.push_back(uint8_t(uint16_t(sw) >> 8));
        b.push_back(uint8_t(uint16_t(sw) & 0xFF));
        return b;
    }
};

// The chips write byte by byte: a protected byte stays as it was while its
// neighbours in the same write are written. They have no answer of their own
// for such a write; the reader's, for both SLE chips: 9000 when every byte
// the write names holds its data afterwards (and, for a protecting write, is
// protected), 6F00 when one does not, the other bytes written all the same.
inline StatusWord writeOutcome(bool everyByteTook) { return everyByteTook ? StatusWord::Ok : StatusWord::Failed; }

// The supply and what the card remembers only while it lasts.
struct PowerSession {
    bool powered = false;
    bool verified = false;  // the right PSC was presented since power-on

    void on() {
        powered = true;
        verified = false;
    }
    void off() { *this = PowerSession{}; }
};

// The PSC error counter, kept in a byte of the chip: one set bit per try
// left. A wrong PSC clears the highest set bit; the right one restores every
// try, unless none was left. The answer that empties the counter says so.
class PscCounter {
public:
    PscCounter(uint8_t full, uint8_t& bits) : full_(full), bits_(bits) {}

    // Presents a PSC whose comparison gave `right`; sets `verified` to the outcome.
    StatusWord present(bool right, bool& verified) {
        verified = false;
        if (bits_ == 0) return StatusWord::Locked;
        if (right) {
            bits_ = full_;
            verified = true;
            return StatusWord::Ok;
        }
        uint8_t top = 0x80;
        while (!(bits_ & top)) top >>= 1;
        bits_ &= uint8_t(~top);
        return bits_ == 0 ? StatusWord::Locked : StatusWord::WrongPsc;
    }

private:
    uint8_t full_;
    uint8_t& bits_;
};

// What the SLE4442 and SLE4428 share: a PSC of `PscBytes` bytes with its
// error counter, and the power session in which a verification counts. Each
// chip keeps the counter and the PSC where its data sheet puts them (the
// SLE4442 in its security memory, the SLE4428 in the last three bytes of
// its main memory): securityByte(0) is the counter, 1..PscBytes the PSC.
template <size_t PscBytes>
class PscGuardedChip : public ContactChip {
public:
    using Psc = std::array<uint8_t, PscBytes>;

    void powerOff() override { session_.off(); }
    void powerOn() { session_.on(); }
    bool powered() const { return session_.powered; }
    bool verified() const { return session_.verified; }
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

    CardAnswer verify(const Psc& psc) {
        PscCounter counter(full_, securityByte(0));
        return counter.present(psc == this->psc(), session_.verified);
    }

protected:
    explicit PscGuardedChip(uint8_t fullCounter) : full_(fullCounter) {}

    virtual uint8_t& securityByte(size_t i) = 0;
    uint8_t byteAt(size_t i) const { return const_cast<PscGuardedChip*>(this)->securityByte(i); }

    uint8_t full_;
    PowerSession session_;
};

} // namespace z60sim
