// Program-wide variables shared by the windows, their dialogs and the
// exchanges. One instance for the run (appState()); nothing is saved.
// A flag holds -1 for yes and 0 for no.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace z60app {

using Flag = int16_t;

struct AppState {
    // --- shared state of the windows, dialogs and the HID transport
    Flag IsConnected = 0;
    Flag HidDeviceFound = 0;
    int16_t HidCommandCounter = 0;
    std::array<uint8_t, 10> ConfigBytes{};
    QString ReplyText;
    QString NewSerialNumber;
    Flag SerialNumberOk = 0;
    int16_t ResetOption = 0;
    int16_t MovePosition = 0;
    std::array<uint8_t, 2> LedChoice{};
    QString EepromImageHex;
    QString ParaFileFolder;
    // The command-line window's run: lines in the script, the line being run
    // (between Steps, the next one), 0 run / 1 stop / 2 cancel requested, and
    // the lines Step has read; all kept while the window is closed.
    int32_t ScriptLineCount = 0;
    int32_t ScriptLineIndex = 0;
    uint8_t ScriptRunState = 0;
    int32_t ScriptStepCounter = 0;
    uint8_t TrackSelect = 0;
    Flag MagReadBinary = 0;
    Flag AsciiReplyValid = 0;
    std::vector<uint8_t> AsciiReadReply;   // reply body (length = AsciiReadReplyLen - 2)
    int16_t AsciiReadReplyLen = 0;
    std::array<std::vector<uint8_t>, 3> TrackBinReply;
    std::array<int16_t, 3> TrackBinReplyLen{};
    std::array<Flag, 3> TrackBinReadOk{};
    Flag LastMagOpRead = 0;
    Flag LastMagOpWrite = 0;
    Flag AutoTestEntryEnabled = 0;
    Flag AutoTestCardEjected = 0;
    Flag AutoTestIsWrite = 0;
    Flag AutoTestWriteError = 0;
    Flag AutoTestReadError = 0;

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
// Back to the start values (tests).
void resetAppState();

} // namespace z60app
