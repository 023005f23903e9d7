// The simulator's control commands: the demonstration card, putting cards in
// and taking them out, and the one help text that both "help" and
// "z60sim --help" show.
#include "control.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace z60sim;

namespace {

const char* name(CardPosition p) {
    switch (p) {
    case CardPosition::None: return "none";
    case CardPosition::Entrance: return "entrance";
    case CardPosition::Inside: return "inside";
    case CardPosition::IcStation: return "IC station";
    case CardPosition::RfStation: return "RF station";
    case CardPosition::Rear: return "rear";
    case CardPosition::Captured: return "captured";
    }
    return "?";
}

// A simulator that is not started: control commands act on its model alone.
struct Placed {
    explicit Placed(CardPosition p) {
        sim.withModel([p](ReaderModel& m) { m.state.position = p; });
    }
    CardPosition position() {
        CardPosition p{};
        sim.withModel([&](ReaderModel& m) { p = m.state.position; });
        return p;
    }
    CardKind kind() {
        CardKind k{};
        sim.withModel([&](ReaderModel& m) { k = m.state.card.kind; });
        return k;
    }
    Simulator sim;
};

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

TEST(SimControl, DemonstrationCardIsInsideAndReadsAtOnce) {
    ReaderModel m;
    EXPECT_EQ(m.state.position, CardPosition::Inside);
    EXPECT_EQ(m.state.card.kind, CardKind::MagStripe);
    const auto reply = m.process(std::vector<uint8_t>{'C', 'V', '7'});
    ASSERT_GE(reply.size(), 5u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 5), "PV702");
}

TEST(SimControl, InsertOnlyIntoAnEmptyReader) {
    for (CardPosition p : {CardPosition::Entrance, CardPosition::Inside, CardPosition::IcStation,
                           CardPosition::RfStation, CardPosition::Rear}) {
        SCOPED_TRACE(name(p));
        Placed r(p);
        r.sim.control("trackerror 1 28");
        EXPECT_EQ(r.sim.control("insert ic"),
                  std::string("a card is already in the reader (") + name(p) + "); remove it first");
        EXPECT_EQ(r.position(), p);
        EXPECT_EQ(r.kind(), CardKind::MagStripe);
        r.sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->injectedErrors[0], "28"); });
    }
    for (CardPosition p : {CardPosition::None, CardPosition::Captured}) {
        SCOPED_TRACE(name(p));
        Placed r(p);
        EXPECT_EQ(r.sim.control("insert ic"), "contact IC card at entrance");
        EXPECT_EQ(r.position(), CardPosition::Entrance);
        EXPECT_EQ(r.kind(), CardKind::ContactIc);
    }
}

TEST(SimControl, RemoveTakesTheCardFromAnywhereInTheReader) {
    for (CardPosition p : {CardPosition::Entrance, CardPosition::Inside, CardPosition::IcStation,
                           CardPosition::RfStation, CardPosition::Rear}) {
        Placed r(p);
        EXPECT_EQ(r.sim.control("remove"), "no card") << name(p);
        EXPECT_EQ(r.position(), CardPosition::None) << name(p);
        EXPECT_EQ(r.kind(), CardKind::None) << name(p);
    }
    Placed captured(CardPosition::Captured);
    EXPECT_EQ(captured.sim.control("remove"), "no card in the reader (one is in the capture bin)");
    EXPECT_EQ(captured.position(), CardPosition::Captured);
}

TEST(SimControl, HelpAndCommandLineHelpShowTheSameList) {
    Simulator sim;
    const std::string help = controlHelp();
    EXPECT_EQ(sim.control("help"), help);
    // Every control command the list names is one the control input knows.
    size_t from = 0;
    while (from < help.size()) {
        const size_t eol = help.find('\n', from);
        const std::string line = help.substr(from, eol == std::string::npos ? std::string::npos : eol - from);
        from = eol == std::string::npos ? help.size() : eol + 1;
        const std::string word = line.substr(0, line.find(' '));
        if (word == "quit") continue;  // z60sim's own input loop ends there
        EXPECT_EQ(sim.control(word).rfind("unknown command", 0), std::string::npos) << word;
    }

    const std::string out = run(std::string("'") + Z60SIM_BIN + "' --help");
    EXPECT_EQ(out.rfind("usage: z60sim", 0), 0u) << out;
    ASSERT_GE(out.size(), help.size() + 1);
    EXPECT_EQ(out.substr(out.size() - help.size() - 1), help + "\n");
}
