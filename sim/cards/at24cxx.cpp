#include "cards/at24cxx.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace z60sim {

namespace {

constexpr const char* kNames[] = {"24c01", "24c02", "24c04", "24c08", "24c16",
                                  "24c32", "24c64", "24c128", "24c256"};

} // namespace

At24cxx::At24cxx(int model)
    : model_(std::clamp(model, kFirstModel, kLastModel)), memory_(size_t(128) << (model_ - 1), 0xFF) {}

std::optional<int> At24cxx::modelForName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int m = kFirstModel; m <= kLastModel; ++m)
        if (lower == kNames[m - 1]) return m;
    return std::nullopt;
}

std::string At24cxx::typeCode() const { return std::string("2") + char('0' + model_); }

bool At24cxx::powerOn(int addressBytes) {
    if (addressBytes != 1 && addressBytes != 2) return false;
    addressBytes_ = addressBytes;
    powered_ = true;
    return true;
}

uint8_t At24cxx::stateByte() const {
    return uint8_t((addressBytes_ == 2 ? 0x10 : 0x00) | (powered_ ? 0x01 : 0x00));
}

ResponseApdu At24cxx::command(const MemoryApdu& a) {
    if (a.cla != 0x00) return ResponseApdu::status(sw::kClaNotSupported);
    const bool write = a.ins == 0xD0;
    if (!write && a.ins != 0xB0) return ResponseApdu::status(sw::kInsNotSupported);
    const size_t address = size_t(a.p1) << 8 | a.p2;
    if ((addressBytes_ == 1 && a.p1 != 0x00) || address >= memory_.size())
        return ResponseApdu::status(sw::kWrongParameters);
    const size_t count = a.p3;
    if (count == 0 || a.data.size() != (write ? count : 0)) return ResponseApdu::status(sw::kWrongLength);
    if (address + count > memory_.size()) return ResponseApdu::status(sw::kWrongParameters);

    const auto first = memory_.begin() + std::ptrdiff_t(address);
    if (write) {
        std::copy(a.data.begin(), a.data.end(), first);
        return ResponseApdu::ok({});
    }
    return ResponseApdu::ok({first, first + std::ptrdiff_t(count)});
}

} // namespace z60sim
