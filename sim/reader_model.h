// The simulated reader: its state and the command handlers that act on it.
// Links (serial pseudo-terminal, HID socket) turn frames into calls of
// ReaderModel::process() and back. Handlers for each area of the command set
// live in their own files and register themselves in registerAllCommands().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace z60sim {

// Where the card is.
enum class CardPosition {
    None,       // no card in the reader
    Entrance,   // at the entrance (front, held by the shutter area)
    Inside,     // inside the reader (magnetic head area)
    IcStation,  // at the IC contact station
    RfStation,  // at the RF station
    Rear,       // pushed out at the rear
    Captured,   // in the capture bin
};

enum class CardKind { None, MagStripe, ContactIc, Rf, Combo, Blank };

struct Card {
    CardKind kind = CardKind::None;
    bool hasMagStripe = false;
    // Magnetic tracks as characters (ISO: track 1 0x20-0x5F, tracks 2/3 0x30-0x3F).
    std::array<std::string, 3> tracks;
    // Per-track injected read error: empty = none, else the two-character
    // error code the reader reports for the track ("20", "26", "27", "28", "24", ...).
    std::array<std::string, 3> trackReadError;
};

struct ReaderState {
    CardPosition position = CardPosition::None;
    Card card;
    // Extend with the state each area needs (counters, LEDs, entry mode, ...).
    std::map<std::string, std::vector<uint8_t>> extra;  // free-form per-area state
};

struct CommandBody {
    uint8_t cm = 0;
    uint8_t pm = 0;
    std::vector<uint8_t> data;
};

// The reply body the reader sends: 'P'/'N', CM, PM, ST1, ST0, data.
struct ReplyBody {
    bool positive = true;
    uint8_t cm = 0, pm = 0;
    uint8_t st1 = '0', st0 = '0';  // after 'N': the two error-code characters
    std::vector<uint8_t> data;
    std::vector<uint8_t> bytes() const;  // the whole body
    static ReplyBody ok(const CommandBody& c, std::vector<uint8_t> data = {}, uint8_t st1 = '0', uint8_t st0 = '0');
    static ReplyBody negative(const CommandBody& c, const char code[2]);
};

class ReaderModel {
public:
    using Handler = std::function<ReplyBody(ReaderModel&, const CommandBody&)>;

    ReaderModel();  // registers every known command and loads the demonstration card

    // Commands: key is the command code; the handler looks at the parameter itself.
    void registerCommand(uint8_t cm, Handler h);

    // Processes one command ('C', CM, PM, data) and returns the reply body.
    // Unknown command codes get a negative reply "00" (undefined command).
    std::vector<uint8_t> process(const std::vector<uint8_t>& frameBody);
    ReplyBody process(const CommandBody& cmd);

    ReaderState state;

    // Card handling for the control input and tests.
    void insertCard(const Card& card);  // to the entrance (if entry permitted)
    void removeCard();                  // takes a card from the entrance / outside
    static Card demoMagCard();

    // Every command body processed, oldest first (for tests that assert frames).
    // Keeps the most recent commands (a few thousand).
    std::vector<std::vector<uint8_t>> log;
    // Appends to log without processing (commands a fault swallowed).
    void recordCommand(const std::vector<uint8_t>& frameBody);

private:
    std::map<uint8_t, Handler> handlers_;
};

// One function per command area; each is defined in that area's file.
void registerAllCommands(ReaderModel& m);   // calls each area's register function

} // namespace z60sim
