// CRC, text and code-page helpers.
#include "exchange/command_window.h"
#include "exchange/helpers.h"
#include "qt_fakes.h"

#include <gtest/gtest.h>

using namespace z60app;

// `PadHexByte` pads to two digits and returns empty beyond two. `PadBinary8` left-pads to the next
// multiple of 8 (9 digits give 16), and empty stays empty. `HexToBinary` skips lowercase digits
// and spaces. `BinaryToHex` reads four-bit groups from the left and pads the last with zeros
// ("101" is 1010, A); a group holding a non-binary character gives nothing.
TEST(TextHelpers, TableOfResults) {
    struct Case {
        const char* fn;
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"PadHexByte", "", "00"},       {"PadHexByte", "F", "0F"},
        {"PadHexByte", "1F", "1F"},     {"PadHexByte", "100", ""},
        {"PadBinary8", "", ""},         {"PadBinary8", "1", "00000001"},
        {"PadBinary8", "123456789", "0000000123456789"},
        {"PadBinary8", "10101010", "10101010"},
        {"HexToBinary", "A5", "10100101"}, {"HexToBinary", "a5", "0101"},
        {"HexToBinary", "5 5", "01010101"}, {"HexToBinary", "", ""},
        {"BinaryToHex", "11110000", "F0"}, {"BinaryToHex", "101", "A"},
        {"BinaryToHex", "1", "8"},      {"BinaryToHex", "0101x011", "5"},
        {"BinaryToHex", "", ""},
    };
    for (const Case& c : cases) {
        const std::string fn = c.fn;
        // Picks the helper by its name in the case, so one table covers all four.
        QString got = fn == "PadHexByte"    ? PadHexByte(c.in)
                      : fn == "PadBinary8"  ? PadBinary8(c.in)
                      : fn == "HexToBinary" ? HexToBinary(c.in)
                                            : BinaryToHex(c.in);
        EXPECT_EQ(got, c.out) << fn << "(" << c.in.toStdString() << ")";
    }
}

// `HexToNumber` accepts only uppercase digits: lowercase or a space throws `DataError`, and empty
// gives 0. `CharToDigit` gives a base-36 value for one letter or digit in either case, and 0 for
// anything else, including two characters.
TEST(TextHelpers, NumbersAndDigits) {
    EXPECT_EQ(HexToNumber("FF"), 255.0);
    EXPECT_EQ(HexToNumber("0100"), 256.0);
    EXPECT_EQ(HexToNumber(""), 0.0);
    EXPECT_THROW(HexToNumber("ff"), DataError);
    EXPECT_THROW(HexToNumber("1 2"), DataError);

    const std::pair<QString, int> digits[] = {{"z", 35}, {"Z", 35}, {"a", 10}, {"9", 9},
                                              {"-", 0},  {"12", 0}, {"", 0}};
    for (const auto& [in, out] : digits) EXPECT_EQ(CharToDigit(in), out) << in.toStdString();

    EXPECT_EQ(ByteToBinary(0), "00000000");
    EXPECT_EQ(ByteToBinary(5), "00000101");
    EXPECT_EQ(ByteToBinary(0xA0), "10100000");
}

// `CrcOfBytes` covers only the first n bytes: six bytes of the status frame give 0xD50B, n of 0
// gives 0, and 9 for an eight-byte vector throws.
TEST(Crc, KnownValuesAndShifts) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CrcOfBytes(digits, 9), 0x31C3);
    std::vector<uint8_t> status = {0xF2, 0x00, 0x03, 0x43, 0x31, 0x31, 0x00, 0x00};
    EXPECT_EQ(CrcOfBytes(status, 6), 0xD50B);
    EXPECT_EQ(CrcOfBytes(status, 0), 0);
    EXPECT_THROW(CrcOfBytes(status, 9), DataError);

    // The shifts stay within 16 bits: 0x8001 shifted left once loses its top bit and gives 0x0002,
    // and a negative input to `ShiftRight8` gives 0.
    EXPECT_EQ(ShiftRight8(0xD50B), 0xD5);
    EXPECT_EQ(ShiftLeft8(0x12D5), 0xD500);
    EXPECT_EQ(ShiftLeft1(0x8001), 0x0002);
    EXPECT_EQ(ShiftLeft1(0), 0);
    EXPECT_EQ(ShiftRight8(-5), 0);
}

// Each byte maps to one character and back, so `textToBytes` reverses `bytesToText` for all 256
// byte values.
TEST(CodePage, EveryByteHasOneCharacterAndBack) {
    // Bytes 80h to 9Fh by their printed characters; the five unassigned bytes
    // are the control characters of the same value.
    const std::pair<uint8_t, QString> high[] = {
        {0x80, "€"}, {0x81, "\u0081"}, {0x82, "‚"}, {0x83, "ƒ"}, {0x84, "„"}, {0x85, "…"},
        {0x86, "†"}, {0x87, "‡"}, {0x88, "ˆ"}, {0x89, "‰"}, {0x8A, "Š"}, {0x8B, "‹"},
        {0x8C, "Œ"}, {0x8D, "\u008D"}, {0x8E, "Ž"}, {0x8F, "\u008F"}, {0x90, "\u0090"},
        {0x91, "‘"}, {0x92, "’"}, {0x93, "“"}, {0x94, "”"}, {0x95, "•"}, {0x96, "–"},
        {0x97, "—"}, {0x98, "˜"}, {0x99, "™"}, {0x9A, "š"}, {0x9B, "›"}, {0x9C, "œ"},
        {0x9D, "\u009D"}, {0x9E, "ž"}, {0x9F, "Ÿ"},
    };
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) {
        QChar expected{char16_t(b)};  // ASCII and A0h..FFh: the byte's own value
        for (const auto& [byte, text] : high)
            if (byte == b) expected = QString(text).at(0);
        EXPECT_EQ(byteToChar(uint8_t(b)), expected) << b;
        EXPECT_EQ(charToByte(byteToChar(uint8_t(b))), std::optional<uint8_t>(uint8_t(b))) << b;
        all.push_back(uint8_t(b));
    }
    EXPECT_EQ(textToBytes(bytesToText(all)), all);

    // No other character has a byte.
    int withByte = 0;
    // Scanning every 16-bit code unit finds exactly 256 with a byte. U+0080 to U+009F have none
    // except the five control characters kept for unassigned bytes.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const auto b = charToByte(QChar(char16_t(u)));
        if (!b) continue;
        ++withByte;
        EXPECT_EQ(byteToChar(*b).unicode(), u);
    }
    EXPECT_EQ(withByte, 256);
    const std::pair<QString, std::optional<uint8_t>> chars[] = {
        {"€", 0x80},    {"\u0081", 0x81}, {"ÿ", 0xFF},          {"A", 0x41},
        {"Ā", {}},      {"\u0080", {}},   {"\u009F", {}},      {"序", {}},
        {"\uFFFD", {}}, {"Ÿ", 0x9F},       {QString(QChar(0)), 0x00},
    };
    for (const auto& [text, byte] : chars) EXPECT_EQ(charToByte(text.at(0)), byte) << text.toStdString();

    // `textToBytes` returns nullopt as soon as one character has no byte, including a character
    // outside the 16-bit range, which is stored as a surrogate pair.
    EXPECT_EQ(textToBytes("A€\u0081 ÿ"), (std::vector<uint8_t>{0x41, 0x80, 0x81, 0x20, 0xFF}));
    EXPECT_EQ(textToBytes(""), std::vector<uint8_t>{});
    EXPECT_EQ(textToBytes("AĀB"), std::nullopt);
    EXPECT_EQ(textToBytes(QString::fromUtf16(u"A\U0001F600")), std::nullopt);  // a surrogate pair
    EXPECT_EQ(bytesToText({0x31, 0x80, 0x9D}), QString("1€\u009D"));
}

// `Delay` ignores zero and negative times without calling the clock. A positive time reaches the
// installed clock once, in milliseconds.
TEST(Delay, GoesThroughTheClockSeam) {
    {
        z60test::FakeClock fake;
        Delay(0);
        Delay(-3);
        EXPECT_TRUE(fake.delays.empty());
        Delay(100);
        ASSERT_EQ(fake.delays.size(), 1u);
        EXPECT_EQ(fake.delays[0], 100);
    }
    // The production clock waits at least the time asked for, in its own tick.
    Clock& real = z60app::clock();
    const uint32_t start = real.tickMs();
    Delay(15);
    EXPECT_GE(real.tickMs() - start, 15u);
}
