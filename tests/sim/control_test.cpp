// The simulator's control commands: the demonstration card, putting cards in
// and taking them out, and the one help text that both "help" and
// "z60sim --help" show.
#include "cards/at88sc1608.h"
#include "cards/mifare_classic.h"
#include "cards/sle4428.h"
#include "cards/sle4442.h"
#include "control.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

using namespace z60sim;

namespace {

// These labels serve the traces and failure messages. The in-reader ones must match the
// simulator's own wording, because the insert refusal is expected to quote them, as in a card is
// already in the reader (IC station).
const char* name(CardPosition p) {
    switch (p) {
    case CardPosition::None: return "none";
    case CardPosition::Outside: return "outside the gate";
    case CardPosition::Entrance: return "entrance";
    case CardPosition::Inside: return "inside";
    case CardPosition::IcStation: return "IC station";
    case CardPosition::RfStation: return "RF station";
    case CardPosition::Rear: return "rear";
    case CardPosition::Captured: return "captured";
    }
    // This is reached only for a value outside the eight enumerators, since every case returns.
    return "?";
}

// A simulator that is not started: control commands act on its model alone.
struct Placed {
    // Only the position is set. The card stays whatever the new Simulator holds, the demonstration
    // magnetic card, which is why kind() still reports MagStripe after a refused insert.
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

// Runs a shell command and returns everything it wrote to standard output, read in 4096-byte
// chunks until fread returns 0. If popen fails, the result is empty and the caller's prefix check
// fails.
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

// A default ReaderModel starts with a magnetic card inside, so a read answers at once with no
// insert or push; only the first five characters, PV702, are checked.
TEST(SimControl, DemonstrationCardIsInsideAndReadsAtOnce) {
    ReaderModel m;
    EXPECT_EQ(m.state.position, CardPosition::Inside);
    EXPECT_EQ(m.state.card.kind, CardKind::MagStripe);
    const auto reply = m.process(std::vector<uint8_t>{'C', 'V', '7'});
    ASSERT_GE(reply.size(), 5u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 5), "PV702");
}

// Every position inside the reader refuses an insert and leaves the card untouched. A track error
// is injected first, and position, kind and that error must all survive the refusal. trackerror 1
// 28 lands in injectedErrors[0], so tracks are numbered from 1 in the command and stored from 0.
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
    // None and Captured both count as an empty reader, so the new card goes to the entrance, and a
    // bare insert ic gives an SLE4442.
    for (CardPosition p : {CardPosition::None, CardPosition::Captured}) {
        SCOPED_TRACE(name(p));
        Placed r(p);
        EXPECT_EQ(r.sim.control("insert ic"), "contact IC card (SLE4442) at entrance");
        EXPECT_EQ(r.position(), CardPosition::Entrance);
        EXPECT_EQ(r.kind(), CardKind::ContactIc);
    }
}

// Remove answers no card from every in-reader position and clears the kind as well. A captured
// card is out of reach, so remove refuses and the position stays Captured.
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

// The help text must be the one controlHelp returns, name only commands the control input accepts,
// keep the argument syntax of four lines, and form the tail of z60sim --help.
TEST(SimControl, HelpAndCommandLineHelpShowTheSameList) {
    Simulator sim;
    const std::string help = controlHelp();
    EXPECT_EQ(sim.control("help"), help);
    // Every control command the list names is one the control input knows.
    size_t from = 0;
    while (from < help.size()) {
        const size_t eol = help.find('\n', from);
        // Splits the text on newlines. A last line without a newline runs to the end, and from
        // then jumps past the text so the loop stops.
        const std::string line = help.substr(from, eol == std::string::npos ? std::string::npos : eol - from);
        from = eol == std::string::npos ? help.size() : eol + 1;
        const std::string word = line.substr(0, line.find(' '));
        if (word == "quit") continue;  // z60sim's own input loop ends there
        // Each word is sent with no arguments, so a command such as remove really runs and changes
        // the simulator for the words after it; the check only asks that the answer not begin with
        // unknown command.
        EXPECT_EQ(sim.control(word).rfind("unknown command", 0), std::string::npos) << word;
    }

    // The leading newline and trailing space make each pattern match only a whole command at the
    // start of a line, followed by its arguments.
    for (const char* line :
         {"\npush ", "\nwriteerror T CC|none [N] ", "\ntrackerror T CC|none [N] ", "\ninsert KIND hico "})
        EXPECT_NE(help.find(line), std::string::npos) << line;

    // Single quotes make the shell take the binary path as one word even if it holds spaces. The
    // output must begin with the usage line and end with the help text plus one newline, with
    // anything allowed in between.
    const std::string out = run(std::string("'") + Z60SIM_BIN + "' --help");
    EXPECT_EQ(out.rfind("usage: z60sim", 0), 0u) << out;
    ASSERT_GE(out.size(), help.size() + 1);
    // For example, with a 500-byte help text the last 501 bytes of the output are compared. The
    // ASSERT above keeps the subtraction from wrapping below zero, which would make substr throw.
    EXPECT_EQ(out.substr(out.size() - help.size() - 1), help + "\n");
}

namespace {

// Builds a frame of 'C', the command byte, the parameter byte and the data, runs it through
// process inside withModel, and copies the reply out as a string.
std::string reply(Simulator& sim, char cm, char pm, const std::string& data = {}) {
    const std::string frame = std::string{'C', cm, pm} + data;
    const std::vector<uint8_t> body(frame.begin(), frame.end());
    std::string out;
    sim.withModel([&](ReaderModel& m) {
        const auto r = m.process(body);
        out.assign(r.begin(), r.end());
    });
    return out;
}

} // namespace

// Whether push takes the card in depends on both its kind and the entry mode set while it sits at
// the entrance. Mode 2 admits magnetic and combo cards but not an IC card, mode 1 admits no
// magnetic card, and mode 0 admits an IC card. life[0] grows by one only when the card goes in.
TEST(SimControl, PushTakesTheCardInWhenTheEntryModeAdmitsIt) {
    const struct {
        const char* kind;
        char entryMode;  // C : <mode> sent once the card is at the entrance
        const char* answer;
        CardPosition after;
    } cases[] = {
        {"mag", '2', "magnetic card inside", CardPosition::Inside},
        {"combo", '2', "combo card inside", CardPosition::Inside},
        {"ic", '2', "entry prohibited: the card stays at the entrance", CardPosition::Entrance},
        {"mag", '1', "entry prohibited: the card stays at the entrance", CardPosition::Entrance},
        {"ic", '0', "contact IC card inside", CardPosition::Inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " after C : " + c.entryMode);
        Placed r(CardPosition::None);
        ASSERT_NE(r.sim.control(std::string("insert ") + c.kind).find(" at entrance"), std::string::npos);
        // The answer echoes the mode and ends with 01, which the later test names as card at the
        // entrance.
        ASSERT_EQ(reply(r.sim, ':', c.entryMode), std::string("P:") + c.entryMode + "01");
        uint32_t gateBefore = 0;
        r.sim.withModel([&](ReaderModel& m) { gateBefore = m.state.counters.life[0]; });
        EXPECT_EQ(r.sim.control("push"), c.answer);
        EXPECT_EQ(r.position(), c.after);
        const bool in = c.after == CardPosition::Inside;
        r.sim.withModel([&](ReaderModel& m) { EXPECT_EQ(m.state.counters.life[0], gateBefore + (in ? 1 : 0)); });
        // The status 1 1 reads P1102 once the card is inside and P1101 while it is still at the
        // entrance.
        EXPECT_EQ(reply(r.sim, '1', '1').substr(0, 5), in ? "P1102" : "P1101");
    }
    // Push needs a card at the entrance; with no card, with one inside or with one captured, it
    // refuses and nothing moves.
    for (CardPosition p : {CardPosition::None, CardPosition::Inside, CardPosition::Captured}) {
        Placed r(p);
        EXPECT_EQ(r.sim.control("push"), "no card at the entrance") << name(p);
        EXPECT_EQ(r.position(), p) << name(p);
    }
}

// Front entry prohibited: the card offered waits outside the gate. It is not
// in the reader (no card sensed, nothing to eject, no second card offered),
// and only the reader's retrieve takes it in.
TEST(SimControl, CardOfferedWhileEntryIsProhibitedWaitsOutsideTheGate) {
    // Entry mode 1 is set before the insert, so the offered card never reaches the entrance.
    Placed r(CardPosition::None);
    ASSERT_EQ(reply(r.sim, ':', '1').substr(0, 3), "P:1");
    EXPECT_EQ(r.sim.control("insert ic cpu-t0"), "entry prohibited: the card waits outside the gate (a retrieve takes it in)");
    EXPECT_EQ(r.position(), CardPosition::Outside);
    // With the card outside the gate, 1 1 reports P1100 as it would for an empty reader, and the
    // eject 3 0 answers N3002.
    EXPECT_EQ(reply(r.sim, '1', '1').substr(0, 5), "P1100");
    EXPECT_EQ(reply(r.sim, '3', '0'), "N3002");
    EXPECT_EQ(r.sim.control("push"), "no card at the entrance");
    // A second card is refused while one waits outside, and the waiting card's kind stays
    // ContactIc from the cpu-t0 insert.
    EXPECT_EQ(r.sim.control("insert mag"), "a card waits outside the gate; remove it first");
    EXPECT_EQ(r.kind(), CardKind::ContactIc);
    uint32_t gateBefore = 0;
    r.sim.withModel([&](ReaderModel& m) { gateBefore = m.state.counters.life[0]; });
    // The retrieve 4 0 takes the waiting card inside and adds one to life[0], after which the
    // contacts can engage.
    EXPECT_EQ(reply(r.sim, '4', '0').substr(0, 3), "P40");
    EXPECT_EQ(r.position(), CardPosition::Inside);
    r.sim.withModel([&](ReaderModel& m) { EXPECT_EQ(m.state.counters.life[0], gateBefore + 1); });
    EXPECT_EQ(reply(r.sim, '@', '0').substr(0, 3), "P@0");

    // Taken away from outside the gate, it leaves no card behind.
    r.sim.control("remove");
    // Entry mode is still 1, so this magnetic card also waits outside. Removing it empties the
    // reader, and a retrieve with nothing outside then answers N4002.
    r.sim.control("insert mag");
    EXPECT_EQ(r.sim.control("remove"), "no card");
    EXPECT_EQ(r.position(), CardPosition::None);
    EXPECT_EQ(reply(r.sim, '4', '0'), "N4002");
}

// A card waiting outside the gate comes to the entrance once the host's entry
// mode lets it in, as if it had just been offered: the operator's push then
// takes it in. An entry mode that still keeps it out leaves it waiting.
TEST(SimControl, CardWaitingOutsideComesToTheEntranceOnceEntryAdmitsIt) {
    // A new entry mode sent while a card waits outside brings it to the entrance only if that mode
    // admits its kind. Mode 3 does so for an IC card, 2 for combo and 0 for magnetic, while 2
    // keeps an IC card out and 1 keeps a magnetic one out.
    const struct {
        const char* kind;
        char entryMode;  // C : <mode> sent while the card waits outside
        bool comes;      // the card comes to the entrance
        const char* pushed;
    } cases[] = {
        {"ic", '3', true, "contact IC card inside"},
        {"combo", '2', true, "combo card inside"},
        {"mag", '0', true, "magnetic card inside"},
        {"ic", '2', false, "no card at the entrance"},
        {"mag", '1', false, "no card at the entrance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " then C : " + c.entryMode);
        Placed r(CardPosition::None);
        // Mode 1 is echoed with 00 because the reader is still empty before the insert.
        ASSERT_EQ(reply(r.sim, ':', '1'), "P:100");
        ASSERT_NE(r.sim.control(std::string("insert ") + c.kind).find("outside the gate"), std::string::npos);
        uint32_t gateBefore = 0;
        r.sim.withModel([&](ReaderModel& m) { gateBefore = m.state.counters.life[0]; });

        // ST0 of the reply: '1' card at the entrance, '0' no card.
        EXPECT_EQ(reply(r.sim, ':', c.entryMode), std::string("P:") + c.entryMode + (c.comes ? "01" : "00"));
        EXPECT_EQ(r.position(), c.comes ? CardPosition::Entrance : CardPosition::Outside);
        EXPECT_EQ(reply(r.sim, '1', '1').substr(0, 5), c.comes ? "P1101" : "P1100");
        // Coming to the entrance is not counted: life[0] is unchanged until the push.
        r.sim.withModel([&](ReaderModel& m) { EXPECT_EQ(m.state.counters.life[0], gateBefore); });
        EXPECT_EQ(r.sim.control("push"), c.pushed);
        EXPECT_EQ(r.position(), c.comes ? CardPosition::Inside : CardPosition::Outside);
    }
}

// The write 7 6 on a high-coercivity card answers 22 while the reader is in its starting mode, and
// after 7 0 with data 10 the same write succeeds.
TEST(SimControl, HighCoercivityCard) {
    Placed r(CardPosition::None);
    EXPECT_EQ(r.sim.control("insert mag hico"), "magnetic card (high coercivity) at entrance");
    EXPECT_EQ(r.sim.control("push"), "magnetic card inside");
    EXPECT_EQ(reply(r.sim, '7', '6', "A"), "N7622");  // Low-Co, the reader's mode at start
    EXPECT_EQ(reply(r.sim, '7', '0', "10"), "P7002");
    EXPECT_EQ(reply(r.sim, '7', '6', "A"), "P7602");
    r.sim.control("remove");
    EXPECT_EQ(r.sim.control("insert ic hico"), "hico needs a card with a magnetic stripe (mag or combo)");
    // hico is the only accepted option. The usage answer puts no card in, and a plain insert mag
    // gives a low-coercivity stripe.
    EXPECT_EQ(r.sim.control("insert mag lowco"), "usage: insert mag|ic|rf|combo|blank [hico]");
    EXPECT_EQ(r.position(), CardPosition::None);
    EXPECT_EQ(r.sim.control("insert mag"), "magnetic card at entrance");
    r.sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->coercivity, Coercivity::Low); });
}

// A count makes an injected error last that many operations, and no count makes it last until none
// clears it. writeerror 2 25 2 fails two writes with 25 and lets the third through, and trackerror
// 3 28 1 fails one read.
TEST(SimControl, InjectedTrackErrorsLastTheirCountOrUntilCleared) {
    Simulator sim;  // the demonstration card is inside
    const std::string t1 = ReaderModel::demoMagCard().stripe->tracks[0];
    EXPECT_EQ(sim.control("writeerror 2 25 2"), "track 2 writes with error 25 for the next 2 write(s)");
    EXPECT_EQ(reply(sim, '7', '7', "11"), "N7725");
    EXPECT_EQ(reply(sim, '7', '7', "22"), "N7725");
    EXPECT_EQ(reply(sim, '7', '7', "33"), "P7702");
    EXPECT_EQ(reply(sim, '7', '9'), "P7902X00~P00~X00");

    EXPECT_EQ(sim.control("writeerror 1 29"), "track 1 writes with error 29");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reply(sim, '7', 'Q', "0"), "N7Q29") << i;
    EXPECT_EQ(sim.control("writeerror 1 none"), "track 1 writes cleanly");
    EXPECT_EQ(reply(sim, '7', '6', "OK"), "P7602");

    EXPECT_EQ(sim.control("trackerror 3 28 1"), "track 3 reads with error 28 for the next 1 read(s)");
    EXPECT_EQ(reply(sim, '6', 'S'), "N6S28");
    EXPECT_EQ(reply(sim, '6', 'S').substr(0, 5), "P6S02");
    EXPECT_EQ(sim.control("trackerror 1 20"), "track 1 reads with error 20");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reply(sim, 'V', '1'), "NV120N20") << i;
    EXPECT_EQ(sim.control("trackerror 1 none"), "track 1 reads cleanly");
    EXPECT_EQ(reply(sim, 'V', '1'), "PV102POK");

    // These forms are rejected: a zero count, a count after none, track 4, a three-digit code and
    // a non-numeric count. A negative count is rejected for trackerror too.
    for (const char* bad : {"writeerror 2 25 0", "writeerror 2 none 3", "writeerror 4 25", "writeerror 2 250",
                            "writeerror 2 25 x"})
        EXPECT_EQ(sim.control(bad), "usage: writeerror T CC|none [N]") << bad;
    EXPECT_EQ(sim.control("trackerror 2 28 -1"), "usage: trackerror T CC|none [N]");
    sim.control("remove");
    sim.control("insert ic");
    // Error injection needs a magnetic stripe, and the default IC card has none.
    EXPECT_EQ(sim.control("writeerror 2 25"), "the card in the reader has no magnetic stripe");
}

namespace {

// The chip of the card the control input just inserted, of class Chip.
template <class Chip>
const Chip* insertedChip(Simulator& sim, const std::string& insert, std::string& answer) {
    // Removes the current card first so the insert is never refused for an occupied reader, and
    // hands the control answer back for the caller to check. It looks in the contact slot when
    // Chip derives from ContactChip and in the RF slot otherwise. dynamic_cast gives null when the
    // insert failed or placed another class of chip, which is how the impossible cases show up.
    sim.control("remove");
    answer = sim.control(insert);
    const Chip* chip = nullptr;
    sim.withModel([&](ReaderModel& m) {
        if constexpr (std::is_base_of_v<ContactChip, Chip>) chip = dynamic_cast<const Chip*>(m.state.card.contact.get());
        else chip = dynamic_cast<const Chip*>(m.state.card.rf.get());
    });
    return chip;
}

} // namespace

TEST(SimControl, InsertPutsInAUsedCard) {
    Simulator sim;
    std::string answer;

    const auto* s42 = insertedChip<Sle4442>(sim, "insert ic sle4442 psc=123456 counter=01 protect=10-12,1f", answer);
    ASSERT_TRUE(s42) << answer;
    EXPECT_EQ(answer, "contact IC card (SLE4442) at entrance");
    EXPECT_EQ(s42->psc(), (Sle4442::Psc{0x12, 0x34, 0x56}));
    EXPECT_EQ(s42->errorCounter(), 0x01);
    // Worked: the four bytes give one bit to each address from 00 to 1F, and a cleared bit goes
    // with a protected address. F0 clears bits 0-3 of the first byte (00-03), F8 clears bits 0-2
    // of the third (10-12), and 7F clears bit 7 of the fourth (1F).
    EXPECT_EQ(s42->protection(), (std::array<uint8_t, 4>{0xF0, 0xFF, 0xF8, 0x7F}));  // 00-03 stay protected

    // A locked card: even the right PSC is refused.
    auto* locked = const_cast<Sle4442*>(insertedChip<Sle4442>(sim, "insert ic sle4442 counter=00", answer));
    ASSERT_TRUE(locked) << answer;
    locked->powerOn();
    // With the counter at 00, verify refuses even the factory PSC with 6F02.
    EXPECT_EQ(locked->verify(Sle4442::kFactoryPsc).bytes(), (std::vector<uint8_t>{0x6F, 0x02}));

    // The range 3f0-3f2 includes both ends: 3F2 is protected, while 3EF and 3F3 are not.
    const auto* s28 = insertedChip<Sle4428>(sim, "insert ic sle4428 psc=abcd counter=0f protect=3f0-3f2", answer);
    ASSERT_TRUE(s28) << answer;
    EXPECT_EQ(s28->psc(), (Sle4428::Psc{0xAB, 0xCD}));
    EXPECT_EQ(s28->errorCounter(), 0x0F);
    EXPECT_TRUE(s28->isProtected(0x3F2));
    EXPECT_FALSE(s28->isProtected(0x3F3));
    EXPECT_FALSE(s28->isProtected(0x3EF));

    // An AT88SC1608: zone 0 behind password set 0, whose write counter is spent; personalized.
    const auto* at = insertedChip<At88sc1608>(sim, "insert ic at88sc1608 config=20:3ff8 config=40:00 fuses=00", answer);
    ASSERT_TRUE(at) << answer;
    EXPECT_EQ(at->config()[0x20], 0x3F);
    EXPECT_EQ(at->passwordTriesLeft(At88sc1608::PasswordKind::Write, 0), 0);
    EXPECT_EQ(at->passwordTriesLeft(At88sc1608::PasswordKind::Read, 0), 8);
    EXPECT_EQ(at->fuses(), 0x00);

    // Mifare: keys and access bits of one sector or of all.
    const auto* s50 = insertedChip<MifareClassic>(
        sim, "insert rf s50 keya=1:a0a1a2a3a4a5 keyb=1:b0b1b2b3b4b5 access=1:787788", answer);
    ASSERT_TRUE(s50) << answer;
    EXPECT_EQ(answer, "RF card (S50 UID " + std::string("5A2B7C91") + ") at entrance");
    // Block 7 is sector 1's trailer: key A, the three access bytes from the command followed by
    // 69, then key B.
    const MifareBlock trailer = s50->block(7);
    EXPECT_EQ(std::vector<uint8_t>(trailer.begin(), trailer.end()),
              (std::vector<uint8_t>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x78, 0x77, 0x88, 0x69, 0xB0, 0xB1, 0xB2, 0xB3,
                                    0xB4, 0xB5}));
    // Sectors 0 and 2 keep identical trailers, so the options changed only sector 1.
    EXPECT_EQ(s50->block(3), s50->block(11));  // the other sectors as fresh
    EXPECT_EQ(s50->authenticate(1, MifareKeyType::A, {{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}}), RfResult::Ok);

    const auto* s70 = insertedChip<MifareClassic>(sim, "insert rf s70 11223344 keya=all:010203040506", answer);
    ASSERT_TRUE(s70) << answer;
    EXPECT_EQ(s70->uid(), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    // keya=all reaches sectors 0, 31 and 39 alike. Byte 5 of each trailer, key A's last byte, is
    // 06 wherever trailerOf places that sector's trailer.
    for (int sector : {0, 31, 39}) EXPECT_EQ(s70->block(MifareClassic::trailerOf(sector))[5], 0x06) << sector;

    // Only chips that can exist: the fuses go FAB, CMA, PER, and an SLE4442's counter has three bits.
    for (const char* fuses : {"07", "06", "04", "00"}) {
        at = insertedChip<At88sc1608>(sim, std::string("insert ic at88sc1608 fuses=") + fuses, answer);
        ASSERT_TRUE(at) << fuses << ": " << answer;
        EXPECT_EQ(at->fuses(), std::stoi(fuses, nullptr, 16));
    }
    EXPECT_TRUE(insertedChip<Sle4442>(sim, "insert ic sle4442 counter=07", answer)) << answer;
    EXPECT_TRUE(insertedChip<Sle4428>(sim, "insert ic sle4428 counter=ff", answer)) << answer;
    // Each impossible state gets a message naming the option and the rule it breaks. When two
    // options are given, the counter is still checked after a valid psc.
    const struct {
        const char* insert;
        const char* answer;
    } impossible[] = {
        {"insert ic at88sc1608 fuses=08", "fuses=08: no such fuse (bit 0 FAB, bit 1 CMA, bit 2 PER)"},
        {"insert ic at88sc1608 fuses=87", "fuses=87: no such fuse (bit 0 FAB, bit 1 CMA, bit 2 PER)"},
        {"insert ic at88sc1608 fuses=03",
         "fuses=03: PER blown while FAB and CMA are intact (fuses are blown FAB, then CMA, then PER: 07, 06, 04, 00)"},
        {"insert ic at88sc1608 fuses=05",
         "fuses=05: CMA blown while FAB is intact (fuses are blown FAB, then CMA, then PER: 07, 06, 04, 00)"},
        {"insert ic at88sc1608 fuses=02",
         "fuses=02: PER blown while CMA is intact (fuses are blown FAB, then CMA, then PER: 07, 06, 04, 00)"},
        {"insert ic at88sc1608 fuses=01",
         "fuses=01: CMA and PER blown while FAB is intact (fuses are blown FAB, then CMA, then PER: 07, 06, 04, 00)"},
        {"insert ic sle4442 counter=08", "counter=08: the SLE4442's error counter has 3 bits (00 to 07)"},
        {"insert ic sle4442 psc=123456 counter=ff", "counter=ff: the SLE4442's error counter has 3 bits (00 to 07)"},
    };
    for (const auto& c : impossible) {
        EXPECT_FALSE(insertedChip<ContactChip>(sim, c.insert, answer)) << c.insert;
        EXPECT_EQ(answer, c.answer);
    }

    // Malformed or out-of-range options get a usage answer instead. The cases are a short PSC, an
    // option the family lacks, protect addresses 20 and 400, config address 7f, sector 16 on an
    // S50, keys on an ul card and a two-byte access value. Remove runs before each one because a
    // successful insert would leave a card in the reader.
    for (const char* bad : {"insert ic sle4442 psc=12", "insert ic sle4442 fuses=00", "insert ic sle4442 protect=20",
                            "insert ic sle4428 protect=400", "insert ic 24c02 psc=1234",
                            "insert ic at88sc1608 config=7f:0000", "insert rf s50 keya=16:010203040506",
                            "insert rf ul keya=0:010203040506", "insert rf s50 access=0:7877"}) {
        sim.control("remove");
        EXPECT_EQ(sim.control(bad).rfind("usage: insert", 0), 0u) << bad;
    }
}
