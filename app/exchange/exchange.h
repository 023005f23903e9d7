// The command exchange of the main window family: one command frame image
// to the reader through the driver library (USB when a USB handle is open,
// else the serial port), with the "SD:"/"RD:" record of the exchange.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace z60app {

// Where the exchange writes its record (the record box SDTDText of
// RS232MainForm). Each call appends one piece of text; nothing is removed.
// The window behind it also learns when the USB connection is gone.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void appendRecord(const QString& text) = 0;
    // After the record of a failed USB exchange, when the library no longer
    // serves UsbHandle (the reader went away): the exchange has already
    // dropped the USB connection (UsbHandle, UsbPortOpened; IsConnected too
    // unless a serial handle stays open), so that "Open" works again.
    virtual void usbConnectionLost() {}
};

// ExecuteCommand. `image` is the frame image F2 00 LEN 'C' CM PM data 00 00;
// its size is n. Only CM, PM and the data are handed to the library (the
// library builds start byte, length and CRC itself).
//   0  : the library completed the exchange; `reply.body` holds the reply
//        body ('P'/'N', CM, PM, ST1, ST0, data), reply.len() = RecLen + 2.
//   -1 : gate ("Comm. Port Setup First", reply untouched, nothing recorded)
//        or the library's exchange failed (reply.body empty, len() 2).
// After every exchange that was tried, the SD line, the RD line and the line
// of 60 '=' are appended to `record` (when not null). The wait cursor shows
// while the library works. A failed USB exchange asks the library whether
// the USB handle is still served; when not, the USB connection is dropped
// and record->usbConnectionLost() is told.
// An image shorter than 8 bytes, or with more than 1025 data bytes, throws
// DataError before anything is sent.
int ExecuteCommand(std::vector<uint8_t>& image, Reply& reply, RecordSink* record);

// ShowNegativeReply: the text of a negative reply's error code (reply bytes
// 3 and 4) in an information box titled "Negative response:" + the two
// characters; an unknown code shows nothing. Always returns 1.
int ShowNegativeReply(uint8_t e1, uint8_t e0);
// The "Communication Error" box after a failed exchange, worded for the
// family's road to the reader: the driver library's (Rs232: "1)Communication
// Setup Error", "2)Wrong Model Selected", titled "Caution") or the own HID
// transport's (Usb: "1)USB Setup Error", "2)Wrong Model", titled "警告");
// exclamation icon, OK button.
void ShowCommunicationError(Family family);
// The table behind it: the text of a trimmed two-character code, or a null
// QString when the code is not in the table.
QString negativeReplyText(const QString& code);

} // namespace z60app
