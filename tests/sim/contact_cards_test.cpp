// The 24Cxx, AT88SC1608, AT45D041 and CPU card commands of the contact
// station and the SAM slots, through ReaderModel::process; and the control
// input that puts SAMs in (contact_test.cpp: the one that puts the chips in).
#include "cards/at24cxx.h"
#include "cards/at45d041.h"
#include "cards/at88sc1608.h"
#include "cards/cpu_card.h"
#include "cards/sle4442.h"
#include "contact.h"
#include "simulator.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>

using namespace z60sim;

using stationtest::hexOf;
using stationtest::kAtmel;
using stationtest::kType;
using stationtest::lineOf;
using stationtest::readerWith;
using stationtest::run;
using stationtest::send;
using stationtest::Step;

namespace {

struct Command {
    uint8_t cm = 0, pm = 0;
    const char* data = "";
};

std::string send(ReaderModel& m, const Command& c) { return stationtest::send(m, c.cm, c.pm, c.data); }

// Any positive reply at the station.
constexpr char kPositive[] = "P02:*";

// Checks the reply to c when the family has that command.
void expectReply(ReaderModel& m, const std::optional<Command>& c, const std::string& reply) {
    if (!c) return;
    const std::string got = send(m, *c);
    if (reply == kPositive) {
        EXPECT_EQ(got.substr(0, 4), "P02:") << got;
    } else {
        EXPECT_EQ(got, reply);
    }
}

// A positive reply at the IC station carrying `dataHex`.
std::string atStation(const std::string& dataHex) { return "P02:" + dataHex; }

// The reply's data when it is positive at the IC station, else "" (so that a
// test can look at the length and the status word at its end).
std::string dataOf(const std::string& reply) { return reply.rfind("P02:", 0) == 0 ? reply.substr(4) : ""; }

} // namespace

TEST(SimContactCards, StationRulesForEveryFamily) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<ContactChip>()> chip;
        Command power;                   // power-on or reset
        std::optional<Command> data;     // a data command the powered chip answers
        std::optional<Command> off;      // the family's own power-off
        Command badOption, badLength;    // "01", "04"
    } families[] = {
        {"24C02", [] { return std::make_unique<At24cxx>(2); }, {'U', '0', "3032"}, Command{'U', '3', "00B0000001"},
         Command{'U', '1'}, {'U', '0', "3033"}, {'U', '0', "30"}},
        {"AT88SC1608", [] { return std::make_unique<At88sc1608>(); }, {kAtmel, '0', "34"},
         Command{kAtmel, '3', "04B1000003"}, std::nullopt, {kAtmel, '0', "35"}, {kAtmel, '0', ""}},
        {"AT45D041", [] { return std::make_unique<At45d041>(); }, {kAtmel, '0', "33"}, std::nullopt, std::nullopt,
         {kAtmel, '0', "32"}, {kAtmel, '0', "3333"}},
        {"CPU T=0", [] { return std::make_unique<CpuCard>(CpuCard::Kind::T0); }, {'I', '0', "30"},
         Command{'I', '9', "0084000004"}, Command{'I', '1'}, {'I', '0', "31"}, {'I', '0', ""}},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.name);
        // Released contacts.
        auto m = readerWith(f.chip());
        EXPECT_EQ(send(*m, f.power), "N43");
        expectReply(*m, f.data, "N43");
        expectReply(*m, f.off, "N43");

        ASSERT_EQ(send(*m, '@', '0'), "P02:");
        expectReply(*m, f.data, "N65");
        EXPECT_EQ(send(*m, f.badOption), "N01");
        EXPECT_EQ(send(*m, f.badLength), "N04");
        expectReply(*m, f.power, kPositive);
        expectReply(*m, f.data, kPositive);
        if (f.off) {
            EXPECT_EQ(send(*m, *f.off), "P02:");
            expectReply(*m, f.data, "N65");
        }
        // Releasing the contacts and initializing cut the supply.
        for (const Command cut : {Command{'@', '2'}, Command{'0', '6'}}) {
            expectReply(*m, f.power, kPositive);
            EXPECT_EQ(send(*m, cut), "P02:");
            ASSERT_EQ(send(*m, '@', '0'), "P02:");
            expectReply(*m, f.data, "N65");
            EXPECT_FALSE(m->state.card.contact->powered());
        }
        // An SLE4442 command does not reach this chip.
        EXPECT_EQ(send(*m, 'R', '0'), "N62");

        // A card without a chip, and one of another family.
        for (const bool sle : {false, true}) {
            auto other = readerWith(sle ? std::make_unique<Sle4442>() : nullptr);
            const char* code = sle ? "N62" : "N63";
            ASSERT_EQ(send(*other, '@', '0'), "P02:");
            EXPECT_EQ(send(*other, f.power), code);
            expectReply(*other, f.data, code);
            expectReply(*other, f.off, code);
        }
    }
}

TEST(SimContactCards, At24cxxOneAndTwoByteAddresses) {
    auto m = readerWith(std::make_unique<At24cxx>(7));  // 24C64, 8 KiB
    run(*m, {
                {'@', '0', "", "P02:"},
                {kType, '0', "", "P02:3237"},
                {'U', '2', "", "P02:00"},
                {'U', '2', "00", "N04"},
                {'U', '3', "00B0012004", "N65"},
                // Two address bytes: the whole card.
                {'U', '0', "3032", "P02:"},
                {'U', '2', "", "P02:11"},
                {'U', '3', "00D0012004DEADBEEF", "P02:9000"},
                {'U', '3', "00B0012004", "P02:DEADBEEF9000"},
                {'U', '3', "00B01FFE02", "P02:FFFF9000"},
                {'U', '3', "00B01FFF02", "P02:6B00"},
                {'U', '3', "00D0012002AA", "P02:6700"},
                {'U', '3', "04B0012004", "P02:6E00"},
                {'U', '3', "00B00120", "N04"},
                {'U', '1', "", "P02:"},
                {'U', '2', "", "P02:10"},
                // One address byte on a chip that takes two: AH goes into the
                // device-select byte, which the 24C64 does not acknowledge.
                {'U', '0', "3031", "P02:"},
                {'U', '2', "", "P02:01"},
                {'U', '3', "00B0012004", "P02:6F00"},
                // AL is taken as the high address byte, the first data byte as the low one.
                {'U', '3', "00D0002002AABB", "P02:9000"},
                // Powering again with two bytes: BB landed at 00AAh, nothing at 0020h.
                {'U', '0', "3032", "P02:"},
                {'U', '3', "00B0002002", "P02:FFFF9000"},
                {'U', '3', "00B000AA01", "P02:BB9000"},
                {'U', '3', "00B0012004", "P02:DEADBEEF9000"},
            });
    auto small = readerWith(std::make_unique<At24cxx>(1));  // 24C01, 128 bytes
    run(*small, {{'@', '0', "", "P02:"},
                 {kType, '0', "", "P02:3231"},
                 {'U', '0', "3031", "P02:"},
                 {'U', '3', "00B0007F01", "P02:FF9000"},
                 {'U', '3', "00B0007F02", "P02:6B00"}});
}

TEST(SimContactCards, At88sc1608PasswordsZonesAndFuses) {
    auto chip = std::make_unique<At88sc1608>();
    // Zones 0 and 1 need their read password to read and their write password to write.
    chip->setAccess(0, 0x3F, 0);
    chip->setAccess(1, 0x3F, 1);
    auto m = readerWith(std::move(chip));
    // The chip clocks its answer to reset out least significant bit first;
    // the reader hands the host the bytes as the data sheet writes them.
    const std::string reset = atStation("2CAA55A0");
    std::vector<Step> steps{
        {'@', '0', "", "P02:"},
        {kType, '0', "", "P02:3531"},
        {kAtmel, '3', "04B0300004", "N65"},
        {kAtmel, '0', "34", reset.c_str()},
        {kAtmel, '3', "04B0300004", "P02:6F00"},
        {kAtmel, '3', "0420300003FFFFFF", "P02:9000"},
        {kAtmel, '3', "04B0300004", "P02:FFFFFFFF9000"},
        {kAtmel, '3', "04D0300002AABB", "P02:6F00"},  // writing needs the write password
        {kAtmel, '3', "0420400003FFFFFF", "P02:9000"},
        {kAtmel, '3', "04D0300002AABB", "P02:9000"},
        {kAtmel, '3', "04B0300004", "P02:AABBFFFF9000"},
        {kAtmel, '3', "04B0320001", "P02:FF9000"},    // zone 2 is open
        {kAtmel, '3', "00B0300004", "P02:6E00"},
        {kAtmel, '3', "04B0390001", "P02:6B00"},
        // A reset ends the verifications.
        {kAtmel, '0', "34", reset.c_str()},
        {kAtmel, '3', "04B0300004", "P02:6F00"},
    };
    // Set 1's write password: the eighth wrong try empties its counter and says so.
    for (int i = 0; i < 7; ++i) steps.push_back({kAtmel, '3', "0420410003000000", "P02:6F01"});
    steps.push_back({kAtmel, '3', "0420410003000000", "P02:6F02"});
    steps.push_back({kAtmel, '3', "0420410003FFFFFF", "P02:6F02"});
    // The configuration zone: its counters read freely; writes and fuses need the secure code.
    steps.insert(steps.end(), {
                                  {kAtmel, '3', "04B0384801", "P02:009000"},
                                  {kAtmel, '3', "04D0381801AA", "P02:6F00"},
                                  {kAtmel, '3', "04D1000000", "P02:6F00"},
                                  {kAtmel, '3', "0420470003FFFFFF", "P02:9000"},
                                  {kAtmel, '3', "04D0381801AA", "P02:9000"},
                                  {kAtmel, '3', "04B0381802", "P02:AAFF9000"},
                                  {kAtmel, '3', "04B1000003", "P02:0700009000"},
                                  {kAtmel, '3', "04D1000000", "P02:9000"},
                                  {kAtmel, '3', "04B1000003", "P02:0600009000"},
                                  {kAtmel, '3', "04D1000000", "P02:9000"},
                                  {kAtmel, '3', "04D1000000", "P02:9000"},
                                  {kAtmel, '3', "04B1000003", "P02:0000009000"},
                                  {kAtmel, '3', "04D1000000", "P02:6F00"},
                                  {kAtmel, '3', "04D0381801BB", "P02:6F00"},
                                  {kAtmel, '3', "04B0381802", "P02:AAFF9000"},
                              });
    run(*m, steps);
}

TEST(SimContactCards, At88sc1608FreshCardGuardsEveryZoneWithSet7) {
    // A fresh card but for zone 4's access register (read and write
    // passwords needed); its password register stays as it came, FFh.
    Simulator sim;
    sim.control("remove");
    ASSERT_EQ(sim.control("insert ic at88sc1608 config=28:3f"), "contact IC card (AT88SC1608) at entrance");
    sim.control("push");
    sim.withModel([](ReaderModel& m) {
        run(m, {
                   {'@', '0', "", "P02:"},
                   {kAtmel, '0', "34", "P02:2CAA55A0"},
                   {kAtmel, '3', "04B0382802", "P02:3FFF9000"},
                   {kAtmel, '3', "0420340003FFFFFF", "P02:9000"},  // set 4, which the program calls zone 5's
                   {kAtmel, '3', "04B0340001", "P02:6F00"},
                   {kAtmel, '3', "0420370003FFFFFF", "P02:9000"},  // set 7's read password
                   {kAtmel, '3', "04B0340001", "P02:FF9000"},
                   {kAtmel, '3', "04D03400011A", "P02:6F00"},
                   {kAtmel, '3', "0420470003FFFFFF", "P02:9000"},  // set 7's write password, the secure code
                   {kAtmel, '3', "04D03400011A", "P02:9000"},
               });
    });
}

TEST(SimContactCards, At45d041AnswersOnlyItsReset) {
    auto m = readerWith(std::make_unique<At45d041>());
    run(*m, {
                {'@', '0', "", "P02:"},
                {kType, '0', "", "P02:3431"},
                {kAtmel, '0', "34", "N62"},  // the AT88SC1608's reset
                {kAtmel, '0', "33", "P02:9C"},
                {kAtmel, '3', "04B1000003", "N62"},
                {'U', '0', "3031", "N62"},
                {'I', '0', "30", "N62"},
            });
    // And the AT88SC1608 does not take the AT45D041's reset.
    auto at1608 = readerWith(std::make_unique<At88sc1608>());
    run(*at1608, {{'@', '0', "", "P02:"}, {kAtmel, '0', "33", "N62"}});
}

TEST(SimContactCards, CpuCardResetsAndApdus) {
    const std::string t0Atr = hexOf(CpuCard(CpuCard::Kind::T0).atr());
    const std::string t1Atr = hexOf(CpuCard(CpuCard::Kind::T1).atr());
    ASSERT_EQ(t0Atr, "3B6A00005A36302D4350552D5430");  // TS T0 TB1 TC1 "Z60-CPU-T0"

    auto t0 = readerWith(std::make_unique<CpuCard>(CpuCard::Kind::T0));
    ASSERT_EQ(send(*t0, '@', '0'), "P02:");
    run(*t0, {
                 {'I', '9', "00A40000023F00", "N65"},
                 {'I', '8', "", "N65"},
                 {'I', '1', "", "P02:"},
                 {'I', '0', "30", atStation(t0Atr).c_str()},
                 {'I', '8', "", atStation(t0Atr).c_str()},
                 {'I', '8', "00", "N04"},
                 {'I', '9', "", "N04"},
                 {'I', '9', "00", "N04"},
                 {'I', '9', "00A4", "N04"},
                 {'I', '9', "00A400", "N04"},
                 {'I', '9', "00A40000023F00", "P02:6118"},
             });
    const std::string fci = dataOf(send(*t0, 'I', '9', "00C0000018"));
    EXPECT_EQ(fci.size(), 2u * (24 + 2)) << fci;
    EXPECT_EQ(fci.substr(0, 4), "6F16");
    EXPECT_EQ(fci.substr(fci.size() - 4), "9000");
    run(*t0, {
                 {'I', '9', "00C0000018", "P02:6985"},  // nothing pending any more
                 // The card's procedure bytes 6Cxx come up as they are: the reader re-sends nothing.
                 {'I', '9', "0084000010", "P02:6C08"},
                 {'I', '9', "00B2010C00", "P02:6D00"},
                 {'I', '9', "00A40000021234", "P02:6A82"},
                 {'I', '1', "", "P02:"},
                 {'I', '9', "0084000008", "N65"},
                 {'I', '0', "33", atStation(t0Atr).c_str()},  // the ISO option suits it too
             });
    // A 252-byte APDU reaches the card whole: SELECT by a name of 247 bytes
    // (unknown: 6A82, where a cut one would get 6700).
    std::string longApdu = "00A40400F7";
    for (int i = 0; i < 0xF7; ++i) longApdu += "41";
    ASSERT_EQ(longApdu.size(), 2u * 252);
    EXPECT_EQ(send(*t0, 'I', '9', longApdu), "P02:6A82");
    EXPECT_EQ(send(*t0, 'I', '9', longApdu.substr(0, longApdu.size() - 2)), "P02:6700");

    // T=1: the data at once.
    auto t1 = readerWith(std::make_unique<CpuCard>(CpuCard::Kind::T1));
    ASSERT_EQ(send(*t1, '@', '0'), "P02:");
    EXPECT_EQ(send(*t1, 'I', '0', "30"), atStation(t1Atr));
    EXPECT_EQ(dataOf(send(*t1, 'I', '9', "00A40000023F00")), fci);
    EXPECT_EQ(send(*t1, 'I', '9', "00C0000018"), "P02:6985");
    EXPECT_EQ(send(*t1, kType, '0'), "P02:3131");

    // An ISO-only card refuses the EMV option and stays without supply.
    auto iso = readerWith(std::make_unique<CpuCard>(CpuCard::Kind::IsoOnly));
    ASSERT_EQ(send(*iso, '@', '0'), "P02:");
    run(*iso, {
                  {'I', '0', "30", "N69"},
                  {'I', '9', "0084000004", "N65"},
                  {'I', '8', "", "N65"},
              });
    const std::string isoAtr = dataOf(send(*iso, 'I', '0', "33"));
    // TS, T0, TA1 96h (outside what EMV takes in specific mode), TB1, TC1, TD1 (T=0, TA2 follows), TA2 80h.
    EXPECT_EQ(isoAtr.substr(0, 14), "3BFB9600001080");
    EXPECT_EQ(dataOf(send(*iso, 'I', '9', "0084000004")).size(), 2u * (4 + 2));
    EXPECT_EQ(send(*iso, 'I', '0', "30"), "N69");
    EXPECT_EQ(send(*iso, 'I', '9', "0084000004"), "N65");
}

TEST(SimContactCards, SamSlotsNeedNoCardAtTheContacts) {
    ReaderModel m;  // the demonstration magnetic card inside, contacts released
    const std::string cpuAtr = hexOf(CpuCard(CpuCard::Kind::T0).atr());
    const std::string samAtr = hexOf(Sam(Protocol::T0, 1).atr());
    EXPECT_NE(samAtr, cpuAtr);
    run(m, {
               {'I', 'H', "", "N65"},
               {'I', 'I', "0084000008", "N65"},
               {'I', 0x40, "30", atStation(samAtr).c_str()},
               {'I', 'H', "", atStation(samAtr).c_str()},
               {'I', 'I', "008400", "N04"},
               {'I', 0x40, "", "N04"},
               {'I', 0x40, "35", "N01"},
               // Slot bytes: 30h-3Dh, one byte.
               {'I', 'P', "3E", "N01"},
               {'I', 'P', "2F", "N01"},
               {'I', 'P', "", "N04"},
               {'I', 'P', "3030", "N04"},
               {'I', 'P', "31", "N63"},  // slot 2 is empty: slot 1 stays chosen
               {'I', 'P', "3D", "N63"},
               {'I', 'H', "", atStation(samAtr).c_str()},
               {'I', 'P', "30", "P02:"},
           });
    // The card's commands are not the SAM's.
    EXPECT_EQ(send(m, 'I', '0', "30"), "N43");
    const std::string challenge = dataOf(send(m, 'I', 'I', "0084000008"));
    EXPECT_EQ(challenge.size(), 2u * (8 + 2));
    EXPECT_EQ(challenge.substr(challenge.size() - 4), "9000");
    EXPECT_EQ(send(m, 'I', 'I', "00A40000023F00"), "P02:6118");

    // Each SAM keeps its own supply.
    m.state.sams.slot(3).emplace(Protocol::T1, 3);
    const std::string sam3Atr = hexOf(m.state.sams.slot(3)->atr());
    run(m, {
               {'I', 'P', "32", "P02:"},
               {'I', 'H', "", "N65"},
               {'I', 0x40, "33", atStation(sam3Atr).c_str()},
               {'I', 'P', "30", "P02:"},
               {'I', 'H', "", atStation(samAtr).c_str()},
               {'I', 'A', "", "P02:"},
               {'I', 'H', "", "N65"},
               {'I', 'P', "32", "P02:"},
               {'I', 'H', "", atStation(sam3Atr).c_str()},
               // Initializing the reader cuts every SAM's supply.
               {'0', '6', "", "P02:"},
               {'I', 'H', "", "N65"},
           });
    // The chosen slot emptied under it.
    m.state.sams.slot(3).reset();
    run(m, {
               {'I', 0x40, "30", "N63"},
               {'I', 'H', "", "N63"},
               {'I', 'I', "0084000008", "N63"},
               {'I', 'A', "", "N63"},
               {'I', 'P', "30", "P02:"},
           });
}

TEST(SimContactCards, ControlInputFillsAndEmptiesSamSlots) {
    Simulator sim;
    EXPECT_EQ(lineOf(sim.control("status"), "sam: "), "sam: slot 1 chosen; 1 T=0 off");
    EXPECT_EQ(sim.control("sam 3 t1"), "SAM slot 3: T=1 SAM");
    EXPECT_EQ(sim.control("SAM 14 T0"), "SAM slot 14: T=0 SAM");
    EXPECT_EQ(lineOf(sim.control("status"), "sam: "), "sam: slot 1 chosen; 1 T=0 off, 3 T=1 off, 14 T=0 off");
    sim.withModel([](ReaderModel& m) {
        EXPECT_EQ(send(m, 'I', 'P', "32"), "P02:");
        const std::string atr = dataOf(send(m, 'I', 0x40, "33"));
        EXPECT_EQ(atr, hexOf(Sam(Protocol::T1, 3).atr()));
    });
    EXPECT_EQ(lineOf(sim.control("status"), "sam: "), "sam: slot 3 chosen; 1 T=0 off, 3 T=1 on, 14 T=0 off");
    // A SAM put in again is fresh, without supply.
    EXPECT_EQ(sim.control("sam 3 t0"), "SAM slot 3: T=0 SAM");
    sim.withModel([](ReaderModel& m) { EXPECT_EQ(send(m, 'I', 'H'), "N65"); });
    EXPECT_EQ(sim.control("sam 3 none"), "SAM slot 3 empty");
    EXPECT_EQ(sim.control("sam 1 none"), "SAM slot 1 empty");
    EXPECT_EQ(sim.control("sam 14 none"), "SAM slot 14 empty");
    EXPECT_EQ(lineOf(sim.control("status"), "sam: "), "sam: slot 3 chosen; every slot empty");
    sim.withModel([](ReaderModel& m) {
        EXPECT_EQ(send(m, 'I', 0x40, "30"), "N63");
        EXPECT_EQ(send(m, 'I', 'P', "30"), "N63");
    });
    for (const char* bad : {"sam", "sam 0 t0", "sam 15 t0", "sam 1", "sam 1 t2", "sam x t0"})
        EXPECT_EQ(sim.control(bad), "usage: sam N t0|t1|none (N: 1-14)") << bad;
}
