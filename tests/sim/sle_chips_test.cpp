// The SLE4442 and SLE4428 chip models on their own: what a fresh card holds,
// how each command block is answered, the PSC tries running out, one-way
// protection, and what a power session remembers.
#include "cards/bare_chip.h"
#include "cards/sle4428.h"
#include "cards/sle4442.h"

#include "hex_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace z60sim;

namespace {

using simtest::bytesOf;
using simtest::hexOf;

// The block given as hexadecimal text; the answer as the reader passes it on (data, SW1 SW2).
template <class Chip>
std::string send(Chip& chip, const std::string& apduHex) {
    // The parsed block goes to the chip, and its answer is turned back into hex text, so expected
    // answers read as data followed by the two status bytes, for example "A2131091" then "9000".
    return hexOf(chip.apdu(*MemoryApdu::parse(bytesOf(apduHex))).bytes());
}

// Two 'F' characters per byte, so ff(4) is "FFFFFFFF", the text of four bytes that still hold FFh.
std::string ff(size_t n) { return std::string(2 * n, 'F'); }

// One command block and the answer it must get. The answer is a std::string so that expected
// answers can be built with ff().
struct Case {
    const char* name;
    const char* apdu;
    std::string answer;
};

} // namespace

// Each case gets a new chip that is powered on, so no case sees the verification or the writes of
// an earlier one.
TEST(Sle4442, FreshCardAnswersEachBlock) {
    const Case cases[] = {
        {"main memory head", "00B0000004", "A2131091" "9000"},
        {"main memory tail", "00B000FC04", ff(4) + "9000"},
        {"a read may pass 80h", "00B00000C0", "A2131091" + ff(0xC0 - 4) + "9000"},
        {"main memory past its end", "00B000FD04", "6B00"},
        {"protection bits: 00-03 protected", "00B0010004", "F0FFFFFF9000"},
        {"protection past its 4 bytes", "00B0010104", "6B00"},
        {"security memory before verification: counter, then zeros", "00B0020004", "070000009000"},
        {"length 0", "00B0000000", "6700"},
        {"a read with data", "00B0000001AA", "6700"},
        {"unknown area", "00B0030001", "6B00"},
        {"class byte", "80B0000004", "6E00"},
        {"instruction", "00A4000004", "6D00"},
        {"write without verification", "00D0001001AA", "6F00"},
        {"PSC change without verification", "00D0020103FFFFFF", "6F00"},
        {"protection write without verification", "00D001000100", "6F00"},
        {"write: data P3 does not count", "00D0001002AA", "6700"},
        {"write of the error counter", "00D0020001FF", "6B00"},
        {"verify: P1/P2", "00200001" "03FFFFFF", "6B00"},
        {"verify: two PSC bytes", "0020030102FFFF", "6700"},
    };
    for (const auto& c : cases) {
        Sle4442 chip;
        chip.powerOn();
        EXPECT_EQ(send(chip, c.apdu), c.answer) << c.name;
        // Several of the refused writes aim at byte 10h, so this check shows that none of them got
        // through.
        EXPECT_EQ(chip.memory()[0x10], 0xFF) << c.name;  // nothing refused was written
    }
    // The type code is asked of a chip that was never powered on.
    EXPECT_EQ(Sle4442().typeCode(), "31");
}

// The counter starts at 07h and each wrong PSC clears one bit: 07h, then 03h, then 01h, then 00h.
// 6F01 means wrong with tries left, 6F02 means no try is left, and the right PSC sets the counter
// back to 07h.
TEST(Sle4442, WrongPscCostsATryUntilNoneIsLeft) {
    const struct {
        const char* name;
        std::vector<const char*> tries;  // PSCs presented in turn
        std::vector<const char*> answers;
        uint8_t counter;
    } cases[] = {
        {"right at once", {"FFFFFF"}, {"9000"}, 0x07},
        {"one wrong, then right: every try back", {"000000", "FFFFFF"}, {"6F01", "9000"}, 0x07},
        {"two wrong", {"000000", "FFFFFE"}, {"6F01", "6F01"}, 0x01},
        {"three wrong: locked for good", {"000000", "000000", "000000", "FFFFFF", "000000"},
         {"6F01", "6F01", "6F02", "6F02", "6F02"}, 0x00},
    };
    for (const auto& c : cases) {
        Sle4442 chip;
        chip.powerOn();
        // Each try is a verify block with P1=03, P2=01 and three PSC bytes.
        for (size_t i = 0; i < c.tries.size(); ++i)
            EXPECT_EQ(send(chip, std::string("0020030103") + c.tries[i]), c.answers[i]) << c.name << " try " << i;
        EXPECT_EQ(chip.errorCounter(), c.counter) << c.name;
        // The chip counts as verified only when the last try was answered 9000.
        EXPECT_EQ(chip.verified(), std::string(c.answers.back()) == "9000") << c.name;
    }
    // A locked card shows its empty counter and keeps its PSC hidden.
    Sle4442 locked;
    locked.powerOn();
    // Three wrong tries use up the counter, so this card is locked.
    for (int i = 0; i < 3; ++i) send(locked, "0020030103000000");
    EXPECT_EQ(send(locked, "00B0020004"), "000000009000");
    EXPECT_EQ(send(locked, "00D0001001AA"), "6F00");
}

TEST(Sle4442, WritesAfterVerificationAndProtectsOneWay) {
    Sle4442 chip;
    chip.powerOn();
    // ASSERT stops the test here, because every step below needs a verified session.
    ASSERT_EQ(send(chip, "0020030103FFFFFF"), "9000");
    EXPECT_EQ(send(chip, "00B0020004"), "07FFFFFF9000");  // verified: the PSC shows

    // The steps run in order on one chip, and each depends on the ones before. A protection byte
    // is ANDed with the data, and each bit belongs to one main-memory byte. For example, F0h in
    // byte 1 clears bits 0-3 and protects bytes 08-0B. A run from 07 to 0C writes its free ends,
    // keeps 08-0B and answers 6F00.
    const Case steps[] = {
        {"write a free run", "00D0001003112233", "9000"},
        {"read it back", "00B0001003", "1122339000"},
        {"a protected byte changed: kept, the reader answers 6F00", "00D00002030F0F0F", "6F00"},
        {"the free byte beside them was written", "00B0000203", "10910F9000"},
        {"a protected byte with its own value is no change", "00D000030391AAAA", "9000"},
        {"the free bytes were written", "00B0000006", "A2131091AAAA9000"},
        {"protect 08-0B (byte 1 bits 0-3)", "00D0010101F0", "9000"},
        {"protection is ANDed: set bits stay clear", "00D0010101FF", "9000"},
        {"protection read", "00B0010004", "F0F0FFFF9000"},
        {"0A is now protected", "00D0000A0155", "6F00"},
        {"a run across 08-0B: the free ends written", "00D0000706111111111111", "6F00"},
        {"read it", "00B0000706", "11FFFFFFFF119000"},
        {"0C is still writable", "00D0000C0155", "9000"},
        {"PSC change", "00D0020103123456", "9000"},
        {"the new PSC shows", "00B0020004", "071234569000"},
        {"write at the last byte", "00D000FF0177", "9000"},
        {"write past the last byte", "00D000FF027777", "6B00"},
    };
    for (const auto& s : steps) EXPECT_EQ(send(chip, s.apdu), s.answer) << s.name;
    // The PSC change made in the steps is held by the chip itself, not only shown in its security
    // memory.
    EXPECT_EQ(chip.psc(), (Sle4442::Psc{0x12, 0x34, 0x56}));

    // A new power session forgets the verification; the card keeps what was written.
    chip.powerOff();
    EXPECT_FALSE(chip.powered());
    chip.powerOn();
    EXPECT_FALSE(chip.verified());
    EXPECT_EQ(send(chip, "00D0001001AA"), "6F00");
    // This wrong try costs one bit of the counter. The right PSC on the next line gives every try
    // back, so the read that follows shows 07 again.
    EXPECT_EQ(send(chip, "0020030103FFFFFF"), "6F01");  // the factory PSC is gone
    EXPECT_EQ(send(chip, "0020030103123456"), "9000");
    EXPECT_EQ(send(chip, "00B0001003"), "1122339000");
    EXPECT_EQ(send(chip, "00B0020004"), "071234569000");

    // A copy is a card of its own.
    Sle4442 copy = chip;
    // The copy takes the write at 10h, but the original still holds the 11h written in the steps.
    ASSERT_EQ(send(copy, "00D0001001EE"), "9000");
    EXPECT_EQ(chip.memory()[0x10], 0x11);
    EXPECT_EQ(chip.clone()->typeCode(), "31");
}

// In the addresses used here, the low digit of P1 (0-3) and P2 make a 10-bit address up to 3FFh. A
// high digit of 1 in P1 selects the 128 protection bytes, one bit for each memory byte. A length
// byte of 00 is refused with 6700.
TEST(Sle4428, FreshCardAnswersEachBlock) {
    const Case cases[] = {
        {"main memory, last bytes", "00B003FC04", ff(4) + "9000"},
        {"past the end", "00B003FD04", "6B00"},
        {"a read may pass 80h", "00B00000FF", ff(0xFF) + "9000"},
        {"address digit above 3", "00B0040001", "6B00"},
        {"protection bits: 128 bytes, all writable", "00B0100080", ff(128) + "9000"},
        {"protection past its 128 bytes", "00B0100180", "6B00"},
        {"protection area with an address digit", "00B0110001", "6B00"},
        {"length 0", "00B0000000", "6700"},
        {"class byte", "01B0000001", "6E00"},
        {"instruction", "00B2000001", "6D00"},
        {"write without verification", "00D0000001AA", "6F00"},
        {"PSC change without verification", "0024010002FFFF", "6F00"},
        {"write mode 3", "00D0300001AA", "6B00"},
        {"write address digit above 3", "00D0140001AA", "6B00"},
        {"write past the end", "00D003FF02AAAA", "6B00"},
        {"write without data", "00D0000000", "6700"},
        {"write: data P3 does not count", "00D0000002AA", "6700"},
        {"verify: P1/P2", "0020010002FFFF", "6B00"},
        {"change: P1/P2", "0024000002FFFF", "6B00"},
        {"verify: three PSC bytes", "0020000003FFFFFF", "6700"},
        {"right PSC", "0020000002FFFF", "9000"},
    };
    for (const auto& c : cases) {
        Sle4428 chip;
        chip.powerOn();
        EXPECT_EQ(send(chip, c.apdu), c.answer) << c.name;
        // Several refused writes aim at address 0, so it must still hold FFh.
        EXPECT_EQ(chip.memory()[0], 0xFF) << c.name;
    }
    EXPECT_EQ(Sle4428().typeCode(), "32");
}

// The counter starts at FFh, and each wrong try clears one bit. Seven wrong tries still answer
// 6F01, and the eighth empties the counter and answers 6F02. After that, even the right PSC, and a
// PSC change, are refused.
TEST(Sle4428, EightTriesThenLockedForGood) {
    Sle4428 chip;
    chip.powerOn();
    EXPECT_EQ(send(chip, "0020000002FFFF"), "9000");
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(send(chip, "00200000020000"), "6F01") << "wrong try " << i;
    EXPECT_FALSE(chip.verified());
    EXPECT_EQ(send(chip, "0020000002FFFF"), "9000");  // every try back
    // The right PSC after seven wrong tries sets all eight bits again.
    EXPECT_EQ(chip.errorCounter(), 0xFF);
    for (int i = 1; i <= 7; ++i) send(chip, "00200000020000");
    // This is the eighth wrong try in a row, so the counter reaches 00h.
    EXPECT_EQ(send(chip, "00200000020000"), "6F02");
    EXPECT_EQ(send(chip, "0020000002FFFF"), "6F02");
    EXPECT_EQ(chip.errorCounter(), 0x00);
    // With no tries left, no session can be verified, so a PSC change is refused.
    EXPECT_EQ(send(chip, "0024010002FFFF"), "6F00");
}

// The high digit of P1 picks the write mode. Mode 0 only writes. Mode 1 writes and protects the
// bytes it writes. Mode 2 compares byte by byte and protects the bytes that equal the data.
// Protection byte n covers the bytes from 8n: 0200h/8 = 40h, and 0300h/8 = 60h, and bit 0 belongs
// to the first of those eight bytes.
TEST(Sle4428, WriteModesAndProtection) {
    Sle4428 chip;
    chip.powerOn();
    ASSERT_EQ(send(chip, "0020000002FFFF"), "9000");
    const Case steps[] = {
        {"mode 0 writes", "00D0010203112233", "9000"},
        {"read back at 0102", "00B0010203", "1122339000"},
        {"mode 0 protects nothing", "00B0102001", "FF9000"},
        {"mode 1 writes and protects 0200-0201", "00D0120002AABB", "9000"},
        {"protection byte 40h: bits 0 and 1 clear", "00B0104001", "FC9000"},
        {"mode 0 across a protected byte: kept, its neighbour written", "00D0020102CC11", "6F00"},
        {"0201 kept, 0202 written", "00B0020102", "BB119000"},
        {"a protected byte with its own value", "00D0020102BB11", "9000"},
        {"mode 2 compares byte by byte: 0301 differs", "00D0230002FF00", "6F00"},
        {"0300 protected, 0301 not", "00B0106001", "FE9000"},
        {"mode 2 protects bytes equal to the data", "00D0230002FFFF", "9000"},
        {"protection byte 60h", "00B0106001", "FC9000"},
        {"0300 is protected now", "00D0030001AA", "6F00"},
        {"mode 1 across protected 0201: the free bytes written and protected", "00D0120103999999", "6F00"},
        {"0201 kept, 0202-0203 written", "00B0020103", "BB99999000"},
        {"protection byte 40h: 0200-0203 protected", "00B0104001", "F09000"},
        {"PSC change", "00240100021234", "9000"},
    };
    // The steps run in order on one verified chip, and each depends on the writes and protection
    // before it.
    for (const auto& s : steps) EXPECT_EQ(send(chip, s.apdu), s.answer) << s.name;
    // The mode 1 writes at 0200-0201 and 0202-0203 left these addresses protected.
    EXPECT_TRUE(chip.isProtected(0x200));
    EXPECT_TRUE(chip.isProtected(0x202));
    // No step wrote or protected 0204h, so it stays free.
    EXPECT_FALSE(chip.isProtected(0x204));

    chip.powerOff();
    chip.powerOn();
    // The new session has not seen a PSC, so this write is refused.
    EXPECT_EQ(send(chip, "00D0000001AA"), "6F00");  // a new session needs the PSC again
    // The factory PSC was changed to 1234, so FFFF is now a wrong try.
    EXPECT_EQ(send(chip, "0020000002FFFF"), "6F01");
    EXPECT_EQ(send(chip, "00200000021234"), "9000");
    // What mode 1 wrote and protected is still there after the new power session.
    EXPECT_EQ(send(chip, "00B0020002"), "AABB9000");
}

TEST(BareChip, AnswersItsCodeOnly) {
    // A bare chip only carries the code it was given. Its clone keeps that code, even after power
    // off.
    BareChip chip("21");
    EXPECT_EQ(chip.typeCode(), "21");
    chip.powerOff();
    EXPECT_EQ(chip.clone()->typeCode(), "21");
}

// Address 3FDh holds the error counter, and 3FEh-3FFh hold the PSC. Before verification, a read
// shows the counter and FFh in place of the PSC. A wrong try clears the top bit of the counter, so
// FFh becomes 7Fh.
TEST(Sle4428, ErrorCounterAndPscAreTheLastThreeBytesOfTheMemory) {
    Sle4428 chip;
    chip.powerOn();
    const Case steps[] = {
        {"before verification: the counter, the PSC hidden as FFh", "00B003FC04", "FFFFFFFF9000"},
        {"a wrong PSC shows in 3FDh", "00200000020000", "6F01"},
        {"one try gone", "00B003FD03", "7FFFFF9000"},
        {"right PSC", "0020000002FFFF", "9000"},
        {"every try back, the PSC shown", "00B003FD03", "FFFFFF9000"},
        {"a write of 3FEh-3FFh changes the PSC", "00D003FE021234", "9000"},
        {"the new PSC shows", "00B003FE02", "12349000"},
        {"an ordinary write leaves the counter alone", "00D003FD0100", "6F00"},
        {"the counter kept", "00B003FD01", "FF9000"},
    };
    for (const auto& s : steps) EXPECT_EQ(send(chip, s.apdu), s.answer) << s.name;
    // The PSC written through 3FEh-3FFh is the one the chip now verifies against.
    EXPECT_EQ(chip.psc(), (Sle4428::Psc{0x12, 0x34}));

    chip.powerOff();
    chip.powerOn();
    EXPECT_EQ(send(chip, "00B003FD03"), "FFFFFF9000");  // hidden again in a new session
    // The old PSC is wrong now and clears the top bit of the counter, which the next read shows as
    // 7Fh.
    EXPECT_EQ(send(chip, "0020000002FFFF"), "6F01");
    EXPECT_EQ(send(chip, "00B003FD01"), "7F9000");
    EXPECT_EQ(send(chip, "00200000021234"), "9000");
    // After the right PSC, the counter is full again and the new PSC shows.
    EXPECT_EQ(send(chip, "00B003FD03"), "FF12349000");
}
