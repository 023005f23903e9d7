// The simulated reader: its state and the command handlers that act on it.
// Links (serial pseudo-terminal, HID socket) turn frames into calls of
// ReaderModel::process() and back. Handlers for each area of the command set
// live in their own files (cmd_*.cpp) and register themselves in
// registerAllCommands().
#pragma once

#include "reader_state.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace z60sim {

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

    ReaderModel();  // registers every known command; the demonstration card is inside

    // A handler for one command: code cm with parameter pm.
    void registerCommand(uint8_t cm, uint8_t pm, Handler h);
    // A handler for a whole command code that looks at the parameter itself.
    // It answers the parameters of cm that have no handler of their own.
    // Registering the same pair or code again replaces its handler.
    void registerCommand(uint8_t cm, Handler h);

    // Processes one command ('C', CM, PM, data) and returns the reply body.
    // A code nobody handles gets the negative reply "00" (undefined command);
    // a known code with a parameter nobody handles gets "01" (parameter error).
    std::vector<uint8_t> process(const std::vector<uint8_t>& frameBody);
    ReplyBody process(const CommandBody& cmd);

    ReaderState state;

    // Card handling for the control input and tests.
    // With no card in the reader or waiting at its front, the card goes to
    // the entrance when the entry mode lets it in, else it waits outside the
    // gate; otherwise nothing changes. The gate is the simulator's choice: a
    // card waiting outside it comes to the entrance once the host sets an
    // entry mode that lets it in (the operator's push or the reader's
    // retrieve then takes it in, as for a card offered then), and until then
    // only the reader's retrieve takes it in.
    void insertCard(const Card& card);
    // The operator pushes the card at the entrance into the reader: it goes
    // inside (true) when the entry mode admits it; otherwise, or with no card
    // at the entrance, nothing changes.
    bool pushCard();
    // Takes the card out of the reader wherever it is in it, or away from
    // outside its gate; a captured card stays in the bin.
    void removeCard();
    static Card demoMagCard();

    // Every command body processed, oldest first (for tests that assert frames).
    // Keeps the most recent commands (a few thousand).
    std::vector<std::vector<uint8_t>> log;
    // Appends to log without processing (commands a fault swallowed).
    void recordCommand(const std::vector<uint8_t>& frameBody);
    // How many commands of code cm and parameter pm the model has answered
    // since it was made. Emptying the log leaves it, so that a run that
    // empties the log as it goes can still compare what it counted with
    // what the reader served.
    long answered(uint8_t cm, uint8_t pm) const;

private:
    std::map<std::pair<uint8_t, uint8_t>, long> answered_;
    std::map<std::pair<uint8_t, uint8_t>, Handler> commands_;
    std::map<uint8_t, Handler> codes_;
};

// One function per command area; each is defined in that area's file.
void registerAllCommands(ReaderModel& m);   // calls each area's register function

} // namespace z60sim
