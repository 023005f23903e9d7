// Script lines of the command-line window: a line into a frame image, the
// script box's lines, and the repeat count as a number.
#include "script/script_parse.h"

#include "hex_bytes.h"

#include <gtest/gtest.h>

using namespace z60app::script;
using z60test::Bytes;
using z60test::hex;

namespace {

// F2, the length, the line's bytes, the two CRC places.
Bytes frameOf(const Bytes& body) {
    Bytes image{0xF2, uint8_t(body.size() >> 8), uint8_t(body.size() & 0xFF)};
    image.insert(image.end(), body.begin(), body.end());
    image.insert(image.end(), {0x00, 0x00});
    return image;
}

} // namespace

TEST(ParseCommandText, LinesAndTheirBytes) {
    const struct {
        QString line;
        const char* body;   // the bytes after F2 and the length
    } cases[] = {
        {"C11", "43 31 31"},
        {"C0432400300001", "43 30 34 33 32 34 30 30 33 30 30 30 30 31"},
        {"C$A00$00$20", "43 A0 30 00 20"},
        {"C$a0", "43 A0"},              // short lines parse; the run control refuses them
        {"C 1 1", "43 10 31"},          // the blank takes "1 " as a pair; the last 1 stands alone
        {"C01$5", "43 30 31 05"},       // a single last character: its digit, once
        {"C$ab", "43 AB"},
        {"C$AB", "43 AB"},
        {"C ab", "43 AB"},
        {"C$1G", "43 20"},              // letters are digits 10..35
        {"C$-1", "43 01"},              // other characters in a pair count as 0
        {"C$ 1", "43 01"},
        {"C$$$", "43 00"},
        {"C$Z", "43 23"},
        {QString::fromUtf8("C\u00e9"), "43 E9"},   // code page 1252, not Latin-1 alone
        {QString::fromUtf8("C\u20ac"), "43 80"},
        {QString(QChar(0x81)), "81"},             // an unassigned byte's control character
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto image = ParseCommandText(c.line);
        ASSERT_TRUE(image) << c.line.toStdString();
        EXPECT_EQ(*image, frameOf(hex(c.body))) << c.line.toStdString();
    }
}

TEST(ParseCommandText, InvalidLinesAreRefused) {
    const QString refused[] = {
        "C$G0",                         // 256
        "C$ZZ",                         // 35 * 16 + 35
        "C11$",                         // a "$" with nothing after it
        "C11 ",                         // so is a blank
        "$",
        QString::fromUtf8("C\u4e2d"),   // no byte in the code page: never "?"
        QString::fromUtf8("C$\u4e2d1"), // not inside a pair either
        QString::fromUtf8("C\U0001F600"),
        QString("C") + QString(1019, 'A'),   // 1020 bytes
        QString("C") + QString("$41").repeated(1019),
    };
    for (const QString& line : refused) EXPECT_FALSE(ParseCommandText(line)) << line.left(20).toStdString();
}

TEST(ParseCommandText, ALineOf1019BytesIsTheLongest) {
    for (const QString& line : {QString("C") + QString(1018, 'A'), QString("C") + QString("$41").repeated(1018)}) {
        const auto image = ParseCommandText(line);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), size_t(kMaxLineBytes + 5));
        EXPECT_EQ(Bytes(image->begin(), image->begin() + 4), hex("F2 03 FB 43"));
        EXPECT_EQ(Bytes(image->end() - 3, image->end()), hex("41 00 00"));
    }
}

TEST(ParseCommandText, EachImageIsFresh) {
    // A short line after a long one carries nothing of it, and the CRC
    // places are zero.
    ASSERT_TRUE(ParseCommandText("C0432400300001"));
    EXPECT_EQ(*ParseCommandText("C11"), hex("F2 00 03 43 31 31 00 00"));
}

TEST(ScriptText, LinesAsTheBoxCountsThem) {
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"C11", {"C11"}},
        {"C11\r\n", {"C11", ""}},
        {"C11\r\nC12", {"C11", "C12"}},
        {"C11\nC12\n", {"C11", "C12", ""}},
        {"C11\rC12", {"C11", "C12"}},
        {"C11\r\n\r\nC12", {"C11", "", "C12"}},
        {"\n", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriptLines(c.text), c.lines) << c.text.toStdString();
        for (int i = 0; i < c.lines.size(); ++i) EXPECT_EQ(GetTextBoxLine(c.text, i), c.lines[i]);
        // The line number that equals the count, and beyond, give the empty text.
        EXPECT_EQ(GetTextBoxLine(c.text, int(c.lines.size())), QString());
        EXPECT_EQ(GetTextBoxLine(c.text, -1), QString());
    }
}

TEST(ScriptText, EmptyLinesAreDropped) {
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {"C11\r\n\r\nC12\r\n\r\n", "C11\r\nC12"},
        {"C11\n\nC12\n\n", "C11\r\nC12"},        // a Qt text box gives LF
        {"\r\n\r\n\r\n", ""},
        {"", ""},
        {"C11", "C11"},
        {"\r\nC11\r\n  \r\nC12", "C11\r\n  \r\nC12"},   // a line of blanks stays
    };
    for (const auto& c : cases) EXPECT_EQ(TextIfOkBtn_fun(c.text), c.kept) << c.text.toStdString();
}

TEST(RepeatCount, ReadAsANumberRoundedDown) {
    const struct {
        QString text;
        std::optional<int32_t> value;
    } cases[] = {
        {"1", 1},          {" 2 ", 2},        {"+3", 3},         {"007", 7},
        {"2.9", 2},        {"2.", 2},         {".5", 0},         {"0", 0},
        {"-1", -1},        {"-0.5", -1},      {"-2.0", -2},      {"2147483647", 2147483647},
        {"2147483647.99999999999", 2147483647},                  {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},         {"-2147483648.5", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},   {"  ", std::nullopt},  {"abc", std::nullopt}, {"1e3", std::nullopt},
        {"0x10", std::nullopt}, {"1 2", std::nullopt}, {".", std::nullopt},  {"-", std::nullopt},
        {"- 1", std::nullopt},  {"1,5", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readRepeatCount(c.text), c.value) << c.text.toStdString();
}
