// The program-wide variables that several parts of the program share: the
// connection flags and library handles, and the HID device's flags and
// counter. One instance for the run (appState()); nothing is saved. Each
// feature keeps its own program-wide variables in its own folder.
// A flag holds -1 for yes and 0 for no.
#pragma once

#include <cstdint>

namespace z60app {

using Flag = int16_t;

struct AppState {
    // --- shared state of the windows, dialogs and the HID transport
    Flag IsConnected = 0;
    Flag HidDeviceFound = 0;
    int16_t HidCommandCounter = 0;

    // --- library connection
    int32_t UsbHandle = 0;
    int32_t SerialHandle = 0;
    Flag UsbPortOpened = 0;
    Flag SerialPortOpened = 0;

    // --- the program's own HID transport
    int32_t HidOpenResult = 0;
    // MsgResult, the last message box's answer, is kept by the message box
    // seam (platform.h).
};

AppState& appState();
// Back to the start values; resetProgramVariables() (main/program_variables.h)
// resets every owner's part at once.
void resetAppState();

} // namespace z60app
