// HID backend on Linux hidraw: real readers.
#include "fd_device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace z60::hid {

namespace {

// What one parsed report descriptor gives; inLen and outLen are copied from caps, so they count
// the report-id byte.
struct DescriptorInfo {
    int inLen = 0, outLen = 0;
    uint16_t usagePage = 0, usage = 0;
    bool usesIds = false;
    ReportCapabilities caps;
};

// Fails only when the capability parse fails; the id flag is read from the same bytes afterwards.
bool describe(const uint8_t* desc, size_t len, DescriptorInfo& out) {
    if (!parseReportCapabilities(desc, len, out.caps, &out.usagePage, &out.usage))
        return false;
    out.inLen = out.caps.inputReportLength;
    out.outLen = out.caps.outputReportLength;
    out.usesIds = reportDescriptorUsesIds(desc, len);
    return true;
}

bool readDescriptor(int fd, DescriptorInfo& out) {
    int size = 0;
    // The size is asked first and bounded by HID_MAX_DESCRIPTOR_SIZE, the size of the value array
    // in hidraw_report_descriptor; a zero or out-of-range size fails without setting errno here.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE)
        return false;
    hidraw_report_descriptor rd{};
    rd.size = static_cast<uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &rd) < 0)
        return false;
    return describe(rd.value, rd.size, out);
}

// Whole small file, opened close-on-exec.
std::string readFile(const std::string& path) {
    // Empty when the file cannot be opened; the cap is checked before each append, so at most one
    // 4096-byte read lands past 64 KiB.
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || out.size() > 65536)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// From sysfs, for devices this user may not open: HID_ID=bus:vendor:product
// in the uevent file and the raw descriptor in report_descriptor.
bool describeFromSysfs(const std::string& dir, DeviceInfo& info) {
    std::istringstream uevent(readFile(dir + "/device/uevent"));
    std::string line;
    bool haveId = false;
    while (std::getline(uevent, line)) {
        if (line.rfind("HID_ID=", 0) != 0)
            continue;
        unsigned bus = 0, vid = 0, pid = 0;
        // Bus, vendor and product are hexadecimal, e.g. "HID_ID=0003:000023D8:00000285" gives
        // vendor 0x23D8 and product 0x0285; the bus is read and dropped, and a later HID_ID line
        // overwrites an earlier one.
        if (std::sscanf(line.c_str() + 7, "%x:%x:%x", &bus, &vid, &pid) == 3) {
            info.vendorId = static_cast<uint16_t>(vid);
            info.productId = static_cast<uint16_t>(pid);
            haveId = true;
        }
    }
    // An entry without an id is dropped; one with an id but no readable or parsable descriptor is
    // still kept, its lengths and usages left at 0.
    if (!haveId)
        return false;
    const std::string bytes = readFile(dir + "/device/report_descriptor");
    DescriptorInfo d;
    if (!bytes.empty() &&
        describe(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d)) {
        info.inputReportLength = d.inLen;
        info.outputReportLength = d.outLen;
        info.usagePage = d.usagePage;
        info.usage = d.usage;
    }
    return true;
}

class HidrawDevice : public detail::FdDevice {
public:
    HidrawDevice(int fd, const DescriptorInfo& d)
        : FdDevice(fd, d.inLen, d.outLen), usesIds_(d.usesIds), caps_(d.caps) {}

    bool capabilities(ReportCapabilities& caps) const override {
        caps = caps_;
        return true;
    }

    ReadStatus readReport(std::vector<uint8_t>& report, int timeoutMs, int* sysError) override {
        if (!isOpen(sysError))
            return ReadStatus::Error;
        const auto deadline = detail::deadlineAfter(timeoutMs);
        // One byte more than inputReportLength is offered to read; e.g. inLen 64 without ids: buf
        // is 65 bytes, the data goes to bytes 1..64, and the resize below keeps bytes 0..63, so a
        // longer report is cut rather than split.
        std::vector<uint8_t> buf(static_cast<size_t>(std::max(inLen_, 1)) + 1);
        for (;;) {
            short ev = 0;
            const int r = detail::pollUntil(fd_, POLLIN, deadline, &ev);
            if (r <= 0) {
                // A poll time-out becomes ETIMEDOUT; a poll error keeps poll's errno.
                if (sysError) *sysError = r == 0 ? ETIMEDOUT : errno;
                return r == 0 ? ReadStatus::Timeout : ReadStatus::Error;
            }
            // Hang-up and error flags are checked before reading, so a removed device ends the
            // read as EIO instead of a zero-length read.
            if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
                if (sysError) *sysError = EIO;
                return ReadStatus::Error;
            }
            // Without report ids hidraw hands over the data alone: the id byte is 0.
            uint8_t* dst = usesIds_ ? buf.data() : buf.data() + 1;
            size_t room = usesIds_ ? buf.size() : buf.size() - 1;
            ssize_t got = ::read(fd_, dst, room);
            // The descriptor is non-blocking: a wake-up with nothing to read goes back to poll
            // under the same deadline.
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0) {
                // End of file counts as EIO, the same code as a hang-up.
                if (sysError) *sysError = got == 0 ? EIO : errno;
                return ReadStatus::Error;
            }
            if (!usesIds_)
                buf[0] = 0;
            // A short report is padded with zeros and a long one cut, so on Ok the report always
            // has inLen_ bytes.
            buf.resize(static_cast<size_t>(inLen_), 0);
            report = std::move(buf);
            return ReadStatus::Ok;
        }
    }

    bool writeReport(const std::vector<uint8_t>& report, int timeoutMs, int* sysError) override {
        if (!isOpen(sysError))
            return false;
        if (report.empty()) {
            if (sysError) *sysError = EINVAL;
            return false;
        }
        const auto deadline = detail::deadlineAfter(timeoutMs);
        for (;;) {
            ssize_t w = ::write(fd_, report.data(), report.size());
            // Byte 0 goes to hidraw as the report id; any non-negative count is taken as the whole
            // report written.
            if (w >= 0)
                return true;  // hidraw takes a report whole
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN) {
                if (sysError) *sysError = errno;
                return false;
            }
            // Only EAGAIN waits: for writability until the one deadline set above, then the write
            // is tried again.
            const int r = detail::pollUntil(fd_, POLLOUT, deadline);
            if (r <= 0) {
                if (sysError) *sysError = r == 0 ? ETIMEDOUT : errno;
                return false;
            }
        }
    }

private:
    bool usesIds_;
    ReportCapabilities caps_;
};

class HidrawBackend : public Backend {
public:
    HidrawBackend(std::string sysRoot, std::string devRoot)
        : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

    std::vector<DeviceInfo> enumerate(int* sysError = nullptr) override {
        // Zero even when single devices cannot be opened or described; only a missing class
        // directory sets an error.
        if (sysError) *sysError = 0;
        std::vector<std::string> names;
        DIR* dir = ::opendir(sysRoot_.c_str());
        if (!dir) {  // no hidraw class on this system
            if (sysError) *sysError = errno;
            return {};
        }
        while (dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, "hidraw", 6) == 0)
                names.emplace_back(e->d_name);
        ::closedir(dir);
        // hidraw0, hidraw1, ..., hidraw10 in number order
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Shorter names first, then by text, so hidraw2 comes before hidraw10.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        std::vector<DeviceInfo> out;
        for (const auto& n : names) {
            DeviceInfo info;
            info.path = devRoot_ + "/" + n;
            // Opened read-only and non-blocking just for the ioctls, and closed again before the
            // next name.
            int fd = ::open(info.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd >= 0) {
                hidraw_devinfo di{};
                DescriptorInfo d;
                bool ok = ::ioctl(fd, HIDIOCGRAWINFO, &di) == 0;
                // Identity comes from HIDIOCGRAWINFO; when only the descriptor fails, the device
                // is still listed with zero lengths.
                if (ok && readDescriptor(fd, d)) {
                    info.inputReportLength = d.inLen;
                    info.outputReportLength = d.outLen;
                    info.usagePage = d.usagePage;
                    info.usage = d.usage;
                }
                ::close(fd);
                if (ok) {
                    info.vendorId = static_cast<uint16_t>(di.vendor);
                    info.productId = static_cast<uint16_t>(di.product);
                    out.push_back(info);
                    continue;
                }
            }
            // Reached when the open or the info ioctl failed, e.g. a node this user may not open.
            if (describeFromSysfs(sysRoot_ + "/" + n, info))
                out.push_back(info);
        }
        return out;
    }

    std::unique_ptr<Device> open(const std::string& path, int* sysError) override {
        // Read-write and non-blocking; readReport and writeReport do their waiting with poll.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (sysError) *sysError = errno;
            return nullptr;
        }
        DescriptorInfo d;
        if (!readDescriptor(fd, d)) {
            // A device whose descriptor cannot be read or parsed is not opened; errno may not come
            // from this call, and EIO stands in when it is 0.
            if (sysError) *sysError = errno ? errno : EIO;
            ::close(fd);
            return nullptr;
        }
        // The descriptor now belongs to the device and is closed by its close() or destructor.
        return std::make_unique<HidrawDevice>(fd, d);
    }

    const char* name() const override { return "hidraw"; }

private:
    std::string sysRoot_, devRoot_;
};

} // namespace

std::unique_ptr<Backend> makeHidrawBackend(const std::string& sysRoot, const std::string& devRoot) {
    return std::make_unique<HidrawBackend>(sysRoot, devRoot);
}

} // namespace z60::hid
