// Reader model: command registry, dispatch and card handling.
#include "reader_model.h"

#include "mechanics.h"

namespace z60sim {

namespace {
// The command log keeps the most recent commands only, so that long soaks
// against the simulator keep a flat memory profile.
constexpr size_t kLogKeep = 4096;
} // namespace

// Lays out the header and then the data; on a negative reply st1 and st0 hold the two code
// characters, so code "01" for CM 'A', PM '0' gives 'N' 'A' '0' '0' '1'.
std::vector<uint8_t> ReplyBody::bytes() const {
    std::vector<uint8_t> b;
    b.reserve(5 + data.size());
    b.push_back(positive ? 'P' : 'N');
    b.push_back(cm);
    b.push_back(pm);
    b.push_back(st1);
    b.push_back(st0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// CM and PM are copied from the command, so every reply echoes what it answers.
ReplyBody ReplyBody::ok(const CommandBody& c, std::vector<uint8_t> data, uint8_t st1, uint8_t st0) {
    ReplyBody r;
    r.positive = true;
    r.cm = c.cm;
    r.pm = c.pm;
    r.st1 = st1;
    r.st0 = st0;
    r.data = std::move(data);
    return r;
}

// Only the first two characters of code are read; the data stays empty.
ReplyBody ReplyBody::negative(const CommandBody& c, const char code[2]) {
    ReplyBody r;
    r.positive = false;
    r.cm = c.cm;
    r.pm = c.pm;
    r.st1 = static_cast<uint8_t>(code[0]);
    r.st0 = static_cast<uint8_t>(code[1]);
    return r;
}

// The demonstration card is placed inside directly, so neither the entry mode nor moveCard's
// counters are involved.
ReaderModel::ReaderModel() {
    registerAllCommands(*this);
    state.card = demoMagCard();
    state.position = CardPosition::Inside;
}

void ReaderModel::registerCommand(uint8_t cm, uint8_t pm, Handler h) { commands_[{cm, pm}] = std::move(h); }

void ReaderModel::registerCommand(uint8_t cm, Handler h) { codes_[cm] = std::move(h); }

// The log is trimmed only when it reaches 8192 entries, back to the newest 4096, so the erase cost
// is spread over many calls; after the trim and this push the log holds 4097 entries.
void ReaderModel::recordCommand(const std::vector<uint8_t>& frameBody) {
    if (log.size() >= 2 * kLogKeep) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - kLogKeep));
    log.push_back(frameBody);
}

// A body shorter than three bytes or not starting with 'C' is still logged, with CM and PM taken
// where present, but gets "00" without reaching the counting overload.
std::vector<uint8_t> ReaderModel::process(const std::vector<uint8_t>& frameBody) {
    recordCommand(frameBody);
    CommandBody c;
    if (frameBody.size() >= 2) c.cm = frameBody[1];
    if (frameBody.size() >= 3) c.pm = frameBody[2];
    if (frameBody.size() < 3 || frameBody[0] != 'C') return ReplyBody::negative(c, "00").bytes();
    c.data.assign(frameBody.begin() + 3, frameBody.end());
    return process(c).bytes();
}

long ReaderModel::answered(uint8_t cm, uint8_t pm) const {
    const auto it = answered_.find({cm, pm});
    return it == answered_.end() ? 0 : it->second;
}

// Every pair is counted, handled or not; lower_bound on (cm, 0) finds the first registered pair of
// this code, if there is one.
ReplyBody ReaderModel::process(const CommandBody& cmd) {
    ++answered_[{cmd.cm, cmd.pm}];
    if (auto it = commands_.find({cmd.cm, cmd.pm}); it != commands_.end()) return it->second(*this, cmd);
    if (auto it = codes_.find(cmd.cm); it != codes_.end()) return it->second(*this, cmd);
    const auto known = commands_.lower_bound({cmd.cm, 0});
    if (known != commands_.end() && known->first.first == cmd.cm) return ReplyBody::negative(cmd, "01");
    return ReplyBody::negative(cmd, "00");
}

// The new card's chip was never activated, so any activation left over is ended.
void ReaderModel::insertCard(const Card& card) {
    if (inReader(state.position) || state.position == CardPosition::Outside) return;
    state.card = card;
    state.rf.endActivation();
    // Entry prohibited: the shutter stays shut and the card waits outside it.
    state.position = cardEntryPermitted(state, card) ? CardPosition::Entrance : CardPosition::Outside;
}

// The move goes through moveCard so the life counters see it.
bool ReaderModel::pushCard() {
    if (state.position != CardPosition::Entrance || !cardEntryPermitted(state, state.card)) return false;
    moveCard(state, CardPosition::Inside);
    return true;
}

// Contacts are released before the card is cleared so that its chip is powered off.
void ReaderModel::removeCard() {
    if (!inReader(state.position) && state.position != CardPosition::Outside) return;
    releaseContacts(state);
    state.rf.endActivation();
    state.position = CardPosition::None;
    state.card = Card{};
}

Card ReaderModel::demoMagCard() {
    Card c;
    c.kind = CardKind::MagStripe;
    c.stripe = MagneticStripe({"B6222600000000001^TEST/CARD^2512101", "6222600000000001=2512101",
                               "996222600000000001=1561560000000000000003000000114000000=2512101"});
    return c;
}

} // namespace z60sim
