// The RF codec as tables: block numbering and trailers, card status texts,
// activation replies at their edges, card types of both families, amounts,
// key settings and the card operation frames.
#include "hex_bytes.h"

#include "exchange/command_window.h"
#include "rf/rf_codec.h"

#include <gtest/gtest.h>

using namespace z60app;
using namespace z60test;

namespace {

// Wraps a raw body in a Reply so the codec functions can read it.
Reply replyOf(const Bytes& body) { return Reply{body}; }

TEST(RfBlocks, AbsoluteNumberAndTrailerOfTheAbsoluteBlock) {
    struct Case {
        int sector, block, absolute;
        bool trailer;
    };
    // Sectors below 32 hold four blocks each and sectors from 32 hold sixteen each after block
    // 128: (5,2) is 5*4+2 = 22 and (33,0) is 128+16 = 144. Trailers are judged on the absolute
    // number, every fourth below 128 and every sixteenth from there, so 139 from (31,15) is not a
    // trailer while 127 is.
    const Case cases[] = {
        {0, 3, 3, true},      {0, 7, 7, true},     // sector 1's trailer, named from sector 0
        {1, 5, 9, false},     {5, 2, 22, false},   {0, 0, 0, false},
        {31, 15, 139, false}, {31, 3, 127, true},  {32, 3, 131, false},
        {32, 15, 143, true},  {33, 0, 144, false}, {33, 15, 159, true},
        {34, 15, 175, true},  {34, 3, 163, false}, {39, 15, 255, true},
    };
    for (const Case& c : cases) {
        const int got = absoluteBlockNumber(c.sector, c.block);
        EXPECT_EQ(got, c.absolute) << c.sector << "/" << c.block;
        EXPECT_EQ(isTrailerBlock(got), c.trailer) << c.sector << "/" << c.block;
        // Only absolute block 0 counts as the manufacturer block.
        EXPECT_EQ(isManufacturerBlock(got), c.absolute == 0) << c.sector << "/" << c.block;
    }
}

TEST(RfCardStatus, TableTextsWithTheirBlanks) {
    // Texts keep their odd spacing exactly, several codes share ERROR or receive data error, and
    // any byte not listed reads unknown error.
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "OK"},
        {0xFF, "No card or no-response"},
        {0xFE, "CRC error"},
        {0xFC, "No card to Verification "},
        {0xFB, "Verification error"},
        {0xFA, "NAK"},
        {0xF6, "Sector have not Verification"},
        {0xF5, "receive data error"},
        {0xF4, "receive data error"},
        {0xF1, " receive NAK"},
        {0xED, "FIFO"},
        {0xEB, "ERROR"}, {0xE8, "ERROR"}, {0xE5, "ERROR"}, {0xE1, "ERROR"}, {0x90, "ERROR"}, {0x84, "ERROR"},
        {0x5A, "unknown error"},
        {0x08, "unknown error"},
    };
    for (const auto& [status, text] : cases) {
        const RfCardStatus s = rfCardStatus(status);
        EXPECT_EQ(s.text, QString::fromLatin1(text)) << int(status);
        // The code is the byte as two upper-case hex digits, so 0x08 gives 08.
        EXPECT_EQ(s.code, QStringLiteral("%1").arg(status, 2, 16, QLatin1Char('0')).toUpper());
    }
    // The box text is the status text, a CR LF, then the code.
    EXPECT_EQ(rfStatusBoxText(rfCardStatus(0xFB)), "Verification error\r\nFB");
    EXPECT_EQ(rfStatusBoxText(rfCardStatus(0x08)), "unknown error\r\n08");
}

TEST(RfCardStatus, ReplyWithoutItsStatusByteIsNoStatus) {
    // The status byte is the sixth body byte. Without it the status is not OK and the code is
    // empty, leaving just the text and a CR LF.
    const RfCardStatus s = rfCardStatus(replyOf(hex("50 5A 33 30 30")));
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(rfStatusBoxText(s), "unknown error\r\n");
    EXPECT_TRUE(rfCardStatus(replyOf(hex("50 5A 33 30 30 00"))).ok());
}

TEST(RfCells, ShortReplyFillsWhatItCarriesAndEmptiesTheRest) {
    // Cells come from the bytes after the status byte, one per cell in upper-case hex, and cells
    // past the body's end are emptied.
    EXPECT_EQ(replyCells(replyOf(hex("50 5A 33 30 30 00 11 22 33 44")), 4), QStringList({"11", "22", "33", "44"}));
    EXPECT_EQ(replyCells(replyOf(hex("50 5A 33 30 30 00 0A B0")), 4), QStringList({"0A", "B0", "", ""}));
    EXPECT_EQ(replyCells(replyOf(hex("50 5A 33 30 30 00")), 2), QStringList({"", ""}));
}

TEST(RfActivation, OrdersAndTheirLetters) {
    // Six orders of the three protocols; each letter triple spells its text's order by the first
    // letters.
    const auto& orders = zActivationOrders();
    const char* texts[] = {"Type A,Type B,Mifare", "Type A,Mifare,Type B", "Type B,Type A,Mifare",
                           "Type B,Mifare,Type A", "Mifare,Type A,Type B", "Mifare,Type B,Type A"};
    const char* letters[] = {"ABM", "AMB", "BAM", "BMA", "MAB", "MBA"};
    for (size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(orders[i].text, QString::fromLatin1(texts[i]));
        EXPECT_EQ(std::string(orders[i].letters.begin(), orders[i].letters.end()), letters[i]);
    }
}

TEST(RfActivation, RepliesAtTheirEdges) {
    struct Case {
        const char* name;
        Bytes body;
        bool shown;
        RfSerialLabel label;
        QString serial, answer;
        int protocolPage, cardPage;
        QString box;
    };
    const QString boxA = QStringLiteral("activate at \r\n ISO/IEC 14443 Type A protocol");
    const QString boxB = QStringLiteral("activate at\r\nISO/IEC 14443 Type B protocol");
    // 'A': size bits, ATQA high, UID, SAK, ATS length, ATS, CRC_A, 00.
    const Bytes typeA10 = hex("50 5A 30 30 30 41 C4 00 01 02 03 04 05 06 07 08 09 0A 20 03 E1 E2 E3 C1 C2 00");
    // Byte 6's top two bits give the serial length: 04 gives 4, 44 gives 7 and C4 gives 10. The
    // serial starts at byte 8, and after the SAK the ATS length byte sets how many answer bytes
    // follow, so 03 gives E1 E2 E3 and 00 gives none.
    const Bytes typeA7 = hex("50 5A 30 30 30 41 44 00 11 12 13 14 15 16 17 20 02 E1 E2 C1 C2 00");
    // A 'B' reply shows the five bytes after the letter as its answer, or nothing when fewer are
    // present. An 'M' reply with 04 or 02 in byte 6 takes four serial bytes from byte 8, and the
    // S50 and S70 cases differ there and in the last byte (08, 18). With 44 it reads seven bytes
    // as Ultralight, and SAK 20 shows no page.
    const Case cases[] = {
        {"A u=10", typeA10, true, RfSerialLabel::TypeA, "0102030405060708090A", "E1E2E3", 1, -1, boxA},
        {"A u=7", typeA7, true, RfSerialLabel::TypeA, "11121314151617", "E1E2", 1, -1, boxA},
        {"A u=4 n=17", hex("50 5A 30 30 30 41 04 00 04 A1 0B 7F 20 00 C1 C2 00"), true, RfSerialLabel::TypeA,
         "04A10B7F", "", 1, -1, boxA},
        // The body ends inside the serial number: the range stops there.
        {"A short", hex("50 5A 30 30 30 41 04 00 04 A1"), true, RfSerialLabel::TypeA, "04A1", "", 1, -1, boxA},
        {"A letter only", hex("50 5A 30 30 30 41"), true, RfSerialLabel::TypeA, "", "", 1, -1, boxA},
        {"B", hex("50 5A 30 30 30 42 50 01 02 03 04 B1 B2 00"), true, RfSerialLabel::None, "", "5001020304", 1, -1, boxB},
        {"B short", hex("50 5A 30 30 30 42 50 01"), true, RfSerialLabel::None, "", "", 1, -1, boxB},
        {"M S50 n=13", hex("50 5A 30 30 30 4D 04 00 DE AD BE EF 08"), true, RfSerialLabel::Mifare, "DEADBEEF", "", 0, 0,
         "Mifare one S50"},
        {"M S70", hex("50 5A 30 30 30 4D 02 00 01 02 03 04 18"), true, RfSerialLabel::Mifare, "01020304", "", 0, 0,
         "Mifare one S70"},
        {"M UL", hex("50 5A 30 30 30 4D 44 00 04 11 22 33 44 55 66 00"), true, RfSerialLabel::Ultralight,
         "04112233445566", "", 0, 1, "Mifare one UL"},
        {"M SAK 20", hex("50 5A 30 30 30 4D 04 00 01 02 03 04 20"), true, RfSerialLabel::None, "", "", -1, -1, ""},
        {"other letter", hex("50 5A 30 30 30 43 04 00 01 02 03 04 08"), false, RfSerialLabel::None, "", "", -1, -1, ""},
        {"no letter", hex("50 5A 30 30 30"), false, RfSerialLabel::None, "", "", -1, -1, ""},
    };
    // Unlike the 93h replies, Type B here lands on protocol page 1.
    for (const Case& c : cases) {
        const RfActivation a = decodeActivation(replyOf(c.body));
        EXPECT_EQ(a.shown, c.shown) << c.name;
        EXPECT_EQ(a.serialLabel, c.label) << c.name;
        EXPECT_EQ(a.serial, c.serial) << c.name;
        EXPECT_EQ(a.answer, c.answer) << c.name;
        EXPECT_EQ(a.protocolPage, c.protocolPage) << c.name;
        EXPECT_EQ(a.cardPage, c.cardPage) << c.name;
        EXPECT_EQ(a.boxText, c.box) << c.name;
    }
}

TEST(RfStatus, StatusTexts) {
    // Only these two status bytes have texts; other bytes give an empty string.
    EXPECT_EQ(rfStatusText(0x43), "activated");
    EXPECT_EQ(rfStatusText(0x40), "Deactivate");
    EXPECT_EQ(rfStatusText(0x4A), "");
}

TEST(RfTypeCodes, BothFamiliesTextsAndPages) {
    struct Case {
        const char* code;
        const char* rs232Text;
        int rs232Protocol, rs232Card;
        const char* usbText;
        int usbProtocol, usbCard;
    };
    // The families differ only in the texts for 00 and unlisted codes and in the Type B CPU's
    // protocol page, 1 over RS-232 and 2 over USB; an empty or unlisted code is an error, distinct
    // from 00.
    const Case cases[] = {
        {"00", "Unknow Type", -1, -1, "末知卡类型", -1, -1},
        {"10", "S50 card", 0, 0, "S50 card", 0, 0},
        {"11", "S70 card", 0, 0, "S70 card", 0, 0},
        {"12", "Ultralight card", 0, 1, "Ultralight card", 0, 1},
        {"20", "Type A CPU", 1, -1, "Type A CPU", 1, -1},
        {"30", "Type B CPU", 1, -1, "Type B CPU", 2, -1},
        {"13", "Unknow Error", -1, -1, "未知卡类型错误", -1, -1},
        {"", "Unknow Error", -1, -1, "未知卡类型错误", -1, -1},
    };
    for (const Case& c : cases) {
        const RfType r = rfType(QString::fromLatin1(c.code), Family::Rs232);
        EXPECT_EQ(r.text, QString::fromUtf8(c.rs232Text)) << c.code;
        EXPECT_EQ(r.protocolPage, c.rs232Protocol) << c.code;
        EXPECT_EQ(r.cardPage, c.rs232Card) << c.code;
        const RfType u = rfType(QString::fromLatin1(c.code), Family::Usb);
        EXPECT_EQ(u.text, QString::fromUtf8(c.usbText)) << c.code;
        EXPECT_EQ(u.protocolPage, c.usbProtocol) << c.code;
        EXPECT_EQ(u.cardPage, c.usbCard) << c.code;
    }
    // A blank first digit is dropped, so the code is the single character 0, which the table above
    // does not list.
    EXPECT_EQ(rfTypeCode(' ', '0'), "0");
    EXPECT_EQ(rfTypeCode('1', '2'), "12");
}

TEST(RfAmount, DecimalWholeNumbersMostSignificantByteFirst) {
    using A = std::array<uint8_t, 4>;
    // Amounts go most significant byte first, the reverse of the 93h values, so 500 is 00 00 01
    // F4. Surrounding spaces and leading zeros are accepted; signs, points, inner spaces and
    // anything past 2147483647 are refused.
    const std::pair<const char*, std::optional<A>> cases[] = {
        {"0", A{0, 0, 0, 0}},
        {"100", A{0, 0, 0, 0x64}},
        {"500", A{0, 0, 0x01, 0xF4}},
        {"2147483647", A{0x7F, 0xFF, 0xFF, 0xFF}},
        {" 7 ", A{0, 0, 0, 7}},
        {"0000000009", A{0, 0, 0, 9}},
        {"2147483648", std::nullopt},
        {"4294967295", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(encodeAmount(QString::fromLatin1(text)), want) << text;
}

TEST(RfCells, CellByteTakesOneOrTwoHexDigits) {
    // One or two hex digits in either case are accepted. Empty text, three digits, a space, a sign
    // or a non-hex character throws DataError.
    EXPECT_EQ(cellByte("FF"), 0xFF);
    EXPECT_EQ(cellByte("a"), 0x0A);
    EXPECT_EQ(cellByte("0b"), 0x0B);
    for (const char* bad : {"", "zz", "1G", "100", " 1", "-1"}) EXPECT_THROW(cellByte(QString::fromLatin1(bad)), DataError) << bad;
}

TEST(RfKeySetting, TwelveHexDigitsElseTheTransportKey) {
    // Exactly twelve hex digits split into six upper-case cells. Any other text, whether too
    // short, too long, or holding a space or a non-hex digit, falls back to six FF cells.
    const QStringList transport = {"FF", "FF", "FF", "FF", "FF", "FF"};
    EXPECT_EQ(sectorKeyCells("A0A1A2A3A4A5"), QStringList({"A0", "A1", "A2", "A3", "A4", "A5"}));
    EXPECT_EQ(sectorKeyCells("d3f7d3f7d3f7"), QStringList({"D3", "F7", "D3", "F7", "D3", "F7"}));
    for (const char* bad : {"", "A0A1A2A3A4", "A0A1A2A3A4A5A6", "A0A1A2A3A4AZ", "A0 A1A2A3A4A"})
        EXPECT_EQ(sectorKeyCells(QString::fromLatin1(bad)), transport) << bad;
}

TEST(RfCardOperation, FramesAsSent) {
    const std::array<uint8_t, 6> key = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // The 'Z' and '3' arguments appear as 5A 33 after 43 in each image, followed by the operation
    // byte and its fields; for example, key type B shows as 01 and sector 3 as 03 ahead of the six
    // key bytes, and value() with true or false differs only in that operation byte.
    const std::pair<Bytes, Bytes> cases[] = {
        {buildFrameImage('Z', '3', rfop::loadKey(rfop::KeyType::B, 3, key)),
         hex("F2 00 0C 43 5A 33 4C 01 03 11 22 33 44 55 66 00 00")},
        {buildFrameImage('Z', '3', rfop::checkSector(rfop::KeyType::A, 0)), hex("F2 00 06 43 5A 33 41 00 00 00 00")},
        {buildFrameImage('Z', '3', rfop::read(0x16)), hex("F2 00 05 43 5A 33 52 16 00 00")},
        {buildFrameImage('Z', '3', rfop::write(2, {0x11, 0x22, 0x33, 0x44})),
         hex("F2 00 09 43 5A 33 57 02 11 22 33 44 00 00")},
        {buildFrameImage('Z', '3', rfop::value(true, 5, 6, {0, 0, 0, 0x64})),
         hex("F2 00 0A 43 5A 33 49 05 06 00 00 00 64 00 00")},
        {buildFrameImage('Z', '3', rfop::value(false, 5, 6, {0, 0, 0, 0x64})),
         hex("F2 00 0A 43 5A 33 44 05 06 00 00 00 64 00 00")},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
    // For a sixteen-byte write, the length byte is 3 + 1 + 1 + 16 = 21, and five framing bytes
    // make 26.
    EXPECT_EQ(buildFrameImage('Z', '3', rfop::write(7, Bytes(16, 0xAB))).size(), 26u);
}

} // namespace
