// The magnetic read panel of one main window (ASCII/BIN, track boxes, Read,
// Clear Buffer, per-track statistics). The window hands over its
// "MAGNETIC CARD" / "磁卡" page, which already has a layout; the panel adds
// its frames to it. The write and auto-test frames are added by their own
// areas later.
#pragma once

#include "exchange/command_window.h"

class QWidget;

namespace z60app {

class MagneticReadPanel;  // defined in magnetic_read_panel.h

// Creates the panel inside `page` and returns it (owned by the page).
MagneticReadPanel* installMagneticRead(FormContext& ctx, QWidget* page);

} // namespace z60app
