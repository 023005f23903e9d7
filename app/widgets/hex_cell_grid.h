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
    // `cells` boxes of at most 2 characters, laid out `columns` to a row.
    // Each cell's accessible name is "cell" and its index in hexadecimal, at
    // least two digits ("cell 05", "cell 7F"), as the row and column labels
    // of a grid of 16 columns read.
    HexCellGrid(int cells, int columns, QWidget* parent = nullptr);

    int count() const;
    QLineEdit* cell(int i) const;          // nullptr outside 0..count()-1
    QString text(int i) const;            // empty outside 0..count()-1
    // Names the cells <prefix>0, <prefix>1, ... (ICText0 ...).
    void setObjectNamePrefix(const QString& prefix);

    // Sets a cell's text as a command does: the text is cut to its last two
    // characters first, then the change rule runs (two characters move the
    // focus to the next cell), so filling k cells leaves the focus on cell k.
    // The same text again moves on too. Throws DataError outside the cells.
    void setCellText(int i, const QString& text);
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
    void pad(int i, bool moveOn);

    std::vector<QLineEdit*> cells_;
    int focused_ = -1;       // the cell that last received the focus and holds it
    int clickSelect_ = -1;   // the cell whose focusing click has not ended yet
    bool holdFocus_ = false; // a text change that does not move the focus
};

} // namespace z60app
