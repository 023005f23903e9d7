// Pieces the contact panels are built from: named controls, one-byte boxes
// with and without the hexadecimal key rule, and the box texts of a byte
// setting.
#pragma once

#include "widgets/named_controls.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace z60app {

// A box of at most two characters, wide enough for its two widest digits;
// `hexKeys` installs HexCellKeyFilter.
QLineEdit* byteBox(const QString& name, const QString& text, bool hexKeys = true);

// The texts of `bytes` one-byte boxes from the setting `key` (2 * bytes
// hexadecimal digits); a missing or invalid value gives FFh in each box.
QStringList byteSettingBoxes(const char* key, int bytes);

} // namespace z60app
