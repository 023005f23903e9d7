// What a screen reader announces for a control: the name its accessibility
// interface gives (a tab bar's is its current tab's caption).
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace z60test {

inline QString announced(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace z60test
