/*
 * Opens and closes the reader's USB or serial link through the driver library. The open flags, the
 * handles and IsConnected live in the shared appState, where -1 means true. A serial open is kept
 * only after CheckReaderConnection gets an answer to a status frame; otherwise the port is closed
 * again and its handle zeroed. AutoConnect walks fixed port and rate lists with the same probe.
 * Every entry point returns the label text to show, or nullopt to leave the label as it is.
 */
#include "main/connection.h"

#include "exchange/exchange.h"
#include "exchange/library.h"
#include "platform/platform.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace z60app {

namespace {

const QStringList& autoPorts() {
    static const QStringList p =
        QStringLiteral("COM1,COM2,COM3,COM4,COM5,COM6,COM7,COM8,COM9").split(QLatin1Char(','));
    return p;
}
const QStringList& autoRates() {
    static const QStringList r = QStringLiteral("115200,57600,38400,19200,9600").split(QLatin1Char(','));
    return r;
}

LinkLabel blue(const char* text) { return {QString::fromUtf8(text), LabelColour::Blue}; }
LinkLabel red(const char* text) { return {QString::fromUtf8(text), LabelColour::Red}; }

void refuse(const char* text) {
    messageBox(QString::fromUtf8(text), QStringLiteral("Caution"), Icon::Exclamation, Buttons::Ok);
}

// While the probe runs, the exchange must reach the serial port under test
// even when a USB connection is open (the exchange prefers USB otherwise).
struct SerialOnly {
    // Saves and zeroes UsbHandle for the object's lifetime and restores it in the destructor, so
    // every return from the probe, including an early one, gives the USB handle back.
    SerialOnly() : usb(appState().UsbHandle) { appState().UsbHandle = 0; }
    ~SerialOnly() { appState().UsbHandle = usb; }
    int32_t usb;
};

} // namespace

int32_t baudFromText(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    QString number;
    // Builds a numeric prefix by hand: an optional sign, ASCII digits, and an optional '.'
    // followed by more digits. Anything after that is ignored, so "9600 bps" gives 9600, while
    // "abc" or a lone "+" gives 0.
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) number += t[i++];
    bool digits = false;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { number += t[i++]; digits = true; }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        number += t[i++];
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { number += t[i++]; digits = true; }
    }
    if (!digits) return 0;
    // Rounding uses the current mode, by default to nearest with halves to even, so "96.5" gives
    // 96. Values outside the int32 range also give 0.
    const double v = std::nearbyint(number.toDouble());
    if (!(v >= double(std::numeric_limits<int32_t>::min()) && v <= double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int32_t(v);
}

Flag CheckReaderConnection(RecordSink* record) {
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    SerialOnly serial;
    // ExecuteCommand's result is taken while serial still holds UsbHandle at 0; the destructor
    // restores the handle only after the return value is formed.
    return ExecuteCommand(image, reply, record) == 0 ? Flag(-1) : Flag(0);
}

LabelChange openUsb() {
    AppState& s = appState();
    if (s.UsbPortOpened != 0 || s.UsbHandle != 0) {
        refuse("have been opened");
        return std::nullopt;
    }
    s.UsbHandle = lib::ORVZ60UOpen();
    if (s.UsbHandle > 0) {
        s.UsbPortOpened = -1;
        s.IsConnected = -1;
        return blue("Open Seccess");
    }
    s.UsbPortOpened = 0;
    s.IsConnected = 0;
    return red("Open Fail");
}

LabelChange openSerial(const QString& portText, const QString& baudText, RecordSink* record) {
    AppState& s = appState();
    if (s.SerialPortOpened != 0 || s.SerialHandle != 0) {
        refuse("have been opened");
        return std::nullopt;
    }
    s.SerialHandle = lib::ORVZ60ROpenWithBaut(portText.trimmed(), baudFromText(baudText));
    if (s.SerialHandle <= 0) {
        s.SerialPortOpened = 0;
        s.IsConnected = 0;
        return red("Open Fail");
    }
    s.IsConnected = -1;
    if (CheckReaderConnection(record) == -1) {
        s.SerialPortOpened = -1;
        s.IsConnected = -1;
        return blue("Open Seccess");
    }
    // A failed probe closes the port and zeroes the handle, so the guard at the top does not
    // refuse the next Open.
    lib::ORVZ60RClose(s.SerialHandle);
    s.SerialPortOpened = 0;
    s.SerialHandle = 0;
    s.IsConnected = 0;
    return red("打开失败");
}

LabelChange closeInterface(bool usbSelected) {
    AppState& s = appState();
    LabelChange label;
    // Only the side that is both selected and marked open is closed; in every other case the label
    // stays unchanged.
    if (usbSelected && s.UsbPortOpened == -1) {
        lib::ORVZ60UClose(s.UsbHandle);
        s.IsConnected = 0;
        label = LinkLabel{QStringLiteral("have been closed"), LabelColour::Keep};
        s.UsbPortOpened = 0;
        s.UsbHandle = 0;
    } else if (!usbSelected && s.SerialPortOpened == -1) {
        s.IsConnected = 0;
        lib::ORVZ60RClose(s.SerialHandle);
        label = LinkLabel{QStringLiteral("have been closed"), LabelColour::Keep};
        s.SerialPortOpened = 0;
        s.SerialHandle = 0;
    }
    s.IsConnected = 0;
    return label;
}

LabelChange usbConnectionLost() { return red("Open Fail"); }

int32_t AutoConnect(QString& port, QString& baud, RecordSink* record) {
    AppState& s = appState();
    // Ports are the outer loop: COM1 is tried at all five rates before COM2, which makes up to 45
    // pairs.
    for (const QString& p : autoPorts()) {
        for (const QString& r : autoRates()) {
            s.SerialHandle = lib::ORVZ60ROpenWithBaut(p, r.toInt());
            // Without the library every pair fails alike: one message is enough.
            if (!lib::lastCallBound()) return -1;
            if (s.SerialHandle <= 0) continue;
            s.IsConnected = -1;
            if (CheckReaderConnection(record) == -1) {
                port = p;
                baud = r;
                return s.SerialHandle;
            }
            lib::ORVZ60RClose(s.SerialHandle);
            s.IsConnected = 0;
        }
    }
    return -1;
}

LabelChange autoOpen(QString& port, QString& baud, RecordSink* record) {
    AppState& s = appState();
    if (s.SerialPortOpened != 0 || s.SerialHandle != 0) {
        refuse("have been Opened");
        return std::nullopt;
    }
    const int32_t handle = AutoConnect(port, baud, record);
    if (handle > 0) {
        s.SerialHandle = handle;
        s.SerialPortOpened = -1;
        s.IsConnected = -1;
        return blue("Open Success");
    }
    s.SerialHandle = 0;
    s.SerialPortOpened = 0;
    s.IsConnected = 0;
    return red("Open Fail");
}

} // namespace z60app
