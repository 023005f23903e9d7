// What a screen reader announces for a control: the name its accessibility
// interface gives (a tab bar's is its current tab's caption). A list is the
// exception: on Linux its accessibility name is the item it shows, and a
// screen reader reads the labels that label it with it; so a list with a
// label is announced by its label's name.
#pragma once

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace z60test {

inline QString announced(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) return QString();
    if (qobject_cast<QComboBox*>(w)) {
        QStringList labels;
        for (const auto& [label, relation] : a->relations(QAccessible::Label))
            if (qobject_cast<QLabel*>(label->object())) labels << label->text(QAccessible::Name);
        if (!labels.isEmpty()) return labels.join(QLatin1Char(' '));
    }
    return a->text(QAccessible::Name);
}

} // namespace z60test
