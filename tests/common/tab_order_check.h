// The tab-order check of the window tests: Tab runs through a page or a
// dialog as it is laid out, and every stop says what it is.
#pragma once

#include "announced.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace z60test {

// The controls Tab stops at in `window`, in the order Tab visits them from
// the window itself (disabled ones too: they keep their place for when they
// are enabled).
inline std::vector<QWidget*> tabStops(QWidget* window) {
    std::vector<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && !w->isWindow() &&
            w->window() == window && w->isVisibleTo(window))
            stops.push_back(w);
    return stops;
}

inline std::string describe(const QWidget* w) {
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "' at " +
           std::to_string(r.x()) + "," + std::to_string(r.y());
}

// A control the operator works, and Tab is to reach: a button, a box, a
// list or a tab bar.
inline bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w);
}

// The controls kept out of the Tab order on purpose, by object name; a name
// that ends in a number is found by the name before it (Textaa0, Textaa1...).
struct OutOfTab {
    const char* name;
    const char* why;
};
inline constexpr OutOfTab kOutOfTab[] = {
    {"Textcc", "the hex grid's corner: a grey box over its row heads, never enabled"},
    {"Textaa", "the hex grid's column heads: grey captions 00 to 0F, never enabled"},
    {"Textbb", "the hex grid's row heads: grey captions of each row's first byte, never enabled"},
};

inline bool outOfTabOnPurpose(const QWidget* w) {
    QString name = w->objectName();
    while (!name.isEmpty() && name.back().isDigit()) name.chop(1);
    return std::any_of(std::begin(kOutOfTab), std::end(kOutOfTab),
                       [&](const OutOfTab& o) { return name == QLatin1String(o.name); });
}

// The controls of `area` Tab is to reach: every one it shows, or only the
// enabled ones (`enabledOnly`: a Tab round passes the others by), save those
// out of the order on purpose and the parts of a control (a tab bar's scroll
// buttons, a list's header, an editable list's box).
inline std::vector<QWidget*> controlsTabReaches(QWidget* area, bool enabledOnly) {
    QWidget* window = area->window();
    std::vector<QWidget*> controls;
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (!isControl(w) || (enabledOnly && !w->isEnabled()) || !w->isVisibleTo(window) || w->window() != window ||
            outOfTabOnPurpose(w))
            continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !part; p = p->parentWidget()) part = isControl(p);
        if (!part) controls.push_back(w);
    }
    return controls;
}

// One line for each control of `area` (each enabled one with `enabledOnly`)
// that Tab does not reach: `reached` says which stops it reaches. A button
// of a group one of whose buttons is reached counts, as long as it takes
// the focus at all: the arrow keys move among them, and Tab stops at one of
// them only.
inline std::string unreachedControls(QWidget* area, const std::function<bool(QWidget*)>& reached,
                                     bool enabledOnly = true) {
    std::string faults;
    for (QWidget* w : controlsTabReaches(area, enabledOnly)) {
        std::vector<QWidget*> mates{w};
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable() && b->focusPolicy() != Qt::NoFocus) {
            if (QButtonGroup* g = b->group()) {
                for (QAbstractButton* m : g->buttons()) mates.push_back(m);
            } else if (b->autoExclusive() && b->parentWidget()) {
                for (auto* m : b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
                    if (m->autoExclusive() && m->isCheckable()) mates.push_back(m);
            }
        }
        if (std::none_of(mates.begin(), mates.end(), [&](QWidget* m) { return reached(m); }))
            faults += "\nout of the Tab order: " + describe(w);
    }
    return faults;
}

// Where Tab took the focus, pressed again and again from a control as the
// operator does, and what a screen reader announced at each stop.
struct TabRound {
    std::vector<QWidget*> reached;       // in the order Tab reached them; the start last when Tab came back
    std::map<QWidget*, QString> names;   // the name each one announced
    bool back = false;                   // the focus came back to the start
    QWidget* end = nullptr;              // where the focus stood at the end (nullptr: nowhere)

    bool contains(QWidget* w) const { return names.count(w) != 0; }
    QString nameOf(QWidget* w) const {
        const auto it = names.find(w);
        return it == names.end() ? QString() : it->second;
    }
    // The last stop before the focus came back (or stopped), the start left out.
    QWidget* lastBeforeStart(QWidget* start) const {
        for (auto it = reached.rbegin(); it != reached.rend(); ++it)
            if (*it != start) return *it;
        return nullptr;
    }
};

// Tab from `start` (which has the focus) until the focus comes back to it,
// lands on a control it already reached or on none, or `most` presses.
inline TabRound tabRound(QWidget* start, size_t most) {
    TabRound round;
    QWidget* at = start;
    for (size_t n = 0; n < most; ++n) {
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || round.contains(at)) break;
        round.reached.push_back(at);
        round.names[at] = announced(at);
        if (at == start) break;
    }
    round.back = at == start;
    round.end = at;
    return round;
}

// Whether Tab is to stop in an area: a page that only shows holds no stop,
// and is known as such; any other area without one has lost its controls
// from the Tab order.
enum class Stops { Some, None };

// Tab through `area` (a page of a window, or a whole dialog) follows its
// layout:
// - Tab stops in it, unless it is known to hold no control (Stops::None);
// - every button, box, list and tab bar it shows takes Tab, the disabled
//   ones too (they keep their place for when they are enabled), save those
//   out of the order on purpose (kOutOfTab);
// - every stop has an object name of its own (not one of Qt's "qt_"
//   names) and is a button with a caption or a box, list or tab bar;
// - the stops of the area, and those of each group box in it, come one
//   after another: Tab leaves a frame only after its last control;
// - inside a frame the controls and the frames it holds follow in reading
//   order: none comes after one it stands wholly above in the same column
//   (their widths overlap), nor after one it stands wholly left of at the
//   same height (heights that overlap by more than half of the lower one).
inline void expectTabFollowsLayout(QWidget* area, const std::string& tag, Stops expected = Stops::Some) {
    QWidget* window = area->window();
    const std::vector<QWidget*> all = tabStops(window);
    const auto inside = [](const QWidget* frame, const QWidget* w) { return frame == w || frame->isAncestorOf(w); };
    std::string faults;   // one line each

    // The area's stops, from the first one Tab reaches coming from outside.
    std::vector<QWidget*> stops;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (inside(area, all[i]) && !inside(area, all[(i + all.size() - 1) % all.size()])) start = i;
    for (size_t k = 0; k < all.size(); ++k)
        if (inside(area, all[(start + k) % all.size()])) stops.push_back(all[(start + k) % all.size()]);
    std::string chain;
    for (QWidget* w : all) chain += "\n  " + std::string(inside(area, w) ? "* " : "  ") + describe(w);
    const std::string unreached =
        unreachedControls(area, [&](QWidget* w) { return std::find(all.begin(), all.end(), w) != all.end(); },
                          /*enabledOnly*/ false);
    if (stops.empty()) {
        if (expected == Stops::Some)
            ADD_FAILURE() << tag << ": Tab stops at no control in it" << unreached << "\nTab runs:" << chain;
        else
            EXPECT_TRUE(unreached.empty()) << tag << ":" << unreached;
        return;
    }
    faults += unreached;
    if (expected == Stops::None) faults += "\nknown to hold no control, yet Tab stops in it";

    for (QWidget* w : stops) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            faults += "\na stop without a name: " + describe(w);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) faults += "\na button without a caption: " + describe(w);
        } else if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                     qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                     qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTabBar*>(w))) {
            faults += "\na stop that is neither a button nor a box: " + describe(w);
        }
    }

    // The frames: the area and its group boxes; each stop's nearest one.
    const auto frameOf = [&](const QWidget* w) {
        for (QWidget* p = w->parentWidget(); p && p != area; p = p->parentWidget())
            if (qobject_cast<QGroupBox*>(p)) return p;
        return area;
    };
    const auto placed = [](const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    // What each frame holds, in Tab order: its own controls and its frames,
    // a frame at the place of its first control.
    std::map<QWidget*, std::vector<QWidget*>> units;
    std::map<QWidget*, std::pair<size_t, size_t>> runs;   // first and last stop of each frame
    for (size_t i = 0; i < stops.size(); ++i) {
        QWidget* unit = stops[i];
        for (QWidget* frame = frameOf(unit);; unit = frame, frame = frameOf(frame)) {
            auto& u = units[frame];
            if (std::find(u.begin(), u.end(), unit) == u.end()) u.push_back(unit);
            auto [it, fresh] = runs.try_emplace(unit, i, i);
            if (!fresh) it->second.second = i;
            if (frame == area) break;
        }
    }
    for (const auto& [frame, run] : runs) {
        if (!qobject_cast<QGroupBox*>(frame)) continue;
        size_t count = 0;
        for (QWidget* w : stops) count += inside(frame, w) ? 1 : 0;
        if (run.second - run.first + 1 != count) faults += "\nTab leaves and comes back to " + describe(frame);
    }
    const auto beside = [](const QRect& a, const QRect& b) {
        const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
        return 2 * overlap > std::min(a.height(), b.height());
    };
    for (const auto& [frame, u] : units)
        for (size_t i = 0; i < u.size(); ++i)
            for (size_t j = i + 1; j < u.size(); ++j) {
                const QRect a = placed(u[i]), b = placed(u[j]);
                if (b.bottom() < a.top() && b.right() >= a.left() && b.left() <= a.right())
                    faults += "\n" + describe(u[j]) + " comes after " + describe(u[i]) + " below it";
                if (beside(a, b) && b.right() < a.left())
                    faults += "\n" + describe(u[j]) + " comes after " + describe(u[i]) + " right of it";
            }
    EXPECT_TRUE(faults.empty()) << tag << ":" << faults << "\nTab runs (* in it):" << chain;
}

} // namespace z60test
