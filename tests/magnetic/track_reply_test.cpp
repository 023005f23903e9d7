// The character read reply's sections, the track display and the per-track
// statistics, without windows.
#include "magnetic/magnetic_state.h"
#include "magnetic/track_reply.h"
#include "magnetic/track_statistics.h"
#include "exchange/app_state.h"
#include "main/program_variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace z60app;

namespace {

// Copies each character of a string into a byte, giving a reply body.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// "1:Pdata", "2:N6" (code character), "2:N?" (no code inside the body), "3:-" (not evaluated).
std::string describe(const std::vector<TrackSection>& sections) {
    std::string out;
    for (const auto& s : sections) {
        if (!out.empty()) out += '|';
        // Writes the track as one digit, so it fits tracks 1 to 3 only.
        out += char('0' + s.track);
        out += ':';
        switch (s.result) {
        case TrackSection::Result::Data: out += 'P' + s.data; break;
        // An error section prints its code character, or '?' when the parser found none.
        case TrackSection::Result::Error: out += 'N'; out += s.hasCode ? s.code : '?'; break;
        case TrackSection::Result::Other: out += '-'; break;
        }
    }
    return out;
}

// Records what the display does to the three boxes; index 0 is unused. Fonts start at 12, so a
// change to 9, or no change, can be checked.
struct FakeBoxes : TrackBoxes {
    QString texts[4];
    int fonts[4] = {0, 12, 12, 12};
    QString text(int t) const override { return texts[t]; }
    void setText(int t, const QString& s) override { texts[t] = s; }
    void setFontSize(int t, int pt) override { fonts[t] = pt; }
};

} // namespace

// The reply is laid out as the result, 'V', the selector and a two-character code, followed by one
// section per ticked track, separated by '~'. An error section "N26" keeps its second digit, '6'.
// An earlier section without a closing '~' parses as empty data. The last ticked track's section
// runs to the end of the body. Any track not reached is marked Other.
TEST(TrackReadReply, SectionsOfEveryCombination) {
    const struct {
        std::vector<int> tracks;
        std::string body;
        std::string expected;
    } cases[] = {
        {{1, 2, 3}, "PV700P12345~N26~P678", "1:P12345|2:N6|3:P678"},
        {{1, 2, 3}, "NV726N20~N28~N23", "1:N0|2:N8|3:N3"},
        {{1, 2}, "PV400P%AB^C~P;12=3?", "1:P%AB^C|2:P;12=3?"},
        {{1, 3}, "NV524N24~P999", "1:N4|3:P999"},
        {{2, 3}, "PV600P1~P", "2:P1|3:P"},
        {{1}, "PV100PTEST CARD", "1:PTEST CARD"},
        {{2}, "PV200P;1234?", "2:P;1234?"},
        {{3}, "NV327N27", "3:N7"},
        // Sections the display leaves alone.
        {{2}, "PV200X12", "2:-"},
        {{1, 2}, "PV400P123", "1:P|2:-"},             // no separator: empty data, second ignored
        {{1, 2, 3}, "PV700P1~P2", "1:P1|2:P|3:-"},    // one separator only
        {{1, 2, 3}, "PV700", "1:-|2:-|3:-"},          // no sections at all
        {{2}, "PV200N", "2:N?"},                       // code characters missing
        {{2}, "PV200N2", "2:N?"},
        {{1, 2}, "PV400P~P", "1:P|2:P"},               // empty data in both
    };
    for (const auto& c : cases) {
        const auto body = bytes(c.body);
        // The reply length is passed two beyond the body, because the parser reads only the first
        // length−2 bytes.
        EXPECT_EQ(describe(parseTrackReadReply(body, int(body.size()) + 2, c.tracks)), c.expected) << c.body;
    }
}

TEST(TrackReadReply, NeverReadsPastTheBody) {
    // A '~' right after the body (as the HID transport's first CRC byte may
    // be) is no separator; neither are bytes past the reply length.
    auto body = bytes("PV400P12~");
    // "PV400P12~" is 9 bytes and the length is 10, so only 8 bytes are parsed. Track 1 finds no
    // separator and gets empty data, and track 2 is never reached.
    EXPECT_EQ(describe(parseTrackReadReply(body, int(body.size()) + 1, {1, 2})), "1:P|2:-");
    body = bytes("PV700P1~N2");
    body.push_back('6');  // past the reply length
    EXPECT_EQ(describe(parseTrackReadReply(body, int(body.size()) + 1, {1, 2, 3})), "1:P1|2:N?|3:-");
    // A reply length beyond the stored bytes stops at the stored bytes.
    body = bytes("PV200P55");
    // The parsed part is the smaller of length−2 and the stored size, so an oversized length reads
    // just "PV200P55".
    EXPECT_EQ(describe(parseTrackReadReply(body, 1000, {2})), "2:P55");
    EXPECT_EQ(describe(parseTrackReadReply({}, 0, {1, 2, 3})), "1:-|2:-|3:-");
}

TEST(TrackReadReply, SelectorAndTicks) {
    const struct {
        bool t1, t2, t3;
        uint8_t sel;
    } cases[] = {{1, 1, 1, '7'}, {1, 1, 0, '4'}, {1, 0, 1, '5'}, {0, 1, 1, '6'},
                 {1, 0, 0, '1'}, {0, 1, 0, '2'}, {0, 0, 1, '3'}, {0, 0, 0, 'x'}};
    // Each of the seven tick patterns maps to a selector from '1' to '7'. With no box ticked, the
    // fallback argument is returned unchanged.
    for (const auto& c : cases) EXPECT_EQ(trackSelector(c.t1, c.t2, c.t3, 'x'), c.sel);
    EXPECT_EQ(tickedTracks(true, false, true), (std::vector<int>{1, 3}));
}

// trackErrorText gives a description for each known two-character code and an empty string
// otherwise. binaryErrorKind gives a statistics kind only for the six read errors that have one;
// the other codes give none.
TEST(TrackReadReply, BinaryErrorCodes) {
    const std::map<QString, std::pair<QString, int>> table = {
        {"20", {"Read Error (Parity error)", int(ErrorKind::Parity)}},
        {"21", {"Read Error", -1}},
        {"22", {"Write Error", -1}},
        {"23", {"Read Error (Only SS-ES-LRC)", int(ErrorKind::Format)}},
        {"24", {"Read Error (no encode and/or no magnetic stripe)", int(ErrorKind::Blank)}},
        {"25", {"Write Verify Error (Quality error)", -1}},
        {"26", {"Read Error (No SS)", int(ErrorKind::NoSs)}},
        {"27", {"Read Error (No ES)", int(ErrorKind::NoEs)}},
        {"28", {"Read Error (LRC error)", int(ErrorKind::Lrc)}},
        {"29", {"Write Verify Error (Data discordance)", -1}},
        {"53", {"Digital decode read error", -1}},
        {"10", {QString(), -1}},
        {"B0", {QString(), -1}},
    };
    for (const auto& [code, expect] : table) {
        EXPECT_EQ(trackErrorText(code), expect.first) << code.toStdString();
        const auto kind = binaryErrorKind(code);
        EXPECT_EQ(kind ? int(*kind) : -1, expect.second) << code.toStdString();
    }
    EXPECT_EQ(trackErrorText(" 2"), QString());
    // binaryReplyDigits takes the bytes after the five-character header, up to length−2. With
    // "PRR00A5" (7 bytes), length 9 yields "A5", length 8 yields "A", and length 7 yields nothing.
    EXPECT_EQ(binaryReplyDigits(bytes("PRR00A5"), 9), "A5");
    EXPECT_EQ(binaryReplyDigits(bytes("PRR00A5"), 8), "A");
    EXPECT_EQ(binaryReplyDigits(bytes("PRR00"), 7), "");
}

// ---------------------------------------------------------------- display

class AsciiDisplay : public ::testing::Test {
protected:
    // Parses the whole reply (the length is two beyond the body) into the fixture's boxes,
    // statistics and read-error flag.
    void show(const std::vector<int>& tracks, const std::string& reply, bool valid = true,
              AsciiDisplayOptions opt = {}) {
        body = bytes(reply);
        showAsciiRead(tracks, body, int(body.size()) + 2, valid, opt, boxes, stats, readError);
    }
    std::vector<uint8_t> body;
    FakeBoxes boxes;
    // The caption shown for a track whose length was never set.
    TrackStatistics stats{QStringLiteral("0Bit")};
    // Becomes -1 after a reply with an error section and stays 0 otherwise, as the tests below
    // check.
    Flag readError = 0;
};

// Track 2's error writes a two-line text and shrinks its font to 9. It counts one read and one
// error, a 100.00 rate, and one of kind 0, shown in kindCaption(20) since the index is
// 10×track+kind. An ASCII data length is captioned in characters ("12345" gives " 5bit"). A failed
// track keeps its initial length caption.
TEST_F(AsciiDisplay, ThreeTracksWithOneFailure) {
    show({1, 2, 3}, "PV700P12345~N26~P678");
    EXPECT_EQ(boxes.texts[1], "12345");
    EXPECT_EQ(boxes.fonts[1], 12);
    EXPECT_EQ(boxes.texts[2], "Read/Parity Error\r\nNo start bits (STX)");
    EXPECT_EQ(boxes.fonts[2], 9);
    EXPECT_EQ(boxes.texts[3], "678");
    EXPECT_EQ(stats.count(1), "1");
    EXPECT_EQ(stats.errorCount(1), "0");
    EXPECT_EQ(stats.errorRate(1), "0.00");
    EXPECT_EQ(stats.lengthCaption(1), " 5bit");
    EXPECT_EQ(stats.count(2), "1");
    EXPECT_EQ(stats.errorCount(2), "1");
    EXPECT_EQ(stats.errorRate(2), "100.00");
    EXPECT_EQ(stats.kindCaption(20), "1");
    EXPECT_EQ(stats.lengthCaption(2), "0Bit");
    EXPECT_EQ(stats.lengthCaption(3), " 3bit");
    EXPECT_EQ(readError, -1);
}

TEST_F(AsciiDisplay, EveryErrorCodeWithItsKindAndTheBlankRule) {
    const struct {
        char code;
        const char* reason;
        int kind;
    } cases[] = {{'6', "No start bits (STX)", 0}, {'7', "No stop bits (ETX)", 1},
                 {'0', "Byte Parity Error(Parity)", 2}, {'8', "Parity Bit Error(LRC)", 3},
                 {'4', "Card Track Data is Blank", 4}, {'3', "Only(SS-ES-LRC)", 5},
                 {':', "", -1}, {'1', "", -1}};
    // The second option flag replaces the blank text ("Card Track Data is Blank") with the reason
    // alone.
    for (bool replaces : {false, true}) {
        for (const auto& c : cases) {
            TrackStatistics s(QStringLiteral("0Bit"));
            FakeBoxes b;
            Flag flag = 0;
            // Track 2 gets data "1" and track 3 gets the code under test, so each run counts one
            // clean read and one failed read.
            const auto reply = bytes(std::string("NV62") + c.code + "P1~N2" + c.code);
            showAsciiRead({2, 3}, reply, int(reply.size()) + 2, true, {false, replaces}, b, s, flag);
            QString expected = QStringLiteral("Read/Parity Error\r\n") + QString::fromLatin1(c.reason);
            if (c.code == '4' && replaces) expected = QStringLiteral("Card Track Data is Blank");
            EXPECT_EQ(b.texts[3], expected) << c.code;
            // Exactly one kind counter of track 3 rises, in the order no SS, no ES, parity, LRC,
            // blank, format. The codes ':' and '1' have no reason and raise none.
            for (int k = 0; k < 6; ++k) EXPECT_EQ(s.kindCaption(30 + k), k == c.kind ? "1" : "0") << c.code << k;
            EXPECT_EQ(s.count(3), "1");
            EXPECT_EQ(s.errorCount(3), "1");
            EXPECT_EQ(s.count(2), "1");
            EXPECT_EQ(s.errorCount(2), "0");
            EXPECT_EQ(flag, -1);
        }
    }
}

// In bits mode each hex digit becomes four bits ("3F" gives 00111111), and the length caption
// counts bits.
TEST_F(AsciiDisplay, BitsModeAndUntouchedTracks) {
    AsciiDisplayOptions bits;
    bits.binary = true;
    boxes.texts[1] = "kept";
    show({2}, "PV200P3F", true, bits);
    EXPECT_EQ(boxes.texts[2], "00111111");
    EXPECT_EQ(stats.lengthCaption(2), " 8bit");
    EXPECT_EQ(boxes.texts[1], "kept");   // other tracks keep their text ...
    // Boxes not in the reply keep their text and count, but their font still drops to 9.
    EXPECT_EQ(boxes.fonts[1], 9);        // ... but not their font
    EXPECT_EQ(boxes.fonts[3], 9);
    EXPECT_EQ(stats.count(1), "0");
    show({2}, "PV200P0a", true, bits);   // lower-case digits are dropped
    EXPECT_EQ(boxes.texts[2], "0000");
    // An empty data section counts a read of length 0. A section starting with another character,
    // here 'X', counts nothing.
    show({1, 3}, "PV500P~X9");           // empty data counts; another result character does not
    EXPECT_EQ(boxes.texts[1], "");
    EXPECT_EQ(stats.lengthCaption(1), " 0bit");
    EXPECT_EQ(stats.count(1), "1");
    EXPECT_EQ(stats.count(3), "0");
    EXPECT_EQ(readError, 0);
}

// An invalid reply counts a failed read on all three tracks only when all three are ticked. It
// also resets lengths to " 0bit" and every kind to zero, but leaves boxes, fonts and the
// read-error flag untouched.
TEST_F(AsciiDisplay, InvalidReplyCountsAFailedReadOnlyForAllThreeTracks) {
    show({1, 2, 3}, "PV700P1~P2~P3");
    boxes.fonts[1] = 7;
    for (int t = 1; t <= 3; ++t) boxes.texts[t].clear();
    // With two tracks ticked, the invalid reply changes nothing, so the count stays at 1.
    show({1, 2}, "", false);  // fewer tracks: nothing changes
    EXPECT_EQ(stats.count(1), "1");
    show({1, 2, 3}, "", false);
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(stats.count(t), "2");
        EXPECT_EQ(stats.errorCount(t), "1");   // a failed read is an error: the rate rises
        EXPECT_EQ(stats.errorRate(t), "50.00");
        EXPECT_EQ(stats.lengthCaption(t), " 0bit");
        for (int k = 0; k < 6; ++k) EXPECT_EQ(stats.kindCaption(10 * t + k), "0");
    }
    EXPECT_EQ(boxes.fonts[1], 7);
    EXPECT_EQ(readError, 0);
}

// ---------------------------------------------------------------- statistics

TEST(TrackStatisticsModel, RateArithmetic) {
    // The rate is errors/reads×100 with two decimals, for example 2/3 gives 66.67, 1/7 gives 14.29
    // and 1/200 gives 0.50. A track never counted shows "0" rather than "0.00". onChanged fires
    // once per counted result.
    const struct {
        int reads, errors;
        const char* rate;
    } cases[] = {{1, 0, "0.00"}, {1, 1, "100.00"}, {3, 1, "33.33"}, {3, 2, "66.67"},
                 {5, 0, "0.00"}, {3, 3, "100.00"}, {7, 1, "14.29"}, {200, 1, "0.50"}};
    for (const auto& c : cases) {
        TrackStatistics s(QStringLiteral("0位"));
        int notified = 0;
        s.onChanged = [&] { ++notified; };
        for (int i = 0; i < c.reads; ++i) s.countResult(2, i < c.errors);
        EXPECT_EQ(s.errorRate(2), c.rate) << c.reads << "/" << c.errors;
        EXPECT_EQ(s.count(2), QString::number(c.reads));
        EXPECT_EQ(s.errorCount(2), QString::number(c.errors));
        EXPECT_EQ(s.errorRate(1), "0");
        EXPECT_EQ(notified, c.reads);
    }
}

// beginRead and beginWrite set the shared LastMagOpRead and LastMagOpWrite flags to -1 and 0 in
// opposite ways. Switching from one operation to the other clears every counter, while repeated
// reads add up. The shared state is reset before and after the test so other tests see it clean.
TEST(TrackStatisticsModel, ReadAfterWriteStartsFromZero) {
    resetProgramVariables();
    auto& st = magneticState();
    TrackStatistics s(QStringLiteral("0Bit"));
    s.beginRead();  // the first read after start does not reset
    s.countResult(1, true);
    s.countErrorKind(1, ErrorKind::Lrc);
    s.setLength(1, 37);
    EXPECT_EQ(st.LastMagOpRead, -1);
    EXPECT_EQ(st.LastMagOpWrite, 0);
    s.beginRead();  // reads add up
    s.countResult(1, false);
    EXPECT_EQ(s.count(1), "2");
    EXPECT_EQ(s.errorRate(1), "50.00");
    EXPECT_EQ(s.lengthCaption(1), " 37bit");

    s.beginWrite();  // a write after reads starts from zero
    EXPECT_EQ(st.LastMagOpRead, 0);
    EXPECT_EQ(st.LastMagOpWrite, -1);
    EXPECT_EQ(s.count(1), "0");
    s.countResult(1, false);
    s.beginRead();   // and so does a read after the write
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.errorNumCaption(i), "0") << i;
    for (int t = 1; t <= 3; ++t) {
        for (int k = 0; k < 6; ++k) EXPECT_EQ(s.kindCaption(10 * t + k), "0");
        // After the clear, the length caption is "0位" rather than the caption given to the
        // constructor.
        EXPECT_EQ(s.lengthCaption(t), "0位");
    }
    EXPECT_EQ(st.LastMagOpRead, -1);
    EXPECT_EQ(st.LastMagOpWrite, 0);
    resetProgramVariables();
}
