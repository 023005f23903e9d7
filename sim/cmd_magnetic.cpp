// Magnetic stripe commands. Reads: character read C V <selector>, binary
// read of one track C 6 Q/R/S, clear magnetic buffer C 6 6. Writes: write
// mode C 7 0, track writes in characters C 7 6/7/8 and in bits C 7 Q/R/S,
// write result query C 7 9. What a track gives and takes is the card's
// stripe's business (cards/magnetic_stripe.h); the write mode and the write
// results are the reader's (ReaderState::writer).
#include "cards/magnetic_encoding.h"
#include "mechanics.h"
#include "reader_model.h"

#include <string>
#include <vector>

namespace z60sim {

namespace {

// Codes of the reader's negative replies used here.
constexpr char kNoCard[] = "02";    // command execution is impossible: no card to read
constexpr char kNoStripe[] = "24";  // no encode and/or no magnetic stripe
constexpr char kParameter[] = "01";   // parameter is not correct
constexpr char kBadData[] = "04";     // command data error
constexpr char kWriteError[] = "22";  // write error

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
    MagneticStripe& stripe = *r.state.card.stripe;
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
        stripe.countRead(tracks[i]);
    }
    if (firstError.empty()) return ReplyBody::ok(c, std::move(data), '0', '2');
    ReplyBody reply = ReplyBody::negative(c, firstError.c_str());
    reply.data = std::move(data);
    return reply;
}

ReplyBody binaryRead(ReaderModel& r, const CommandBody& c, int track) {
    if (const char* code = unreadable(r.state)) return ReplyBody::negative(c, code);
    MagneticStripe& stripe = *r.state.card.stripe;
    const auto hex = stripe.bitImage(track);
    const std::string err = hex ? std::string() : stripe.readError(track);
    stripe.countRead(track);
    if (!hex) return ReplyBody::negative(c, err.c_str());
    return ReplyBody::ok(c, std::vector<uint8_t>(hex->begin(), hex->end()), '0', '2');
}

ReplyBody positive(const ReaderModel& r, const CommandBody& c, const std::string& data = {}) {
    return ReplyBody::ok(c, std::vector<uint8_t>(data.begin(), data.end()), '0', positionCode(r.state.position));
}

// C 7 0 <mode> '0'.
ReplyBody writeMode(ReaderModel& r, const CommandBody& c) {
    const auto& d = c.data;
    if (d.size() != 2 || d[0] < '0' || d[0] > '2' || d[1] != '0') return ReplyBody::negative(c, kParameter);
    r.state.writer.mode = WriteMode(d[0]);
    return positive(r, c);
}

// The field the head writes the stripe with under the write mode.
Coercivity headField(WriteMode mode, const MagneticStripe& stripe) {
    switch (mode) {
    case WriteMode::LowCo: return Coercivity::Low;
    case WriteMode::HighCo: return Coercivity::High;
    case WriteMode::Automatic: break;
    }
    return stripe.coercivity;
}

enum class WriteKind { Chars, Bits };

// C 7 6/7/8 <characters> and C 7 Q/R/S <hexadecimal digits>. Every write
// leaves its outcome for the write result query, failures included.
ReplyBody writeTrack(ReaderModel& r, const CommandBody& c, int track, WriteKind kind) {
    ReaderState& s = r.state;
    const std::string data(c.data.begin(), c.data.end());
    const bool fits = kind == WriteKind::Chars ? writableTrackChars(track, data) : writableTrackHex(track, data);
    std::string code;
    if (!fits) code = kBadData;
    else if (!cardReadable(s)) code = kNoCard;
    else if (!s.card.stripe) code = kWriteError;
    else {
        MagneticStripe& stripe = *s.card.stripe;
        const Coercivity field = headField(s.writer.mode, stripe);
        code = kind == WriteKind::Chars ? stripe.writeChars(track, data, field) : stripe.writeBits(track, data, field);
    }
    s.writer.results.record(track, code);
    if (!code.empty()) return ReplyBody::negative(c, code.c_str());
    return positive(r, c);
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

    m.registerCommand('7', '0', writeMode);
    const struct {
        uint8_t pm;
        int track;
        WriteKind kind;
    } writes[] = {{'6', 1, WriteKind::Chars}, {'7', 2, WriteKind::Chars}, {'8', 3, WriteKind::Chars},
                  {'Q', 1, WriteKind::Bits},  {'R', 2, WriteKind::Bits},  {'S', 3, WriteKind::Bits}};
    for (const auto& w : writes)
        m.registerCommand('7', w.pm, [t = w.track, k = w.kind](ReaderModel& r, const CommandBody& c) {
            return writeTrack(r, c, t, k);
        });
    m.registerCommand('7', '9', [](ReaderModel& r, const CommandBody& c) {
        return positive(r, c, r.state.writer.results.report());
    });

    // Commands the program sends without reading their replies.
    for (uint8_t pm : {uint8_t('9'), uint8_t(':'), uint8_t(';'), uint8_t('5')})
        m.registerCommand('6', pm, [](ReaderModel&, const CommandBody& c) { return ReplyBody::ok(c); });
}

} // namespace z60sim
