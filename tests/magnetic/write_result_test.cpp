// The write result reply: its sections, its counting and the auto write
// test's verdict, without windows.
#include "magnetic/write_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace z60app;

namespace {

using Outcome = TrackWriteResult::Outcome;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

WriteResult decode(const std::string& body) {
    const auto b = bytes(body);
    return decodeWriteResult(b, int(b.size()) + 2);
}

// "P:00|N:23|-:" — outcome and label of tracks 1, 2, 3; "no data" without data.
std::string describe(const WriteResult& r) {
    if (!r.withData) return "no data";
    std::string out;
    for (const TrackWriteResult& t : r.tracks) {
        if (!out.empty()) out += '|';
        switch (t.outcome) {
        case Outcome::None: out += '-'; break;
        case Outcome::Written: out += 'P'; break;
        case Outcome::Failed: out += 'N'; break;
        case Outcome::NoError: out += 'X'; break;
        }
        out += ':' + t.label.toStdString();
    }
    return out;
}

} // namespace

TEST(WriteResultReply, SectionsReadOnlyFromTheData) {
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"P7900P00~N23~X01", "P:00|N:23|X:01"},
        {"N7900P00~N23~X01", "P:00|N:23|X:01"},   // evaluated whatever the first byte
        {"P7900N41~N42~N43", "N:41|N:42|N:43"},
        {"P7900Z01~P02~\x01" "03", "-:01|P:02|-:03"},  // unknown result characters keep their labels
        {"P7900P0012~N23~X01", "P:00|N:23|X:01"},  // a long section gives two characters
        // Reply without data.
        {"", "no data"},
        {"P79", "no data"},
        {"P7900", "no data"},
        // Missing separators: the tracks without a section have no result and no label
        // (never the header's '9' and status byte).
        {"P7900P01", "P:01|-:|-:"},
        {"P7900P01~N23", "P:01|N:23|-:"},
        // Short sections: only what they hold.
        {"P7900P", "P:|-:|-:"},
        {"P7900P0", "P:0|-:|-:"},
        {"P7900P01~N2", "P:01|N:2|-:"},
        {"P7900P01~N", "P:01|N:|-:"},
        {"P7900P01~", "P:01|-:|-:"},
        {"P7900P~N~X", "P:|N:|X:"},
        {"P7900~~P01", "-:|-:|P:01"},
        {"P7900~", "-:|-:|-:"},
        // A '~' in the header is not a separator.
        {"P~~~~P01~N23~X01", "P:01|N:23|X:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(decode(c.body)), c.expected) << c.body;
}

TEST(WriteResultReply, ReplyLengthBoundsTheData) {
    const auto full = bytes("P7900P01~N23~X01");
    // A reply length shorter than the body: bytes past it are not data.
    EXPECT_EQ(describe(decodeWriteResult(full, 12)), "P:01|N:|-:");  // data "P01~N"
    EXPECT_EQ(describe(decodeWriteResult(full, 7)), "no data");
    EXPECT_EQ(describe(decodeWriteResult(full, 0)), "no data");
    // A reply length longer than the body: nothing past the body is read.
    const auto shortBody = bytes("P7900P01~N");
    EXPECT_EQ(describe(decodeWriteResult(shortBody, 1025)), "P:01|N:|-:");
}

TEST(WriteResultReply, ATrackWritesOwnReplyIsAcknowledgedRefusedOrLost) {
    using Kind = TrackWriteReply::Kind;
    const struct {
        int rc;
        std::string body;
        Kind kind;
        QString code;
    } cases[] = {
        {0, "P7702", Kind::Acknowledged, "02"},
        {0, "N7740", Kind::Refused, "40"},
        // A reply that ends before its status characters gives only those it holds.
        {0, "N77", Kind::Refused, ""},
        {0, "N774", Kind::Refused, "4"},
        {0, "P77", Kind::Acknowledged, ""},
        {-1, "P7700", Kind::Lost, ""},  // the exchange failed, whatever came back
        {-1, "N7740", Kind::Lost, ""},
        {0, "", Kind::Lost, ""},
        {0, "X7700", Kind::Lost, ""},  // neither positive nor negative
    };
    for (const auto& c : cases) {
        const TrackWriteReply own = trackWriteReply(c.rc, Reply{bytes(c.body)});
        EXPECT_EQ(int(own.kind), int(c.kind)) << c.rc << " " << c.body;
        EXPECT_EQ(own.code, c.code) << c.rc << " " << c.body;
    }
}

// A ticked track whose own write the reader did not acknowledge is a failed
// write whatever the query reports for it. The other tracks keep the
// reader's word when it acknowledged a write of this sequence; when it
// acknowledged none, it has started no new report, and what it reports of
// the tracks not written is left out.
TEST(WriteResultReply, AWriteTheReaderDidNotAcknowledgeFails) {
    using Kind = TrackWriteReply::Kind;
    const TrackWriteReply sent{Kind::Acknowledged, {}}, lost{Kind::Lost, {}}, refused{Kind::Refused, "40"};
    const struct {
        std::string body;
        TrackWriteReplies own;
        std::string expected;
    } cases[] = {
        {"P7900P00~X00~P00", {{sent, lost, sent}}, "P:00|N:|P:00"},       // not written: 'X' dropped
        {"P7900P00~P00~P00", {{sent, lost, sent}}, "P:00|N:|P:00"},       // an old 'P', or a spoilt reply
        {"P7900P00~N22~X00", {{sent, lost, {}}}, "P:00|N:|X:00"},         // an old 'N' code dropped too
        {"P7900P00~X00~X00", {{sent, refused, {}}}, "P:00|N:40|X:00"},    // refused: its own code
        // Nothing acknowledged: the old report of the tracks not written is left out.
        {"P7900P00~P00~X00", {{{}, refused, {}}}, "-:|N:40|-:"},
        {"P7900N40~N23~X00", {{{}, refused, {}}}, "-:|N:40|-:"},
        {"P7900P00~Z00~X00", {{{}, lost, lost}}, "-:|N:|N:"},             // no result character
        {"P7900N40~X00~X00", {{{}, lost, {}}}, "-:|N:|-:"},
        {"P7900N40~P00~X00", {}, "-:|-:|-:"},                             // no track written at all
        {"P7900P00", {{sent, lost, {}}}, "P:00|N:|-:"},                   // no section
        {"P7900", {{{}, {}, refused}}, "-:|-:|N:40"},                     // the query told nothing
        {"", {{{}, {}, lost}}, "-:|-:|N:"},                               // the query got no reply
        {"", {{sent, sent, {}}}, "no data"},                              // acknowledged: the query decides
        {"P7900N23~X00~X00", {{sent, {}, {}}}, "N:23|X:00|X:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(withOwnWrites(decode(c.body), c.own)), c.expected) << c.body;
}

TEST(WriteResultReply, CountsEachTrackWithAnErrorOnlyForN) {
    TrackStatistics stats(QStringLiteral("0Bit"));
    countWriteResult(decode("P7900P00~N23~X01"), stats);
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(stats.count(t), QStringLiteral("1")) << t;
    EXPECT_EQ(stats.errorCount(1), QStringLiteral("0"));
    EXPECT_EQ(stats.errorCount(2), QStringLiteral("1"));
    EXPECT_EQ(stats.errorCount(3), QStringLiteral("0"));
    EXPECT_EQ(stats.errorRate(1), QStringLiteral("0.00"));
    EXPECT_EQ(stats.errorRate(2), QStringLiteral("100.00"));
    EXPECT_EQ(stats.errorRate(3), QStringLiteral("0.00"));

    // Tracks without a result, and replies without data, change nothing.
    countWriteResult(decode("P7900N01~Z02"), stats);
    countWriteResult(decode("P7900"), stats);
    EXPECT_EQ(stats.count(1), QStringLiteral("2"));
    EXPECT_EQ(stats.errorCount(1), QStringLiteral("1"));
    EXPECT_EQ(stats.errorRate(1), QStringLiteral("50.00"));
    EXPECT_EQ(stats.count(2), QStringLiteral("1"));
    EXPECT_EQ(stats.count(3), QStringLiteral("1"));
    EXPECT_EQ(stats.kind(2, ErrorKind::Parity), QStringLiteral("0"));
}

TEST(AutoTestWriteVerdict, ErrorWhenATrackFailedOrNoTickedTrackAnswers) {
    using V = AutoTestWriteCycle;
    using Kind = TrackWriteReply::Kind;
    constexpr std::array<bool, 3> all{true, true, true}, first{true, false, false}, last2{false, true, true},
        none{false, false, false};
    const struct {
        std::string body;
        std::array<bool, 3> ticked;
        Family family;
        V expected;
        TrackWriteReplies own = {};  // none given: each ticked track's write acknowledged
    } cases[] = {
        {"P7900P00~P00~P00", all, Family::Rs232, V::Good},
        {"P7900P00~X00~X00", first, Family::Rs232, V::Good},
        {"P7900P00~N00~P00", all, Family::Rs232, V::WriteError},
        {"P7900N00~N00~P00", all, Family::Usb, V::WriteError},
        {"P7900P00~X00~N00", first, Family::Rs232, V::WriteError},  // a failed section, even unticked
        {"P7900N00~X00~X00", first, Family::Rs232, V::WriteError},  // 'N' on a ticked track answers, but failed
        // No ticked track carries 'P' or 'N'.
        {"P7900X00~X00~X00", all, Family::Rs232, V::WriteError},
        {"P7900P00~X00~X00", last2, Family::Rs232, V::WriteError},
        {"P7900P00~Z00~?00", last2, Family::Usb, V::WriteError},
        {"P7900P00", last2, Family::Rs232, V::WriteError},  // sections missing
        // No track ticked: nothing was written, and the report is an old one.
        {"P7900P00~P00~P00", none, Family::Rs232, V::Good},
        {"P7900X00~Z00~X00", none, Family::Usb, V::Good},
        {"P7900", none, Family::Rs232, V::Good},
        {"P7900P00~N00~P00", none, Family::Rs232, V::Good},  // nothing written: the old report
        {"P7900", none, Family::Usb, V::Stop},
        // A reply without data: an error cycle on the main window, the end of the test on the second.
        {"P7900", all, Family::Rs232, V::WriteError},
        {"N7900", all, Family::Rs232, V::WriteError},
        {"", all, Family::Rs232, V::WriteError},
        {"P7900", all, Family::Usb, V::Stop},
        {"", all, Family::Usb, V::Stop},
        {"P7900P00~P00~P00", all, Family::Usb, V::Good},
        // A track write the reader refused, or whose reply was lost, fails the cycle whatever the query says.
        {"P7900P00~P00~P00", all, Family::Rs232, V::WriteError, {{{}, {Kind::Refused, "40"}, {}}}},
        {"P7900P00~X00~X00", first, Family::Usb, V::WriteError, {{{Kind::Lost, {}}, {}, {}}}},
        {"P7900", first, Family::Rs232, V::WriteError, {{{Kind::Refused, "40"}, {}, {}}}},
        {"P7900", first, Family::Usb, V::Stop, {{{Kind::Refused, "40"}, {}, {}}}},  // the query itself failed
        {"P7900P00~X00~X00", first, Family::Rs232, V::Good, {{{Kind::Acknowledged, {}}, {}, {}}}},
    };
    for (const auto& c : cases) {
        TrackWriteReplies own = c.own;
        const bool given = std::any_of(own.begin(), own.end(),
                                       [](const TrackWriteReply& w) { return w.kind != Kind::NotSent; });
        for (size_t i = 0; i < own.size() && !given; ++i)
            if (c.ticked[i]) own[i].kind = Kind::Acknowledged;
        const V v = evaluateAutoTestWrite(decode(c.body), own, c.ticked, c.family);
        EXPECT_EQ(int(v), int(c.expected)) << c.body << " family " << int(c.family);
    }
    EXPECT_EQ(autoTestWriteError(V::Good), 0);
    EXPECT_EQ(autoTestWriteError(V::WriteError), -1);
    EXPECT_EQ(autoTestWriteError(V::Stop), 0);
}
