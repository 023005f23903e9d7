// Widths for boxes and labels whose text changes while the window is used
// (counters, statistics, lengths): each is sized once for the longest text it
// is meant to hold, so a new text never moves or squeezes its neighbours.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;

namespace z60app {

// The widest text of `digits` decimal digits in any usual font.
inline QString widestDigits(int digits) { return QString(digits, QLatin1Char('8')); }

// The outer width a line edit needs to show `text` whole, with the text
// cursor after it: the text, the edit's own and text margins, and the
// style's frame.
int lineEditWidthFor(const QLineEdit& edit, const QString& text);

// Fixes the edit's width to show `longest` whole.
void fitLineEditTo(QLineEdit& edit, const QString& longest);

// Fixes the label's width to `longest`; a longer text is cut at the right
// edge instead of widening the label.
void fixLabelWidthTo(QLabel& label, const QString& longest);

// Spreads a caption of hexadecimal column numbers, "00" to the last column's
// ("0F" for 16) with blanks between them, over `columns` columns `pitch`
// pixels apart: its runs of blanks are widened or narrowed (the font's word
// spacing) so that the first and the last number stand over the centres of
// the first and the last column. Returns the x of the
// centre of "00" within the caption, or -1 when the caption has no such
// numbers (it is left as it was).
double spreadColumnCaption(QLabel& caption, int columns, double pitch);

} // namespace z60app
