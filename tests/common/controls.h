// A window's controls found by object name below `root` and worked as the
// operator would: a missing control fails the test and does nothing.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace z60test {

template <class W = QWidget>
W* childOf(const QWidget* root, const char* name) {
    W* w = root ? root->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void clickIn(const QWidget* root, const char* name) {
    if (auto* b = childOf<QPushButton>(root, name)) b->click();
}

inline void setIn(const QWidget* root, const char* name, const QString& text) {
    if (auto* e = childOf<QLineEdit>(root, name)) e->setText(text);
}

inline void chooseIn(const QWidget* root, const char* list, int index) {
    if (auto* c = childOf<QComboBox>(root, list)) c->setCurrentIndex(index);
}

} // namespace z60test
