// The memory-card chip models on their own: the 24Cxx family's sizes,
// state byte and address rules, the AT88SC1608's zones, passwords,
// authentication and fuses, the AT45D041's reset.
#include "cards/at24cxx.h"
#include "cards/at45d041.h"
#include "cards/at88sc1608.h"
#include "cards/card.h"
#include "chip_script.h"

#include <gtest/gtest.h>

using namespace z60sim;
using chiptest::Step;

namespace {

template <class Chip>
auto memorySender(Chip& chip) {
    return [&chip](const std::vector<uint8_t>& b) { return chip.command(*MemoryApdu::parse(b)); };
}

std::string blank(size_t n) { return std::string(2 * n, 'F'); }

} // namespace

TEST(MemoryApdu, HeaderNeedsFiveBytes) {
    EXPECT_FALSE(MemoryApdu::parse(chiptest::bytes("00B00000")));
    const auto a = MemoryApdu::parse(chiptest::bytes("00D0012002DEAD"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ins, 0xD0);
    EXPECT_EQ(a->p1, 0x01);
    EXPECT_EQ(a->p2, 0x20);
    EXPECT_EQ(a->p3, 0x02);
    EXPECT_EQ(chiptest::hex(a->data), "DEAD");
}

TEST(ContactChips, TypeCodesAndPower) {
    EXPECT_EQ(At24cxx(1).typeCode(), "21");
    EXPECT_EQ(At24cxx(9).typeCode(), "29");
    EXPECT_EQ(At88sc1608().typeCode(), "51");
    EXPECT_EQ(At45d041().typeCode(), "41");

    At45d041 flash;
    EXPECT_FALSE(flash.powered());
    EXPECT_EQ(flash.reset(), std::vector<uint8_t>{At45d041::kStatus});
    EXPECT_TRUE(flash.powered());
    flash.powerOff();
    EXPECT_FALSE(flash.powered());

    At88sc1608 secure;
    EXPECT_FALSE(secure.powered());
    EXPECT_EQ(chiptest::hex(secure.reset()), "2CAA55A0");
    EXPECT_TRUE(secure.powered());
    secure.powerOff();
    EXPECT_FALSE(secure.powered());
}

TEST(At24cxx, ModelsDoubleFrom128BytesTo32KiB) {
    const struct {
        const char* name;
        std::optional<int> model;
        const char* code;
        size_t size;
    } cases[] = {
        {"24c01", 1, "21", 128},      {"24C02", 2, "22", 256},     {"24c04", 3, "23", 512},
        {"24c08", 4, "24", 1024},     {"24c16", 5, "25", 2048},    {"24c32", 6, "26", 4096},
        {"24c64", 7, "27", 8192},     {"24c128", 8, "28", 16384},  {"24c256", 9, "29", 32768},
        {"24c512", std::nullopt, "", 0}, {"24c1", std::nullopt, "", 0}, {"", std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(At24cxx::modelForName(c.name), c.model);
        if (!c.model) continue;
        const At24cxx chip(*c.model);
        EXPECT_EQ(chip.typeCode(), c.code);
        EXPECT_EQ(chip.size(), c.size);
        EXPECT_EQ(std::count(chip.memory().begin(), chip.memory().end(), 0xFF), std::ptrdiff_t(c.size));
    }
}

TEST(At24cxx, StateByteShowsWidthAndSupply) {
    At24cxx chip(7);
    EXPECT_EQ(chip.stateByte(), 0x00);
    EXPECT_FALSE(chip.powerOn(0));
    EXPECT_FALSE(chip.powerOn(3));
    EXPECT_FALSE(chip.powered());
    ASSERT_TRUE(chip.powerOn(2));
    EXPECT_EQ(chip.stateByte(), 0x11);
    chip.powerOff();
    EXPECT_EQ(chip.stateByte(), 0x10);  // the width of the last power-on stays
    ASSERT_TRUE(chip.powerOn(1));
    EXPECT_EQ(chip.stateByte(), 0x01);
    EXPECT_FALSE(chip.powerOn(3));  // refused: the chip stays as it was
    EXPECT_EQ(chip.stateByte(), 0x01);
}

TEST(At24cxx, MemoryRules) {
    const struct {
        const char* name;
        int model;
        int width;
        std::vector<Step> steps;
    } cases[] = {
        {"write then read back at 0120h", 7, 2,
         {{"00B0012004", "FFFFFFFF9000"},
          {"00D0012004DEADBEEF", "9000"},
          {"00B001200A", "DEADBEEF" + blank(6) + "9000"},
          {"00B0011F02", "FFDE9000"}}},
        {"the last bytes of a 24C64", 7, 2, {{"00D01FFE021234", "9000"}, {"00B01FFE02", "12349000"}}},
        {"past the end", 7, 2,
         {{"00B01FFF02", "6B00"}, {"00B0200001", "6B00"}, {"00D01FFF021234", "6B00"}, {"00B01FFF01", "FF9000"}}},
        {"a 24C01 in one-byte mode", 1, 1, {{"00B0007F01", "FF9000"}, {"00B0008001", "6B00"}, {"00B0000081", "6B00"}}},
        {"a 24C16 reaches its last page through the device select", 5, 1,
         {{"00D007FE021234", "9000"}, {"00B007FE02", "12349000"}, {"00B0080001", "6B00"}}},
        {"a 24C04 takes A8 in the device select", 3, 1, {{"00D0010001AA", "9000"}, {"00B000FF02", "FFAA9000"}}},
        {"a write of many pages lands where it was asked", 2, 1,
         {{"00D0000612" "0102030405060708090A0B0C0D0E0F101112", "9000"},
          {"00B0000014", "FFFFFFFFFFFF0102030405060708090A0B0C0D0E9000"}}},
        {"reads longer than the grid", 7, 2, {{"00B0000081", blank(0x81) + "9000"}, {"00B00000FF", blank(0xFF) + "9000"}}},
        {"lengths", 7, 2,
         {{"00B0000000", "6700"},
          {"00D0000000", "6700"},
          {"00D0000002AA", "6700"},
          {"00D0000001AABB", "6700"},
          {"00B0000001AA", "6700"},
          {"00B0000001", "FF9000"}}},
        {"class and instruction", 7, 2,
         {{"04B0000001", "6E00"}, {"80D0000001AA", "6E00"}, {"00B2000001", "6D00"}, {"00A4000001", "6D00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        At24cxx chip(c.model);
        ASSERT_TRUE(chip.powerOn(c.width));
        const std::vector<uint8_t> before = chip.memory();
        chiptest::runScript(c.steps, memorySender(chip));
        // Nothing but the writes answered 9000 changed the memory.
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != chip.memory()[i];
        size_t written = 0;
        for (const Step& s : c.steps)
            if (s.command.substr(2, 2) == "D0" && s.answer == "9000") written += (s.command.size() - 10) / 2;
        EXPECT_LE(changed, written);
    }
}

TEST(At24cxx, PageWriteWrapsWithinThePage) {
    const struct {
        int model;
        size_t page;
    } cases[] = {{1, 8}, {2, 8}, {3, 16}, {4, 16}, {5, 16}, {6, 32}, {7, 32}, {8, 64}, {9, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        At24cxx chip(c.model);
        EXPECT_EQ(chip.pageSize(), c.page);
        // Two bytes more than the page from its second byte: the last three wrap to the page's start.
        std::vector<uint8_t> bytes(size_t(chip.wordAddressBytes()), 0x00);
        bytes.back() = 0x01;
        for (size_t i = 0; i < c.page + 2; ++i) bytes.push_back(uint8_t(0x80 + i));
        chip.busWrite(0, bytes);
        EXPECT_EQ(chip.memory()[0], uint8_t(0x80 + c.page - 1));
        EXPECT_EQ(chip.memory()[1], uint8_t(0x80 + c.page));
        EXPECT_EQ(chip.memory()[2], uint8_t(0x80 + c.page + 1));
        EXPECT_EQ(chip.memory()[3], 0x82);
        EXPECT_EQ(chip.memory()[c.page], 0xFF);  // the next page untouched
    }
}

TEST(At24cxx, TheWrongWordAddressWidth) {
    // A 24C02 driven with two address bytes: AH is the address, AL the first data byte.
    At24cxx small(2);
    ASSERT_TRUE(small.powerOn(2));
    chiptest::runScript({{"00D0001002DEAD", "9000"},
                         // the read's AL goes to the page buffer only: it starts one byte on
                         {"00B0001003", "DEADFF9000"}},
                        memorySender(small));
    EXPECT_EQ(chiptest::hex({small.memory().begin(), small.memory().begin() + 4}), "10DEADFF");

    // A 24C64 driven with one: AL is the high address byte, the first data byte the low one.
    At24cxx large(7);
    for (size_t i = 0; i < 8; ++i) large.memory()[i] = uint8_t(0x10 + i);
    ASSERT_TRUE(large.powerOn(1));
    chiptest::runScript({// no complete address: reads go on from where the chip stands (0 at first)
                         {"00B0004002", "10119000"},
                         {"00B0004002", "12139000"},
                         {"00D0002003AABBCC", "9000"},
                         // AH 01 goes into the device select, which the 24C64 does not acknowledge
                         {"00B0010001", "6F00"},
                         {"00D0010001AA", "6F00"},
                         {"00B0080001", "6B00"}},
                        memorySender(large));
    EXPECT_EQ(large.memory()[0x20], 0xFF);
    EXPECT_EQ(large.memory()[0xAA], 0xBB);
    EXPECT_EQ(large.memory()[0xAB], 0xCC);
    EXPECT_EQ(large.memory()[0x100], 0xFF);
}

namespace {

// Verify commands: the read or write password of set s (0..7).
std::string verify(bool write, int set, const std::string& pw) {
    return "0420" + chiptest::hex({uint8_t((write ? 0x40 : 0x30) + set)}) + "0003" + pw;
}
const std::string kSecureCode = verify(true, 7, "FFFFFF");

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

TEST(At88sc1608, ConfigurationZoneAsTheChipLaysItOut) {
    At88sc1608 chip;
    // The synchronous answer to reset: four bytes, the first four of the zone.
    EXPECT_EQ(chiptest::hex(chip.reset()), "2CAA55A0");

    const std::string head = "2CAA55A0FFFFFFFF" "1608FFFFFFFFFFFF" "00412A0719350001" + blank(8);
    // Every access and password register FFh: open zones, each guarded by password set 7.
    const std::string access = blank(16);
    const std::string hiddenSets = repeat("FF000000FF000000", 8);
    chiptest::runScript(
        {
            // Before the secure code: the secret seed and the password bytes read as 00h, the counters as they stand.
            {"04B0380080", head + access + blank(8) + std::string(16, '0') + hiddenSets + "9000"},
            {verify(false, 3, "000000"), "6F01"},
            {"04B0385C04", "7F0000009000"},
            {kSecureCode, "9000"},
            {"04B0383008", blank(8) + "9000"},
            {"04B0384008", blank(8) + "9000"},
            {"04B0385C04", "7FFFFFFF9000"},
            // The reset answers what the zone holds (here before FAB fixes it).
            {"04D0380301A1", "9000"},
        },
        memorySender(chip));
    EXPECT_EQ(chiptest::hex(chip.reset()), "2CAA55A1");
}

TEST(At88sc1608, ZoneAccessFollowsItsAccessRegister) {
    enum Session { None, ReadPassword, WritePassword, OtherSet, Authenticated };
    const struct {
        const char* name;
        uint8_t ar;
        Session session;
        const char* read;
        const char* write;
    } cases[] = {
        {"open", 0xFF, None, "9000", "9000"},
        {"write password to write", 0xBF, None, "9000", "6F00"},
        {"write password to write, given", 0xBF, WritePassword, "9000", "9000"},
        {"read and write passwords", 0x3F, None, "6F00", "6F00"},
        {"read and write passwords, read given", 0x3F, ReadPassword, "9000", "6F00"},
        {"read and write passwords, write given", 0x3F, WritePassword, "9000", "9000"},
        {"another set's password opens nothing", 0x3F, OtherSet, "6F00", "6F00"},
        {"authentication to write", 0xEF, None, "9000", "6F00"},
        {"authentication to read and write", 0xCF, None, "6F00", "6F00"},
        {"authentication to read and write, given", 0xCF, Authenticated, "9000", "9000"},
        {"modify forbidden", 0xFD, WritePassword, "9000", "6F00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        At88sc1608 chip;
        chip.setAccess(2, c.ar, 5);  // zone 2, guarded by password set 5
        chip.setPassword(At88sc1608::PasswordKind::Read, 5, {0x11, 0x22, 0x33});
        chip.setPassword(At88sc1608::PasswordKind::Write, 5, {0x44, 0x55, 0x66});
        chip.reset();
        const std::string given[] = {"", verify(false, 5, "112233"), verify(true, 5, "445566"),
                                     verify(true, 2, "FFFFFF"), "0421000008FFFFFFFFFFFFFFFF"};
        std::vector<Step> steps;
        if (c.session != None) steps.push_back({given[c.session], "9000"});
        steps.push_back({"04B0321001", std::string(c.read) == "9000" ? "FF9000" : c.read});
        steps.push_back({"04D0321001AA", c.write});
        chiptest::runScript(steps, memorySender(chip));
        EXPECT_EQ(chip.zone(2)[0x10], std::string(c.write) == "9000" ? 0xAA : 0xFF);
    }

    // Program only: a write clears bits and never sets them.
    At88sc1608 chip;
    chip.setAccess(0, 0xFE, 0);
    chip.reset();
    chiptest::runScript({{"04D030000100", "9000"}, {"04D0300001A5", "9000"}, {"04D0300101A5", "9000"},
                         {"04B0300002", "00A59000"}},
                        memorySender(chip));
    // A reset ends the session.
    chip.setAccess(1, 0x3F, 1);
    chip.reset();
    chiptest::runScript({{verify(true, 1, "FFFFFF"), "9000"}, {"04B0310001", "FF9000"}}, memorySender(chip));
    chip.reset();
    chiptest::runScript({{"04B0310001", "6F00"}}, memorySender(chip));
    chip.powerOff();
    EXPECT_FALSE(chip.passwordVerified(At88sc1608::PasswordKind::Write, 1));
}

TEST(At88sc1608, EachCounterHasEightTriesAndTheLastOneSaysSo) {
    At88sc1608 chip;
    chip.setPassword(At88sc1608::PasswordKind::Write, 3, {0x12, 0x34, 0x56});
    chip.reset();
    auto send = memorySender(chip);
    const auto tries = [&] { return chip.passwordTriesLeft(At88sc1608::PasswordKind::Write, 3); };

    // A right password before the tries run out restores them all.
    for (int i = 0; i < 7; ++i) chiptest::runScript({{verify(true, 3, "000000"), "6F01"}}, send);
    EXPECT_EQ(tries(), 1);
    chiptest::runScript({{"04B0385801", "019000"}, {verify(true, 3, "123456"), "9000"}, {"04B0385801", "FF9000"}},
                        send);
    EXPECT_EQ(tries(), 8);

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        chiptest::runScript({{verify(true, 3, "654321"), i < 7 ? "6F01" : "6F02"}}, send);
        EXPECT_EQ(tries(), 7 - i);
    }
    chip.reset();
    chiptest::runScript({{verify(true, 3, "123456"), "6F02"},  // none left: even the right one fails
                         {"04B0385801", "009000"},
                         {verify(false, 3, "FFFFFF"), "9000"},  // the set's read password has its own tries
                         {"04218000" "08" "FFFFFFFFFFFFFFFF", "6B00"}},
                        send);
    EXPECT_EQ(tries(), 0);
    EXPECT_EQ(chip.passwordTriesLeft(At88sc1608::PasswordKind::Write, 2), 8);

    // The authentication attempts counter at 30h, the same way.
    At88sc1608 fresh;
    fresh.reset();
    for (int i = 0; i < 8; ++i)
        chiptest::runScript({{"04210000080000000000000000", i < 7 ? "6F01" : "6F02"}}, memorySender(fresh));
    chiptest::runScript({{"0421000008FFFFFFFFFFFFFFFF", "6F02"}, {"04B0383001", "009000"}}, memorySender(fresh));
    EXPECT_EQ(fresh.authTriesLeft(), 0);
    EXPECT_FALSE(fresh.authenticated());
}

TEST(At88sc1608, SecureCodeGuardsConfigurationAndFusesUntilPersonalized) {
    At88sc1608 chip;
    chip.reset();
    auto powerCut = [&](const std::string&) {
        chip.powerOff();
        chip.reset();
    };
    chiptest::runScript(
        {
            {"04B1000003", "0700009000"},
            {"04D0380A02ABCD", "9000"},        // the memory test zone is free
            {"04D0382001BF", "6F00"},          // the rest needs the secure code
            {"04D1000000", "6F00"},            // and so do the fuses
            {"04D2000008A1A2A3A4A5A6A7A8", "6F00"},
            {kSecureCode, "9000"},
            {"04D0380001AA", "9000"},          // before FAB even the answer to reset
            {"04D0380001" "2C", "9000"},
            {"04D0382001BF", "9000"},          // zone 0: the write password to write
            {"04D0384103123456", "9000"},      // set 0's write password
            {"04D2000008A1A2A3A4A5A6A7A8", "9000"},
            {"04B0383808", "A1A2A3A4A5A6A7A89000"},
            {"04D1000000", "9000"},            // FAB
            {"04B1000003", "0600009000"},
            {"04D0380001AA", "6F00"},          // the answer to reset is fixed
            {"04D0380C01AA", "9000"},          // the manufacturer code is not yet
            {"", "power cut"},                 // fuses are one-way
            {"04B1000003", "0600009000"},
            {kSecureCode, "9000"},
            {"04D1000000", "9000"},            // CMA
            {"04D0380C01AA", "6F00"},
            {"04D1000000", "9000"},            // PER
            {"04B1000003", "0000009000"},
            {"04D1000000", "6F00"},            // none left
            {"04D0382001FF", "6F00"},          // the access registers are fixed
            {"04D2000008B1B2B3B4B5B6B7B8", "6F00"},  // and the secret seed
            {"04B0383808", "00000000000000009000"},  // which no longer reads back
            {"04D0384103654321", "6F00"},      // a password set: its own write password only
            {verify(true, 0, "123456"), "9000"},
            {"04D0384103654321", "9000"},
            {"04D0384903654321", "6F00"},      // not set 1's
            {"04B0384004", "FF6543219000"},
            {"04D0380A01EE", "9000"},
            {"04D0300001AA", "9000"},          // zone 0: its write password was given this session
        },
        memorySender(chip), powerCut);
    EXPECT_EQ(chip.fuses(), 0x00);
    EXPECT_EQ(chiptest::hex(chip.reset()), "2CAA55A0");
}

TEST(At88sc1608, HeaderChecks) {
    At88sc1608 chip;
    chip.reset();
    chiptest::runScript(
        {
            {"00B0300001", "6E00"},
            {"04A4300001", "6D00"},
            {"04B0390001", "6B00"},          // zone '9'
            {"04B02F0001", "6B00"},
            {"04B0300000", "6700"},
            {"04B0300001AA", "6700"},
            {"04D0300002AA", "6700"},
            {"04B030FF02", "6B00"},          // past the zone's end
            {"0420380003FFFFFF", "6B00"},    // no ninth password set
            {"0420480003FFFFFF", "6B00"},
            {"04202F0003FFFFFF", "6B00"},
            {"0420300103FFFFFF", "6B00"},
            {"0420300002FFFF", "6700"},
            {"0420300003FFFF", "6700"},
            {"04B1000002", "6700"},
            {"04B1010003", "6B00"},
            {"04B100000300", "6700"},
            {"04D1000001", "6700"},
            {"04D1000100", "6B00"},
        },
        memorySender(chip));
    EXPECT_EQ(chip.fuses(), At88sc1608::kFreshFuses);
    for (int z = 0; z < 8; ++z) {
        EXPECT_EQ(chip.passwordTriesLeft(At88sc1608::PasswordKind::Read, z), 8) << z;
        EXPECT_EQ(chip.passwordTriesLeft(At88sc1608::PasswordKind::Write, z), 8) << z;
    }
}

TEST(ContactChips, ACopiedCardCarriesItsOwnChipState) {
    Card a;
    auto chip = std::make_unique<At88sc1608>();
    chip->reset();
    chip->command(*MemoryApdu::parse(chiptest::bytes(kSecureCode)));
    chip->command(*MemoryApdu::parse(chiptest::bytes("04D1000000")));
    a.contact.reset(std::move(chip));
    Card b = a;
    auto& copy = dynamic_cast<At88sc1608&>(*b.contact);
    EXPECT_EQ(copy.fuses(), 0x06);
    EXPECT_TRUE(copy.powered());
    ASSERT_EQ(chiptest::hex(copy.command(*MemoryApdu::parse(chiptest::bytes("04D1000000"))).bytes()), "9000");
    EXPECT_EQ(dynamic_cast<At88sc1608&>(*a.contact).fuses(), 0x06);
    EXPECT_EQ(b.contact->typeCode(), "51");
}
