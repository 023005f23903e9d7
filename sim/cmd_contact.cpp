// IC contact station commands: the type test 90h '0', engaging '@' '0' and
// releasing '@' '2' the contacts (beside the mechanics' '@' '8'), and the
// SLE4442/SLE4428 family 'R': '0' power on, '1' power off, '2' status,
// '3' an SLE4442 block, '4' an SLE4428 block. The other chip families are in
// cmd_contact_cards.cpp. The chips themselves are in cards/; the station's
// state (the contacts) is ReaderState::contact.
#include "contact.h"

#include "cards/sle4428.h"
#include "cards/sle4442.h"
#include "mechanics.h"

namespace z60sim {

ReplyBody contactReply(const ReaderState& s, const CommandBody& c, std::vector<uint8_t> data) {
    return ReplyBody::ok(c, std::move(data), '0', positionCode(s.position));
}

ContactChip* chipAtContacts(ReaderState& s, const char*& refusal) {
    if (!s.contact.engaged) {
        refusal = kContactsReleased;
        return nullptr;
    }
    if (!s.card.contact) refusal = kNoChip;
    return s.card.contact.get();
}

namespace {

// 90h '0': the chip's type code; "00" for a card without a chip.
ReplyBody typeTest(ReaderModel& m, const CommandBody& c) {
    if (!m.state.contact.engaged) return ReplyBody::negative(c, kContactsReleased);
    const std::string code = m.state.card.contact ? m.state.card.contact->typeCode() : "00";
    return contactReply(m.state, c, std::vector<uint8_t>(code.begin(), code.end()));
}

// '@' '0': the card in the reader goes to the IC station and the contacts engage.
ReplyBody engage(ReaderModel& m, const CommandBody& c) {
    ReaderState& s = m.state;
    if (!inReader(s.position)) return ReplyBody::negative(c, kContactsReleased);
    moveCard(s, CardPosition::IcStation);
    s.contact.engaged = true;
    return contactReply(s, c);
}

// '@' '2': the contacts lift; the card stays at the station.
ReplyBody release(ReaderModel& m, const CommandBody& c) {
    releaseContacts(m.state);
    return contactReply(m.state, c);
}

// 'R' '0', '1', '2': the supply of an SLE4442 or SLE4428 chip and its state
// (they carry no data: any is a data length error).
ReplyBody slePower(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kBadDataLength);
    const char* refusal = nullptr;
    SleChip* chip = familyChip<SleChip>(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    switch (c.pm) {
    case '0':
        chip->powerOn();
        return contactReply(m.state, c);
    case '1':
        chip->powerOff();
        return contactReply(m.state, c);
    default:
        return contactReply(m.state, c, {chip->statusByte()});
    }
}

// 'R' '3' and '4': one block (CLA INS P1 P2 P3 data) for the chip of the
// family; the reply's data is the card's data, then SW1 SW2.
template <class Chip>
ReplyBody memoryCommand(ReaderModel& m, const CommandBody& c) {
    return memoryBlock<Chip>(m.state, c, [](Chip& chip, const MemoryApdu& a) { return chip.apdu(a).bytes(); });
}

} // namespace

void registerContactCommands(ReaderModel& m) {
    m.registerCommand(0x90, '0', typeTest);
    m.registerCommand('@', '0', engage);
    m.registerCommand('@', '2', release);
    for (uint8_t pm : {uint8_t('0'), uint8_t('1'), uint8_t('2')}) m.registerCommand('R', pm, slePower);
    m.registerCommand('R', '3', memoryCommand<Sle4442>);
    m.registerCommand('R', '4', memoryCommand<Sle4428>);
    registerContactCardCommands(m);
}

} // namespace z60sim
