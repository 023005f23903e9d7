// Tab runs through every page of both main windows and through every
// dialog as they are laid out: frame by frame, top to bottom and left to
// right, each stop named.
#include "tab_order_check.h"
#include "window_fixture.h"

#include "main/about_dialog.h"
#include "platform/modal.h"

#include <QApplication>
#include <QDialog>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>

using namespace z60test;
using z60app::Family;

namespace {

class TabOrderTest : public SimWindowFixture<QTabWidget> {
protected:
    void TearDown() override {
        z60app::setModalHook({});
        SimWindowFixture::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    static std::string tag(Family f, const QString& what) {
        return (f == Family::Rs232 ? "RS232MainForm " : "USBMainForm ") + what.toStdString();
    }
};

const Family kFamilies[] = {Family::Rs232, Family::Usb};

// Brings `w` to the front: each tab widget it lies in shows the page that
// holds it (the RF page's card tabs lie on a page of its protocol tabs).
void bringForward(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(p) >= 0) tabs->setCurrentIndex(tabs->indexOf(p));
    }
}

// Tab pressed again and again from the last control of `page`, as the
// operator does: it goes round every control of the window that takes Tab
// (the left-hand column's "Open" among them) and comes back, and each
// control it reaches announces a name. Every enabled button, box, list and
// tab bar the window shows is among them, save those out of the Tab order
// on purpose. A page known to hold no control that
// takes Tab (Stops::None) is only checked to hold none.
void expectTabGoesRoundFrom(QWidget* page, const std::string& tag, Stops expected = Stops::Some) {
    QWidget* window = page->window();
    std::vector<QWidget*> stops;
    for (QWidget* w : tabStops(window))
        if (w->isEnabled()) stops.push_back(w);
    const auto last = std::find_if(stops.rbegin(), stops.rend(), [&](QWidget* w) { return page->isAncestorOf(w); });
    if (last == stops.rend()) {
        if (expected == Stops::Some) ADD_FAILURE() << tag << ": no enabled control on it takes Tab";
        return;
    }
    if (expected == Stops::None) ADD_FAILURE() << tag << ": known to hold no control, yet Tab stops on it";
    QWidget* start = *last;
    start->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), start) << tag;

    std::string faults;
    const TabRound round = tabRound(start, 2 * stops.size() + 1);
    for (QWidget* at : round.reached) {
        const QString name = round.nameOf(at);
        if (name.isEmpty()) faults += "\nannounced without a name: " + describe(at);
        if (auto* bar = qobject_cast<QTabBar*>(at); bar && name != shownCaption(bar->tabText(bar->currentIndex())))
            faults += "\na tab bar announced as '" + name.toStdString() + "', not its current page: " + describe(at);
    }
    if (!round.back)
        faults += "\nTab never comes back to " + describe(start) + "; it stays in " +
                  (round.end ? describe(round.end) : "nothing");
    // Counted after the round: the radio buttons of a group that Tab did
    // not land on take Tab no longer.
    for (QWidget* w : tabStops(window))
        if (w->isEnabled() && !round.contains(w)) faults += "\nnever reached: " + describe(w);
    faults += unreachedControls(window, [&](QWidget* w) { return round.contains(w); });
    EXPECT_TRUE(faults.empty()) << tag << ":" << faults;
    EXPECT_TRUE(round.contains(window->findChild<QWidget*>("IROpencom"))) << tag << ": the left-hand column's Open";
}

TEST_F(TabOrderTest, EveryPageOfBothWindowsInLayoutOrder) {
    for (Family f : kFamilies) {
        openWindow(f).show();
        settle();
        expectTabFollowsLayout(child("LeftColumn"), tag(f, "left column"));
        // The main tabs' pages and the tabs on them (the contact page's
        // chip tabs, the RF page's protocol and card tabs), each brought to
        // the front. The chip tabs' pages named "No use" show nothing.
        const auto pagesOf = [&](QTabWidget* tabs, const QString& at) {
            bringForward(tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                expectTabFollowsLayout(tabs->widget(i), tag(f, at + tabs->objectName() + " " + tabs->tabText(i)),
                                       tabs->tabText(i) == QLatin1String("No use") ? Stops::None : Stops::Some);
            }
        };
        auto* main = child<QTabWidget>("SSTab1");
        for (int i = 0; i < main->count(); ++i) {
            main->setCurrentIndex(i);
            settle();
            expectTabFollowsLayout(main->widget(i), tag(f, "page " + main->tabText(i)));
            // Tab comes to the page from its tab bar.
            const std::vector<QWidget*> stops = tabStops(window.get());
            const auto first = std::find_if(stops.begin(), stops.end(),
                                            [&](QWidget* w) { return main->widget(i)->isAncestorOf(w); });
            if (first != stops.end() && first != stops.begin()) {
                EXPECT_EQ(*(first - 1), main->tabBar()) << tag(f, "page " + main->tabText(i));
            }
            EXPECT_EQ(main->tabBar()->objectName(), "SSTab1Bar");
            for (QTabWidget* inner : main->widget(i)->findChildren<QTabWidget*>())
                pagesOf(inner, main->tabText(i) + " / ");
        }

        // The Tab key itself: from the Track 3 box on to the auto test's
        // count box below it.
        main->setCurrentIndex(window->profile().magneticPage);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto* track3 = child("Track3Text1");
        track3->setFocus(Qt::TabFocusReason);
        QTest::keyClick(track3, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), child("LianXuText")) << tag(f, "Tab from Track3Text1");
    }
}

// From every page of both windows, and with every page of the tab widgets
// on them in front, Tab goes round the whole window.
TEST_F(TabOrderTest, TabFromEveryPageGoesRoundTheWindowAndEveryStopIsAnnounced) {
    for (Family f : kFamilies) {
        ASSERT_TRUE(showActive(openWindow(f)));
        auto* main = child<QTabWidget>("SSTab1");
        for (int i = 0; i < main->count(); ++i) {
            main->setCurrentIndex(i);
            settle();
            QWidget* page = main->widget(i);
            expectTabGoesRoundFrom(page, tag(f, "page " + main->tabText(i)));
            for (QTabWidget* inner : page->findChildren<QTabWidget*>()) {
                const int front = inner->currentIndex();
                for (int j = 0; j < inner->count(); ++j) {
                    inner->setCurrentIndex(j);
                    settle();
                    expectTabGoesRoundFrom(page, tag(f, "page " + main->tabText(i) + " / " + inner->tabText(j)));
                }
                inner->setCurrentIndex(front);
            }
        }
    }
}

// What a screen reader announces in `dialog`: every enabled stop a name of
// its own, and each tab of a tab bar, brought to the front, a name of its
// own among the bar's tabs (a box alone on a page may take its tab's name).
void expectEveryStopAnnouncedApart(QWidget* dialog, const std::string& tag) {
    using Names = std::map<QString, std::vector<std::string>>;
    std::vector<Names> groups(1);   // the controls, then each tab bar's tabs
    for (QWidget* w : tabStops(dialog)) {
        if (!w->isEnabled()) continue;
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            Names& tabs = groups.emplace_back();
            const int front = bar->currentIndex();
            for (int i = 0; i < bar->count(); ++i) {
                bar->setCurrentIndex(i);
                tabs[announced(bar).trimmed()].push_back(describe(bar) + " tab " + std::to_string(i));
            }
            bar->setCurrentIndex(front);
        } else {
            groups.front()[announced(w).trimmed()].push_back(describe(w));
        }
    }
    std::string faults;
    for (const Names& names : groups)
        for (const auto& [name, named] : names) {
            if (name.isEmpty()) faults += "\nannounced without a name:";
            else if (named.size() > 1) faults += "\n'" + name.toStdString() + "' announced by";
            else continue;
            for (const std::string& n : named) faults += "\n  " + n;
        }
    EXPECT_TRUE(faults.empty()) << tag << ":" << faults;
}

TEST_F(TabOrderTest, EveryDialogInLayoutOrderAndEveryStopAnnounced) {
    int opened = 0;
    z60app::setModalHook([&opened](QDialog& d) {
        ++opened;
        d.show();
        settle();
        expectTabFollowsLayout(&d, d.objectName().toStdString());
        expectEveryStopAnnouncedApart(&d, d.objectName().toStdString());
        d.reject();
    });
    // The buttons that open a dialog; the auto-move window is the main
    // window's alone.
    const char* openers[] = {"IRRESET",    "GetFireWareVerBtn", "TypeReadsn", "TypeWritesn", "IRCONFIGCMD",
                             "IRExtPOP",   "IRLEDCONTROLCMD",   "EECmd",      "OpenCmdForm", "CPURUN",
                             "SIMRUN",     "Command1_0"};
    for (Family f : kFamilies) {
        openWindow(f).show();
        settle();
        for (const char* opener : openers) {
            if (f == Family::Usb && std::string(opener) == "Command1_0") continue;
            const int before = opened;
            click(opener);
            EXPECT_EQ(opened, before + 1) << tag(f, opener) << " opened no dialog";
        }
    }
    z60app::AboutDialog about(nullptr, [](Family) {});
    about.show();
    settle();
    expectTabFollowsLayout(&about, "AboutDialog");
    expectEveryStopAnnouncedApart(&about, "AboutDialog");
}

} // namespace
