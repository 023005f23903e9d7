#include "cards/mifare_classic.h"

#include <algorithm>

namespace z60sim {

namespace {

// Who may act: no key, key A, key B, either.
enum Who : uint8_t { kNever = 0, kA = 1, kB = 2, kAB = 3 };

// The access-condition table, indexed by C1 C2 C3 read as a number (C1 the
// most significant). Data blocks: read, write, increment, decrement/transfer/restore.
constexpr uint8_t kDataTable[8][4] = {
    {kAB, kAB, kAB, kAB},           // 000 transport
    {kAB, kNever, kNever, kAB},     // 001 value block
    {kAB, kNever, kNever, kNever},  // 010 read only
    {kB, kB, kNever, kNever},       // 011
    {kAB, kB, kNever, kNever},      // 100
    {kB, kNever, kNever, kNever},   // 101
    {kAB, kB, kB, kAB},             // 110 value block
    {kNever, kNever, kNever, kNever},
};
// Trailers: key A read/write, access bits read/write, key B read/write.
constexpr uint8_t kTrailerTable[8][6] = {
    {kNever, kA, kA, kNever, kA, kA},      // 000
    {kNever, kA, kA, kA, kA, kA},          // 001 transport
    {kNever, kNever, kA, kNever, kA, kNever},  // 010
    {kNever, kB, kAB, kB, kNever, kB},     // 011
    {kNever, kB, kAB, kNever, kNever, kB}, // 100
    {kNever, kNever, kAB, kB, kNever, kNever},  // 101
    {kNever, kNever, kAB, kNever, kNever, kNever},  // 110
    {kNever, kNever, kAB, kNever, kNever, kNever},  // 111
};

constexpr int kTrailerColumn = 4;  // MifareAction::KeyARead is the first trailer column

uint8_t bit(uint8_t b, int n) { return uint8_t((b >> n) & 1); }

} // namespace

MifareClassic::MifareClassic(Model model, const std::array<uint8_t, 4>& uid)
    : TypeAChip({uid.begin(), uid.end()}, model == Model::S50 ? 0x0004 : 0x0002, model == Model::S50 ? 0x08 : 0x18),
      model_(model), memory_(size_t(model == Model::S50 ? 64 : 256)) {
    MifareBlock& b0 = memory_[0];
    for (size_t i = 0; i < 4; ++i) b0[i] = uid[i];
    b0[4] = bcc(uid.data(), 4);
    b0[5] = sak();
    b0[6] = uint8_t(atqa() & 0xFF);
    b0[7] = uint8_t(atqa() >> 8);
    const uint8_t maker[] = {'Z', '6', '0', 'S', 'I', 'M', 0x20, 0x26};
    for (size_t i = 0; i < 8; ++i) b0[8 + i] = maker[i];
    for (int s = 0; s < sectors(); ++s) {
        MifareBlock& t = memory_[size_t(trailerOf(s))];
        t.fill(0xFF);
        for (size_t i = 0; i < 4; ++i) t[6 + i] = kTransportAccess[i];
    }
}

std::array<uint8_t, 4> MifareClassic::defaultUid(Model model) {
    return model == Model::S50 ? std::array<uint8_t, 4>{{0x5A, 0x2B, 0x7C, 0x91}}
                               : std::array<uint8_t, 4>{{0x6B, 0x3C, 0x8D, 0xA2}};
}

int MifareClassic::groupOf(int block) {
    const int s = sectorOf(block);
    const int in = block - firstBlock(s);
    if (blocksIn(s) == 4) return in;
    return in == 15 ? 3 : in / 5;
}

std::optional<std::array<uint8_t, 4>> MifareClassic::accessConditions(int sector) const {
    const MifareBlock& t = memory_[size_t(trailerOf(sector))];
    // Byte 6: ~C2 (high nibble) ~C1; byte 7: C1 ~C3; byte 8: C3 C2; bit n of each nibble is group n.
    const uint8_t c1 = t[7] >> 4, c2 = t[8] & 0x0F, c3 = t[8] >> 4;
    if ((t[6] & 0x0F) != (~c1 & 0x0F) || (t[6] >> 4) != (~c2 & 0x0F) || (t[7] & 0x0F) != (~c3 & 0x0F))
        return std::nullopt;
    std::array<uint8_t, 4> c{};
    for (int g = 0; g < 4; ++g) c[size_t(g)] = uint8_t(bit(c1, g) << 2 | bit(c2, g) << 1 | bit(c3, g));
    return c;
}

std::array<uint8_t, 3> MifareClassic::accessBytes(const std::array<uint8_t, 4>& c) {
    uint8_t c1 = 0, c2 = 0, c3 = 0;
    for (int g = 0; g < 4; ++g) {
        c1 |= uint8_t(bit(c[size_t(g)], 2) << g);
        c2 |= uint8_t(bit(c[size_t(g)], 1) << g);
        c3 |= uint8_t(bit(c[size_t(g)], 0) << g);
    }
    return {{uint8_t((~c2 & 0x0F) << 4 | (~c1 & 0x0F)), uint8_t(c1 << 4 | (~c3 & 0x0F)), uint8_t(c3 << 4 | c2)}};
}

bool MifareClassic::permits(int block, MifareAction action, MifareKeyType by) const {
    if (!hasBlock(block)) return false;
    const auto c = accessConditions(sectorOf(block));
    if (!c) return false;
    const uint8_t trailer = (*c)[3];
    // A key B that can be read is no key: the card refuses everything after a check with it.
    if (by == MifareKeyType::B && kTrailerTable[trailer][int(MifareAction::KeyBRead) - kTrailerColumn] != kNever)
        return false;
    const uint8_t who = by == MifareKeyType::A ? kA : kB;
    const int column = int(action);
    if (isTrailer(block))
        return column >= kTrailerColumn && (kTrailerTable[trailer][column - kTrailerColumn] & who);
    return column < kTrailerColumn && (kDataTable[(*c)[size_t(groupOf(block))]][column] & who);
}

RfResult MifareClassic::authenticate(int sector, MifareKeyType type, const MifareKey& key) const {
    if (!hasSector(sector)) return RfResult::NoSuchBlock;
    if (blocked(sector)) return RfResult::Blocked;
    const MifareBlock& t = memory_[size_t(trailerOf(sector))];
    const size_t at = type == MifareKeyType::A ? 0 : 10;
    for (size_t i = 0; i < 6; ++i)
        if (t[at + i] != key[i]) return RfResult::WrongKey;
    return RfResult::Ok;
}

RfResult MifareClassic::read(int block, MifareKeyType by, MifareBlock& out) const {
    if (!hasBlock(block)) return RfResult::NoSuchBlock;
    if (blocked(sectorOf(block))) return RfResult::Blocked;
    const MifareBlock& b = memory_[size_t(block)];
    if (!isTrailer(block)) {
        if (!permits(block, MifareAction::Read, by)) return RfResult::Denied;
        out = b;
        return RfResult::Ok;
    }
    const bool access = permits(block, MifareAction::AccessRead, by);
    const bool keyB = permits(block, MifareAction::KeyBRead, by);
    if (!access && !keyB) return RfResult::Denied;
    out.fill(0);
    for (size_t i = 6; i < 10 && access; ++i) out[i] = b[i];
    for (size_t i = 10; i < 16 && keyB; ++i) out[i] = b[i];
    return RfResult::Ok;
}

RfResult MifareClassic::write(int block, MifareKeyType by, const MifareBlock& data) {
    if (!hasBlock(block)) return RfResult::NoSuchBlock;
    if (blocked(sectorOf(block))) return RfResult::Blocked;
    if (block == 0) return RfResult::Denied;
    MifareBlock& b = memory_[size_t(block)];
    if (!isTrailer(block)) {
        if (!permits(block, MifareAction::Write, by)) return RfResult::Denied;
        b = data;
        return RfResult::Ok;
    }
    const bool parts[3] = {permits(block, MifareAction::KeyAWrite, by), permits(block, MifareAction::AccessWrite, by),
                           permits(block, MifareAction::KeyBWrite, by)};
    if (!parts[0] && !parts[1] && !parts[2]) return RfResult::Denied;
    const size_t from[3] = {0, 6, 10}, to[3] = {6, 10, 16};
    for (size_t p = 0; p < 3; ++p)
        for (size_t i = from[p]; i < to[p] && parts[p]; ++i) b[i] = data[i];
    return RfResult::Ok;
}

RfResult MifareClassic::value(MifareValueOp op, int source, int destination, uint32_t amount, MifareKeyType by) {
    if (!hasBlock(source) || !hasBlock(destination)) return RfResult::NoSuchBlock;
    if (blocked(sectorOf(source)) || blocked(sectorOf(destination))) return RfResult::Blocked;
    if (isTrailer(source) || isTrailer(destination) || destination == 0) return RfResult::Denied;
    const MifareAction onSource = op == MifareValueOp::Increment ? MifareAction::Increment : MifareAction::Decrement;
    if (!permits(source, onSource, by) || !permits(destination, MifareAction::Decrement, by)) return RfResult::Denied;
    const auto v = valueOf(memory_[size_t(source)]);
    if (!v) return RfResult::Malformed;
    const int64_t result = op == MifareValueOp::Increment ? int64_t(*v) + amount : int64_t(*v) - amount;
    if (result < INT32_MIN || result > INT32_MAX) return RfResult::Overflow;
    // The card's operations run through its transfer buffer: increment,
    // decrement (and restore) load the source block into it with the new
    // value, transfer writes it to the destination. The address bytes are
    // never changed by these operations, only by a write: a destination
    // that is a value block keeps its own; one that is not yet a value
    // block takes the source's, carried in the buffer with the value (the
    // operation invents no address of its own).
    MifareBlock& target = memory_[size_t(destination)];
    const MifareBlock& addressFrom = valueOf(target) ? target : memory_[size_t(source)];
    MifareBlock out = valueBlock(int32_t(result), 0);
    std::copy(addressFrom.begin() + 12, addressFrom.end(), out.begin() + 12);
    target = out;
    return RfResult::Ok;
}

MifareBlock MifareClassic::valueBlock(int32_t value, uint8_t address) {
    MifareBlock b{};
    const uint32_t v = uint32_t(value);
    for (size_t i = 0; i < 4; ++i) {
        b[i] = b[8 + i] = uint8_t(v >> (8 * i));
        b[4 + i] = uint8_t(~b[i]);
    }
    b[12] = b[14] = address;
    b[13] = b[15] = uint8_t(~address);
    return b;
}

std::optional<int32_t> MifareClassic::valueOf(const MifareBlock& b) {
    for (size_t i = 0; i < 4; ++i)
        if (b[i] != b[8 + i] || b[4 + i] != uint8_t(~b[i])) return std::nullopt;
    if (b[12] != b[14] || b[13] != b[15] || b[13] != uint8_t(~b[12])) return std::nullopt;
    const uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return int32_t(v);
}

} // namespace z60sim
