// ExecuteCommand: the main window family's road to the reader, through the
// driver library.
#include "exchange/exchange.h"

#include "exchange/library.h"
#include "exchange/app_state.h"
#include "platform/busy_cursor.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>

namespace z60app {

namespace {

constexpr int kReplyBufferSize = 1025;
constexpr int kMaxDataBytes = 1025;

void appendHexByte(QString& s, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    s += QLatin1Char(digits[b >> 4]);
    s += QLatin1Char(digits[b & 0x0F]);
    s += QLatin1Char(' ');
}

// Whether the library still serves a USB handle after a failed exchange.
// A failed transfer marks the device dead, and the library's capability
// query answers -1 for a dead or closed device without touching it (the
// query reports on the device of the last USB open, which is the one this
// program's only USB open put into UsbHandle); a live device answers 0 and
// stays as it is. A library without the query (a message has said so)
// cannot tell: the connection is kept.
bool usbHandleServed(int32_t handle) {
    int32_t inLen = 0, outLen = 0;
    return lib::GetDeviceCapabilities(handle, &inLen, &outLen) == 0 || !lib::lastCallBound();
}

// Forgets a USB connection that the library no longer serves. Its close
// releases the library's entry (a dead handle answers -105).
void dropUsbConnection() {
    AppState& st = appState();
    lib::ORVZ60UClose(st.UsbHandle);
    st.UsbHandle = 0;
    st.UsbPortOpened = 0;
    if (st.SerialHandle <= 0) st.IsConnected = 0;
}

} // namespace

int ExecuteCommand(std::vector<uint8_t>& image, Reply& reply, RecordSink* record) {
    AppState& st = appState();
    if (st.IsConnected == 0 || (st.UsbHandle <= 0 && st.SerialHandle <= 0)) {
        messageBox(QStringLiteral("Comm. Port Setup First"), QStringLiteral("Caution"), Icon::Exclamation);
        return -1;
    }

    const int n = int(image.size());
    if (n < 8 || n - 8 > kMaxDataBytes) throw DataError{};
    const uint8_t cm = image[4];
    const uint8_t pm = image[5];
    const int dataLen = n - 8;
    const uint8_t* data = dataLen > 0 ? image.data() + 6 : nullptr;

    uint8_t reType = 0, st1 = 0, st0 = 0;
    int32_t recLen = 0;
    std::array<uint8_t, kReplyBufferSize> recData{};
    const bool usb = st.UsbHandle > 0;
    int32_t result = -1;
    bool usbLost = false;
    {
        BusyCursor busy;
        result = usb ? lib::USB_ExeCommand(st.UsbHandle, cm, pm, dataLen, data, &reType, &st1, &st0, &recLen,
                                           recData.data())
                     : lib::RS232_ExeCommand(st.SerialHandle, cm, pm, dataLen, data, &reType, &st1, &st0, &recLen,
                                             recData.data());
        // (a failure to reach the library's exchange says nothing of the device)
        usbLost = usb && result != 0 && lib::lastCallBound() && !usbHandleServed(st.UsbHandle);
    }
    recLen = std::clamp<int32_t>(recLen, 0, kReplyBufferSize);

    if (record) {
        QString sd = QStringLiteral("SD: ");
        for (int i = 3; i <= n - 3; ++i) appendHexByte(sd, image[size_t(i)]);
        record->appendRecord(sd + QStringLiteral("\r\n"));
        QString rd = QStringLiteral("RD: ");
        for (int i = 0; i < recLen; ++i) appendHexByte(rd, recData[size_t(i)]);
        record->appendRecord(rd + QStringLiteral("\r\n"));
        record->appendRecord(QString(60, QLatin1Char('=')) + QStringLiteral("\r\n"));
    }

    reply.body.assign(recData.begin(), recData.begin() + recLen);
    if (usbLost) {
        dropUsbConnection();
        if (record) record->usbConnectionLost();
    }
    return result;
}

} // namespace z60app
