// Card models on their own: what a read of each track of a magnetic stripe
// gives, what writes do to it, how its bits decode, the reader's write
// results, and that a copied card carries chips of its own.
#include "cards/card.h"
#include "cards/magnetic_encoding.h"
#include "reader_state.h"

#include <gtest/gtest.h>

using namespace z60sim;

// Each case fills one track of an empty stripe, then checks that readError, read and bitImage
// agree. When an error is expected, both reads give nullopt. Otherwise read gives the characters
// back, and bitImage gives the same hex digits that trackHexDigits makes from them.
TEST(MagneticStripe, WhatAReadOfEachTrackGives) {
    const struct {
        const char* name;
        std::string chars;
        std::string injected;
        int track;
        const char* error;  // "" when the track reads
    } cases[] = {
        {"track 1 set", "B1234^NAME ^99", "", 1, ""},
        {"track 2 set", "1234=5678", "", 2, ""},
        {"injected error on a good track", "1234", "28", 3, "28"},
        {"injected error wins over a blank track", "", "27", 2, "27"},
        {"blank track", "", "", 1, "24"},
        {"letters are not in the track 2 set", "12A", "", 2, "21"},
        {"lower case is not in the track 1 set", "abc", "", 1, "21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MagneticStripe s;
        // Tracks are numbered 1 to 3 but stored from index 0, so track 1 is tracks[0].
        s.tracks[size_t(c.track - 1)] = c.chars;
        s.injectedErrors[size_t(c.track - 1)] = c.injected;
        EXPECT_EQ(s.readError(c.track), c.error);
        // A non-empty expected code means the read fails.
        if (*c.error) {
            EXPECT_EQ(s.read(c.track), std::nullopt);
            EXPECT_EQ(s.bitImage(c.track), std::nullopt);
        } else {
            EXPECT_EQ(s.read(c.track), c.chars);
            EXPECT_EQ(s.bitImage(c.track), trackHexDigits(c.track, c.chars));
        }
    }
    // Worked example tying this to the decoding test below: D43F5 is the bits 1101 0100 0011 1111
    // 0101. These split into the five-bit groups start sentinel 11010, '1' 10000, end sentinel
    // 11111 and check character 10101.
    const MagneticStripe s({"A", "1", "2"});
    EXPECT_EQ(s.bitImage(2), "D43F5");  // ';' 1 '?' and the check character, with odd parity
    for (int t : {0, 4}) {
        EXPECT_EQ(s.readError(t), "24") << t;  // no such track: nothing to read
        EXPECT_EQ(s.read(t), std::nullopt) << t;
    }
}

// Every case starts from the same three tracks in before and writes one track, either as
// characters or as hex digits. It then checks the write's code, the read, the bit image, and that
// the other two tracks still hold what they held. The limits traced here are 76, 37 and 104
// characters, or 139, 50 and 134 hex digits, for tracks 1, 2 and 3. One more fails with "04" and
// leaves the track unchanged.
TEST(MagneticStripe, WritesThenReadsBackBothWays) {
    const std::array<std::string, 3> before{"OLD^TRACK", "1234=5678", "0123"};
    // trackHexDigits returns an optional; it is dereferenced here because "1" is in the track 2
    // set.
    const std::string t2one = *trackHexDigits(2, "1");  // "D43F5"
    const Coercivity lo = Coercivity::Low, hi = Coercivity::High;
    const struct {
        const char* name;
        int track;
        bool bits;  // hexadecimal digits instead of characters
        std::string data;
        Coercivity card, field;
        const char* code;              // "" when written
        std::string reads;             // characters a read gives (when readError is "")
        const char* readError;
        std::optional<std::string> image;  // what a binary read gives (nullopt: the read error)
    } cases[] = {
        {"track 1 full", 1, false, std::string(76, 'Z'), lo, lo, "", std::string(76, 'Z'), "",
         trackHexDigits(1, std::string(76, 'Z'))},
        {"track 1 one too many", 1, false, std::string(77, 'Z'), lo, lo, "04", before[0], "", std::nullopt},
        {"track 2 full", 2, false, std::string(37, '9'), lo, lo, "", std::string(37, '9'), "", std::nullopt},
        {"track 2 one too many", 2, false, std::string(38, '9'), lo, lo, "04", before[1], "", std::nullopt},
        {"track 3 full", 3, false, std::string(104, '='), lo, lo, "", std::string(104, '='), "", std::nullopt},
        {"track 3 one too many", 3, false, std::string(105, '='), lo, lo, "04", before[2], "", std::nullopt},
        {"letter on track 2", 2, false, "12A", lo, lo, "04", before[1], "", std::nullopt},
        {"lower case on track 1", 1, false, "abc", lo, lo, "04", before[0], "", std::nullopt},
        {"no characters", 1, false, "", lo, lo, "04", before[0], "", std::nullopt},
        {"low field on a high-coercivity card", 2, false, "55", hi, lo, "22", before[1], "", std::nullopt},
        {"high field on a high-coercivity card", 2, false, "55", hi, hi, "", "55", "", std::nullopt},
        {"high field on a low-coercivity card", 2, false, "55", lo, hi, "", "55", "", std::nullopt},
        {"bits", 2, true, t2one, lo, lo, "", "1", "", t2one},
        {"bits in lower case are kept in upper case", 2, true, "d43f5", lo, lo, "", "1", "", t2one},
        {"leading zero bits", 2, true, "00" + t2one, lo, lo, "", "1", "", "00" + t2one},
        {"track 2 most digits", 2, true, t2one + std::string(45, '0'), lo, lo, "", "1", "",
         t2one + std::string(45, '0')},
        {"track 2 one digit too many", 2, true, t2one + std::string(46, '0'), lo, lo, "04", before[1], "",
         std::nullopt},
        {"track 1 most digits", 1, true, std::string(139, '0'), lo, lo, "", "", "24", std::string(139, '0')},
        {"track 1 one digit too many", 1, true, std::string(140, '0'), lo, lo, "04", before[0], "", std::nullopt},
        {"track 3 most digits", 3, true, std::string(134, '0'), lo, lo, "", "", "24", std::string(134, '0')},
        {"track 3 one digit too many", 3, true, std::string(135, '0'), lo, lo, "04", before[2], "", std::nullopt},
        {"not a digit", 2, true, "D43G5", lo, lo, "04", before[1], "", std::nullopt},
        {"no digits", 2, true, "", lo, lo, "04", before[1], "", std::nullopt},
        {"bits that do not decode are read back in binary", 2, true, "F", lo, lo, "", "", "26", "F"},
        {"bits on a high-coercivity card with a low field", 2, true, t2one, hi, lo, "22", before[1], "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MagneticStripe s(before);
        // The card's coercivity is set after construction, while each case's field goes with the
        // write. A low field on a high-coercivity card fails with "22"; a high field writes either
        // kind of card.
        s.coercivity = c.card;
        const std::string code =
            c.bits ? s.writeBits(c.track, c.data, c.field) : s.writeChars(c.track, c.data, c.field);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(s.readError(c.track), c.readError);
        EXPECT_EQ(s.read(c.track), *c.readError ? std::nullopt : std::optional<std::string>(c.reads));
        // With no image given, the binary read must equal the encoding of the characters the read
        // gives. For a failed write, that is the encoding of the old track.
        EXPECT_EQ(s.bitImage(c.track), c.image ? c.image : trackHexDigits(c.track, c.reads));
        // A write must touch only its own track, so the other two still read as before.
        for (int t = 1; t <= 3; ++t) {
            if (t == c.track) continue;
            EXPECT_EQ(s.read(t), before[size_t(t - 1)]) << t;
        }
    }

    // A character write replaces written bits; an injected read error wins over both.
    MagneticStripe s(before);
    // Bits and then characters are written to the same track; read and bitImage must both follow
    // the later write.
    ASSERT_EQ(s.writeBits(1, "0", Coercivity::Low), "");
    ASSERT_EQ(s.writeChars(1, "NEW", Coercivity::Low), "");
    EXPECT_EQ(s.read(1), "NEW");
    EXPECT_EQ(s.bitImage(1), trackHexDigits(1, "NEW"));
    ASSERT_EQ(s.writeBits(1, *trackHexDigits(1, "B"), Coercivity::Low), "");
    s.injectedErrors[0] = "27";
    EXPECT_EQ(s.readError(1), "27");
    // The injected error hides the bit image as well as the characters.
    EXPECT_EQ(s.bitImage(1), std::nullopt);
    // Track numbers 0 and 4 are refused on both write paths with "04".
    EXPECT_EQ(s.writeChars(0, "1", Coercivity::Low), "04");
    EXPECT_EQ(s.writeBits(4, "1", Coercivity::Low), "04");
}

// injectedReadsLeft counts how many countRead calls a read error survives. readError does not
// count by itself, so the loop calls countRead after each check. Without a count, the error stays
// until the field is cleared, as track 2 shows after five counted reads. Write errors count
// themselves: with injectedWritesLeft at 1, the first write fails and the second goes through.
TEST(MagneticStripe, InjectedErrorsLastTheirCount) {
    MagneticStripe s({"A", "1", "2"});
    s.injectedErrors[0] = "28";
    s.injectedReadsLeft[0] = 2;
    s.injectedErrors[1] = "20";  // no count: until cleared
    s.injectedWriteErrors[2] = "25";
    s.injectedWritesLeft[2] = 1;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.readError(1), "28");
        s.countRead(1);
    }
    EXPECT_EQ(s.read(1), "A");
    for (int i = 0; i < 5; ++i) s.countRead(2);
    EXPECT_EQ(s.readError(2), "20");

    EXPECT_EQ(s.writeChars(3, "34", Coercivity::Low), "25");
    EXPECT_EQ(s.read(3), "2");  // the failed write left the track as it was
    EXPECT_EQ(s.writeChars(3, "34", Coercivity::Low), "");
    EXPECT_EQ(s.read(3), "34");
    // Data the track cannot take fails before the injected error is counted.
    s.injectedWriteErrors[0] = "29";
    s.injectedWritesLeft[0] = 1;
    // "a" is refused for its lower case with "04" and leaves injectedWritesLeft at 1, so the next
    // valid write is the one that gets "29".
    EXPECT_EQ(s.writeChars(1, "a", Coercivity::Low), "04");
    EXPECT_EQ(s.writeChars(1, "B", Coercivity::Low), "29");
    EXPECT_EQ(s.writeChars(1, "B", Coercivity::Low), "");
}

// Each case feeds a track 2 bit string to both decodeTrack and decodeTrackBits. decodeTrack
// reports the error code and the characters (empty on error); decodeTrackBits gives the characters
// or nullopt, so the two must agree. Zeros around the data are skipped, a stream of only zeros
// counts as blank ("24"), and a check character with a wrong parity bit gets "28" just like a
// wrong one.
TEST(MagneticEncoding, DecodingFindsTheFirstFault) {
    // Track 2, least significant bit first and odd parity: start sentinel
    // 11010, '1' 10000, end sentinel 11111, check character 10101.
    const struct {
        const char* name;
        std::string bits;
        const char* chars;
        const char* error;
    } cases[] = {
        {"clean", "11010" "10000" "11111" "10101", "1", ""},
        {"leading and trailing zeros", "0000" "11010" "10000" "11111" "10101" "000", "1", ""},
        {"no bits", "", "", "24"},
        {"only zeros", "00000000", "", "24"},
        {"end sentinel first", "11111" "10000" "11111" "10101", "", "26"},
        {"start sentinel with a wrong parity bit", "11011" "10000" "11111" "10101", "", "26"},
        {"data character with a wrong parity bit", "11010" "10001" "11111" "10101", "", "20"},
        {"bits end before the end sentinel", "11010" "10000", "", "27"},
        {"bits end inside a character", "11010" "10000" "111", "", "27"},
        {"wrong check character", "11010" "10000" "11111" "00100", "", "28"},
        {"no check character", "11010" "10000" "11111", "", "28"},
        {"check character with a wrong parity bit", "11010" "10000" "11111" "10100", "", "28"},
        {"nothing between the sentinels", "11010" "11111" "00100", "", "23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackDecode d = decodeTrack(2, c.bits);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.chars, c.chars);
        EXPECT_EQ(decodeTrackBits(2, c.bits), *c.error ? std::nullopt : std::optional<std::string>(c.chars));
    }
    // Track 1 (six data bits) round-trips through its bit image with leading zeros.
    const std::string t1 = "B4000^NAME/X^2512";
    // The "000" prefix checks that the decoder skips leading zeros on a six-bit track too.
    // encodeTrackBits returns an optional, dereferenced because t1 is in the track 1 set.
    EXPECT_EQ(decodeTrack(1, "000" + *encodeTrackBits(1, t1)).chars, t1);
    // Each hex digit becomes four bits, most significant first, and lower case is taken: A is
    // 1010, 5 is 0101, f is 1111, giving 12 bits. One non-hex digit makes the whole result
    // nullopt.
    EXPECT_EQ(hexToBits("A5f"), std::optional<std::string>("101001011111"));
    EXPECT_EQ(hexToBits("A5G"), std::nullopt);
}

// Each track shows X00 until written, P00 for a write whose code was "", and N followed by the
// code for a failed one, with the three joined by '~'. report() leaves the set as it is. Only the
// first record after a report clears it, so tracks not written since then fall back to X00.
TEST(TrackWriteResults, EachWriteSetsItsTrackAndAReportStartsAFreshSet) {
    TrackWriteResults r;
    EXPECT_EQ(r.report(), "X00~X00~X00");  // nothing written yet
    r.record(1, "");
    r.record(2, "22");
    EXPECT_EQ(r.report(), "P00~N22~X00");
    EXPECT_EQ(r.report(), "P00~N22~X00");  // asking again changes nothing
    r.record(3, "04");                      // the first write after a report
    r.record(3, "");                        // the last write of a track counts
    r.record(2, "25");
    EXPECT_EQ(r.report(), "X00~N25~P00");
    r.record(1, "02");
    EXPECT_EQ(r.report(), "N02~X00~X00");
    // Track 1 still shows N02, so the ignored record did not start a fresh set either.
    r.record(4, "");  // no such track: ignored
    EXPECT_EQ(r.report(), "N02~X00~X00");
}

namespace {

// A minimal chip whose clone copies the whole object, value included. This lets a copied Card be
// checked for having its own chip, by comparing pointers and values.
struct TestChip : ContactChip {
    explicit TestChip(int v) : value(v) {}
    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<TestChip>(*this); }
    std::string typeCode() const override { return "00"; }
    std::string name() const override { return "test"; }
    bool powered() const override { return false; }
    void powerOff() override {}
    int value;
};

// The cast takes the card's contact chip to be present and a TestChip; both hold for every card
// passed here.
int chipValue(const Card& c) { return static_cast<TestChip&>(*c.contact).value; }

} // namespace

// Copying a Card, by construction or by assignment, gives it a new contact chip through clone and
// a stripe of its own. Changing the copy's chip value or its stripe's injected error therefore
// leaves the source as it was. Assigning a default Card empties contact, rf and stripe while b
// keeps its chip.
TEST(Card, CopyCarriesChipsOfItsOwn) {
    Card a;
    a.stripe = MagneticStripe({"A", "1", "2"});
    a.contact.reset(std::make_unique<TestChip>(1));
    Card b = a;
    ASSERT_TRUE(b.contact);
    EXPECT_NE(b.contact.get(), a.contact.get());
    static_cast<TestChip&>(*b.contact).value = 2;
    b.stripe->injectedErrors[0] = "28";
    EXPECT_EQ(chipValue(a), 1);
    EXPECT_EQ(a.stripe->readError(1), "");

    a = b;
    EXPECT_EQ(chipValue(a), 2);
    EXPECT_NE(a.contact.get(), b.contact.get());
    a = Card{};
    EXPECT_FALSE(a.contact);
    EXPECT_FALSE(a.rf);
    EXPECT_FALSE(a.stripe);
    EXPECT_EQ(chipValue(b), 2);
}
