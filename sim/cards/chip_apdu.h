// What a chip at the contacts is sent and answers in the reader's APDU
// commands: the memory cards' command block (CLA INS P1 P2 P3 and the data
// bytes of a write) and the response every chip gives, data bytes followed
// by the status word SW1 SW2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace z60sim {

// Status words the chips answer.
namespace sw {
inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kWrongLength = 0x6700;        // L = 0, or P3 not the number of data bytes
inline constexpr uint16_t kWrongParameters = 0x6B00;    // P1/P2 (zone, address, range)
inline constexpr uint16_t kInsNotSupported = 0x6D00;
inline constexpr uint16_t kClaNotSupported = 0x6E00;
inline constexpr uint16_t kExecuteError = 0x6F00;       // not allowed now (password, fuse, protection)
inline constexpr uint16_t kPasswordWrong = 0x6F01;      // wrong password, tries left
inline constexpr uint16_t kPasswordLocked = 0x6F02;     // no tries left
inline constexpr uint16_t kFileNotFound = 0x6A82;
inline constexpr uint16_t kConditionsNotSatisfied = 0x6985;  // GET RESPONSE with nothing pending
inline constexpr uint16_t kMoreData = 0x6100;           // T=0: SW2 bytes wait for GET RESPONSE
inline constexpr uint16_t kWrongLe = 0x6C00;            // T=0: SW2 is the length to ask for
} // namespace sw

struct ResponseApdu {
    std::vector<uint8_t> data;
    uint8_t sw1 = 0x90, sw2 = 0x00;

    static ResponseApdu status(uint16_t word) { return {{}, uint8_t(word >> 8), uint8_t(word & 0xFF)}; }
    static ResponseApdu ok(std::vector<uint8_t> d) { return {std::move(d), 0x90, 0x00}; }
    uint16_t word() const { return uint16_t(sw1 << 8 | sw2); }
    // Data then SW1 SW2, as the reply to the reader's command carries them.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b = data;
        b.push_back(sw1);
        b.push_back(sw2);
        return b;
    }
};

// The memory cards' command block. P3 is the number of bytes to read or
// write; a write carries that many data bytes after it.
struct MemoryApdu {
    uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0, p3 = 0;
    std::vector<uint8_t> data;  // the bytes after P3

    // The block in a command's data: nullopt when it is shorter than the
    // five header bytes (the reader answers that with its own length error).
    static std::optional<MemoryApdu> parse(const std::vector<uint8_t>& bytes) {
        if (bytes.size() < 5) return std::nullopt;
        return MemoryApdu{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], {bytes.begin() + 5, bytes.end()}};
    }
};

// The checks every read or write of `size` bytes from `start` shares, in
// this order: the start inside the memory (6B00), P3 not 0 and the data
// count (P3 bytes for a write, none for a read) (6700), the last byte
// inside (6B00). nullopt when the block passes them.
inline std::optional<ResponseApdu> rangeRefusal(const MemoryApdu& a, size_t start, size_t size, bool write) {
    if (start >= size) return ResponseApdu::status(sw::kWrongParameters);
    if (a.p3 == 0 || a.data.size() != size_t(write ? a.p3 : 0)) return ResponseApdu::status(sw::kWrongLength);
    if (start + a.p3 > size) return ResponseApdu::status(sw::kWrongParameters);
    return std::nullopt;
}

} // namespace z60sim
