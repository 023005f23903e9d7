// Reply decoding of the reader-control commands, without windows.
#include "readerctl/reader_decode.h"
#include "exchange/helpers.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace z60app;
using namespace z60app::readerctl;

namespace {

// Puts the five bytes 'P','1','1','0','0' ahead of the data, so data byte i sits at body index 5 +
// i. This is why the tables below count bytes from 5 and subtract 5 to index the data vector.
Reply positive(std::vector<uint8_t> data) {
    Reply r;
    r.body = {'P', '1', '1', '0', '0'};
    for (uint8_t b : data) r.body.push_back(b);
    return r;
}

// Splitting on CRLF turns a trailing CRLF into a final empty entry. For example, five lines that
// each end in CRLF split into six entries.
QStringList lines(const QString& s) { return s.split(QStringLiteral("\r\n")); }

} // namespace

// Each bit of the status bytes, set and clear, selects its own text.
TEST(StatusDecode, EveryBitSelectsItsText) {
    // One status bit: the decoder that shows it, the reply byte it lives in (counted from body
    // index 5), its position, the line of the decoded text that shows it, and the expected text
    // for set and for clear.
    struct Bit {
        QString (*decode)(const Reply&);
        size_t byte;  // reply byte
        int bit;
        int line;     // line index in the message
        const char* set;
        const char* clear;
    };
    const Bit bits[] = {
        {readerStatusText, 5, 0, 0, "PD3: Card", "PD3: No Card"},
        {readerStatusText, 5, 1, 1, "PD2: Card", "PD2: No Card"},
        {readerStatusText, 5, 2, 2, "PD1: Card", "PD1: No Card"},
        {readerStatusText, 5, 3, 3, "SW2: Opened", "SW2: Closed"},
        {readerStatusText, 5, 4, 4, "SW1: Card", "SW1: No Card"},
        {readerDetailsText, 5, 2, 1, "ICD : IC contact is active.", "ICD : IC contact is not active."},
        {readerDetailsText, 5, 1, 2, "PDI : Card exists", "PDI : Card does not exist"},
        {readerDetailsText, 5, 0, 3, "PHD : Magnetic flux signal is detected.", "PHD : Magnetic flux signal is not detected."},
        {readerDetailsText, 6, 4, 6, "SW1 : Card exists", "SW1 : Card does not exist"},
        {readerDetailsText, 6, 3, 7, "SW2 : Shutter is open or card location beneath the shutter", "SW2 : Shutter is closed"},
        {readerDetailsText, 6, 2, 8, "PD1 : Card exists,", "PD1 : Card does not exist"},
        {readerDetailsText, 6, 1, 9, "PD2 : Card exists,", "PD2 : Card does not exist"},
        {readerDetailsText, 6, 0, 10, "PD3 : Card exists,", "PD3 : Card does not exist"},
        {readerDetailsText, 7, 4, 13, "Life check : The pass counter exceeded one million.", "Life check : OK"},
        {readerDetailsText, 8, 5, 16, "MC2 : MC2 card detection", "MC2 : not MC2 card"},
        {sensorStatusText, 5, 5, 0, "PSS6: Card", "PSS6: No Card"},
        {sensorStatusText, 5, 4, 1, "PSS5: Card", "PSS5: No Card"},
        {sensorStatusText, 5, 3, 2, "PSS4: Card", "PSS4: No Card"},
        {sensorStatusText, 5, 2, 3, "PSS3: Card", "PSS3: No Card"},
        {sensorStatusText, 5, 1, 4, "PSS2: Card", "PSS2: No Card"},
        {sensorStatusText, 5, 0, 5, "PSS1: Card", "PSS1: No Card"},
    };
    // Each bit is checked twice. Once it is the only set bit among zero bytes, and once the only
    // clear bit among 0xFF bytes, so every other bit holds the opposite value.
    for (const auto& b : bits) {
        std::vector<uint8_t> data(4, 0x00);
        std::vector<uint8_t> full(4, 0xFF);
        // For reply byte 7, bit 4, data[2] becomes 0x10 and full[2] becomes 0xEF. The uint8_t cast
        // keeps only the low byte of the int complement.
        data[b.byte - 5] = uint8_t(1 << b.bit);
        full[b.byte - 5] = uint8_t(~(1 << b.bit));
        EXPECT_EQ(lines(b.decode(positive(data))).at(b.line), QString::fromUtf8(b.set)) << b.set;
        EXPECT_EQ(lines(b.decode(positive(full))).at(b.line), QString::fromUtf8(b.clear)) << b.clear;
    }
}

// 0xE5 and 0x05 share the low five bits 00101, so equal texts show that bits 7..5 are not read.
// 0x1C sets bits 4, 3 and 2, giving SW1 Card, SW2 Opened and PD1 Card, while bits 1 and 0 stay
// clear for PD2 and PD3.
TEST(StatusDecode, ReaderStatusOrderAndUnreadBits) {
    // Bits 7..5 change nothing; lines run from PD3 up to SW1.
    EXPECT_EQ(readerStatusText(positive({0xE5})), readerStatusText(positive({0x05})));
    EXPECT_EQ(readerStatusText(positive({0x1C})),
              "PD3: No Card\r\nPD2: No Card\r\nPD1: Card\r\nSW2: Opened\r\nSW1: Card");
    // No data bytes: every missing byte reads as 0x00.
    EXPECT_EQ(readerStatusText(positive({})),
              "PD3: No Card\r\nPD2: No Card\r\nPD1: No Card\r\nSW2: Closed\r\nSW1: No Card");
    // 0xC0 sets only bits 7 and 6, above PSS6 at bit 5. Its text therefore matches the empty
    // reply, whose byte reads as 0x00.
    EXPECT_EQ(sensorStatusText(positive({0xC0})), sensorStatusText(positive({})));
}

TEST(StatusDecode, DetailsHeadersBlankLinesAndEbl) {
    const QStringList l = lines(readerDetailsText(positive({0x0A, 0x1F, 0x10, 0x2C})));
    ASSERT_EQ(l.size(), 18);
    EXPECT_EQ(l[0], "Se1=0x0A=00001010B");
    EXPECT_EQ(l[5], "Se0=0x1F=00011111B");
    EXPECT_EQ(l[12], "Se2=0x10=00010000B");
    EXPECT_EQ(l[15], "Se3=0x2C=00101100B");
    EXPECT_TRUE(l[4].isEmpty() && l[11].isEmpty() && l[14].isEmpty());
    // Only bits 3 and 2 of Se3 pick the EBL text. 0x04 (bit 2 alone) and 0xF3 (both clear, other
    // bits set) read as disable. Bit 3 alone gives the non-Mag mode and both bits give the normal
    // mode.
    const struct {
        uint8_t se3;
        const char* text;
    } ebl[] = {{0x00, "EBL Phd = Disable mode"},
               {0x04, "EBL Phd = Disable mode"},
               {0x08, "EBL Phd = Enable mode non-Mag card (without pre-head)"},
               {0x0C, "EBL Phd = Enable mode normal card (with pre-head)"},
               {0xF3, "EBL Phd = Disable mode"}};
    for (const auto& e : ebl)
        EXPECT_EQ(lines(readerDetailsText(positive({0, 0, 0, e.se3}))).at(17), e.text) << int(e.se3);
    // A short reply: the missing sensor bytes are 0x00.
    EXPECT_EQ(lines(readerDetailsText(positive({0x0A}))).at(15), "Se3=0x00=00000000B");
}

// The shutter reply holds one character per line, in reply bytes 5..9. Family::Rs232 yields the
// English texts and Family::Usb the Chinese ones.
TEST(StatusDecode, ShutterStatusInBothLanguages) {
    const struct {
        size_t byte;
        uint8_t value;
        const char* en;
        const char* zh;
    } cases[] = {
        {5, '0', "Shutter Type: None", "插卡口类型：无插卡口"},
        {5, '=', "Shutter Type: 'D'", "插卡口类型：'D'型口"},
        {5, '>', "Shutter Type: 'E'", "插卡口类型：'E'型口"},
        {5, '?', "Shutter Type: 'F'", "插卡口类型：'F'型口"},
        {6, '0', "Shutter Status: Closed", "闸门状态信息: 闸门已关闭"},
        {6, '1', "Shutter Status: Opened", "闸门状态信息: 闸门已打开"},
        {7, '0', "SW1:No", "开关SW1 状态: 没有检测到卡片插入闸门信号"},
        {7, '1', "SW1:Yes", "开关SW1 状态: 检测到有卡片插入闸门"},
        {8, '0', "Anti-theft hook: Enable", "防盗钩状态: 防盗'钩'已放下，即防盗钩使能"},
        {8, '1', "Anti-theft hook: Disable", "防盗钩状态: 防盗\u201C钩\u201D未放下，即防盗钩禁能"},
        {9, '0', "Vibrating card insertion: Enable", "'抖动'进卡设置: '抖动'进卡使能"},
        {9, '1', "Vibrating card insertion: Disable", "'抖动'进卡设置: '抖动'进卡禁能"},
    };
    for (const auto& c : cases) {
        // The bytes not under test hold 'x'. Only the tested byte's line is compared, at index
        // byte - 5.
        std::vector<uint8_t> data(5, 'x');
        data[c.byte - 5] = c.value;
        const int line = int(c.byte - 5);
        EXPECT_EQ(lines(shutterStatusText(positive(data), Family::Rs232)).at(line), QString::fromUtf8(c.en));
        EXPECT_EQ(lines(shutterStatusText(positive(data), Family::Usb)).at(line), QString::fromUtf8(c.zh));
    }
    // A type byte outside the four cases leaves its line empty; others stay.
    EXPECT_EQ(shutterStatusText(positive({'1', '1', '0', '0', '1'}), Family::Rs232),
              "\r\nShutter Status: Opened\r\nSW1:No\r\nAnti-theft hook: Enable\r\nVibrating card insertion: Disable");
    // No data: five empty lines.
    EXPECT_EQ(shutterStatusText(positive({}), Family::Usb), "\r\n\r\n\r\n\r\n");
}

// Bit 1 selects executed or not, and bit 0 selects released or inserted. 0xFD (bit 1 clear, bit 0
// set) and 0x33 (both set) carry high bits to show those bits are ignored.
TEST(StatusDecode, PinStatusReadsOnlyBitsOneAndZero) {
    const struct {
        uint8_t b;
        const char* en;
        const char* zh;
    } cases[] = {
        {0x00, "Pin was not executed. Pin is Inserted. (Irregular)", "防盗钩功能末启用，防盗钩插入 (无效状态)"},
        {0xFD, "Pin was not executed. Pin is Released. (Correctly)", "防盗钩功能末启用，防盗钩释放 (有效状态）"},
        {0x02, "Pin was executed. Pin is Inserted. (Correctly)", "防盗钩功能已启用，防盗钩插入 (有效状态)"},
        {0x33, "Pin was executed. Pin is Released. (Irregular)", "防盗钩功能已启用，防盗钩释放 (无效状态)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pinStatusText(positive({c.b}), Family::Rs232), QString::fromUtf8(c.en));
        EXPECT_EQ(pinStatusText(positive({c.b}), Family::Usb), QString::fromUtf8(c.zh));
    }
}

TEST(VoltageDecode, SensorAndSupplyLines) {
    // Each sensor is a letter and four digits, shown as d.ddd V under its number 1..6. For
    // example, A1234 becomes sensor 1 at 1.234V.
    const std::string sensors = "A1234B2345C3456D4567E5678F6789";
    EXPECT_EQ(sensorVoltagesText(positive({sensors.begin(), sensors.end()})),
              "传感器1：1.234V\r\n传感器2：2.345V\r\n传感器3：3.456V\r\n"
              "传感器4：4.567V\r\n传感器5：5.678V\r\n传感器6：6.789V\r\n");
    // Each supply value is a sign and five digits, shown as dd.ddd V without the sign. +12000
    // shows as 12.000V and +05000 as 05.000V.
    const std::string supply = "+12000+05000";
    EXPECT_EQ(supplyVoltageText(positive({supply.begin(), supply.end()})),
              "输入电压：12.000V\r\n电源稳压：05.000V\r\n");
    // Short reply: characters of code 0 in place of the missing bytes.
    const QString shortText = supplyVoltageText(positive({'+', '1', '2'}));
    // Only '+', '1', '2' arrive, so the first value's last three digits and all of the second
    // value's digits come out as QChar(0). The decimal point and labels still appear in place.
    EXPECT_EQ(shortText, QStringLiteral("输入电压：12.") + QString(3, QChar(0)) + QStringLiteral("V\r\n电源稳压：") +
                             QString(2, QChar(0)) + QStringLiteral(".") + QString(3, QChar(0)) +
                             QStringLiteral("V\r\n"));
}

// At most the first ten data bytes are copied to the front of the array, and the rest of the array
// keeps its bytes. Five bytes overwrite indices 0..4 and leave "RHE20", and an empty reply changes
// nothing.
TEST(ConfigDecode, StoresAtMostTenBytesAndKeepsTheRest) {
    std::array<uint8_t, 10> bytes{};
    const std::string first = "Z601HRHE20EXTRA";  // more than ten data bytes
    storeConfigBytes(positive({first.begin(), first.end()}), bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Z601HRHE20");
    storeConfigBytes(positive({'Y', '7', '0', '2', 'M'}), bytes);  // five bytes: 5..9 stay
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Y702MRHE20");
    storeConfigBytes(positive({}), bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Y702MRHE20");
}

// Each case zeroes the array and sets one letter at indices 4..8. It then reads the matching
// ConfigTexts field through a member pointer. Letters not in a field's table, such as 'h', 'X' for
// interface or '6', give an empty text.
TEST(ConfigDecode, LetterTables) {
    const struct {
        int index;
        char letter;
        QString ConfigTexts::*field;
        const char* text;
    } cases[] = {
        {4, '0', &ConfigTexts::cardTypes, "No card function"},
        {4, 'I', &ConfigTexts::cardTypes, "Only supports contactless IC card"},
        {4, 'C', &ConfigTexts::cardTypes, "Only supports RF Card"},
        {4, 'M', &ConfigTexts::cardTypes, "Only supports Mag-Card"},
        {4, 'P', &ConfigTexts::cardTypes, "Only supports Paper ticket"},
        {4, 'E', &ConfigTexts::cardTypes, "Supports RF and contactless IC card"},
        {4, 'F', &ConfigTexts::cardTypes, "Supports Mag-Card and  RF card"},
        {4, 'G', &ConfigTexts::cardTypes, "Supports Mag-Card and  contactless IC card"},
        {4, 'H', &ConfigTexts::cardTypes, "Supports Mag-Card , RF card and contactless IC card"},
        {4, 'h', &ConfigTexts::cardTypes, ""},
        {5, 'R', &ConfigTexts::interface, "RS-232 interface"},
        {5, 'U', &ConfigTexts::interface, "USB interface"},
        {5, 'X', &ConfigTexts::interface, ""},
        {6, 'R', &ConfigTexts::magnetic, "Only Read"},
        {6, 'L', &ConfigTexts::magnetic, "Low-Co card writing"},
        {6, 'H', &ConfigTexts::magnetic, "High-Co card writing"},
        {6, 'X', &ConfigTexts::magnetic, "No Mag-card function"},
        {7, '0', &ConfigTexts::shutter, "No SHUTTER"},
        {7, 'D', &ConfigTexts::shutter, "D SHUTTER"},
        {7, 'E', &ConfigTexts::shutter, "E SHUTTER"},
        {7, 'F', &ConfigTexts::shutter, "F SHUTTER"},
        {8, '0', &ConfigTexts::samSlots, "No SAM card operation functions"},
        {8, '1', &ConfigTexts::samSlots, "Support for one SAM card operation"},
        {8, '2', &ConfigTexts::samSlots, "Support two SAM card operation"},
        {8, '3', &ConfigTexts::samSlots, "Support three SAM card operation"},
        {8, '4', &ConfigTexts::samSlots, "Support four SAM card operation"},
        {8, '5', &ConfigTexts::samSlots, "Support five SAM card operation"},
        {8, '6', &ConfigTexts::samSlots, ""},
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 10> b{};
        b[size_t(c.index)] = uint8_t(c.letter);
        EXPECT_EQ(configTexts(b).*c.field, QString::fromUtf8(c.text)) << c.index << c.letter;
    }
    // Index 0 alone gives the identifier and indices 1..3 the software code; the remaining zero
    // bytes add nothing to either text.
    std::array<uint8_t, 10> b{{'Z', '6', '0', '1'}};
    EXPECT_EQ(configTexts(b).identifier, "Z");
    EXPECT_EQ(configTexts(b).softwareCode, "601");
    EXPECT_EQ(configTexts(std::array<uint8_t, 10>{}).softwareCode, "");
}

// padCounter left-pads with '0' up to the width and leaves a full-width text unchanged. The life
// counter takes digits and code 8 (backspace). The capture counter takes digits and upper-case
// A..F, but not lower case and not backspace.
TEST(CounterFields, PaddingAndKeyFilters) {
    EXPECT_EQ(padCounter("", 8), "00000000");
    EXPECT_EQ(padCounter("123", 8), "00000123");
    EXPECT_EQ(padCounter("12345678", 8), "12345678");
    EXPECT_EQ(padCounter("7", 2), "07");
    EXPECT_EQ(padCounter("", 2), "00");
    for (int c : {int('0'), int('9'), 8}) EXPECT_TRUE(lifeCounterKeyAccepted(c)) << c;
    for (int c : {int('A'), int('a'), int(' '), int('-'), 0x7F}) EXPECT_FALSE(lifeCounterKeyAccepted(c)) << c;
    for (int c : {'0', '9', 'A', 'F'}) EXPECT_TRUE(captureCounterKeyAccepted(c)) << c;
    for (int c : {int('a'), int('f'), int('G'), 8, int(' ')}) EXPECT_FALSE(captureCounterKeyAccepted(c)) << c;
}

// The data is a length byte followed by one byte per character, so 18 characters give 19 bytes.
// Any character above 0x7F makes the result empty, while 0x7F itself is still accepted.
TEST(SerialNumber, OneBytePerCharacterAndNothingAbove0x7F) {
    EXPECT_EQ(serialWriteData("AB12"), (std::vector<uint8_t>{4, 'A', 'B', '1', '2'}));
    EXPECT_EQ(serialWriteData(QString(18, QLatin1Char('9')))->size(), 19u);
    EXPECT_EQ(serialWriteData(QStringLiteral("AB\u00E9")), std::nullopt);   // é, 0xE9
    EXPECT_EQ(serialWriteData(QStringLiteral("序列号")), std::nullopt);
    EXPECT_EQ(serialWriteData(QStringLiteral("A\u0080")), std::nullopt);
    EXPECT_TRUE(serialWriteData(QStringLiteral("A\u007F")).has_value());
    EXPECT_EQ(initializeData(), (std::vector<uint8_t>{'3', '2', '4', '0', '0', '3', '0', '0', '0', '0', '1'}));
}

// Only spaces at either end are dropped. Tabs, CR and LF are kept, and a text of spaces alone
// becomes empty.
TEST(SerialNumber, DisplayDropsOnlyOuterBlanks) {
    EXPECT_EQ(trimBlanks(QStringLiteral(" 12345 ")), "12345");
    EXPECT_EQ(trimBlanks(QStringLiteral("  A B  ")), "A B");
    EXPECT_EQ(trimBlanks(QStringLiteral("\t12\r\n")), "\t12\r\n");  // not blanks
    EXPECT_EQ(trimBlanks(QStringLiteral("   ")), "");
}
