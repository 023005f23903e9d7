// The reader's EEPROM parameter block through ReaderModel::process: the start
// image, whole-block read and write, the refusals, the initialize that puts
// the stored block into effect, and the control input's read-length knob and
// status lines.
#include "simulator.h"
#include "station_script.h"

#include <gtest/gtest.h>

#include <string>

using namespace z60sim;

using stationtest::lineOf;
using stationtest::run;
using stationtest::send;
using stationtest::Step;

namespace {

constexpr uint8_t kEeprom = 0xA0;

// The start image as the read answers it.
const std::string kFactoryHex = "4D56333045524845323531323031303233333130303030303030303030303032";
// Another valid image, and one the reader stores although it is no valid image.
const std::string kOtherHex = "5356323049554C44303331343130303035323030303030303030303030303064";
const std::string kZeroedHex = "4D56333045524845323531323031303233333130303030303000303030303013";

std::string activeHex(ReaderModel& m) { return simtest::hexOf({m.state.eeprom.active.begin(), m.state.eeprom.active.end()}); }

} // namespace

TEST(SimEeprom, StartImageIsAValidParameterBlock) {
    ReaderModel m;
    EXPECT_EQ(send(m, kEeprom, '0', "0020"), "P02:" + kFactoryHex);
    EXPECT_EQ(activeHex(m), kFactoryHex);

    // Each parameter byte is one of its list's codes (bytes 1 to 3 the
    // software code); the editor's Load defaults differ in most of them.
    const struct {
        const char* codes;
        char loadDefault;
    } params[] = {
        {"MSAKW", 'S'}, {"V", 'V'}, {"0123456789", '2'}, {"0123456789", '0'}, {"ICMEFGHPW", 'H'}, {"RU", 'R'},
        {"RLHX", 'L'}, {"0DEF", 'D'}, {"0123456", '0'}, {"123456789", '3'}, {"01", '1'}, {"0123456", '4'},
        {"01", '1'}, {"01", '0'}, {"01", '0'}, {"012", '0'}, {"0123456789", '5'}, {"0123456789", '2'},
        {"0123456789", '0'},
    };
    const auto& image = m.state.eeprom.stored;
    int differing = 0;
    for (size_t k = 0; k < std::size(params); ++k) {
        EXPECT_NE(std::string(params[k].codes).find(char(image[k])), std::string::npos) << "byte " << k;
        differing += image[k] != uint8_t(params[k].loadDefault);
    }
    EXPECT_GE(differing, 10);
    for (size_t k = 19; k < 31; ++k) EXPECT_EQ(image[k], '0') << "byte " << k;
    EXPECT_EQ(image[31], 0x32);  // 50
}

TEST(SimEeprom, WriteStoresTheBlockAsItComesAndReadGivesItBack) {
    ReaderModel m;
    run(m, {
               {kEeprom, '1', ("0020" + kOtherHex).c_str(), "P02:"},
               {kEeprom, '0', "0020", ("P02:" + kOtherHex).c_str()},
               // Not judged: a 00h (byte 25) and a threshold of 19 are stored too.
               {kEeprom, '1', ("0020" + kZeroedHex).c_str(), "P02:"},
               {kEeprom, '0', "0020", ("P02:" + kZeroedHex).c_str()},
           });
    EXPECT_EQ(activeHex(m), kFactoryHex);  // until the next initialize
}

TEST(SimEeprom, OnlyTheWholeBlockIsReadOrWritten) {
    ReaderModel m;
    const std::string image31 = kOtherHex.substr(0, 62);
    run(m, {
               {kEeprom, '0', "", "N04"},
               {kEeprom, '0', "00", "N04"},
               {kEeprom, '0', "0120", "N04"},  // another address
               {kEeprom, '0', "0010", "N04"},  // another length
               {kEeprom, '0', "002000", "N04"},
               {kEeprom, '1', "0020", "N04"},
               {kEeprom, '1', ("0020" + image31).c_str(), "N04"},           // 31 bytes
               {kEeprom, '1', ("0020" + kOtherHex + "30").c_str(), "N04"},  // 33 bytes
               {kEeprom, '1', ("0120" + kOtherHex).c_str(), "N04"},
               {kEeprom, '1', ("001F" + image31).c_str(), "N04"},
               {kEeprom, '2', "0020", "N01"},
               {kEeprom, 'A', "0020", "N01"},
               {kEeprom, '0', "0020", ("P02:" + kFactoryHex).c_str()},  // nothing stored
           });
}

TEST(SimEeprom, InitializePutsTheStoredBlockIntoEffect) {
    const struct {
        uint8_t pm;
        const char* data;
        CardPosition after;  // from inside
    } cases[] = {
        {'0', "3332343030303030", CardPosition::Inside},  // the editor's reset "32400000": the card stays put
        {'0', "", CardPosition::Inside},
        {'4', "3332343030333030303031", CardPosition::Entrance},
        {'5', "", CardPosition::Captured},
        {'6', "", CardPosition::Inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pm);
        ReaderModel m;
        ASSERT_EQ(m.state.position, CardPosition::Inside);
        send(m, kEeprom, '1', "0020" + kOtherHex);
        EXPECT_EQ(activeHex(m), kFactoryHex);
        EXPECT_EQ(send(m, '0', c.pm, c.data).substr(0, 1), "P");
        EXPECT_EQ(activeHex(m), kOtherHex);
        EXPECT_EQ(m.state.position, c.after);
    }
}

TEST(SimEeprom, ControlKnobShortensOrLengthensTheNextRead) {
    const struct {
        const char* line;
        const char* answer;
        std::string data;  // of the next read
    } cases[] = {
        {"eeprom short 16", "the next EEPROM read answers 16 bytes", kFactoryHex.substr(0, 32)},
        {"eeprom short 0", "the next EEPROM read answers 0 bytes", ""},
        {"eeprom long 3", "the next EEPROM read answers 35 bytes", kFactoryHex + "FFFFFF"},
        {"EEPROM LONG 1", "the next EEPROM read answers 33 bytes", kFactoryHex + "FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Simulator sim;
        EXPECT_EQ(sim.control(c.line), c.answer);
        sim.withModel([&](ReaderModel& m) {
            EXPECT_EQ(send(m, kEeprom, '0', "00"), "N04");  // a refused read leaves the knob set
            EXPECT_EQ(send(m, kEeprom, '0', "0020"), "P02:" + c.data);
            EXPECT_EQ(send(m, kEeprom, '0', "0020"), "P02:" + kFactoryHex);  // spent
        });
    }

    Simulator sim;
    const std::string usage = "usage: eeprom short N|long N|normal (short: N 0-31, long: N 1-64)";
    for (const char* bad : {"eeprom", "eeprom short", "eeprom short 32", "eeprom long 0", "eeprom long 65",
                            "eeprom long x", "eeprom normal 2", "eeprom wide 3"})
        EXPECT_EQ(sim.control(bad), usage) << bad;
    EXPECT_EQ(sim.control("eeprom long 2"), "the next EEPROM read answers 34 bytes");
    EXPECT_EQ(lineOf(sim.control("status"), "eeprom next read: "), "eeprom next read: 34 bytes");
    EXPECT_EQ(sim.control("eeprom normal"), "the next EEPROM read answers 32 bytes");
    EXPECT_EQ(lineOf(sim.control("status"), "eeprom next read: "), "");
    sim.withModel([](ReaderModel& m) { EXPECT_EQ(send(m, kEeprom, '0', "0020"), "P02:" + kFactoryHex); });
}

TEST(SimEeprom, StatusShowsTheStoredAndTheActiveImage) {
    Simulator sim;
    sim.withModel([](ReaderModel& m) { send(m, kEeprom, '1', "0020" + kOtherHex); });
    const std::string status = sim.control("status");
    EXPECT_EQ(lineOf(status, "eeprom stored: "), "eeprom stored: " + kOtherHex);
    EXPECT_EQ(lineOf(status, "eeprom active: "), "eeprom active: " + kFactoryHex);
    sim.withModel([](ReaderModel& m) { send(m, '0', '0', "3332343030303030"); });
    EXPECT_EQ(lineOf(sim.control("status"), "eeprom active: "), "eeprom active: " + kOtherHex);
}
