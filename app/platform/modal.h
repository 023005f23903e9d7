// Every modal dialog of the program is shown through runModal. Tests install
// a hook that drives the dialog (fills it, clicks its buttons) instead of
// exec().
#pragma once

#include <functional>

class QDialog;

namespace z60app {

using ModalHook = std::function<void(QDialog&)>;
void setModalHook(ModalHook hook);  // empty: exec()
int runModal(QDialog& dialog);

} // namespace z60app
