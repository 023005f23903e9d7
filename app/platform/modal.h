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

// Sizes a window that is not shown yet as it will open and places it in the
// centre of the screen its parent (or, without one, itself) is on.
void centreOnScreen(QWidget& window);

} // namespace z60app
