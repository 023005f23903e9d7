// The contactless chip models on their own: the Mifare Classic layout,
// access-condition table, trailers and value blocks; the Ultralight pages
// and lock bits; the Type A and Type B CPU cards' identities and APDUs.
#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"
#include "chip_script.h"
#include "rf.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace z60sim;

namespace {

using KT = MifareKeyType;

MifareBlock blockOf(const std::string& hex) {
    MifareBlock b{};
    const auto bytes = chiptest::bytes(hex);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
}

std::string hexOf(const MifareBlock& b) { return chiptest::hex({b.begin(), b.end()}); }

// A trailer with keys A and B and the access bits of the given conditions (groups 0-3).
MifareBlock trailer(const std::string& keyA, std::array<uint8_t, 4> conditions, const std::string& keyB) {
    const auto access = MifareClassic::accessBytes(conditions);
    return blockOf(keyA + chiptest::hex({access.begin(), access.end()}) + "69" + keyB);
}

const std::string kFF6 = "FFFFFFFFFFFF";

} // namespace

TEST(MifareClassic, LayoutOfS50AndS70) {
    const struct {
        int block, sector;
        bool trailer;
    } cases[] = {{0, 0, false}, {3, 0, true}, {7, 1, true}, {9, 2, false}, {127, 31, true}, {128, 32, false},
                 {131, 32, false}, {143, 32, true}, {144, 33, false}, {255, 39, true}, {139, 32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(MifareClassic::sectorOf(c.block), c.sector);
        EXPECT_EQ(MifareClassic::isTrailer(c.block), c.trailer);
    }
    MifareClassic s50(MifareClassic::Model::S50), s70(MifareClassic::Model::S70);
    EXPECT_EQ(s50.blocks(), 64);
    EXPECT_EQ(s50.sectors(), 16);
    EXPECT_EQ(s70.blocks(), 256);
    EXPECT_EQ(s70.sectors(), 40);
    EXPECT_EQ(MifareClassic::firstBlock(39), 240);
    // Identity: ATQA, SAK and the manufacturer block.
    EXPECT_EQ(s50.atqa(), 0x0004);
    EXPECT_EQ(s50.sak(), 0x08);
    EXPECT_EQ(s70.atqa(), 0x0002);
    EXPECT_EQ(s70.sak(), 0x18);
    EXPECT_FALSE(s50.iso14443_4());
    EXPECT_EQ(s50.typeCode(), "10");
    EXPECT_EQ(s70.typeCode(), "11");
    MifareClassic mine(MifareClassic::Model::S50, {{0x04, 0xA1, 0x0B, 0x7F}});
    EXPECT_EQ(hexOf(mine.block(0)).substr(0, 16), "04A10B7FD1080400");  // BCC = XOR of the UID
    // Fresh trailers everywhere, zeros elsewhere.
    for (int s = 0; s < s70.sectors(); ++s)
        EXPECT_EQ(hexOf(s70.block(MifareClassic::trailerOf(s))), kFF6 + "FF078069" + kFF6) << s;
    EXPECT_EQ(hexOf(s70.block(200)), std::string(32, '0'));
}

TEST(MifareClassic, AccessConditionTable) {
    // Sector 1 of an S50 with keys A = A0.., B = B0..; group 0 (block 4) gets
    // each data condition in turn, the trailer 011 (key B usable).
    const std::string keyA = "A0A1A2A3A4A5", keyB = "B0B1B2B3B4B5";
    const struct {
        uint8_t c;
        const char* a;  // read write increment decrement by key A ('1' allowed)
        const char* b;
    } data[] = {
        {0, "1111", "1111"}, {1, "1001", "1001"}, {2, "1000", "1000"}, {3, "0000", "1100"},
        {4, "1000", "1100"}, {5, "0000", "1000"}, {6, "1001", "1111"}, {7, "0000", "0000"},
    };
    const MifareAction actions[] = {MifareAction::Read, MifareAction::Write, MifareAction::Increment,
                                    MifareAction::Decrement};
    for (const auto& d : data) {
        SCOPED_TRACE(int(d.c));
        MifareClassic card(MifareClassic::Model::S50);
        card.setBlock(7, trailer(keyA, {{d.c, 0, 0, 3}}, keyB));
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(card.permits(4, actions[i], KT::A), d.a[i] == '1') << i;
            EXPECT_EQ(card.permits(4, actions[i], KT::B), d.b[i] == '1') << i;
            EXPECT_FALSE(card.permits(7, actions[i], KT::A));  // data actions never act on a trailer
        }
    }
    const struct {
        uint8_t c;
        const char* a;  // key A read/write, access read/write, key B read/write
        const char* b;
    } trailers[] = {
        {0, "011011", "000000"}, {1, "011111", "000000"}, {2, "001010", "000000"}, {3, "001000", "011101"},
        {4, "001000", "011001"}, {5, "001000", "001100"}, {6, "001000", "001000"}, {7, "001000", "001000"},
    };
    const MifareAction parts[] = {MifareAction::KeyARead,   MifareAction::KeyAWrite, MifareAction::AccessRead,
                                  MifareAction::AccessWrite, MifareAction::KeyBRead, MifareAction::KeyBWrite};
    for (const auto& t : trailers) {
        SCOPED_TRACE(int(t.c));
        MifareClassic card(MifareClassic::Model::S50);
        card.setBlock(7, trailer(keyA, {{0, 0, 0, t.c}}, keyB));
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(card.permits(7, parts[i], KT::A), t.a[i] == '1') << i;
            EXPECT_EQ(card.permits(7, parts[i], KT::B), t.b[i] == '1') << i;
        }
        // A readable key B (000, 001, 010) grants nothing, not even on the transport data blocks.
        EXPECT_EQ(card.permits(4, MifareAction::Read, KT::B), t.c >= 3) << "data block by key B";
    }
    // 16-block sectors: one condition per five blocks.
    MifareClassic s70(MifareClassic::Model::S70);
    s70.setBlock(MifareClassic::trailerOf(33), trailer(kFF6, {{2, 4, 7, 1}}, kFF6));
    const struct {
        int in;
        bool write;
        bool read;
    } groups[] = {{0, false, true}, {4, false, true}, {5, false, true}, {9, false, true},
                  {10, false, false}, {14, false, false}};
    for (const auto& g : groups) {
        const int block = MifareClassic::firstBlock(33) + g.in;
        EXPECT_EQ(s70.permits(block, MifareAction::Write, KT::A), g.write) << g.in;
        EXPECT_EQ(s70.permits(block, MifareAction::Read, KT::A), g.read) << g.in;
    }
}

TEST(MifareClassic, KeysTrailersAndBlockZero) {
    MifareClassic card(MifareClassic::Model::S50);
    EXPECT_EQ(card.authenticate(1, KT::A, MifareClassic::kTransportKey), RfResult::Ok);
    EXPECT_EQ(card.authenticate(1, KT::B, MifareClassic::kTransportKey), RfResult::Ok);
    EXPECT_EQ(card.authenticate(1, KT::A, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}}), RfResult::WrongKey);
    EXPECT_EQ(card.authenticate(16, KT::A, MifareClassic::kTransportKey), RfResult::NoSuchBlock);

    MifareBlock out{};
    // Key A reads as zeros; the transport trailer lets key A read the access bits and key B.
    ASSERT_EQ(card.read(7, KT::A, out), RfResult::Ok);
    EXPECT_EQ(hexOf(out), "000000000000FF078069" + kFF6);
    // Key B is readable there, so a check with it opens nothing.
    EXPECT_EQ(card.read(7, KT::B, out), RfResult::Denied);
    EXPECT_EQ(card.read(5, KT::B, out), RfResult::Denied);

    // Block 0 is read-only for every key.
    const MifareBlock before = card.block(0);
    EXPECT_EQ(card.write(0, KT::A, blockOf("11")), RfResult::Denied);
    EXPECT_EQ(card.block(0), before);
    ASSERT_EQ(card.read(0, KT::A, out), RfResult::Ok);
    EXPECT_EQ(out, before);

    // A new key A and the 7E 17 88 access bits on sector 1: key B now counts.
    const std::string keyA = "A0A1A2A3A4A5", keyB = "B0B1B2B3B4B5";
    ASSERT_EQ(card.write(7, KT::A, blockOf(keyA + "7E178869" + keyB)), RfResult::Ok);
    EXPECT_EQ(card.authenticate(1, KT::A, MifareClassic::kTransportKey), RfResult::WrongKey);
    const MifareKey a{{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}}, b{{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}};
    EXPECT_EQ(card.authenticate(1, KT::A, a), RfResult::Ok);
    EXPECT_EQ(card.authenticate(1, KT::B, b), RfResult::Ok);
    EXPECT_EQ(card.write(4, KT::A, blockOf("01")), RfResult::Denied);
    EXPECT_EQ(card.write(4, KT::B, blockOf("02")), RfResult::Ok);
    EXPECT_EQ(card.write(5, KT::A, blockOf("03")), RfResult::Ok);
    EXPECT_EQ(hexOf(card.block(4)).substr(0, 2), "02");
    // Key B unreadable now: zeros in its place for key A.
    ASSERT_EQ(card.read(7, KT::A, out), RfResult::Ok);
    EXPECT_EQ(hexOf(out), "0000000000007E178869000000000000");
    // A trailer write takes the parts the key may write: key A may write none (011) ...
    EXPECT_EQ(card.write(7, KT::A, blockOf(kFF6 + "FF078069" + kFF6)), RfResult::Denied);
    // ... key B all three.
    EXPECT_EQ(card.write(7, KT::B, blockOf("C0C1C2C3C4C5" + std::string("7E178869") + keyB)), RfResult::Ok);
    EXPECT_EQ(card.authenticate(1, KT::A, {{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5}}), RfResult::Ok);

    // Under 100 key B writes the keys only: the access bits it sends are dropped.
    card.setBlock(11, trailer(keyA, {{0, 0, 0, 4}}, keyB));
    ASSERT_EQ(card.write(11, KT::B, blockOf(kFF6 + "FF078069" + kFF6)), RfResult::Ok);
    EXPECT_EQ(hexOf(card.block(11)), kFF6 + hexOf(trailer(keyA, {{0, 0, 0, 4}}, keyB)).substr(12, 8) + kFF6);
}

TEST(MifareClassic, InconsistentAccessBitsLockTheSectorForGood) {
    MifareClassic card(MifareClassic::Model::S50);
    ASSERT_EQ(card.write(7, KT::A, blockOf(kFF6 + "FF078169" + kFF6)), RfResult::Ok);  // C3 copy broken
    EXPECT_TRUE(card.blocked(1));
    EXPECT_FALSE(card.blocked(0));
    MifareBlock out{};
    EXPECT_EQ(card.authenticate(1, KT::A, MifareClassic::kTransportKey), RfResult::Blocked);
    EXPECT_EQ(card.read(4, KT::A, out), RfResult::Blocked);
    EXPECT_EQ(card.write(7, KT::A, blockOf(kFF6 + "FF078069" + kFF6)), RfResult::Blocked);
    EXPECT_FALSE(card.permits(4, MifareAction::Read, KT::A));
    EXPECT_EQ(card.authenticate(2, KT::A, MifareClassic::kTransportKey), RfResult::Ok);
}

TEST(MifareClassic, ValueBlocks) {
    EXPECT_EQ(hexOf(MifareClassic::valueBlock(100, 5)), "640000009BFFFFFF6400000005FA05FA");
    EXPECT_EQ(MifareClassic::valueOf(MifareClassic::valueBlock(-1, 9)), -1);
    EXPECT_EQ(MifareClassic::valueOf(MifareClassic::valueBlock(INT32_MAX, 0)), INT32_MAX);
    for (const char* bad : {"64000000", "640000009BFFFFFF6500000005FA05FA", "640000009BFFFFFF6400000005FA06FA",
                            "640000009BFFFFFF6400000005FB05FA"})
        EXPECT_EQ(MifareClassic::valueOf(blockOf(bad)), std::nullopt) << bad;

    // The address bytes travel with the value: an operation keeps those of
    // a destination that is a value block, and carries the source's into
    // one that is not; only a write sets them.
    const struct {
        const char* name;
        MifareValueOp op;
        int32_t start;
        uint32_t amount;
        int src;
        uint8_t srcAddress;
        int dst;
        std::optional<uint8_t> dstAddress;  // the destination is a value block (of 7) with this address
        RfResult result;
        int32_t after;  // the destination's value when Ok
        uint8_t afterAddress;
    } cases[] = {
        {"increment into a data block", MifareValueOp::Increment, 100, 50, 5, 5, 6, {}, RfResult::Ok, 150, 5},
        {"increment into a value block", MifareValueOp::Increment, 100, 50, 5, 5, 6, 0x33, RfResult::Ok, 150, 0x33},
        {"decrement in place", MifareValueOp::Decrement, 100, 30, 5, 5, 5, {}, RfResult::Ok, 70, 5},
        {"an address of another block", MifareValueOp::Decrement, 100, 30, 5, 0x20, 5, {}, RfResult::Ok, 70, 0x20},
        {"a source address into a data block", MifareValueOp::Decrement, 100, 30, 5, 0x20, 6, {}, RfResult::Ok,
         70, 0x20},
        {"below zero is a value too", MifareValueOp::Decrement, 0, 1, 5, 5, 6, {}, RfResult::Ok, -1, 5},
        {"to the top", MifareValueOp::Increment, INT32_MAX - 1, 1, 5, 5, 6, 6, RfResult::Ok, INT32_MAX, 6},
        {"over the top", MifareValueOp::Increment, INT32_MAX, 1, 5, 5, 6, {}, RfResult::Overflow, 0, 0},
        {"under the bottom", MifareValueOp::Decrement, INT32_MIN, 1, 5, 5, 6, 6, RfResult::Overflow, 0, 0},
        {"an amount past 31 bits", MifareValueOp::Increment, 0, 0xFFFFFFFFu, 5, 5, 6, {}, RfResult::Overflow, 0, 0},
        {"into a trailer", MifareValueOp::Increment, 1, 1, 5, 5, 7, {}, RfResult::Denied, 0, 0},
        {"into block 0", MifareValueOp::Increment, 1, 1, 1, 1, 0, {}, RfResult::Denied, 0, 0},
        {"beyond the card", MifareValueOp::Increment, 1, 1, 5, 5, 64, {}, RfResult::NoSuchBlock, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MifareClassic card(MifareClassic::Model::S50);
        if (c.dstAddress) card.setBlock(c.dst, MifareClassic::valueBlock(7, *c.dstAddress));
        card.setBlock(c.src, MifareClassic::valueBlock(c.start, c.srcAddress));
        const MifareBlock before = card.block(c.dst < 64 ? c.dst : 6);
        EXPECT_EQ(card.value(c.op, c.src, c.dst, c.amount, KT::A), c.result);
        if (c.result == RfResult::Ok) {
            EXPECT_EQ(hexOf(card.block(c.dst)), hexOf(MifareClassic::valueBlock(c.after, c.afterAddress)));
        } else if (c.dst < 64) {
            EXPECT_EQ(card.block(c.dst), before);
        }
    }
    // A malformed source changes nothing.
    MifareClassic card(MifareClassic::Model::S50);
    card.setBlock(6, MifareClassic::valueBlock(7, 6));
    EXPECT_EQ(card.value(MifareValueOp::Increment, 5, 6, 1, KT::A), RfResult::Malformed);
    EXPECT_EQ(MifareClassic::valueOf(card.block(6)), 7);
    // The access bits decide per block: 110 lets key A decrement but not increment.
    card.setBlock(7, trailer(kFF6, {{6, 0, 0, 3}}, "B0B1B2B3B4B5"));
    card.setBlock(4, MifareClassic::valueBlock(10, 4));
    EXPECT_EQ(card.value(MifareValueOp::Increment, 4, 4, 1, KT::A), RfResult::Denied);
    EXPECT_EQ(card.value(MifareValueOp::Decrement, 4, 4, 1, KT::A), RfResult::Ok);
    EXPECT_EQ(card.value(MifareValueOp::Increment, 4, 4, 1, KT::B), RfResult::Ok);
    EXPECT_EQ(MifareClassic::valueOf(card.block(4)), 10);
}

TEST(Ultralight, UidPagesAndReads) {
    Ultralight ul;  // UID 04 A1 0B 7F 3C 52 80
    EXPECT_EQ(ul.atqa(), 0x0044);
    EXPECT_EQ(ul.sak(), 0x00);
    EXPECT_EQ(ul.typeCode(), "12");
    EXPECT_EQ(chiptest::hex(ul.uid()), "04A10B7F3C5280");
    std::array<uint8_t, 16> out{};
    ASSERT_EQ(ul.read(0, out), RfResult::Ok);
    // BCC0 = 88 ^ 04 ^ A1 ^ 0B, BCC1 = 7F ^ 3C ^ 52 ^ 80.
    EXPECT_EQ(chiptest::hex({out.begin(), out.end()}), "04A10B267F3C52809148000000000000");
    ul.setPage(4, {{1, 2, 3, 4}});
    ul.setPage(15, {{0xF, 0xF, 0xF, 0xF}});
    ASSERT_EQ(ul.read(14, out), RfResult::Ok);  // 14, 15, 0, 1
    EXPECT_EQ(chiptest::hex({out.begin(), out.end()}), "000000000F0F0F0F04A10B267F3C5280");
    EXPECT_EQ(ul.read(16, out), RfResult::NoSuchBlock);
}

TEST(Ultralight, WritesGainBitsAndLockedPagesRefuse) {
    Ultralight ul;
    const Ultralight::Page p0 = ul.page(0), p1 = ul.page(1);
    EXPECT_EQ(ul.write(0, {{0, 0, 0, 0}}), RfResult::Denied);
    EXPECT_EQ(ul.write(1, {{0, 0, 0, 0}}), RfResult::Denied);
    EXPECT_EQ(ul.page(0), p0);
    EXPECT_EQ(ul.page(1), p1);
    EXPECT_EQ(ul.write(16, {{0, 0, 0, 0}}), RfResult::NoSuchBlock);

    // Page 4 round trip; OTP bits only gained.
    ASSERT_EQ(ul.write(4, {{0x11, 0x22, 0x33, 0x44}}), RfResult::Ok);
    EXPECT_EQ(ul.page(4), (Ultralight::Page{{0x11, 0x22, 0x33, 0x44}}));
    ASSERT_EQ(ul.write(3, {{0x01, 0x00, 0x80, 0x00}}), RfResult::Ok);
    ASSERT_EQ(ul.write(3, {{0x02, 0x00, 0x00, 0x0F}}), RfResult::Ok);
    EXPECT_EQ(ul.page(3), (Ultralight::Page{{0x03, 0x00, 0x80, 0x0F}}));

    // Page 2: its first two bytes stay; lock bits are ORed in.
    ASSERT_EQ(ul.write(2, {{0x00, 0x00, 0x10, 0x01}}), RfResult::Ok);  // lock page 4 and page 8
    EXPECT_EQ(ul.page(2), (Ultralight::Page{{0x91, 0x48, 0x10, 0x01}}));
    ASSERT_EQ(ul.write(2, {{0x00, 0x00, 0x00, 0x00}}), RfResult::Ok);
    EXPECT_EQ(ul.page(2)[2], 0x10);
    EXPECT_TRUE(ul.locked(4));
    EXPECT_TRUE(ul.locked(8));
    EXPECT_FALSE(ul.locked(5));
    EXPECT_EQ(ul.write(4, {{0, 0, 0, 0}}), RfResult::Denied);
    EXPECT_EQ(ul.page(4), (Ultralight::Page{{0x11, 0x22, 0x33, 0x44}}));
    EXPECT_EQ(ul.write(8, {{0, 0, 0, 0}}), RfResult::Denied);
    EXPECT_EQ(ul.write(5, {{5, 5, 5, 5}}), RfResult::Ok);

    // Block-locking bits freeze lock bits: BL-OTP then the OTP lock can no longer be set;
    // BL15-10 freezes the lock bits of pages 10-15.
    ASSERT_EQ(ul.write(2, {{0, 0, 0x05, 0x00}}), RfResult::Ok);
    ASSERT_EQ(ul.write(2, {{0, 0, 0x08, 0xFC}}), RfResult::Ok);
    EXPECT_FALSE(ul.locked(3));
    EXPECT_FALSE(ul.locked(10));
    EXPECT_EQ(ul.write(3, {{0, 0, 0, 0x10}}), RfResult::Ok);
    // Locking the OTP page.
    Ultralight fresh;
    ASSERT_EQ(fresh.write(2, {{0, 0, 0x08, 0}}), RfResult::Ok);
    EXPECT_EQ(fresh.write(3, {{1, 0, 0, 0}}), RfResult::Denied);
    EXPECT_EQ(fresh.page(3), (Ultralight::Page{{0, 0, 0, 0}}));
}

TEST(RfCpuCards, IdentitiesFollowTheUid) {
    const struct {
        std::vector<uint8_t> uid;
        uint16_t atqa;
    } cases[] = {{{1, 2, 3, 4}, 0x0008}, {{1, 2, 3, 4, 5, 6, 7}, 0x0048}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0x0088}};
    for (const auto& c : cases) {
        TypeACpuCard card(c.uid);
        EXPECT_EQ(card.atqa(), c.atqa) << c.uid.size();
        EXPECT_EQ(card.sak(), 0x20);
        EXPECT_TRUE(card.iso14443_4());
        EXPECT_EQ(card.uid(), c.uid);
        EXPECT_EQ(card.ats().at(0), card.ats().size());  // TL counts the whole ATS
    }
    EXPECT_THROW(TypeACpuCard({1, 2, 3}), std::invalid_argument);
    TypeBCpuCard b(TypeBCpuCard::Pupi{{0x3E, 0x49, 0xD0, 0x17}});
    EXPECT_EQ(chiptest::hex(b.atqb()), "503E49D01700000000008171");
    EXPECT_EQ(b.typeCode(), "30");
    EXPECT_EQ(TypeACpuCard().typeCode(), "20");
}

TEST(RfCpuCards, AnswerApdusAsTheEnginesT1Card) {
    TypeACpuCard a;
    TypeBCpuCard b;
    const std::vector<chiptest::Step> script{
        {"00A40000023F00", "6F16" + std::string(44, '?') + "9000"},
        {"00A404000E315041592E5359532E4444463031", "6F1A840E315041592E5359532E4444463031A5088801015F2D02656E9000"},
        {"00A40000023F01", "6A82"},
        {"0084000004", "????????9000"},
        {"0084000008", "????????????????9000"},
        {"0084000010", "6700"},
        {"00B0000000", "6D00"},
        {"80A40000023F00", "6E00"},
    };
    chiptest::runScript(script, [&](const std::vector<uint8_t>& c) { return a.apdu(c); });
    chiptest::runScript(script, [&](const std::vector<uint8_t>& c) { return b.apdu(c); });
    // Different cards, different challenges.
    TypeACpuCard other({9, 9, 9, 9});
    EXPECT_NE(TypeACpuCard().apdu(chiptest::bytes("0084000008")).data,
              other.apdu(chiptest::bytes("0084000008")).data);
}

TEST(RfFrames, CrcCheckValues) {
    const std::vector<uint8_t> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crcA(digits), 0xBF05);
    EXPECT_EQ(crcB(digits), 0x906E);
    EXPECT_EQ(crcA({0x00, 0x00}), 0x1EA0);
}
