// Reply decoding and frame data of the reader-control commands, free of
// widgets: status bytes to sensor texts, pin status, configuration letters,
// voltage strings, counter padding and the key filters of the counter boxes.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app::readerctl {

// Lines joined by CR LF, no line break after the last one.
QString joinLines(const QStringList& lines);

// Reply data (bytes 5 .. len()-3) as text, each byte the character of its code.
QString replyDataText(const Reply& r);


// C '1' '1': lines PD3, PD2, PD1, SW2, SW1 from reply byte 5.
QString readerStatusText(const Reply& r);
// C '1' '3': Se1, Se0, Se2, Se3 groups from reply bytes 5 to 8.
QString readerDetailsText(const Reply& r);
// C '1' 0x40: lines PSS6 .. PSS1 from reply byte 5.
QString sensorStatusText(const Reply& r);
// C '1' 'A': five lines from reply bytes 5 to 9, in the family's language.
QString shutterStatusText(const Reply& r, Family f);
// 'c' '8': the text of bits 1 and 0 of reply byte 5.
QString pinStatusText(const Reply& r, Family f);

// 'C' '?' '5' '1' / '0': one line per group, each ending in CR LF.
QString sensorVoltagesText(const Reply& r);
QString supplyVoltageText(const Reply& r);

// Copies the configuration reply's data into `bytes`: at most ten bytes,
// entries beyond the reply's data keep their values.
void storeConfigBytes(const Reply& r, std::array<uint8_t, 10>& bytes);

struct ConfigTexts {
    QString identifier;   // b0
    QString softwareCode; // b1 b2 b3
    QString cardTypes;    // b4
    QString interface;    // b5
    QString magnetic;     // b6
    QString shutter;      // b7
    QString samSlots;     // b8
};
ConfigTexts configTexts(const std::array<uint8_t, 10>& bytes);

// Left-pads with '0' to `width` characters; a longer text is left as it is.
QString padCounter(const QString& text, int width);

// Key filters of the counter boxes (the typed character's code).
bool lifeCounterKeyAccepted(int code);     // 0-9 and Backspace
bool captureCounterKeyAccepted(int code);  // 0-9 and A-F

// One byte per character (exchange/helpers.h code page); nullopt when a
// character is above 0x7F.
std::optional<std::vector<uint8_t>> asciiBytes(const QString& text);

// Data of the serial-number write: n, then the n characters.
// nullopt when a character is above 0x7F.
std::optional<std::vector<uint8_t>> serialWriteData(const QString& serial);

// The fixed data of the initialize command.
std::vector<uint8_t> initializeData();

} // namespace z60app::readerctl
