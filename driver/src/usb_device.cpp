// USB HID device layer: find and open the reader, report lengths, single
// report transfers, close.
#include "internal.h"
#include "orv_z60n.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orv {

namespace {

constexpr int kTransferLimitMs = 6000;
constexpr int32_t kInvalidHandle = -1;

std::shared_ptr<UsbDevice> liveDevice(int32_t handle) {
    auto d = findUsb(handle);
    return d && !d->dead.load() ? d : nullptr;
}

} // namespace

void markDead(int32_t handle) {
    auto d = findUsb(handle);
    if (!d)
        return;
    std::lock_guard lock(d->mutex);
    d->dead.store(true);
    if (d->dev)
        d->dev->close();
}

namespace {

// One report transfer on the device of the last USB open. `handle` must be
// a live USB handle; it is the one marked dead (and its device closed) when
// the transfer fails.
template <class Transfer>
int32_t transfer(int32_t handle, Transfer&& move) {
    if (handle == kInvalidHandle || !liveDevice(handle))
        return -1;
    auto dev = liveDevice(deviceHandle.load());
    if (!dev)
        return -1;
    bool ok = false;
    {
        std::lock_guard lock(dev->mutex);
        if (dev->dev && !dev->dead.load())
            ok = move(*dev);
    }
    if (!ok)
        markDead(handle);
    return ok ? 0 : -1;
}

} // namespace

int32_t readReport(int32_t handle, uint8_t* buffer, size_t bufferSize) {
    return transfer(handle, [&](UsbDevice& d) {
        std::vector<uint8_t> report;
        if (d.dev->readReport(report, kTransferLimitMs) != z60::hid::ReadStatus::Ok)
            return false;
        // A report may come shorter than the device's length, even empty.
        const size_t n = std::min({report.size(), bufferSize, static_cast<size_t>(d.inLen)});
        if (n)
            std::memcpy(buffer, report.data(), n);
        return true;
    });
}

int32_t writeReport(int32_t handle, const uint8_t* buffer) {
    return transfer(handle, [&](UsbDevice& d) {
        const std::vector<uint8_t> report(buffer, buffer + d.outLen);
        return d.dev->writeReport(report, kTransferLimitMs);
    });
}

namespace {

int32_t openReader() {
    deviceHandle.store(0);
    auto backend = z60::hid::makeBackend();
    const uint16_t vid = z60::hid::libraryVendorId();
    const uint16_t pid = z60::hid::libraryProductId();
    for (const auto& info : backend->enumerate()) {
        if (info.vendorId != vid || info.productId != pid)
            continue;
        // The exchanges build and read 64-byte reports; longer ones are not served.
        if (info.inputReportLength <= 0 || info.outputReportLength <= 0 ||
            info.inputReportLength > kReportLength || info.outputReportLength > kReportLength)
            continue;
        auto dev = backend->open(info.path);
        if (!dev)
            continue;
        auto usb = std::make_shared<UsbDevice>();
        usb->inLen = dev->inputReportLength();
        usb->outLen = dev->outputReportLength();
        if (usb->inLen <= 0 || usb->outLen <= 0 || usb->inLen > kReportLength || usb->outLen > kReportLength)
            continue;  // dev closes on leaving scope
        usb->dev = std::move(dev);
        const int32_t h = addUsb(std::move(usb));
        deviceHandle.store(h);
        return h;
    }
    return 0;
}

} // namespace

} // namespace orv

extern "C" ORV_API int32_t ORVZ60UOpen(void) {
    return orv::openReader();
}

extern "C" ORV_API int32_t ORVZ60UClose(int32_t handle) {
    auto d = orv::takeUsb(handle);
    if (!d || d->dead.load())
        return -105;  // a dead handle's device is already closed
    return 0;
}

extern "C" ORV_API int32_t GetDeviceCapabilities(int32_t, int32_t* inputLen, int32_t* outputLen) {
    if (!inputLen || !outputLen)
        return -1;
    auto d = orv::findUsb(orv::deviceHandle.load());
    if (!d || d->dead.load())
        return -1;
    *inputLen = d->inLen;
    *outputLen = d->outLen;
    return 0;
}

extern "C" ORV_API int32_t ReadReport(int32_t handle, uint8_t* buffer, int32_t) {
    if (!buffer)
        return -1;  // before any transfer: the handle stays usable
    return orv::readReport(handle, buffer, orv::kReportLength);
}

extern "C" ORV_API int32_t WriteReport(int32_t handle, const uint8_t* buffer, int32_t) {
    if (!buffer)
        return -1;  // before any transfer: the handle stays usable
    return orv::writeReport(handle, buffer);
}
