// The RF area inside the real main windows: where its controls stand.
#include "layout_check.h"
#include "rf_fixture.h"

#include <QGroupBox>

using namespace z60app;
using namespace z60test;

TEST_F(RfFixture, TypeTestInTheRfFrameAndPagesLaidOut) {
    for (Family f : {Family::Rs232, Family::Usb}) {
        MainWindow& w = openWindow(f, false);
        auto* button = child<QPushButton>("IRRFTestTypeCmd");
        EXPECT_EQ(button->text(), QStringLiteral("自动测RF卡型"));
        EXPECT_TRUE(w.rfFrame()->isAncestorOf(button));
        EXPECT_EQ(w.frame(0), static_cast<QWidget*>(w.rfFrame()));
        EXPECT_TRUE(w.page(w.profile().rfPage)->isAncestorOf(page->protocolTabs()));
        w.show();
        w.tabs()->setCurrentIndex(w.profile().rfPage);
        for (int p = 0; p < page->protocolTabs()->count(); ++p) {
            page->protocolTabs()->setCurrentIndex(p);
            const int cardPages = p == 0 ? page->cardTabs()->count() : 1;
            for (int c = 0; c < cardPages; ++c) {
                if (p == 0) page->cardTabs()->setCurrentIndex(c);
                QApplication::processEvents();
                expectControlsWholeAndApart(w.page(w.profile().rfPage), "family " + std::to_string(int(f)) +
                                                                            " page " + std::to_string(p) + "/" +
                                                                            std::to_string(c));
            }
        }
        // The magnetic auto test locks the type test with its frame; the main
        // window's RF page stays usable, the second window's SSTab3 and its
        // three card buttons are locked with it (the order list is not).
        const bool usb = f == Family::Usb;
        const char* cardButtons[] = {"RFCardUPBtn", "RFCardStatusBtn", "RFCardDownBtn"};
        w.CloseButtnFun();
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(page->protocolTabs()->isEnabled(), !usb);
        if (usb) {
            for (const char* name : cardButtons) EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
            EXPECT_FALSE(child<QPushButton>("SendTypeBCmd")->isEnabled());
            EXPECT_TRUE(child<QComboBox>("RFCardUPCombbox")->isEnabled());
        }
        w.OpenButtnFun();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(page->protocolTabs()->isEnabled());
        if (usb) {
            for (const char* name : cardButtons) EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
            EXPECT_TRUE(child<QPushButton>("SendTypeBCmd")->isEnabled());
        }
    }
}
