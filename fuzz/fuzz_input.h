// Reads a fuzzer's input as a sequence of choices and pieces. Every read is
// defined on any input: past the end, numbers are 0 and pieces are empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace z60fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }

    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    uint16_t u16() {
        const uint16_t hi = byte();
        return static_cast<uint16_t>(hi << 8 | byte());
    }
    // A choice among n (n > 0): 0 to n-1.
    size_t pick(size_t n) { return n ? byte() % n : 0; }
    bool flag() { return byte() & 1; }

    // Up to n bytes, fewer at the end of the input.
    std::vector<uint8_t> take(size_t n) {
        n = std::min(n, left());
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    // A piece whose length is the next byte.
    std::vector<uint8_t> piece() { return take(byte()); }
    // Everything that is left.
    std::vector<uint8_t> rest() { return take(left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace z60fuzz
