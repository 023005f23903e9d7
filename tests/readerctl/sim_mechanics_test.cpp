// The simulated reader's mechanics on their own: refusals, the initialize
// dispositions, counters and the state the status bytes report.
#include "mechanics.h"

#include <gtest/gtest.h>

using namespace z60sim;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes send(ReaderModel& m, Bytes body) {
    body.insert(body.begin(), 'C');
    return m.process(body);
}

std::string code(const Bytes& reply) {  // "P" or "N" + error code
    if (reply.empty()) return "";
    if (reply[0] == 'P') return "P";
    return std::string("N") + char(reply.at(3)) + char(reply.at(4));
}

std::string data(const Bytes& reply) {
    return reply.size() > 5 ? std::string(reply.begin() + 5, reply.end()) : std::string();
}

} // namespace

TEST(SimMechanics, RefusalsAndTheirCodes) {
    const struct {
        CardPosition at;
        Bytes command;
        const char* reply;
    } cases[] = {
        {CardPosition::None, {'3', '0'}, "N02"},           // eject without a card
        {CardPosition::Inside, {'4', '0'}, "N02"},         // retrieve: the card is not at the front
        {CardPosition::None, {'3', 0x40, '3'}, "N02"},
        {CardPosition::Inside, {'3', 0x40, '7'}, "N01"},   // no such position
        {CardPosition::Inside, {'0', '7'}, "N01"},         // no such disposition
        {CardPosition::Inside, {':', '4'}, "N01"},
        {CardPosition::Inside, {':', 'X', '2'}, "N01"},
        {CardPosition::Inside, {0x80, '3', '1'}, "N01"},   // no such LED
        {CardPosition::Inside, {0xA1, '1', '1', '1', '2'}, "N04"},          // counter value too short
        {CardPosition::Inside, {0xA1, '1', '0', '0', '0', '0', '0', '0', '0', 'x'}, "N04"},
        {CardPosition::Inside, {0xA1, '0', '3'}, "N01"},   // no such counter
        {CardPosition::Inside, {'C', '1', '7'}, "N04"},
        {CardPosition::Inside, {0xA2, '1', 3, 'A', 'B'}, "N04"},             // length byte disagrees
        {CardPosition::Inside, {0xA2, '1', 0}, "N04"},
        {CardPosition::Inside, {'A', '9'}, "N01"},         // no such version
        {CardPosition::Inside, {'?', '5', '2'}, "N01"},
        {CardPosition::Inside, {'2', '0'}, "N01"},         // CM '2': only the rear entry is ours
    };
    for (const auto& c : cases) {
        ReaderModel m;
        m.state.position = c.at;
        EXPECT_EQ(code(send(m, c.command)), c.reply) << int(c.command[0]) << " " << int(c.command[1]);
    }
}

TEST(SimMechanics, InitializeDispositions) {
    const struct {
        uint8_t disposition;
        CardPosition from, to;
        uint32_t captured;
    } cases[] = {
        {'4', CardPosition::IcStation, CardPosition::Entrance, 0},
        {'5', CardPosition::Inside, CardPosition::Captured, 1},
        {'6', CardPosition::RfStation, CardPosition::RfStation, 0},
        {'5', CardPosition::Entrance, CardPosition::Entrance, 0},  // a card at the front stays
        {'4', CardPosition::None, CardPosition::None, 0},
    };
    for (const auto& c : cases) {
        ReaderModel m;
        m.state.position = c.from;
        EXPECT_EQ(code(send(m, {'0', c.disposition, '3', '2', '4', '0', '0', '3', '0', '0', '0', '0', '1'})), "P");
        EXPECT_EQ(m.state.position, c.to) << c.disposition;
        EXPECT_EQ(m.state.counters.captured, c.captured);
    }
}

TEST(SimMechanics, PinCountersAndIdentity) {
    ReaderModel m;
    // Pin: inserted on command, released; without the module the reader refuses.
    EXPECT_EQ(data(send(m, {'c', '8'})), "1");
    send(m, {'c', ':', '0'});
    EXPECT_EQ(data(send(m, {'c', '8'})), "2");
    EXPECT_EQ(data(send(m, {'1', 'A'})).at(3), '0');  // hook enabled
    send(m, {'c', '?', '0'});
    EXPECT_EQ(code(send(m, {'c', ':', '0'})), "N03");
    EXPECT_EQ(data(send(m, {'c', '8'})), "1");
    // Automatic mode: the pin goes in while the card is inside.
    send(m, {'c', '9', '1'});
    m.state.position = CardPosition::Inside;
    EXPECT_EQ(data(send(m, {'c', '8'})), "2");

    // Capture counter: two digits; full at 99.
    send(m, {'C', '1', '9', '8'});
    EXPECT_EQ(code(send(m, {'3', '1'})), "P");
    EXPECT_EQ(data(send(m, {'C', '0'})), "99");
    m.state.position = CardPosition::Entrance;
    EXPECT_EQ(code(send(m, {'3', '1'})), "N50");
    EXPECT_EQ(m.state.position, CardPosition::Entrance);

    // Life counters: each move counts a pass; the details report past a million.
    send(m, {0xA1, '1', '1', '0', '1', '0', '0', '0', '0', '0', '0'});
    EXPECT_EQ(data(send(m, {0xA1, '0', '1'})), "01000000");
    EXPECT_EQ(data(send(m, {'1', '3'})).at(2), 0x00);
    send(m, {'4', '0'});
    EXPECT_EQ(data(send(m, {0xA1, '0', '1'})), "01000001");
    EXPECT_EQ(data(send(m, {'1', '3'})).at(2), 0x10);

    // Serial number of 18 characters, read on both roads.
    const std::string sn = "ABCDEFGHIJ12345678";
    Bytes w{0xA2, '1', uint8_t(sn.size())};
    w.insert(w.end(), sn.begin(), sn.end());
    EXPECT_EQ(code(send(m, w)), "P");
    EXPECT_EQ(data(send(m, {'e', '2'})), sn);
    EXPECT_EQ(data(send(m, {0xA2, '0', 0x12})), sn);
    EXPECT_EQ(data(send(m, {0xA3, '0'})).size(), 10u);
}

TEST(SimMechanics, EntryModesDecideWhichCardComesIn) {
    const struct {
        uint8_t mode;
        CardKind kind;
        bool stripe;
        bool in;
    } cases[] = {
        {'0', CardKind::Blank, false, true},   {'1', CardKind::MagStripe, true, false},
        {'2', CardKind::MagStripe, true, true}, {'2', CardKind::ContactIc, false, false},
        {'3', CardKind::ContactIc, false, true}, {'3', CardKind::Combo, true, true},
        {'3', CardKind::MagStripe, true, false},
    };
    for (const auto& c : cases) {
        ReaderModel m;
        m.removeCard();
        ASSERT_EQ(m.state.position, CardPosition::None);
        send(m, {':', c.mode});
        Card card;
        card.kind = c.kind;
        if (c.stripe) card.stripe.emplace();
        m.insertCard(card);
        EXPECT_EQ(m.state.position, c.in ? CardPosition::Entrance : CardPosition::Outside) << c.mode << int(c.kind);
    }
}
