// The RF station: the contactless module that reaches the chip of a card
// anywhere in the reader (not outside it, not captured), its activation,
// the Mifare keys and checked sector (ReaderState::rf), and the helpers the
// RF commands share (cmd_rf.cpp).
#pragma once

#include "cards/rf_chip.h"
#include "reader_model.h"

#include <cstdint>
#include <vector>

namespace z60sim {

// The card status byte of the 'Z' '3' card operations.
namespace rfstatus {
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kNoCard = 0xFF;         // no activated card
inline constexpr uint8_t kNoCardToCheck = 0xFC;  // a sector check with no activated card
inline constexpr uint8_t kWrongKey = 0xFB;       // a key that does not open the sector, or none loaded
inline constexpr uint8_t kRefused = 0xFA;        // the card refuses (access, read-only, locked, beyond the card,
                                                 // malformed value, overflow, another card type)
inline constexpr uint8_t kNotChecked = 0xF6;     // a block outside the checked sector
} // namespace rfstatus

// Negative replies of the RF station.
inline constexpr char kRfNoCard[] = "02";        // no card answers in the named protocols
inline constexpr char kRfBadParameter[] = "01";  // an order letter, key type or sector the reader does not know
inline constexpr char kRfBadData[] = "04";       // the command's data is too short or too long
inline constexpr char kRfNoCpuCard[] = "65";     // an APDU with no CPU card activated

// The RF chip of a card in the reader; nullptr when there is none.
RfChip* chipInField(ReaderState& s);
// The chip activated in the field; nullptr when none is.
RfChip* activatedChip(ReaderState& s);

// A positive reply of an RF command: the reader's status bytes, then the data.
ReplyBody rfReply(const ReaderState& s, const CommandBody& c, std::vector<uint8_t> data = {});

// Deactivation, 'Z' '1' and 93h '1' alike: the activated chip is reset and
// the activation ends (the stored keys stay); any data: 'N' "04".
ReplyBody deactivate(ReaderModel& m, const CommandBody& c);

// The frame checks of ISO/IEC 14443-3 (as the activation reply carries them):
// CRC_A (preset 6363h) and CRC_B (preset FFFFh, inverted), both reflected
// with polynomial 1021h; sent least significant byte first.
uint16_t crcA(const std::vector<uint8_t>& bytes);
uint16_t crcB(const std::vector<uint8_t>& bytes);

void registerRfCommands(ReaderModel& m);

} // namespace z60sim
