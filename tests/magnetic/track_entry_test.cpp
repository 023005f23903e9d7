// Track box key rule, track text checks, the auto write test's data check and
// the data of one track write, without windows.
#include "magnetic/track_entry.h"

#include <gtest/gtest.h>

using namespace z60app;

namespace {

using Action = TrackKey::Action;
constexpr TrackMode A = TrackMode::Ascii;
constexpr TrackMode B = TrackMode::Bin;

// Builds a string of n copies of one character, used to put a box exactly at, or one past, a
// length limit.
QString repeat(char c, int n) { return QString(n, QLatin1Char(c)); }

// Flattens a TrackKey into one string so each table row checks the action and the character
// together. Keep and Replace append the character, so keeping a space reads "keep" followed by two
// spaces.
std::string describe(const TrackKey& k) {
    switch (k.action) {
    case Action::Keep: return "keep " + QString(k.ch).toStdString();
    case Action::Replace: return "replace " + QString(k.ch).toStdString();
    case Action::Drop: return "drop";
    case Action::OverLimit: return "over";
    }
    // Fallback for a value outside the four enumerators.
    return "?";
}

} // namespace

// The current length is passed as 0, so the limit never decides and only the character does. On
// track 1, lower case becomes capitals in both modes. Anything outside a track's range is dropped,
// and so are control keys and characters beyond Latin-1.
TEST(TrackKeyRule, CharactersOfEachTrack) {
    const struct {
        int track;
        TrackMode mode;
        char16_t typed;
        const char* expected;
    } cases[] = {
        // Track 1: 20h..5Fh, a..z as capitals.
        {1, A, u'a', "replace A"}, {1, A, u'z', "replace Z"}, {1, B, u'm', "replace M"},
        {1, A, u' ', "keep  "}, {1, A, u'%', "keep %"}, {1, A, u'^', "keep ^"},
        {1, A, u'_', "keep _"}, {1, A, u'?', "keep ?"}, {1, A, u'Q', "keep Q"},
        {1, A, u'`', "drop"}, {1, A, u'{', "drop"}, {1, A, u'}', "drop"}, {1, A, u'~', "drop"},
        {1, A, 0x7F, "drop"}, {1, A, u'é', "drop"}, {1, A, u'€', "drop"}, {1, A, u'中', "drop"},
        // Tracks 2 and 3: 30h..3Fh, in both modes.
        {2, A, u';', "keep ;"}, {2, A, u'=', "keep ="}, {2, A, u'?', "keep ?"},
        {3, A, u':', "keep :"}, {3, A, u'<', "keep <"}, {3, A, u'>', "keep >"},
        {2, B, u'7', "keep 7"}, {3, B, u'9', "keep 9"},
        {2, A, u'A', "drop"}, {2, A, u'a', "drop"}, {2, A, u' ', "drop"}, {2, A, u'-', "drop"},
        {3, A, u'/', "drop"}, {3, A, u'@', "drop"}, {3, B, u'１', "drop"},
        // Backspace, Enter and Escape never reach a box.
        {1, A, 0x08, "drop"}, {2, A, 0x0D, "drop"}, {3, B, 0x1B, "drop"}, {1, B, 0x0A, "drop"},
    };
    for (const auto& c : cases) {
        const TrackKey k = trackKeyRule(c.track, c.mode, 0, QChar(c.typed));
        EXPECT_EQ(describe(k), c.expected) << "track " << c.track << " char " << int(c.typed);
        // Below the limit every outcome, Drop included, restores the box font.
        EXPECT_TRUE(k.restoresFont());
        // typed() yields a character exactly when something is inserted, so a dropped key leaves
        // the box text alone.
        EXPECT_EQ(k.typed().has_value(), k.action == Action::Keep || k.action == Action::Replace);
    }
}

// Limits per track and mode, checked against trackKeyRule at the edge. At limit−1 the key is still
// judged by its character. At the limit, every key gives OverLimit.
TEST(TrackKeyRule, LimitComesBeforeTheCharacter) {
    const struct {
        int track;
        TrackMode mode;
        int limit;
    } cases[] = {{1, A, 76}, {2, A, 37}, {3, A, 104}, {1, B, 304}, {2, B, 148}, {3, B, 416}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.track << " limit " << c.limit);
        EXPECT_EQ(trackEntryLimit(c.track, c.mode), c.limit);
        EXPECT_EQ(describe(trackKeyRule(c.track, c.mode, c.limit - 1, QChar(u'1'))), "keep 1");
        // Backspace at limit−1 is dropped like any control key, as in the character test above.
        EXPECT_EQ(describe(trackKeyRule(c.track, c.mode, c.limit - 1, QChar(u'\b'))), "drop");
        // At the limit and beyond (a longer read result), any key, Backspace included.
        for (const char16_t key : {u'1', u'\b', u'x'}) {
            // At the limit, even Backspace is OverLimit. Unlike the other actions, this one leaves
            // the font as it is and gives no character to insert.
            const TrackKey k = trackKeyRule(c.track, c.mode, c.limit, QChar(key));
            EXPECT_EQ(k.action, Action::OverLimit);
            EXPECT_FALSE(k.restoresFont());
            EXPECT_FALSE(k.typed());
        }
        // A length far past the limit, as after a long read result, still gives OverLimit, so the
        // rule compares with at-or-above rather than equality.
        EXPECT_EQ(trackKeyRule(c.track, c.mode, 2000, QChar(u'1')).action, Action::OverLimit);
    }
    // The mode is read at the key: 100 characters are fine in bits, too many in characters.
    EXPECT_EQ(trackKeyRule(1, B, 100, QChar(u'1')).action, Action::Keep);
    // 100 is below the Bin limit of 304 but above the ASCII limit of 76.
    EXPECT_EQ(trackKeyRule(1, A, 100, QChar(u'1')).action, Action::OverLimit);
}

// The length warning differs by family: English with the title "Caution" for RS-232, Chinese with
// "警告" for USB. The ASCII texts give the limit plus the 3 control characters, for example 76+3 =
// 79 on track 1. Texts are compared verbatim, so spacing and punctuation must match exactly.
TEST(TrackKeyRule, LengthMessagesOfBothFamilies) {
    const struct {
        Family family;
        int track;
        TrackMode mode;
        const char* text;
        const char* title;
    } cases[] = {
        {Family::Rs232, 1, A, "Length of Track 1's data over the max 79 characters (76+3 control characters)", "Caution"},
        {Family::Rs232, 2, A, "Length of Track 2's data over the max 40 characters(37+3 control characters)", "Caution"},
        {Family::Rs232, 3, A, "Length of Track 3's data over the max 107 characters (104+3 control characters)", "Caution"},
        {Family::Rs232, 1, B, "Length of Track 1's data over the max 304 characters(BIN code)", "Caution"},
        {Family::Rs232, 2, B, "Length of Track 2's data over the max 148 characters(BIN code)", "Caution"},
        {Family::Rs232, 3, B, "Length of Track 3's data over the max 416 characters(BIN code)", "Caution"},
        {Family::Usb, 1, A, "一轨数据长度超过了其最大字符数79(76+3个控制字符)", "警告"},
        {Family::Usb, 2, A, "二轨数据长度超过了其最大字符数40(37+3个控制字符)", "警告"},
        {Family::Usb, 3, A, "三轨数据长度超过了其最大字符数107(104+3个控制字符)", "警告"},
        {Family::Usb, 1, B, "一轨数据长度超过了其最大二进制数304", "警告"},
        {Family::Usb, 2, B, "二轨数据长度超过了其最大二进制数148", "警告"},
        {Family::Usb, 3, B, "三轨数据长度超过了其最二进制数416", "警告"},
    };
    for (const auto& c : cases) {
        const TrackMessage m = trackLengthMessage(c.family, c.track, c.mode);
        // The literals hold UTF-8, so they are converted with fromUtf8 before comparing with the
        // QString results.
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.title, QString::fromUtf8(c.title));
    }
}

// There are three character checks (tracks 1 to 3, ASCII) and three bit checks. Track 1 takes
// 20h..5Fh only, with no lower case or control characters. Tracks 2 and 3 take 30h..3Fh. Every
// check rejects an empty string.
TEST(TrackChecks, SixChecksOverTheirRanges) {
    using Check = bool (*)(const QString&);
    const struct {
        Check check;
        const char* name;
        QString text;
        bool ok;
    } cases[] = {
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("TEST CARD 1234%^?"), true},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral(" _@[]"), true},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("TEST card"), false},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("AB~"), false},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("AB`"), false},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("AB\r"), false},
        {CheckTrack1ASCIIIsOK, "1A", QStringLiteral("ÄB"), false},
        {CheckTrack1ASCIIIsOK, "1A", QString(), false},
        {CheckTrack2ASCIIIsOK, "2A", QStringLiteral(";1234=5678?"), true},
        {CheckTrack2ASCIIIsOK, "2A", QStringLiteral(":<>"), true},
        {CheckTrack2ASCIIIsOK, "2A", QStringLiteral(";1234 5678?"), false},
        {CheckTrack2ASCIIIsOK, "2A", QStringLiteral("12A"), false},
        {CheckTrack2ASCIIIsOK, "2A", QStringLiteral("12中"), false},
        {CheckTrack2ASCIIIsOK, "2A", QString(), false},
        {CheckTrack3ASCIIIsOK, "3A", QStringLiteral(";0123456789=?"), true},
        {CheckTrack3ASCIIIsOK, "3A", QStringLiteral("12/"), false},
        {CheckTrack3ASCIIIsOK, "3A", QStringLiteral("12@"), false},
        {CheckTrack3ASCIIIsOK, "3A", QString(), false},
    };
    // On failure, the message names the check and prints the text that was judged.
    for (const auto& c : cases) EXPECT_EQ(c.check(c.text), c.ok) << c.name << " " << c.text.toStdString();

    // The three bit checks are held to the same cases: only '0' and '1' pass, and a space, another
    // digit or an empty text fails.
    for (const Check bin : {CheckTrack1BINIsOK, CheckTrack2BINIsOK, CheckTrack3BINIsOK}) {
        EXPECT_TRUE(bin(QStringLiteral("0")));
        EXPECT_TRUE(bin(QStringLiteral("1100101")));
        EXPECT_FALSE(bin(QStringLiteral("1102")));
        EXPECT_FALSE(bin(QStringLiteral("10 1")));
        EXPECT_FALSE(bin(QString()));
    }
}

// The write-test check applies its rules as passes over all three boxes: the empty test first,
// then every length, then every character or bit check. The first failure found is the message
// returned. The empty test covers unticked boxes too, while length and character checks skip
// unticked boxes.
TEST(CheckDataOkforWrite, RulesInOrderFirstFailureWins) {
    // Ten characters fit every ASCII limit, and each text is inside its track's set, so any row
    // fails only through the box it changes.
    const QString t1 = repeat('A', 10), t2 = repeat('1', 10), t3 = repeat('2', 10);
    const struct {
        const char* what;
        TrackMode mode;
        TrackEntries tracks;
        const char* message;  // nullptr: OK
    } cases[] = {
        {"all fine", A, {{{true, t1}, {true, t2}, {true, t3}}}, nullptr},
        {"empty box, unticked", A, {{{true, t1}, {false, QString()}, {true, t3}}}, "Please input the data"},
        {"empty before length", A, {{{true, repeat('A', 80)}, {true, t2}, {false, QString()}}},
         "Please input the data"},
        {"length before characters", A, {{{true, QStringLiteral("abc")}, {true, repeat('1', 38)}, {true, t3}}},
         "Length of Track 2's data over 37 characters(ASCII code)"},
        {"unticked box keeps its length", A, {{{false, repeat('A', 500)}, {true, t2}, {true, t3}}}, nullptr},
        {"unticked box keeps its characters", A, {{{false, QStringLiteral("abc")}, {true, t2}, {true, t3}}},
         nullptr},
        {"ascii check in ascii mode", A, {{{true, QStringLiteral("abc")}, {true, t2}, {true, t3}}},
         "Data written in Track 1 not valid"},
        {"two blanks on track 2", A, {{{true, t1}, {true, QStringLiteral("12 3")}, {true, t3}}},
         "Data written in Track 2  not valid"},
        {"two blanks on track 3", A, {{{true, t1}, {true, t2}, {true, QStringLiteral("A")}}},
         "Data written in Track 3  not valid"},
        {"bit check in bin mode", B, {{{true, QStringLiteral("0101")}, {true, t2}, {true, QStringLiteral("0121")}}},
         "Data written in Track 3  not valid"},
        {"bin limits, not the ascii ones", B, {{{true, repeat('1', 553)}, {true, repeat('0', 200)}, {true, repeat('1', 535)}}},
         nullptr},
    };
    // For each row, ok, message and answer() must agree. A passing check has an empty message and
    // answers "OK"; any failure answers "ERROR".
    for (const auto& c : cases) {
        const WriteCheck r = CheckDataOkforWrite(c.tracks, c.mode);
        EXPECT_EQ(r.ok, c.message == nullptr) << c.what;
        EXPECT_EQ(r.message, c.message ? QString::fromLatin1(c.message) : QString()) << c.what;
        EXPECT_EQ(r.answer(), c.message ? QStringLiteral("ERROR") : QStringLiteral("OK")) << c.what;
    }
}

// Each limit passes at exactly its value and fails one character past it. The check does not
// shorten the text itself: it reports the track and the length to cut to through cutTrack and
// cutTo. The Bin limits here (553, 200, 535) differ from the per-key entry limits.
TEST(CheckDataOkforWrite, LengthRuleCutsOnlyTheFirstBoxOver) {
    const struct {
        int track;
        TrackMode mode;
        int limit;
        const char* message;
    } cases[] = {
        {1, A, 76, "Length of Track 1's data over 76 characters(ASCII code)"},
        {2, A, 37, "Length of Track 2's data over 37 characters(ASCII code)"},
        {3, A, 104, "Length of Track 3's data over 104 characters(ASCII code)"},
        {1, B, 553, "Length of Track 1's data over 553 characters(BIN code)"},
        {2, B, 200, "Length of Track 2's data over 200 characters(BIN code)"},
        {3, B, 535, "Length of Track 3's data over 535 characters(BIN code)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(writeCheckLimit(c.track, c.mode), c.limit);
        // The other two boxes hold "1", which passes every character and bit check, so only the
        // length under test can fail.
        TrackEntries tracks{{{true, QStringLiteral("1")}, {true, QStringLiteral("1")}, {true, QStringLiteral("1")}}};
        // A reference into the table, so the box under test can be resized in place between the
        // two checks.
        QString& text = tracks[size_t(c.track - 1)].text;
        text = repeat('1', c.limit);
        EXPECT_TRUE(CheckDataOkforWrite(tracks, c.mode).ok);
        text = repeat('1', c.limit + 1);
        const WriteCheck r = CheckDataOkforWrite(tracks, c.mode);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromLatin1(c.message));
        EXPECT_EQ(r.cutTrack, c.track);
        EXPECT_EQ(r.cutTo, c.limit);
    }

    // Two boxes over: each check cuts one, in track order.
    TrackEntries tracks{{{true, repeat('A', 80)}, {true, repeat('1', 40)}, {true, QStringLiteral("1")}}};
    // Records the track each failing check reports, in order.
    std::vector<int> cut;
    // Three passes are enough: each pass cuts one box, and the third finds nothing over.
    for (int i = 0; i < 3; ++i) {
        const WriteCheck r = CheckDataOkforWrite(tracks, A);
        if (r.ok) break;
        cut.push_back(r.cutTrack);
        // The caller does the truncation the check asks for, then checks again. Tracing it: track
        // 1's 80 characters are cut to 76, then track 2's 40 are cut to 37, then the check passes.
        tracks[size_t(r.cutTrack - 1)].text.truncate(r.cutTo);
    }
    EXPECT_EQ(cut, (std::vector<int>{1, 2}));
    EXPECT_EQ(tracks[0].text.size(), 76);
    EXPECT_EQ(tracks[1].text.size(), 37);
}

// The manual write check is looser than the write-test check. Only ticked empty boxes fail the
// empty test, ASCII characters are not checked, and bit texts are checked only in ticked boxes. No
// length rule applies.
TEST(ManualWrite, ChecksBeforeAnythingIsSent) {
    const struct {
        const char* what;
        TrackMode mode;
        TrackEntries tracks;
        const char* message;
    } cases[] = {
        {"first ticked empty box only", A, {{{true, QString()}, {true, QStringLiteral("1")}, {true, QString()}}},
         "Please input the data"},
        {"unticked empty box", A, {{{false, QString()}, {true, QStringLiteral("1")}, {false, QString()}}}, nullptr},
        {"characters are not checked", A, {{{true, QStringLiteral("abc~")}, {true, QStringLiteral("x")}, {false, QString()}}},
         nullptr},
        {"bit texts are", B, {{{true, QStringLiteral("0101")}, {true, QStringLiteral("0121")}, {true, QStringLiteral("2")}}},
         "Data written in Track 2  not valid"},
        {"unticked bit text", B, {{{true, QStringLiteral("0101")}, {false, QStringLiteral("2")}, {false, QString()}}},
         nullptr},
        {"no track ticked", B, {{{false, QString()}, {false, QString()}, {false, QString()}}}, nullptr},
    };
    for (const auto& c : cases) {
        const WriteCheck r = checkManualWrite(c.tracks, c.mode);
        EXPECT_EQ(r.ok, c.message == nullptr) << c.what;
        EXPECT_EQ(r.message, c.message ? QString::fromLatin1(c.message) : QString()) << c.what;
        // cutTrack stays 0 in every row, so this path never asks the caller to truncate.
        EXPECT_EQ(r.cutTrack, 0) << c.what;
    }
}

// In ASCII mode each character becomes its own byte. In Bin mode the bits are packed four per hex
// digit, left-aligned and padded with zeros. For example, "101" becomes 1010 = 'A', and "1"
// becomes 1000 = '8'. The payload is capped at 252 bytes: 1008 bits make 252 digits, and one more
// bit makes 253 and fails.
TEST(ManualWrite, TrackWriteDataAndFrameLimit) {
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(trackWriteData(QStringLiteral("A1"), A), (Bytes{0x41, 0x31}));
    EXPECT_EQ(trackWriteData(QStringLiteral("101"), B), (Bytes{'A'}));
    EXPECT_EQ(trackWriteData(QStringLiteral("1"), B), (Bytes{'8'}));
    EXPECT_FALSE(trackWriteData(QStringLiteral("é"), A));  // above 7Fh: no byte to frame
    // 416 bits, the Bin entry limit of track 3, pack into 416/4 = 104 digits.
    EXPECT_EQ(trackWriteData(repeat('1', 416), B)->size(), 104u);

    EXPECT_EQ(trackWriteData(repeat('A', 252), A)->size(), 252u);
    EXPECT_FALSE(trackWriteData(repeat('A', 253), A));
    EXPECT_EQ(trackWriteData(repeat('1', 1008), B)->size(), 252u);
    EXPECT_FALSE(trackWriteData(repeat('1', 1009), B));
    EXPECT_FALSE(trackWriteData(QStringLiteral("12中"), A));  // no byte in the code page

    const struct {
        int track;
        uint8_t ascii, bin;
    } params[] = {{1, '6', 'Q'}, {2, '7', 'R'}, {3, '8', 'S'}};
    // The write parameter byte is '6', '7' or '8' for tracks 1 to 3 in ASCII mode, and 'Q', 'R' or
    // 'S' in Bin mode.
    for (const auto& p : params) {
        EXPECT_EQ(trackWriteParameter(p.track, A), p.ascii);
        EXPECT_EQ(trackWriteParameter(p.track, B), p.bin);
    }
}
