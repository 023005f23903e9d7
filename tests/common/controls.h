// A window's controls found below a root and worked as the operator would.
// A control is looked for by its object name and, when no control of the
// wanted type has that name, by its caption (the text of a button or a label,
// the title of a group box). A control that is missing, or a caption that
// fits more than one control, fails the test: the lookup gives nullptr and
// the actions on it do nothing, so a test goes on to its other checks.
#pragma once

#include <QAbstractButton>
#include <QAnyStringView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <source_location>
#include <string>

namespace z60test {

// Where a helper was called from, so that its failure points at the test line.
using Here = std::source_location;

// The widget to look below, given as a pointer or a reference.
struct Below {
    Below(const QWidget* w) : root(w) {}
    Below(const QWidget& w) : root(&w) {}
    const QWidget* root;
};

// The text the operator reads on a button, a label or a group box; empty on
// other controls.
inline QString captionOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return {};
}

// A caption as shown: "&Open" reads "Open", "A && B" reads "A & B".
inline QString shownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// The root as a failure names it: its object name, or its class when it has none.
inline std::string describeRoot(const QWidget* root) {
    if (root->objectName().isEmpty()) return std::string("an unnamed ") + root->metaObject()->className();
    return '"' + root->objectName().toStdString() + '"';
}

// The control of type W below `root` whose object name, or else whose
// caption, is `name`; nullptr (and a failed test) when there is none or the
// caption fits several.
template <class W = QWidget>
W* childOf(Below below, QAnyStringView name, Here at = Here::current()) {
    const char* type = W::staticMetaObject.className();
    const QString wanted = name.toString();
    const std::string quoted = '"' + wanted.toStdString() + '"';
    if (!below.root) {
        ADD_FAILURE_AT(at.file_name(), int(at.line())) << "no window to look for " << type << ' ' << quoted << " in";
        return nullptr;
    }
    if (wanted.isEmpty()) {  // an empty name would match the first control of the type
        ADD_FAILURE_AT(at.file_name(), int(at.line()))
            << "no name given for a " << type << " below " << describeRoot(below.root);
        return nullptr;
    }
    if (W* w = below.root->findChild<W*>(wanted)) return w;
    QList<W*> fits;
    for (W* w : below.root->findChildren<W*>()) {
        const QString caption = captionOf(w);
        if (caption == wanted || shownCaption(caption) == wanted) fits << w;
    }
    if (fits.size() == 1) return fits.front();
    if (fits.isEmpty())
        ADD_FAILURE_AT(at.file_name(), int(at.line()))
            << "no " << type << " named or captioned " << quoted << " below " << describeRoot(below.root);
    else
        ADD_FAILURE_AT(at.file_name(), int(at.line()))
            << "the caption " << quoted << " fits " << fits.size() << ' ' << type << " controls below "
            << describeRoot(below.root) << "; name the one meant by its object name";
    return nullptr;
}

// Clicks a button (push, radio or check button).
inline void clickIn(Below below, QAnyStringView name, Here at = Here::current()) {
    if (auto* b = childOf<QAbstractButton>(below, name, at)) b->click();
}

// Ticks (or unticks) a check or radio button without a click.
inline void checkIn(Below below, QAnyStringView name, bool on = true, Here at = Here::current()) {
    if (auto* b = childOf<QAbstractButton>(below, name, at)) b->setChecked(on);
}

// Types `text` into a text box, or into a list's edit line (a list that
// cannot be edited takes it only when it holds that text).
inline void setIn(Below below, QAnyStringView name, const QString& text, Here at = Here::current()) {
    auto* w = childOf<QWidget>(below, name, at);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (w)
        ADD_FAILURE_AT(at.file_name(), int(at.line()))
            << '"' << name.toString().toStdString() << "\" is a " << w->metaObject()->className() << ", no text box";
}

// Picks the item at `index` of a list.
inline void chooseIn(Below below, QAnyStringView list, int index, Here at = Here::current()) {
    if (auto* c = childOf<QComboBox>(below, list, at)) c->setCurrentIndex(index);
}

// The text a control shows: a text box's or a list's text, a caption;
// empty when the control is missing.
inline QString textIn(Below below, QAnyStringView name, Here at = Here::current()) {
    auto* w = childOf<QWidget>(below, name, at);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    return captionOf(w);
}

// The same actions as members of a fixture, below the root the fixture names.
class Controls {
public:
    virtual ~Controls() = default;

protected:
    // The widget the fixture's controls are found below (may be null before a
    // test opens it: the lookups then fail the test).
    virtual QWidget* controlsRoot() const = 0;

    template <class W = QWidget>
    W* child(QAnyStringView name, Here at = Here::current()) const {
        return childOf<W>(controlsRoot(), name, at);
    }
    void click(QAnyStringView name, Here at = Here::current()) const { clickIn(controlsRoot(), name, at); }
    void check(QAnyStringView name, bool on = true, Here at = Here::current()) const {
        checkIn(controlsRoot(), name, on, at);
    }
    void set(QAnyStringView name, const QString& text, Here at = Here::current()) const {
        setIn(controlsRoot(), name, text, at);
    }
    void choose(QAnyStringView list, int index, Here at = Here::current()) const {
        chooseIn(controlsRoot(), list, index, at);
    }
    QString text(QAnyStringView name, Here at = Here::current()) const { return textIn(controlsRoot(), name, at); }
};

} // namespace z60test
