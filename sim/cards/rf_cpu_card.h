// The contactless microprocessor cards (ISO/IEC 14443-4): a Type A CPU card
// (UID of 4, 7 or 10 bytes, SAK 20h, an answer to select, ATS) and a Type B
// CPU card (PUPI of 4 bytes, an answer to request, ATQB). Both take APDUs
// through the one ApduEngine of the contact CPU card, as its T=1 card with
// the same files (master file 3F00, 1PAY.SYS.DDF01): answers come at once.
#pragma once

#include "cards/apdu_engine.h"
#include "cards/rf_chip.h"

#include <array>
#include <cstdint>
#include <vector>

namespace z60sim {

// The APDU side both CPU cards share.
class RfCpuCard {
public:
    ResponseApdu apdu(const std::vector<uint8_t>& command) { return engine_.exchange(command); }

protected:
    explicit RfCpuCard(uint32_t challengeSeed);
    void resetSession() { engine_.reset(); }

private:
    ApduEngine engine_;
};

class TypeACpuCard : public TypeAChip, public RfCpuCard {
public:
    TypeACpuCard() : TypeACpuCard(defaultUid()) {}
    // uid: 4, 7 or 10 bytes (std::invalid_argument otherwise).
    explicit TypeACpuCard(std::vector<uint8_t> uid);
    static std::vector<uint8_t> defaultUid() { return {0x08, 0x11, 0xAB, 0x2F}; }

    std::unique_ptr<RfChip> clone() const override { return std::make_unique<TypeACpuCard>(*this); }
    std::string typeCode() const override { return "20"; }
    std::string name() const override { return "Type A CPU"; }
    void fieldReset() override { resetSession(); }

    // The answer to select, its length byte TL first.
    const std::vector<uint8_t>& ats() const { return ats_; }

private:
    std::vector<uint8_t> ats_;
};

class TypeBCpuCard : public RfChip, public RfCpuCard {
public:
    using Pupi = std::array<uint8_t, 4>;
    TypeBCpuCard() : TypeBCpuCard(defaultPupi()) {}
    explicit TypeBCpuCard(const Pupi& pupi);
    static Pupi defaultPupi() { return {{0x3E, 0x49, 0xD0, 0x17}}; }

    std::unique_ptr<RfChip> clone() const override { return std::make_unique<TypeBCpuCard>(*this); }
    std::string typeCode() const override { return "30"; }
    std::string name() const override { return "Type B CPU"; }
    const std::vector<uint8_t>& uid() const override { return pupi_; }
    void fieldReset() override { resetSession(); }

    // The answer to request: 50h, PUPI, application data (4), protocol info (3).
    std::vector<uint8_t> atqb() const;

private:
    std::vector<uint8_t> pupi_;
};

} // namespace z60sim
