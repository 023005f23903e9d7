// RF station commands: 'Z' '0' o1 o2 o3 activation (the first order letter
// that finds a card answers), 'Z' '1' deactivation, 'Z' '2' status (43h
// activated, 40h not), 'Z' '3' the card operations (one letter, then its
// operands; every reply carries the card status byte, rf.h), 'Z' '4' an
// APDU to the activated CPU card, and the RF type test 90h '2' (beside the
// contact station's 90h '0'). The chips are in cards/; the station's state
// is ReaderState::rf.
//
// Activation replies, after the letter:
//   'A' (ISO/IEC 14443-4 Type A: SAK bit 5) ATQA low, ATQA high, UID, SAK,
//       the ATS (its length byte TL first), CRC_A of the ATS, 00;
//   'B' the ATQB, its CRC_B, 00;
//   'M' (Mifare: a Type A chip without bit 5) ATQA low, ATQA high, UID, SAK.
// Card operations ('Z' '3'):
//   'L' kt sector key[6]   load a key into the reader (kt 00 key A, 01 key B; sector 0-39)
//   'A' kt sector          check the sector with the loaded key
//   'R' block              read a Mifare block (16 bytes) or four Ultralight pages from a page
//   'W' block data[16]     write a Mifare block; 'W' page data[4] an Ultralight page
//   'I'/'D' b1 b2 amount   b1 plus/minus the amount (4 bytes, most significant first) into b2;
//                          the reply carries b2 as written
// Checks in this order: the data's length ('N' "04"), the parameters ('N'
// "01"), an injected status (the operation then does nothing), no activated
// card (FF; FC for a check), another card type or a block beyond the card
// (FA), a block outside the checked sector (F6), then what the card answers.
#include "rf.h"

#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"
#include "mechanics.h"

#include <optional>

namespace z60sim {

RfChip* chipInField(ReaderState& s) { return inReader(s.position) ? s.card.rf.get() : nullptr; }

RfChip* activatedChip(ReaderState& s) { return s.rf.activated ? chipInField(s) : nullptr; }

ReplyBody rfReply(const ReaderState& s, const CommandBody& c, std::vector<uint8_t> data) {
    return ReplyBody::ok(c, std::move(data), '0', positionCode(s.position));
}

ReplyBody deactivate(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kRfBadData);
    if (RfChip* chip = activatedChip(m.state)) chip->fieldReset();
    m.state.rf.endActivation();
    return rfReply(m.state, c);
}

namespace {

uint16_t crc16(const std::vector<uint8_t>& bytes, uint16_t preset) {
    uint16_t crc = preset;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}

void appendCrc(std::vector<uint8_t>& out, uint16_t crc) {
    out.push_back(uint8_t(crc & 0xFF));
    out.push_back(uint8_t(crc >> 8));
    out.push_back(0x00);
}

} // namespace

uint16_t crcA(const std::vector<uint8_t>& bytes) { return crc16(bytes, 0x6363); }
uint16_t crcB(const std::vector<uint8_t>& bytes) { return uint16_t(~crc16(bytes, 0xFFFF)); }

namespace {

// The activation reply's data when `chip` answers under `letter`; nullopt when it does not.
std::optional<std::vector<uint8_t>> activationAnswer(RfChip& chip, RfProtocol letter) {
    std::vector<uint8_t> out{uint8_t(letter)};
    if (letter == RfProtocol::TypeB) {
        auto* b = dynamic_cast<TypeBCpuCard*>(&chip);
        if (!b) return std::nullopt;
        const auto atqb = b->atqb();
        out.insert(out.end(), atqb.begin(), atqb.end());
        appendCrc(out, crcB(atqb));
        return out;
    }
    auto* a = dynamic_cast<TypeAChip*>(&chip);
    if (!a || a->iso14443_4() != (letter == RfProtocol::TypeA)) return std::nullopt;
    out.push_back(uint8_t(a->atqa() & 0xFF));
    out.push_back(uint8_t(a->atqa() >> 8));
    out.insert(out.end(), a->uid().begin(), a->uid().end());
    out.push_back(a->sak());
    if (letter == RfProtocol::TypeA) {
        auto* cpu = dynamic_cast<TypeACpuCard*>(a);
        const std::vector<uint8_t> ats = cpu ? cpu->ats() : std::vector<uint8_t>{0x01};
        out.insert(out.end(), ats.begin(), ats.end());
        appendCrc(out, crcA(ats));
    }
    return out;
}

// 'Z' '0' o1 o2 o3.
ReplyBody activate(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 3) return ReplyBody::negative(c, kRfBadData);
    for (uint8_t letter : c.data)
        if (letter != 'A' && letter != 'B' && letter != 'M') return ReplyBody::negative(c, kRfBadParameter);
    ReaderState& s = m.state;
    s.rf.endActivation();
    RfChip* chip = chipInField(s);
    if (!chip) return ReplyBody::negative(c, kRfNoCard);
    for (uint8_t letter : c.data) {
        auto answer = activationAnswer(*chip, RfProtocol(letter));
        if (!answer) continue;
        chip->fieldReset();
        s.rf.activated = RfProtocol(letter);
        return rfReply(s, c, std::move(*answer));
    }
    return ReplyBody::negative(c, kRfNoCard);
}

// 'Z' '2'.
ReplyBody rfStatus(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kRfBadData);
    return rfReply(m.state, c, {uint8_t(activatedChip(m.state) ? 0x43 : 0x40)});
}

uint8_t statusOf(RfResult r) {
    switch (r) {
    case RfResult::Ok: return rfstatus::kOk;
    case RfResult::WrongKey: return rfstatus::kWrongKey;
    default: return rfstatus::kRefused;
    }
}

// One card operation: the operands after the letter, the station, the reply.
class CardOperation {
public:
    CardOperation(ReaderModel& m, const CommandBody& c) : s_(m.state), c_(c) {}

    ReplyBody run() {
        if (c_.data.empty()) return no(kRfBadData);
        const uint8_t letter = c_.data[0];
        const size_t n = c_.data.size() - 1;
        switch (letter) {
        case 'L':
            if (n != 8) return no(kRfBadData);
            return keyed([this] { return load(); });
        case 'A':
            if (n != 2) return no(kRfBadData);
            return keyed([this] { return check(); });
        case 'R':
            if (n != 1) return no(kRfBadData);
            return guarded([this] { return read(); });
        case 'W':
            if (n != 1 + 16 && n != 1 + 4) return no(kRfBadData);
            return guarded([this] { return write(); });
        case 'I':
        case 'D':
            if (n != 2 + 4) return no(kRfBadData);
            return guarded([this] { return value(); });
        default:
            return no(kRfBadParameter);
        }
    }

private:
    ReplyBody no(const char code[2]) const { return ReplyBody::negative(c_, code); }
    ReplyBody status(uint8_t st, const std::vector<uint8_t>& data = {}) const {
        std::vector<uint8_t> d{st};
        d.insert(d.end(), data.begin(), data.end());
        return rfReply(s_, c_, std::move(d));
    }
    uint8_t operand(size_t i) const { return c_.data[1 + i]; }

    // An injected status answers the operation in its place (it does nothing).
    template <class F>
    ReplyBody guarded(F f) {
        if (s_.rf.glitchesLeft > 0) {
            --s_.rf.glitchesLeft;
            return status(s_.rf.glitchStatus);
        }
        return f();
    }
    // 'L' and 'A' name a key type and a sector first.
    template <class F>
    ReplyBody keyed(F f) {
        if (operand(0) > 1 || operand(1) >= RfStation::kKeySectors) return no(kRfBadParameter);
        return guarded(f);
    }
    MifareKeyType keyType() const { return operand(0) == 0 ? MifareKeyType::A : MifareKeyType::B; }

    ReplyBody load() {
        MifareKey key{};
        for (size_t i = 0; i < 6; ++i) key[i] = operand(2 + i);
        s_.rf.keys[{keyType(), operand(1)}] = key;
        return status(rfstatus::kOk);
    }

    ReplyBody check() {
        s_.rf.checked.reset();
        RfChip* chip = activatedChip(s_);
        if (!chip) return status(rfstatus::kNoCardToCheck);
        auto* mifare = dynamic_cast<MifareClassic*>(chip);
        const int sector = operand(1);
        if (!mifare || !mifare->hasSector(sector)) return status(rfstatus::kRefused);
        const auto key = s_.rf.keys.find({keyType(), sector});
        if (key == s_.rf.keys.end()) return status(rfstatus::kWrongKey);
        const RfResult r = mifare->authenticate(sector, keyType(), key->second);
        if (r == RfResult::Ok) s_.rf.checked = RfStation::CheckedSector{sector, keyType()};
        return status(statusOf(r));
    }

    // The Mifare Classic chip activated, with every block of `blocks` on it
    // and in the checked sector; nullptr with the status to answer otherwise.
    MifareClassic* classicFor(std::initializer_list<int> blocks, uint8_t& refusal) {
        auto* mifare = dynamic_cast<MifareClassic*>(activatedChip(s_));
        refusal = rfstatus::kRefused;
        if (!mifare) return nullptr;
        for (int b : blocks)
            if (!mifare->hasBlock(b)) return nullptr;
        refusal = rfstatus::kNotChecked;
        for (int b : blocks)
            if (!s_.rf.checked || MifareClassic::sectorOf(b) != s_.rf.checked->sector) return nullptr;
        return mifare;
    }

    ReplyBody read() {
        RfChip* chip = activatedChip(s_);
        if (!chip) return status(rfstatus::kNoCard);
        const int at = operand(0);
        if (auto* ul = dynamic_cast<Ultralight*>(chip)) {
            std::array<uint8_t, 16> pages{};
            const RfResult r = ul->read(at, pages);
            return r == RfResult::Ok ? status(rfstatus::kOk, {pages.begin(), pages.end()}) : status(statusOf(r));
        }
        uint8_t refusal = 0;
        MifareClassic* mifare = classicFor({at}, refusal);
        if (!mifare) return status(refusal);
        MifareBlock block{};
        const RfResult r = mifare->read(at, s_.rf.checked->keyType, block);
        return r == RfResult::Ok ? status(rfstatus::kOk, {block.begin(), block.end()}) : status(statusOf(r));
    }

    ReplyBody write() {
        RfChip* chip = activatedChip(s_);
        if (!chip) return status(rfstatus::kNoCard);
        const int at = operand(0);
        const size_t length = c_.data.size() - 2;
        if (auto* ul = dynamic_cast<Ultralight*>(chip)) {
            if (length != 4) return status(rfstatus::kRefused);
            return status(statusOf(ul->write(at, {operand(1), operand(2), operand(3), operand(4)})));
        }
        uint8_t refusal = 0;
        MifareClassic* mifare = classicFor({at}, refusal);
        if (!mifare) return status(refusal);
        if (length != 16) return status(rfstatus::kRefused);
        MifareBlock data{};
        for (size_t i = 0; i < 16; ++i) data[i] = operand(1 + i);
        return status(statusOf(mifare->write(at, s_.rf.checked->keyType, data)));
    }

    ReplyBody value() {
        if (!activatedChip(s_)) return status(rfstatus::kNoCard);
        const int source = operand(0), destination = operand(1);
        uint8_t refusal = 0;
        MifareClassic* mifare = classicFor({source, destination}, refusal);
        if (!mifare) return status(refusal);
        const uint32_t amount =
            uint32_t(operand(2)) << 24 | uint32_t(operand(3)) << 16 | uint32_t(operand(4)) << 8 | operand(5);
        const MifareValueOp op = c_.data[0] == 'I' ? MifareValueOp::Increment : MifareValueOp::Decrement;
        const RfResult r = mifare->value(op, source, destination, amount, s_.rf.checked->keyType);
        if (r != RfResult::Ok) return status(statusOf(r));
        const MifareBlock& written = mifare->block(destination);
        return status(rfstatus::kOk, {written.begin(), written.end()});
    }

    ReaderState& s_;
    const CommandBody& c_;
};

// 'Z' '3'.
ReplyBody cardOperation(ReaderModel& m, const CommandBody& c) { return CardOperation(m, c).run(); }

// 'Z' '4': the reply's data are the response APDU (data, SW1 SW2).
ReplyBody apdu(ReaderModel& m, const CommandBody& c) {
    auto* cpu = dynamic_cast<RfCpuCard*>(activatedChip(m.state));
    if (!cpu) return ReplyBody::negative(c, kRfNoCpuCard);
    if (c.data.size() < 4) return ReplyBody::negative(c, kRfBadData);
    return rfReply(m.state, c, cpu->apdu(c.data).bytes());
}

// 90h '2': the code of the RF chip in the reader, activated or not; "00" for none.
ReplyBody typeTest(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kRfBadData);
    const RfChip* chip = chipInField(m.state);
    const std::string code = chip ? chip->typeCode() : "00";
    return rfReply(m.state, c, {code.begin(), code.end()});
}

} // namespace

void registerRfCommands(ReaderModel& m) {
    m.registerCommand('Z', '0', activate);
    m.registerCommand('Z', '1', deactivate);
    m.registerCommand('Z', '2', rfStatus);
    m.registerCommand('Z', '3', cardOperation);
    m.registerCommand('Z', '4', apdu);
    m.registerCommand(0x90, '2', typeTest);
}

} // namespace z60sim
