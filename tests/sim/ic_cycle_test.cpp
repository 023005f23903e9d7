// The IC auto-move cycle against the contact CPU card, through
// ReaderModel::process: the initialize brings the card to the gate, then
// eject, retrieve, contacts, cold reset, GET CHALLENGE, deactivate and
// release answer positively cycle after cycle, and nothing in the reader
// grows with the cycles.
#include "cards/cpu_card.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace z60sim;

using stationtest::readerWith;
using stationtest::send;

TEST(SimIcCycle, CpuCardRunsTheCycleWithNoGrowingState) {
    auto m = readerWith(std::make_unique<CpuCard>(CpuCard::Kind::T0));
    EXPECT_EQ(send(*m, '0', '4', "3332343030303030303031"), "P01:");  // "32400000001": the card at the gate
    EXPECT_EQ(m->state.position, CardPosition::Entrance);

    std::set<std::string> challenges;
    const auto cycle = [&] {
        EXPECT_EQ(send(*m, '3', '0'), "P01:");
        EXPECT_EQ(send(*m, '4', '0'), "P02:");
        EXPECT_EQ(send(*m, 0x40, '0'), "P02:");
        EXPECT_EQ(send(*m, 'I', '0', "33").rfind("P02:3B", 0), 0u);  // the ATR
        const std::string challenge = send(*m, 'I', '9', "0084000008");
        EXPECT_EQ(challenge.size(), 4u + 2 * 10);  // 8 bytes and 90 00
        EXPECT_EQ(challenge.rfind("P02:", 0), 0u);
        EXPECT_EQ(challenge.substr(challenge.size() - 4), "9000");
        challenges.insert(challenge);
        EXPECT_EQ(send(*m, 'I', '1'), "P02:");
        EXPECT_EQ(send(*m, 0x40, '2'), "P02:");
    };
    const auto snapshot = [&] {
        const auto* chip = dynamic_cast<const CpuCard*>(m->state.card.contact.get());
        return std::make_tuple(m->state.position, m->state.contact.engaged, chip && chip->powered());
    };
    cycle();
    const auto afterFirst = snapshot();
    EXPECT_EQ(afterFirst, std::make_tuple(CardPosition::IcStation, false, false));
    constexpr int kCycles = 2000;
    for (int i = 1; i < kCycles && !HasFailure(); ++i) cycle();
    EXPECT_EQ(snapshot(), afterFirst);
    EXPECT_GT(challenges.size(), size_t(kCycles) * 9 / 10);  // fresh challenges, not one repeated
    EXPECT_LE(m->log.size(), 8192u);  // the command log keeps the recent commands only
}
