// Small pieces every panel is built from: a control given its object name
// (the name tests and the panel lock find it by), boxes named for screen
// readers by the label before them, and a command button that Enter in a
// box never presses.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <initializer_list>

namespace z60app {

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

template <class W>
W* named(W* w, const char* name) {
    return named(w, QString::fromLatin1(name));
}

// The boxes after `label` announce its text: a single box is the label's
// buddy (a text the label changes to is announced too); each of several is
// named by the text and its place, "PSC 1", "PSC 2", ...
inline void nameByLabel(QLabel* label, std::initializer_list<QWidget*> boxes) {
    if (boxes.size() == 1) {
        label->setBuddy(*boxes.begin());
        return;
    }
    int n = 0;
    for (QWidget* box : boxes) box->setAccessibleName(label->text().trimmed() + QStringLiteral(" %1").arg(++n));
}

// A list whose label's caption another list's label shares is announced by
// the caption and its place, "Block 1", "Block 2". On Linux a screen reader
// reads a list by its label (the list's own name is the item it shows), so
// the label takes the name as well as the list; its text stays as it is.
inline void numberByLabel(QLabel* label, QWidget* list, int place) {
    const QString name = label->text().trimmed() + QStringLiteral(" %1").arg(place);
    label->setAccessibleName(name);
    list->setAccessibleName(name);
}

// No button is a default one, so Enter in a box or a list presses nothing.
inline QPushButton* commandButton(const QString& caption, const QString& name) {
    auto* b = named(new QPushButton(caption), name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace z60app
