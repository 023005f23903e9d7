// The IC contact station: the type test, engaging and releasing the contacts,
// and the commands of each contact chip family (cmd_contact.cpp). Every
// family's commands answer through the helpers here, so that the station's
// rules and the reply's status bytes are the same for all of them.
#pragma once

#include "cards/chip_apdu.h"
#include "reader_model.h"

#include <optional>
#include <string>
#include <vector>

namespace z60sim {

// Negative replies of the contact station.
inline constexpr char kBadParameter[] = "01";      // a parameter byte in the data the command does not know
inline constexpr char kBadDataLength[] = "04";     // the command's data is too short or too long
inline constexpr char kContactsReleased[] = "43";  // the contacts do not rest on a card
inline constexpr char kOtherFamily[] = "62";       // the chip at the contacts is of another family
inline constexpr char kNoChip[] = "63";            // the card at the contacts carries no chip
inline constexpr char kNotPowered[] = "65";        // the chip has no supply
inline constexpr char kNotEmv[] = "69";            // the CPU card does not answer an EMV cold reset

// A positive reply of a contact command: the reader's status bytes (ST1 ST0)
// as every contact reply carries them, then the data.
ReplyBody contactReply(const ReaderState& s, const CommandBody& c, std::vector<uint8_t> data = {});

// The chip the engaged contacts rest on; nullptr with `refusal` set to
// kContactsReleased or kNoChip when there is none.
ContactChip* chipAtContacts(ReaderState& s, const char*& refusal);

// The chip at the contacts when it is of family Chip; otherwise nullptr with
// `refusal` set (kContactsReleased, kNoChip, kOtherFamily).
template <class Chip>
Chip* familyChip(ReaderState& s, const char*& refusal) {
    ContactChip* chip = chipAtContacts(s, refusal);
    if (!chip) return nullptr;
    auto* mine = dynamic_cast<Chip*>(chip);
    if (!mine) refusal = kOtherFamily;
    return mine;
}

// A memory card's block command (CLA INS P1 P2 P3 data) for the chip of
// family Chip: the station's refusals, then "not powered", then a block
// shorter than its header; the reply's data are `answer(chip, block)`
// (the chip's data, then SW1 SW2).
template <class Chip, class Answer>
ReplyBody memoryBlock(ReaderState& s, const CommandBody& c, Answer answer) {
    const char* refusal = nullptr;
    Chip* chip = familyChip<Chip>(s, refusal);
    if (!chip) return ReplyBody::negative(c, refusal);
    if (!chip->powered()) return ReplyBody::negative(c, kNotPowered);
    const auto block = MemoryApdu::parse(c.data);
    if (!block) return ReplyBody::negative(c, kBadDataLength);
    return contactReply(s, c, answer(*chip, *block));
}

void registerContactCommands(ReaderModel& m);
// The 24Cxx 'U', AT88SC1608/AT45D041 91h and CPU card and SAM 'I' commands
// (cmd_contact_cards.cpp); called by registerContactCommands.
void registerContactCardCommands(ReaderModel& m);

} // namespace z60sim
