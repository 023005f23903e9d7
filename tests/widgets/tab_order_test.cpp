// Tab follows the layout whatever order the controls were made in: reading
// order across gaps, frames whole, a tab bar before its page, and a panel
// shown later at its place.
#include "widgets/tab_order.h"

#include "widgets/hex_cell_grid.h"
#include "widgets/named_controls.h"

#include "tab_order_check.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace z60app;

namespace {

// Creates a button whose text and object name are both `name`, so stopNames can report it by name;
// the layout it is added to takes ownership.
QPushButton* btn(const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(name));
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Runs the event loop three times so that work queued by show, hide or an insertion, such as
// layout activation and posted events, can run before the Tab order is read.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Maps the window's Tab stops, in the order z60test::tabStops gives them, to object names so that
// a whole order compares with one EXPECT_EQ.
std::vector<std::string> stopNames(QWidget* window) {
    std::vector<std::string> names;
    for (QWidget* w : z60test::tabStops(window)) names.push_back(w->objectName().toStdString());
    return names;
}

TEST(TabOrder, FollowsTheLayoutNotTheOrderOfMaking) {
    const struct {
        const char* what;
        std::function<void(QWidget&)> build;   // makes the controls last-placed first
        std::vector<std::string> order;
    } cases[] = {
        {"a column of buttons beside a tall list is read down first",
         [](QWidget& w) {
             auto* list = new QListWidget;
             list->setObjectName("list");
             // Fixing the list at 200 pixels makes it taller than the three buttons, yet the
             // expected order still takes the whole column before the list.
             list->setFixedHeight(200);
             auto* h = new QHBoxLayout(&w);
             auto* column = new QVBoxLayout;
             column->addWidget(btn("c3"));
             // insertWidget at index 0 puts each later-made button above the earlier ones, so the
             // buttons are made c3, c2, c1, the reverse of their expected Tab order.
             column->insertWidget(0, btn("c2"));
             column->insertWidget(0, btn("c1"));
             // The stretch holds the buttons at the top of the column instead of spreading them
             // along the list's height.
             column->addStretch(1);
             h->addWidget(list);
             // Inserting the column at index 0 puts it left of the list, though it joins the row
             // after the list.
             h->insertLayout(0, column);
         },
         {"c1", "c2", "c3", "list"}},
        {"a grid of buttons row by row",
         [](QWidget& w) {
             auto* g = new QGridLayout(&w);
             // The cells are filled from (1,1) back to (0,0), so the order of making is the exact
             // reverse of the expected row-by-row order.
             g->addWidget(btn("b22"), 1, 1);
             g->addWidget(btn("b12"), 0, 1);
             g->addWidget(btn("b21"), 1, 0);
             g->addWidget(btn("b11"), 0, 0);
         },
         {"b11", "b12", "b21", "b22"}},
        {"a group box whole before the button beside it",
         [](QWidget& w) {
             auto* g = new QGridLayout(&w);
             auto* box = new QGroupBox(QStringLiteral("Frame"));
             auto* v = new QVBoxLayout(box);
             g->addWidget(btn("beside"), 0, 1);
             // The box spans two rows of column 0; its buttons are made only after the box and
             // "beside" are placed, yet must come before "beside".
             g->addWidget(box, 0, 0, 2, 1);
             v->addWidget(btn("inner2"));
             v->insertWidget(0, btn("inner1"));
         },
         {"inner1", "inner2", "beside"}},
        {"a tab bar, named after its tab widget, before its page and the page before what is below",
         [](QWidget& w) {
             auto* v = new QVBoxLayout(&w);
             auto* below = btn("below");
             auto* tabs = new QTabWidget;
             // The expected order lists the bar as "TabsBar", this name with "Bar" appended, ahead
             // of the page's buttons; the tab widget itself is no stop.
             tabs->setObjectName("Tabs");
             auto* page = new QWidget;
             auto* p = new QVBoxLayout(page);
             p->addWidget(btn("onPage2"));
             p->insertWidget(0, btn("onPage1"));
             tabs->addTab(page, QStringLiteral("Page"));
             v->addWidget(below);
             v->insertWidget(0, tabs);
         },
         {"TabsBar", "onPage1", "onPage2", "below"}},
    };
    // Each case gets a fresh window, and keepTabOrderFromLayout is called after the controls are
    // built but before show; the order is checked by name and then through
    // z60test::expectTabFollowsLayout.
    for (const auto& c : cases) {
        QWidget window;
        c.build(window);
        keepTabOrderFromLayout(&window);
        window.show();
        settle();
        EXPECT_EQ(stopNames(&window), c.order) << c.what;
        z60test::expectTabFollowsLayout(&window, c.what);
    }
}

// keepTabOrderFromLayout is called only once, before the panel is shown or grows, so the expected
// orders hold only if the order follows layout changes made after that call.
TEST(TabOrder, APanelShownOrMadeLaterTakesItsPlace) {
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    auto* late = new QWidget;   // made first, shown last
    auto* lateLayout = new QHBoxLayout(late);
    lateLayout->addWidget(btn("late1"));
    lateLayout->addWidget(btn("late2"));
    late->hide();
    v->addWidget(btn("top"));
    v->addWidget(late);
    v->addWidget(btn("bottom"));
    keepTabOrderFromLayout(&window);
    window.show();
    settle();
    EXPECT_EQ(stopNames(&window), (std::vector<std::string>{"top", "bottom"}));

    late->show();
    settle();
    EXPECT_EQ(stopNames(&window), (std::vector<std::string>{"top", "late1", "late2", "bottom"}));

    // Inserted at index 0 of the panel, "added" must come before late1 even though it was made
    // last.
    lateLayout->insertWidget(0, btn("added"));
    settle();
    EXPECT_EQ(stopNames(&window), (std::vector<std::string>{"top", "added", "late1", "late2", "bottom"}));
}

// The names in the lines of unreachedControls(), one a line.
std::vector<std::string> namesIn(const std::string& lines) {
    std::vector<std::string> names;
    // Each pass takes the text between a quote and the next quote as one name, then moves to the
    // first quote after the following newline, so only the first quoted name of each line counts;
    // "'a' x 'b'\n'c'" gives a, c. When no newline follows, find returns npos and the loop ends.
    for (size_t at = lines.find('\''); at != std::string::npos; at = lines.find('\'', lines.find('\n', at))) {
        const size_t end = lines.find('\'', at + 1);
        names.push_back(lines.substr(at + 1, end - at - 1));
    }
    return names;
}

// Every button, box, list and tab bar is to take Tab, a disabled one too
// when the layout is checked (it keeps its place for when it is enabled); a
// radio button that takes the focus counts through its group's Tab stop; a
// table's heads are part of it, and the hex grid's heads stay out on
// purpose.
TEST(TabOrder, EveryControlTakesTabSaveThoseOutOnPurpose) {
    // The focus policy lets a case choose whether a radio button takes Tab, only a click, or no
    // focus at all.
    const auto radio = [](const char* name, Qt::FocusPolicy policy) {
        auto* r = new QRadioButton(QString::fromLatin1(name));
        r->setObjectName(QString::fromLatin1(name));
        r->setFocusPolicy(policy);
        return r;
    };
    const struct {
        const char* what;
        std::function<QWidget*()> make;
        std::vector<std::string> enabledOut, allOut;   // unreached: of the enabled controls, of all
    } cases[] = {
        {"a button without Tab",
         [] {
             auto* b = btn("lost");
             // ClickFocus lets the mouse focus the button but not Tab, so it is expected unreached
             // both among enabled controls and among all controls.
             b->setFocusPolicy(Qt::ClickFocus);
             return b;
         },
         {"lost"}, {"lost"}},
        {"a disabled button without Tab",
         [] {
             auto* b = btn("idle");
             // Being disabled keeps it out of enabledOut; the check of all controls counts
             // disabled ones, so it appears in allOut.
             b->setFocusPolicy(Qt::NoFocus);
             b->setEnabled(false);
             return b;
         },
         {}, {"idle"}},
        {"radio buttons: Tab stops at one of them, the arrows move on",
         [&] {
             auto* group = new QWidget;
             auto* v = new QVBoxLayout(group);
             v->addWidget(radio("one", Qt::StrongFocus));
             // "two" takes only click focus, yet nothing is expected unreached, because the
             // group's Tab stop on "one" is expected to count for it.
             v->addWidget(radio("two", Qt::ClickFocus));
             return group;
         },
         {}, {}},
        {"a radio button without any focus",
         [&] {
             auto* group = new QWidget;
             auto* v = new QVBoxLayout(group);
             v->addWidget(radio("one", Qt::StrongFocus));
             // Unlike "two", a NoFocus radio button is reported even though its group has a Tab
             // stop.
             v->addWidget(radio("deaf", Qt::NoFocus));
             return group;
         },
         {"deaf"}, {"deaf"}},
        {"a table: its heads are part of it", [] { return named(new QTableWidget(2, 2), "table"); }, {}, {}},
        {"a hex grid with heads",
         [] {
             HexCellGrid::Style style;
             style.heads = true;
             // The grid is built with heads on, and the case expects nothing unreached, so the
             // heads must not be reported.
             return new HexCellGrid(32, 16, style);
         },
         {}, {}},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* v = new QVBoxLayout(&window);
        // A "first" button ahead of each case's control gives the window one Tab stop before the
        // control under test.
        v->addWidget(btn("first"));
        v->addWidget(c.make());
        window.show();
        settle();
        const std::vector<QWidget*> stops = z60test::tabStops(&window);
        // `taken` reports whether a widget is among the stops collected after show;
        // unreachedControls returns lines that quote names, which namesIn pulls out.
        const auto taken = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) != stops.end(); };
        EXPECT_EQ(namesIn(z60test::unreachedControls(&window, taken)), c.enabledOut) << c.what;
        EXPECT_EQ(namesIn(z60test::unreachedControls(&window, taken, /*enabledOnly*/ false)), c.allOut) << c.what;
    }
}

} // namespace
