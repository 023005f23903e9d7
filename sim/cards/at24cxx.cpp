/*
 * At24cxx models the EEPROM's memory, its bus behaviour and the reader's block commands over it.
 * command() checks a block, then turns it into bus transfers with the width given at powerOn():
 * one busRead() for a read, or one busWrite() per page of the requested range, each preceded by a
 * selects() check. busWrite() and busRead() share addressCounter_, which each leaves just past the
 * last byte it touched. Both decode the address through wordAddress() using the chip's own width,
 * not the reader's.
 */
#include "cards/at24cxx.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace z60sim {

namespace {

constexpr const char* kNames[] = {"24c01", "24c02", "24c04", "24c08", "24c16",
                                  "24c32", "24c64", "24c128", "24c256"};

} // namespace

// Sizes double from 128 bytes (model 1) to 128 << 8 = 32768 bytes (model 9), always a power of
// two, which the mask in wordAddress() relies on.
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

// Model 9 holds 256 Kbit, so name() gives 24C256 and typeCode() gives 29. Model 1 gives 24C01,
// padded to two digits.
std::string At24cxx::name() const {
    const size_t kbit = size() / 128;
    return std::string("24C") + (kbit < 10 ? "0" : "") + std::to_string(kbit);
}

size_t At24cxx::pageSize() const {
    if (model_ <= 2) return 8;
    if (model_ <= 5) return 16;
    return model_ <= 7 ? 32 : 64;
}

// On a 24C08 (model 4) two bits are used: pageBits 3 is acknowledged and 4 is not.
bool At24cxx::selects(uint8_t pageBits) const {
    // 24C04/08/16 use 1, 2 or 3 of the bits as A8-A10; the rest must match the pins (0).
    const int used = model_ >= 3 && model_ <= 5 ? model_ - 2 : 0;
    return (pageBits >> used) == 0;
}

size_t At24cxx::wordAddress(uint8_t pageBits, const uint8_t* bytes) const {
    const size_t raw = wordAddressBytes() == 1 ? size_t(pageBits) << 8 | bytes[0] : size_t(bytes[0]) << 8 | bytes[1];
    // On a 24C02, pageBits 1 and byte 10h give 110h, which is masked to 10h.
    return raw & (memory_.size() - 1);
}

void At24cxx::busWrite(uint8_t pageBits, const std::vector<uint8_t>& bytes) {
    const size_t width = size_t(wordAddressBytes());
    if (bytes.size() < width) return;
    const size_t address = wordAddress(pageBits, bytes.data());
    // Bytes wrap inside the page. On a 24C02 (8-byte pages), four bytes at 06h land at 06h, 07h,
    // 00h and 01h, and leave the counter at 02h.
    const size_t page = address & ~(pageSize() - 1);
    size_t offset = address - page;
    for (size_t i = width; i < bytes.size(); ++i) {
        memory_[page + offset] = bytes[i];
        offset = (offset + 1) % pageSize();
    }
    addressCounter_ = page + offset;
}

std::vector<uint8_t> At24cxx::busRead(uint8_t pageBits, const std::vector<uint8_t>& bytes, size_t count) {
    const size_t width = size_t(wordAddressBytes());
    if (bytes.size() >= width) {
        // A byte past the address moves the address on within the page, as a write would.
        const size_t address = wordAddress(pageBits, bytes.data());
        const size_t page = address & ~(pageSize() - 1);
        // Bytes past the address only advance the counter modulo the page size; nothing is
        // written.
        addressCounter_ = page + (address - page + bytes.size() - width) % pageSize();
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(memory_[addressCounter_]);
        addressCounter_ = (addressCounter_ + 1) % memory_.size();
    }
    return out;
}

bool At24cxx::powerOn(int addressBytes) {
    if (addressBytes != 1 && addressBytes != 2) return false;
    addressBytes_ = addressBytes;
    powered_ = true;
    return true;
}

uint8_t At24cxx::stateByte() const {
    // A card powered with a two-byte width gives 11h.
    return uint8_t((addressBytes_ == 2 ? 0x10 : 0x00) | (powered_ ? 0x01 : 0x00));
}

ResponseApdu At24cxx::command(const MemoryApdu& a) {
    if (a.cla != 0x00) return ResponseApdu::status(sw::kClaNotSupported);
    const bool write = a.ins == 0xD0;
    if (!write && a.ins != 0xB0) return ResponseApdu::status(sw::kInsNotSupported);
    const size_t address = size_t(a.p1) << 8 | a.p2;
    if (addressBytes_ == 1 && a.p1 > 0x07) return ResponseApdu::status(sw::kWrongParameters);
    if (auto refusal = rangeRefusal(a, address, memory_.size(), write)) return *refusal;
    const size_t count = a.p3;

    // One address byte: AH travels in the device-select byte.
    auto pageBits = [&](size_t at) { return addressBytes_ == 1 ? uint8_t(at >> 8) : uint8_t(0); };
    auto addressed = [&](size_t at) {
        std::vector<uint8_t> bytes;
        if (addressBytes_ == 2) bytes.push_back(uint8_t(at >> 8));
        bytes.push_back(uint8_t(at & 0xFF));
        return bytes;
    };
    if (!write) {
        // A read needs only one device select, since the chip's counter carries on across pages.
        if (!selects(pageBits(address))) return ResponseApdu::status(sw::kExecuteError);
        return ResponseApdu::ok(busRead(pageBits(address), addressed(address), count));
    }
    for (size_t done = 0; done < count;) {
        const size_t at = address + done;
        // Pieces end at the chip's page boundaries. With 16-byte pages, ten bytes at 1Ch go as
        // four at 1Ch and six at 20h.
        const size_t piece = std::min(count - done, pageSize() - at % pageSize());
        if (!selects(pageBits(at))) return ResponseApdu::status(sw::kExecuteError);
        std::vector<uint8_t> bytes = addressed(at);
        bytes.insert(bytes.end(), a.data.begin() + std::ptrdiff_t(done), a.data.begin() + std::ptrdiff_t(done + piece));
        busWrite(pageBits(at), bytes);
        done += piece;
    }
    return ResponseApdu::ok({});
}

} // namespace z60sim
