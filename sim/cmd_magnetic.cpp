// Magnetic stripe read commands: character read C V <selector>, binary read
// of one track C 6 Q/R/S, clear magnetic buffer C 6 6. What a track gives is
// the card's stripe's business (cards/magnetic_stripe.h).
#include "reader_model.h"

#include <string>
#include <vector>

namespace z60sim {

namespace {

// Codes of the reader's negative replies used here.
constexpr char kNoCard[] = "02";    // command execution is impossible: no card to read
constexpr char kNoStripe[] = "24";  // no encode and/or no magnetic stripe

// The card passed the head and is held inside the reader.
bool cardReadable(const ReaderState& s) {
    return s.position == CardPosition::Inside || s.position == CardPosition::IcStation ||
           s.position == CardPosition::RfStation;
}

// Tracks named by the character read's selector ('1' to '7').
std::vector<int> tracksOfSelector(uint8_t sel) {
    switch (sel) {
    case '1': return {1};
    case '2': return {2};
    case '3': return {3};
    case '4': return {1, 2};
    case '5': return {1, 3};
    case '6': return {2, 3};
    case '7': return {1, 2, 3};
    default: return {};
    }
}

// Why the card cannot be read at all (nullptr: it can).
const char* unreadable(const ReaderState& s) {
    if (!cardReadable(s)) return kNoCard;
    if (!s.card.stripe) return kNoStripe;
    return nullptr;
}

ReplyBody characterRead(ReaderModel& r, const CommandBody& c) {
    if (const char* code = unreadable(r.state)) return ReplyBody::negative(c, code);
    const MagneticStripe& stripe = *r.state.card.stripe;
    const auto tracks = tracksOfSelector(c.pm);
    std::vector<uint8_t> data;
    std::string firstError;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0) data.push_back('~');
        if (const auto chars = stripe.read(tracks[i])) {
            data.push_back('P');
            data.insert(data.end(), chars->begin(), chars->end());
        } else {
            const std::string err = stripe.readError(tracks[i]);
            if (firstError.empty()) firstError = err;
            data.push_back('N');
            data.insert(data.end(), err.begin(), err.end());
        }
    }
    if (firstError.empty()) return ReplyBody::ok(c, std::move(data), '0', '2');
    ReplyBody reply = ReplyBody::negative(c, firstError.c_str());
    reply.data = std::move(data);
    return reply;
}

ReplyBody binaryRead(ReaderModel& r, const CommandBody& c, int track) {
    if (const char* code = unreadable(r.state)) return ReplyBody::negative(c, code);
    const MagneticStripe& stripe = *r.state.card.stripe;
    const auto hex = stripe.bitImage(track);
    if (!hex) return ReplyBody::negative(c, stripe.readError(track).c_str());
    return ReplyBody::ok(c, std::vector<uint8_t>(hex->begin(), hex->end()), '0', '2');
}

} // namespace

void registerMagneticCommands(ReaderModel& m) {
    for (uint8_t sel = '1'; sel <= '7'; ++sel) m.registerCommand('V', sel, characterRead);
    const struct {
        uint8_t pm;
        int track;
    } binary[] = {{'Q', 1}, {'R', 2}, {'S', 3}};
    for (const auto& b : binary)
        m.registerCommand('6', b.pm, [t = b.track](ReaderModel& r, const CommandBody& c) { return binaryRead(r, c, t); });
    m.registerCommand('6', '6', [](ReaderModel&, const CommandBody& c) {
        return ReplyBody::ok(c);  // the magnetic buffer is empty again
    });
    // Commands the program sends without reading their replies.
    for (uint8_t pm : {uint8_t('9'), uint8_t(':'), uint8_t(';'), uint8_t('5')})
        m.registerCommand('6', pm, [](ReaderModel&, const CommandBody& c) { return ReplyBody::ok(c); });
}

} // namespace z60sim
