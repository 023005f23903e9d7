// The magnetic stripe of a card: three tracks, its coercivity and, per
// track, read and write errors the simulator can inject. The reader's read
// and write commands ask the stripe what a read of a track gives and have it
// take what a write carries; the bit image comes from magnetic_encoding.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace z60sim {

// How strong a field it takes to write a stripe (and how strong a field a
// reader's head writes with).
enum class Coercivity { Low, High };

class MagneticStripe {
public:
    static constexpr int kTracks = 3;

    MagneticStripe() = default;
    explicit MagneticStripe(std::array<std::string, kTracks> trackChars) : tracks(std::move(trackChars)) {}

    // The characters of each track (index 0 is track 1), without start and
    // end sentinels. ISO sets: track 1 0x20-0x5F, tracks 2 and 3 0x30-0x3F.
    // An empty track is blank.
    std::array<std::string, kTracks> tracks;
    // Per track, the bits a bit write put there, as upper-case hexadecimal
    // digits; while present they are what the track holds and its entry in
    // `tracks` is empty. A character write replaces them.
    std::array<std::optional<std::string>, kTracks> writtenBits;
    Coercivity coercivity = Coercivity::Low;

    // Per track, an injected read error: empty for none, else the
    // two-character code the reader reports ("20", "26", "27", "28", ...).
    std::array<std::string, kTracks> injectedErrors;
    // Per track, how many more reads the injected read error fails; 0: every
    // read until it is cleared.
    std::array<int, kTracks> injectedReadsLeft{};
    // The same for writes: the code a write of the track fails with, and how
    // many more writes it fails (0: until cleared).
    std::array<std::string, kTracks> injectedWriteErrors;
    std::array<int, kTracks> injectedWritesLeft{};

    // The error code a read of track t (1..3) gives, empty when it reads:
    // the injected error first, then "24" for a blank track (or a track
    // number the stripe does not have), then "21" for characters the track
    // cannot hold; for written bits, the fault their decoding meets
    // (decodeTrack()).
    std::string readError(int t) const;
    // The characters of track t when it reads.
    std::optional<std::string> read(int t) const;
    // The bit image of track t as hexadecimal digits, as a binary read sends
    // it, when the track reads: written bits as they were written (a binary
    // read does not decode them), else the image of the characters.
    std::optional<std::string> bitImage(int t) const;
    // The reader read track t once: an injected read error with a count
    // has one read less to fail.
    void countRead(int t);

    // A write of track t with a head writing at `field`: empty when the
    // track now holds the data, else the error code and the track keeps
    // what it held. "04" data the track cannot take (writableTrackChars(),
    // writableTrackHex()), then the injected write error (counted), then
    // "22" a field too weak for the stripe.
    std::string writeChars(int t, const std::string& chars, Coercivity field);
    std::string writeBits(int t, const std::string& hexDigits, Coercivity field);

private:
    std::string writeError(int t, Coercivity field);
};

} // namespace z60sim
