// The microprocessor chip models on their own: answers to reset, the cold
// and warm resets, the APDU engine under T=0 and T=1, the SAMs and their
// slots.
#include "cards/cpu_card.h"
#include "cards/sam.h"
#include "chip_script.h"

#include <gtest/gtest.h>

using namespace z60sim;
using chiptest::Step;

namespace {

// What a reader checks in an answer to reset, read from the bytes alone.
struct AtrCheck {
    std::string fault;  // "" when well-formed
    bool t1 = false;
    // Stays 32 unless a TA byte at level three or later follows a TD that offered T=1.
    int ifsc = 32;  // TA3 for T=1
    std::optional<uint8_t> ta1;
    std::optional<uint8_t> ta2;  // present: specific mode
};

// Builds an otherwise default check that carries only the fault text, so a caller can return at
// the first failure.
AtrCheck fault(const char* what) {
    AtrCheck r;
    r.fault = what;
    return r;
}

// Walks the answer to reset as ISO 7816-3 lays it out and returns the first fault found, or the
// protocol, TA1, TA2 and IFSC it saw.
AtrCheck checkAtr(const std::vector<uint8_t>& atr) {
    AtrCheck r;
    if (atr.size() < 2 || atr[0] != 0x3B) return fault("TS");
    size_t i = 1;
    // The high nibble of T0 says which of TA1 to TD1 follow, and the low nibble k counts the
    // historical bytes at the end.
    uint8_t y = atr[1] >> 4;
    const size_t k = atr[1] & 0x0F;
    ++i;
    bool tckNeeded = false;
    // Each level reads its TA, TB, TC and TD in bit order. A TD's high nibble becomes the
    // indicator set for the next level.
    for (int level = 1; y != 0; ++level) {
        // Taken before bit 3 can overwrite y with the next level's indicators.
        const bool hasTd = y & 8;
        for (int bit = 0; bit < 4; ++bit) {
            if (!(y & (1 << bit))) continue;
            if (i >= atr.size()) return fault("interface bytes cut");
            if (bit == 0 && level == 1) r.ta1 = atr[i];
            if (bit == 0 && level == 2) r.ta2 = atr[i];
            // TA at level three or later is read as IFSC only after a TD has already offered T=1.
            if (bit == 0 && level >= 3 && r.t1) r.ifsc = atr[i];
            if (bit == 3) {
                const int t = atr[i] & 0x0F;
                // Any offered protocol other than T=0 makes the check byte TCK compulsory.
                if (t != 0) tckNeeded = true;
                if (t == 1) r.t1 = true;
                y = atr[i] >> 4;
            }
            ++i;
        }
        // Without a TD there are no further levels, even if bits were set in the old y.
        if (!hasTd) y = 0;
    }
    // Interface bytes, historical bytes and an optional TCK must fill the answer exactly. For
    // "3B600000", T0 60h announces TB1 and TC1 with k 0, so i ends at 4, no TCK is needed, and the
    // size 4 matches.
    if (atr.size() != i + k + (tckNeeded ? 1 : 0)) return fault("length");
    if (tckNeeded) {
        uint8_t x = 0;
        // The XOR of every byte from T0 through TCK must come to zero. TS is left out.
        for (size_t j = 1; j < atr.size(); ++j) x ^= atr[j];
        if (x != 0) return fault("TCK");
    }
    // A T=1 card must announce an IFSC from 1 to 254.
    if (r.t1 && (r.ifsc < 1 || r.ifsc > 254)) return fault("IFSC");
    return r;
}

// The lambda holds the chip by reference, so the chip must outlive the sender it returns.
auto isoSender(IsoChip& chip) {
    return [&chip](const std::vector<uint8_t>& b) { return chip.apdu(b); };
}

const std::string kSelectMf = "00A40000023F00";
const std::string kSelectPse = "00A404000E315041592E5359532E4444463031";

} // namespace

TEST(IsoChips, AnswersToResetAreWellFormed) {
    const struct {
        const char* name;
        std::vector<uint8_t> atr;
        bool t1;
        bool ta1;
        bool specific;
    } cases[] = {
        {"CPU T=0", CpuCard(CpuCard::Kind::T0).atr(), false, false, false},
        {"CPU T=1", CpuCard(CpuCard::Kind::T1).atr(), true, false, false},
        {"CPU ISO only", CpuCard(CpuCard::Kind::IsoOnly).atr(), false, true, true},
        {"SAM T=0", Sam(Protocol::T0, 1).atr(), false, false, false},
        {"SAM T=1", Sam(Protocol::T1, 14).atr(), true, false, false},
        {"T=1 in specific mode", buildAtr(Protocol::T1, 0x13, 0x81, {'S'}), true, true, true},
    };
    // Every answer must parse cleanly. Each T=1 one must announce IFSC FEh rather than fall back
    // on the default 32.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + chiptest::hex(c.atr));
        const AtrCheck r = checkAtr(c.atr);
        EXPECT_EQ(r.fault, "");
        EXPECT_EQ(r.t1, c.t1);
        EXPECT_EQ(r.ta1.has_value(), c.ta1);
        EXPECT_EQ(r.ta2.has_value(), c.specific);
        if (c.t1) {
            EXPECT_EQ(r.ifsc, 0xFE);
        }
    }
    // A check byte that does not fit is caught.
    std::vector<uint8_t> bad = CpuCard(CpuCard::Kind::T1).atr();
    // The last byte of a T=1 answer is its TCK, so flipping one bit breaks the XOR sum.
    bad.back() ^= 1;
    EXPECT_EQ(checkAtr(bad).fault, "TCK");
    // Cards of different types, and SAMs with different numbers, must not share an answer to
    // reset.
    EXPECT_NE(CpuCard(CpuCard::Kind::T0).atr(), Sam(Protocol::T0, 1).atr());
    EXPECT_NE(Sam(Protocol::T0, 1).atr(), Sam(Protocol::T0, 2).atr());
}

// What an EMV terminal makes of an answer to reset: in negotiable mode (no
// TA2) any TA1 passes (the terminal keeps F = 372, D = 1); in specific mode
// only TA1 11h-13h, a TA2 naming the first protocol offered, and b5 of TA2
// clear (parameters from TA1, not implicit ones).
TEST(IsoChips, EmvTerminalsRejectSpecificModesTheyCannotUse) {
    const struct {
        const char* name;
        std::string atr;
        bool accepted;
    } cases[] = {
        {"no TA1", "3B600000", true},
        {"TA1 96h, negotiable", "3B70960000", true},
        {"TA1 96h, specific", "3BF09600001080", false},
        {"TA1 11h, specific", "3BF01100001080", true},
        {"TA1 13h, specific, may change mode", "3BF01300001000", true},
        {"TA1 14h, specific", "3BF01400001080", false},
        {"no TA1, specific", "3BE000001080", true},
        {"TA2 b5: implicit parameters", "3BF01100001090", false},
        {"TA2 for T=1 on a T=0 card", "3BF01100001081", false},
        {"T=1, specific", chiptest::hex(buildAtr(Protocol::T1, 0x13, 0x81, {})), true},
        {"T=1 card, TA2 for T=0", chiptest::hex(buildAtr(Protocol::T1, 0x13, 0x80, {})), false},
        {"cut short", "3BF011", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.atr);
        EXPECT_EQ(emvAccepts(chiptest::bytes(c.atr)), c.accepted);
    }
    // Only the ISO-only card is rejected. The first test shows it answers in specific mode with
    // TA1 present.
    for (auto kind : {CpuCard::Kind::T0, CpuCard::Kind::T1, CpuCard::Kind::IsoOnly}) {
        const CpuCard card(kind);
        EXPECT_EQ(emvAccepts(card.atr()), kind != CpuCard::Kind::IsoOnly) << chiptest::hex(card.atr());
    }
    EXPECT_TRUE(emvAccepts(Sam(Protocol::T0, 1).atr()));
    EXPECT_TRUE(emvAccepts(Sam(Protocol::T1, 2).atr()));
}

TEST(IsoChips, ColdAndWarmResets) {
    const struct {
        CpuCard::Kind kind;
        ResetOption option;
        bool powers;
        const char* code;
    } cases[] = {
        {CpuCard::Kind::T0, ResetOption::Emv, true, "10"},  {CpuCard::Kind::T0, ResetOption::Iso, true, "10"},
        {CpuCard::Kind::T1, ResetOption::Emv, true, "11"},  {CpuCard::Kind::T1, ResetOption::Iso, true, "11"},
        {CpuCard::Kind::IsoOnly, ResetOption::Emv, false, "10"},
        {CpuCard::Kind::IsoOnly, ResetOption::Iso, true, "10"},
    };
    // Each case starts with a fresh card, so no supply carries over from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.option == ResetOption::Emv ? " EMV" : " ISO"));
        CpuCard card(c.kind);
        EXPECT_EQ(card.typeCode(), c.code);
        EXPECT_FALSE(card.powered());
        // A warm reset needs a supply that only a cold reset gives.
        EXPECT_EQ(card.warmReset(), std::nullopt);  // no supply yet
        const auto atr = card.coldReset(c.option);
        EXPECT_EQ(card.powered(), c.powers);
        // The ISO-only card refuses an EMV cold reset, gives no answer and stays unpowered.
        if (!c.powers) {
            EXPECT_EQ(atr, std::nullopt);
            EXPECT_EQ(card.warmReset(), std::nullopt);
            continue;
        }
        EXPECT_EQ(atr, card.atr());
        EXPECT_EQ(card.warmReset(), card.atr());
        EXPECT_TRUE(card.powered());
        // Cutting the supply puts the card back where a warm reset fails.
        card.powerOff();
        EXPECT_FALSE(card.powered());
        EXPECT_EQ(card.warmReset(), std::nullopt);
    }
    // An EMV reset refused after an ISO one leaves the chip without supply.
    CpuCard iso(CpuCard::Kind::IsoOnly);
    ASSERT_TRUE(iso.coldReset(ResetOption::Iso));
    // The refused EMV reset also takes away the supply that the earlier ISO reset gave.
    EXPECT_FALSE(iso.coldReset(ResetOption::Emv));
    EXPECT_FALSE(iso.powered());
}

TEST(ApduEngine, T0LeavesAnswersForGetResponse) {
    CpuCard card(CpuCard::Kind::T0);
    ASSERT_TRUE(card.coldReset(ResetOption::Emv));
    // The master file's control information as a T=1 card answers it at once.
    CpuCard t1(CpuCard::Kind::T1);
    t1.coldReset(ResetOption::Emv);
    const std::string fci = chiptest::hex(t1.apdu(chiptest::bytes(kSelectMf)).data);
    // 24 bytes is 18h, which is why a T=0 select answers 6118.
    ASSERT_EQ(fci.size(), 48u);  // 24 bytes
    const std::string pse = "6F1A840E315041592E5359532E4444463031A5088801015F2D02656E";
    // Passed to runScript for the case that warm-resets the card in the middle of a script.
    auto warm = [&](const std::string&) { card.warmReset(); };
    // Under T=0 the answer waits for GET RESPONSE. An Le under the remaining length leaves the
    // rest pending: 16 of 24 bytes leave 6108, then 3 leave 6105, then the last 5 end with 9000.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"select then get response", {{kSelectMf, "6118"}, {"00C0000018", fci + "9000"}, {"00C0000018", "6985"}}},
        {"shorter Le: the rest stays",
         {{kSelectMf, "6118"},
          {"00C0000010", fci.substr(0, 32) + "6108"},
          {"00C0000003", fci.substr(32, 6) + "6105"},
          {"00C0000005", fci.substr(38) + "9000"},
          {"00C0000001", "6985"}}},
        {"longer Le: the length to ask for",
         {{kSelectMf, "6118"}, {"00C0000020", "6C18"}, {"00C0000000", "6C18"}, {"00C0000018", fci + "9000"}}},
        {"nothing pending", {{"00C0000018", "6985"}}},
        {"another command drops the answer",
         {{kSelectMf, "6118"}, {"0084000008", "????????????????9000"}, {"00C0000018", "6985"}}},
        {"a bad command drops it too", {{kSelectMf, "6118"}, {"00B0000001", "6D00"}, {"00C0000018", "6985"}}},
        {"a warm reset drops it", {{kSelectMf, "6118"}, {"", "warm reset"}, {"00C0000018", "6985"}}},
        {"get response header", {{kSelectMf, "6118"}, {"00C0010018", "6B00"}, {"00C0000018", fci + "9000"}}},
        {"payment system directory", {{kSelectPse, "611C"}, {"00C000001C", pse + "9000"}}},
        {"Le in a case 4 select goes unused", {{kSelectMf + "00", "6118"}, {"00C0000018", fci + "9000"}}},
        {"select without an answer", {{"00A4000C023F00", "9000"}, {"00C0000018", "6985"}}},
        {"unknown files",
         {{"00A40000023F01", "6A82"}, {"00A404000E315041592E5359532E4444463032", "6A82"}, {"00A4040000", "6700"}}},
        {"select parameters and lengths",
         {{"00A40100023F00", "6B00"},
          {"00A40004023F00", "6B00"},
          {"00A40000033F0000", "6700"},  // a file identifier of three bytes
          {"00A40000013F", "6700"},
          {"00A4000000023F00", "6700"},  // an extended length
          {"00A40000033F00", "6700"}}},  // Lc beyond the body
        {"challenge", {{"0084000004", "????????9000"}, {"0084010008", "6B00"}, {"008400000401", "6700"}}},
        // T=0 procedure bytes 6Cxx: a P3 the card cannot give, and the length it can.
        {"challenge of a wrong length",
         {{"0084000010", "6C08"}, {"0084000000", "6C08"}, {"0084000005", "6C08"}, {"0084000008", "????????????????9000"}}},
        {"class and instruction", {{"80A40000023F00", "6E00"}, {"FF84000008", "6E00"}, {"00B0000000", "6D00"},
                                   {"00200000", "6D00"}}},
    };
    // Each case begins with a warm reset, so no pending answer from the case before it leaks in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card.warmReset();
        chiptest::runScript(c.steps, isoSender(card), warm);
    }
}

TEST(ApduEngine, T1AnswersAtOnce) {
    CpuCard card(CpuCard::Kind::T1);
    ASSERT_TRUE(card.coldReset(ResetOption::Iso));
    // T=1 returns the control information in the select's own answer, with no 61xx step.
    const auto fci = card.apdu(chiptest::bytes(kSelectMf));
    EXPECT_EQ(fci.word(), sw::kOk);
    ASSERT_EQ(fci.data.size(), 24u);
    EXPECT_EQ(chiptest::hex(fci.data).substr(0, 12), "6F1683023F00");
    // With nothing pending, GET RESPONSE gives 6985. An Le of 10h cuts the answer to its first 16
    // bytes, and an Le of 00 gives all of it.
    chiptest::runScript(
        {
            {"00C0000018", "6985"},
            {kSelectMf + "10", chiptest::hex(fci.data).substr(0, 32) + "9000"},  // Le shorter than the FCI
            {kSelectMf + "00", chiptest::hex(fci.data) + "9000"},
            {kSelectPse, "6F1A840E315041592E5359532E4444463031A5088801015F2D02656E9000"},
            {"00A4000C023F00", "9000"},
            {"0084000008", "????????????????9000"},
            {"00A40000023F02", "6A82"},
            {"00CA9F7F00", "6D00"},
        },
        isoSender(card));
}

TEST(ApduEngine, ChallengesDiffer) {
    CpuCard card(CpuCard::Kind::T0);
    card.coldReset(ResetOption::Emv);
    const auto a = card.apdu(chiptest::bytes("0084000008"));
    const auto b = card.apdu(chiptest::bytes("0084000008"));
    ASSERT_EQ(a.data.size(), 8u);
    EXPECT_NE(a.data, b.data);
    // A command under four bytes has no full header and is refused for its length.
    EXPECT_EQ(card.apdu(chiptest::bytes("008400")).word(), sw::kWrongLength);  // under four bytes
}

TEST(Sam, AnswersDifferFromTheCpuCard) {
    Sam sam(Protocol::T0, 1);
    CpuCard cpu(CpuCard::Kind::T0);
    ASSERT_TRUE(sam.coldReset(ResetOption::Emv));
    ASSERT_TRUE(cpu.coldReset(ResetOption::Emv));
    // This SAM answers the master file select like the CPU card but has no payment system
    // directory to select.
    chiptest::runScript({{kSelectMf, "6118"}, {kSelectPse, "6A82"}, {kSelectMf, "6118"}}, isoSender(sam));
    const auto samFci = sam.apdu(chiptest::bytes("00C0000018"));
    cpu.apdu(chiptest::bytes(kSelectMf));
    const auto cpuFci = cpu.apdu(chiptest::bytes("00C0000018"));
    EXPECT_EQ(samFci.word(), sw::kOk);
    EXPECT_EQ(samFci.data.size(), 24u);
    // The same select gives the SAM its own control information, not the CPU card's.
    EXPECT_NE(samFci.data, cpuFci.data);

    Sam t1(Protocol::T1, 3);
    ASSERT_TRUE(t1.coldReset(ResetOption::Iso));
    EXPECT_EQ(t1.apdu(chiptest::bytes(kSelectMf)).data.size(), 24u);
}

TEST(SamSlots, FourteenSlotsEachSamWithItsOwnSupply) {
    const struct {
        uint8_t b;
        std::optional<int> slot;
    } bytes[] = {{0x2F, std::nullopt}, {0x30, 1}, {0x37, 8}, {0x3D, 14}, {0x3E, std::nullopt}, {0x00, std::nullopt}};
    // Bytes 30h to 3Dh map to slots 1 to 14, so 37h is slot 8. 2Fh, 3Eh and 00h name no slot.
    for (const auto& c : bytes) EXPECT_EQ(SamSlots::slotForByte(c.b), c.slot) << int(c.b);

    SamSlots slots;
    // A new set of slots has slot 1 selected, holding a T=0 SAM, and every other slot empty.
    EXPECT_EQ(slots.selected(), 1);
    ASSERT_NE(slots.current(), nullptr);
    EXPECT_EQ(slots.current()->protocol(), Protocol::T0);
    for (int n = 2; n <= SamSlots::kSlots; ++n) EXPECT_FALSE(slots.slot(n)) << n;

    // A select fails for an empty slot or a number outside 1 to 14, and it keeps the current
    // choice.
    EXPECT_FALSE(slots.select(5));  // empty: the selection stays
    EXPECT_FALSE(slots.select(0));
    EXPECT_FALSE(slots.select(15));
    EXPECT_EQ(slots.selected(), 1);

    ASSERT_TRUE(slots.current()->coldReset(ResetOption::Emv));
    slots.slot(14).emplace(Protocol::T1, 14);
    ASSERT_TRUE(slots.select(14));
    EXPECT_FALSE(slots.current()->powered());
    ASSERT_TRUE(slots.current()->coldReset(ResetOption::Iso));
    ASSERT_TRUE(slots.select(1));
    // Each SAM keeps its own supply, so switching slots or powering one off leaves the others as
    // they were.
    EXPECT_TRUE(slots.current()->powered());  // choosing another slot cut no supply
    slots.current()->powerOff();
    EXPECT_TRUE(slots.slot(14)->powered());

    slots.slot(1)->coldReset(ResetOption::Emv);
    slots.powerOffAll();
    EXPECT_FALSE(slots.slot(1)->powered());
    EXPECT_FALSE(slots.slot(14)->powered());

    // Taking out the selected SAM keeps the slot number selected, but there is no current SAM
    // until one is put back.
    slots.slot(1).reset();  // the selected SAM taken out
    EXPECT_EQ(slots.selected(), 1);
    EXPECT_EQ(slots.current(), nullptr);
}
