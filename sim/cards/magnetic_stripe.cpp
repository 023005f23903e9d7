/*
 * Answers the reader's reads and writes of stripe tracks from three per-track sources: an injected
 * error, hex bits from a bit write, or characters. readError decides whether a track reads, and
 * read and bitImage consult it before handing out data. countRead and writeError count down
 * injected errors that have a count. Writes check the data first, then the injected or coercivity
 * error, and only then replace the track, so a track never holds both characters and written bits.
 */
#include "cards/magnetic_stripe.h"

#include "cards/magnetic_encoding.h"

#include <cctype>

namespace z60sim {

namespace {

bool validTrack(int t) { return t >= 1 && t <= MagneticStripe::kTracks; }

// One more operation of an injected error with a count; the last clears it.
void countInjected(std::string& code, int& left) {
    // A count of zero or less never clears, so the error fails until removed; a count of 2 fails
    // two operations and clears on the second.
    if (code.empty() || left <= 0) return;
    if (--left == 0) code.clear();
}

} // namespace

std::string MagneticStripe::readError(int t) const {
    if (!validTrack(t)) return "24";
    const size_t i = size_t(t - 1);
    const std::string& injected = injectedErrors[i];
    if (!injected.empty()) return injected.substr(0, 2);
    // Bits that hexToBits rejects are decoded as an empty bit string.
    if (writtenBits[i]) return decodeTrack(t, hexToBits(*writtenBits[i]).value_or("")).error;
    const std::string& chars = tracks[i];
    if (chars.empty()) return "24";
    if (!validTrackChars(t, chars)) return "21";
    return {};
}

std::optional<std::string> MagneticStripe::read(int t) const {
    if (!readError(t).empty()) return std::nullopt;
    const size_t i = size_t(t - 1);
    if (writtenBits[i]) return decodeTrackBits(t, hexToBits(*writtenBits[i]).value_or(""));
    return tracks[i];
}

std::optional<std::string> MagneticStripe::bitImage(int t) const {
    if (!validTrack(t)) return std::nullopt;
    const size_t i = size_t(t - 1);
    // Written bits are returned undecoded, so a decoding fault does not stop a binary read; only
    // an injected error does.
    if (!injectedErrors[i].empty()) return std::nullopt;
    if (writtenBits[i]) return writtenBits[i];
    if (!readError(t).empty()) return std::nullopt;
    return trackHexDigits(t, tracks[i]);
}

void MagneticStripe::countRead(int t) {
    if (validTrack(t)) countInjected(injectedErrors[size_t(t - 1)], injectedReadsLeft[size_t(t - 1)]);
}

std::string MagneticStripe::writeError(int t, Coercivity field) {
    const size_t i = size_t(t - 1);
    if (!injectedWriteErrors[i].empty()) {
        // The code is copied before counting, because the last counted write clears the string.
        const std::string code = injectedWriteErrors[i].substr(0, 2);
        countInjected(injectedWriteErrors[i], injectedWritesLeft[i]);
        return code;
    }
    // Only a low-field head on a high-coercivity stripe fails; a high field writes both kinds.
    if (field == Coercivity::Low && coercivity == Coercivity::High) return "22";
    return {};
}

std::string MagneticStripe::writeChars(int t, const std::string& chars, Coercivity field) {
    if (!validTrack(t) || !writableTrackChars(t, chars)) return "04";
    if (std::string err = writeError(t, field); !err.empty()) return err;
    tracks[size_t(t - 1)] = chars;
    writtenBits[size_t(t - 1)].reset();
    return {};
}

std::string MagneticStripe::writeBits(int t, const std::string& hexDigits, Coercivity field) {
    if (!validTrack(t) || !writableTrackHex(t, hexDigits)) return "04";
    if (std::string err = writeError(t, field); !err.empty()) return err;
    std::string upper = hexDigits;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Clearing the characters keeps a track from holding both characters and written bits.
    tracks[size_t(t - 1)].clear();
    writtenBits[size_t(t - 1)] = std::move(upper);
    return {};
}

} // namespace z60sim
