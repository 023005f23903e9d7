// Connecting RS232MainForm to the reader through the driver library: Open,
// Close and AUTO on the USB or the serial interface, the status probe that
// confirms a serial port, and the outcome texts of CommPortLabel. No widgets
// here: the window reads its controls, calls these and shows the outcome.
#pragma once

#include "exchange/app_state.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace z60app {

class RecordSink;

enum class LabelColour { Keep, Blue, Red };

// New text (and colour) of CommPortLabel; std::nullopt leaves it as it is.
struct LinkLabel {
    QString text;
    LabelColour colour = LabelColour::Keep;
    bool operator==(const LinkLabel&) const = default;
};
using LabelChange = std::optional<LinkLabel>;

// The number Combo1's text begins with, rounded to the nearest integer
// (0 when the text begins with no number).
int32_t baudFromText(const QString& text);

// CheckReaderConnection: sends the status command C 1 1 once to the serial
// port in SerialHandle (also while a USB connection is open) and records the
// exchange in `record`. -1 when the reader answered (positively or
// negatively), 0 when not.
Flag CheckReaderConnection(RecordSink* record);

// "Open" with USB or RS232 selected.
LabelChange openUsb();
LabelChange openSerial(const QString& portText, const QString& baudText, RecordSink* record);
// "Close" on the interface selected; IsConnected ends as 0 in every case.
LabelChange closeInterface(bool usbSelected);
// The label once a failed USB exchange has found the reader gone and
// dropped the USB connection: "Open Fail" in red, as after a failed open.
LabelChange usbConnectionLost();

// AutoConnect: COM1..COM9, each at 115200, 57600, 38400, 19200, 9600. The
// first port and rate whose probe is answered stays open; its texts go to
// port and baud and its handle is returned. -1 when none answered.
int32_t AutoConnect(QString& port, QString& baud, RecordSink* record);
// "AUTO" (RS232 selected): refusal while the serial side is open, else
// AutoConnect. On success port and baud hold the texts that answered.
LabelChange autoOpen(QString& port, QString& baud, RecordSink* record);

} // namespace z60app
