// The one way the program builds an editable list: what the operator types
// is the text that is sent or stored, so typed text never becomes an item
// and nothing completes it from the items ("00a4" stays "00a4", not the
// preset that starts with it).
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

namespace z60app {

// An editable list named `name` holding `items`, showing `text` (the item of
// that text chosen when there is one).
QComboBox* typedList(const QString& name, const QStringList& items, const QString& text);

} // namespace z60app
