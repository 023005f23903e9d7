// RF station commands of the 93h family (the USB window's RF panel), on the
// same station and chips as the 'Z' family of cmd_rf.cpp:
//   '0' o1 o2     activation in an order: o1 'A' or 'B', o2 'A', 'B' or '0'
//                 ('0' ends the order: o1 alone). 'A' finds any Type A chip
//                 (an ISO/IEC 14443-4 chip answers kind 'A', a Mifare chip
//                 kind 'M'), 'B' a Type B chip; none answering: 'N' "02".
//   '1'           deactivation (the stored keys stay).
//   '2'           the code of the activated chip, as the RF type test gives
//                 it ("10" S50 ...); "00" with none activated.
//   '3' CLA INS P1 P2 [P3 data]   a Mifare instruction (below); the reply's
//                 data are the response data, then SW1 SW2.
//   '4' APDU      to the activated Type A CPU card, '5' to the Type B one;
//                 the reply's data are the response APDU (data, SW1 SW2).
//                 The other protocol's CPU card activated: 'N' "62"; no CPU
//                 card activated: 'N' "65". An APDU shorter than its header
//                 goes to the card all the same, which answers 6700.
//
// Activation replies, byte by byte (r[i] is byte i of the reply body, so
// r[5] is the first data byte, the kind; the body ends with the last byte
// named, no CRC follows):
//   'A' Type A CPU:  r[6] ATQA high, r[7] ATQA low, r[8] L (UID length),
//                    r[9] SAK, r[10 .. 9+L] UID, then the ATS as the card
//                    sends it: r[10+L] its length byte TL, r[11+L] .. the
//                    rest of the ATS (T0, TA, TB, TC, historical bytes).
//   'B' Type B CPU:  r[6] ATQB length, r[7] .. the ATQB (50h, PUPI, ...).
//   'M' S50/S70:     r[6] ATQA high, r[7] ATQA low (04h S50, 02h S70),
//                    r[8] L (4), r[9 .. 8+L] UID, r[9+L] SAK.
//   'M' Ultralight:  r[6] ATQA high, r[7] ATQA low (44h), r[8] SAK,
//                    r[9] L (7), r[10 .. 9+L] UID.
//
// Mifare instructions ('3'); P1, P2 name a sector (0-39) and a block within
// it, or an Ultralight page and 00:
//   D0 kt sector 06 key   store the key in the reader's key store (no card needed)
//   21 kt sector          check the sector with the stored key of (kt, sector)
//   20 kt sector 06 key   check the sector with the given key
//   D5 -- sector 06 key   write key A of the sector's trailer (P1 not read);
//                         the sector must be checked with a key that may write key A
//   B0 sector block n     read n blocks; an Ultralight: B0 page 00 01 reads four pages
//   D1 sector block n d   write n blocks (16 bytes each); an Ultralight: D1 page 00 01 and 4 bytes
//   D2 sector block 04 v  make the block a value block holding v (4 bytes,
//                         least significant first); its address byte is the
//                         block's number on the card
//   D3/D4 sector block 04 a   add/subtract the amount a (the same order) in place
//   B1 sector block       read the value: 4 bytes, least significant first
// kt is 00 key A, 01 key B. Blocks and values need their sector checked (20
// or 21) and the card's access bits to let the key of that check act.
// Status words: 6E00 a class other than 00, 6D00 an unknown INS; then for
// an instruction on the card, in this order: 6F00 no card of its kind
// activated (Mifare Classic; for B0 and D1 Classic or Ultralight); 6B00 a
// key type, sector, block or page that is not there (block 4-15 of a
// 4-block sector, a count past the sector's end); 6700 a P3 or data that
// disagree with the instruction or the count; 6F00 the sector not checked;
// then the card's answer: 6F00 for its refusals (a wrong or missing key,
// the access bits, block 0, a read-only or locked page, a trailer as a
// value block, not a value block, overflow), 9000 done. D0 needs no card:
// 6B00, 6700, 9000. A command too short for CLA INS P1 P2 gets 'N' "04".
#include "rf.h"

#include "cards/chip_apdu.h"
#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"

#include <algorithm>
#include <optional>

namespace z60sim {

namespace {

constexpr uint8_t kCode = 0x93;
constexpr char kOtherProtocol[] = "62";  // an APDU for the protocol not activated

// The activation reply's data when `chip` answers the order letter `letter`; nullopt when it does not.
std::optional<std::vector<uint8_t>> activationAnswer(RfChip& chip, uint8_t letter) {
    if (letter == 'B') {
        auto* b = dynamic_cast<TypeBCpuCard*>(&chip);
        if (!b) return std::nullopt;
        std::vector<uint8_t> out{'B'};
        const auto atqb = b->atqb();
        out.push_back(uint8_t(atqb.size()));
        out.insert(out.end(), atqb.begin(), atqb.end());
        return out;
    }
    auto* a = dynamic_cast<TypeAChip*>(&chip);
    if (!a) return std::nullopt;
    const auto& uid = a->uid();
    std::vector<uint8_t> out{uint8_t(a->iso14443_4() ? 'A' : 'M'), uint8_t(a->atqa() >> 8), uint8_t(a->atqa() & 0xFF)};
    if (auto* cpu = dynamic_cast<TypeACpuCard*>(a)) {
        out.push_back(uint8_t(uid.size()));
        out.push_back(a->sak());
        out.insert(out.end(), uid.begin(), uid.end());
        out.insert(out.end(), cpu->ats().begin(), cpu->ats().end());
    } else if (dynamic_cast<Ultralight*>(a)) {
        out.push_back(a->sak());
        out.push_back(uint8_t(uid.size()));
        out.insert(out.end(), uid.begin(), uid.end());
    } else {
        out.push_back(uint8_t(uid.size()));
        out.insert(out.end(), uid.begin(), uid.end());
        out.push_back(a->sak());
    }
    return out;
}

RfProtocol protocolOf(const std::vector<uint8_t>& answer) { return RfProtocol(answer[0]); }

// 93h '0' o1 o2.
ReplyBody activate(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 2) return ReplyBody::negative(c, kRfBadData);
    const uint8_t first = c.data[0], then = c.data[1];
    if ((first != 'A' && first != 'B') || (then != 'A' && then != 'B' && then != '0'))
        return ReplyBody::negative(c, kRfBadParameter);
    ReaderState& s = m.state;
    s.rf.endActivation();
    RfChip* chip = chipInField(s);
    if (!chip) return ReplyBody::negative(c, kRfNoCard);
    for (uint8_t letter : {first, then}) {
        if (letter == '0') break;
        auto answer = activationAnswer(*chip, letter);
        if (!answer) continue;
        chip->fieldReset();
        s.rf.activated = protocolOf(*answer);
        return rfReply(s, c, std::move(*answer));
    }
    return ReplyBody::negative(c, kRfNoCard);
}

// 93h '2'.
ReplyBody cardCode(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kRfBadData);
    const RfChip* chip = activatedChip(m.state);
    const std::string code = chip ? chip->typeCode() : "00";
    return rfReply(m.state, c, {code.begin(), code.end()});
}

uint16_t wordOf(RfResult r) {
    switch (r) {
    case RfResult::Ok: return sw::kOk;
    case RfResult::NoSuchBlock: return sw::kWrongParameters;
    default: return sw::kExecuteError;
    }
}

// One Mifare instruction on the station (see the top of the file).
class MifareInstruction {
public:
    enum Ins : uint8_t {
        kVerifyKey = 0x20,
        kLoadKey = 0x21,
        kRead = 0xB0,
        kReadValue = 0xB1,
        kStoreKey = 0xD0,
        kWrite = 0xD1,
        kInitValue = 0xD2,
        kIncrement = 0xD3,
        kDecrement = 0xD4,
        kChangeKey = 0xD5,
    };

    // bytes: CLA INS P1 P2, then P3 and the data where the instruction has them (at least 4 bytes).
    MifareInstruction(ReaderState& s, const std::vector<uint8_t>& bytes)
        : s_(s), cla_(bytes[0]), ins_(bytes[1]), p1_(bytes[2]), p2_(bytes[3]) {
        if (bytes.size() > 4) p3_ = bytes[4];
        if (bytes.size() > 5) data_.assign(bytes.begin() + 5, bytes.end());
    }

    ResponseApdu run() {
        if (cla_ != 0x00) return say(sw::kClaNotSupported);
        switch (ins_) {
        case kStoreKey: return storeKey();
        case kLoadKey:
        case kVerifyKey: return checkSector();
        case kChangeKey: return changeKeyA();
        case kRead:
        case kWrite: return blocks();
        case kInitValue:
        case kIncrement:
        case kDecrement:
        case kReadValue: return value();
        default: return say(sw::kInsNotSupported);
        }
    }

private:
    static ResponseApdu say(uint16_t word) { return ResponseApdu::status(word); }

    // P3 is n and n data bytes follow.
    bool carries(size_t n) const { return p3_ == n && data_.size() == n; }
    // Nothing follows P2.
    bool bare() const { return !p3_; }
    MifareKeyType keyType() const { return p1_ == 0 ? MifareKeyType::A : MifareKeyType::B; }
    MifareKey key() const { return {{data_[0], data_[1], data_[2], data_[3], data_[4], data_[5]}}; }
    MifareClassic* classic() const { return dynamic_cast<MifareClassic*>(activatedChip(s_)); }
    bool checked(int sector) const { return s_.rf.checked && s_.rf.checked->sector == sector; }
    MifareKeyType checkedWith() const { return s_.rf.checked->keyType; }
    // Block position P2 of sector P1 on the card, as a block number of the card.
    std::optional<int> blockAt(const MifareClassic& card) const {
        if (!card.hasSector(p1_) || p2_ >= MifareClassic::blocksIn(p1_)) return std::nullopt;
        return MifareClassic::firstBlock(p1_) + p2_;
    }

    // D0.
    ResponseApdu storeKey() {
        if (p1_ > 1 || p2_ >= RfStation::kKeySectors) return say(sw::kWrongParameters);
        if (!carries(6)) return say(sw::kWrongLength);
        s_.rf.storedKeys[{keyType(), p2_}] = key();
        return say(sw::kOk);
    }

    // 20 with the key given, 21 with the stored key.
    ResponseApdu checkSector() {
        MifareClassic* card = classic();
        if (!card) return say(sw::kExecuteError);
        if (p1_ > 1 || !card->hasSector(p2_)) return say(sw::kWrongParameters);
        if (ins_ == kVerifyKey ? !carries(6) : !bare()) return say(sw::kWrongLength);
        s_.rf.checked.reset();
        std::optional<MifareKey> k;
        if (ins_ == kVerifyKey) {
            k = key();
        } else if (const auto stored = s_.rf.storedKeys.find({keyType(), p2_}); stored != s_.rf.storedKeys.end()) {
            k = stored->second;
        }
        if (!k) return say(sw::kExecuteError);
        const RfResult r = card->authenticate(p2_, keyType(), *k);
        if (r == RfResult::Ok) s_.rf.checked = RfStation::CheckedSector{p2_, keyType()};
        return say(wordOf(r));
    }

    // D5: key A of the trailer; the access bits and key B stay.
    ResponseApdu changeKeyA() {
        MifareClassic* card = classic();
        if (!card) return say(sw::kExecuteError);
        if (!card->hasSector(p2_)) return say(sw::kWrongParameters);
        if (!carries(6)) return say(sw::kWrongLength);
        const int trailer = MifareClassic::trailerOf(p2_);
        if (!checked(p2_) || !card->permits(trailer, MifareAction::KeyAWrite, checkedWith()))
            return say(sw::kExecuteError);
        MifareBlock t = card->block(trailer);
        const MifareKey k = key();
        std::copy(k.begin(), k.end(), t.begin());
        return say(wordOf(card->write(trailer, checkedWith(), t)));
    }

    // B0, D1.
    ResponseApdu blocks() {
        RfChip* chip = activatedChip(s_);
        if (auto* ul = dynamic_cast<Ultralight*>(chip)) return page(*ul);
        auto* card = dynamic_cast<MifareClassic*>(chip);
        if (!card) return say(sw::kExecuteError);
        const auto first = blockAt(*card);
        const size_t count = p3_.value_or(0);
        if (!first || p2_ + std::max<size_t>(count, 1) > size_t(MifareClassic::blocksIn(p1_)))
            return say(sw::kWrongParameters);
        if (count == 0 || data_.size() != (ins_ == kWrite ? 16 * count : 0)) return say(sw::kWrongLength);
        if (!checked(p1_)) return say(sw::kExecuteError);
        // Block by block, as the card takes them: a refusal stops there.
        std::vector<uint8_t> read;
        for (size_t i = 0; i < count; ++i) {
            const int b = *first + int(i);
            MifareBlock block{};
            if (ins_ == kWrite) std::copy_n(data_.begin() + std::ptrdiff_t(16 * i), 16, block.begin());
            const RfResult r = ins_ == kWrite ? card->write(b, checkedWith(), block) : card->read(b, checkedWith(), block);
            if (r != RfResult::Ok) return say(wordOf(r));
            if (ins_ == kRead) read.insert(read.end(), block.begin(), block.end());
        }
        return ResponseApdu::ok(std::move(read));
    }

    // B0 page 00 01: four pages from the page; D1 page 00 01 and the page's four bytes.
    ResponseApdu page(Ultralight& ul) {
        if (p1_ >= Ultralight::kPages || p2_ != 0) return say(sw::kWrongParameters);
        if (ins_ == kRead) {
            if (p3_ != 1 || !data_.empty()) return say(sw::kWrongLength);
            std::array<uint8_t, 16> pages{};
            const RfResult r = ul.read(p1_, pages);
            return r == RfResult::Ok ? ResponseApdu::ok({pages.begin(), pages.end()}) : say(wordOf(r));
        }
        if (p3_ != 1 || data_.size() != 4) return say(sw::kWrongLength);
        return say(wordOf(ul.write(p1_, {data_[0], data_[1], data_[2], data_[3]})));
    }

    // D2, D3, D4, B1.
    ResponseApdu value() {
        MifareClassic* card = classic();
        if (!card) return say(sw::kExecuteError);
        const auto block = blockAt(*card);
        if (!block) return say(sw::kWrongParameters);
        if (ins_ == kReadValue ? !bare() : !carries(4)) return say(sw::kWrongLength);
        if (!checked(p1_)) return say(sw::kExecuteError);
        if (ins_ == kReadValue) {
            MifareBlock b{};
            const RfResult r = card->read(*block, checkedWith(), b);
            if (r != RfResult::Ok) return say(wordOf(r));
            const auto v = MifareClassic::valueOf(b);
            if (!v) return say(sw::kExecuteError);
            const uint32_t u = uint32_t(*v);
            return ResponseApdu::ok({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
        }
        const uint32_t amount =
            uint32_t(data_[0]) | uint32_t(data_[1]) << 8 | uint32_t(data_[2]) << 16 | uint32_t(data_[3]) << 24;
        if (ins_ == kInitValue) {
            // The reader writes the value block with the block's own number as
            // its address byte (its choice: the card takes whatever a write brings).
            // A trailer written as a value block would take the value's bytes as keys and access bits.
            if (MifareClassic::isTrailer(*block)) return say(sw::kExecuteError);
            return say(wordOf(
                card->write(*block, checkedWith(), MifareClassic::valueBlock(int32_t(amount), uint8_t(*block)))));
        }
        const MifareValueOp op = ins_ == kIncrement ? MifareValueOp::Increment : MifareValueOp::Decrement;
        return say(wordOf(card->value(op, *block, *block, amount, checkedWith())));
    }

    ReaderState& s_;
    uint8_t cla_, ins_, p1_, p2_;
    std::optional<uint8_t> p3_;
    std::vector<uint8_t> data_;
};

// 93h '3'.
ReplyBody mifareInstruction(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() < 4) return ReplyBody::negative(c, kRfBadData);
    return rfReply(m.state, c, MifareInstruction(m.state, c.data).run().bytes());
}

// 93h '4' (Type A) and '5' (Type B).
template <class Card, class Other>
ReplyBody apdu(ReaderModel& m, const CommandBody& c) {
    RfChip* chip = activatedChip(m.state);
    if (auto* cpu = dynamic_cast<Card*>(chip)) return rfReply(m.state, c, cpu->apdu(c.data).bytes());
    return ReplyBody::negative(c, dynamic_cast<Other*>(chip) ? kOtherProtocol : kRfNoCpuCard);
}

} // namespace

void registerRf93Commands(ReaderModel& m) {
    m.registerCommand(kCode, '0', activate);
    m.registerCommand(kCode, '1', deactivate);
    m.registerCommand(kCode, '2', cardCode);
    m.registerCommand(kCode, '3', mifareInstruction);
    m.registerCommand(kCode, '4', apdu<TypeACpuCard, TypeBCpuCard>);
    m.registerCommand(kCode, '5', apdu<TypeBCpuCard, TypeACpuCard>);
}

} // namespace z60sim
