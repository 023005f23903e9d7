// The magnetic stripe of a card: three tracks of characters and, per track,
// a read error the simulator can inject. The reader's read commands ask the
// stripe what a read of a track gives; the bit image comes from
// magnetic_encoding.h.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace z60sim {

class MagneticStripe {
public:
    static constexpr int kTracks = 3;

    MagneticStripe() = default;
    explicit MagneticStripe(std::array<std::string, kTracks> trackChars) : tracks(std::move(trackChars)) {}

    // The characters of each track (index 0 is track 1), without start and
    // end sentinels. ISO sets: track 1 0x20-0x5F, tracks 2 and 3 0x30-0x3F.
    // An empty track is blank.
    std::array<std::string, kTracks> tracks;
    // Per track, an injected read error: empty for none, else the
    // two-character code the reader reports ("20", "26", "27", "28", ...).
    std::array<std::string, kTracks> injectedErrors;

    // The error code a read of track t (1..3) gives, empty when it reads:
    // the injected error first, then "24" for a blank track (or a track
    // number the stripe does not have), then "21" for characters the track
    // cannot hold.
    std::string readError(int t) const;
    // The characters of track t when it reads.
    std::optional<std::string> read(int t) const;
    // The bit image of track t as hexadecimal digits, as a binary read sends
    // it, when the track reads.
    std::optional<std::string> bitImage(int t) const;
};

} // namespace z60sim
