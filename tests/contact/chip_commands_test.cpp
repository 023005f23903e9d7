// The 24Cxx and AT88SC1608 commands without windows: frames, the codes of
// the lists, the 24Cxx state box, the AT88SC102 zone choices, the grid
// bytes the writes send, and the editable lists' chosen item.
#include "hex_bytes.h"

#include "contact/at88sc1608_panel.h"
#include "contact/chip_commands.h"
#include "widgets/hex_cell_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace z60app;
using namespace z60test;

// Each frame here is F2 00, a length byte, a body starting with 43h, then 00 00. The length counts
// the body: for the one-byte power-on, 43 55 30 30 31 is 5 bytes, so 05.
TEST(At24, FrameImagesInBothWidths) {
    using at24::Width;
    EXPECT_EQ(buildFrameImage('U', '0', at24::powerOnData(Width::One)), hex("F2 00 05 43 55 30 30 31 00 00"));
    EXPECT_EQ(buildFrameImage('U', '0', at24::powerOnData(Width::Two)), hex("F2 00 05 43 55 30 30 32 00 00"));
    // One-byte mode sends AH 00h whatever the high box holds.
    EXPECT_EQ(at24::read(Width::One, 0x01, 0x20, 0x80).image(), hex("F2 00 08 43 55 33 00 B0 00 20 80 00 00"));
    // In two-byte mode the high value 01h goes out as AH. Read and write bodies are 43 55 33 00,
    // then the instruction B0h or D0h, AH, AL and the length.
    EXPECT_EQ(at24::read(Width::Two, 0x01, 0x20, 0xFF).image(), hex("F2 00 08 43 55 33 00 B0 01 20 FF 00 00"));
    // Four data bytes follow the length byte, raising the frame length from 08h to 0Ch.
    EXPECT_EQ(at24::write(Width::Two, 0x01, 0x20, 4, hex("DE AD BE EF")).image(),
              hex("F2 00 0C 43 55 33 00 D0 01 20 04 DE AD BE EF 00 00"));
    // A zero-length write still sends its header bytes with no data. In one-byte mode the high
    // value 7Fh is dropped, just as the read drops 01h.
    EXPECT_EQ(at24::write(Width::One, 0x7F, 0x00, 0, {}).image(), hex("F2 00 08 43 55 33 00 D0 00 00 00 00 00"));
}

// stateText writes the sixth reply byte as eight binary digits after the prefix, then the width,
// voltage and power lines. The cases fit bit 4 choosing two address bytes, bit 1 choosing 3V and
// bit 0 choosing Active, so ECh, with none of those bits, reads like 00h. The expected lines mix
// full-width and ASCII colons and are compared exactly.
TEST(At24, StateBoxWithAndWithoutTheStateByte) {
    const QString w1 = QStringLiteral("The number of the word address：1bytes");
    const QString w2 = QStringLiteral("The number of the word address：2bytes");
    const struct {
        Bytes body;
        const char* prefix;
        QStringList lines;
    } cases[] = {
        {hex("50 00 00 90 00 13 90 00"), "Success(", {"Success(00010011)", w2, "VCC: 3V", "VCC: Active"}},
        {hex("50 00 00 90 00 00 90 00"), "Success(", {"Success(00000000)", w1, "VCC：5V", "VCC: Inactive"}},
        {hex("50 00 00 90 00 EC 90 00"), "Success(", {"Success(11101100)", w1, "VCC：5V", "VCC: Inactive"}},
        {hex("50 00 00 90 00 11 90 00"), "查卡状态成功(", {"查卡状态成功(00010001)", w2, "VCC：5V", "VCC: Active"}},
        // No state byte: read as 00h.
        {hex("50 00 00"), "Success(", {"Success(00000000)", w1, "VCC：5V", "VCC: Inactive"}},
        {hex("50"), "Success(", {"Success(00000000)", w1, "VCC：5V", "VCC: Inactive"}},
    };
    for (const auto& c : cases) {
        // Reply.at(5) is the sixth body byte, 13h in the first case. The short bodies show that an
        // index past the end gives 00h.
        const Reply reply{c.body};
        EXPECT_EQ(at24::stateText(QString::fromUtf8(c.prefix), reply.at(5)), c.lines.join(QStringLiteral("\r\n")));
    }
}

// Zone items 0 to 8 map to the ASCII digits '0' to '8'. Password items 0 to 7 map to 30h to 37h,
// and items 8 to 15 to 40h to 47h, so item 15 gives 47h. Any other item, including -1, gives 00h.
TEST(At88sc1608, ZoneAndPasswordCodes) {
    const std::pair<int, uint8_t> zones[] = {{-1, 0x00}, {0, '0'}, {1, '1'}, {7, '7'}, {8, '8'}, {9, 0x00}};
    for (const auto& [item, code] : zones) EXPECT_EQ(at88sc1608::zoneCode(item), code) << item;
    const std::pair<int, uint8_t> passwords[] = {{-1, 0x00}, {0, 0x30}, {7, 0x37}, {8, 0x40},
                                                 {9, 0x41},  {15, 0x47}, {16, 0x00}};
    for (const auto& [item, code] : passwords) EXPECT_EQ(at88sc1608::passwordCode(item), code) << item;
}

TEST(At88sc1608, FrameImages) {
    const Bytes key = hex("01 02 03 04 05 06 07 08");
    // Every AT88SC1608 frame here uses command 91h, sub-command '3' and first data byte 04h. The
    // second data byte is the instruction: B0h, D0h, B1h, D1h, 20h, 21h or D2h, by builder.
    const std::pair<MemoryCardApdu, const char*> cases[] = {
        {at88sc1608::readZone('8', 0x00, 0x80), "F2 00 08 43 91 33 04 B0 38 00 80 00 00"},
        {at88sc1608::writeZone('1', 0x10, 0, {}), "F2 00 08 43 91 33 04 D0 31 10 00 00 00"},
        {at88sc1608::writeZone('0', 0x00, 3, hex("01 02 03")), "F2 00 0B 43 91 33 04 D0 30 00 03 01 02 03 00 00"},
        {at88sc1608::readFuses(), "F2 00 08 43 91 33 04 B1 00 00 03 00 00"},
        {at88sc1608::blowFuse(), "F2 00 08 43 91 33 04 D1 00 00 00 00 00"},
        {at88sc1608::verifyPassword(0x40, hex("AA BB CC")), "F2 00 0B 43 91 33 04 20 40 00 03 AA BB CC 00 00"},
        {at88sc1608::verifyAuthentication(key), "F2 00 10 43 91 33 04 21 00 00 08 01 02 03 04 05 06 07 08 00 00"},
        {at88sc1608::initAuthentication(key), "F2 00 10 43 91 33 04 D2 00 00 08 01 02 03 04 05 06 07 08 00 00"},
    };
    for (const auto& [apdu, image] : cases) EXPECT_EQ(apdu.image(), hex(image)) << image;
    // The two reset frames differ only in their data byte: 34h for the AT88SC1608 and 33h for the
    // AT45D041.
    EXPECT_EQ(buildFrameImage(at88sc1608::kCommand, at88sc1608::kReset, at88sc1608::kResetData),
              hex("F2 00 04 43 91 30 34 00 00"));
    EXPECT_EQ(buildFrameImage(at88sc1608::kCommand, at88sc1608::kReset, at45d041::kResetData),
              hex("F2 00 04 43 91 30 33 00 00"));
}

// Members 5 to 7 give ranges 0 to 2 in the non-erasing group, and members 8 to 10 the same ranges
// in the erasing group, with starts "00", "16" and "5C". Any other member gives range -1 and an
// empty start.
TEST(At88sc102, ZoneChoices) {
    const struct {
        int member;
        bool erasing;
        int range;
        const char* start;
    } cases[] = {{5, false, 0, "00"}, {6, false, 1, "16"}, {7, false, 2, "5C"}, {8, true, 0, "00"},
                 {9, true, 1, "16"},  {10, true, 2, "5C"}, {0, false, -1, ""},  {4, false, -1, ""}};
    for (const auto& c : cases) {
        const at88sc102::ZoneChoice z = at88sc102::zoneChoice(c.member);
        EXPECT_EQ(z.erasingGroup, c.erasing) << c.member;
        EXPECT_EQ(z.range, c.range) << c.member;
        EXPECT_STREQ(z.start, c.start) << c.member;
    }
}

// The writes take byte k from cell k-1, a single digit padded: the joined
// text is never cut into pairs.
TEST(ChipWrites, GridBytesComeCellByCell) {
    const struct {
        QStringList cells;
        int n;
        Bytes bytes;   // empty with `fails`
        bool fails;
    } cases[] = {
        {{"1", "23"}, 2, hex("01 23"), false},
        {{"DE", "AD", "BE", "EF"}, 4, hex("DE AD BE EF"), false},
        {{"A", "B", "C"}, 3, hex("0A 0B 0C"), false},
        {{"12", "", "34"}, 3, {}, true},
        {{"12", "G1"}, 2, {}, true},
        {{"12"}, 0, {}, false},
    };
    // An empty cell or a non-hex digit among the first n cells throws DataError. n = 0 reads no
    // cell and gives no bytes, even with "12" in cell 0.
    for (const auto& c : cases) {
        // A fresh grid per case, so cells set by one case never reach the next.
        HexCellGrid grid(128, 16);
        for (int i = 0; i < c.cells.size(); ++i) grid.cell(i)->setText(c.cells[i]);
        if (c.fails) {
            EXPECT_THROW(grid.bytes(c.n), DataError) << c.cells.join(',').toStdString();
            continue;
        }
        const Bytes data = grid.bytes(c.n);
        EXPECT_EQ(data, c.bytes);
        // writeZone carries the grid's bytes unchanged as its data.
        EXPECT_EQ(at88sc1608::writeZone('0', 0, uint8_t(c.n), data).data, c.bytes);
    }
    // A write of 81h bytes has no cell 128.
    HexCellGrid grid(128, 16);
    for (int i = 0; i < 128; ++i) grid.cell(i)->setText(QStringLiteral("00"));
    // All 128 cells hold "00", but 81h is 129 bytes, one past the last cell, so it throws.
    EXPECT_THROW(grid.bytes(0x81), DataError);
}

// Editable lists: text typed by hand means no item until one is picked,
// and Enter never adds the typed text.
TEST(ChoiceList, HandEditedTextChoosesNoItem) {
    std::unique_ptr<QComboBox> list(choiceList(QStringLiteral("list"), {"一区", "二区", "三区"}));
    EXPECT_EQ(list->insertPolicy(), QComboBox::NoInsert);
    // A fresh list chooses item 0. Typing over its text chooses no item (-1), and Enter leaves the
    // count at three.
    EXPECT_EQ(chosenItem(list.get()), 0);
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "zone");
    EXPECT_EQ(chosenItem(list.get()), -1);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(chosenItem(list.get()), -1);
    // Picking an item (here with the arrow key) chooses it again.
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(chosenItem(list.get()), list->currentIndex());
    EXPECT_GE(chosenItem(list.get()), 0);
    // The program setting the index is no pick, and no hand edit either.
    list->setCurrentIndex(2);
    EXPECT_EQ(chosenItem(list.get()), 2);
}
