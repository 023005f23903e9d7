/*
 * Builds the answers to reset of the contact CPU chips, judges them as an EMV terminal would, and
 * keeps an IsoChip's supply state around its ApduEngine. A CpuCard computes its ATR once from its
 * kind, and emvAccepts on that ATR decides whether the chip is ISO-only. Each cold reset, warm
 * reset or power-off resets the engine, so no session state outlives a reset.
 */
#include "cards/cpu_card.h"

#include <algorithm>
#include <utility>

namespace z60sim {

std::vector<uint8_t> buildAtr(Protocol protocol, std::optional<uint8_t> ta1, std::optional<uint8_t> ta2,
                              const std::vector<uint8_t>& historical) {
    const size_t k = std::min<size_t>(historical.size(), 15);
    const bool t1 = protocol == Protocol::T1;
    const bool td1 = t1 || ta2;
    // TB1 and TC1 are always announced (20h, 40h), TA1 and TD1 only when needed, and the low
    // nibble counts the historical bytes; e.g. T=0 with the ten bytes "Z60-CPU-T0" gives 3B 6A 00
    // 00 and then those bytes.
    std::vector<uint8_t> atr{0x3B, uint8_t((ta1 ? 0x10 : 0) | 0x20 | 0x40 | (td1 ? 0x80 : 0) | k)};
    if (ta1) atr.push_back(*ta1);
    atr.insert(atr.end(), {0x00, 0x00});  // TB1, TC1
    // 80h announces TD2 (T=1 only), 10h announces TA2, and the low nibble is the protocol: the T=1
    // card gets 81h, the specific-mode T=0 card 10h.
    if (td1) atr.push_back(uint8_t((t1 ? 0x80 : 0) | (ta2 ? 0x10 : 0) | (t1 ? 1 : 0)));
    if (ta2) atr.push_back(*ta2);
    if (t1) atr.insert(atr.end(), {0x31, 0xFE, 0x45});
    atr.insert(atr.end(), historical.begin(), historical.begin() + std::ptrdiff_t(k));
    if (t1) {
        uint8_t tck = 0;
        for (size_t i = 1; i < atr.size(); ++i) tck ^= atr[i];
        atr.push_back(tck);
    }
    return atr;
}

bool emvAccepts(const std::vector<uint8_t>& atr) {
    // Walk the interface bytes of the first two levels: TA1, TD1, TA2.
    if (atr.size() < 2) return false;
    std::optional<uint8_t> ta1, ta2;
    int firstProtocol = 0;  // T=0 when TD1 is absent
    size_t i = 2;
    // Bits 0-3 of each presence nibble announce TA, TB, TC and TD; TB and TC are stepped over, and
    // an announced byte past the end rejects the answer.
    uint8_t y = atr[1] >> 4;
    for (int level = 1; level <= 2 && y != 0; ++level) {
        std::optional<uint8_t> td;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(y & (1 << bit))) continue;
            if (i >= atr.size()) return false;
            if (bit == 0) (level == 1 ? ta1 : ta2) = atr[i];
            if (bit == 3) td = atr[i];
            ++i;
        }
        if (!td) break;
        if (level == 1) firstProtocol = *td & 0x0F;
        y = *td >> 4;
    }
    if (!ta2) return true;  // negotiable mode
    const bool ta1Usable = !ta1 || (*ta1 >= 0x11 && *ta1 <= 0x13);
    // The ISO-only answer fails here because TA1 96h is outside 11h-13h, even though its TA2 80h
    // names T=0 with b5 clear.
    return ta1Usable && (*ta2 & 0x0F) == firstProtocol && !(*ta2 & 0x10);
}

IsoChip::IsoChip(Protocol protocol, std::vector<uint8_t> atr, CardFiles files, uint32_t challengeSeed, bool isoOnly)
    : atr_(std::move(atr)), engine_(protocol, std::move(files), challengeSeed), isoOnly_(isoOnly) {}

std::optional<std::vector<uint8_t>> IsoChip::coldReset(ResetOption option) {
    // The engine is reset even when an EMV reset is refused, so a refused reset still ends the
    // session before it.
    engine_.reset();
    powered_ = !(isoOnly_ && option == ResetOption::Emv);
    if (!powered_) return std::nullopt;
    return atr_;
}

std::optional<std::vector<uint8_t>> IsoChip::warmReset() {
    if (!powered_) return std::nullopt;
    engine_.reset();
    return atr_;
}

void IsoChip::powerOff() {
    powered_ = false;
    engine_.reset();
}

namespace {

std::vector<uint8_t> text(const char* s) { return {s, s + std::char_traits<char>::length(s)}; }

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

CardFiles cpuCardFiles() {
    CardFiles f;
    // 24 bytes, so that GET RESPONSE for 18h bytes follows a SELECT of it:
    // the identifier, then proprietary data (SFI, language, issuer data).
    f.byId[0x3F00] = tlv(0x6F, join({tlv(0x83, {0x3F, 0x00}),
                                     tlv(0xA5, join({tlv(0x88, {0x01}), tlv(0x5F2D, text("en")),
                                                     tlv(0xBF0C, tlv(0xC1, {0x20, 0x26, 0x12}))}))}));
    // Keyed by the same bytes the entry carries in tag 84.
    f.byName[CpuCard::paymentSystemName()] =
        tlv(0x6F, join({tlv(0x84, CpuCard::paymentSystemName()),
                        tlv(0xA5, join({tlv(0x88, {0x01}), tlv(0x5F2D, text("en"))}))}));
    return f;
}

} // namespace

CardFiles CpuCard::files() { return cpuCardFiles(); }

const std::vector<uint8_t>& CpuCard::paymentSystemName() {
    static const std::vector<uint8_t> name = text("1PAY.SYS.DDF01");
    return name;
}

std::vector<uint8_t> CpuCard::atrOf(Kind kind) {
    switch (kind) {
    case Kind::T0:
        return buildAtr(Protocol::T0, std::nullopt, text("Z60-CPU-T0"));
    case Kind::T1:
        return buildAtr(Protocol::T1, std::nullopt, text("Z60-CPU-T1"));
    case Kind::IsoOnly:
        break;
    }
    // Specific mode: TA1 96h (F = 512, D = 32) holds from the answer on, TA2
    // 80h (T=0, parameters from TA1, mode not changeable). An EMV terminal
    // takes only TA1 11h-13h in specific mode, so it rejects this card.
    return buildAtr(Protocol::T0, 0x96, 0x80, text("Z60-CPU-ISO"));
}

CpuCard::CpuCard(Kind kind) : CpuCard(kind, atrOf(kind)) {}

// The ATR is copied into IsoChip, not moved, because emvAccepts reads the same parameter in the
// same argument list, whose order of evaluation is unspecified. Both T=0 kinds share one challenge
// seed and the T=1 card uses another.
CpuCard::CpuCard(Kind kind, std::vector<uint8_t> atr)
    : IsoChip(kind == Kind::T1 ? Protocol::T1 : Protocol::T0, atr, files(), kind == Kind::T1 ? 0x1111u : 0x1010u,
              !emvAccepts(atr)) {}

// The protocol is tested first, so only a T=0 chip can be called ISO only.
std::string CpuCard::name() const {
    if (protocol() == Protocol::T1) return "CPU T=1";
    return isoOnly() ? "CPU T=0 ISO only" : "CPU T=0";
}

} // namespace z60sim
