// The contact chip families beside SLE4442/SLE4428 (cmd_contact.cpp), and the
// SAM slots:
//   'U' '0' "0W" power a 24Cxx with a word address of W ('1'/'2') bytes,
//   'U' '1' power off, 'U' '2' its state byte, 'U' '3' a CLA 00h block;
//   91h '0' card byte: reset an AT88SC1608 ('4') or an AT45D041 ('3'),
//   91h '3' an AT88SC1608 CLA 04h block;
//   'I' '0' v cold reset of the CPU card (v '0' EMV, '3' ISO/IEC 7816-3),
//   '8' warm reset, '9' APDU, '1' deactivate;
//   'I' 'P' s choose SAM slot s (30h-3Dh), 40h v, 'H', 'I', 'A': the same
//   four for the SAM in the chosen slot.
// A command without data of its own, or with a fixed option byte, is
// checked for its form ("04" length, "01" option) before the station is;
// a data command gets the station's refusals, then "65", then "04".
#include "contact.h"

#include "cards/at24cxx.h"
#include "cards/at45d041.h"
#include "cards/at88sc1608.h"
#include "cards/cpu_card.h"

namespace z60sim {

namespace {

// ---- 24Cxx ----

ReplyBody at24PowerOn(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 2) return ReplyBody::negative(c, kBadDataLength);
    if (c.data[0] != '0' || (c.data[1] != '1' && c.data[1] != '2')) return ReplyBody::negative(c, kBadParameter);
    const char* refusal = nullptr;
    At24cxx* chip = familyChip<At24cxx>(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    chip->powerOn(c.data[1] - '0');
    return contactReply(m.state, c);
}

ReplyBody at24PowerOffOrState(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kBadDataLength);
    const char* refusal = nullptr;
    At24cxx* chip = familyChip<At24cxx>(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    if (c.pm == '1') {
        chip->powerOff();
        return contactReply(m.state, c);
    }
    return contactReply(m.state, c, {chip->stateByte()});
}

ReplyBody at24Block(ReaderModel& m, const CommandBody& c) {
    return memoryBlock<At24cxx>(m.state, c, [](At24cxx& chip, const MemoryApdu& a) { return chip.command(a).bytes(); });
}

// ---- AT88SC1608 and AT45D041 ----

// 91h '0': the card byte names the family the reset is for; the reply's
// data are what the chip answers (the AT88SC1608's answer to reset, the
// AT45D041's status byte). The AT88SC1608 clocks its four bytes out least
// significant bit first; the reader gathers each eight bits into a byte, so
// the host gets them as the chip holds them: 2C AA 55 A0 on a fresh card.
ReplyBody atmelReset(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 1) return ReplyBody::negative(c, kBadDataLength);
    const uint8_t cardByte = c.data[0];
    if (cardByte != '4' && cardByte != '3') return ReplyBody::negative(c, kBadParameter);
    const char* refusal = nullptr;
    if (cardByte == '4') {
        At88sc1608* chip = familyChip<At88sc1608>(m.state, refusal);
        if (!chip) return ReplyBody::negative(c, refusal);
        return contactReply(m.state, c, chip->reset());
    }
    At45d041* chip = familyChip<At45d041>(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    return contactReply(m.state, c, chip->reset());
}

// 91h '3': only the AT88SC1608 takes blocks; an AT45D041 is another family here.
ReplyBody at1608Block(ReaderModel& m, const CommandBody& c) {
    return memoryBlock<At88sc1608>(m.state, c,
                                   [](At88sc1608& chip, const MemoryApdu& a) { return chip.command(a).bytes(); });
}

// ---- CPU card and SAM ----

// Where an 'I' command finds its chip: the CPU card at the contacts, or the
// SAM in the chosen slot. nullptr with `refusal` set when there is none.
using IsoChipFinder = IsoChip* (*)(ReaderState&, const char*& refusal);

IsoChip* cardAtContacts(ReaderState& s, const char*& refusal) { return familyChip<CpuCard>(s, refusal); }

IsoChip* chosenSam(ReaderState& s, const char*& refusal) {
    Sam* sam = s.sams.current();
    if (!sam) refusal = kNoChip;
    return sam;
}

template <IsoChipFinder find>
ReplyBody coldReset(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 1) return ReplyBody::negative(c, kBadDataLength);
    if (c.data[0] != '0' && c.data[0] != '3') return ReplyBody::negative(c, kBadParameter);
    const char* refusal = nullptr;
    IsoChip* chip = find(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    const auto atr = chip->coldReset(c.data[0] == '0' ? ResetOption::Emv : ResetOption::Iso);
    if (!atr) return ReplyBody::negative(c, kNotEmv);
    return contactReply(m.state, c, *atr);
}

template <IsoChipFinder find>
ReplyBody warmReset(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kBadDataLength);
    const char* refusal = nullptr;
    IsoChip* chip = find(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    const auto atr = chip->warmReset();
    if (!atr) return ReplyBody::negative(c, kNotPowered);
    return contactReply(m.state, c, *atr);
}

// The reply's data are the response APDU: the card's data, then SW1 SW2.
// The reader passes a T=0 card's procedure bytes up as they come: after
// 61xx it fetches nothing with GET RESPONSE, after 6Cxx it does not send
// the command again with P3 = xx; both are left to the host (the reader's
// choice, not the card's).
template <IsoChipFinder find>
ReplyBody exchangeApdu(ReaderModel& m, const CommandBody& c) {
    const char* refusal = nullptr;
    IsoChip* chip = find(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    if (!chip->powered()) return ReplyBody::negative(c, kNotPowered);
    if (c.data.size() < 4) return ReplyBody::negative(c, kBadDataLength);
    return contactReply(m.state, c, chip->apdu(c.data).bytes());
}

template <IsoChipFinder find>
ReplyBody deactivate(ReaderModel& m, const CommandBody& c) {
    if (!c.data.empty()) return ReplyBody::negative(c, kBadDataLength);
    const char* refusal = nullptr;
    IsoChip* chip = find(m.state, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    chip->powerOff();
    return contactReply(m.state, c);
}

// 'I' 'P': the slot the SAM commands go to from now on; needs no card at the contacts.
ReplyBody chooseSam(ReaderModel& m, const CommandBody& c) {
    if (c.data.size() != 1) return ReplyBody::negative(c, kBadDataLength);
    const auto slot = SamSlots::slotForByte(c.data[0]);
    if (!slot) return ReplyBody::negative(c, kBadParameter);
    if (!m.state.sams.select(*slot)) return ReplyBody::negative(c, kNoChip);
    return contactReply(m.state, c);
}

} // namespace

void registerContactCardCommands(ReaderModel& m) {
    m.registerCommand('U', '0', at24PowerOn);
    m.registerCommand('U', '1', at24PowerOffOrState);
    m.registerCommand('U', '2', at24PowerOffOrState);
    m.registerCommand('U', '3', at24Block);

    m.registerCommand(0x91, '0', atmelReset);
    m.registerCommand(0x91, '3', at1608Block);

    m.registerCommand('I', '0', coldReset<cardAtContacts>);
    m.registerCommand('I', '8', warmReset<cardAtContacts>);
    m.registerCommand('I', '9', exchangeApdu<cardAtContacts>);
    m.registerCommand('I', '1', deactivate<cardAtContacts>);

    m.registerCommand('I', 'P', chooseSam);
    m.registerCommand('I', 0x40, coldReset<chosenSam>);
    m.registerCommand('I', 'H', warmReset<chosenSam>);
    m.registerCommand('I', 'I', exchangeApdu<chosenSam>);
    m.registerCommand('I', 'A', deactivate<chosenSam>);
}

} // namespace z60sim
