// The IC contact station through ReaderModel::process: engaging and
// releasing the contacts, what every command gets while they are released or
// engaged, the chip families, the SLE4442/SLE4428 power session and status
// words; and the control input's IC cards.
#include "cards/bare_chip.h"
#include "cards/sle4428.h"
#include "cards/sle4442.h"
#include "simulator.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace z60sim;

using stationtest::kAtmel;
using stationtest::kType;
using stationtest::lineOf;
using stationtest::readerWith;
using stationtest::run;
using stationtest::send;
using stationtest::Step;

// The steps form one session on a single SLE4442 card. Each expected reply depends on the contact
// and power state that earlier steps left, so moving or dropping a step changes what the later
// steps must expect. Once the contacts are engaged, the feeding commands answer 05 until the
// contacts are released.
TEST(SimContact, StationEngagesReleasesAndGuardsTheCard) {
    auto m = readerWith(std::make_unique<Sle4442>());
    // Each Step holds the command byte, the parameter byte, the data and the whole expected reply.
    // In the power session, 'R','2' answers 00 before 'R','0' and 01 after it. The 'R','3' read
    // succeeds only between 'R','0' and 'R','1'. After a release and a new engage, 'R','2' answers
    // 00 again.
    run(*m, {
                // Released: the type test and every 'R' get "43".
                {kType, '0', "", "N43"},
                {'R', '0', "", "N43"},
                {'R', '2', "", "N43"},
                {'R', '3', "00B0000004", "N43"},
                {'R', '4', "00B0000004", "N43"},
                {'1', '3', "", "P02:0207000C"},  // ICD (Se1 bit 2) clear
                {'@', '0', "", "P02:"},
                {'1', '3', "", "P02:0603000C"},  // at the IC station, ICD set
                {kType, '0', "", "P02:3331"},
                // No card feed while engaged.
                {'3', '0', "", "N05"},
                {'3', '1', "", "N05"},
                {'3', '@', "30", "N05"},
                {'4', '0', "", "N05"},
                {'@', '8', "", "N05"},
                {'@', '0', "", "P02:"},  // engaging again changes nothing
                // Power session.
                {'R', '3', "00B0000004", "N65"},
                {'R', '2', "", "P02:00"},
                {'R', '0', "", "P02:"},
                {'R', '2', "", "P02:01"},
                {'R', '3', "00B0000004", "P02:A21310919000"},
                {'R', '1', "", "P02:"},
                {'R', '3', "00B0000004", "N65"},
                // Release powers the chip off.
                {'R', '0', "", "P02:"},
                {'@', '2', "", "P02:"},
                {'1', '3', "", "P02:0203000C"},
                {kType, '0', "", "N43"},
                {'@', '8', "", "P02:"},  // feeding works again
                {'@', '0', "", "P02:"},
                {'R', '2', "", "P02:00"},
                // Initialize releases first.
                {'R', '0', "", "P02:"},
                {'0', '4', "", "P01:"},
                {'1', '3', "", "P01:001C000C"},
                {'@', '0', "", "P02:"},  // from the entrance to the station
                {'R', '2', "", "P02:00"},
                {'0', '6', "", "P02:"},
                {'R', '0', "", "N43"},
                {'@', '2', "", "P02:"},  // releasing released contacts is no fault
            });
    // Engagement is set straight on the state rather than by a command, so the check shows that
    // removeCard clears it by itself, whatever set it.
    m->state.contact.engaged = true;
    m->removeCard();
    EXPECT_FALSE(m->state.contact.engaged);
    // With no card left, engaging and the type test answer 43 as they do for released contacts.
    // The release answers P00: here, where it answered P02: while a card was present.
    run(*m, {{'@', '0', "", "N43"}, {'@', '2', "", "P00:"}, {kType, '0', "", "N43"}});
}

// Each case gets a new reader holding one family's chip, engages it and checks its type data. It
// then runs steps that differ by family: with no chip every 'R' gets 63, a bare type code gets 62,
// an SLE4442 refuses 'R','4' and an SLE4428 refuses 'R','3', both with 62.
TEST(SimContact, EachFamilyAnswersItsOwnCommands) {
    const struct {
        const char* name;
        // This is a factory rather than a chip, so every reader owns a chip of its own; the
        // no-chip case returns an empty pointer.
        std::unique_ptr<ContactChip> (*chip)();
        const char* type;  // the type test's data
        // Steps start with the contacts engaged and the power off. For the SLE4442, a read whose
        // data is too short and a power-on carrying data both answer 04.
        std::vector<Step> steps;
    } cases[] = {
        {"no chip", [] { return std::unique_ptr<ContactChip>(); }, "3030",
         {{'R', '0', "", "N63"}, {'R', '2', "", "N63"}, {'R', '3', "00B0000001", "N63"}, {'R', '4', "00B0000001", "N63"}}},
        {"bare code", [] { return std::unique_ptr<ContactChip>(std::make_unique<BareChip>("21")); }, "3231",
         {{'R', '0', "", "N62"}, {'R', '1', "", "N62"}, {'R', '3', "00B0000001", "N62"}, {'R', '4', "00B0000001", "N62"}}},
        {"SLE4442", [] { return std::unique_ptr<ContactChip>(std::make_unique<Sle4442>()); }, "3331",
         {{'R', '0', "", "P02:"}, {'R', '2', "", "P02:01"}, {'R', '4', "00B0000001", "N62"},
          {'R', '3', "00B0000001", "P02:A29000"}, {'R', '3', "00B000", "N04"}, {'R', '0', "00", "N04"}}},
        {"SLE4428", [] { return std::unique_ptr<ContactChip>(std::make_unique<Sle4428>()); }, "3332",
         {{'R', '2', "", "P02:02"}, {'R', '0', "", "P02:"}, {'R', '2', "", "P02:03"}, {'R', '3', "00B0000001", "N62"},
          {'R', '4', "00B0000001", "P02:FF9000"}, {'R', '1', "", "P02:"}, {'R', '2', "", "P02:02"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = readerWith(c.chip());
        // An ASSERT returns from the whole test, so a failed engage also skips every later case,
        // and all of those cases need engaged contacts.
        ASSERT_EQ(send(*m, '@', '0'), "P02:");
        EXPECT_EQ(send(*m, kType, '0'), std::string("P02:") + c.type);
        run(*m, c.steps);
    }
}

// One power session walks the status words: each malformed read gets its own word, a write before
// any verify gets 6F00, and a verify with 000000 gets 6F01 while one with FFFFFF gets 9000. After
// that, the read 00B0020004 shows 07FFFFFF in place of 07000000, and the write at 0010 succeeds.
// After re-engaging, three wrong verifies answer 6F01, 6F01 and 6F02, and then FFFFFF is refused
// with 6F02 as well.
TEST(SimContact, Sle4442SessionEachStatusWord) {
    auto m = readerWith(std::make_unique<Sle4442>());
    run(*m, {
                {'@', '0', "", "P02:"},
                {'R', '0', "", "P02:"},
                {'R', '3', "80B0000004", "P02:6E00"},
                {'R', '3', "00B2000004", "P02:6D00"},
                {'R', '3', "00B000FD04", "P02:6B00"},
                {'R', '3', "00B0000000", "P02:6700"},
                {'R', '3', "00D0001001AA", "P02:6F00"},
                {'R', '3', "00B0020004", "P02:070000009000"},
                {'R', '3', "0020030103000000", "P02:6F01"},
                {'R', '3', "0020030103FFFFFF", "P02:9000"},
                {'R', '3', "00B0020004", "P02:07FFFFFF9000"},
                {'R', '3', "00D00010020102", "P02:9000"},
                {'R', '3', "00B0001002", "P02:01029000"},
                // A power cycle ends the verification; the data stays.
                {'R', '1', "", "P02:"},
                {'R', '0', "", "P02:"},
                {'R', '3', "00D0001001AA", "P02:6F00"},
                {'R', '3', "00B0001002", "P02:01029000"},
                // Releasing and engaging again does too.
                {'R', '3', "0020030103FFFFFF", "P02:9000"},
                {'@', '2', "", "P02:"},
                {'@', '0', "", "P02:"},
                {'R', '0', "", "P02:"},
                {'R', '3', "00D0001001AA", "P02:6F00"},
                {'R', '3', "0020030103000000", "P02:6F01"},
                {'R', '3', "0020030103000000", "P02:6F01"},
                {'R', '3', "0020030103000000", "P02:6F02"},
                {'R', '3', "0020030103FFFFFF", "P02:6F02"},
            });
}

// Going by the step notes, P1 carries the mode in its first digit and the address digit in its
// second, and P2 is the low byte, so 00D0130201CC is mode 1 writing CC at 0302. Modes 0 and 1 put
// AABB at 0300 and CC at 0302, and reading four bytes from 0300 returns them as AABBCCFF. The
// two-byte mode 2 write at 0303 fails because 0304 does not meet the condition the note gives.
TEST(SimContact, Sle4428ModesInP1) {
    auto m = readerWith(std::make_unique<Sle4428>());
    run(*m, {
                {'@', '0', "", "P02:"},
                {'R', '0', "", "P02:"},
                {'R', '4', "0020000002FFFF", "P02:9000"},
                {'R', '4', "00D0040001AA", "P02:6B00"},    // address digit 4
                {'R', '4', "00D0140001AA", "P02:6B00"},
                {'R', '4', "00D0030002AABB", "P02:9000"},  // mode 0 at 0300
                {'R', '4', "00D0130201CC", "P02:9000"},    // mode 1 at 0302
                {'R', '4', "00D0230002AABB", "P02:9000"},  // mode 2: equal, protected
                {'R', '4', "00D0230302FF00", "P02:6F00"},  // mode 2: 0303 equal and protected, 0304 not
                {'R', '4', "00B0106001", "P02:F09000"},
                {'R', '4', "00B0030004", "P02:AABBCCFF9000"},
                {'R', '4', "00D0030001AB", "P02:6F00"},
                {'R', '4', "00240100020102", "P02:9000"},
            });
}

// Each case puts one chip into a new simulator, pushes it in, engages it, checks the type data and
// sends the family's power-on. It then expects the status line to report the power as on or off.
TEST(SimContact, ControlInputInsertsIcCardsAndShowsTheStation) {
    const struct {
        const char* chip;  // what follows "insert ic"
        const char* name;  // as the answer and the status line name it
        const char* type;  // the type test's data
        // The power-on reply is checked only when powers is set, so a bare type code's 'R','0' may
        // answer anything.
        uint8_t cm, pm;    // the family's power-on, sent engaged
        const char* data;
        bool powers;       // false: a card of a bare type code stays off
    } cases[] = {
        {"", "SLE4442", "3331", 'R', '0', "", true},
        {" sle4442", "SLE4442", "3331", 'R', '0', "", true},
        {" SLE4428", "SLE4428", "3332", 'R', '0', "", true},
        {" 21", "type code 21", "3231", 'R', '0', "", false},
        {" 1a", "type code 1A", "3141", 'R', '0', "", false},
        {" 24c01", "24C01", "3231", 'U', '0', "3031", true},
        {" 24C16", "24C16", "3235", 'U', '0', "3031", true},
        {" 24c256", "24C256", "3239", 'U', '0', "3032", true},
        {" at88sc1608", "AT88SC1608", "3531", kAtmel, '0', "34", true},
        {" AT45D041", "AT45D041", "3431", kAtmel, '0', "33", true},
        {" cpu-t0", "CPU T=0", "3130", 'I', '0', "30", true},
        {" cpu-t1", "CPU T=1", "3131", 'I', '0', "30", true},
        {" cpu-iso", "CPU T=0 ISO only", "3130", 'I', '0', "33", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        const std::string name = c.name;
        Simulator sim;
        // A new Simulator starts with the demonstration card inside, and insert is refused while a
        // card is in the reader, so the card is removed first.
        sim.control("remove");
        // The chip word is accepted in either case, and the answer gives a fixed form: 1a becomes
        // type code 1A and 24c01 becomes 24C01, while no word at all gives SLE4442.
        EXPECT_EQ(sim.control(std::string("insert ic") + c.chip), "contact IC card (" + name + ") at entrance");
        EXPECT_EQ(lineOf(sim.control("status"), "ic: "), "ic: " + name + ", contacts released, power off");
        EXPECT_EQ(sim.control("push"), "contact IC card inside");
        sim.withModel([&](ReaderModel& m) {
            EXPECT_EQ(send(m, '@', '0'), "P02:");
            EXPECT_EQ(send(m, kType, '0'), std::string("P02:") + c.type);
            const std::string reply = send(m, c.cm, c.pm, c.data);
            if (c.powers) {
                // rfind with position 0 looks only at the start of the string, so this checks that
                // the reply begins with P02:.
                EXPECT_EQ(reply.rfind("P02:", 0), 0u) << reply;
            }
        });
        EXPECT_EQ(lineOf(sim.control("status"), "ic: "),
                  "ic: " + name + ", contacts engaged, power " + (c.powers ? "on" : "off"));
    }
    // A fresh Simulator holds the demonstration card, and its status line names no chip and has no
    // power clause.
    Simulator sim;
    EXPECT_EQ(lineOf(sim.control("status"), "ic: "), "ic: no chip, contacts released");
    sim.control("remove");
    // Each string breaks the accepted forms in one way: a one-digit or three-digit code, a
    // prefixed EEPROM name, a non-hex character, a size past 24c256, and cpu without a protocol.
    // All of them get the one usage text.
    for (const char* bad : {"insert ic 2", "insert ic 123", "insert ic at24c02", "insert ic 2-", "insert ic g1",
                            "insert ic 24c512", "insert ic cpu", "insert ic cpu-t2"})
        EXPECT_EQ(sim.control(bad),
                  "usage: insert ic [sle4442|sle4428|24c01..24c256|at88sc1608|at45d041|cpu-t0|cpu-t1|cpu-iso|CC]"
                  " (CC: a two-digit type code)")
            << bad;
    EXPECT_EQ(sim.control("insert ic hico"), "hico needs a card with a magnetic stripe (mag or combo)");
}
