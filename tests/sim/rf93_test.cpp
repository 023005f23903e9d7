// The RF station's 93h family through ReaderModel::process: activation in
// the four orders and its layouts per card kind, the card code and
// deactivation, the Mifare instructions (keys and the key store, blocks,
// Ultralight pages, value blocks) with each status word, and the APDUs to
// the Type A and Type B CPU cards.
#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"
#include "simulator.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace z60sim;

using stationtest::hexOf;
using stationtest::lineOf;
using stationtest::readerWith;
using stationtest::run;
using stationtest::send;

namespace {

// The family byte that follows 'C' in a raw command (as built further down); the next byte picks
// the sub-command: '0' activate, '1' deactivate, '2' card code, '3' Mifare instruction, '4' and
// '5' APDUs to the Type A and Type B CPU cards.
constexpr uint8_t k93 = 0x93;

using ChipMaker = std::function<std::unique_ptr<RfChip>()>;
// Each maker returns a new chip, so every table case starts from a fresh card state; as ChipMaker
// values they sit in the tables beside lambdas that build other chips.
std::unique_ptr<RfChip> s50() { return std::make_unique<MifareClassic>(MifareClassic::Model::S50); }
std::unique_ptr<RfChip> s70() { return std::make_unique<MifareClassic>(MifareClassic::Model::S70); }
std::unique_ptr<RfChip> ultralight() { return std::make_unique<Ultralight>(); }
std::unique_ptr<RfChip> cpuA() { return std::make_unique<TypeACpuCard>(); }
std::unique_ptr<RfChip> cpuB() { return std::make_unique<TypeBCpuCard>(); }

// Copies the block's bytes into a vector so a block can be compared with the hexadecimal data in
// replies.
std::string hex(const MifareBlock& b) { return hexOf({b.begin(), b.end()}); }

// A Mifare instruction: the reply to 93h '3' with CLA 00 and `rest` (INS P1 P2 [P3 data]) in hexadecimal.
std::string mi(ReaderModel& m, const std::string& rest) { return send(m, k93, '3', "00" + rest); }

// Twelve hex digits, six FFh bytes: the key that opens every sector of a fresh card in these
// tests.
const std::string kFF6 = "FFFFFFFFFFFF";
// Each reply is "P02:" followed by the card's status word; 6F00 for a refused access, 6B00 for a
// sector, block, page or key type that does not exist, 6700 for a wrong P3 or data length.
const std::string kOk = "P02:9000", kRefused = "P02:6F00", kNotThere = "P02:6B00", kLength = "P02:6700";

// A reader with `chip` activated in the order A then B.
std::unique_ptr<ReaderModel> activated(std::unique_ptr<RfChip> chip) {
    auto m = readerWith(std::move(chip));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function; a failed
    // activation is still reported and the caller's later checks fail with it.
    EXPECT_EQ(send(*m, k93, '0', "4142").substr(0, 4), "P02:");
    return m;
}

// One instruction and the status word (with the data before it) it must get.
struct Case {
    const char* name;
    // INS P1 P2 and any P3 and data in hexadecimal; mi puts the CLA 00 in front.
    std::string rest;
    // The whole reply text, "P02:" included.
    std::string reply;
};

void expectAll(ReaderModel& m, const std::vector<Case>& cases) {
    // The cases run in order on the same reader, so a key check or stored key from one case holds
    // for the ones after it; the message names the case and its command.
    for (const auto& c : cases) EXPECT_EQ(mi(m, c.rest), c.reply) << c.name << ": " << c.rest;
}

// What the USB window takes from a positive activation reply body r: the
// card number, '|', the answer box; by the kind r[5] and, after 'M', r[7];
// "?" for a range that runs past the body.
std::string windowReading(const std::vector<uint8_t>& r) {
    // Indices are inclusive: range(from, to) covers r[from] to r[to] and gives "?" when to lies
    // past the last byte.
    const size_t last = r.size() - 1;
    auto range = [&](size_t from, size_t to) {
        return to > last ? std::string("?") : hexOf({r.begin() + std::ptrdiff_t(from), r.begin() + std::ptrdiff_t(to + 1)});
    };
    // Type A: r[8] is the UID length L, the UID fills r[10..9+L] after the SAK at r[9], r[10+L] is
    // TL and is skipped. For "41000804200811AB2F" followed by the ATS, L is 4: UID r[10..13] is
    // 0811AB2F, TL sits at r[14], the rest of the ATS starts at r[15] = 4 + 11.
    if (r[5] == 'A') return range(10, 9 + r[8]) + "|" + range(r[8] + 11u, last);
    // Type B: r[6] is the ATQB length and r[7] onward the ATQB; there is no card number.
    if (r[5] == 'B') return "|" + range(7, last);
    // Ultralight (ATQA low 44h): SAK at r[8], L at r[9], a 7-byte UID at r[10..16].
    if (r[5] == 'M' && r[7] == 0x44) return range(10, 9 + r[9]) + "|";
    // S50 (ATQA low 04h) or S70 (02h): L at r[8], the UID at r[9..8+L], then the SAK, which the
    // window leaves out.
    if (r[5] == 'M' && (r[7] == 0x04 || r[7] == 0x02)) return range(9, 8 + r[8]) + "|";
    // Any other kind byte, or 'M' with another ATQA low byte.
    return "?";
}

} // namespace

TEST(SimRf93, ActivationLayoutsPerKindAndOrderThenCodeAndDeactivation) {
    // r[5] the kind, then as the window reads them (see cmd_rf93.cpp):
    //   'M' S50/S70: ATQA high, ATQA low, L, UID, SAK
    //   'M' Ultralight: ATQA high, ATQA low, SAK, L, UID
    //   'A': ATQA high, ATQA low, L, SAK, UID, the ATS (TL first)
    //   'B': ATQB length, ATQB
    const std::string ats = "08788071025A3630";
    const struct {
        const char* name;
        ChipMaker chip;
        const char* order;
        std::string reply;
        const char* code;     // of 93h '2' once activated
        std::string reading;  // as the window reads the reply
    } cases[] = {
        {"S50, A then B", s50, "4142", "P02:4D0004045A2B7C9108", "3130", "5A2B7C91|"},
        {"S50, B then A", s50, "4241", "P02:4D0004045A2B7C9108", "3130", "5A2B7C91|"},
        {"S70, A alone", s70, "4130", "P02:4D0002046B3C8DA218", "3131", "6B3C8DA2|"},
        {"Ultralight", ultralight, "4142", "P02:4D00440007" "04A10B7F3C5280", "3132", "04A10B7F3C5280|"},
        {"Type A CPU, B then A", cpuA, "4241", "P02:41000804200811AB2F" + ats, "3230", "0811AB2F|" + ats.substr(2)},
        {"Type A CPU, 7-byte UID", [] { return std::make_unique<TypeACpuCard>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}); },
         "4130", "P02:410048072001020304050607" + ats, "3230", "01020304050607|" + ats.substr(2)},
        {"Type B CPU, A then B", cpuB, "4142", "P02:420C503E49D01700000000008171", "3330", "|503E49D01700000000008171"},
        {"Type B CPU, B alone", cpuB, "4230", "P02:420C503E49D01700000000008171", "3330", "|503E49D01700000000008171"},
        {"S50, B alone", s50, "4230", "N02", nullptr, ""},
        {"Type A CPU, B alone", cpuA, "4230", "N02", nullptr, ""},
        {"Type B CPU, A alone", cpuB, "4130", "N02", nullptr, ""},
        {"no RF chip", [] { return nullptr; }, "4142", "N02", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader per case, so no activation, code or key carries over.
        auto m = readerWith(c.chip());
        const auto order = simtest::bytesOf(c.order);
        std::vector<uint8_t> command{'C', k93, '0'};
        command.insert(command.end(), order.begin(), order.end());
        // The raw command goes through process directly, so the raw reply body is there for
        // windowReading; send gives only the text form.
        const auto r = m->process(command);
        // Only positive replies are read: an "N02" body has none of these layouts.
        if (c.code) {
            EXPECT_EQ(windowReading(r), c.reading);
        }
        // Activating again gives the same reply as the first activation.
        EXPECT_EQ(send(*m, k93, '0', c.order), c.reply);
        // "3030" is the code when no card is activated.
        EXPECT_EQ(send(*m, k93, '2'), std::string("P02:") + (c.code ? c.code : "3030"));
        // Deactivation answers "P02:" with no data, after which the code is back to "3030".
        run(*m, {{k93, '1', "", "P02:"}, {k93, '2', "", "P02:3030"}});
    }

    // The form of the commands.
    auto m = readerWith(s50());
    // The order must be exactly two bytes, '1' and '2' take no data, a '3' needs at least CLA INS
    // P1 P2, and an unknown sub-command or order byte answers N01.
    run(*m, {{k93, '0', "41", "N04"},
             {k93, '0', "414242", "N04"},
             {k93, '0', "3041", "N01"},  // '0' ends an order, it does not start one
             {k93, '0', "414D", "N01"},
             {k93, '1', "00", "N04"},
             {k93, '2', "00", "N04"},
             {k93, '3', "00B001", "N04"},
             {k93, '6', "", "N01"}});
}

TEST(SimRf93, KeysStoredLoadedVerifiedAndChanged) {
    auto m = readerWith(s50());
    // The reader owns the chip; the cast gives the test direct access to its blocks.
    auto& card = dynamic_cast<MifareClassic&>(*m->state.card.rf);
    const std::string newKey = "A0A1A2A3A4A5";
    expectAll(*m, {
                      // The key store takes keys without a card; sectors 0-39 whatever the card.
                      {"store A 1", "D0000106" + kFF6, kOk},
                      {"store B 39", "D0012706" + kFF6, kOk},
                      {"load without a card", "210001", kRefused},
                  });
    ASSERT_EQ(send(*m, k93, '0', "4142").substr(0, 4), "P02:");
    expectAll(*m, {
                      {"load B 2: nothing stored", "210102", kRefused},
                      {"load A 1", "210001", kOk},
                      {"verify a wrong key", "20000106FFFFFFFFFFFE", kRefused},
                      {"... leaves no sector checked", "B0010001", kRefused},
                      {"verify A 1", "20000106" + kFF6, kOk},
                      {"change key A of sector 1", "D5000106" + newKey, kOk},
                      {"the old key fails", "20000106" + kFF6, kRefused},
                      {"so does the stored one", "210001", kRefused},
                      {"the new key opens", "20000106" + newKey, kOk},
                      {"store the new key", "D0000106" + newKey, kOk},
                      {"and load it", "210001", kOk},
                      {"change a sector not checked", "D5000206" + kFF6, kRefused},
                      // Form and parameters.
                      {"unknown INS", "99000100", "P02:6D00"},
                      {"store key type 02", "D0020106" + kFF6, kNotThere},
                      {"store sector 40", "D0002806" + kFF6, kNotThere},
                      {"store P3 05", "D0000105" + kFF6, kLength},
                      {"store five key bytes", "D0000106FFFFFFFFFF", kLength},
                      {"verify sector 16 of an S50", "20001006" + kFF6, kNotThere},
                      {"verify key type 02", "20020106" + kFF6, kNotThere},
                      {"verify without P3", "200001", kLength},
                      {"load with a P3", "21000106", kLength},
                      {"change sector 16", "D5001006" + kFF6, kNotThere},
                      {"change with seven key bytes", "D5000107" + newKey + "00", kLength},
                  });
    // CLA 80 is refused with 6E00 before the instruction is looked at.
    EXPECT_EQ(send(*m, k93, '3', "80D0000106" + kFF6), "P02:6E00");
    // Block 7 is sector 1's trailer: key A (now the new key), the access bytes FF0780, 69, then
    // key B; the raw block holds key A even though a read through the reader shows it as zeros.
    EXPECT_EQ(hex(card.block(7)), newKey + "FF078069" + kFF6);

    // D5 honours the access bits: with trailer conditions 011 only key B writes key A.
    MifareBlock trailer = card.block(11);
    // One condition per block of the sector, the trailer last; 3 gives the trailer conditions 011.
    const auto access = MifareClassic::accessBytes({{0, 0, 0, 3}});
    // The access bytes start at offset 6, after key A's six bytes.
    std::copy(access.begin(), access.end(), trailer.begin() + 6);
    card.setBlock(11, trailer);
    expectAll(*m, {{"checked with key A", "20000206" + kFF6, kOk},
                   {"key A may not write key A", "D5000206" + newKey, kRefused},
                   {"checked with key B", "20010206" + kFF6, kOk},
                   {"key B may (P1 is not read)", "D5010206" + newKey, kOk}});
    // Key A changed to the new key, the access bytes just set, 69, and key B untouched.
    EXPECT_EQ(hex(card.block(11)), newKey + hexOf({access.begin(), access.end()}) + "69" + kFF6);

    // The key store outlives deactivation and the card.
    run(*m, {{k93, '1', "", "P02:"}});
    // The stored key is still there, but loading needs an activated card.
    EXPECT_EQ(mi(*m, "210001"), kRefused);  // no card activated
    m->removeCard();
    Card next;
    next.kind = CardKind::Rf;
    next.rf.reset(s70());
    // insertCard takes a Card value; pushCard then puts it in the field so it can be activated.
    m->insertCard(next);
    m->pushCard();
    ASSERT_EQ(send(*m, k93, '0', "4130").substr(0, 4), "P02:");
    // Sector 39's key B still loads; sector 1's stored key A was overwritten with the new key,
    // which does not open the fresh S70, just as "so does the stored one" was refused above.
    expectAll(*m, {{"stored key B of sector 39", "210127", kOk}, {"stored new key A of sector 1", "210001", kRefused}});

    // The status shows the keys stored beside the keys loaded.
    Simulator sim;
    // A separate Simulator: a key stored through its model shows as stored, not loaded, in the
    // status line.
    sim.withModel([](ReaderModel& r) { EXPECT_EQ(mi(r, "D0000106" + kFF6), "P02:9000"); });
    EXPECT_EQ(lineOf(sim.control("status"), "rf:"), "rf: no chip; keys loaded: 0, stored: 1");
}

TEST(SimRf93, BlocksBySectorAndPosition) {
    auto m = activated(s50());
    auto& card = dynamic_cast<MifareClassic&>(*m->state.card.rf);
    const std::string data = "00112233445566778899AABBCCDDEEFF", more = "FFEEDDCCBBAA99887766554433221100";
    const std::string zeros(32, '0');
    // P1 is the sector, P2 the block within it and P3 the count, so sector 1 starts at card block
    // 4: "write two blocks" (01 01 02) fills blocks 5 and 6, and "read three" (01 00 03) returns
    // blocks 4, 5 and 6.
    expectAll(*m, {
                      {"read before a check", "B0010001", kRefused},
                      {"check sector 1", "20000106" + kFF6, kOk},
                      {"read block 1", "B0010101", "P02:" + zeros + "9000"},
                      {"read another sector", "B0020001", kRefused},
                      {"block 5 of a 4-block sector", "B0010501", kNotThere},
                      {"write block 4 of a 4-block sector", "D1010401" + data, kNotThere},
                      {"a count past the sector's end", "B0010302", kNotThere},
                      {"sector 16 of an S50", "B0100001", kNotThere},
                      {"count 0", "B0010100", kLength},
                      {"no count", "B00101", kLength},
                      {"a read with data", "B0010101" + data, kLength},
                      {"write one block", "D1010101" + data, kOk},
                      {"read it back", "B0010101", "P02:" + data + "9000"},
                      {"count 2 with one block of data", "D1010102" + data, kLength},
                      {"write two blocks", "D1010102" + more + data, kOk},
                      {"read three", "B0010003", "P02:" + zeros + more + data + "9000"},
                      {"the trailer reads without key A", "B0010301", "P02:000000000000FF078069" + kFF6 + "9000"},
                      {"block 0 is never written", "D1000001" + data, kRefused},  // (sector 0 not checked either)
                      {"check sector 0", "20000006" + kFF6, kOk},
                      {"block 0 refused with the check", "D1000001" + data, kRefused},
                      {"block 1 of sector 0", "D1000101" + data, kOk},
                  });
    EXPECT_EQ(hex(card.block(5)), more);
    EXPECT_EQ(hex(card.block(6)), data);
    EXPECT_EQ(hex(card.block(1)), data);
    // Block 0 still starts with the card's UID.
    EXPECT_EQ(hex(card.block(0)).substr(0, 8), "5A2B7C91");

    // The access bits: block 4 writable with key B only (conditions 100; trailer 011, key B not readable).
    card.setBlock(7, [&] {
        MifareBlock t = card.block(7);
        const auto a = MifareClassic::accessBytes({{4, 0, 0, 3}});
        std::copy(a.begin(), a.end(), t.begin() + 6);
        return t;
    }());
    expectAll(*m, {{"check A", "20000106" + kFF6, kOk},
                   {"key A reads block 4", "B0010001", "P02:" + zeros + "9000"},
                   {"key A may not write it", "D1010001" + data, kRefused},
                   {"check B", "20010106" + kFF6, kOk},
                   {"key B writes it", "D1010001" + data, kOk}});

    // An S70's 16-block sectors: block 15 is the trailer, block 5 data.
    auto big = activated(s70());
    // From sector 32 on an S70 has 16-block sectors, so 0Eh and 0Fh are the last two blocks, the
    // trailer among them, and P2 10h is past the end; sector 40 does not exist.
    expectAll(*big, {{"check sector 32", "20002006" + kFF6, kOk},
                     {"block 5", "B0200501", "P02:" + zeros + "9000"},
                     {"blocks 14 and 15", "B0200E02", "P02:" + zeros + "000000000000FF078069" + kFF6 + "9000"},
                     {"block 16", "B0201001", kNotThere},
                     {"sector 40", "B0280001", kNotThere}});

    // No Mifare card activated.
    auto cpu = activated(cpuA());
    // Mifare instructions to an activated CPU card are refused with 6F00 rather than 6B00.
    expectAll(*cpu, {{"read", "B0010001", kRefused}, {"write", "D1010001" + data, kRefused}});
    run(*m, {{k93, '1', "", "P02:"}});
    // Deactivation drops the sector check made earlier on this reader.
    expectAll(*m, {{"read after deactivation", "B0010001", kRefused}});
}

TEST(SimRf93, UltralightPages) {
    auto m = activated(ultralight());
    auto& ul = dynamic_cast<Ultralight&>(*m->state.card.rf);
    // A read returns four pages, 16 bytes: page 0 covers the UID pages 0 to 3. Page 3 starts as
    // 00000000, so writing 01000080 leaves it 01000080; page 2's lock bytes are its last two, and
    // setting bit 20h in its third byte locks page 5.
    expectAll(*m, {
                      {"read page 4: four pages", "B0040001", "P02:" + std::string(32, '0') + "9000"},
                      {"read page 0", "B0000001", "P02:04A10B267F3C528091480000000000009000"},
                      {"write page 4", "D104000111223344", kOk},
                      {"read it back", "B0040001", "P02:11223344" + std::string(24, '0') + "9000"},
                      {"page 0 read-only", "D100000100000000", kRefused},
                      {"page 1 read-only", "D101000100000000", kRefused},
                      {"page 3 ORs its bits", "D103000101000080", kOk},
                      {"page 2 ORs the lock bits: page 5 locked", "D102000100002000", kOk},
                      {"a locked page", "D105000155667788", kRefused},
                      {"page 16", "B0100001", kNotThere},
                      {"P2 other than 00", "B0040101", kNotThere},
                      {"P3 other than 01", "B0040002", kLength},
                      {"three data bytes", "D1040001112233", kLength},
                      {"a Mifare key check", "20000106" + kFF6, kRefused},
                      {"a value read", "B10101", kRefused},
                  });
    // Only pages 3 and 4 changed; page 5 stays zero because the write after the lock was refused.
    EXPECT_EQ(ul.page(4), (Ultralight::Page{{0x11, 0x22, 0x33, 0x44}}));
    EXPECT_EQ(ul.page(3), (Ultralight::Page{{0x01, 0x00, 0x00, 0x80}}));
    EXPECT_EQ(ul.page(5), (Ultralight::Page{}));
}

TEST(SimRf93, ValueBlocksLeastSignificantByteFirst) {
    auto m = activated(s50());
    auto& card = dynamic_cast<MifareClassic&>(*m->state.card.rf);
    // Block 6 gets bytes that do not form a value block, so value reads and adds on it are
    // refused.
    card.setBlock(6, {{1, 2, 3}});
    // Saved to show the refused init of the trailer left it as it was.
    const MifareBlock trailer = card.block(7);
    // Values go least significant byte first: F4010000 is 500, adding 64h gives 600, subtracting
    // 32h gives 550 = 226h, which reads back as 26020000. 7FFFFFFF plus 1 would overflow a signed
    // 32-bit value, so the add is refused.
    expectAll(*m, {
                      {"init before a check", "D2010104F4010000", kRefused},
                      {"check sector 1", "20000106" + kFF6, kOk},
                      {"init 500", "D2010104F4010000", kOk},
                      {"add 100", "D301010464000000", kOk},
                      {"subtract 50", "D401010432000000", kOk},
                      {"read 550", "B10101", "P02:260200009000"},
                      {"read a block that holds no value", "B10102", kRefused},
                      {"add to it", "D301020401000000", kRefused},
                      {"init the trailer", "D2010304F4010000", kRefused},
                      {"block 5 of a 4-block sector", "D2010504F4010000", kNotThere},
                      {"init P3 03", "D2010103F40100", kLength},
                      {"a read with P3", "B1010104", kLength},
                      {"init FFFFFFFF (-1 on the card)", "D2010004FFFFFFFF", kOk},
                      {"reads as four FF", "B10100", "P02:FFFFFFFF9000"},
                      {"init 7FFFFFFF", "D2010004FFFFFF7F", kOk},
                      {"overflow", "D301000401000000", kRefused},
                      {"check sector 0", "20000006" + kFF6, kOk},
                      {"init block 0", "D2000004F4010000", kRefused},
                      {"init block 1 of sector 0", "D2000104F4010000", kOk},
                  });
    // The address byte is the block's number on the card.
    EXPECT_EQ(card.block(5), MifareClassic::valueBlock(550, 5));
    // P2 00 of sector 1 is block 4, which kept 7FFFFFFF after the refused add.
    EXPECT_EQ(card.block(4), MifareClassic::valueBlock(INT32_MAX, 4));
    EXPECT_EQ(card.block(6), (MifareBlock{{1, 2, 3}}));
    // Sector 0's block 1 took the init; block 0 was refused.
    EXPECT_EQ(card.block(1), MifareClassic::valueBlock(500, 1));
    EXPECT_EQ(card.block(7), trailer);
    // Add and subtract keep the address bytes the block was written with.
    card.setBlock(6, MifareClassic::valueBlock(100, 0x20));
    // Sector 1 is checked again since the last check was of sector 0; P2 02 of sector 1 is block
    // 6.
    expectAll(*m, {{"check sector 1", "20000106" + kFF6, kOk}, {"subtract 1", "D401020401000000", kOk}});
    EXPECT_EQ(card.block(6), MifareClassic::valueBlock(99, 0x20));
}

TEST(SimRf93, ApdusToTheActivatedCpuCardOfEachProtocol) {
    const struct {
        const char* name;
        ChipMaker chip;
        // The sub-command for this card's protocol and the one for the other: '4' Type A, '5' Type
        // B.
        uint8_t own, other;
    } cases[] = {{"Type A", cpuA, '4', '5'}, {"Type B", cpuB, '5', '4'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = readerWith(c.chip());
        // N65 while no CPU card is activated.
        EXPECT_EQ(send(*m, k93, c.own, "0084000008"), "N65");  // not activated
        ASSERT_EQ(send(*m, k93, '0', "4142").substr(0, 4), "P02:");
        const std::string challenge = send(*m, k93, c.own, "0084000008");
        // "P02:", 8 challenge bytes as 16 hex digits, and the 4-digit status word.
        EXPECT_EQ(challenge.size(), 4u + 16 + 4);
        EXPECT_EQ(challenge.substr(challenge.size() - 4), "9000");
        // The card's own status words come back unchanged, an empty APDU included; the other
        // protocol's sub-command gives N62, and after deactivation N65.
        run(*m, {{k93, c.own, "00A40000023F01", "P02:6A82"},
                 {k93, c.own, "", "P02:6700"},  // the card answers an empty APDU
                 {k93, c.other, "0084000008", "N62"},
                 {k93, '1', "", "P02:"},
                 {k93, c.own, "0084000008", "N65"}});
    }
    auto mifare = activated(s50());
    // An activated Mifare card takes neither APDU sub-command.
    run(*mifare, {{k93, '4', "0084000008", "N65"}, {k93, '5', "0084000008", "N65"}});
    // An empty pointer gives a reader with no RF chip.
    auto none = readerWith(std::unique_ptr<RfChip>());
    run(*none, {{k93, '4', "0084000008", "N65"}, {k93, '5', "0084000008", "N65"}});
}
