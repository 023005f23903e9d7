// What the memory-card chip models share: the block a memory-card command
// carries (CLA INS P1 P2 P3 data), the answer (data, then the status word),
// the status words, the power session and the PSC error counter.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace z60sim {

// Status words of the memory cards.
enum class StatusWord : uint16_t {
    Ok = 0x9000,
    WrongLength = 0x6700,     // P3 0, or data that P3 does not count
    WrongParameter = 0x6B00,  // bad P1/P2, or a range past the memory
    Failed = 0x6F00,          // not verified, a protected byte, a mode-2 mismatch: nothing written
    WrongPsc = 0x6F01,        // the PSC did not match; tries remain
    Locked = 0x6F02,          // no tries left: the PSC is locked for good
    WrongIns = 0x6D00,
    WrongCla = 0x6E00,
};

// The block after the command and parameter codes.
struct MemoryApdu {
    uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0, p3 = 0;
    std::vector<uint8_t> data;

    // The block from the command's data; nullopt when it is shorter than its five header bytes.
    static std::optional<MemoryApdu> parse(const std::vector<uint8_t>& bytes) {
        if (bytes.size() < 5) return std::nullopt;
        return MemoryApdu{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], {bytes.begin() + 5, bytes.end()}};
    }
};

// The card's answer: the data it gives (reads only) and its status word.
struct CardAnswer {
    std::vector<uint8_t> data;
    StatusWord sw = StatusWord::Ok;

    CardAnswer(StatusWord s = StatusWord::Ok) : sw(s) {}  // NOLINT: a bare status word is an answer
    CardAnswer(std::vector<uint8_t> d, StatusWord s) : data(std::move(d)), sw(s) {}

    // As the reader passes it on: the data, then SW1 SW2.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b = data;
        b.push_back(uint8_t(uint16_t(sw) >> 8));
        b.push_back(uint8_t(uint16_t(sw) & 0xFF));
        return b;
    }
};

// The supply and what the card remembers only while it lasts.
struct PowerSession {
    bool powered = false;
    bool verified = false;  // the right PSC was presented since power-on

    void on() {
        powered = true;
        verified = false;
    }
    void off() { *this = PowerSession{}; }
};

// The PSC error counter: one set bit per try left. A wrong PSC clears the
// highest set bit; the right one restores every try, unless none was left.
class PscCounter {
public:
    explicit PscCounter(uint8_t full) : full_(full), bits_(full) {}

    uint8_t bits() const { return bits_; }
    // Presents a PSC whose comparison gave `right`; sets `verified` to the outcome.
    StatusWord present(bool right, bool& verified) {
        verified = false;
        if (bits_ == 0) return StatusWord::Locked;
        if (right) {
            bits_ = full_;
            verified = true;
            return StatusWord::Ok;
        }
        uint8_t top = 0x80;
        while (!(bits_ & top)) top >>= 1;
        bits_ &= uint8_t(~top);
        return bits_ == 0 ? StatusWord::Locked : StatusWord::WrongPsc;
    }

private:
    uint8_t full_;
    uint8_t bits_;
};

} // namespace z60sim
