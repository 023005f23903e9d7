// The hexadecimal cell grid. Each cell is a QLineEdit of at most two
// characters behind the hexadecimal key rule; the grid watches the cells'
// focus, keys and mouse and their text changes, and keeps no data of its own
// besides the cells' texts.
#include "widgets/hex_cell_grid.h"

#include "exchange/helpers.h"

#include "exchange/command_window.h"
#include "widgets/text_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>
#include <optional>

namespace z60app {

namespace {

// The text of a cell cut to its last two characters (maxLength would keep the
// first two).
QString lastTwo(const QString& text) { return text.size() > 2 ? text.right(2) : text; }

QString padded(const QString& text) { return text.size() == 1 ? QStringLiteral("0") + text : text; }

// The widest two hexadecimal digits in the edit's font.
QString widestByte(const QLineEdit& edit) {
    const QFontMetrics fm(edit.font());
    QChar widest('0');
    for (QChar c : QStringLiteral("0123456789ABCDEF"))
        if (fm.horizontalAdvance(c) > fm.horizontalAdvance(widest)) widest = c;
    return QString(2, widest);
}

// The keys that act on their release: one bit each, 0 for other keys. Both
// Enter keys are one key, as their key code is.
enum ReleaseKey : unsigned { kEnterKey = 1, kEscapeKey = 2 };

unsigned releaseKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnterKey;
    case Qt::Key_Escape: return kEscapeKey;
    default: return 0;
    }
}

} // namespace

KeyRule hexCellKeyRule(bool allowBackspace) {
    return [allowBackspace](QChar c) -> std::optional<QChar> {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'f') return QChar(char16_t(u - 0x20));
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')) return c;
        if (u == 0x08 && allowBackspace) return c;
        return std::nullopt;
    };
}

void installHexCellKeyFilter(QWidget* box, bool allowBackspace) {
    installKeyFilter(box, hexCellKeyRule(allowBackspace));
}

HexCellGrid::HexCellGrid(int cells, int columns, QWidget* parent) : HexCellGrid(cells, columns, Style{}, parent) {}

HexCellGrid::HexCellGrid(int cells, int columns, const Style& style, QWidget* parent)
    : QWidget(parent), style_(style) {
    cells = std::max(cells, 0);
    cells_.resize(size_t(cells));
    build(std::max(columns, 1));
}

void HexCellGrid::build(int columns) {
    const int cells = count();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With heads, the grid's own dark background shows through one-pixel
    // gaps between the boxes as thin lines.
    const int at = style_.heads ? 1 : 0;
    if (style_.heads) {
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(1);
        QPalette lines = palette();
        lines.setColor(QPalette::Window, lines.color(QPalette::Dark));
        setPalette(lines);
        setAutoFillBackground(true);
    } else {
        layout->setSpacing(2);
    }
    const int digits = std::max<int>(2, QString::number(std::max(cells - 1, 0), 16).size());
    for (int i = 0; i < cells; ++i) {
        auto* c = new QLineEdit(this);
        c->setMaxLength(2);
        c->setAccessibleName(QStringLiteral("cell ") + QString::number(i, 16).rightJustified(digits, u'0').toUpper());
        if (style_.borderless) {
            c->setFrame(false);
            c->setAlignment(Qt::AlignCenter);
        }
        fitLineEditTo(*c, widestByte(*c));
        installHexCellKeyFilter(c);
        c->installEventFilter(this);
        connect(c, &QLineEdit::textChanged, this, [this, i] { textChanged(i); });
        layout->addWidget(c, at + i / columns, at + i % columns);
        cells_[size_t(i)] = c;
    }
    if (style_.heads) addHeads(columns);
}

// Disabled grey boxes above the columns and before the rows, and the corner.
void HexCellGrid::addHeads(int columns) {
    auto* layout = static_cast<QGridLayout*>(this->layout());
    const auto head = [this](const QString& text) {
        auto* h = new QLineEdit(text, this);
        h->setReadOnly(true);
        h->setEnabled(false);
        h->setFrame(false);
        h->setAlignment(Qt::AlignCenter);
        h->setFocusPolicy(Qt::NoFocus);
        QPalette grey = h->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            grey.setColor(group, QPalette::Base, grey.color(QPalette::Button));
        h->setPalette(grey);
        h->setAutoFillBackground(true);
        fitLineEditTo(*h, widestByte(*h));
        return h;
    };
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    corner_ = head(QString());
    corner_->setObjectName(QStringLiteral("Textcc"));
    layout->addWidget(corner_, 0, 0);
    const int shown = std::min(columns, count());
    for (int c = 0; c < shown; ++c) {
        QLineEdit* h = head(two(c));
        h->setObjectName(QStringLiteral("Textaa%1").arg(c));
        layout->addWidget(h, 0, 1 + c);
        columnHeads_.push_back(h);
    }
    const int rows = (count() + columns - 1) / columns;
    for (int r = 0; r < rows; ++r) {
        QLineEdit* h = head(two(r * columns));
        h->setObjectName(QStringLiteral("Textbb%1").arg(r));
        layout->addWidget(h, 1 + r, 0);
        rowHeads_.push_back(h);
    }
}

QLineEdit* HexCellGrid::columnHead(int c) const {
    return c >= 0 && c < int(columnHeads_.size()) ? columnHeads_[size_t(c)] : nullptr;
}

QLineEdit* HexCellGrid::rowHead(int r) const {
    return r >= 0 && r < int(rowHeads_.size()) ? rowHeads_[size_t(r)] : nullptr;
}

void HexCellGrid::setDesignText(const QString& text) {
    const bool held = holdFocus_;
    holdFocus_ = true;
    for (QLineEdit* c : cells_) c->setText(lastTwo(text));
    holdFocus_ = held;
}

void HexCellGrid::setDesignText(int i, const QString& text) {
    QLineEdit* c = cell(i);
    if (!c) return;
    const bool held = holdFocus_;
    holdFocus_ = true;
    c->setText(lastTwo(text));
    holdFocus_ = held;
}

int HexCellGrid::count() const { return int(cells_.size()); }

QLineEdit* HexCellGrid::cell(int i) const { return i >= 0 && i < count() ? cells_[size_t(i)] : nullptr; }

QString HexCellGrid::text(int i) const {
    const QLineEdit* c = cell(i);
    return c ? c->text() : QString();
}

void HexCellGrid::setObjectNamePrefix(const QString& prefix) {
    for (int i = 0; i < count(); ++i) cells_[size_t(i)]->setObjectName(prefix + QString::number(i));
}

void HexCellGrid::setCellText(int i, const QString& text) {
    QLineEdit* c = cell(i);
    if (!c) throw DataError{};
    change(i, text, style_.equalTextMovesOn);
}

void HexCellGrid::change(int i, const QString& text, bool equalMovesOn) {
    QLineEdit* c = cells_[size_t(i)];
    const QString cut = lastTwo(text);
    // The same text again: a change all the same (two characters move on),
    // or none.
    if (c->text() == cut) {
        if (equalMovesOn) textChanged(i);
    } else
        c->setText(cut);
}

void HexCellGrid::clear() {
    for (QLineEdit* c : cells_) c->clear();
}

void HexCellGrid::fill(const std::vector<uint8_t>& bytes) {
    const size_t n = std::min(bytes.size(), cells_.size());
    for (size_t j = 0; j < n; ++j)
        setCellText(int(j), QStringLiteral("%1").arg(bytes[j], 2, 16, QLatin1Char('0')).toUpper());
    if (bytes.size() > cells_.size()) throw DataError{};
}

std::vector<uint8_t> HexCellGrid::bytes(int n) const {
    if (n < 0 || n > count()) throw DataError{};
    std::vector<uint8_t> out;
    out.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const QString t = padded(cells_[size_t(k)]->text());
        if (t.size() != 2) throw DataError{};
        const int hi = hexDigitValue(t.at(0));
        const int lo = hexDigitValue(t.at(1));
        if (hi < 0 || lo < 0) throw DataError{};
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}

int HexCellGrid::indexOf(const QObject* o) const {
    const auto it = std::find(cells_.begin(), cells_.end(), o);
    return it == cells_.end() ? -1 : int(it - cells_.begin());
}

void HexCellGrid::focusCell(int i) {
    const int n = count();
    if (n == 0) return;
    cells_[size_t(((i % n) + n) % n)]->setFocus(Qt::OtherFocusReason);
}

// Text changed: two characters or more keep the last two and move on.
void HexCellGrid::textChanged(int i) {
    QLineEdit* c = cells_[size_t(i)];
    if (c->text().size() < 2) return;
    if (c->text().size() > 2) {
        const bool held = holdFocus_;
        holdFocus_ = true;
        c->setText(lastTwo(c->text()));
        holdFocus_ = held;
    }
    if (!holdFocus_) focusCell(i + 1);
}

// A single digit gets its leading zero. With moveOn the change rule moves on
// as for any change; without, the focus stays where it is.
void HexCellGrid::pad(int i, bool moveOn) {
    QLineEdit* c = cells_[size_t(i)];
    if (c->text().size() != 1) return;
    const bool held = holdFocus_;
    holdFocus_ = !moveOn;
    c->setText(padded(c->text()));
    holdFocus_ = held;
}

void HexCellGrid::startByteAfresh(int i, const QKeyEvent& k) {
    QLineEdit* c = cells_[size_t(i)];
    // Keys with Ctrl or Alt are shortcuts and type nothing (key filter).
    if (c->hasSelectedText() || c->text().size() < c->maxLength() || k.text().size() != 1 ||
        (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    if (!hexCellKeyRule()(k.text().at(0))) return;
    // The digit starts the byte afresh, wherever the caret stands: the key
    // goes on to the box and replaces the whole text, as over a selection.
    c->selectAll();
}

bool HexCellGrid::eventFilter(QObject* watched, QEvent* e) {
    const int i = indexOf(watched);
    if (i < 0) return QWidget::eventFilter(watched, e);
    QLineEdit* c = cells_[size_t(i)];
    switch (e->type()) {
    case QEvent::FocusIn: {
        focused_ = i;
        c->selectAll();
        // A click that gives the focus places the caret on its press; the
        // selection is made again when it ends, unless the mouse selected.
        clickSelect_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason ? i : -1;
        break;
    }
    case QEvent::FocusOut: {
        // A key pressed here and released after the focus left is no
        // longer this cell's.
        if (pressedCell_ == i) {
            pressedCell_ = -1;
            pressedKeys_ = 0;
        }
        // Only the cell that really had the focus (a cell that the focus
        // passed on the way to another gets no focus-in, and pads nothing).
        if (focused_ != i) break;
        focused_ = -1;
        clickSelect_ = -1;
        // Towards another cell the change rule moves on; towards any other
        // control (a button clicked, a message box) the focus stays there.
        const int to = indexOf(QApplication::focusWidget());
        pad(i, to >= 0 && to != i);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (clickSelect_ == i) {
            clickSelect_ = -1;
            if (!c->hasSelectedText()) c->selectAll();
        }
        break;
    case QEvent::KeyPress: {
        const auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        if (const unsigned bit = releaseKey(key)) {
            // Noted for the release; the key rule drops the press itself.
            if (pressedCell_ != i) pressedKeys_ = 0;
            pressedCell_ = i;
            pressedKeys_ |= bit;
            break;
        }
        if (key == Qt::Key_Right || key == Qt::Key_Left) {
            pad(i, false);
            focusCell(key == Qt::Key_Right ? i + 1 : i - 1);
            return true;
        }
        startByteAfresh(i, *k);
        break;
    }
    case QEvent::KeyRelease: {
        const auto* k = static_cast<QKeyEvent*>(e);
        const unsigned bit = releaseKey(k->key());
        if (!bit) break;
        // A held key repeats release and press; the key is released once,
        // at the end.
        if (k->isAutoRepeat()) return true;
        if (pressedCell_ != i || !(pressedKeys_ & bit)) return true;
        pressedKeys_ &= ~bit;
        if (bit == kEnterKey) {
            pad(i, false);
            focusCell(i + 1);
        } else {
            c->clear();
        }
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace z60app
