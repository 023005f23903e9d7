#include "cards/magnetic_stripe.h"

#include "cards/magnetic_encoding.h"

namespace z60sim {

namespace {

bool validTrack(int t) { return t >= 1 && t <= MagneticStripe::kTracks; }

} // namespace

std::string MagneticStripe::readError(int t) const {
    if (!validTrack(t)) return "24";
    const std::string& injected = injectedErrors[size_t(t - 1)];
    if (!injected.empty()) return injected.substr(0, 2);
    const std::string& chars = tracks[size_t(t - 1)];
    if (chars.empty()) return "24";
    if (!validTrackChars(t, chars)) return "21";
    return {};
}

std::optional<std::string> MagneticStripe::read(int t) const {
    if (!readError(t).empty()) return std::nullopt;
    return tracks[size_t(t - 1)];
}

std::optional<std::string> MagneticStripe::bitImage(int t) const {
    if (!readError(t).empty()) return std::nullopt;
    return trackHexDigits(t, tracks[size_t(t - 1)]);
}

} // namespace z60sim
