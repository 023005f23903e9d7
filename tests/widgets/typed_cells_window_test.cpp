// Digits typed into the cells of every grid of the program, as the operator
// types them, reach the simulated reader as typed: a click into the cell that
// holds the focus (which places the caret and selects nothing), eight digits
// in a row, then the window's write button.
#include "hex_bytes.h"
#include "window_fixture.h"

#include "contact/contact_page.h"
#include "contact/contact_profile.h"
#include "eeprom/eeprom_editor.h"
#include "platform/modal.h"
#include "rf/rf93_panel.h"
#include "widgets/hex_cell_grid.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>

using namespace z60test;
using z60app::Answer;
using z60app::Family;
using z60app::HexCellGrid;

namespace {

class TypedCellsTest : public SimWindowFixture<QTabWidget> {
protected:
    void TearDown() override {
        z60app::setModalHook({});
        SimWindowFixture::TearDown();
    }
    // Brings page `caption` of the tab widget `tabs` to the front.
    void showPage(const char* tabs, const char* caption) {
        auto* t = child<QTabWidget>(tabs);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i) == QString::fromUtf8(caption)) t->setCurrentIndex(i);
        ASSERT_EQ(t->tabText(t->currentIndex()), QString::fromUtf8(caption)) << tabs;
    }
    // The click into the full cell `i` of `grid` that has the focus, the
    // digits typed key by key into whatever cell holds the focus, then a
    // click on `write` in `window`.
    static void typeAndWrite(HexCellGrid& grid, int i, QWidget& window, const char* write) {
        QLineEdit* cell = grid.cell(i);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->text().size(), 2) << "cell " << i << " is not full";
        cell->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(cell->selectedText(), cell->text());
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() - 2, cell->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), cell);
        ASSERT_FALSE(cell->hasSelectedText());
        for (const char key : std::string("DEADBEEF")) QTest::keyClick(QApplication::focusWidget(), key);
        auto* button = childOf<QAbstractButton>(window, write);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// Every grid: the family, how it is reached and filled, the cell clicked,
// the write button and the frame body the reader receives.
TEST_F(TypedCellsTest, DigitsTypedAfterAClickReachTheReaderAsTyped) {
    using Typing = std::function<void(HexCellGrid&, QWidget&)>;
    struct Case {
        const char* what;
        Family family;
        // Opens what the grid stands on; calls `type` with the grid and the
        // window of its write button while they are shown.
        std::function<void(const Typing& type)> open;
        int cell;
        const char* write;
        const char* body;   // 'C', CM, PM and the data, as the simulator logs it
    };
    // The contact page's grid after a read of an SLE4442 card; the write of
    // four bytes at address 10h.
    const auto contact = [this](const Typing& type) {
        showPage("SSTab1", window->profile().tabCaptions[window->profile().icPage].toUtf8().constData());
        showPage("SSTab2", "SLE4442");
        control("remove");
        control("insert ic sle4442");
        model([](z60sim::ReaderModel& m) { m.state.position = z60sim::CardPosition::Inside; });
        for (const char* b : {"IRICCONTACT", "CardPowerUp1", "SL4442ReadCenChu", "SL4442Pass"}) click(b);
        set("SL4442Add1", "10");
        set("SL4442Long", "04");
        auto* page = window.get()->findChild<z60app::ContactPage*>();
        ASSERT_NE(page, nullptr);
        type(*page->grid(), *window);
    };
    // The EEPROM editor as it opens (every cell "30"); Write EEROM, and No
    // to the reset.
    const auto eeprom = [this](const Typing& type) {
        bool ran = false;
        z60app::setModalHook([&](QDialog& d) {
            ran = true;
            // A dialog counts as active while its parent is: wait for its own turn.
            (void)showActive(d);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }));
            prompter.answers = {Answer::Ok, Answer::No};
            type(*static_cast<z60app::eeprom::EepromEditor&>(d).grid(), d);
        });
        click("EECmd");
        z60app::setModalHook({});
        EXPECT_TRUE(ran);
    };
    // The second window's RF cells: the sector key row (FF as it opens),
    // stored for sector 1; the Ultralight page row, written to page 4.
    const auto rfKey = [this](const Typing& type) {
        showPage("SSTab1", "射频卡");
        showPage("SSTab3", "MIFARE");
        showPage("SSTab4", "S50/S70");
        auto* panel = window.get()->findChild<z60app::Rf93Panel*>();
        ASSERT_NE(panel, nullptr);
        type(*panel->keyCells(), *window);
    };
    const auto rfPage = [this](const Typing& type) {
        showPage("SSTab1", "射频卡");
        showPage("SSTab3", "MIFARE");
        showPage("SSTab4", "Ultralight");
        control("remove");
        control("insert rf ul");
        click("RFCardUPBtn");
        auto* panel = window.get()->findChild<z60app::Rf93Panel*>();
        ASSERT_NE(panel, nullptr);
        panel->pageCells()->fill({0x11, 0x22, 0x33, 0x44});
        type(*panel->pageCells(), *window);
    };
    const std::string image = "00 20 " + std::string("30 30 30 30 30 DE AD BE EF ") + [] {
        std::string rest;
        for (int i = 9; i < 32; ++i) rest += "30 ";
        return rest;
    }();
    const Case cases[] = {
        {"contact grid, first window", Family::Rs232, contact, 0, "SL4442WriteCenChu",
         "43 52 33 00 D0 00 10 04 DE AD BE EF"},
        {"contact grid, second window", Family::Usb, contact, 0, "SL4442WriteCenChu",
         "43 52 33 00 D0 00 10 04 DE AD BE EF"},
        {"EEPROM editor, first window", Family::Rs232, eeprom, 5, "WEECommand", nullptr},
        {"EEPROM editor, second window", Family::Usb, eeprom, 5, "WEECommand", nullptr},
        {"RF key cells", Family::Usb, rfKey, 0, "StoreKeyToEEBtn", "43 93 33 00 D0 00 01 06 DE AD BE EF FF FF"},
        {"RF page cells", Family::Usb, rfPage, 0, "ULCmdRwrite", "43 93 33 00 D1 04 00 01 DE AD BE EF"},
    };
    for (const Case& c : cases) [&] {
        SCOPED_TRACE(c.what);
        auto& w = openWindow(c.family);
        ASSERT_TRUE(showActive(w));
        const size_t before = commandLog().size();
        c.open([&](HexCellGrid& grid, QWidget& window) {
            typeAndWrite(grid, c.cell, window, c.write);
        });
        const auto log = commandLog();
        ASSERT_GT(log.size(), before);
        const Bytes expected = c.body ? hex(c.body) : hex(("43 A0 31 " + image).c_str());
        EXPECT_EQ(log.back(), expected);
    }();
}

} // namespace
