// Mifare Classic S50 (1K: 16 sectors of 4 blocks) and S70 (4K: 32 sectors of
// 4 blocks, then 8 of 16), one class with the layout as data. Blocks are
// numbered over the whole card (0-63, 0-255). Block 0 is the manufacturer
// block (UID, BCC, SAK, ATQA, maker's bytes), read-only. The last block of
// each sector is its trailer: key A (bytes 0-5), the access bits (6-8) with
// the general-purpose byte (9), key B (10-15); a fresh card holds
// FF..FF FF 07 80 69 FF..FF in every trailer and zeros elsewhere.
//
// The chip keeps no session: the reader checks a sector with a key
// (authenticate) and passes the key type of that check with each operation.
// What each key may do is one lookup in the access-condition table (access
// bits C1 C2 C3 per block group: in 4-block sectors one group per block, in
// 16-block sectors blocks 0-4, 5-9, 10-14 and the trailer). As the card's
// data sheet says, in a sector whose trailer lets key B be read, key B
// grants nothing; key A never reads (zeros in its place). Access bits whose
// inverted copies do not match lock the sector for good.
//
// Value blocks: value (4 bytes, least significant first, signed), its
// inverse, the value again, then an address byte, its inverse, the address,
// its inverse. Increment and decrement take the source's value plus or
// minus the amount and transfer it to the destination as a value block.
// Only a write sets the address bytes: the destination keeps its own when
// it is a value block, else it takes the source's. A source not in that
// format, or a result outside the signed 32-bit range, changes nothing.
#pragma once

#include "cards/rf_chip.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60sim {

enum class MifareKeyType : uint8_t { A = 0, B = 1 };
using MifareKey = std::array<uint8_t, 6>;
using MifareBlock = std::array<uint8_t, 16>;

// What a key may do, as the access-condition table's columns name it.
enum class MifareAction {
    Read,
    Write,
    Increment,
    Decrement,  // decrement, transfer, restore
    KeyARead,
    KeyAWrite,
    AccessRead,  // the access bits and the general-purpose byte
    AccessWrite,
    KeyBRead,
    KeyBWrite,
};

enum class MifareValueOp { Increment, Decrement };

class MifareClassic : public TypeAChip {
public:
    enum class Model { S50, S70 };
    static constexpr MifareKey kTransportKey{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    static constexpr std::array<uint8_t, 4> kTransportAccess{{0xFF, 0x07, 0x80, 0x69}};

    explicit MifareClassic(Model model) : MifareClassic(model, defaultUid(model)) {}
    MifareClassic(Model model, const std::array<uint8_t, 4>& uid);
    static std::array<uint8_t, 4> defaultUid(Model model);

    std::unique_ptr<RfChip> clone() const override { return std::make_unique<MifareClassic>(*this); }
    std::string typeCode() const override { return model_ == Model::S50 ? "10" : "11"; }
    std::string name() const override { return model_ == Model::S50 ? "S50" : "S70"; }
    Model model() const { return model_; }

    // ---- layout ----
    int sectors() const { return model_ == Model::S50 ? 16 : 40; }
    int blocks() const { return model_ == Model::S50 ? 64 : 256; }
    static int blocksIn(int sector) { return sector < 32 ? 4 : 16; }
    static int firstBlock(int sector) { return sector < 32 ? sector * 4 : 128 + (sector - 32) * 16; }
    static int sectorOf(int block) { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }
    static int trailerOf(int sector) { return firstBlock(sector) + blocksIn(sector) - 1; }
    static bool isTrailer(int block) { return block == trailerOf(sectorOf(block)); }
    bool hasBlock(int block) const { return block >= 0 && block < blocks(); }
    bool hasSector(int sector) const { return sector >= 0 && sector < sectors(); }

    // ---- access ----
    // The three access bits (C1 C2 C3 as a number 0-7) of each group of the
    // sector, trailer last; nullopt when the inverted copies do not match.
    std::optional<std::array<uint8_t, 4>> accessConditions(int sector) const;
    bool blocked(int sector) const { return !accessConditions(sector); }
    // Whether a check with key `by` lets `action` act on `block` (false in a blocked sector).
    bool permits(int block, MifareAction action, MifareKeyType by) const;
    // Checks the sector with a key: Ok, WrongKey, NoSuchBlock, Blocked.
    RfResult authenticate(int sector, MifareKeyType type, const MifareKey& key) const;

    // ---- operations after a check of the block's sector with key `by` ----
    // A trailer reads with zeros for key A and for each part the key may not read.
    RfResult read(int block, MifareKeyType by, MifareBlock& out) const;
    // A trailer takes the parts the key may write and keeps the others.
    RfResult write(int block, MifareKeyType by, const MifareBlock& data);
    RfResult value(MifareValueOp op, int source, int destination, uint32_t amount, MifareKeyType by);

    // The redundant value format, and its reading (nullopt: not a value block).
    static MifareBlock valueBlock(int32_t value, uint8_t address);
    static std::optional<int32_t> valueOf(const MifareBlock& b);
    // The access bytes 6-8 of a trailer for conditions of groups 0-3.
    static std::array<uint8_t, 3> accessBytes(const std::array<uint8_t, 4>& conditions);

    // The memory image as it is, past every rule (tests, fixtures, status).
    const MifareBlock& block(int b) const { return memory_[size_t(b)]; }
    void setBlock(int b, const MifareBlock& data) { memory_[size_t(b)] = data; }

private:
    static int groupOf(int block);

    Model model_;
    std::vector<MifareBlock> memory_;
};

} // namespace z60sim
