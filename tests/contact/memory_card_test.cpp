// The contact IC core without widgets: IcTypeCodes, the memory-card frames
// of the SLE4442 and SLE4428 pages, box conversion, the default PSCs, the
// status words and their box, the power status box.
#include "hex_bytes.h"

#include "contact/contact_profile.h"
#include "contact/ic_type.h"
#include "contact/memory_card.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace z60app;
using namespace z60test;

namespace {

// Wraps a raw body in the Reply aggregate that decideStatusWord takes, so the table rows can stay
// plain byte lists.
Reply reply(const Bytes& body) { return Reply{body}; }

} // namespace

// Every code is checked against both families' profiles. The text never differs between them; only
// the page does. The 24Cxx codes are page 3 on Rs232 and 4 on Usb, and code 51 is 6 against 3.
// Codes that are a prefix, an extension or a neighbour of a real row ("1", "3", "20", "311") must
// fall through to "unknown error" with page -1, so the lookup has to match whole codes.
TEST(IcTypeCodes, EveryRowInBothColumns) {
    const ContactProfile& rs = contactProfile(Family::Rs232);
    const ContactProfile& usb = contactProfile(Family::Usb);
    const struct {
        const char* code;
        const char* text;
        int rsPage, usbPage;
    } rows[] = {
        {"10", "T=0 CPU Card", 0, 0},    {"11", "T=1 CPU Card", 0, 0},  {"21", "24C01 Card", 3, 4},
        {"22", "24C02 Card", 3, 4},      {"23", "24C04 Card", 3, 4},    {"24", "24C08 Card", 3, 4},
        {"25", "24C16 Card", 3, 4},      {"26", "24C32 Card", 3, 4},    {"27", "24C64 Card", 3, 4},
        {"28", "24C128 Card", 3, 4},     {"29", "24C256 Card", 3, 4},   {"31", "SLE4442 Card", 1, 1},
        {"32", "SLE4428 Card", 2, 2},    {"41", "AT45D041 Card", 5, 5}, {"51", "AT88SC1608 Card", 6, 3},
        {"1", "unknown error", -1, -1},  {"", "unknown error", -1, -1}, {"20", "unknown error", -1, -1},
        {"3", "unknown error", -1, -1},  {"311", "unknown error", -1, -1},
    };
    // The code as the failure message lets a failing row be found in the table.
    for (const auto& r : rows) {
        const IcType a = icType(QString::fromLatin1(r.code), rs);
        const IcType b = icType(QString::fromLatin1(r.code), usb);
        EXPECT_EQ(a.text, r.text) << r.code;
        EXPECT_EQ(b.text, r.text) << r.code;
        EXPECT_EQ(a.page, r.rsPage) << r.code;
        EXPECT_EQ(b.page, r.usbPage) << r.code;
    }
    // "00": the family's own text, no page.
    EXPECT_EQ(icType(QStringLiteral("00"), rs).text, "Unknow Type");
    // "00" is the one code whose text comes from the family rather than the shared table. Both
    // families still give page -1 for it, so no page switch may follow it.
    EXPECT_EQ(icType(QStringLiteral("00"), usb).text, "末知卡类型");
    EXPECT_EQ(icType(QStringLiteral("00"), rs).page, -1);
    EXPECT_EQ(icType(QStringLiteral("00"), usb).page, -1);
}

// icTypeCode joins its two characters and strips blanks only at the ends. So ' ' with '1' gives
// "1", which no row holds, instead of being padded into a valid code.
TEST(IcTypeCodes, CodeIsBytesFiveAndSixWithoutOuterBlanks) {
    EXPECT_EQ(icTypeCode('3', '1'), "31");
    EXPECT_EQ(icTypeCode(' ', '1'), "1");   // matches no row
    EXPECT_EQ(icTypeCode('2', ' '), "2");
    EXPECT_EQ(icTypeCode(' ', ' '), "");
    // A reply without data: two zero characters, no row.
    EXPECT_EQ(icType(icTypeCode(0, 0), contactProfile(Family::Rs232)).text, "unknown error");
}

// Each case pairs a builder call with its whole frame. Byte 2 counts the bytes between it and the
// two closing zero bytes: eight for a read, and 8 + 3 = 11 for a 4442 verify with its three PSC
// bytes. The byte after the two fixed ones is 33 on every 4442 frame and 34 on every 4428 frame.
TEST(MemoryCardFrames, ImagesOfTheSleCommands) {
    // A three-byte PSC for the 4442 and a two-byte one for the 4428, matching the 03 and 02
    // lengths their verify and change frames carry.
    const std::vector<uint8_t> psc3 = {0x11, 0x22, 0x33}, psc2 = {0xAB, 0xCD};
    const struct {
        const char* what;
        MemoryCardApdu apdu;
        const char* image;
    } cases[] = {
        {"4442 read main", sle4442::readMain(0x10, 0x20), "F2 00 08 43 52 33 00 B0 00 10 20 00 00"},
        {"4442 read main C0", sle4442::readMain(0x00, 0xC0), "F2 00 08 43 52 33 00 B0 00 00 C0 00 00"},
        {"4442 read protection", sle4442::readProtection(), "F2 00 08 43 52 33 00 B0 01 00 04 00 00"},
        {"4442 read security", sle4442::readSecurity(), "F2 00 08 43 52 33 00 B0 02 00 04 00 00"},
        {"4442 verify", sle4442::verify(psc3), "F2 00 0B 43 52 33 00 20 03 01 03 11 22 33 00 00"},
        {"4442 change", sle4442::change(psc3), "F2 00 0B 43 52 33 00 D0 02 01 03 11 22 33 00 00"},
        {"4442 write length 00", sle4442::writeMain(0x05, 0x00, {}), "F2 00 08 43 52 33 00 D0 00 05 00 00 00"},
        {"4442 write protection", sle4442::writeProtection({0xFE, 0xFF, 0xFF, 0x7F}),
         "F2 00 0C 43 52 33 00 D0 01 00 04 FE FF FF 7F 00 00"},
        {"4428 read main", sle4428::readMain(0x1F, 0x10, 0x80), "F2 00 08 43 52 34 00 B0 1F 10 80 00 00"},
        {"4428 read protection", sle4428::readProtection(), "F2 00 08 43 52 34 00 B0 10 00 80 00 00"},
        {"4428 verify", sle4428::verify(psc2), "F2 00 0A 43 52 34 00 20 00 00 02 AB CD 00 00"},
        {"4428 change", sle4428::change(psc2), "F2 00 0A 43 52 34 00 24 01 00 02 AB CD 00 00"},
        {"4428 write mode 1", sle4428::write(1, 2, 0x10, 4, {0xD1, 0xD2, 0xD3, 0xD4}),
         "F2 00 0C 43 52 34 00 D0 12 10 04 D1 D2 D3 D4 00 00"},
        {"4428 write mode 2 at 3", sle4428::write(2, 3, 0x00, 0, {}), "F2 00 08 43 52 34 00 D0 23 00 00 00 00"},
        {"4428 write mode 0 at 0F", sle4428::write(0, 0x0F, 0x01, 0, {}), "F2 00 08 43 52 34 00 D0 0F 01 00 00 00"},
    };
    // The last three write rows show how sle4428::write packs its first two arguments into one
    // byte. Mode 1 at high part 2 gives 12, mode 2 at 3 gives 23, and mode 0 at 0F gives 0F. A
    // 4442 writeMain with length 00 and no data still yields a complete eight-byte frame.
    for (const auto& c : cases) EXPECT_EQ(c.apdu.image(), hex(c.image)) << c.what;
}

// A full 128-cell write makes byte 2 0x88, that is 8 fixed bytes plus 128 data bytes, and the
// image 3 + 136 + 2 = 141 bytes long. Both chips' builders must agree on this size.
TEST(MemoryCardFrames, FullGridWritesAreOneHundredFortyOneBytes) {
    for (const Bytes& image : {sle4442::writeMain(0x00, 0x80, counting(128)).image(),
                               sle4428::write(0, 0, 0x00, 0x80, counting(128)).image()}) {
        ASSERT_EQ(image.size(), 141u);
        EXPECT_EQ(image[2], 0x88);
        // Byte 10 is the length the caller passed, 0x80, not the frame length in byte 2.
        EXPECT_EQ(image[10], 0x80);
        // The data must sit unchanged between the length byte and the two closing bytes.
        EXPECT_EQ(Bytes(image.begin() + 11, image.end() - 2), counting(128));
    }
}

// boxByte accepts one or two hexadecimal digits in either case and nothing else. An empty box, a
// blank on either side, a third digit or a sign raises DataError instead of yielding a value.
TEST(BoxConversion, OneOrTwoHexadecimalDigits) {
    const struct {
        const char* text;
        int byte;   // -1: DataError
    } cases[] = {{"5", 0x05}, {"05", 0x05}, {"3F", 0x3F}, {"FF", 0xFF}, {"0", 0x00}, {"a", 0x0A},
                 {"", -1},    {"G", -1},    {" 5", -1},   {"5 ", -1},   {"123", -1}, {"-1", -1}, {"+5", -1}};
    for (const auto& c : cases) {
        // A negative expected value marks a row that must throw.
        if (c.byte < 0) {
            EXPECT_THROW(boxByte(QString::fromLatin1(c.text)), DataError) << c.text;
        } else {
            EXPECT_EQ(boxByte(QString::fromLatin1(c.text)), c.byte) << c.text;
        }
    }
}

// pscBoxes takes the setting only when it has exactly two hex digits per PSC byte, and returns
// lower-case digits in upper case. Any other length, a non-hex character or an empty setting falls
// back to the factory code. For example, "123456" with 3 bytes gives 12, 34, 56, while "12345"
// gives three FF boxes.
TEST(DefaultPsc, SettingValueOrFactoryCode) {
    const struct {
        const char* value;
        int bytes;
        const char* fallback;
        QStringList boxes;
    } cases[] = {
        {"FFFFFF", 3, "FFFFFF", {"FF", "FF", "FF"}}, {"123456", 3, "FFFFFF", {"12", "34", "56"}},
        {"abcdef", 3, "FFFFFF", {"AB", "CD", "EF"}}, {"12345", 3, "FFFFFF", {"FF", "FF", "FF"}},
        {"1234567", 3, "FFFFFF", {"FF", "FF", "FF"}}, {"GG0000", 3, "FFFFFF", {"FF", "FF", "FF"}},
        {"", 3, "FFFFFF", {"FF", "FF", "FF"}},       {"0102", 2, "FFFF", {"01", "02"}},
        {"FFFFFF", 2, "FFFF", {"FF", "FF"}},         {"12 4", 2, "FFFF", {"FF", "FF"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pscBoxes(QString::fromLatin1(c.value), c.bytes, QString::fromLatin1(c.fallback)), c.boxes)
            << c.value;
}

// The texts are compared character for character, spacing included, because they are exactly what
// the boxes show. Words missing from the table must give no text, and so must lower-case spellings
// of words that are in it, such as "6b00".
TEST(StatusWords, TextsExactlyAsTheReaderShowsThem) {
    const struct {
        const char* word;
        const char* text;
    } cases[] = {
        {"9000", "Execute OK"},
        {"6700", "The lenth of Lc is overflow and Command Cannot be Executed"},
        {"6B00", "Parameter(P1/P2) is error and  Command Cannot be Executed"},
        {"6F00", "Execute Error"},
        {"6F01", "Verification Password Error"},
        {"6F02", "Card has been scrapped (password validation error over the number of cards permit error)"},
        {"6D00", "INS error  Command Cannot be Executed"},
        {"6E00", "CLA error  Command Cannot be Executed"},
    };
    for (const auto& c : cases) EXPECT_EQ(statusWordText(QString::fromLatin1(c.word)), c.text) << c.word;
    for (const char* other : {"63C1", "6F03", "9001", "", "6b00"})
        EXPECT_FALSE(statusWordText(QString::fromLatin1(other))) << other;
    // statusWord always gives four upper-case digits and keeps a leading zero: 09 0A gives "090A".
    EXPECT_EQ(statusWord(0x09, 0x0A), "090A");
    EXPECT_EQ(statusWord(0x6B, 0x00), "6B00");
}

// The rows expect the status word to be the last two bytes of a body of at least five bytes;
// shorter bodies report noStatusWord. The grid is filled only when the options ask for it and the
// word is 9000. It gets what lies between byte 5 and the status word, which is empty for a five-
// or seven-byte body.
TEST(StatusWords, ShowStatusWordPerHandlerOptions) {
    // Reads fill the grid and writes do not. The security set shows the data in the box instead,
    // and the last set changes only the text used for words missing from the table.
    const StatusWordOptions read{.fill = true};
    const StatusWordOptions write{};
    const StatusWordOptions security{.fill = false, .showData = true};
    const StatusWordOptions at1608{.defaultText = QStringLiteral("Unknow Error")};
    // Builds a reply that carries sixteen data bytes between the five-byte header and 90 00.
    Bytes sixteen = hex("50 52 33 30 30");
    const Bytes data16 = counting(16, 0x0A);
    sixteen.insert(sixteen.end(), data16.begin(), data16.end());
    sixteen.push_back(0x90);
    sixteen.push_back(0x00);
    const struct {
        const char* what;
        Bytes body;
        StatusWordOptions options;
        const char* box;               // nullptr: no status word
        // std::nullopt means no fill at all, which is not the same as an engaged but empty fill.
        std::optional<Bytes> fill;
    } cases[] = {
        {"read 16 bytes", sixteen, read, "Execute OK\r\n9000", data16},
        {"write ignores data", sixteen, write, "Execute OK\r\n9000", std::nullopt},
        {"read 6B00", hex("50 52 33 30 30 6B 00"), read,
         "Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00", std::nullopt},
        {"unknown word", hex("50 52 33 30 30 63 C1"), read, "unknown error\r\n63C1", std::nullopt},
        {"other default", hex("50 52 33 30 30 63 C1"), at1608, "Unknow Error\r\n63C1", std::nullopt},
        {"leading zero", hex("50 52 33 30 30 09 0A"), read, "unknown error\r\n090A", std::nullopt},
        {"read without data", hex("50 52 33 30 30 90 00"), read, "Execute OK\r\n9000", Bytes{}},
        {"header only", hex("50 52 33 90 00"), read, "Execute OK\r\n9000", Bytes{}},
        {"header only 6F01", hex("50 52 33 6F 01"), write, "Verification Password Error\r\n6F01", std::nullopt},
        {"one byte after header", hex("50 52 33 30 6F 00"), write, "Execute Error\r\n6F00", std::nullopt},
        {"security", hex("50 52 33 30 30 07 FF FF FF 90 00"), security, "Execute OK\r\n07FFFFFF\r\n9000",
         std::nullopt},
        {"security 6F00", hex("50 52 33 30 30 6F 00"), security, "Execute Error\r\n6F00", std::nullopt},
        {"four bytes", hex("50 52 33 90"), read, nullptr, std::nullopt},
        {"one byte", hex("50"), security, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const StatusWordOutcome out = decideStatusWord(reply(c.body), c.options);
        EXPECT_EQ(out.noStatusWord, c.box == nullptr) << c.what;
        // boxText is compared only when a status word exists; without one the test does not look
        // at it.
        if (c.box) {
            EXPECT_EQ(out.boxText, c.box) << c.what;
        }
        EXPECT_EQ(out.fill, c.fill) << c.what;
    }
}

// Only bit 0 (the supply) and bit 1 (the chip) of the status byte count. FC to FE set every higher
// bit and still read like 00 to 02.
TEST(CardPower, StatusBoxReadsBitsZeroAndOne) {
    const struct {
        uint8_t status;
        const char* text;
    } cases[] = {
        {0x00, "Inquire Status Success\r\nVCC: Inactive\r\nCard Type:SLE4442"},
        {0x01, "Inquire Status Success\r\nVCC: Active\r\nCard Type:SLE4442"},
        {0x02, "Inquire Status Success\r\nVCC: Inactive\r\nCard Type:SLE4428"},
        {0x03, "Inquire Status Success\r\nVCC: Active\r\nCard Type:SLE4428"},
        {0xFC, "Inquire Status Success\r\nVCC: Inactive\r\nCard Type:SLE4442"},
        {0xFD, "Inquire Status Success\r\nVCC: Active\r\nCard Type:SLE4442"},
        {0xFE, "Inquire Status Success\r\nVCC: Inactive\r\nCard Type:SLE4428"},
    };
    for (const auto& c : cases) EXPECT_EQ(cardPowerStatusText(c.status), c.text) << int(c.status);
}

// checkHighAddress splits the byte into three bands. 00 to 03 is in range, 04 to 0F warns but
// still sends, and 10 and above warns and stops. Each band edge is tested from both sides.
TEST(Sle4428Write, HighAddressPartDecidesWhetherTheWriteGoes) {
    using sle4428::HighAddress;
    const struct {
        uint8_t value;
        HighAddress expected;
    } cases[] = {{0x00, HighAddress::InRange},     {0x03, HighAddress::InRange},
                 {0x04, HighAddress::WarnAndSend}, {0x0F, HighAddress::WarnAndSend},
                 {0x10, HighAddress::WarnAndStop}, {0x13, HighAddress::WarnAndStop},
                 {0xFF, HighAddress::WarnAndStop}};
    for (const auto& c : cases) EXPECT_EQ(sle4428::checkHighAddress(c.value), c.expected) << int(c.value);
}
