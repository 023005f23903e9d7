/*
 * Turns track characters into the stripe's bit image and back, and sets the limits for writes.
 * encodeTrackBits shifts each character down by its track's base to get a code, writes it with
 * appendCode, and keeps a running XOR that becomes the check character. bitsToHex and hexToBits
 * convert between that '0'/'1' string and hexadecimal digits. decodeTrack walks the same
 * fixed-width codes, starting at the first '1' bit, and stops at the first fault.
 */
#include "cards/magnetic_encoding.h"

#include <utility>

namespace z60sim {

namespace {

struct TrackFormat {
    int dataBits;
    char base;   // character of code 0
    char ss, es;
};

std::optional<TrackFormat> formatOf(int track) {
    // The sentinels are codes 05h and 1Fh on track 1 and 0Bh and 0Fh on tracks 2 and 3. Both start
    // codes are odd, so the bit sent first is a '1'.
    if (track == 1) return TrackFormat{6, 0x20, '%', '?'};
    if (track == 2 || track == 3) return TrackFormat{4, 0x30, ';', '?'};
    return std::nullopt;
}

void appendCode(std::string& bits, unsigned code, int dataBits) {
    int ones = 0;
    for (int i = 0; i < dataBits; ++i) {
        const bool b = (code >> i) & 1u;
        ones += b;
        bits.push_back(b ? '1' : '0');
    }
    // For example, ';' on track 2 is code 0Bh, written 1101, with three ones, so its parity bit is
    // 0 and it becomes 11010.
    bits.push_back(ones % 2 == 0 ? '1' : '0');  // odd parity
}

} // namespace

bool validTrackChars(int track, const std::string& chars) {
    auto f = formatOf(track);
    if (!f) return false;
    // top is one past the last code: 60h on track 1, 40h on tracks 2 and 3. An empty string
    // passes.
    const int top = f->base + (1 << f->dataBits);
    for (unsigned char c : chars)
        if (c < unsigned(f->base) || int(c) >= top) return false;
    return true;
}

std::optional<std::string> encodeTrackBits(int track, const std::string& chars) {
    auto f = formatOf(track);
    if (!f || !validTrackChars(track, chars)) return std::nullopt;
    std::string bits;
    unsigned lrc = 0;
    auto put = [&](char c) {
        const unsigned code = unsigned(static_cast<unsigned char>(c) - static_cast<unsigned char>(f->base));
        lrc ^= code;
        appendCode(bits, code, f->dataBits);
    };
    put(f->ss);
    for (char c : chars) put(c);
    put(f->es);
    // The check character covers both sentinels and gets its own parity bit. For example, track 2
    // "1" XORs 0Bh, 01h and 0Fh to 05h, which gives 11010 10000 11111 10101, or D43F5 in hex.
    appendCode(bits, lrc, f->dataBits);
    return bits;
}

std::string bitsToHex(const std::string& bits) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < bits.size(); i += 4) {
        unsigned v = 0;
        // Bits missing from the last group count as 0, so the five bits 10101 become A8.
        for (size_t j = 0; j < 4; ++j) v = (v << 1) | (i + j < bits.size() && bits[i + j] == '1' ? 1u : 0u);
        hex.push_back(digits[v]);
    }
    return hex;
}

std::optional<std::string> trackHexDigits(int track, const std::string& chars) {
    auto bits = encodeTrackBits(track, chars);
    if (!bits) return std::nullopt;
    return bitsToHex(*bits);
}

std::optional<std::string> hexToBits(const std::string& hex) {
    std::string bits;
    bits.reserve(hex.size() * 4);
    for (char h : hex) {
        unsigned v;
        if (h >= '0' && h <= '9') v = unsigned(h - '0');
        else if (h >= 'A' && h <= 'F') v = unsigned(h - 'A' + 10);
        else if (h >= 'a' && h <= 'f') v = unsigned(h - 'a' + 10);
        else return std::nullopt;
        for (int i = 3; i >= 0; --i) bits.push_back((v >> i) & 1u ? '1' : '0');
    }
    return bits;
}

TrackDecode decodeTrack(int track, const std::string& bits) {
    auto f = formatOf(track);
    // An unknown track number gets the same "24" as a blank track.
    if (!f) return {{}, "24"};
    const size_t width = size_t(f->dataBits) + 1;
    struct Code {
        unsigned value = 0;
        bool complete = false;  // all its bits are there
        bool parityOk = false;
    };
    auto codeAt = [&](size_t pos) {
        Code c;
        if (pos + width > bits.size()) return c;
        c.complete = true;
        int ones = 0;
        for (size_t i = 0; i < width; ++i) {
            const bool b = bits[pos + i] == '1';
            ones += b;
            if (i < size_t(f->dataBits) && b) c.value |= 1u << i;
        }
        // The parity bit is counted in the width, so a right code has an odd number of ones across
        // all its bits.
        c.parityOk = ones % 2 == 1;
        return c;
    };
    const size_t first = bits.find('1');
    if (first == std::string::npos) return {{}, "24"};
    const unsigned ssCode = unsigned(f->ss - f->base), esCode = unsigned(f->es - f->base);
    const Code ss = codeAt(first);
    if (!ss.complete || !ss.parityOk || ss.value != ssCode) return {{}, "26"};
    unsigned lrc = ss.value;
    std::string out;
    for (size_t pos = first + width;; pos += width) {
        const Code code = codeAt(pos);
        if (!code.complete) return {{}, "27"};
        if (!code.parityOk) return {{}, "20"};
        lrc ^= code.value;
        // The end sentinel is folded into lrc before the check character is compared, as the
        // encoder does. An empty track reports "23" only after its check character matches.
        if (code.value == esCode) {
            const Code check = codeAt(pos + width);
            if (!check.complete || !check.parityOk || check.value != lrc) return {{}, "28"};
            if (out.empty()) return {{}, "23"};
            return {out, {}};
        }
        out.push_back(char(f->base + int(code.value)));
    }
}

std::optional<std::string> decodeTrackBits(int track, const std::string& bits) {
    TrackDecode d = decodeTrack(track, bits);
    if (!d.error.empty()) return std::nullopt;
    return std::move(d.chars);
}

size_t maxTrackChars(int track) {
    switch (track) {
    // Each limit plus the two sentinels and the check character gives the bit image: (76+3)×7 =
    // 553, (37+3)×5 = 200 and (104+3)×5 = 535 bits.
    case 1: return 76;
    case 2: return 37;
    case 3: return 104;
    default: return 0;
    }
}

size_t maxTrackHexDigits(int track) {
    switch (track) {
    // These are those bit counts rounded up to whole digits: 553/4 gives 139, 200/4 gives 50, and
    // 535/4 gives 134.
    case 1: return 139;
    case 2: return 50;
    case 3: return 134;
    default: return 0;
    }
}

bool writableTrackChars(int track, const std::string& chars) {
    return !chars.empty() && chars.size() <= maxTrackChars(track) && validTrackChars(track, chars);
}

bool writableTrackHex(int track, const std::string& hex) {
    // Only the digits are checked; the bits need not decode as a track.
    return !hex.empty() && hex.size() <= maxTrackHexDigits(track) && hexToBits(hex).has_value();
}

} // namespace z60sim
