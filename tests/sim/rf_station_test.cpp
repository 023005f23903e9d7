// The RF station through ReaderModel::process: the type test 90h '2',
// activation 'Z' '0' and its layouts, deactivation and status, the Mifare
// key, block and value operations, Ultralight pages, APDUs to the CPU
// cards, injected statuses, where in the reader the station sees a card;
// and the control input's RF cards.
#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"
#include "rf.h"
#include "simulator.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace z60sim;

using stationtest::hexOf;
using stationtest::lineOf;
using stationtest::run;
using stationtest::send;
using stationtest::readerWith;
using stationtest::Step;

namespace {

// Command letter of the RF type test, always sent with parameter '2'. Its reply gives the chip's
// type code in ASCII hex: an S50's code "10" comes back as 3130, and no chip as 3030.
constexpr uint8_t kType = 0x90;

// Returns a fresh S50 with its default UID as an RfChip pointer, so it fits the same std::function
// slot as the lambdas in the case tables.
std::unique_ptr<RfChip> s50() { return std::make_unique<MifareClassic>(MifareClassic::Model::S50); }

// These overloads let a byte vector, a 16-byte Mifare block or a brace list all end up in
// stationtest::hexOf. Expected replies can then be built from card data instead of typed out.
std::string hex(const std::vector<uint8_t>& b) { return hexOf(b); }
std::string hex(const MifareBlock& b) { return hexOf({b.begin(), b.end()}); }
std::string hex(std::initializer_list<uint8_t> b) { return hexOf(b); }

// The CRC bytes as the activation reply carries them, then 00.
std::string crcTail(uint16_t crc) { return hex({uint8_t(crc & 0xFF), uint8_t(crc >> 8), 0x00}); }

// 'Z' '3' data: the letter and the operands in hexadecimal.
std::string op(char letter, const std::string& operands) { return hex({uint8_t(letter)}) + operands; }

// Search order for 'Z' '0': the letters A, B, M are tried in turn, and the reply opens with the
// letter that found the card. Type A CPU cards answer to 41, Type B to 42, and Mifare and
// Ultralight chips to 4D.
const std::string kOrderABM = "41424D";
const std::string kFF6 = "FFFFFFFFFFFF";
// Thirty-two hex zeros, the reply data of a 16-byte block that was never written.
const std::string kZero16 = std::string(32, '0');

} // namespace

// Every chip goes through the same four steps on a fresh reader: type test, activation, a second
// type test, then the status 'Z' '2'. Status 43 follows a successful activation and 40 a failed
// one.
TEST(SimRf, TypeTestAndActivationOfEveryCard) {
    // Built once so the expected activation replies can use their UID, ATS and ATQB. The 7- and
    // 10-byte cards are copied into the chip factories. The plain Type A case builds a new default
    // card, so it relies on default cards having the same identity as cpuA.
    const TypeACpuCard cpuA;
    const TypeACpuCard cpuA7({1, 2, 3, 4, 5, 6, 7});
    const TypeACpuCard cpuA10({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const TypeBCpuCard cpuB;
    // Type A activation reply: 41, the ATQA low byte first ("0800" for 0x0008), the UID, SAK 20,
    // then the ATS and its CRC_A. The CRC is low byte first, followed by 00.
    auto typeA = [](const TypeACpuCard& c, const std::string& atqa) {
        return "P02:41" + atqa + hex(c.uid()) + "20" + hex(c.ats()) + crcTail(crcA(c.ats()));
    };
    // The code field is the type-test reply data and the order field holds the three search
    // letters. A Mifare reply such as 4D 0400 5A2B7C91 08 is the letter, the ATQA 0x0004 low byte
    // first, the UID, then the SAK.
    const struct {
        const char* name;
        std::function<std::unique_ptr<RfChip>()> chip;
        const char* code;
        std::string order;
        std::string reply;
    } cases[] = {
        {"S50", s50, "3130", kOrderABM, "P02:4D04005A2B7C9108"},
        {"S70", [] { return std::make_unique<MifareClassic>(MifareClassic::Model::S70); }, "3131", kOrderABM,
         "P02:4D02006B3C8DA218"},
        {"Ultralight", [] { return std::make_unique<Ultralight>(); }, "3132", kOrderABM,
         "P02:4D440004A10B7F3C528000"},
        {"Type A CPU", [] { return std::make_unique<TypeACpuCard>(); }, "3230", "4D4241", typeA(cpuA, "0800")},
        {"Type A CPU, 7-byte UID", [&] { return std::make_unique<TypeACpuCard>(cpuA7); }, "3230", kOrderABM,
         typeA(cpuA7, "4800")},
        {"Type A CPU, 10-byte UID", [&] { return std::make_unique<TypeACpuCard>(cpuA10); }, "3230", kOrderABM,
         typeA(cpuA10, "8800")},
        {"Type B CPU", [] { return std::make_unique<TypeBCpuCard>(); }, "3330", kOrderABM,
         "P02:42" + hex(cpuB.atqb()) + crcTail(crcB(cpuB.atqb()))},
        // The first letter that finds the card answers; the others find nothing.
        {"S50 not under A or B", s50, "3130", "414242", "N02"},
        {"Type A CPU not under M or B", [] { return std::make_unique<TypeACpuCard>(); }, "3230", "4D424D", "N02"},
        {"Type B CPU not under A or M", [] { return std::make_unique<TypeBCpuCard>(); }, "3330", "414D41", "N02"},
        {"no RF chip", [] { return nullptr; }, "3030", kOrderABM, "N02"},
    };
    // The second type test must repeat the first, because activation leaves the type code
    // unchanged. The status then depends only on whether activation answered with P.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // readerWith puts the card where replies carry 02. The two digits after P follow the
        // card's position, as the next test shows with 01 at the entrance and 00 once captured.
        auto m = readerWith(c.chip());
        run(*m, {{kType, '2', "", (std::string("P02:") + c.code).c_str()},
                 {'Z', '0', c.order.c_str(), c.reply.c_str()},
                 {kType, '2', "", (std::string("P02:") + c.code).c_str()},  // activated or not
                 {'Z', '2', "", c.reply[0] == 'P' ? "P02:43" : "P02:40"}});
    }
    // The form of the commands.
    auto m = readerWith(s50());
    // Form checks. 'Z' '0' needs exactly three letters, so two or four give N04, while an unknown
    // letter (43) gives N01. 'Z' '1', 'Z' '2' and the type test take no data. 'Z' '5' is unknown,
    // 'Z' '3' needs an operation letter, and letter 58 is refused with N01.
    run(*m, {{'Z', '0', "414D", "N04"},
             {'Z', '0', "41424D41", "N04"},
             {'Z', '0', "41434D", "N01"},
             {'Z', '1', "00", "N04"},
             {'Z', '2', "00", "N04"},
             {kType, '2', "00", "N04"},
             {'Z', '5', "", "N01"},
             {'Z', '3', "", "N04"},
             {'Z', '3', "58", "N01"}});
}

// The station reaches the chip both at the entrance and inside the reader. Only capture or removal
// ends the activation.
TEST(SimRf, StationSeesTheCardAnywhereInTheReader) {
    auto m = readerWith(s50());
    // Placing the card directly at the entrance makes every reply carry P01 until a move command
    // changes it.
    m->state.position = CardPosition::Entrance;
    // Activation works at the entrance and gives the same reply data as inside the reader.
    run(*m, {{kType, '2', "", "P01:3130"}, {'Z', '0', kOrderABM.c_str(), "P01:4D04005A2B7C9108"}});
    // Moves inside the reader keep the activation.
    run(*m, {{'4', '0', "", "P02:"}, {'@', '8', "", "P02:"}, {'Z', '2', "", "P02:43"}, {'3', '@', "33", "P02:"},
             {'@', '0', "", "P02:"}, {'Z', '2', "", "P02:43"}, {'@', '2', "", "P02:"}});
    // Captured: out of the field, and the activation is over.
    run(*m, {{'3', '1', "", "P00:"}, {kType, '2', "", "P00:3030"}, {'Z', '2', "", "P00:40"},
             {'Z', '0', kOrderABM.c_str(), "N02"}});
    // Taken out: the same.
    auto r = readerWith(s50());
    // Activation on a second reader, before its card is swapped for a magnetic one. The new card
    // sits at the entrance (P01) with no chip, so status drops to 40 and the type code to 3030.
    run(*r, {{'Z', '0', kOrderABM.c_str(), "P02:4D04005A2B7C9108"}});
    r->removeCard();
    r->insertCard(ReaderModel::demoMagCard());
    run(*r, {{'Z', '2', "", "P01:40"}, {kType, '2', "", "P01:3030"}});
}

// Operations under 'Z' '3': L loads a key (key type 00/01, sector, six key bytes), A checks a
// sector with a loaded key, R reads a block, W writes one, and I/D take source, destination and a
// four-byte amount. Status FF means no activated card, FB a key failure, F6 a block outside the
// checked sector and FA a refusal by the card.
TEST(SimRf, MifareKeysChecksAndBlocks) {
    auto m = readerWith(s50());
    // A reference into the reader's own card, so the tests can inspect blocks after the commands.
    // dynamic_cast to a reference throws if the chip is not a MifareClassic.
    auto& card = dynamic_cast<MifareClassic&>(*m->state.card.rf);
    const std::string data = "00112233445566778899AABBCCDDEEFF";
    run(*m, {
                // No card activated.
                {'Z', '3', op('R', "04").c_str(), "P02:FF"},
                {'Z', '3', op('W', "04" + data).c_str(), "P02:FF"},
                {'Z', '3', op('I', "050600000001").c_str(), "P02:FF"},
                {'Z', '3', op('A', "0001").c_str(), "P02:FC"},
                {'Z', '3', op('L', "0001" + kFF6).c_str(), "P02:00"},  // the reader takes a key without a card
                {'Z', '0', kOrderABM.c_str(), "P02:4D04005A2B7C9108"},
                // A key type or sector the reader does not know; a sector the card lacks.
                {'Z', '3', op('L', "0201" + kFF6).c_str(), "N01"},
                {'Z', '3', op('A', "0028").c_str(), "N01"},
                {'Z', '3', op('A', "000F").c_str(), "P02:FB"},  // no key loaded for sector 15
                {'Z', '3', op('L', "0010" + kFF6).c_str(), "P02:00"},
                {'Z', '3', op('A', "0010").c_str(), "P02:FA"},  // sector 16: not on an S50
                // Wrong key FB, and no sector stays checked; the right key 00.
                {'Z', '3', op('L', "0001FFFFFFFFFFFE").c_str(), "P02:00"},
                {'Z', '3', op('A', "0001").c_str(), "P02:FB"},
                {'Z', '3', op('R', "04").c_str(), "P02:F6"},
                {'Z', '3', op('L', "0001" + kFF6).c_str(), "P02:00"},
                {'Z', '3', op('A', "0001").c_str(), "P02:00"},
                // Blocks of the checked sector only; a round trip.
                {'Z', '3', op('R', "04").c_str(), ("P02:00" + kZero16).c_str()},
                {'Z', '3', op('R', "08").c_str(), "P02:F6"},
                {'Z', '3', op('R', "40").c_str(), "P02:FA"},  // block 64: beyond the card
                {'Z', '3', op('W', "05" + data).c_str(), "P02:00"},
                {'Z', '3', op('R', "05").c_str(), ("P02:00" + data).c_str()},
                {'Z', '3', op('R', "07").c_str(), ("P02:00000000000000FF078069" + kFF6).c_str()},
                // Malformed operations.
                {'Z', '3', op('R', "0405").c_str(), "N04"},
                {'Z', '3', op('W', "05" + data + "00").c_str(), "N04"},
                {'Z', '3', op('W', "0511223344").c_str(), "P02:FA"},  // a page write to a Mifare block
                {'Z', '3', op('L', "0001FFFF").c_str(), "N04"},
                {'Z', '3', op('A', "00").c_str(), "N04"},
                {'Z', '4', "00A40000023F00", "N65"},  // an S50 takes no APDU
            });
    // The W command changed the card model itself, not just a reader-side copy.
    EXPECT_EQ(hex(card.block(5)), data);

    // Block 0 is refused; sector 0's other blocks are not.
    run(*m, {{'Z', '3', op('L', "0000" + kFF6).c_str(), "P02:00"},
             {'Z', '3', op('A', "0000").c_str(), "P02:00"},
             {'Z', '3', op('W', "00" + data).c_str(), "P02:FA"},
             {'Z', '3', op('R', "00").c_str(), ("P02:00" + hex(card.block(0))).c_str()},
             {'Z', '3', op('W', "01" + data).c_str(), "P02:00"}});
    // Block 0 still begins with the default UID 5A2B7C91 after the refused write.
    EXPECT_EQ(hex(card.block(0)).substr(0, 8), "5A2B7C91");

    // A new key A in sector 1's trailer: the old key fails, the new one opens.
    const std::string keyA = "A0A1A2A3A4A5", keyB = "B0B1B2B3B4B5";
    // The first A re-checks sector 1, since the check had moved to sector 0. Both trailer writes
    // are made under the transport bits FF 07 80, so key A may write every part of the trailer.
    // After 7E 17 88, key A can no longer write block 4, while key B (type 01) loaded and checked
    // can.
    run(*m, {{'Z', '3', op('A', "0001").c_str(), "P02:00"},
             {'Z', '3', op('W', "07" + keyA + "FF078069" + kFF6).c_str(), "P02:00"},
             {'Z', '3', op('A', "0001").c_str(), "P02:FB"},
             {'Z', '3', op('L', "0001" + keyA).c_str(), "P02:00"},
             {'Z', '3', op('A', "0001").c_str(), "P02:00"},
             // 7E 17 88: block 4 writable with key B only.
             {'Z', '3', op('W', "07" + keyA + "7E178869" + keyB).c_str(), "P02:00"},
             {'Z', '3', op('A', "0001").c_str(), "P02:00"},
             {'Z', '3', op('W', "04" + data).c_str(), "P02:FA"},
             {'Z', '3', op('L', "0101" + keyB).c_str(), "P02:00"},
             {'Z', '3', op('A', "0101").c_str(), "P02:00"},
             {'Z', '3', op('W', "04" + data).c_str(), "P02:00"},
             {'Z', '3', op('R', "04").c_str(), ("P02:00" + data).c_str()}});
    // The trailer holds exactly the bytes of the last write, including key B, because key A was
    // allowed to write all three parts.
    EXPECT_EQ(hex(card.block(7)), keyA + "7E178869" + keyB);

    // Deactivation forgets the checked sector; the keys stay in the reader.
    run(*m, {{'Z', '1', "", "P02:"},
             {'Z', '2', "", "P02:40"},
             {'Z', '3', op('R', "04").c_str(), "P02:FF"},
             {'Z', '0', kOrderABM.c_str(), "P02:4D04005A2B7C9108"},
             {'Z', '2', "", "P02:43"},
             {'Z', '3', op('R', "04").c_str(), "P02:F6"},
             {'Z', '3', op('A', "0101").c_str(), "P02:00"},
             {'Z', '3', op('R', "04").c_str(), ("P02:00" + data).c_str()},
             // A new activation forgets it too.
             {'Z', '0', kOrderABM.c_str(), "P02:4D04005A2B7C9108"},
             {'Z', '3', op('R', "04").c_str(), "P02:F6"}});
}

// The cases run in sequence on one S70, and each starts from the block 6 the previous one left.
// Value replies end with the destination block as written.
TEST(SimRf, ValueBlocks) {
    auto m = readerWith(std::make_unique<MifareClassic>(MifareClassic::Model::S70));
    auto& card = dynamic_cast<MifareClassic&>(*m->state.card.rf);
    // Source value 100 with address byte 5. Block 6 starts as zeros, so it is not yet a value
    // block.
    card.setBlock(5, MifareClassic::valueBlock(100, 5));
    run(*m, {{'Z', '0', kOrderABM.c_str(), "P02:4D02006B3C8DA218"},
             {'Z', '3', op('L', "0001" + kFF6).c_str(), "P02:00"},
             {'Z', '3', op('A', "0001").c_str(), "P02:00"}});
    // Worked trace: 05→06 plus 0x64 gives 200 with address 5. 06→06 minus 0x32 gives 150. Block 4
    // holds zeros, so it is malformed, and block 7 is the trailer; both give FA. Block 8 and block
    // 0xF0 (240) lie outside checked sector 1, giving F6. 100 + 0x7FFFFFFF overflows, and a
    // two-byte amount fails the form check with N04.
    const struct {
        const char* name;
        std::string data;
        std::string reply;
    } cases[] = {
        // Block 6 holds no value yet: it takes block 5's address bytes with the value.
        {"increment into block 6", op('I', "050600000064"), "P02:00" + hex(MifareClassic::valueBlock(200, 5))},
        {"decrement in place", op('D', "060600000032"), "P02:00" + hex(MifareClassic::valueBlock(150, 5))},
        {"a malformed source", op('I', "040600000001"), "P02:FA"},
        {"into the trailer", op('I', "050700000001"), "P02:FA"},
        {"a block of another sector", op('I', "050800000001"), "P02:F6"},
        {"a block of a far sector", op('I', "05F000000001"), "P02:F6"},
        {"overflow", op('I', "05067FFFFFFF"), "P02:FA"},
        {"short amount", op('I', "05060001"), "N04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MifareBlock before = card.block(6);
        EXPECT_EQ(send(*m, 'Z', '3', c.data), c.reply);
        // Refusals, whether by the card, by the sector check or by form, must leave block 6 as it
        // was.
        if (c.reply == "P02:FA" || c.reply == "P02:F6" || c.reply[0] == 'N') {
            EXPECT_EQ(card.block(6), before);
        }
    }
    // Block 6 holds 150 after the two accepted cases, and the source block 5 was only read.
    EXPECT_EQ(MifareClassic::valueOf(card.block(6)), 150);
    EXPECT_EQ(MifareClassic::valueOf(card.block(5)), 100);

    // Sector 33 of the S70: sixteen blocks, checked as one.
    card.setBlock(144, MifareClassic::valueBlock(1, 144));
    run(*m, {{'Z', '3', op('L', "0021" + kFF6).c_str(), "P02:00"},
             {'Z', '3', op('A', "0021").c_str(), "P02:00"},
             {'Z', '3', op('I', "909E00000002").c_str(), ("P02:00" + hex(MifareClassic::valueBlock(3, 144))).c_str()},
             {'Z', '3', op('I', "909F00000002").c_str(), "P02:FA"}});  // 159 is the trailer

    // The address byte a write gave the block stays through a decrement in place.
    const std::string written = "640000009BFFFFFF6400000020DF20DF";
    // Sector 1 must be checked again because the check moved to 33. Decrementing by 1 gives 99
    // (0x63) and keeps the written address 20.
    run(*m, {{'Z', '3', op('A', "0001").c_str(), "P02:00"},
             {'Z', '3', op('W', "04" + written).c_str(), "P02:00"},
             {'Z', '3', op('D', "040400000001").c_str(), "P02:00630000009CFFFFFF6300000020DF20DF"},
             {'Z', '3', op('R', "04").c_str(), "P02:00630000009CFFFFFF6300000020DF20DF"}});
}

// Ultralight pages through the same 'Z' '3' R/W letters. A read returns four pages, and a write
// takes one page of four bytes.
TEST(SimRf, UltralightPages) {
    auto m = readerWith(std::make_unique<Ultralight>());
    auto& ul = dynamic_cast<Ultralight&>(*m->state.card.rf);
    // Reading page 0x0F wraps to pages 0 through 2. Page 3's OTP bytes are ORed: 01 then 02 gives
    // 03. Lock byte 10 in page 2 locks page 4 but not page 5. A 16-byte write, a sector check and
    // a value operation are refused with FA, while L still succeeds since keys are stored by the
    // reader.
    run(*m, {
                {'Z', '3', op('R', "04").c_str(), "P02:FF"},
                {'Z', '0', kOrderABM.c_str(), "P02:4D440004A10B7F3C528000"},
                {'Z', '3', op('R', "00").c_str(), "P02:0004A10B267F3C52809148000000000000"},
                {'Z', '3', op('W', "0411223344").c_str(), "P02:00"},
                {'Z', '3', op('R', "04").c_str(), ("P02:0011223344" + std::string(24, '0')).c_str()},
                {'Z', '3', op('R', "0F").c_str(), "P02:000000000004A10B267F3C528091480000"},  // wraps
                {'Z', '3', op('R', "10").c_str(), "P02:FA"},
                // OTP bits are ORed.
                {'Z', '3', op('W', "0301000080").c_str(), "P02:00"},
                {'Z', '3', op('W', "0302000000").c_str(), "P02:00"},
                {'Z', '3', op('R', "03").c_str(), ("P02:000300008011223344" + std::string(16, '0')).c_str()},
                // Pages 0-1 read-only; a locked page refuses.
                {'Z', '3', op('W', "0000000000").c_str(), "P02:FA"},
                {'Z', '3', op('W', "0100000000").c_str(), "P02:FA"},
                {'Z', '3', op('W', "0200001000").c_str(), "P02:00"},
                {'Z', '3', op('W', "0455667788").c_str(), "P02:FA"},
                {'Z', '3', op('W', "0555667788").c_str(), "P02:00"},
                // Mifare Classic operations on an Ultralight.
                {'Z', '3', op('W', "05" + std::string(32, '1')).c_str(), "P02:FA"},
                {'Z', '3', op('L', "0001" + kFF6).c_str(), "P02:00"},
                {'Z', '3', op('A', "0001").c_str(), "P02:FA"},
                {'Z', '3', op('I', "040500000001").c_str(), "P02:FA"},
            });
    // Page 4 kept its first data once locked, and the OTP page holds the OR of both writes.
    EXPECT_EQ(ul.page(4), (Ultralight::Page{{0x11, 0x22, 0x33, 0x44}}));
    EXPECT_EQ(ul.page(3), (Ultralight::Page{{0x03, 0x00, 0x00, 0x80}}));
    EXPECT_EQ(ul.page(5), (Ultralight::Page{{0x55, 0x66, 0x77, 0x88}}));
}

// Both CPU card types must answer the same script. APDUs are refused with N65 before activation
// and again after 'Z' '1'.
TEST(SimRf, ApdusToTheActivatedCpuCard) {
    for (auto chip : {std::function<std::unique_ptr<RfChip>()>([] { return std::make_unique<TypeACpuCard>(); }),
                      std::function<std::unique_ptr<RfChip>()>([] { return std::make_unique<TypeBCpuCard>(); })}) {
        auto m = readerWith(chip());
        SCOPED_TRACE(m->state.card.rf->name());
        EXPECT_EQ(send(*m, 'Z', '4', "00A40000023F00"), "N65");  // not activated
        ASSERT_EQ(send(*m, 'Z', '0', kOrderABM).substr(0, 4), "P02:");
        // The FCI of the MF selection is 6F, length 0x16, then 22 bytes and 9000, which comes to 4
        // + 48 + 4 characters with the P02: prefix.
        const std::string fci = send(*m, 'Z', '4', "00A40000023F00");
        EXPECT_EQ(fci.substr(0, 8), "P02:6F16");
        EXPECT_EQ(fci.size(), 4u + 48 + 4);
        EXPECT_EQ(fci.substr(fci.size() - 4), "9000");
        EXPECT_EQ(send(*m, 'Z', '4', "00A404000E315041592E5359532E4444463031"),
                  "P02:6F1A840E315041592E5359532E4444463031A5088801015F2D02656E9000");
        // An eight-byte challenge is 16 hex characters. A second request must give a different
        // one, and a four-byte request gives 8.
        const std::string challenge = send(*m, 'Z', '4', "0084000008");
        EXPECT_EQ(challenge.size(), 4u + 16 + 4);
        EXPECT_EQ(challenge.substr(challenge.size() - 4), "9000");
        EXPECT_NE(send(*m, 'Z', '4', "0084000008"), challenge);
        EXPECT_EQ(send(*m, 'Z', '4', "0084000004").size(), 4u + 8 + 4);
        // Status words for a length of 16, an unknown file, an unsupported instruction and an
        // unknown class. APDUs shorter than a full header, or empty, fail the form check with N04.
        run(*m, {{'Z', '4', "0084000010", "P02:6700"},
                 {'Z', '4', "00A40000023F01", "P02:6A82"},
                 {'Z', '4', "00B0000000", "P02:6D00"},
                 {'Z', '4', "80A40000023F00", "P02:6E00"},
                 {'Z', '4', "00A400", "N04"},
                 {'Z', '4', "", "N04"},
                 {'Z', '3', op('R', "04").c_str(), "P02:FA"},  // no blocks on a CPU card
                 {'Z', '1', "", "P02:"},
                 {'Z', '4', "0084000004", "N65"}});
    }
    // With no RF chip at all, 'Z' '4' answers N65 as for an unactivated card.
    auto none = readerWith(std::unique_ptr<RfChip>());
    EXPECT_EQ(send(*none, 'Z', '4', "0084000004"), "N65");
}

// An injected status replaces the card's answer for the next N card operations. Activation and 'Z'
// '2' do not use one up, and neither does a command that fails its form check.
TEST(SimRf, InjectedStatusAnswersTheNextCardOperations) {
    Simulator sim;
    sim.control("remove");
    ASSERT_EQ(sim.control("insert rf"), "RF card (S50 UID 5A2B7C91) at entrance");
    // The two F5 answers go to the first and third L commands. The short L between them answers
    // N04 without spending a glitch.
    EXPECT_EQ(sim.control("rf glitch f5 2"), "the next 2 card operation(s) answer status F5");
    sim.withModel([](ReaderModel& m) {
        auto& card = dynamic_cast<MifareClassic&>(*m.state.card.rf);
        const MifareBlock before = card.block(4);
        run(m, {{'Z', '0', kOrderABM.c_str(), "P01:4D04005A2B7C9108"},
                {'Z', '3', op('L', "0100" + kFF6).c_str(), "P01:F5"},  // not loaded ...
                {'Z', '3', op('L', "0001").c_str(), "N04"},            // (the form is checked first)
                {'Z', '3', op('L', "0001" + kFF6).c_str(), "P01:F5"},
                {'Z', '3', op('L', "0001" + kFF6).c_str(), "P01:00"},
                {'Z', '3', op('A', "0100").c_str(), "P01:FB"},  // ... as the check shows
                {'Z', '3', op('A', "0001").c_str(), "P01:00"}});
        // Setting the glitch fields directly. The FE answer must leave block 4 unwritten, as the
        // later read shows.
        m.state.rf.glitchStatus = 0xFE;
        m.state.rf.glitchesLeft = 1;
        run(m, {{'Z', '3', op('W', "04" + std::string(32, 'A')).c_str(), "P01:FE"},
                {'Z', '2', "", "P01:43"},  // not a card operation
                {'Z', '3', op('R', "04").c_str(), ("P01:00" + hex(before)).c_str()}});
    });
    // A count of 0 is accepted, and the code is echoed in upper case.
    EXPECT_EQ(sim.control("rf glitch FA 0"), "the next 0 card operation(s) answer status FA");
    // Each of these gets the usage line: a missing code, one or three hex digits, non-hex digits,
    // a negative count, a bare "rf" or another subcommand.
    for (const char* bad : {"rf glitch", "rf glitch F", "rf glitch FAB", "rf glitch XY", "rf glitch FA -1", "rf",
                            "rf noise FA"})
        EXPECT_EQ(sim.control(bad), "usage: rf glitch CC [N]") << bad;
}

// Each chip name and UID form is inserted at the entrance. The type test there (P01) must report
// that chip's code.
TEST(SimRf, ControlInputInsertsTheChipsAndShowsTheStation) {
    const struct {
        const char* line;
        const char* answer;
        const char* code;  // of the RF type test
    } cases[] = {
        {"insert rf", "RF card (S50 UID 5A2B7C91) at entrance", "3130"},
        {"insert rf s50 01020304", "RF card (S50 UID 01020304) at entrance", "3130"},
        {"insert rf S70", "RF card (S70 UID 6B3C8DA2) at entrance", "3131"},
        {"insert rf ul", "RF card (Ultralight UID 04A10B7F3C5280) at entrance", "3132"},
        {"insert rf ul 0401020304050A", "RF card (Ultralight UID 0401020304050A) at entrance", "3132"},
        {"insert rf cpua", "RF card (Type A CPU UID 0811AB2F) at entrance", "3230"},
        {"insert rf cpua 01020304050607", "RF card (Type A CPU UID 01020304050607) at entrance", "3230"},
        {"insert rf cpua 0102030405060708090a", "RF card (Type A CPU UID 0102030405060708090A) at entrance", "3230"},
        {"insert rf cpub", "RF card (Type B CPU UID 3E49D017) at entrance", "3330"},
        {"insert rf cpub A1B2C3D4", "RF card (Type B CPU UID A1B2C3D4) at entrance", "3330"},
    };
    const std::string usage =
        "usage: insert rf [s50|s70|ul|cpua|cpub] [UID] (UID in hexadecimal: 4 bytes, 7 for ul, 4/7/10 for cpua)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Simulator sim;
        sim.control("remove");
        EXPECT_EQ(sim.control(c.line), c.answer);
        sim.withModel([&](ReaderModel& m) { EXPECT_EQ(send(m, kType, '2'), std::string("P01:") + c.code); });
    }
    // A UID of the wrong length for its chip, a non-hex digit or an unknown chip name gives the
    // usage line, and no card is inserted.
    for (const char* bad : {"insert rf s50 010203", "insert rf s70 0102030405060A", "insert rf ul 01020304",
                            "insert rf cpua 0102030405", "insert rf cpub 0102030405060A", "insert rf s50 0102030G",
                            "insert rf mifare", "insert rf hico"}) {
        Simulator sim;
        sim.control("remove");
        EXPECT_EQ(sim.control(bad), usage) << bad;
        sim.withModel([&](ReaderModel& m) { EXPECT_EQ(m.state.position, CardPosition::None) << bad; });
    }
    Simulator sim;
    EXPECT_EQ(sim.control("insert mag hico 01020304"), "usage: insert mag|ic|rf|combo|blank [hico]");

    // The station in the status: the chip, the activation, the checked sector, the keys, an injected status.
    EXPECT_EQ(lineOf(sim.control("status"), "rf:"), "rf: no chip; keys loaded: 0");
    sim.control("remove");
    sim.control("insert rf s70");
    EXPECT_EQ(lineOf(sim.control("status"), "rf:"), "rf: S70 UID 6B3C8DA2, not activated; keys loaded: 0");
    // Two keys are loaded (key B and key A for sector 0x21) and sector 33 is checked with key A,
    // which the status line then reports.
    sim.withModel([](ReaderModel& m) {
        run(m, {{'Z', '0', kOrderABM.c_str(), "P01:4D02006B3C8DA218"},
                {'Z', '3', op('L', "0121" + kFF6).c_str(), "P01:00"},
                {'Z', '3', op('L', "0021" + kFF6).c_str(), "P01:00"},
                {'Z', '3', op('A', "0021").c_str(), "P01:00"}});
    });
    // The lower-case code is accepted and shown as F6x3 in the status.
    sim.control("rf glitch f6 3");
    EXPECT_EQ(lineOf(sim.control("status"), "rf:"),
              "rf: S70 UID 6B3C8DA2, activated (M), sector 33 checked with key A; keys loaded: 2; glitch F6x3");
    // The help text must list the RF insert form and the glitch command.
    const std::string help = sim.control("help");
    EXPECT_NE(help.find("insert rf [CHIP] [UID]"), std::string::npos);
    EXPECT_NE(help.find("rf glitch CC [N]"), std::string::npos);
}
