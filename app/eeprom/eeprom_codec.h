// The reader's 32-byte parameter image and its eighteen choice lists: one
// table of rows with the texts of both window families, the decoder that
// sets the lists from an image and the encoder that turns the lists into
// the 32 cell texts. No widgets: the editor window copies the lists' state
// in and out.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app::eeprom {

constexpr int kImageBytes = 32;
constexpr int kLists = 18;        // Combo1 .. Combo17, then Combo32
constexpr int kVoltageList = 17;  // Combo32: byte 31, 20 to 200
constexpr int kVoltageMin = 20;
constexpr int kVoltageMax = 200;

using Image = std::array<uint8_t, kImageBytes>;

enum class Lang { En, Zh };

struct Item {
    const char* en;  // UTF-8
    const char* zh;
    char code;       // the character the item stands for in its byte
    QString text(Lang lang) const;
};

// One choice list: its byte (bytes 1 to 3 for Combo2), label, name, items.
struct Parameter {
    int byte;            // first image byte
    int bytes;           // 3 for Combo2, else 1
    const char* labelEn;
    const char* labelZh;
    const char* list;    // the list's object name
    bool editable;       // Combo1, Combo2: the operator may type a text
    std::vector<Item> items;  // empty for Combo32 (see voltageItems)
    QString label(Lang lang) const;
};

// The eighteen rows in list order (Combo1 .. Combo17, Combo32).
const std::array<Parameter, kLists>& parameters();
// The items of a list in the language; Combo32's are "20" .. "200".
QStringList itemTexts(int list, Lang lang);
// The choices the window starts with (by position), Combo32 at "50".
const std::array<int, kLists>& defaultChoices();

// What the lists show: each list's chosen position (-1: none) and, for the
// editable Combo1 and Combo2, the text in the box.
struct Choices {
    std::array<int, kLists> index{};
    QString text0;  // Combo1's text
    QString text1;  // Combo2's text
};

enum class Decoded {
    Ok,              // lists set; ParamsValid
    Rejected,        // a 00h byte: no list changed
    VoltageOutOfRange, // byte 31 in 01h-12h or C9h-FFh: the other lists set
};
// Sets the lists from an image. Byte 0 chooses a known Combo1 item (its text
// in the language goes into the box); bytes 1 to 3 become Combo2's text;
// bytes 4 to 18 choose the item with their exact code, unknown codes leave
// the list; byte 31 = 13h leaves Combo32 without a choice.
Decoded decode(const Image& image, Choices& choices, Lang lang);

// The message of a rejected image (title "警告").
QString decodeErrorText();

struct Encoded {
    // The first list that cannot be encoded (no choice, Combo1 empty, Combo2
    // under three characters, a character without a byte); no cells then.
    std::optional<int> refusedList;
    std::array<QString, kImageBytes> cells;  // two upper-case digits each
};
// Every list is checked before any cell text is made.
Encoded encode(const Choices& choices);

// What a read reply (A0h '0') brings: the cell texts of its data bytes, at
// most kImageBytes, and the image of reply bytes 5 to 36 as the reply came
// (00h where the reply ends before a byte, which the decoder then rejects).
struct ReadImage {
    QStringList cells;
    Image image{};
};
ReadImage readImageReply(const Reply& reply);

// Two upper-case hexadecimal digits.
QString hexByte(uint8_t b);
// The image as 64 upper-case digits.
QString imageText(const Image& image);
// 64 hexadecimal digits (either case) to an image; nullopt for any other text.
std::optional<Image> parseImageText(const QString& text);

} // namespace z60app::eeprom
