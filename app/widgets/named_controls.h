// Small pieces every panel is built from: a control given its object name
// (the name tests, the panel lock and screen readers find it by), and a
// command button that Enter in a box never presses.
#pragma once

#include <QPushButton>
#include <QString>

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

// No button is a default one, so Enter in a box or a list presses nothing.
inline QPushButton* commandButton(const QString& caption, const QString& name) {
    auto* b = named(new QPushButton(caption), name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace z60app
