// The layout check of the window tests: every control of a page stands
// whole and apart.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z60test {

// Every visible control (buttons, labels, boxes, lists) below `page` stands
// whole inside it (inside a scroll area: inside its contents), is not
// smaller than it needs (boxes are sized for their digits by their makers)
// and overlaps no other.
inline void expectControlsWholeAndApart(QWidget* page, const std::string& tag) {
    const auto placed = [](const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    const QRect pageRect = placed(page);
    std::vector<QWidget*> controls;
    for (QWidget* c : page->findChildren<QWidget*>()) {
        if (!c->isVisible() || qobject_cast<QComboBox*>(c->parentWidget()) ||
            !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) ||
              qobject_cast<QComboBox*>(c)))
            continue;
        const std::string name = c->objectName().toStdString() + " " + tag;
        QWidget* area = c;
        while (area && !qobject_cast<QScrollArea*>(area)) area = area->parentWidget();
        const QRect within = area ? placed(static_cast<QScrollArea*>(area)->widget()) : pageRect;
        EXPECT_TRUE(within.contains(placed(c))) << name;
        if (!qobject_cast<QLineEdit*>(c)) {
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
        }
        controls.push_back(c);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(placed(controls[i]).intersects(placed(controls[j])))
                << controls[i]->objectName().toStdString() << " / " << controls[j]->objectName().toStdString() << " "
                << tag;
}

} // namespace z60test
