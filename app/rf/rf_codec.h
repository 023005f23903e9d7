// The RF cards' commands and replies without widgets: the main window's 'Z'
// command (activation order, activation reply, card operations, card status
// texts, block numbering, value amounts) and the card-type test (90h '2')
// that both window families send.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app {

// The main window's contactless command and its parameter codes.
inline constexpr uint8_t kRfCommand = 'Z';
enum class RfParam : uint8_t {
    Activate = '0',
    Deactivate = '1',
    Status = '2',
    CardOperation = '3',
    Apdu = '4',
};

// The card-type test, the same bytes on both windows.
inline constexpr uint8_t kRfTypeTestCommand = 0x90;
inline constexpr uint8_t kRfTypeTestParam = '2';

// The six activation orders of 'Z' '0' (SRFCardUPCombbox): the list text and
// the three protocol letters ('A' Type A, 'B' Type B, 'M' Mifare) in the
// order the reader tries them. The second window's 93h orders are others.
struct ZActivationOrder {
    QString text;
    std::array<uint8_t, 3> letters;
};
const std::array<ZActivationOrder, 6>& zActivationOrders();
QStringList zActivationOrderTexts();

// Where an activation reply puts the card's serial number.
enum class RfSerialLabel { None, TypeA, Mifare, Ultralight };

// What a positive 'Z' '0' reply shows. shown is false when byte 5 names no
// protocol: nothing is filled, switched or shown then.
struct RfActivation {
    bool shown = false;
    RfSerialLabel serialLabel = RfSerialLabel::None;
    QString serial;            // hexadecimal, no separators
    QString answer;            // "ATR Information" (Type A and Type B)
    int protocolPage = -1;     // SSTab5's page to select, -1 none (the RF page of SSTab1 with it)
    int cardPage = -1;         // SSTab6's page to select, -1 none
    QString boxText;           // titled "Activate"
};
// Bytes past the body are not data: a range stops at the body's end.
RfActivation decodeActivation(const Reply& reply);

// The RF status text of the 'Z' '2' reply's byte 5.
QString rfStatusText(uint8_t status);

// RfTypeCodes: the type test's code (reply bytes 5 and 6 as characters,
// blanks at both ends removed) and what each family shows and selects.
struct RfType {
    QString text;
    int protocolPage = -1;   // SSTab5 / SSTab3; -1: no page changes
    int cardPage = -1;       // SSTab6 / SSTab4; -1: that strip stays
};
QString rfTypeCode(uint8_t b5, uint8_t b6);
RfType rfType(const QString& code, Family family);

// RfStatusTexts: the card status byte of a 'Z' '3' reply as two hexadecimal
// digits and its table text.
struct RfCardStatus {
    QString code;   // "" when the reply stops before the status byte
    QString text;
    bool ok() const { return code == QLatin1String("00"); }
};
RfCardStatus rfCardStatus(uint8_t status);
// The status of a positive 'Z' '3' reply: byte 5, or none (code "" and
// "unknown error") when the body ends before it.
RfCardStatus rfCardStatus(const Reply& reply);
// ShowRfStatus's text: table text, CR LF, status code.
QString rfStatusBoxText(const RfCardStatus& status);

// AbsoluteBlockNumber: block `block` (0..15) of sector `sector` (0..39),
// counted over the whole card without a range test (sector 1 block 5 is 9).
int absoluteBlockNumber(int sector, int block);
// A sector trailer: the last block of its sector (sectors 0..31 have four
// blocks, 32..39 sixteen), judged on the absolute block.
bool isTrailerBlock(int absoluteBlock);
// Block 0 of the card (the manufacturer block) is never written.
inline bool isManufacturerBlock(int absoluteBlock) { return absoluteBlock == 0; }

// The value command's amount: a decimal whole number 0..2147483647 (blanks
// at both ends ignored), most significant byte first. nullopt: the text is
// no such number (empty, a sign, a fraction, letters, too large).
std::optional<std::array<uint8_t, 4>> encodeAmount(const QString& text);

// A typed cell's byte: one or two hexadecimal digits, either case. Throws
// DataError otherwise (an empty cell, "zz", three characters).
uint8_t cellByte(const QString& text);

// RfCardOperation: the data of a 'Z' '3' frame (operation letter first).
namespace rfop {
enum class KeyType : uint8_t { A = 0, B = 1 };
std::vector<uint8_t> loadKey(KeyType type, uint8_t sector, const std::array<uint8_t, 6>& key);   // 'L'
std::vector<uint8_t> checkSector(KeyType type, uint8_t sector);                                // 'A'
std::vector<uint8_t> read(uint8_t block);                                                      // 'R' (block or page)
std::vector<uint8_t> write(uint8_t block, const std::vector<uint8_t>& data);                  // 'W' (16 or 4 bytes)
// 'I' (increment) or 'D' (decrement): block1 ± amount into block2.
std::vector<uint8_t> value(bool increment, uint8_t block1, uint8_t block2, const std::array<uint8_t, 4>& amount);
} // namespace rfop

// The default sector key of the key cells: the setting rf/defaultSectorKey,
// 12 hexadecimal digits (either case); any other text gives FFFFFFFFFFFF,
// the transport key of new cards. Six two-digit upper-case texts, cell 0 first.
inline constexpr const char* kDefaultSectorKeySetting = "rf/defaultSectorKey";
inline constexpr const char* kTransportKey = "FFFFFFFFFFFF";
QStringList sectorKeyCells(const QString& settingValue);

// The cells a status-"00" reply fills: reply bytes 6 .. 6+count-1 as two
// hexadecimal digits; cells the body does not reach get the empty text.
QStringList replyCells(const Reply& reply, int count);

} // namespace z60app
