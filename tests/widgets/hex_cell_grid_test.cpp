// The hexadecimal cell grid in an active window beside a button, on the
// 128 cells of the IC data grid and on 4 cells (every move wraps), and the
// hexadecimal key rule on a box of its own.
#include "widgets/hex_cell_grid.h"

#include "qt_fakes.h"
#include "exchange/command_window.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace z60app;

namespace {

// A shown, active window: the grid (16 columns) and a button after it.
struct Window {
    explicit Window(int cells) {
        auto* layout = new QVBoxLayout(&top);
        grid = new HexCellGrid(cells, 16, &top);
        button = new QPushButton(QStringLiteral("Write"), &top);
        layout->addWidget(grid);
        layout->addWidget(button);
        active = z60test::showActive(top);
    }
    int n() const { return grid->count(); }
    // The cells of the edge cases of the 128-cell grid, brought into a grid
    // of n: a negative index counts from the end, others wrap.
    int at(int i) const { return i < 0 ? n() + i : i % n(); }
    QLineEdit* cell(int i) const { return grid->cell(at(i)); }
    // The cell holding the focus, -1 for none, -2 for the button.
    int focus() const {
        QWidget* f = QApplication::focusWidget();
        if (f == button) return -2;
        for (int i = 0; i < n(); ++i)
            if (grid->cell(i) == f) return i;
        return -1;
    }
    void clickAt(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, w->height() / 2)); }

    QWidget top;
    HexCellGrid* grid = nullptr;
    QPushButton* button = nullptr;
    bool active = false;
};

constexpr int kButton = -100;  // in a case: the button, not a cell

// Types each character into the control that holds the focus at that moment,
// as a keyboard does.
void typeKeys(const QString& keys) {
    for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) s += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper().toStdString();
    return s;
}

} // namespace

// Every row of the grid's event table, and its edge cases, as one table.
TEST(HexCellGrid, EditingMovesAndWraps) {
    struct Case {
        const char* what;
        std::map<int, QString> before;  // cell texts (cells of the 128-cell grid, see Window::at)
        int focus;                      // the cell given the focus first
        std::function<void(Window&)> act;
        std::map<int, QString> after;   // texts expected (others as before)
        int focusAfter;                 // the cell expected to hold the focus, or kButton
        QString selected;               // its selected text; null: not checked
    };
    auto type = [](const char* keys) { return [keys](Window&) { typeKeys(QString::fromLatin1(keys)); }; };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](Window&) { QTest::keyClick(QApplication::focusWidget(), k, m); };
    };
    // A key, then characters typed, all as the keyboard sends them.
    auto keysThen = [](Qt::Key k, const char* chars) {
        return [k, chars](Window&) {
            QTest::keyClick(QApplication::focusWidget(), k);
            typeKeys(QString::fromLatin1(chars));
        };
    };
    // A key's release alone, as after a press that went to a box which closed on it.
    auto release = [](int cell, Qt::Key k) { return [cell, k](Window& w) { QTest::keyRelease(w.cell(cell), k); }; };
    const Case cases[] = {
        {"a and b typed into cell 5", {{6, "12"}}, 5, type("ab"), {{5, "AB"}}, 6, "12"},
        {"one digit stays", {{5, "12"}}, 5, type("c"), {{5, "C"}}, 5, QString()},
        {"typed over the selection", {{5, "12"}}, 5, type("3d"), {{5, "3D"}}, 6, QString()},
        {"two digits in the last cell", {}, -1, type("12"), {{-1, "12"}}, 0, QString()},
        {"Right in the last cell", {}, -1, key(Qt::Key_Right), {}, 0, QString()},
        {"Left in cell 0", {{-1, "EE"}}, 0, key(Qt::Key_Left), {}, -1, "EE"},
        {"Enter pads and moves on", {{9, "7"}, {10, "34"}}, 9, key(Qt::Key_Return), {{9, "07"}}, 10, "34"},
        {"keypad Enter too", {{9, "7"}}, 9, key(Qt::Key_Enter), {{9, "07"}}, 10, QString()},
        {"Enter in the last cell", {{-1, "7"}}, -1, key(Qt::Key_Return), {{-1, "07"}}, 0, QString()},
        {"Escape empties, the focus stays", {{9, "7"}}, 9, key(Qt::Key_Escape), {{9, ""}}, 9, QString()},
        {"Escape on two digits", {{9, "7A"}}, 9, key(Qt::Key_Escape), {{9, ""}}, 9, QString()},
        {"Right pads and moves on", {{9, "7"}}, 9, key(Qt::Key_Right), {{9, "07"}}, 10, QString()},
        {"Left pads and moves back", {{9, "7"}, {8, "56"}}, 9, key(Qt::Key_Left), {{9, "07"}}, 8, "56"},
        {"Shift+Right as Right", {{9, "7"}}, 9, key(Qt::Key_Right, Qt::ShiftModifier), {{9, "07"}}, 10, QString()},
        {"Right on an empty cell", {}, 2, key(Qt::Key_Right), {}, 3, QString()},
        {"Backspace changes nothing", {{5, "AB"}}, 5, key(Qt::Key_Backspace), {}, 5, "AB"},
        {"blank, g and punctuation change nothing", {{5, "AB"}}, 5, type(" g.,-#"), {}, 5, "AB"},
        {"Delete empties the selection", {{5, "AB"}}, 5, key(Qt::Key_Delete), {{5, ""}}, 5, QString()},
        {"Up has no handling of its own", {{5, "7"}}, 5, key(Qt::Key_Up), {}, 5, QString()},
        {"Tab to the next cell pads", {{5, "7"}, {6, "89"}}, 5, key(Qt::Key_Tab), {{5, "07"}}, 6, "89"},
        // Padding runs the change rule, which moves on whichever cell took the focus.
        {"Backtab pads, and the change moves on", {{5, "7"}}, 5, key(Qt::Key_Backtab), {{5, "07"}}, 6, QString()},
        {"Tab out of the grid pads, the focus stays out", {{-1, "7"}}, -1, key(Qt::Key_Tab), {{-1, "07"}}, kButton,
         QString()},
        {"a click selects the whole cell", {{5, "AB"}}, 0, [](Window& w) { w.clickAt(w.cell(5)); }, {}, 5, "AB"},
        // The cell clicked never had the focus: its single digit stays.
        {"a click on a cell pads the cell left, which moves on", {{3, "5"}, {9, "7"}}, 3,
         [](Window& w) { w.clickAt(w.cell(9)); }, {{3, "05"}}, 4, QString()},
        {"a click on a button pads, the focus stays there", {{3, "5"}}, 3, [](Window& w) { w.clickAt(w.button); },
         {{3, "05"}}, kButton, QString()},
        {"command text AB0", {}, -1, [](Window& w) { w.grid->setCellText(w.at(7), "AB0"); }, {{7, "B0"}}, 8,
         QString()},
        {"command text of one character", {}, kButton, [](Window& w) { w.grid->setCellText(w.at(7), "A"); },
         {{7, "A"}}, kButton, QString()},
        {"command text the cell holds already", {{7, "B0"}}, kButton,
         [](Window& w) { w.grid->setCellText(w.at(7), "B0"); }, {}, 8, ""},
        // A digit typed into a full cell with nothing selected starts the
        // byte afresh, wherever the caret stands: two digits make the byte
        // typed, and the second moves on.
        {"a digit after End", {{5, "AB"}, {6, "12"}}, 5, keysThen(Qt::Key_End, "5"), {{5, "5"}}, 5, QString()},
        {"two digits after End", {{5, "AB"}, {6, "12"}}, 5, keysThen(Qt::Key_End, "5c"), {{5, "5C"}}, 6, "12"},
        {"two digits between the two", {{5, "AB"}}, 5,
         [](Window& w) {
             w.cell(5)->setCursorPosition(1);
             typeKeys(QStringLiteral("5c"));
         },
         {{5, "5C"}}, 6, QString()},
        {"two digits at the start", {{5, "AB"}}, 5, keysThen(Qt::Key_Home, "5c"), {{5, "5C"}}, 6, QString()},
        {"two digits after End in the last cell wrap", {{-1, "AB"}}, -1, keysThen(Qt::Key_End, "cd"),
         {{-1, "CD"}}, 0, QString()},
        {"a character that is no digit, after End", {{5, "AB"}}, 5, keysThen(Qt::Key_End, "g "), {}, 5, QString()},
        // A click into the cell that has the focus places the caret and
        // selects nothing; eight digits then fill four cells as typed.
        {"a click into the focused cell, then eight digits", {{5, "AB"}, {6, "12"}, {7, "34"}, {8, "56"}}, 5,
         [](Window& w) {
             for (const int x : {2, w.cell(5)->width() / 2, w.cell(5)->width() - 2}) {
                 w.cell(5)->setFocus();
                 QTest::mouseClick(w.cell(5), Qt::LeftButton, {}, QPoint(x, w.cell(5)->height() / 2));
                 ASSERT_FALSE(w.cell(5)->hasSelectedText()) << "click at " << x;
                 typeKeys(QStringLiteral("deadbeef"));
             }
         },
         {{5, "DE"}, {6, "AD"}, {7, "BE"}, {8, "EF"}}, 9, QString()},
        // Enter and Escape act on a release only in the cell that also got
        // the press.
        {"Escape released without its press", {{9, "7A"}}, 9, release(9, Qt::Key_Escape), {}, 9, QString()},
        {"Enter released without its press", {{9, "7"}}, 9, release(9, Qt::Key_Return), {}, 9, QString()},
        {"Enter pressed in one cell, released in another", {{9, "7"}}, 8,
         [](Window& w) {
             QTest::keyPress(w.cell(8), Qt::Key_Return);
             w.clickAt(w.cell(9));
             QTest::keyRelease(w.cell(9), Qt::Key_Return);
         },
         {}, 9, "7"},
        {"Escape pressed, the focus away and back, then released", {{9, "7A"}}, 9,
         [](Window& w) {
             QTest::keyPress(w.cell(9), Qt::Key_Escape);
             w.button->setFocus();
             w.cell(9)->setFocus();
             QTest::keyRelease(w.cell(9), Qt::Key_Escape);
         },
         {}, 9, "7A"},
        {"a held Enter moves once, on its last release", {{9, "7"}}, 9,
         [](Window& w) {
             QTest::keyPress(w.cell(9), Qt::Key_Return);
             for (int repeat = 0; repeat < 3; ++repeat) {
                 QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
                 QApplication::sendEvent(w.cell(9), &up);
                 QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
                 QApplication::sendEvent(w.cell(9), &down);
             }
             EXPECT_EQ(w.focus(), w.at(9));
             QTest::keyRelease(w.cell(9), Qt::Key_Return);
         },
         {{9, "07"}}, 10, QString()},
        {"a paste moves on too", {}, 5,
         [](Window& w) {
             QApplication::clipboard()->setText(QStringLiteral("xyz"));
             QTest::keyClick(w.cell(5), Qt::Key_V, Qt::ControlModifier);
         },
         {{5, "xy"}}, 6, QString()},
    };
    for (const int cells : {128, 4}) {
        for (const Case& c : cases) {
            Window w(cells);
            ASSERT_TRUE(w.active);
            const std::string where = std::to_string(cells) + " cells: " + c.what;
            for (const auto& [i, t] : c.before) w.cell(i)->setText(t);
            if (c.focus == kButton)
                w.button->setFocus();
            else
                w.cell(c.focus)->setFocus();
            std::vector<QString> expected;
            for (int i = 0; i < cells; ++i) expected.push_back(w.grid->text(i));
            for (const auto& [i, t] : c.after) expected[size_t(w.at(i))] = t;

            c.act(w);

            for (int i = 0; i < cells; ++i)
                EXPECT_EQ(w.grid->text(i), expected[size_t(i)]) << where << ", cell " << i;
            if (c.focusAfter == kButton) {
                EXPECT_EQ(w.focus(), -2) << where;
            } else {
                EXPECT_EQ(w.focus(), w.at(c.focusAfter)) << where;
                if (!c.selected.isNull()) {
                    EXPECT_EQ(w.cell(c.focusAfter)->selectedText(), c.selected) << where;
                }
            }
        }
    }
}

// Typing two digits a cell from cell 0 goes all the way round; a command
// fills cells the same way; the bytes come back cell by cell.
TEST(HexCellGrid, FillAndBytes) {
    for (const int cells : {128, 4}) {
        const std::string where = std::to_string(cells) + " cells";
        Window w(cells);
        ASSERT_TRUE(w.active);
        std::string typed;
        for (int i = 0; i < cells; ++i) typed += QStringLiteral("%1").arg(255 - i, 2, 16).toStdString();
        w.cell(0)->setFocus();
        typeKeys(QString::fromStdString(typed));
        EXPECT_EQ(w.focus(), 0) << where;
        EXPECT_EQ(w.cell(0)->selectedText(), "FF") << where;
        EXPECT_EQ(hexOf(w.grid->bytes(cells)), QString::fromStdString(typed).toUpper().toStdString()) << where;

        // Filling k cells leaves the focus on cell k, even from the button;
        // cells beyond keep their texts.
        w.button->setFocus();
        w.grid->fill({0x00, 0x0A, 0xB1});
        EXPECT_EQ(w.focus(), w.at(3)) << where;
        EXPECT_EQ(w.cell(3)->selectedText(), w.grid->text(w.at(3))) << where;
        EXPECT_EQ(w.grid->text(1), "0A") << where;
        EXPECT_EQ(hexOf(w.grid->bytes(3)), "000AB1") << where;

        std::vector<uint8_t> all(static_cast<size_t>(cells));
        for (int i = 0; i < cells; ++i) all[size_t(i)] = uint8_t(i * 3);
        w.grid->fill(all);
        EXPECT_EQ(w.focus(), 0) << where;
        EXPECT_EQ(w.grid->bytes(cells), all) << where;

        // One byte more than the cells: every cell is filled, then the error.
        std::vector<uint8_t> over(static_cast<size_t>(cells) + 1, 0x5A);
        EXPECT_THROW(w.grid->fill(over), DataError) << where;
        EXPECT_EQ(w.grid->text(cells - 1), "5A") << where;
        EXPECT_THROW(w.grid->setCellText(cells, "11"), DataError) << where;
        EXPECT_THROW(w.grid->setCellText(-1, "11"), DataError) << where;

        w.grid->clear();
        for (int i = 0; i < cells; ++i) EXPECT_EQ(w.grid->text(i), "") << where;
    }
}

TEST(HexCellGrid, BytesFromCells) {
    struct Case {
        const char* what;
        std::vector<QString> cells;  // cells 0.. (pasted texts included)
        int n;
        const char* bytes;  // nullptr: DataError
    };
    const Case cases[] = {
        {"two digits a cell", {"11", "22", "33", "44"}, 4, "11223344"},
        {"a single digit is padded, later bytes stay", {"11", "5", "22", "33"}, 4, "11052233"},
        {"an empty cell", {"11", "", "22", "33"}, 4, nullptr},
        {"an empty cell beyond n", {"11", "22", "", ""}, 2, "1122"},
        {"none", {}, 0, ""},
        {"lower-case digits pasted", {"ab", "c"}, 2, "AB0C"},
        {"a letter beyond F", {"1G"}, 1, nullptr},
        {"a blank", {"1 "}, 1, nullptr},
        {"one character, not a digit", {"Z"}, 1, nullptr},
        {"more than the cells", {"11", "22", "33", "44"}, 5, nullptr},
        {"a negative count", {}, -1, nullptr},
    };
    Window w(4);
    ASSERT_TRUE(w.active);
    for (const Case& c : cases) {
        w.button->setFocus();
        w.grid->clear();
        // Last cell first: a cell of two characters moves the focus on to
        // the next, which would pad a single digit it leaves.
        for (size_t i = c.cells.size(); i-- > 0;) w.grid->cell(int(i))->setText(c.cells[i]);
        if (c.bytes) {
            EXPECT_EQ(hexOf(w.grid->bytes(c.n)), c.bytes) << c.what;
        } else {
            EXPECT_THROW(w.grid->bytes(c.n), DataError) << c.what;
        }
        // Reading pads nothing in the cells.
        for (size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(w.grid->text(int(i)), c.cells[i]) << c.what;
    }
}

// Cell 3 holds a single digit and has the focus when a write button is
// clicked: the cell is padded before the button's handler reads the grid.
TEST(HexCellGrid, AButtonReadsPaddedCells) {
    Window w(128);
    ASSERT_TRUE(w.active);
    for (int i = 0; i < 3; ++i) w.grid->setCellText(i, "11");
    std::vector<uint8_t> sent;
    QObject::connect(w.button, &QPushButton::clicked, [&] { sent = w.grid->bytes(4); });
    w.cell(3)->setFocus();
    QTest::keyClicks(w.cell(3), "5");
    w.clickAt(w.button);
    EXPECT_EQ(hexOf(sent), "11111105");
    EXPECT_EQ(w.grid->text(3), "05");
    EXPECT_EQ(w.focus(), -2);
}

// The cells are standard boxes named for screen readers and, on request, by
// object name.
TEST(HexCellGrid, CellNames) {
    Window w(128);
    w.grid->setObjectNamePrefix(QStringLiteral("ICText"));
    for (const auto& [i, name] : std::map<int, const char*>{{0, "cell 00"}, {5, "cell 05"}, {127, "cell 7F"}}) {
        EXPECT_EQ(w.grid->cell(i)->accessibleName(), name);
        EXPECT_EQ(w.grid->cell(i)->objectName(), QStringLiteral("ICText%1").arg(i));
        EXPECT_EQ(w.grid->cell(i)->maxLength(), 2);
    }
    EXPECT_EQ(w.grid->findChildren<QLineEdit*>().size(), 128);
    EXPECT_EQ(w.grid->cell(128), nullptr);
    EXPECT_EQ(w.grid->cell(-1), nullptr);
    EXPECT_EQ(w.grid->text(128), "");
    // 16 to a row: cell 17 below cell 1.
    EXPECT_EQ(w.grid->cell(17)->x(), w.grid->cell(1)->x());
    EXPECT_GT(w.grid->cell(17)->y(), w.grid->cell(1)->y());
}

// The key rule of hexadecimal boxes on a box of its own, with and without
// Backspace.
TEST(HexCellKeyFilter, TypedKeysAndShortcuts) {
    struct Case {
        const char* what;
        std::function<void(QLineEdit*)> act;  // on "12", caret between the digits
        QString after;                        // with Backspace dropped
        QString afterWithBackspace;
    };
    auto key = [](Qt::Key k) { return [k](QLineEdit* e) { QTest::keyClick(e, k); }; };
    auto type = [](const char* s) { return [s](QLineEdit* e) { QTest::keyClicks(e, s); }; };
    const Case cases[] = {
        {"a-f raised", type("abcdef"), "1ABCDEF2", "1ABCDEF2"},
        {"A-F and digits pass", type("AF09"), "1AF092", "1AF092"},
        {"Backspace", key(Qt::Key_Backspace), "12", "2"},
        {"blanks", type("  "), "12", "12"},
        {"g and beyond", type("gGzZ"), "12", "12"},
        {"punctuation", type(".,;:-+#*/()"), "12", "12"},
        {"Escape", key(Qt::Key_Escape), "12", "12"},
        {"Delete", key(Qt::Key_Delete), "1", "1"},
        {"Ctrl+A, then a digit over it", [](QLineEdit* e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_9);
         }, "9", "9"},
        {"Ctrl+C, Ctrl+V", [](QLineEdit* e) {
             e->selectAll();
             QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
             e->setCursorPosition(1);
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         }, "1122", "1122"},
        {"a paste is not filtered", [](QLineEdit* e) {
             QApplication::clipboard()->setText(QStringLiteral("g!"));
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         }, "1g!2", "1g!2"},
    };
    for (const bool backspace : {false, true}) {
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        auto* box = new QLineEdit(&top);
        auto* other = new QLineEdit(&top);
        layout->addWidget(box);
        layout->addWidget(other);
        installHexCellKeyFilter(box, backspace);
        QSignalSpy returns(box, &QLineEdit::returnPressed);
        ASSERT_TRUE(z60test::showActive(top));
        for (const Case& c : cases) {
            box->setFocus();
            box->setText(QStringLiteral("12"));
            box->setCursorPosition(1);
            c.act(box);
            EXPECT_EQ(box->text(), backspace ? c.afterWithBackspace : c.after) << c.what << " " << backspace;
        }
        // Enter is dropped: no return pressed; Tab moves on as in any box.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(returns.count(), 0);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), other);
    }
    EXPECT_EQ(hexCellKeyRule()(QChar(0x08)), std::nullopt);
    EXPECT_EQ(hexCellKeyRule(true)(QChar(0x08)), QChar(0x08));
}

// The editor's look (heads, borderless centred cells, thin lines), its
// design text and its rule for a text the cell holds already; the key rules
// whatever the modifiers.
TEST(HexCellGrid, EditorStyle) {
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    HexCellGrid::Style style;
    style.heads = true;
    style.borderless = true;
    style.equalTextMovesOn = false;
    auto* grid = new HexCellGrid(32, 16, style, &top);
    auto* button = new QPushButton(QStringLiteral("Write"), &top);
    layout->addWidget(grid);
    layout->addWidget(button);
    ASSERT_TRUE(z60test::showActive(top));

    // Heads: disabled boxes, "00" to "0F" over the columns, "00" and "10"
    // before the rows, an empty corner; none takes the focus or counts as a cell.
    for (int c = 0; c < 16; ++c) {
        QLineEdit* h = grid->columnHead(c);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->text(), QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper());
        EXPECT_FALSE(h->isEnabled());
        EXPECT_EQ(h->x(), grid->cell(c)->x());
        EXPECT_LT(h->y(), grid->cell(c)->y());
    }
    EXPECT_EQ(grid->columnHead(16), nullptr);
    EXPECT_EQ(grid->rowHead(0)->text(), "00");
    EXPECT_EQ(grid->rowHead(1)->text(), "10");
    EXPECT_EQ(grid->rowHead(1)->y(), grid->cell(16)->y());
    EXPECT_LT(grid->rowHead(1)->x(), grid->cell(16)->x());
    EXPECT_EQ(grid->rowHead(2), nullptr);
    EXPECT_EQ(grid->cornerHead()->text(), "");
    EXPECT_FALSE(grid->cornerHead()->isEnabled());
    EXPECT_EQ(grid->count(), 32);
    // Thin lines: the boxes stand one pixel apart.
    EXPECT_EQ(grid->cell(1)->x() - grid->cell(0)->x() - grid->cell(0)->width(), 1);
    EXPECT_FALSE(grid->cell(0)->hasFrame());
    EXPECT_TRUE(grid->cell(31)->alignment() & Qt::AlignHCenter);

    // The design text moves no focus; the same text again is no change.
    button->setFocus();
    grid->setDesignText(QStringLiteral("30"));
    EXPECT_EQ(QApplication::focusWidget(), button);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(grid->text(i), "30");
    grid->setCellText(5, QStringLiteral("30"));
    EXPECT_EQ(QApplication::focusWidget(), button);
    grid->setCellText(5, QStringLiteral("31"));
    EXPECT_EQ(QApplication::focusWidget(), grid->cell(6));

    // Arrows, Enter and Escape whatever Shift, Ctrl and Alt.
    for (const auto mods : {Qt::KeyboardModifiers{Qt::ControlModifier}, Qt::KeyboardModifiers{Qt::AltModifier},
                            Qt::KeyboardModifiers{Qt::ShiftModifier | Qt::ControlModifier}}) {
        grid->cell(9)->setText(QStringLiteral("7"));
        grid->cell(9)->setFocus();
        QTest::keyClick(grid->cell(9), Qt::Key_Right, mods);
        EXPECT_EQ(grid->text(9), "07");
        EXPECT_EQ(QApplication::focusWidget(), grid->cell(10));
        QTest::keyClick(grid->cell(10), Qt::Key_Left, mods);
        EXPECT_EQ(QApplication::focusWidget(), grid->cell(9));
        QTest::keyClick(grid->cell(9), Qt::Key_Escape, mods);
        EXPECT_EQ(grid->text(9), "");
        EXPECT_EQ(QApplication::focusWidget(), grid->cell(9));
        QTest::keyClick(grid->cell(9), Qt::Key_Return, mods);
        EXPECT_EQ(QApplication::focusWidget(), grid->cell(10));
        grid->cell(0)->setFocus();
        QTest::keyClick(grid->cell(0), Qt::Key_Left, mods);
        EXPECT_EQ(QApplication::focusWidget(), grid->cell(31));
    }
}
