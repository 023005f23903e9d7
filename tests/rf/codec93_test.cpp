// The second window's 93h codec as tables: instruction frames at their edges,
// result texts and status words, value bytes both ways, activation replies
// with their ranges bounded by the body, card-status texts and the block
// tests on (sector, block).
#include "hex_bytes.h"

#include "exchange/command_window.h"
#include "rf/rf_codec.h"

#include <gtest/gtest.h>

using namespace z60app;
using namespace z60test;

namespace {

// Six distinct key bytes, so each key-carrying image below shows them verbatim after a 06 count
// byte.
const std::array<uint8_t, 6> kKey = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

// Every expected image below therefore starts F2 00, a length byte and 43 93 33, and ends in two
// 00 bytes, with the instruction's own bytes between.
Bytes frame(const MifareInstruction& i) { return buildFrameImage(kRf93Command, uint8_t(Rf93Param::Mifare), i.bytes()); }

TEST(Rf93Codec, InstructionFramesAtTheirEdges) {
    using MI = MifareInstruction;
    // After the instruction code come two parameter bytes and a count, as D0 01 05 06 for key B,
    // sector 5 and six key bytes; load-key carries count 00 and nothing after it, and the write
    // cases carry a block or page count of 01 ahead of their data.
    const struct {
        const char* name;
        MI instruction;
        // The full expected frame as spaced hex, compared byte for byte.
        const char* image;
    } cases[] = {
        {"D0 KEY B sector 5", MI::storeKey(1, 5, kKey), "F2 00 0E 43 93 33 00 D0 01 05 06 A0 A1 A2 A3 A4 A5 00 00"},
        {"20 KEY B sector 0", MI::verifyKey(1, 0, kKey), "F2 00 0E 43 93 33 00 20 01 00 06 A0 A1 A2 A3 A4 A5 00 00"},
        {"21 no key bytes", MI::loadKey(0, 7), "F2 00 07 43 93 33 00 21 00 07 00 00"},
        {"D5 always P1 00", MI::changeKey(3, kKey), "F2 00 0E 43 93 33 00 D5 00 03 06 A0 A1 A2 A3 A4 A5 00 00"},
        {"sector 39 as 27h", MI::loadKey(1, 39), "F2 00 07 43 93 33 00 21 01 27 00 00"},
        {"B0 sector 1 block 2", MI::readBlocks(1, 2, 1), "F2 00 08 43 93 33 00 B0 01 02 01 00 00"},
        {"D1 one block", MI::writeBlocks(0, 1, 1, counting(16)),
         "F2 00 18 43 93 33 00 D1 00 01 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00 00"},
        {"B0 page 4", MI::readPage(4), "F2 00 08 43 93 33 00 B0 04 00 01 00 00"},
        {"D1 page 4", MI::writePage(4, {0x11, 0x22, 0x33, 0x44}), "F2 00 0C 43 93 33 00 D1 04 00 01 11 22 33 44 00 00"},
        {"D2 at the window's defaults", MI::value(MI::InitValue, 1, 0, {0, 0, 0, 0}),
         "F2 00 0C 43 93 33 00 D2 01 00 04 00 00 00 00 00 00"},
        {"D3 100", MI::value(MI::Increment, 1, 1, {0x64, 0, 0, 0}), "F2 00 0C 43 93 33 00 D3 01 01 04 64 00 00 00 00 00"},
        {"D4 100", MI::value(MI::Decrement, 1, 1, {0x64, 0, 0, 0}), "F2 00 0C 43 93 33 00 D4 01 01 04 64 00 00 00 00 00"},
        {"B1", MI::readValue(1, 1), "F2 00 07 43 93 33 00 B1 01 01 00 00"},
    };
    for (const auto& c : cases) {
        const Bytes image = frame(c.instruction);
        EXPECT_EQ(image, hex(c.image)) << c.name;
        // For the first case 0x0E is 14, and the image holds 3 head bytes, 14 counted bytes and 2
        // trailing 00s, 19 in all.
        EXPECT_EQ(image.size(), size_t(image[2]) + 5) << c.name;   // the transport's length
    }
}

TEST(Rf93Codec, StatusWordFromTheDataAndResultTexts) {
    // The body is a five-byte head followed by data whose last two bytes, when there are at least
    // two, become the status word; the data keeps only what precedes them, so 01 02 0A 90 00
    // yields data 01 02 0A and word 9000.
    const struct {
        const char* body;
        const char* word;
        Bytes data;
        const char* box;   // operation "校验密码"
    } cases[] = {
        {"50 93 33 30 30 90 00", "9000", {}, "校验密码\r\nExecute OK\r\n9000"},
        {"50 93 33 30 30 6F 00", "6F00", {}, "校验密码\r\nExecute Error\r\n6F00"},
        {"50 93 33 30 30 6A 82", "6A82", {}, "校验密码\r\n\r\n6A82"},
        {"50 93 33 30 30 01 02 0A 90 00", "9000", {0x01, 0x02, 0x0A}, "校验密码\r\nExecute OK\r\n9000"},
        // Fewer than two data bytes: no status word, the header is not read.
        {"50 93 33 90 00 6F", "", {}, "校验密码\r\n\r\n"},
        {"50 93 33 90 00", "", {}, "校验密码\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const MifareReply r = mifareReply(Reply{hex(c.body)});
        EXPECT_EQ(r.statusWord, QString::fromLatin1(c.word)) << c.body;
        EXPECT_EQ(r.data, c.data) << c.body;
        // Only 9000 and 6F00 fill the middle line, with Execute OK or Execute Error; any other
        // word, and an empty one, leaves it blank while the operation name and word lines stay.
        EXPECT_EQ(mifareResultText(QStringLiteral("校验密码"), r.statusWord), QString::fromUtf8(c.box)) << c.body;
    }
    // Cells the data does not reach are emptied.
    const MifareReply two = mifareReply(Reply{hex("50 93 33 30 30 0B 0C 90 00")});
    // The two data bytes before the word fill two of the four cells, and the remaining two are
    // empty strings.
    EXPECT_EQ(mifareCells(two, 4), QStringList({"0B", "0C", "", ""}));
}

TEST(Rf93Codec, ValuesLeastSignificantByteFirst) {
    // The text must be plain decimal digits from 0 to 2147483647; a leading space, a sign or a
    // point is refused. 500 is 0x01F4, so it goes out as F4 01 00 00.
    const struct {
        const char* text;
        std::optional<std::array<uint8_t, 4>> bytes;
    } encode[] = {
        {"500", std::array<uint8_t, 4>{0xF4, 0x01, 0x00, 0x00}},
        {"0", std::array<uint8_t, 4>{0, 0, 0, 0}},
        {"2147483647", std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x7F}},
        {"2147483648", std::nullopt},
        {"4294967295", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : encode) EXPECT_EQ(encodeValue93(QString::fromLatin1(c.text)), c.bytes) << c.text;

    // Decoding wants four data bytes before the status word (three or none give no value) and
    // reads them unsigned, least significant first, so FF FF FF FF gives 4294967295 though
    // encoding stops at 2147483647.
    const struct {
        const char* body;
        std::optional<uint32_t> value;
    } decode[] = {
        {"50 93 33 30 30 F4 01 00 00 90 00", 500u},
        {"50 93 33 30 30 FF FF FF 7F 90 00", 2147483647u},
        {"50 93 33 30 30 FF FF FF FF 90 00", 4294967295u},   // unsigned
        {"50 93 33 30 30 F4 01 00 90 00", std::nullopt},     // three bytes before the word
        {"50 93 33 30 30 90 00", std::nullopt},
    };
    for (const auto& c : decode) EXPECT_EQ(decodeValue93(mifareReply(Reply{hex(c.body)})), c.value) << c.body;
}

TEST(Rf93Codec, ActivationRepliesBoundedByTheBody) {
    using Box = Activation93::AnswerBox;
    // For an 'A' reply the byte at offset 8 is the serial length L; the serial starts at offset 10
    // and is cut at the body's end, one byte is passed over, and the answer runs from offset 11 +
    // L to the end. With L = 4 the serial is bytes 10 to 13 and the answer is 77 from offset 15.
    const struct {
        const char* name;
        const char* body;
        bool shown;
        RfSerialLabel label;
        const char* serial;
        Box box;
        const char* answer;
        int protocolPage, cardPage;
        const char* text;
    } cases[] = {
        // 'A', L = 4: len L + 14 leaves one answer byte, L + 13 none.
        {"A len L+14", "50 93 30 30 30 41 00 04 04 08 01 A2 0B 3C 05 77", true, RfSerialLabel::TypeA, "01A20B3C",
         Box::TypeA, "77", 1, -1, "activate at \r\n ISO/IEC 14443 Type A protocol"},
        {"A len L+13", "50 93 30 30 30 41 00 04 04 08 01 A2 0B 3C 05", true, RfSerialLabel::TypeA, "01A20B3C",
         Box::TypeA, "", 1, -1, "activate at \r\n ISO/IEC 14443 Type A protocol"},
        {"A L past the body", "50 93 30 30 30 41 00 04 09 08 01 A2", true, RfSerialLabel::TypeA, "01A2", Box::TypeA, "",
         1, -1, "activate at \r\n ISO/IEC 14443 Type A protocol"},
        {"A L 0", "50 93 30 30 30 41 00 04 00 20 03 E1 E2", true, RfSerialLabel::TypeA, "", Box::TypeA, "E1E2", 1,
         -1, "activate at \r\n ISO/IEC 14443 Type A protocol"},
        {"B", "50 93 30 30 30 42 0B 50 11 22", true, RfSerialLabel::None, "", Box::TypeB, "501122", 2, -1,
         "activate at\r\nISO/IEC 14443 Type B protocol"},
        {"UL from r[9]", "50 93 30 30 30 4D 00 44 00 07 04 A1 0B 7F 3C 52 80", true, RfSerialLabel::Ultralight,
         "04A10B7F3C5280", Box::None, "", 0, 1, "Mifare one UL"},
        {"S50 from r[8]", "50 93 30 30 30 4D 00 04 04 11 22 33 44 08", true, RfSerialLabel::Mifare, "11223344",
         Box::None, "", 0, 0, "Mifare one S50"},
        {"S70 from r[8]", "50 93 30 30 30 4D 00 02 04 A1 B2 C3 D4 18", true, RfSerialLabel::Mifare, "A1B2C3D4",
         Box::None, "", 0, 0, "Mifare one S70"},
        {"M other ATQA", "50 93 30 30 30 4D 00 08 04 A1 B2 C3 D4 20", true, RfSerialLabel::None, "", Box::None, "", -1,
         -1, ""},
        {"S50 short", "50 93 30 30 30 4D 00 04 04 11", true, RfSerialLabel::Mifare, "11", Box::None, "", 0, 0,
         "Mifare one S50"},
        {"M no ATQA", "50 93 30 30 30 4D", true, RfSerialLabel::None, "", Box::None, "", -1, -1, ""},
        {"kind C", "50 93 30 30 30 43 00 04 04", false, RfSerialLabel::None, "", Box::None, "", -1, -1, ""},
        {"no kind", "50 93 30 30 30", false, RfSerialLabel::None, "", Box::None, "", -1, -1, ""},
    };
    // A 'B' reply's answer is everything from offset 7. For 'M', the byte at offset 7 chooses the
    // card: 44 reads a seven-byte serial from offset 10 as Ultralight, while 04 and 02 read four
    // bytes from offset 9 as S50 or S70; 08 gives no serial or page, yet the reply is still shown.
    // Only a letter other than A, B or M, or no letter at all, leaves shown false here.
    for (const auto& c : cases) {
        const Activation93 a = decodeActivation93(Reply{hex(c.body)});
        EXPECT_EQ(a.shown, c.shown) << c.name;
        EXPECT_EQ(a.serialLabel, c.label) << c.name;
        EXPECT_EQ(a.serial, QString::fromLatin1(c.serial)) << c.name;
        EXPECT_EQ(a.answerBox, c.box) << c.name;
        EXPECT_EQ(a.answer, QString::fromLatin1(c.answer)) << c.name;
        EXPECT_EQ(a.protocolPage, c.protocolPage) << c.name;
        EXPECT_EQ(a.cardPage, c.cardPage) << c.name;
        EXPECT_EQ(a.boxText, QString::fromLatin1(c.text)) << c.name;
    }
}

TEST(Rf93Codec, OrdersAndCardStatusTexts) {
    // There are four orders, each with two bytes; the last two have '0' as their second byte.
    const auto& orders = activationOrders93();
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[0].text, QStringLiteral("Type A协议,Type B协议"));
    EXPECT_EQ(orders[1].text, QStringLiteral("Type B协议,Type A协议"));
    EXPECT_EQ(orders[2].text, QStringLiteral("Type A协议(只激活)"));
    EXPECT_EQ(orders[3].text, QStringLiteral("Type B协议(只激活)"));
    const std::array<std::array<uint8_t, 2>, 4> bytes = {{{'A', 'B'}, {'B', 'A'}, {'A', '0'}, {'B', '0'}}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(orders[i].bytes, bytes[i]) << i;

    // The two bytes after the head are trimmed and looked up. Anything unlisted, including " 1"
    // and a missing code, leaves only the fixed first line.
    const std::pair<const char*, const char*> status[] = {
        {"50 93 32 30 30 30 30", "Non_card"},       {"50 93 32 30 30 31 30", "Mifare one S50"},
        {"50 93 32 30 30 31 31", "Mifare one S70"}, {"50 93 32 30 30 31 32", "Mifare one UL"},
        {"50 93 32 30 30 32 30", "Type A CPU"},     {"50 93 32 30 30 33 30", "Type B CPU"},
        {"50 93 32 30 30 20 31", ""},   // " 1" trims to "1"
        {"50 93 32 30 30 34 30", ""},
        {"50 93 32 30 30", ""},
    };
    for (const auto& [body, text] : status)
        EXPECT_EQ(cardStatusBoxText93(Reply{hex(body)}), QStringLiteral("The RF Card is activated\r\n") + QString::fromLatin1(text))
            << body;
}

TEST(Rf93Codec, BlockZeroTrailerAndPurseOnSectorAndBlock) {
    const struct {
        int sector, block;
        bool zero, trailer;
    } cases[] = {
        {0, 0, true, false},  {0, 1, false, false},  {1, 0, false, false},  {0, 3, false, true},
        {31, 3, false, true}, {31, 15, false, false}, {32, 3, false, false}, {32, 15, false, true},
        {39, 15, false, true}, {1, 7, false, false},
    };
    // Block zero is only sector 0 block 0. The trailer is block 3 in sectors 0 to 31 and block 15
    // from sector 32, so (31,15) and (32,3) are ordinary blocks. In each case the purse refuses
    // just these two kinds.
    for (const auto& c : cases) {
        EXPECT_EQ(isBlockZero93(c.sector, c.block), c.zero) << c.sector << "/" << c.block;
        EXPECT_EQ(isTrailer93(c.sector, c.block), c.trailer) << c.sector << "/" << c.block;
        EXPECT_EQ(purseRefuses93(c.sector, c.block), c.zero || c.trailer) << c.sector << "/" << c.block;
    }
}

} // namespace
