// Per-key rules of text boxes (counters, track boxes, hex cells, APDU and
// key boxes): one filter carries every rule, so all boxes treat editing and
// shortcut keys alike and a rule decides on typed characters only.
#pragma once

#include <QChar>
#include <functional>
#include <optional>

class QWidget;

namespace z60app {

// A box's rule for one typed character (a UTF-16 unit). Return the
// character itself to keep it, another character to type that one in its
// place (a -> A), or nullopt to drop it. A rule may run a side effect, such
// as a message box, before it answers.
using KeyRule = std::function<std::optional<QChar>(QChar)>;

// Installs `rule` on `box` (QLineEdit, QPlainTextEdit, QTextEdit); the box
// owns the filter.
// Reach the rule: the character each key press types, Backspace as 08h,
// Enter (either key) as 0Dh and Escape as 1Bh, and every character of an
// input method's committed text.
// Never reach it, and act as in any text box: Tab, Backtab, Delete, the
// arrows, Home, End and other keys that type nothing. Keys pressed with
// Ctrl or Alt (select all, copy, paste, cut, ...) act as shortcuts of the
// box but type nothing, so no character passes the rule that way.
// Not filtered: pasted or dropped text and text the program sets.
void installKeyFilter(QWidget* box, KeyRule rule);

// A rule that keeps the characters `accepted` says yes to and drops the rest.
KeyRule keepOnly(std::function<bool(QChar)> accepted);

} // namespace z60app
