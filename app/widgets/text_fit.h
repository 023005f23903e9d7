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

} // namespace z60app
