// Save As behind every Save button: the save-file dialog, the confirmation
// box and the text written to the full chosen path.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace z60app {

// Writes `text` as it stands (line ends included) to the file the operator
// chooses; Cancel writes nothing and shows nothing. A file of that name is
// replaced only by a complete new one: a failure leaves it as it was and
// shows the system's error number and text. The new one is written beside
// it, so a folder that takes no new file refuses the save (EACCES).
void SaveTextAs(QWidget* owner, const QString& text);
// The same, with the text built only once the dialog and the confirmation
// box have closed (a test running meanwhile may change what is saved).
void SaveTextAs(QWidget* owner, const std::function<QString()>& text);
// The same for a file whose bytes the caller encodes itself.
void SaveBytesAs(QWidget* owner, const std::function<QByteArray()>& bytes);

// The box of a file that could not be written or read: "Error: ", the
// system's error number, a blank and its text, titled
// "mnuFileSaveAsDialog_Click".
void ShowFileError(int err);

// A list is saved as one line per item, each ended by CR LF; the hourglass
// pointer shows while it is written.
void SaveListAs(QWidget* owner, const QStringList& items);

} // namespace z60app
