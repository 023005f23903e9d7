// Save As behind every Save button: the save-file dialog, the confirmation
// box and the text written to the full chosen path.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace z60app {

// Writes `text` as it stands (line ends included) to the file the operator
// chooses; Cancel writes nothing and shows nothing. A failure shows the
// system's error number and text.
void SaveTextAs(QWidget* owner, const QString& text);

// A list is saved as one line per item, each ended by CR LF; the hourglass
// pointer shows while it is written.
void SaveListAs(QWidget* owner, const QStringList& items);

} // namespace z60app
