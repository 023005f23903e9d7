// Memory-card commands without widgets: the MemoryCardApdu frames of the
// SLE4442 and SLE4428 pages, the conversion of the one-byte boxes, the
// status words of the replies (StatusWordTexts, ShowStatusWord's decision)
// and the texts of the power status box.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app {

// CLA INS P1 P2 P3 and the data, after the command and parameter codes.
struct MemoryCardApdu {
    uint8_t cm = 0, pm = 0;                // command and parameter code of the family
    uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0, p3 = 0;
    std::vector<uint8_t> data;

    std::vector<uint8_t> bytes() const;    // CLA .. data
    std::vector<uint8_t> image() const;    // the whole frame image (LEN = 8 + data)
};

// The byte of a one-byte box: one or two hexadecimal digits ("5" is 05h).
// Throws DataError for an empty box or any other text.
uint8_t boxByte(const QString& text);

// The default PSC of a page as box texts: `value` when it holds exactly
// 2 * bytes hexadecimal digits (upper-cased), else `fallback`.
QStringList pscBoxes(const QString& value, int bytes, const QString& fallback);

// The command code of the SLE4442 and SLE4428 commands: power ('0', '1',
// '2') and the MemoryCardApdu of each card ('3', '4').
constexpr uint8_t kSleCommand = 'R';
enum class CardPower : uint8_t { Activate = '0', Deactivate = '1', Status = '2' };
// "Inquire Status Success" CR LF the supply line CR LF the card-type line:
// bit 0 the supply, bit 1 the card type; the other bits are not read.
QString cardPowerStatusText(uint8_t status);

// SLE4442 ('R' '3').
namespace sle4442 {
MemoryCardApdu readMain(uint8_t address, uint8_t length);
MemoryCardApdu readProtection();
MemoryCardApdu readSecurity();
MemoryCardApdu verify(const std::vector<uint8_t>& psc);   // 3 bytes
MemoryCardApdu change(const std::vector<uint8_t>& psc);   // 3 bytes
MemoryCardApdu writeMain(uint8_t address, uint8_t length, const std::vector<uint8_t>& data);
// P3 04; the data are the four bytes of the protection memory.
MemoryCardApdu writeProtection(const std::vector<uint8_t>& data);
} // namespace sle4442

// SLE4428 ('R' '4').
namespace sle4428 {
MemoryCardApdu readMain(uint8_t high, uint8_t low, uint8_t length);
MemoryCardApdu readProtection();
MemoryCardApdu verify(const std::vector<uint8_t>& psc);   // 2 bytes
MemoryCardApdu change(const std::vector<uint8_t>& psc);   // 2 bytes
// mode 0 writes, 1 writes and protects, 2 protects after comparing; P1 is
// the mode in its high nibble and the address digit (0..F) in its low one.
MemoryCardApdu write(int mode, uint8_t addressDigit, uint8_t low, uint8_t length,
                     const std::vector<uint8_t>& data);

// What the write does with the high address part (the box's value):
// in range 0..3 it is sent; 4..F it is sent after the range warning; above
// F its first digit could not be sent, so the write ends after the warning.
enum class HighAddress { InRange, WarnAndSend, WarnAndStop };
HighAddress checkHighAddress(uint8_t value);
} // namespace sle4428

// StatusWordTexts: the text of a status word, or nullopt outside the table.
std::optional<QString> statusWordText(const QString& word);

// ShowStatusWord's options, fixed per handler.
struct StatusWordOptions {
    bool fill = false;            // the data of a "9000" reply go into the grid
    bool showData = false;        // "9000" text: "Execute OK" CR LF the data (security read)
    QString defaultText = QStringLiteral("unknown error");
};

// What ShowStatusWord does with a positive reply.
struct StatusWordOutcome {
    bool noStatusWord = false;    // shorter than its five header bytes: the error box
    QString word;                 // "9000"
    QString boxText;              // text CR LF word, titled "Transmit Command"
    std::optional<std::vector<uint8_t>> fill;   // bytes for cells 0.. (fill on "9000")
};
StatusWordOutcome decideStatusWord(const Reply& reply, const StatusWordOptions& options);

// The status word's two bytes as four upper-case digits ("09xx" keeps its zero).
QString statusWord(uint8_t sw1, uint8_t sw2);
// The card's data bytes of a positive reply: bytes 5 .. r-5 (none when the
// body ends at its status word).
std::vector<uint8_t> cardData(const Reply& reply);

} // namespace z60app
