#include "widgets/text_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace z60app {

namespace {
// QLineEdit keeps this many pixels free on each side inside its contents.
constexpr int kLineEditSideMargin = 2;
} // namespace

int lineEditWidthFor(const QLineEdit& edit, const QString& text) {
    const QFontMetrics fm(edit.font());
    const QMargins tm = edit.textMargins();
    const QMargins cm = edit.contentsMargins();
    QStyle* style = edit.style();
    QStyleOptionFrame opt;
    opt.initFrom(&edit);
    opt.lineWidth = edit.hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (edit.isReadOnly()) opt.state |= QStyle::State_ReadOnly;
    opt.features = QStyleOptionFrame::None;
    // One pixel for the cursor after the text and one for rounding of the
    // text's fractional width.
    const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &opt, &edit) + 1;
    const int w = fm.horizontalAdvance(text) + cursor + 2 * kLineEditSideMargin + tm.left() + tm.right() +
                  cm.left() + cm.right();
    const int h = fm.height() + tm.top() + tm.bottom() + cm.top() + cm.bottom() + 2;
    const QSize outer = style->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, h), &edit);
    // A frame drawn by the style takes its width on both sides, whether or
    // not the style counts it in the size above.
    return std::max(outer.width(), w + 2 * opt.lineWidth);
}

void fitLineEditTo(QLineEdit& edit, const QString& longest) {
    edit.setFixedWidth(lineEditWidthFor(edit, longest));
}

void fixLabelWidthTo(QLabel& label, const QString& longest) {
    const QFontMetrics fm(label.font());
    const QMargins cm = label.contentsMargins();
    label.setFixedWidth(fm.horizontalAdvance(longest) + 1 + 2 * label.margin() + 2 * label.frameWidth() +
                        std::max(0, label.indent()) + cm.left() + cm.right());
}

double spreadColumnCaption(QLabel& caption, int columns, double pitch) {
    const QString text = caption.text();
    const int at00 = int(text.indexOf(QStringLiteral("00")));
    if (columns < 2) return -1;
    const int at0F = int(text.lastIndexOf(QStringLiteral("%1").arg(columns - 1, 2, 16, QLatin1Char('0')).toUpper()));
    if (at00 < 0 || at0F <= at00) return -1;
    // Word spacing widens each run of blanks once.
    int runsBetween = 0;
    for (int i = at00; i < at0F; ++i)
        if (text.at(i) == QLatin1Char(' ') && text.at(i - 1) != QLatin1Char(' ')) ++runsBetween;
    if (runsBetween == 0) return -1;
    const double span = QFontMetricsF(caption.font()).horizontalAdvance(text.mid(at00, at0F - at00));
    QFont font = caption.font();
    font.setWordSpacing(font.wordSpacing() + ((columns - 1) * pitch - span) / runsBetween);
    caption.setFont(font);
    const QFontMetricsF fm(font);
    return fm.horizontalAdvance(text.left(at00)) + fm.horizontalAdvance(QStringLiteral("00")) / 2;
}

} // namespace z60app
