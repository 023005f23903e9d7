#include "cards/magnetic_encoding.h"

namespace z60sim {

namespace {

struct TrackFormat {
    int dataBits;
    char base;   // character of code 0
    char ss, es;
};

std::optional<TrackFormat> formatOf(int track) {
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
    bits.push_back(ones % 2 == 0 ? '1' : '0');  // odd parity
}

} // namespace

bool validTrackChars(int track, const std::string& chars) {
    auto f = formatOf(track);
    if (!f) return false;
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
    appendCode(bits, lrc, f->dataBits);
    return bits;
}

std::string bitsToHex(const std::string& bits) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < bits.size(); i += 4) {
        unsigned v = 0;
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

std::optional<std::string> decodeTrackBits(int track, const std::string& bits) {
    auto f = formatOf(track);
    if (!f) return std::nullopt;
    const size_t width = size_t(f->dataBits) + 1;
    auto codeAt = [&](size_t pos) -> std::optional<unsigned> {
        if (pos + width > bits.size()) return std::nullopt;
        unsigned code = 0;
        int ones = 0;
        for (size_t i = 0; i < width; ++i) {
            const bool b = bits[pos + i] == '1';
            ones += b;
            if (i < size_t(f->dataBits) && b) code |= 1u << i;
        }
        if (ones % 2 == 0) return std::nullopt;
        return code;
    };
    const unsigned ssCode = unsigned(f->ss - f->base), esCode = unsigned(f->es - f->base);
    auto ss = codeAt(0);
    if (!ss || *ss != ssCode) return std::nullopt;
    unsigned lrc = *ss;
    std::string out;
    for (size_t pos = width;; pos += width) {
        auto code = codeAt(pos);
        if (!code) return std::nullopt;
        lrc ^= *code;
        if (*code == esCode) {
            auto check = codeAt(pos + width);
            if (!check || *check != lrc) return std::nullopt;
            return out;
        }
        out.push_back(char(f->base + int(*code)));
    }
}

} // namespace z60sim
