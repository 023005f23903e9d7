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

TEST_F(TabOrderTest, EveryPageOfBothWindowsInLayoutOrder) {
    for (Family f : kFamilies) {
        openWindow(f).show();
        settle();
        expectTabFollowsLayout(child("LeftColumn"), tag(f, "left column"));
        // The main tabs' pages and the tabs on them (the contact page's
        // chip tabs), each brought to the front.
        const auto pagesOf = [&](QTabWidget* tabs, const QString& at) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                expectTabFollowsLayout(tabs->widget(i), tag(f, at + tabs->objectName() + " " + tabs->tabText(i)));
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

TEST_F(TabOrderTest, EveryDialogInLayoutOrder) {
    int opened = 0;
    z60app::setModalHook([&opened](QDialog& d) {
        ++opened;
        d.show();
        settle();
        expectTabFollowsLayout(&d, d.objectName().toStdString());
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
}

} // namespace
