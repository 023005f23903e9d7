// The parameter table's decoder and encoder, and the image text, without a
// window.
#include "eeprom/eeprom_codec.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace z60app::eeprom;

namespace {

// Known codes in bytes 0 to 18, "0" in 19 to 30, 100 in byte 31.
Image sample() {
    // The string holds exactly 19 characters, one for each of bytes 0 to 18; its terminating null
    // is never copied into the image.
    const char* params = "KV30EUHF39061112987";
    // Value-initialised, though the three loops below set every byte from 0 to 31.
    Image im{};
    for (int k = 0; k < 19; ++k) im[size_t(k)] = uint8_t(params[k]);
    for (int k = 19; k <= 30; ++k) im[size_t(k)] = '0';
    // Byte 31 feeds the voltage list, whose items run from "20" upward, so 100 decodes to index
    // 100 − 20 = 80 (checked in RoundTrip).
    im[31] = 100;
    return im;
}

// Lists 0 and 1 are encoded from text0 and text1, not from their indexes (see
// EncodingTypedTextsAndRefusals), so those texts are taken from the item at the default index in
// the same language to keep the two in agreement.
Choices defaults(Lang lang = Lang::En) {
    Choices c;
    c.index = defaultChoices();
    c.text0 = itemTexts(0, lang).at(c.index[0]);
    c.text1 = itemTexts(1, lang).at(c.index[1]);
    return c;
}

// Builds the cells the encoder should produce: each byte as two hex digits from hexByte, e.g. 05h
// gives "05".
std::array<QString, kImageBytes> cellsOf(const Image& im) {
    std::array<QString, kImageBytes> cells;
    for (int k = 0; k < kImageBytes; ++k) cells[size_t(k)] = hexByte(im[size_t(k)]);
    return cells;
}

} // namespace

TEST(EepromCodec, TableAndDefaults) {
    const auto& t = parameters();
    EXPECT_EQ(t[0].label(Lang::En), "Reader structure");
    EXPECT_EQ(t[17].label(Lang::Zh), QString::fromUtf8("光感门限电压"));
    EXPECT_EQ(itemTexts(9, Lang::Zh).at(5), QString::fromUtf8("停后端持卡位"));
    // 181 items are one per whole value from 20 to 200 (200 − 20 + 1); the same list is used in
    // both languages.
    const QStringList volts = itemTexts(kVoltageList, Lang::Zh);
    ASSERT_EQ(volts.size(), 181);
    EXPECT_EQ(volts.front(), "20");
    EXPECT_EQ(volts.back(), "200");
    // The Load defaults on the first window, list by list.
    const QStringList expected{"S Type & S-260", "V20", "Mag+IC+RF", "RS232C", "Low-Co", "D", "No SAM", "3s",
                               "Check long card", "After the Mag", "Yes", "No", "CMD", "AUTO", "5", "2", "0", "50"};
    // Each list's default index must land on the item listed above, in English.
    for (int i = 0; i < kLists; ++i)
        EXPECT_EQ(itemTexts(i, Lang::En).at(defaultChoices()[size_t(i)]), expected.at(i)) << i;
}

// Decoding the sample then encoding gives the same cells, in both languages.
TEST(EepromCodec, RoundTrip) {
    // The codes in the image are the same in both languages; only the texts chosen for lists 0 and
    // 1 differ.
    for (const Lang lang : {Lang::En, Lang::Zh}) {
        Choices c = defaults(lang);
        ASSERT_EQ(decode(sample(), c, lang), Decoded::Ok);
        EXPECT_EQ(c.text0, lang == Lang::En ? QString("K Type & K-49XX") : QString::fromUtf8("K 外型兼容K-49XX"));
        EXPECT_EQ(c.text1, "V30");
        EXPECT_EQ(c.index[14], 9);   // Combo15 "9"
        EXPECT_EQ(c.index[13], 2);   // byte 15 "2": TZ900
        EXPECT_EQ(c.index[9], 6);    // byte 11 "6": After
        EXPECT_EQ(c.index[kVoltageList], 80);
        // Re-encoding the decoded choices must reproduce every cell of the sample, so no byte is
        // lost in either direction.
        const Encoded e = encode(c);
        ASSERT_FALSE(e.refusedList);
        EXPECT_EQ(e.cells, cellsOf(sample()));
    }
    // The defaults encode into their own codes; bytes 19 to 30 are "30" and
    // byte 31 goes through PadHexByte.
    const Encoded d = encode(defaults());
    ASSERT_FALSE(d.refusedList);
    QString joined;
    for (const QString& s : d.cells) joined += s;
    // 64 hex digits, two for each of the 32 cells; the last pair, 32, is the default voltage "50"
    // written as one byte.
    EXPECT_EQ(joined, "5356323048524C44303331343130303035323030303030303030303030303032");
}

TEST(EepromCodec, DecodingRejectsAndLeaves) {
    // Each case patches one byte of the sample and then checks one list's index after decoding.
    struct Case {
        const char* what;
        int byte;
        uint8_t value;
        Decoded result;
        int list;     // the list to look at
        int index;    // its choice after the decode
    };
    // Rejected leaves every choice as it was, while VoltageOutOfRange still applies the other
    // lists (list 2 becomes 3 from the sample, not its default 6) and keeps the voltage list at
    // its default 30, that is "50" − 20; 13h (19) only clears the voltage choice, but 12h (18)
    // fails.
    const Case cases[] = {
        {"00h in byte 25 changes no list", 25, 0x00, Decoded::Rejected, 0, 1},
        {"00h in byte 0", 0, 0x00, Decoded::Rejected, 2, 6},
        {"unknown code leaves Combo3", 4, 'Z', Decoded::Ok, 2, 6},
        {"lower-case code leaves Combo3", 4, 'i', Decoded::Ok, 2, 6},
        {"Q in byte 0 leaves Combo1", 0, 'Q', Decoded::Ok, 0, 1},
        {"byte 17 6 sets Combo16 only", 17, '6', Decoded::Ok, 15, 6},
        {"byte 17 6 leaves Combo15", 17, '6', Decoded::Ok, 14, 9},
        {"13h leaves Combo32 without a choice", 31, 0x13, Decoded::Ok, kVoltageList, -1},
        {"14h is 20", 31, 0x14, Decoded::Ok, kVoltageList, 0},
        {"C8h is 200", 31, 0xC8, Decoded::Ok, kVoltageList, 180},
        {"01h fails after the other lists", 31, 0x01, Decoded::VoltageOutOfRange, 2, 3},
        {"12h fails", 31, 0x12, Decoded::VoltageOutOfRange, kVoltageList, 30},
        {"C9h fails after the other lists", 31, 0xC9, Decoded::VoltageOutOfRange, 13, 2},
        {"FFh fails", 31, 0xFF, Decoded::VoltageOutOfRange, kVoltageList, 30},
    };
    for (const Case& c : cases) {
        Image im = sample();
        im[size_t(c.byte)] = c.value;
        Choices ch = defaults();
        ch.index[14] = 9;  // Combo15 as another image left it
        // Snapshot taken after Combo15 is set, so a rejected decode is compared against exactly
        // what the editor held.
        const Choices before = ch;
        EXPECT_EQ(decode(im, ch, Lang::En), c.result) << c.what;
        EXPECT_EQ(ch.index[size_t(c.list)], c.index) << c.what;
        // A rejected image must leave the indexes and both texts untouched, not just the list that
        // the case looks at.
        if (c.result == Decoded::Rejected) {
            EXPECT_EQ(ch.index, before.index) << c.what;
            EXPECT_EQ(ch.text0, before.text0) << c.what;
            EXPECT_EQ(ch.text1, before.text1) << c.what;
        }
    }
    // Bytes 1 to 3 become Combo2's text whatever they are.
    Image im = sample();
    im[1] = 'x';
    im[2] = 0xE9;
    im[3] = '!';
    Choices ch = defaults();
    // The result is not checked: only the Combo2 text matters here, and E9h shows as é, the same
    // single-byte mapping the encoder uses for é and €.
    decode(im, ch, Lang::Zh);
    EXPECT_EQ(ch.text1, QString::fromUtf8("xé!"));
}

TEST(EepromCodec, EncodingTypedTextsAndRefusals) {
    struct Case {
        const char* what;
        std::function<void(Choices&)> change;
        int refused;        // -1: encoded
        const char* cells0to3;
    };
    // From these rows: Combo1 keeps only its first character, Combo2 its first three and needs at
    // least three, and a character with no single byte refuses the list.
    const Case cases[] = {
        {"typed Q", [](Choices& c) { c.text0 = "Quick"; }, -1, "51563230"},
        {"Combo2 of four characters", [](Choices& c) { c.text1 = "V31x"; }, -1, "53563331"},
        {"a code-page character", [](Choices& c) { c.text1 = QString::fromUtf8("V€é"); }, -1, "535680E9"},
        {"empty Combo1", [](Choices& c) { c.text0.clear(); }, 0, nullptr},
        {"Combo2 of two characters", [](Choices& c) { c.text1 = "V2"; }, 1, nullptr},
        {"a character without a byte in Combo1", [](Choices& c) { c.text0 = QString::fromUtf8("中"); }, 0, nullptr},
        {"a character without a byte in Combo2", [](Choices& c) { c.text1 = QString::fromUtf8("V2中"); }, 1, nullptr},
        {"Combo5 without a choice", [](Choices& c) { c.index[4] = -1; }, 4, nullptr},
        {"Combo32 without a choice", [](Choices& c) { c.index[kVoltageList] = -1; }, kVoltageList, nullptr},
        {"the first refused list counts", [](Choices& c) { c.index[9] = -1; c.index[3] = -1; }, 3, nullptr},
    };
    for (const Case& c : cases) {
        Choices ch = defaults();
        c.change(ch);
        const Encoded e = encode(ch);
        // On refusal, the reported list is the lowest refused index and no cell is filled at all.
        if (c.refused >= 0) {
            ASSERT_TRUE(e.refusedList) << c.what;
            EXPECT_EQ(*e.refusedList, c.refused) << c.what;
            for (const QString& cell : e.cells) EXPECT_TRUE(cell.isEmpty()) << c.what;
        } else {
            ASSERT_FALSE(e.refusedList) << c.what;
            QString first;
            for (int k = 0; k < 4; ++k) first += e.cells[size_t(k)];
            // Four cells of two digits each give eight characters.
            EXPECT_EQ(first, QString::fromLatin1(c.cells0to3).left(8)) << c.what;
        }
    }
}

TEST(EepromCodec, ImageText) {
    const QString upper = imageText(sample());
    EXPECT_EQ(upper.size(), 64);
    EXPECT_EQ(parseImageText(upper), sample());
    EXPECT_EQ(parseImageText(upper.toLower()), sample());
    // Empty, 62 or 65 characters, a non-hex letter, a space, a sign and a full-width digit must
    // each make the parse fail as a whole.
    const QString bad[] = {QString(), upper.left(62), upper + "0", upper.left(62) + "G1", upper.left(63) + " ",
                           upper.left(62) + "+1", upper.left(62) + QString::fromUtf8("０1")};
    for (const QString& t : bad) EXPECT_EQ(parseImageText(t), std::nullopt) << t.toStdString();
    EXPECT_EQ(hexByte(0x05), "05");
}

TEST(EepromCodec, ReadReplyCellsAndImage) {
    const Image im = sample();
    // The five header bytes are kind, CM, PM and two status bytes, as reply() in the fixture lays
    // them out; image bytes follow them.
    const std::vector<uint8_t> header{'P', 0xA0, '0', '0', '0'};
    struct Case {
        const char* name;
        size_t dataBytes;   // of the sample image, then one extra byte past it
        int cells;
    };
    // The cell count is the data length capped at 32; the 33rd byte of "longer" is dropped.
    const Case cases[] = {{"header only", 0, 0}, {"short", 10, 10}, {"whole", 32, 32}, {"longer", 33, 32}};
    for (const Case& c : cases) {
        z60app::Reply reply{header};
        // Bytes past the image are 77h, so any leak of them into the cells or the image would
        // show.
        for (size_t k = 0; k < c.dataBytes; ++k) reply.body.push_back(k < im.size() ? im[k] : 0x77);
        const ReadImage read = readImageReply(reply);
        ASSERT_EQ(read.cells.size(), c.cells) << c.name;
        for (int k = 0; k < c.cells; ++k) EXPECT_EQ(read.cells[k], hexByte(im[size_t(k)])) << c.name;
        // Past the reply's end the image holds 00h, which the decoder rejects.
        for (size_t k = 0; k < im.size(); ++k)
            EXPECT_EQ(read.image[k], k < c.dataBytes ? im[k] : 0x00) << c.name << " byte " << k;
    }
}
