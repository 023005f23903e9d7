// The simulated reader's magnetic commands and the bit image of its tracks.
#include "cards/magnetic_encoding.h"
#include "reader_model.h"

#include <gtest/gtest.h>

using namespace z60sim;

namespace {

std::string run(ReaderModel& m, char cm, char pm) {
    auto reply = m.process(std::vector<uint8_t>{'C', uint8_t(cm), uint8_t(pm)});
    return {reply.begin(), reply.end()};
}

ReaderModel modelWithCardInside() {
    ReaderModel m;
    m.state.card = ReaderModel::demoMagCard();
    m.state.card.stripe->tracks = {"%B123^X", "12345=67", "0189"};
    m.state.position = CardPosition::Inside;
    return m;
}

} // namespace

TEST(MagneticBits, KnownImageAndRoundTrip) {
    // ';' 1 '?' and the check character, least significant bit first with odd parity.
    EXPECT_EQ(encodeTrackBits(2, "1"), std::optional<std::string>("11010100001111110101"));
    EXPECT_EQ(trackHexDigits(2, "1"), std::optional<std::string>("D43F5"));
    const Card demo = ReaderModel::demoMagCard();
    for (int t = 1; t <= 3; ++t) {
        const auto bits = encodeTrackBits(t, demo.stripe->tracks[size_t(t - 1)]);
        ASSERT_TRUE(bits);
        EXPECT_EQ(decodeTrackBits(t, *bits), std::optional<std::string>(demo.stripe->tracks[size_t(t - 1)])) << t;
        std::string broken = *bits;
        broken[9] = broken[9] == '1' ? '0' : '1';
        EXPECT_FALSE(decodeTrackBits(t, broken)) << t;
    }
    EXPECT_FALSE(encodeTrackBits(2, "12A"));   // letters are not in the track 2 set
    EXPECT_FALSE(encodeTrackBits(1, "abc"));   // lower case is not in the track 1 set
    EXPECT_TRUE(encodeTrackBits(1, "ABC 123"));
}

TEST(MagneticCommands, CharacterReadOfEverySelector) {
    ReaderModel m = modelWithCardInside();
    const struct {
        char sel;
        const char* reply;
    } cases[] = {{'1', "PV102P%B123^X"}, {'2', "PV202P12345=67"}, {'3', "PV302P0189"},
                 {'4', "PV402P%B123^X~P12345=67"}, {'5', "PV502P%B123^X~P0189"},
                 {'6', "PV602P12345=67~P0189"}, {'7', "PV702P%B123^X~P12345=67~P0189"},
                 {'8', "NV801"}};
    for (const auto& c : cases) EXPECT_EQ(run(m, 'V', c.sel), c.reply) << c.sel;
}

TEST(MagneticCommands, InjectedErrorsAndUnreadableCards) {
    ReaderModel m = modelWithCardInside();
    m.state.card.stripe->injectedErrors[1] = "26";
    m.state.card.stripe->tracks[2].clear();  // a blank track
    EXPECT_EQ(run(m, 'V', '7'), "NV726P%B123^X~N26~N24");
    EXPECT_EQ(run(m, '6', 'R'), "N6R26");
    EXPECT_EQ(run(m, '6', 'S'), "N6S24");
    const std::string t1 = run(m, '6', 'Q');
    ASSERT_EQ(t1.substr(0, 5), "P6Q02");
    EXPECT_EQ(t1.substr(5), *trackHexDigits(1, "%B123^X"));

    // Characters outside a track's set cannot be on the stripe: both reads fail alike.
    m.state.card.stripe->tracks[0] = "%b1";
    EXPECT_EQ(run(m, 'V', '4'), "NV421N21~N26");
    EXPECT_EQ(run(m, '6', 'Q'), "N6Q21");

    m.state.card.stripe.reset();
    EXPECT_EQ(run(m, 'V', '7'), "NV724");
    EXPECT_EQ(run(m, '6', 'Q'), "N6Q24");
    m.state.position = CardPosition::Entrance;
    EXPECT_EQ(run(m, 'V', '1'), "NV102");
    m.state.position = CardPosition::None;
    EXPECT_EQ(run(m, '6', 'S'), "N6S02");
    EXPECT_EQ(run(m, '6', '6'), "P6600");  // the buffer clears without a card
    EXPECT_EQ(run(m, '6', 'Z'), "N6Z01");
}
