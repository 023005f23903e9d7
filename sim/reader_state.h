// The state of the simulated reader itself, one typed part per area: where
// the card is, how cards may enter, the anti-fishing pin, the LEDs, the
// counters, the magnetic write side, the reader's identity and its fitted
// hardware, the IC contacts, the SAM slots, the RF station, the EEPROM
// parameters. The card and its chips are in cards/.
#pragma once

#include "cards/card.h"
#include "cards/mifare_classic.h"
#include "cards/sam.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace z60sim {

// Where the card is.
enum class CardPosition {
    None,       // no card in the reader
    Outside,    // offered while the entry mode kept it out: held outside the gate, not in the reader
    Entrance,   // at the entrance (front, held by the shutter area)
    Inside,     // inside the reader (magnetic head area)
    IcStation,  // at the IC contact station
    RfStation,  // at the RF station
    Rear,       // pushed out at the rear
    Captured,   // in the capture bin
};

// Whether a card at p is in the reader (a captured card is in the bin, not in the reader).
inline bool inReader(CardPosition p) {
    return p == CardPosition::Entrance || p == CardPosition::Inside || p == CardPosition::IcStation ||
           p == CardPosition::RfStation || p == CardPosition::Rear;
}

// Which cards may enter from the front; the value is the command's parameter.
enum class EntryMode : uint8_t {
    All = '0',      // every card
    None = '1',     // front entry prohibited
    MagOnly = '2',  // magnetic cards only
    IcOnly = '3',   // IC cards only
};

struct EntrySettings {
    EntryMode front = EntryMode::All;
    bool rear = false;    // entry from the rear permitted
    bool jitter = false;  // vibrating card insertion
};

// The anti-fishing pin at the card slot.
struct AntiFishingPin {
    bool fitted = true;      // the pin module is fitted
    bool automatic = false;  // the reader works the pin by itself (in while a card is inside)
    bool inserted = false;   // the pin's state when worked on command
};

struct Counters {
    // Life counters, indexed as the command selects them: gate openings,
    // passes over the magnetic head, IC operations.
    std::array<uint32_t, 3> life{{0, 0, 0}};
    uint32_t captured = 0;  // cards captured (two decimal digits on the wire)
};

struct Identity {
    std::string serial = "Z60SIM000001";
    std::string cryptoVersion = "GM-SM4-V1.00";
    // Version texts by the version command's parameter.
    std::map<uint8_t, std::string> versions{
        {'1', "Z60-V3.20"},    {'2', "EMV2000-V4.3"}, {'3', "EMV-AP-0123"}, {'4', "GIECB-V2.1"},
        {'5', "IFM-EMV-0456"}, {'6', "ICC7816-V1.5"}, {'A', "MEM-V1.1"},    {'B', "MF-V2.2"},
    };
    // The configuration bytes: model, interfaces, card functions, shutter, SAM slots.
    std::array<uint8_t, 10> config{{'Z', '6', '0', '1', 'H', 'R', 'H', 'E', '2', '0'}};
};

// The coercivity the reader's head writes with; the value is the data of the
// write mode command.
enum class WriteMode : uint8_t {
    LowCo = '0',
    HighCo = '1',
    Automatic = '2',  // as strong as the card in the reader needs
};

// The outcome of the last magnetic writes, per track, as the write result
// query reports it: 'P' and "00" written, 'N' and the error code, 'X' and
// "00" not written since the last report.
class TrackWriteResults {
public:
    // A write of track t (1..3) gave `code` ("" when written). The first
    // write after a report starts a fresh set: the other tracks 'X' "00".
    void record(int t, const std::string& code) {
        if (t < 1 || t > int(sections_.size())) return;
        if (reported_) sections_.fill("X00");
        reported_ = false;
        sections_[size_t(t - 1)] = code.empty() ? "P00" : "N" + code.substr(0, 2);
    }
    // The three sections, track 1 first, joined by '~' ("P00~N22~X00").
    std::string report() {
        reported_ = true;
        return sections_[0] + "~" + sections_[1] + "~" + sections_[2];
    }

private:
    std::array<std::string, 3> sections_{{"X00", "X00", "X00"}};
    bool reported_ = false;
};

struct MagneticWriter {
    WriteMode mode = WriteMode::LowCo;
    TrackWriteResults results;
};

// What is fitted and how it is set.
struct Hardware {
    uint8_t shutterType = 0x0E;           // 0 none, 0x0D 'D', 0x0E 'E', 0x0F 'F'
    uint8_t preHeadMode = 3;              // reported in bits 3-2 of the detailed status byte Se3
    std::string supply = "+12050+05010";  // the supply voltages as the reader reports them
};

// The IC contact station: whether its contacts rest on the card there.
struct ContactStation {
    bool engaged = false;
};

// The 32-byte parameter block of the reader's EEPROM. A write changes the
// stored image; the reader works with the image as of its last initialize.
struct EepromParameters {
    static constexpr size_t kSize = 32;
    using Image = std::array<uint8_t, kSize>;
    // Reader structure 'M', software "V30", IC+RF 'E', RS232 'R', high-co 'H',
    // shutter 'E', 2 SAMs, gate 5 s, long cards checked, stop in front of the
    // head '2', no trembled input, a steal hook working on command, decoder
    // TZ900 '2', read/write/write-read tolerance 3, 3, 1; bytes 19-30 '0';
    // byte 31 the light-sensor threshold 50 (32h).
    static constexpr Image kFactory{{'M', 'V', '3', '0', 'E', 'R', 'H', 'E', '2', '5', '1', '2', '0', '1', '0', '2',
                                     '3', '3', '1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 0x32}};
    Image stored = kFactory;
    Image active = kFactory;
    // Test knob: how many data bytes the next read answers (fewer or more than
    // kSize); spent by that read.
    std::optional<size_t> nextReadLength;
};

// The protocol under which the RF station activated the chip in its field
// (the letter the activation answers with).
enum class RfProtocol : uint8_t { TypeA = 'A', TypeB = 'B', Mifare = 'M' };

// Mifare keys by key type and sector (0-39).
using MifareKeyTable = std::map<std::pair<MifareKeyType, int>, MifareKey>;

// The reader's RF module: the Mifare keys loaded into it ('Z' '3' 'L') and
// the keys stored in its EEPROM key store (93h '3' D0, read back by 21), both
// per key type and sector 0-39 and kept across cards, activations and
// deactivations; the activation of the chip in the field, the sector checked
// on it, and an injected status for the next 'Z' card operations.
struct RfStation {
    static constexpr int kKeySectors = 40;
    struct CheckedSector {
        int sector = 0;
        MifareKeyType keyType = MifareKeyType::A;
    };

    MifareKeyTable keys;
    MifareKeyTable storedKeys;
    std::optional<RfProtocol> activated;  // the chip of the card in the reader is activated
    std::optional<CheckedSector> checked;
    uint8_t glitchStatus = 0;
    int glitchesLeft = 0;  // card operations still answered with glitchStatus

    // The activation ends (deactivation, a new activation, the card leaves
    // the reader): no chip is activated and no sector checked.
    void endActivation() {
        activated.reset();
        checked.reset();
    }
};

struct ReaderState {
    CardPosition position = CardPosition::None;
    Card card;
    EntrySettings entry;
    AntiFishingPin pin;
    std::array<uint8_t, 2> leds{{'0', '0'}};  // red, green: '0' off, '1' on, '2' flashing
    Counters counters;
    MagneticWriter writer;
    ContactStation contact;
    SamSlots sams;  // slot 1 with a T=0 SAM, selected; the others empty
    RfStation rf;
    Identity identity;
    Hardware hardware;
    EepromParameters eeprom;
};

// Lifts the IC contacts; the chip they rested on loses its supply.
inline void releaseContacts(ReaderState& s) {
    if (s.contact.engaged && s.card.contact) s.card.contact->powerOff();
    s.contact.engaged = false;
}

} // namespace z60sim
