// Pieces of the RF panels of both windows: lists, labels, rows of controls,
// cell rows under their column heading, the serial label an activation
// fills and the trailer question.
#pragma once

#include "platform/platform.h"
#include "rf/rf_codec.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/named_controls.h"
#include "widgets/text_fit.h"
#include "widgets/typed_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace z60app {

// A drop-down list without typing.
inline QComboBox* choiceList(const QString& name, const QStringList& items, int selected) {
    auto* box = named(new QComboBox, name);
    box->addItems(items);
    box->setCurrentIndex(selected);
    return box;
}

// "00", "01", ... as two digits of `base`, capitals.
inline QStringList numberItems(int count, int base) {
    QStringList items;
    for (int i = 0; i < count; ++i) items << QStringLiteral("%1").arg(i, 2, base, QLatin1Char('0')).toUpper();
    return items;
}

// A label naming `buddy` (screen readers read it with the control).
inline QLabel* labelFor(const QString& caption, const QString& name, QWidget* buddy) {
    auto* l = named(new QLabel(caption), name);
    l->setBuddy(buddy);
    return l;
}

// A plain byte box: no key handling, sized for two digits and a little more.
inline QLineEdit* plainCell(const QString& name, const QString& text = QString()) {
    auto* box = named(new QLineEdit(text), name);
    fitLineEditTo(*box, QStringLiteral("WW"));
    return box;
}

// The heading's column numbers stand over the centres of a row of `cells`
// cells `cellWidth` wide and `spacing` pixels apart, never reaching past the
// last cell.
inline void alignHeadingOverCells(QLabel& heading, int cells, int cellWidth, int spacing) {
    const double centre00 = spreadColumnCaption(heading, cells, cellWidth + spacing);
    if (centre00 < 0 || centre00 >= cellWidth / 2.0) return;
    const int room = cells * cellWidth + (cells - 1) * spacing - heading.minimumSizeHint().width();
    heading.setIndent(std::clamp(int(std::lround(cellWidth / 2.0 - centre00)), 0, std::max(0, room)));
}

// Row `row` of `grid`: the control's label, then the control. Returns the
// label.
inline QLabel* labelledRow(QGridLayout& grid, int row, const QString& caption, const QString& labelName,
                           QWidget* control) {
    QLabel* label = labelFor(caption, labelName, control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
    return label;
}

// Widgets side by side from the left.
inline QHBoxLayout* leftRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

// Widgets side by side from the left, their tops level.
inline QHBoxLayout* topAlignedRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w, 0, Qt::AlignTop);
    row->addStretch(1);
    return row;
}

// The column headings of a row of sixteen and of four byte cells.
inline QString sixteenCellHeading() {
    return QStringLiteral("00   01    02   03   04    05   06   07    08   09   0A  0B   0C   0D   0E  0F");
}
inline QString fourCellHeading() { return QStringLiteral("00   01    02   03"); }

// A serial number label is announced as `announcedAs`, then the number it
// shows. Empty and unnamed, it would be announced by its caption's text (it
// is the caption's buddy); and a fixed name would hide the number, since a
// label's name is all a screen reader reads of it. Its text is set through
// showSerial, which names it again.
inline QLabel* announcedAsSerial(QLabel* label, const QString& announcedAs) {
    label->setProperty("announcedAs", announcedAs);
    label->setAccessibleName(announcedAs);
    return label;
}

inline void showSerial(QLabel* label, const QString& text) {
    label->setText(text);
    const QString name = label->property("announcedAs").toString();
    label->setAccessibleName(text.isEmpty() ? name : name + QLatin1Char(' ') + text);
}

// A card's serial number, wide enough for twenty digits.
inline QLabel* serialLabel(const QString& name, const QString& announcedAs) {
    auto* l = announcedAsSerial(named(new QLabel, name), announcedAs);
    fixLabelWidthTo(*l, QString(20, QLatin1Char('8')));
    return l;
}

// The S50 page's top row: the sector list and the card's serial number,
// each after its label.
inline QHBoxLayout* sectorSerialRow(const QString& sectorCaption, const QString& sectorLabelName, QComboBox* sector,
                                    const QString& serialCaption, const QString& serialLabelName, QLabel* serial) {
    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(sectorCaption, sectorLabelName, sector));
    top->addWidget(sector);
    top->addSpacing(16);
    top->addWidget(labelFor(serialCaption, serialLabelName, serial));
    top->addWidget(serial);
    top->addStretch(1);
    return top;
}

// The Ultralight command rows of `grid`: the page list after its label,
// read and write beside it; the card's serial number below.
inline void ultralightCommandRows(QGridLayout& grid, const QString& pageCaption, const QString& pageLabelName,
                                  QComboBox* page, QPushButton* read, QPushButton* write, const QString& serialCaption,
                                  const QString& serialLabelName, QLabel* serial) {
    labelledRow(grid, 0, pageCaption, pageLabelName, page);
    grid.addWidget(read, 0, 2);
    grid.addWidget(write, 0, 3);
    grid.addWidget(labelFor(serialCaption, serialLabelName, serial), 1, 0);
    grid.addWidget(serial, 1, 1, 1, 3);
    grid.setColumnStretch(4, 1);
}

// KEY A (checked) and KEY B side by side; `keyA` receives the first.
inline QHBoxLayout* keyTypeRow(QRadioButton*& keyA, const QString& keyAName, const QString& keyBName) {
    keyA = named(new QRadioButton(QStringLiteral("KEY A")), keyAName);
    auto* keyB = named(new QRadioButton(QStringLiteral("KEY B")), keyBName);
    keyA->setChecked(true);
    return leftRow({keyA, keyB});
}

// The purse amount box: "0", ten digits at the most.
inline QLineEdit* amountBox(const QString& name) {
    auto* box = named(new QLineEdit(QStringLiteral("0")), name);
    box->setMaxLength(10);
    fitLineEditTo(*box, widestDigits(10));
    return box;
}

// An APDU box: a typed list of the preset APDUs, the second preset shown.
inline QComboBox* apduPresetList(const QString& name) {
    return typedList(name,
                     {QStringLiteral("0084000008"), QStringLiteral("00A40000023F00"),
                      QStringLiteral("00A404000E315041592E5359532E4444463031")},
                     QStringLiteral("00A40000023F00"));
}

// A row of plain cells named prefix0, prefix1, ... under their heading. A
// screen reader announces each by `caption` and the number the heading
// shows over it: "RF CARD DATA 00" to "RF CARD DATA 0F".
template <size_t N>
QVBoxLayout* headedCells(std::array<QLineEdit*, N>& cells, const QString& prefix, const QString& headingName,
                         const QString& headingText, const QString& caption) {
    auto* column = new QVBoxLayout;
    auto* heading = named(new QLabel(headingText), headingName);
    column->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (size_t i = 0; i < N; ++i) {
        cells[i] = plainCell(prefix + QString::number(i));
        cells[i]->setAccessibleName(caption + QLatin1Char(' ') + QString::number(i, 16).rightJustified(2, u'0').toUpper());
        row->addWidget(cells[i]);
    }
    alignHeadingOverCells(*heading, int(N), cells[0]->width(), row->spacing());
    row->addStretch(1);
    column->addLayout(row);
    return column;
}

// A one-row cell grid under its heading, with an optional row heading
// before it: the column numbers stand over the cells.
inline QGridLayout* headedGrid(HexCellGrid& grid, const QString& headingName, const QString& headingText,
                               const QString& rowHeadingName = QString(), const QString& rowHeadingText = QString()) {
    auto* lay = new QGridLayout;
    lay->setHorizontalSpacing(4);
    auto* heading = named(new QLabel(headingText), headingName);
    lay->addWidget(heading, 0, 1);
    if (!rowHeadingName.isEmpty()) lay->addWidget(named(new QLabel(rowHeadingText), rowHeadingName), 1, 0);
    lay->addWidget(&grid, 1, 1, Qt::AlignLeft);
    lay->setColumnStretch(2, 1);
    const int spacing = grid.layout() ? grid.layout()->spacing() : 0;
    alignHeadingOverCells(*heading, grid.count(), grid.cell(0)->width(), spacing);
    return lay;
}

// Appends an activation's serial number to the label of the card it names
// (none: nothing).
inline void appendSerial(RfSerialLabel which, const QString& serial, QLabel* typeA, QLabel* mifare, QLabel* ultralight) {
    QLabel* label = which == RfSerialLabel::TypeA        ? typeA
                    : which == RfSerialLabel::Mifare     ? mifare
                    : which == RfSerialLabel::Ultralight ? ultralight
                                                         : nullptr;
    if (label) showSerial(label, label->text() + serial);
}

// The question before a write that changes a sector's keys and access
// bits; true when the operator goes on.
inline bool confirmTrailerChange() {
    return messageBox(QStringLiteral("Are you sure to modify\r\nthe password of present sector and control key memory area?"),
                      QStringLiteral("Caution"), Icon::Question, Buttons::OkCancel) == Answer::Ok;
}

} // namespace z60app
