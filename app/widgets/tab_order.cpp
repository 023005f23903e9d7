#include "widgets/tab_order.h"

#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace z60app {

namespace {

// A control that takes the focus itself. One with a focus proxy (a tab
// widget, the box inside a combo or spin box) hands it on and has no place
// of its own. Radio buttons of a group drop and regain Tab as they are
// checked, so any focus at all counts here, not Tab alone.
bool takesFocus(const QWidget* w) { return w->focusPolicy() != Qt::NoFocus && !w->focusProxy(); }

// A widget that hands the focus to one of its own children (a tab widget to
// its bar). Tab stops at it wherever it stands in the chain and goes on from
// that child, so it takes its place right before its insides; left where it
// was made, it would send Tab from some other control back into itself.
bool compound(const QWidget* w) { return w->focusProxy() && w->isAncestorOf(w->focusProxy()); }

// A widget whose children take their places in the chain too: a panel, or a
// scroll area and what it scrolls. Other controls (lists, tab bars, boxes)
// look after their own insides.
bool holdsControls(const QWidget* w) { return !takesFocus(w) || qobject_cast<const QScrollArea*>(w); }

struct Item {
    QRect rect;                    // in the container's coordinates
    std::vector<QWidget*> stops;   // the item itself and/or its controls in order
};

// Side by side: their heights overlap by more than half of the lower one.
bool besideEachOther(const QRect& a, const QRect& b) {
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return 2 * overlap > std::min(a.height(), b.height());
}

// Items that no gap parts: rows of items side by side, top to bottom, left
// to right inside a row.
void sortByCorners(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    std::vector<std::vector<Item>> rows;
    for (Item& item : items) {
        const bool joins = !rows.empty() && std::any_of(rows.back().begin(), rows.back().end(), [&](const Item& o) {
            return besideEachOther(o.rect, item.rect);
        });
        if (!joins) rows.emplace_back();
        rows.back().push_back(std::move(item));
    }
    items.clear();
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const Item& a, const Item& b) { return a.rect.left() < b.rect.left(); });
        for (Item& item : row) items.push_back(std::move(item));
    }
}

// The items parted where a gap runs right across them: between rows
// (horizontal gaps) or between columns (vertical gaps).
std::vector<std::vector<Item>> partAtGaps(std::vector<Item> items, bool rows) {
    const auto start = [rows](const Item& i) { return rows ? i.rect.top() : i.rect.left(); };
    const auto end = [rows](const Item& i) { return rows ? i.rect.bottom() : i.rect.right(); };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return start(a) < start(b); });
    std::vector<std::vector<Item>> parts;
    int reach = 0;
    for (Item& item : items) {
        if (parts.empty() || start(item) > reach) parts.emplace_back();
        reach = parts.back().empty() ? end(item) : std::max(reach, end(item));
        parts.back().push_back(std::move(item));
    }
    return parts;
}

// Reading order: the items part into rows where gaps run across the whole
// width, a row into columns where gaps run down its whole height, and so on
// inside each part; rows go top to bottom, columns left to right. So a
// column of buttons beside a tall box is read down before the box, and a
// grid of buttons row by row.
void sortInReadingOrder(std::vector<Item>& items) {
    if (items.size() < 2) return;
    for (const bool rows : {true, false}) {
        std::vector<std::vector<Item>> parts = partAtGaps(std::move(items), rows);
        items.clear();
        if (parts.size() == 1) {
            items = std::move(parts.front());
            continue;
        }
        for (auto& part : parts) {
            sortInReadingOrder(part);
            for (Item& item : part) items.push_back(std::move(item));
        }
        return;
    }
    sortByCorners(items);
}

// The controls below `frame` that are shown, frame by frame in reading order.
std::vector<QWidget*> controlsInOrder(QWidget* frame, QWidget* container) {
    std::vector<Item> items;
    for (QObject* child : frame->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden()) continue;
        // A tab bar is a stop of its own: where Qt left it its internal name,
        // it takes its tab widget's ("SSTab1" -> "SSTab1Bar").
        if (qobject_cast<QTabBar*>(w) && qobject_cast<QTabWidget*>(frame) &&
            (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) &&
            !frame->objectName().isEmpty())
            w->setObjectName(frame->objectName() + QLatin1String("Bar"));
        Item item{QRect(w->mapTo(container, QPoint(0, 0)), w->size()), {}};
        if (takesFocus(w) || compound(w)) item.stops.push_back(w);
        if (holdsControls(w)) {
            const std::vector<QWidget*> inner = controlsInOrder(w, container);
            item.stops.insert(item.stops.end(), inner.begin(), inner.end());
        }
        if (!item.stops.empty()) items.push_back(std::move(item));
    }
    sortInReadingOrder(items);
    std::vector<QWidget*> order;
    for (const Item& item : items) order.insert(order.end(), item.stops.begin(), item.stops.end());
    return order;
}

// True when the focus chain already runs through `order` in that order.
bool chainFollows(QWidget* container, const std::vector<QWidget*>& order) {
    QHash<const QWidget*, int> place;
    int n = 0;
    QWidget* w = container;
    do {
        place.insert(w, n++);
        w = w->nextInFocusChain();
    } while (w && w != container);
    for (size_t i = 1; i < order.size(); ++i)
        if (place.value(order[i - 1], -1) >= place.value(order[i], -1)) return false;
    return true;
}

// Sets the order again, once the events of the moment have run, whenever
// a part of the container is shown or laid out anew.
class TabOrderKeeper : public QObject {
public:
    explicit TabOrderKeeper(QWidget* container) : QObject(container), container_(container) {
        container->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) schedule();
        return false;
    }

private:
    void schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
    }
    void apply() {
        pending_ = false;
        if (!container_->isVisible()) return;
        watchPanels(container_);   // panels made since are watched as well
        setTabOrderFromLayout(container_);
    }
    // The panels of the container, not those of its own dialogs or popups.
    void watchPanels(QWidget* frame) {
        for (QObject* child : frame->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow() || !holdsControls(w)) continue;
            w->installEventFilter(this);
            watchPanels(w);
        }
    }

    QWidget* container_;
    bool pending_ = false;
};

} // namespace

void setTabOrderFromLayout(QWidget* container) {
    const std::vector<QWidget*> order = controlsInOrder(container, container);
    if (order.empty() || chainFollows(container, order)) return;
    // The chain also starts at the first control (the one a window gives the
    // focus to when it opens): setTabOrder only moves widgets that take the
    // focus, so the container takes it for the moment.
    const Qt::FocusPolicy own = container->focusPolicy();
    container->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(container, order.front());
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    container->setFocusPolicy(own);
}

void keepTabOrderFromLayout(QWidget* container) { new TabOrderKeeper(container); }

} // namespace z60app
