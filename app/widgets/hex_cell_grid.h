// A grid of hexadecimal byte cells (the IC data grid, the EEPROM editor, the
// RF cells) and the key rules of hexadecimal boxes. Each cell holds one byte
// as two upper-case hexadecimal digits; typing moves on by itself, Enter and
// the arrows complete a single digit and move on, Escape empties a cell.
#pragma once

#include "widgets/key_filter.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QKeyEvent;
class QLineEdit;

namespace z60app {

// The rule of hexadecimal cells and byte boxes: a-f are raised to A-F, 0-9
// and A-F pass, every other character is dropped (Backspace, Enter and
// Escape too). With allowBackspace Backspace passes as well (APDU boxes).
KeyRule hexCellKeyRule(bool allowBackspace = false);
// Installs that rule on a box (HexCellKeyFilter; HexKeyFilter with allowBackspace).
void installHexCellKeyFilter(QWidget* box, bool allowBackspace = false);

class HexCellGrid : public QWidget {
    Q_OBJECT
public:
    // How a grid looks and how it takes a text it already holds.
    struct Style {
        // Heads as disabled grey boxes: the column numbers ("00" to "0F")
        // above the columns, the first cell's index of each row ("00", "10")
        // before the rows, an empty corner box; thin lines between all boxes.
        bool heads = false;
        // Cells without a frame, their text centred.
        bool borderless = false;
        // setCellText with the text the cell holds already: true runs the
        // change rule again (two characters move on), false is no change.
        bool equalTextMovesOn = true;
    };

    // `cells` boxes of at most 2 characters, laid out `columns` to a row.
    // Each cell's accessible name is "cell" and its index in hexadecimal, at
    // least two digits ("cell 05", "cell 7F"), as the row and column labels
    // of a grid of 16 columns read.
    HexCellGrid(int cells, int columns, QWidget* parent = nullptr);
    HexCellGrid(int cells, int columns, const Style& style, QWidget* parent = nullptr);

    int count() const;
    QLineEdit* cell(int i) const;          // nullptr outside 0..count()-1
    QString text(int i) const;            // empty outside 0..count()-1
    // Names the cells <prefix>0, <prefix>1, ... (ICText0 ...).
    void setObjectNamePrefix(const QString& prefix);

    // Sets a cell's text as a command does: the text is cut to its last two
    // characters first, then the change rule runs (two characters move the
    // focus to the next cell), so filling k cells leaves the focus on cell k.
    // The same text again moves on too, unless the style says it is no
    // change. Throws DataError outside the cells.
    void setCellText(int i, const QString& text);
    // The design text of every cell (a window's starting state): set without
    // the change rule, so the focus stays where it is.
    void setDesignText(const QString& text);
    // The design text of one cell (cells that start with texts of their
    // own); nothing outside the cells.
    void setDesignText(int i, const QString& text);
    // The head boxes (Style::heads): above column c, before row r; nullptr
    // without heads or outside the grid.
    QLineEdit* columnHead(int c) const;
    QLineEdit* rowHead(int r) const;
    QLineEdit* cornerHead() const { return corner_; }
    // Empties every cell.
    void clear();
    // Puts bytes into cells 0.. as two upper-case digits each. Throws
    // DataError when a byte finds no cell, after every cell was filled.
    void fill(const std::vector<uint8_t>& bytes);
    // The bytes of cells 0..n-1: byte k from cell k, a single digit padded
    // ("5" -> 05h); the cells keep their texts. Throws DataError for n above
    // count(), an empty cell or a cell that is not hexadecimal (lower-case
    // digits, which only pasting puts there, read as hexadecimal).
    std::vector<uint8_t> bytes(int n) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int indexOf(const QObject* o) const;  // -1: not a cell of this grid
    void focusCell(int i);                // i wraps around the cells
    void textChanged(int i);
    // The cell's text becomes `text` cut to its last two characters, as a
    // change: the change rule runs, for the text the cell holds already too
    // when `equalMovesOn`.
    void change(int i, const QString& text, bool equalMovesOn);
    void pad(int i, bool moveOn);
    // A hexadecimal digit typed into a cell that holds two characters with
    // nothing selected (after a click placed the caret) starts the byte
    // afresh: the whole text is selected for the key to replace, so two
    // digits typed make the byte typed.
    void startByteAfresh(int i, const QKeyEvent& k);

    void build(int columns);
    void addHeads(int columns);

    Style style_;
    std::vector<QLineEdit*> cells_;
    std::vector<QLineEdit*> columnHeads_;
    std::vector<QLineEdit*> rowHeads_;
    QLineEdit* corner_ = nullptr;
    int focused_ = -1;       // the cell that last received the focus and holds it
    int clickSelect_ = -1;   // the cell whose focusing click has not ended yet
    bool holdFocus_ = false; // a text change that does not move the focus
    // Enter and Escape act on their release, and only in the cell that
    // received their press too: the press of a key that closed a message
    // box or a file dialog went to that box, and its release, which reaches
    // the cell the focus came back to, is not the cell's.
    int pressedCell_ = -1;        // the cell those presses went to
    unsigned pressedKeys_ = 0;    // ReleaseKey bits pressed there, not yet released
};

} // namespace z60app
