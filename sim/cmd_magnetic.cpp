// Magnetic stripe read commands: character read C V <selector>, binary read
// of one track C 6 Q/R/S, clear magnetic buffer C 6 6.
#include "magnetic_encoding.h"
#include "reader_model.h"

#include <string>
#include <vector>

namespace z60sim {

namespace {

// Codes of the reader's negative replies used here.
constexpr char kNoCard[] = "02";     // command execution is impossible: no card to read
constexpr char kNoStripe[] = "24";   // no encode and/or no magnetic stripe
constexpr char kBadParam[] = "01";

// The card passed the head and is held inside the reader.
bool cardReadable(const ReaderState& s) {
    return s.position == CardPosition::Inside || s.position == CardPosition::IcStation ||
           s.position == CardPosition::RfStation;
}

// The error code a read of track t (1..3) gives, empty when it reads.
std::string trackError(const Card& card, int t) {
    const std::string& injected = card.trackReadError[size_t(t - 1)];
    if (!injected.empty()) return injected.substr(0, 2);
    const std::string& chars = card.tracks[size_t(t - 1)];
    if (chars.empty()) return "24";                          // blank track
    if (!validTrackChars(t, chars)) return "21";             // characters the track cannot hold
    return {};
}

// Tracks named by the character read's selector.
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
    if (!s.card.hasMagStripe) return kNoStripe;
    return nullptr;
}

ReplyBody characterRead(ReaderModel& r, const CommandBody& c) {
    const auto tracks = tracksOfSelector(c.pm);
    if (tracks.empty()) return ReplyBody::negative(c, kBadParam);
    if (const char* code = unreadable(r.state)) return ReplyBody::negative(c, code);
    std::vector<uint8_t> data;
    std::string firstError;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0) data.push_back('~');
        const std::string err = trackError(r.state.card, tracks[i]);
        if (err.empty()) {
            data.push_back('P');
            const std::string& chars = r.state.card.tracks[size_t(tracks[i] - 1)];
            data.insert(data.end(), chars.begin(), chars.end());
        } else {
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
    const std::string err = trackError(r.state.card, track);
    if (!err.empty()) return ReplyBody::negative(c, err.c_str());
    const auto hex = trackHexDigits(track, r.state.card.tracks[size_t(track - 1)]);
    if (!hex) return ReplyBody::negative(c, "21");
    return ReplyBody::ok(c, std::vector<uint8_t>(hex->begin(), hex->end()), '0', '2');
}

} // namespace

void registerMagneticCommands(ReaderModel& m) {
    m.registerCommand('V', characterRead);
    m.registerCommand('6', [](ReaderModel& r, const CommandBody& c) {
        switch (c.pm) {
        case 'Q': return binaryRead(r, c, 1);
        case 'R': return binaryRead(r, c, 2);
        case 'S': return binaryRead(r, c, 3);
        case '6': return ReplyBody::ok(c);  // the magnetic buffer is empty again
        case '9': case ':': case ';': case '5': return ReplyBody::ok(c);
        default: return ReplyBody::negative(c, kBadParam);
        }
    });
}

} // namespace z60sim
