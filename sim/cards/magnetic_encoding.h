// The bit image of a magnetic track as the reader sends it in a binary read:
// start sentinel, the characters, end sentinel and the longitudinal check
// character, each character least significant bit first followed by its odd
// parity bit (ISO: track 1 six data bits, characters 0x20-0x5F; tracks 2
// and 3 four data bits, characters 0x30-0x3F). The bits go out as
// hexadecimal digits, the first bit being the most significant bit of the
// first digit, with '0' bits filling the last digit.
#pragma once

#include <optional>
#include <string>

namespace z60sim {

// Track 1..3. Characters outside the track's set are refused (nullopt).
std::optional<std::string> encodeTrackBits(int track, const std::string& chars);
// Bits as '0'/'1' characters -> upper-case hexadecimal digits.
std::string bitsToHex(const std::string& bits);
// Both steps; nullopt for characters outside the track's set.
std::optional<std::string> trackHexDigits(int track, const std::string& chars);
// The characters between the sentinels, when the sentinels, every parity
// bit and the check character are right; nullopt otherwise.
std::optional<std::string> decodeTrackBits(int track, const std::string& bits);
// Whether every character belongs to the track's set.
bool validTrackChars(int track, const std::string& chars);

} // namespace z60sim
