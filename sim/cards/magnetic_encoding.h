// The bit image of a magnetic track as the reader sends it in a binary read:
// start sentinel, the characters, end sentinel and the longitudinal check
// character, each character least significant bit first followed by its odd
// parity bit (ISO: track 1 six data bits, characters 0x20-0x5F; tracks 2
// and 3 four data bits, characters 0x30-0x3F). The bits go out as
// hexadecimal digits, the first bit being the most significant bit of the
// first digit, with '0' bits filling the last digit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace z60sim {

// Track 1..3. Characters outside the track's set are refused (nullopt).
std::optional<std::string> encodeTrackBits(int track, const std::string& chars);
// Bits as '0'/'1' characters -> upper-case hexadecimal digits.
std::string bitsToHex(const std::string& bits);
// Both steps; nullopt for characters outside the track's set.
std::optional<std::string> trackHexDigits(int track, const std::string& chars);
// Hexadecimal digits (either case) -> bits as '0'/'1' characters, the first
// bit being the most significant bit of the first digit; nullopt when a
// character is not a hexadecimal digit.
std::optional<std::string> hexToBits(const std::string& hex);

// What a character read makes of a track's bits: the characters between the
// sentinels, or the reader's error code for the first fault met. Leading '0'
// bits are skipped (the blank run before the start sentinel); bits after the
// check character are ignored.
struct TrackDecode {
    std::string chars;
    std::string error;  // "" when the track decodes
};
// Faults in the order they are met: "24" no '1' bit at all (blank), "26" the
// first character is not the start sentinel, "20" a character with a wrong
// parity bit, "27" the bits end before an end sentinel, "28" the check
// character is missing or does not match, "23" nothing between the sentinels.
TrackDecode decodeTrack(int track, const std::string& bits);
// The characters between the sentinels when the track decodes; nullopt otherwise.
std::optional<std::string> decodeTrackBits(int track, const std::string& bits);
// Whether every character belongs to the track's set.
bool validTrackChars(int track, const std::string& chars);

// What a write of track 1..3 takes: at most 76 / 37 / 104 characters of the
// track's set, or at most 139 / 50 / 134 hexadecimal digits (553 / 200 / 535
// bits). 0 for a track number the stripe does not have.
size_t maxTrackChars(int track);
size_t maxTrackHexDigits(int track);
// Whether data of a character write (or of a bit write) fits the track: not
// empty, not too long, every character in the track's set (every character
// a hexadecimal digit).
bool writableTrackChars(int track, const std::string& chars);
bool writableTrackHex(int track, const std::string& hex);

} // namespace z60sim
