#include "widgets/typed_list.h"
#include "widgets/named_controls.h"

#include <QComboBox>

namespace z60app {

QComboBox* typedList(const QString& name, const QStringList& items, const QString& text) {
    auto* box = named(new QComboBox, name);
    box->setEditable(true);   // creates the line edit and, with it, a completer
    box->setInsertPolicy(QComboBox::NoInsert);
    // Without a completer the list also matches typed text to an item only
    // when the case agrees, so "sam 1" is not taken for "SAM 1".
    box->setCompleter(nullptr);
    box->addItems(items);
    box->setCurrentIndex(int(items.indexOf(text)));
    box->setEditText(text);
    return box;
}

} // namespace z60app
