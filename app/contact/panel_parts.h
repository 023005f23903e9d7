// Pieces the contact panels are built from: named controls, one-byte boxes
// with and without the hexadecimal key rule, and the box texts of a byte
// setting.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace z60app {

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// A box of at most two characters, wide enough for its two widest digits;
// `hexKeys` installs HexCellKeyFilter.
QLineEdit* byteBox(const QString& name, const QString& text, bool hexKeys = true);
// A button that Enter in a box never presses (no button is a default one).
QPushButton* commandButton(const QString& caption, const QString& name);
// An editable list whose typed text never becomes an item, showing `text`
// (the item of that text chosen when there is one).
QComboBox* editableList(const QString& name, const QStringList& items, const QString& text);

// The texts of `bytes` one-byte boxes from the setting `key` (2 * bytes
// hexadecimal digits); a missing or invalid value gives FFh in each box.
QStringList byteSettingBoxes(const char* key, int bytes);

} // namespace z60app
