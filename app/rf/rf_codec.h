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

// --- The second window's contactless command 93h (its own orders, replies,
// instructions and texts; nothing here is shared with 'Z' but the helpers).

inline constexpr uint8_t kRf93Command = 0x93;
enum class Rf93Param : uint8_t {
    Activate = '0',
    Deactivate = '1',
    Status = '2',
    Mifare = '3',
    TypeAApdu = '4',
    TypeBApdu = '5',
};

// The four activation orders of 93h '0' (RFCardUPCombbox): the list text and
// the two order bytes.
struct ActivationOrder93 {
    QString text;
    std::array<uint8_t, 2> bytes;
};
const std::array<ActivationOrder93, 4>& activationOrders93();
QStringList activationOrder93Texts();

// What a positive 93h '0' reply shows. shown is false when byte 5 names no
// card kind ('A', 'B', 'M'): nothing is filled, switched or shown then. A
// Mifare reply of another ATQA shows the empty box and nothing else.
struct Activation93 {
    enum class AnswerBox { None, TypeA, TypeB };
    bool shown = false;
    RfSerialLabel serialLabel = RfSerialLabel::None;
    QString serial;                         // hexadecimal, no separators
    AnswerBox answerBox = AnswerBox::None;  // ATRTypeAText / ATRTypeBText
    QString answer;
    int protocolPage = -1;   // SSTab3's page, -1 none (the RF page of SSTab1 with it)
    int cardPage = -1;       // SSTab4's page, -1 none
    QString boxText;         // titled "Activate"
};
// Every range stops at the body's last byte (r[len-3]).
Activation93 decodeActivation93(const Reply& reply);

// The card-status text of a 93h '2' code (rfTypeCode of bytes 5 and 6);
// empty for a code outside the table.
QString cardStatusText93(const QString& code);
// The status box: "The RF Card is activated", CR LF, the text.
QString cardStatusBoxText93(const Reply& reply);

// MifareInstruction: the data of a 93h '3' frame, 00 INS P1 P2 [P3] [data];
// the frame's LEN counts them plus 3.
struct MifareInstruction {
    enum Ins : uint8_t {
        StoreKey = 0xD0,
        LoadKey = 0x21,
        VerifyKey = 0x20,
        ChangeKey = 0xD5,
        Read = 0xB0,
        Write = 0xD1,
        InitValue = 0xD2,
        Increment = 0xD3,
        Decrement = 0xD4,
        ReadValue = 0xB1,
    };
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    std::optional<uint8_t> p3;
    std::vector<uint8_t> data;

    std::vector<uint8_t> bytes() const;

    // Key type: 00 KEY A, 01 KEY B. Keys are six bytes.
    static MifareInstruction storeKey(uint8_t keyType, uint8_t sector, const std::array<uint8_t, 6>& key);
    static MifareInstruction loadKey(uint8_t keyType, uint8_t sector);
    static MifareInstruction verifyKey(uint8_t keyType, uint8_t sector, const std::array<uint8_t, 6>& key);
    static MifareInstruction changeKey(uint8_t sector, const std::array<uint8_t, 6>& key);   // P1 always 00
    static MifareInstruction readBlocks(uint8_t sector, uint8_t block, uint8_t count);
    static MifareInstruction writeBlocks(uint8_t sector, uint8_t block, uint8_t count, const std::vector<uint8_t>& data);
    static MifareInstruction readPage(uint8_t page);
    static MifareInstruction writePage(uint8_t page, const std::array<uint8_t, 4>& data);
    // D2, D3 or D4 with the value least significant byte first.
    static MifareInstruction value(Ins ins, uint8_t sector, uint8_t block, const std::array<uint8_t, 4>& value);
    static MifareInstruction readValue(uint8_t sector, uint8_t block);
};

// A positive 93h '3' reply: the data bytes from byte 5 up to the status word
// (the last two data bytes) and that word as four hexadecimal digits. With
// fewer than two data bytes there is no status word ("") and no data.
struct MifareReply {
    QString statusWord;
    std::vector<uint8_t> data;
    bool ok() const { return statusWord == QLatin1String("9000"); }
};
MifareReply mifareReply(const Reply& reply);
// ShowMifareResult's text: the operation, CR LF, "Execute OK" (9000),
// "Execute Error" (6F00) or nothing, CR LF, the status word.
QString mifareResultText(const QString& operation, const QString& statusWord);
// The texts of `count` cells from the reply data: a byte each as two
// hexadecimal digits, the empty text for a cell the data does not reach.
QStringList mifareCells(const MifareReply& reply, int count);

// The value of D2, D3, D4: a decimal whole number 0..2147483647, least
// significant byte first; nullopt for any other text.
std::optional<std::array<uint8_t, 4>> encodeValue93(const QString& text);
// The value B1 read: data bytes 0..3, least significant first, unsigned;
// nullopt when the data holds fewer than four bytes.
std::optional<uint32_t> decodeValue93(const MifareReply& reply);

// The second window's block positions within a sector (sector 0..39, block
// 0..15): block 0 of sector 0, the sector trailer (block 3 up to sector 31,
// block 15 above), and the blocks the purse refuses (either of them).
inline bool isBlockZero93(int sector, int block) { return sector == 0 && block == 0; }
inline bool isTrailer93(int sector, int block) { return sector <= 31 ? block == 3 : block == 15; }
inline bool purseRefuses93(int sector, int block) { return isBlockZero93(sector, block) || isTrailer93(sector, block); }

} // namespace z60app
