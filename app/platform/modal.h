// Every modal dialog of the program is shown through runModal, centred on
// the screen. Tests install a hook that drives the dialog (fills it, clicks
// its buttons) instead of exec().
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace z60app {

using ModalHook = std::function<void(QDialog&)>;
void setModalHook(ModalHook hook);  // empty: exec()
int runModal(QDialog& dialog);

// The frame of a dialog that ends only through its own buttons: a title bar
// without control box (system menu), close, minimise or maximise box. As a
// dialog (not a window of its own) it stays with the window that opened it.
void setButtonsOnlyFrame(QDialog& dialog);
// The same frame with a close box: for a dialog that has no button of its
// own to leave it.
void setCloseOnlyFrame(QDialog& dialog);

// Sizes a window that is not shown yet as it will open and places it in the
// centre of the screen its parent (or, without one, itself) is on.
void centreOnScreen(QWidget& window);

} // namespace z60app
