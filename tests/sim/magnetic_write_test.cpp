// The reader's magnetic write commands as frames: write mode, track writes
// in characters and in bits, the write result query, and the eject's data.
#include "cards/magnetic_encoding.h"
#include "reader_model.h"

#include <gtest/gtest.h>

#include <string>

using namespace z60sim;

namespace {

// The reply body to 'C' cm pm data, as text.
std::string run(ReaderModel& m, char cm, char pm, const std::string& data = {}) {
    // Builds the command body 'C', code, parameter, data and returns the reply body as text, so
    // replies read as "P7002" and the like.
    const std::string frame = std::string{'C', cm, pm} + data;
    const std::vector<uint8_t> body(frame.begin(), frame.end());
    const auto reply = m.process(body);
    return {reply.begin(), reply.end()};
}

} // namespace

TEST(MagneticWriteCommands, WriteModeTakesAModeAndAZero) {
    const struct {
        std::string data;
        const char* reply;
        WriteMode mode;
    } cases[] = {
        {"00", "P7002", WriteMode::LowCo},   {"10", "P7002", WriteMode::HighCo},
        {"20", "P7002", WriteMode::Automatic}, {"30", "N7001", WriteMode::Automatic},
        {"01", "N7001", WriteMode::Automatic}, {"1", "N7001", WriteMode::Automatic},
        {"", "N7001", WriteMode::Automatic},   {"100", "N7001", WriteMode::Automatic},
    };
    // A new reader starts in Low-Co mode. The cases run in order on one reader, so each refusal
    // can be checked against the mode left by the case before it.
    ReaderModel m;
    EXPECT_EQ(m.state.writer.mode, WriteMode::LowCo);
    for (const auto& c : cases) {
        EXPECT_EQ(run(m, '7', '0', c.data), c.reply) << c.data;
        EXPECT_EQ(m.state.writer.mode, c.mode) << c.data;  // a refused mode keeps the last one
    }
    m.state.position = CardPosition::None;
    EXPECT_EQ(run(m, '7', '0', "00"), "P7000");  // ST0: no card
}

TEST(MagneticWriteCommands, WritesReadBackAndReportTheirResults) {
    ReaderModel m;
    const std::string t2 = *trackHexDigits(2, "4321");
    // The V 7 read shows that 7 6 wrote track 1 in characters and 7 R wrote track 2 from hex
    // digits. Track 3 keeps the demo card's data.
    EXPECT_EQ(run(m, '7', '6', "A1"), "P7602");
    EXPECT_EQ(run(m, '7', 'R', t2), "P7R02");
    EXPECT_EQ(run(m, 'V', '7'), "PV702PA1~P4321~P" + ReaderModel::demoMagCard().stripe->tracks[2]);
    EXPECT_EQ(run(m, '6', 'R'), "P6R02" + t2);
    // The result query names each track: P00 where a write succeeded, X00 where none was made.
    // Asking again gives the same line.
    EXPECT_EQ(run(m, '7', '9'), "P7902P00~P00~X00");
    EXPECT_EQ(run(m, '7', '9'), "P7902P00~P00~X00");

    // Bits that do not decode: a character read names the fault, a binary read gives them back.
    EXPECT_EQ(run(m, '7', 'S', "000"), "P7S02");
    // The last write, refused with 04, replaces the results. Only its N04 shows, and the earlier
    // tracks now read X00.
    EXPECT_EQ(run(m, '7', '8', "12A"), "N7804");
    EXPECT_EQ(run(m, '7', '9'), "P7902X00~X00~N04");
    EXPECT_EQ(run(m, 'V', '6'), "NV624P4321~N24");
    // The binary read gives back the bits that the character read V 6 could not decode.
    EXPECT_EQ(run(m, '6', 'S'), "P6S02000");
    EXPECT_EQ(run(m, '7', 'Q', std::string(140, '0')), "N7Q04");
}

TEST(MagneticWriteCommands, WhatAWriteCannotDo) {
    const struct {
        const char* name;
        CardPosition position;
        bool stripe;
        bool highCo;
        const char* mode;  // C 7 0 data sent first
        const char* reply;
    } cases[] = {
        {"no card", CardPosition::None, true, false, "00", "N7702"},
        {"card at the entrance", CardPosition::Entrance, true, false, "00", "N7702"},
        {"card at the IC station", CardPosition::IcStation, true, false, "00", "P7702"},
        {"card without stripe", CardPosition::Inside, false, false, "00", "N7722"},
        {"high coercivity, Low-Co", CardPosition::Inside, true, true, "00", "N7722"},
        {"high coercivity, High-Co", CardPosition::Inside, true, true, "10", "P7702"},
        {"high coercivity, Automatic", CardPosition::Inside, true, true, "20", "P7702"},
        {"low coercivity, High-Co", CardPosition::Inside, true, false, "10", "P7702"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderModel m;
        if (!c.stripe) m.state.card.stripe.reset();
        else if (c.highCo) m.state.card.stripe->coercivity = Coercivity::High;
        // The write mode is set while the card is still inside, and the position is moved only
        // afterwards.
        ASSERT_EQ(run(m, '7', '0', c.mode)[0], 'P');
        m.state.position = c.position;
        EXPECT_EQ(run(m, '7', '7', "55"), c.reply);
        // On success the result is P00. Otherwise it is N plus the reply's last two characters, so
        // "N7722" gives "N22".
        const std::string result = c.reply[0] == 'P' ? "P00" : std::string("N") + (c.reply + 3);
        // substr(5) skips the "P7902" header. Only track 1, the track 7 7 writes, carries a
        // result.
        EXPECT_EQ(run(m, '7', '9').substr(5), "X00~" + result + "~X00");
        if (c.stripe) {
            EXPECT_EQ(m.state.card.stripe->tracks[1] == "55", c.reply[0] == 'P');
        }
    }
    // Data is checked before the card.
    ReaderModel m;
    m.state.position = CardPosition::None;
    // An empty data field gives the data error 04 before the missing card can give 02.
    EXPECT_EQ(run(m, '7', '6', ""), "N7604");
}

TEST(MagneticWriteCommands, EjectTakesNoDataOrHoldAtTheFront) {
    const struct {
        const char* data;
        const char* reply;
    } cases[] = {{"", "P3001"}, {"020", "P3001"}, {"02", "N3004"}, {"021", "N3004"}, {"0200", "N3004"}};
    for (const auto& c : cases) {
        ReaderModel m;
        // The eject takes either no data or exactly "020". Any other length or value is refused
        // with 04.
        EXPECT_EQ(run(m, '3', '0', c.data), c.reply) << c.data;
        // A refused eject leaves the card inside.
        EXPECT_EQ(m.state.position, c.reply[0] == 'P' ? CardPosition::Entrance : CardPosition::Inside) << c.data;
    }
    ReaderModel m;
    m.state.position = CardPosition::None;
    // With valid data but no card, the eject answers 02.
    EXPECT_EQ(run(m, '3', '0', "020"), "N3002");
}
