// Microprocessor chips behind contacts (ISO/IEC 7816-3): the CPU card at
// the IC station (type codes "10" for T=0, "11" for T=1) and, through
// IsoChip, the SAMs (sam.h). A cold reset powers the chip and gives its
// answer to reset (ATR), a warm reset gives it again, APDUs go to the
// chip's ApduEngine.
#pragma once

#include "cards/apdu_engine.h"
#include "cards/contact_chip.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z60sim {

// An answer to reset in direct convention: TS 3Bh, T0, TA1 when given, TB1
// 00h (no programming voltage), TC1 00h (no extra guard time), TD1 when T=1
// or TA2 follows (the protocol, and 10h when TA2 follows, 80h when TD2
// does), TA2 when given (the specific mode byte), for T=1 TD2 31h, TA3 FEh
// (IFSC 254), TB3 45h (BWI 4, CWI 5), the historical bytes (at most 15) and
// the check byte TCK (T=1 only: T0 to TCK XOR to 0).
std::vector<uint8_t> buildAtr(Protocol protocol, std::optional<uint8_t> ta1, std::optional<uint8_t> ta2,
                              const std::vector<uint8_t>& historical);
// The same in negotiable mode (no TA2).
inline std::vector<uint8_t> buildAtr(Protocol protocol, std::optional<uint8_t> ta1,
                                     const std::vector<uint8_t>& historical) {
    return buildAtr(protocol, ta1, std::nullopt, historical);
}

// Whether an EMV terminal goes on with a card that answers `atr`. In
// negotiable mode (no TA2) it takes any TA1 and keeps to F = 372, D = 1
// (it makes no PPS). In specific mode (TA2 present) the card runs at once
// with what TA1 says, so the terminal accepts only TA1 11h, 12h or 13h
// (F = 372, D = 1, 2 or 4), a TA2 that names the first protocol the answer
// offers, and TA2 b5 = 0 (b5 = 1: parameters implicit, known to the card
// only); otherwise it rejects the answer and the card. A malformed answer
// (cut short) is rejected too.
bool emvAccepts(const std::vector<uint8_t>& atr);

// The reader's cold-reset options: EMV (option '0') or ISO/IEC 7816-3 ('3').
enum class ResetOption { Emv, Iso };

class IsoChip {
public:
    // isoOnly: an EMV terminal rejects the chip's answer to reset
    // (emvAccepts), so a cold reset under EMV fails.
    IsoChip(Protocol protocol, std::vector<uint8_t> atr, CardFiles files, uint32_t challengeSeed, bool isoOnly);

    // Powers (or re-powers) the chip and gives its ATR; nullopt, and the
    // chip stays without supply, for an EMV reset of an ISO-only chip
    // (the reader's "not supported in EMV" reply).
    std::optional<std::vector<uint8_t>> coldReset(ResetOption option);
    // The ATR again; nullopt while the chip has no supply (the reader's
    // "command before the answer to reset" reply).
    std::optional<std::vector<uint8_t>> warmReset();
    // One command APDU (the reader refuses those under four bytes and
    // answers "no ATR yet" itself while !powered()).
    ResponseApdu apdu(const std::vector<uint8_t>& command) { return engine_.exchange(command); }
    void powerOff();

    bool powered() const { return powered_; }
    bool isoOnly() const { return isoOnly_; }
    Protocol protocol() const { return engine_.protocol(); }
    const std::vector<uint8_t>& atr() const { return atr_; }

private:
    std::vector<uint8_t> atr_;
    ApduEngine engine_;
    bool isoOnly_;
    bool powered_ = false;
};

class CpuCard : public ContactChip, public IsoChip {
public:
    enum class Kind {
        T0,       // "10", EMV and ISO
        T1,       // "11", EMV and ISO
        IsoOnly,  // "10", T=0 in specific mode with a TA1 outside EMV: refuses an EMV cold reset
    };
    explicit CpuCard(Kind kind);

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<CpuCard>(*this); }
    std::string typeCode() const override { return protocol() == Protocol::T1 ? "11" : "10"; }
    std::string name() const override;
    bool powered() const override { return IsoChip::powered(); }
    void powerOff() override { IsoChip::powerOff(); }

    // The name of the payment system directory that SELECT by name finds
    // ("1PAY.SYS.DDF01").
    static const std::vector<uint8_t>& paymentSystemName();
    // The files SELECT finds on the card: the master file 3F00 and the
    // payment system directory (the RF CPU cards carry the same).
    static CardFiles files();

private:
    static std::vector<uint8_t> atrOf(Kind kind);
    CpuCard(Kind kind, std::vector<uint8_t> atr);
};

} // namespace z60sim
