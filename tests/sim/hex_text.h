// Bytes written as unbroken hexadecimal text ("00A4" <-> 00h A4h), for the
// simulator's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

inline std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string hexOf(const std::vector<uint8_t>& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t x : b) {
        out += digits[x >> 4];
        out += digits[x & 15];
    }
    return out;
}

} // namespace simtest
