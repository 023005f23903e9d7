// The program's own HID transport: discovery, capability query, report
// input and output with their trace, and HidExecuteCommand.
//
// The trace keeps the block titles of the steps it reports; each block shows
// the system's text for the error code that step of the Linux layer left
// (strerror): enumeration of the HID interfaces, the open of the device path
// (a small handle number of the transport's own), the identifiers and report
// lengths the backend reports, and a read that waits with a time-out.
#include "exchange/hid_transport.h"

#include "exchange/helpers.h"
#include "hid_backend.h"
#include "exchange/app_state.h"
#include "platform/busy_cursor.h"
#include "platform/platform.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace z60app {

namespace {

// Recorded as the write or read handle when an open fails; a successful open takes its number from
// nextHandle_ instead.
constexpr int32_t kInvalidHandle = -1;      // shown as FFFFFFFFh
// Stored in LastApiResult when a read ends in a time-out, so callers can tell it apart from a
// failed read.
constexpr uint32_t kWaitTimeout = 258;
// Stored in LastApiResult when a read fails for any other reason.
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr int kMaxReplyLength = 1019;        // LEN of a reply frame that fits 1024 bytes

// Lets every method write trace lines without testing for null: a null sink is swapped for one
// shared static sink that does nothing.
HidTraceSink& sinkOf(HidTraceSink* t) {
    static NullHidTrace<> none;
    return t ? *t : none;
}

// No leading zeros: 0x0A gives "A" and uint32_t(-1) gives "FFFFFFFF".
QString hexUpper(uint32_t v) { return QString::number(v, 16).toUpper(); }

// Always two digits: 0x0A gives b >> 4 = 0 and b & 0x0F = 10, so "0A".
QString hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    QString s(2, QLatin1Char('0'));
    s[0] = QLatin1Char(digits[b >> 4]);
    s[1] = QLatin1Char(digits[b & 0x0F]);
    return s;
}

// The standard HID interface class identifier, as the trace shows it.
QString hidClassGuidText() {
    // The first three parts are written without padding and joined by hyphens; each of the eight
    // bytes follows as two digits and a space, so the text ends in a space.
    const uint32_t d1 = 0x4D1E55B2;
    const uint16_t d2 = 0xF16F, d3 = 0x11CF;
    const uint8_t d4[8] = {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30};
    QString s = hexUpper(d1) + QLatin1Char('-') + hexUpper(d2) + QLatin1Char('-') + hexUpper(d3) + QLatin1Char('-');
    for (uint8_t b : d4) s += hex2(b) + QLatin1Char(' ');
    return s;
}

// The number at the start of a text (leading blanks, sign, digits, a
// fraction); 0 when it holds none.
double leadingNumber(const QString& text) {
    QString t = text;
    qsizetype i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    const qsizetype start = i;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    }
    bool ok = false;
    const double v = t.mid(start, i - start).toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// Removes each run of 't' (the zone), together with the commas or blanks before it and one bracket
// on each side, but only outside quoted text. For example, "h:mm:ss AP, t" loses ", t", and "t
// HH:mm:ss" loses its "t" and then has its leading blank trimmed.
QString withoutTimeZone(const QString& format) {
    // The zone with what sets it apart: "HH:mm:ss t", "h:mm:ss AP, t",
    // "H:mm:ss (t)", "APh:mm:ss [t]", "t HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("[\\s,]*[(\\[]?t+[)\\]]?"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    qsizetype i = 0;
    // Alternates between a quoted section, copied unchanged so that a literal 't' inside quotes
    // survives, and the unquoted run up to the next quote, which is stripped by the pattern.
    while (i < format.size()) {
        if (format[i] == QLatin1Char('\'')) {
            // Quoted text, kept as it stands ('' inside is a quote).
            qsizetype j = i + 1;
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Includes the closing quote. When a quote is never closed, j stops at the end and min
            // keeps the slice inside the text, so the rest is copied as it stands.
            const qsizetype end = std::min(j + 1, format.size());
            out += format.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype j = i;
        while (j < format.size() && format[j] != QLatin1Char('\'')) ++j;
        out += format.mid(i, j - i).remove(zone);
        i = j;
    }
    return out.trimmed();
}

// The locale's short date format, a space, then its long time format with the zone removed by
// withoutTimeZone.
QString traceDateTime(const QDateTime& when, const QLocale& locale) {
    return locale.toString(when, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                     withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

HidTransport::HidTransport() = default;
HidTransport::~HidTransport() = default;

// One function-local instance serves every free function below, so handles, report buffers and
// capabilities carry over from one command to the next.
HidTransport& hidTransport() {
    static HidTransport transport;
    return transport;
}

// Turns an errno code into the system's text. Texts of two characters or fewer come back empty.
QString HidTransport::FormatSystemMessage(int32_t code) {
    const char* text = std::strerror(code);
    const QString s = QString::fromLocal8Bit(text ? text : "");
    // Texts of two characters or fewer come back as an empty string.
    return s.size() > 2 ? s : QString();
}

// Each traced step is a blank line, the step's name and the text of lastError_. Because of this,
// every caller sets lastError_ before calling.
void HidTransport::ShowApiResult(const QString& callName, HidTraceSink* trace) {
    HidTraceSink& t = sinkOf(trace);
    t.addTraceLine(QString());
    t.addTraceLine(callName);
    t.addTraceLine(QStringLiteral("  Result = ") + FormatSystemMessage(lastError_));
    t.selectLastTraceLine();
}

// Leaves both handles at 0, not at kInvalidHandle, and sets LastApiResult to 1 as a close that
// succeeded.
void HidTransport::closeDevice() {
    if (writeDev_) writeDev_->close();
    if (readDev_) readDev_->close();
    writeDev_.reset();
    readDev_.reset();
    HidWriteHandle = 0;
    HidReadHandle = 0;
    LastApiResult = 1;
}

bool HidTransport::deviceOpen() const { return writeDev_ || readDev_; }

// Returns every field to its starting state. The 11000 ms time-out is used both for reads and for
// writes.
void HidTransport::reset() {
    closeDevice();
    backend_.reset();
    OutputReport.fill(0);
    InputReport.fill(0);
    ReplyAssembly.fill(0);
    HidCaps = HidCapsRecord{};
    HidReadEvent = 0;
    HidDevicePath.clear();
    LastApiResult = 0;
    HidDeviceSeen = 0;
    readTimeoutMs = 11000;
    lastError_ = 0;
    attrVendor_ = attrProduct_ = 0;
    foundUsage_ = foundUsagePage_ = 0;
}

// Walks every enumerated HID interface. Each one is opened, its identifiers are traced, and it is
// kept as writeDev_ only when it carries the program's own vendor and product IDs and both report
// lengths are at most kHidReportSize; any other interface is closed and the walk goes on. On
// success it queries the capabilities, opens the same path a second time for reading and returns
// HidWriteHandle; otherwise it returns 0.
int32_t HidTransport::FindHidDevice(HidTraceSink* mainTrace) {
    HidTraceSink& t = sinkOf(mainTrace);
    AppState& st = appState();

    // Handles of an earlier discovery (both of them) are closed before the
    // reader is looked for again.
    closeDevice();
    HidDeviceSeen = 0;
    st.HidDeviceFound = 0;
    attrVendor_ = attrProduct_ = 0;  // the attribute record starts empty for every enumeration

    lastError_ = 0;
    ShowApiResult(QStringLiteral("GetHidGuid"), mainTrace);
    t.addTraceLine(QStringLiteral("  系统返回的 GUID号： ") + hidClassGuidText());

    // A new backend is made for each discovery and replaces the old one, after closeDevice has
    // already closed the devices.
    backend_ = z60::hid::makeBackend();
    int enumError = 0;
    const std::vector<z60::hid::DeviceInfo> devices = backend_->enumerate(&enumError);
    lastError_ = enumError;
    ShowApiResult(QStringLiteral("SetupDiClassDevs（找所有HID设备）"), mainTrace);

    const uint16_t ownVid = z60::hid::ownVendorId();
    const uint16_t ownPid = z60::hid::ownProductId();
    bool found = false;
    // Has no end condition of its own. Running past the list traces one final enumeration step
    // that fails with ENOENT, and only then does the loop break.
    for (size_t index = 0;; ++index) {
        if (index >= devices.size()) {
            LastApiResult = 0;
            lastError_ = ENOENT;  // no interface with this index
            ShowApiResult(QStringLiteral("SetupDiEnumDeviceInterfaces"), mainTrace);
            break;
        }
        LastApiResult = 1;
        lastError_ = 0;
        ShowApiResult(QStringLiteral("SetupDiEnumDeviceInterfaces"), mainTrace);
        t.addTraceLine(QStringLiteral("  DeviceInfoSet for device 找要的设备#") + QString::number(index) +
                       QStringLiteral(": "));

        const z60::hid::DeviceInfo& info = devices[index];
        const QString path = QString::fromLocal8Bit(info.path.c_str());
        // Used only in the trace: 4 plus the bytes of the path plus 1, so a 20-byte path shows 25.
        const int required = 4 + int(QByteArray(info.path.c_str()).size()) + 1;
        lastError_ = 0;  // the path comes with the enumeration: nothing is too small here
        ShowApiResult(QStringLiteral("SetupDiGetDeviceInterfaceDetail(取设备路径)"), mainTrace);
        t.addTraceLine(QStringLiteral("  (OK to say too small)"));
        t.addTraceLine(QStringLiteral("  Required buffer size for the data: ") + QString::number(required));
        lastError_ = 0;
        ShowApiResult(QStringLiteral(" Result of second call:（第二次调用） "), mainTrace);
        t.addTraceLine(QStringLiteral("  MyDeviceInterfaceDetailData.cbSize: 5"));
        HidDevicePath = path;
        t.addTraceLine(QStringLiteral("  Device pathname: "));
        t.addTraceLine(QStringLiteral("    ") + path);

        int err = 0;
        std::unique_ptr<z60::hid::Device> dev = backend_->open(info.path, &err);
        // Each successful open takes a new number from nextHandle_.
        HidWriteHandle = dev ? nextHandle_++ : kInvalidHandle;
        lastError_ = dev ? 0 : err;
        ShowApiResult(QStringLiteral("CreateFile（标示代号）"), mainTrace);
        t.addTraceLine(QStringLiteral("  Returned handle: ") + hexUpper(uint32_t(HidWriteHandle)) +
                       QStringLiteral("h"));

        // The attribute record is one for the whole enumeration: a failed
        // query leaves the previous interface's identifiers in it.
        if (dev) {
            attrVendor_ = info.vendorId;
            attrProduct_ = info.productId;
            lastError_ = 0;
        } else {
            lastError_ = EBADF;
        }
        ShowApiResult(QStringLiteral("HidD_GetAttributes（取PID,VID）"), mainTrace);
        t.addTraceLine(dev ? QStringLiteral("  HIDD_ATTRIBUTES structure filled without error.")
                           : QStringLiteral("  Error in filling HIDD_ATTRIBUTES structure."));
        t.addTraceLine(QStringLiteral("  Vendor ID: ") + hexUpper(attrVendor_));
        t.addTraceLine(QStringLiteral("  Product ID: ") + hexUpper(attrProduct_));

        // Requires a successful open. Without one, attrVendor_ and attrProduct_ may still hold the
        // identifiers of the previous interface, and these must not match.
        if (dev && attrVendor_ == ownVid && attrProduct_ == ownPid) {
            const int inLen = dev->inputReportLength();
            const int outLen = dev->outputReportLength();
            if (inLen <= kHidReportSize && outLen <= kHidReportSize) {
                t.addTraceLine(QStringLiteral("  设备找到了！"));
                st.HidDeviceFound = -1;
                HidDeviceSeen = -1;
                foundUsage_ = info.usage;
                foundUsagePage_ = info.usagePage;
                writeDev_ = std::move(dev);
                found = true;
                break;
            }
            // The interface is not used and the walk goes on to the next interface.
            t.addTraceLine(QStringLiteral("  Report lengths %1/%2 bytes exceed 65 bytes: device not used.")
                               .arg(inLen)
                               .arg(outLen));
        }
        // An interface that is not used is closed here. LastApiResult is 1 only when its open had
        // succeeded.
        st.HidDeviceFound = 0;
        lastError_ = dev ? 0 : EBADF;
        if (dev) dev->close();
        dev.reset();
        LastApiResult = lastError_ == 0 ? 1 : 0;
        ShowApiResult(QStringLiteral("CloseHandle（关闭此接口）"), mainTrace);
    }

    lastError_ = 0;
    ShowApiResult(QStringLiteral("DestroyDeviceInfoList（释放资源）"), mainTrace);

    int32_t result = 0;
    if (found) {
        GetHidCapabilities(mainTrace);
        int err = 0;
        // The reading device is a second open of the path that was found. If this open fails, the
        // result below is still HidWriteHandle, and later reads fail with EBADF.
        readDev_ = backend_->open(HidDevicePath.toLocal8Bit().toStdString(), &err);
        HidReadHandle = readDev_ ? nextHandle_++ : kInvalidHandle;
        lastError_ = readDev_ ? 0 : err;
        ShowApiResult(QStringLiteral("CreateFile, ReadHandle"), mainTrace);
        t.addTraceLine(QStringLiteral("  Returned handle: ") + hexUpper(uint32_t(HidReadHandle)) +
                       QStringLiteral("h"));
        PrepareReadEvent(mainTrace);
        result = HidWriteHandle;
    } else {
        HidWriteHandle = 0;
        t.addTraceLine(QStringLiteral(" Device not found."));
    }
    t.selectLastTraceLine();
    return result;
}

// Usage and the report lengths come from the interface that was found. The descriptor counts are
// filled only when capabilities() succeeds; otherwise countsKnown stays false after the reset, and
// each count line shows "n/a". Without an open device, HidCaps keeps the values it already had.
void HidTransport::GetHidCapabilities(HidTraceSink* trace) {
    HidTraceSink& t = sinkOf(trace);
    const bool open = writeDev_ != nullptr;
    lastError_ = open ? 0 : EBADF;
    ShowApiResult(QStringLiteral("HidD_GetPreparsedData"), trace);
    ShowApiResult(QStringLiteral("RtlMoveMemory"), trace);
    if (open) {
        HidCaps = HidCapsRecord{};
        HidCaps.Usage = foundUsage_;
        HidCaps.UsagePage = foundUsagePage_;
        // The clamp keeps values inside uint16_t: -1 becomes 0 and 70000 becomes 65535.
        HidCaps.InputReportByteLength = uint16_t(std::clamp(writeDev_->inputReportLength(), 0, 0xFFFF));
        HidCaps.OutputReportByteLength = uint16_t(std::clamp(writeDev_->outputReportLength(), 0, 0xFFFF));
        z60::hid::ReportCapabilities rc;
        if (writeDev_->capabilities(rc)) {
            auto count = [](int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); };
            HidCaps.FeatureReportByteLength = count(rc.featureReportLength);
            HidCaps.NumberLinkCollectionNodes = count(rc.linkCollectionNodes);
            HidCaps.NumberInputButtonCaps = count(rc.input.buttonCaps);
            HidCaps.NumberInputValueCaps = count(rc.input.valueCaps);
            HidCaps.NumberInputDataIndices = count(rc.input.dataIndices);
            HidCaps.NumberOutputButtonCaps = count(rc.output.buttonCaps);
            HidCaps.NumberOutputValueCaps = count(rc.output.valueCaps);
            HidCaps.NumberOutputDataIndices = count(rc.output.dataIndices);
            HidCaps.NumberFeatureButtonCaps = count(rc.feature.buttonCaps);
            HidCaps.NumberFeatureValueCaps = count(rc.feature.valueCaps);
            HidCaps.NumberFeatureDataIndices = count(rc.feature.dataIndices);
            HidCaps.countsKnown = true;
        }
    }
    ShowApiResult(QStringLiteral("HidP_GetCaps"), trace);
    t.addTraceLine(QStringLiteral("  Last error: "));
    const HidCapsRecord& c = HidCaps;
    t.addTraceLine(QStringLiteral("  Usage: ") + hexUpper(c.Usage));
    t.addTraceLine(QStringLiteral("  Usage Page: ") + hexUpper(c.UsagePage));
    t.addTraceLine(QStringLiteral("  Input Report Byte Length: ") + QString::number(c.InputReportByteLength));
    t.addTraceLine(QStringLiteral("  Output Report Byte Length: ") + QString::number(c.OutputReportByteLength));
    // What the descriptor tells, or "n/a" when no query could tell it.
    const std::pair<const char*, uint16_t> counts[] = {
        {"  Feature Report Byte Length: ", c.FeatureReportByteLength},
        {"  Number of Link Collection Nodes: ", c.NumberLinkCollectionNodes},
        {"  Number of Input Button Caps: ", c.NumberInputButtonCaps},
        {"  Number of Input Value Caps: ", c.NumberInputValueCaps},
        {"  Number of Input Data Indices: ", c.NumberInputDataIndices},
        {"  Number of Output Button Caps: ", c.NumberOutputButtonCaps},
        {"  Number of Output Value Caps: ", c.NumberOutputValueCaps},
        {"  Number of Output Data Indices: ", c.NumberOutputDataIndices},
        {"  Number of Feature Button Caps: ", c.NumberFeatureButtonCaps},
        {"  Number of Feature Value Caps: ", c.NumberFeatureValueCaps},
        {"  Number of Feature Data Indices: ", c.NumberFeatureDataIndices},
    };
    for (const auto& [label, value] : counts)
        t.addTraceLine(QString::fromLatin1(label) +
                       (c.countsKnown ? QString::number(value) : QStringLiteral("n/a")));
    ShowApiResult(QStringLiteral("HidP_GetValueCaps"), trace);
    ShowApiResult(QStringLiteral("HidD_FreePreparsedData"), trace);
}

void HidTransport::PrepareReadEvent(HidTraceSink* mainTrace) {
    // A number is allotted only once; later discoveries keep the same one.
    if (HidReadEvent == 0) HidReadEvent = nextHandle_++;
    lastError_ = 0;
    ShowApiResult(QStringLiteral("CreateEvent"), mainTrace);
}

// Writes rows of at most 33 bytes, each starting with a space and adding "XX " per byte; 65 bytes
// give rows of 33 and 32. Only the last row goes to the bytes-sent or bytes-received display, and
// that row is a single space when count is 0.
void HidTransport::traceRows(const uint8_t* bytes, int count, HidTraceSink* trace, bool sent) {
    HidTraceSink& t = sinkOf(trace);
    QString row = QStringLiteral(" ");
    int inRow = 0;
    for (int i = 0; i < count; ++i) {
        if (inRow == 33) {
            t.addTraceLine(row);
            row = QStringLiteral(" ");
            inRow = 0;
        }
        row += hex2(bytes[i]) + QLatin1Char(' ');
        ++inRow;
    }
    t.addTraceLine(row);
    if (sent) t.setBytesSent(row);
    else t.setBytesReceived(row);
}

// Refused only when both the shared found flag and HidDeviceSeen are 0. A report that arrives
// overwrites the start of InputReport; a shorter report leaves the rest of the earlier bytes in
// place. A time-out leaves InputReport untouched, and a failure clears HidDeviceFound.
HidReadOutcome HidTransport::ReadHidReport(HidTraceSink* trace) {
    HidTraceSink& t = sinkOf(trace);
    AppState& st = appState();
    if (st.HidDeviceFound == 0 && HidDeviceSeen == 0) {
        t.addTraceLine(QStringLiteral("读出失败请先联接"));
        return HidReadOutcome::Refused;
    }
    t.selectLastTraceLine();

    lastError_ = 0;  // the read itself is the timed wait below
    ShowApiResult(QStringLiteral("ReadFile"), trace);
    t.addTraceLine(QStringLiteral("waiting for ReadFile"));
    t.selectLastTraceLine();

    std::vector<uint8_t> buf;
    int err = 0;
    z60::hid::ReadStatus rs = z60::hid::ReadStatus::Error;
    if (readDev_) rs = readDev_->readReport(buf, readTimeoutMs, &err);
    else err = EBADF;

    HidReadOutcome outcome;
    switch (rs) {
    case z60::hid::ReadStatus::Ok:
        LastApiResult = 0;
        lastError_ = 0;
        ShowApiResult(QStringLiteral("WaitForSingleObject"), trace);
        t.addTraceLine(QStringLiteral(" Report ID and Report Data:"));
        {
            // Copies no more than InputReport holds, whatever the length the backend returned.
            const size_t n = std::min(buf.size(), InputReport.size());
            std::copy(buf.begin(), buf.begin() + long(n), InputReport.begin());
            traceRows(buf.data(), int(n), trace, false);
        }
        outcome = HidReadOutcome::Received;
        break;
    case z60::hid::ReadStatus::Timeout:
        LastApiResult = int32_t(kWaitTimeout);
        lastError_ = ETIMEDOUT;
        ShowApiResult(QStringLiteral("WaitForSingleObject"), trace);
        t.addTraceLine(QStringLiteral("Readfile timeout"));
        t.addTraceLine(QStringLiteral("************ReadFile timeout*************"));
        t.addTraceLine(QStringLiteral("CancelIO"));
        lastError_ = 0;
        ShowApiResult(QStringLiteral("CancelIo"), trace);
        outcome = HidReadOutcome::Timeout;
        break;
    default:
        LastApiResult = int32_t(kWaitFailed);
        lastError_ = err ? err : EIO;
        ShowApiResult(QStringLiteral("WaitForSingleObject"), trace);
        t.addTraceLine(QStringLiteral("Readfile undefined error"));
        st.HidDeviceFound = 0;
        outcome = HidReadOutcome::Failed;
        break;
    }
    lastError_ = 0;
    ShowApiResult(QStringLiteral("ResetEvent"), trace);
    return outcome;
}

// Sends the first len bytes of the report, where len is the device's output report length, or
// kHidReportSize when that length is 0 or too large (for example before any capabilities were
// read). The bytes are traced even when the write fails, and the WriteFile result block appears
// both before and after them.
bool HidTransport::WriteHidReport(const HidReport& report, HidTraceSink* trace) {
    HidTraceSink& t = sinkOf(trace);
    int len = HidCaps.OutputReportByteLength;
    if (len <= 0 || len > kHidReportSize) len = kHidReportSize;
    const std::vector<uint8_t> buf(report.begin(), report.begin() + len);
    int err = 0;
    const bool ok = writeDev_ ? writeDev_->writeReport(buf, readTimeoutMs, &err) : (err = EBADF, false);
    lastError_ = ok ? 0 : err;
    ShowApiResult(QStringLiteral("WriteFile"), trace);
    t.addTraceLine(QStringLiteral(" OutputReportByteLength = ") + QString::number(len));
    t.addTraceLine(QStringLiteral(" NumberOfBytesWritten = ") + QString::number(ok ? len : 0));
    t.addTraceLine(QStringLiteral(" Report ID and Report Data:"));
    traceRows(report.data(), len, trace, true);
    ShowApiResult(QStringLiteral("WriteFile"), trace);
    return ok;
}

// Byte 0 is report ID 0 and byte 1 is 06h, the same value transferFrame takes as the device's
// acknowledgement. All other bytes are FFh.
void HidTransport::BuildAckReport() {
    OutputReport.fill(0xFF);
    OutputReport[0] = 0x00;
    OutputReport[1] = 0x06;
}

// Report ID 0, then 10h 04h, with every byte after them FFh.
void HidTransport::BuildCancelReport() {
    OutputReport.fill(0xFF);
    OutputReport[0] = 0x00;
    OutputReport[1] = 0x10;
    OutputReport[2] = 0x04;
}

namespace {

// A reader found by the last discovery is closed and forgotten before the
// connect button or a command looks for it again.
void forgetFoundReader() {
    AppState& st = appState();
    // Acts only on a reader marked as found (-1); any other value leaves the state unchanged.
    if (st.HidDeviceFound != -1) return;
    hidTransport().closeDevice();
    st.HidDeviceFound = 0;
    st.HidOpenResult = 0;
}

// One discovery into HidOpenResult, with the reader label it leads to (on
// `trace`, and on `alsoLabel` when given: the command-line window shows it
// too); the callers word the label of a missing reader differently.
bool discoverReader(HidTraceSink* trace, const QString& notFoundLabel, HidTraceSink* alsoLabel = nullptr) {
    AppState& st = appState();
    // A result above 0 counts as found. In every other case both shared flags are cleared.
    st.HidOpenResult = hidTransport().FindHidDevice(trace);
    if (st.HidOpenResult > 0) {
        const QString found = QStringLiteral("ORV-Z60连接成功");
        sinkOf(trace).setReaderLabel(found);
        if (alsoLabel) alsoLabel->setReaderLabel(found);
        st.HidDeviceFound = -1;
        return true;
    }
    st.HidDeviceFound = 0;
    st.HidOpenResult = 0;
    if (alsoLabel) alsoLabel->setReaderLabel(notFoundLabel);
    sinkOf(trace).setReaderLabel(notFoundLabel);
    return false;
}

// After a report the device refused to take: what follows it is not waited for.
void traceUnwritten(HidTraceSink& t) { t.addTraceLine(QStringLiteral("  Report not written: exchange ended")); }

// A frame image the transport can send: F2 and the two length bytes at
// least, and no more than the 1024-byte frame buffer and its spare byte.
void checkImageSize(size_t n) {
    // Throws DataError for fewer than 3 or more than 1025 bytes, before any byte of the image is
    // touched.
    if (n < 3 || n > 1025) throw DataError{};
}

} // namespace

// Forgets a reader that was found, then discovers again. Every call therefore enumerates afresh,
// unless HidOpenResult is still nonzero while the found flag is 0. Returns whether a reader is now
// marked as found.
bool HidRediscover(HidTraceSink* trace, const QString& notFoundLabel, HidTraceSink* alsoLabel) {
    AppState& st = appState();
    forgetFoundReader();
    if (st.HidDeviceFound == 0 && st.HidOpenResult == 0) discoverReader(trace, notFoundLabel, alsoLabel);
    return st.HidDeviceFound != 0;
}

// Closes the devices, clears both shared flags and shows the disconnected label.
void HidDropReader(HidTraceSink* labelSink) {
    AppState& st = appState();
    hidTransport().closeDevice();
    st.HidDeviceFound = 0;
    st.HidOpenResult = 0;
    sinkOf(labelSink).setReaderLabel(QStringLiteral("ORV-Z60 己经断开"));
}

// Writes the CRC into the last two bytes of the image, sends it, waits for the acknowledgement,
// assembles the reply, acknowledges that reply and then checks its CRC. Only Replied fills
// reply.body.
HidTransferOutcome HidTransport::transferFrame(std::vector<uint8_t>& image, Reply& reply, HidTraceSink* trace,
                                               const std::function<void()>& afterSend) {
    HidTraceSink& t = sinkOf(trace);
    checkImageSize(image.size());
    const int n = int(image.size());

    // Example: for a 7-byte image, the CRC covers bytes 0 to 4; its high byte goes to byte 5 and
    // its low byte to byte 6.
    const int32_t crc = CrcOfBytes(image.data(), n - 2);
    image[size_t(n - 2)] = uint8_t(ShiftRight8(crc));
    image[size_t(n - 1)] = uint8_t(crc & 0xFF);

    bool written = true;
    // Sends 64-byte slices after report ID 0, with the unused bytes left at FFh. A 130-byte image
    // goes out as three reports of 64, 64 and 2 bytes, and sending stops at the first write that
    // fails.
    for (int offset = 0; written && offset < n; offset += 64) {
        OutputReport.fill(0xFF);
        OutputReport[0] = 0;
        const int count = std::min(64, n - offset);
        std::copy(image.begin() + offset, image.begin() + offset + count, OutputReport.begin() + 1);
        written = WriteHidReport(OutputReport, trace);
    }
    // Runs whether or not every write succeeded.
    if (afterSend) afterSend();
    // A frame the device did not take cannot be acknowledged: no wait for it.
    if (!written) {
        traceUnwritten(t);
        return HidTransferOutcome::NoAck;
    }

    // Only a report that arrived and holds 06h is an acknowledgement: after
    // a time-out InputReport still holds the previous report.
    if (ReadHidReport(trace) != HidReadOutcome::Received || InputReport[1] != 0x06)
        return HidTransferOutcome::NoAck;

    ReplyAssembly.fill(0);
    // The first reply report supplies the header. Its bytes after the report ID begin
    // ReplyAssembly, so the big-endian LEN at InputReport[2..3] becomes assembly bytes 1..2.
    bool complete = ReadHidReport(trace) == HidReadOutcome::Received;
    int len = 0;
    if (complete) {
        std::copy(InputReport.begin() + 1, InputReport.end(), ReplyAssembly.begin());
        len = InputReport[2] * 256 + InputReport[3];
        if (len > kMaxReplyLength) {
            t.addTraceLine(QStringLiteral("  Reply length %1 above 1019: reply refused").arg(len));
            complete = false;
        }
    }
    // Three header bytes, LEN body bytes and two CRC bytes. For LEN 100, total is 105: the first
    // report covers 64 bytes, and one more read brings collected to 128. LEN 1019 gives 1024 bytes
    // in 16 reports.
    const int total = len + 5;
    for (int collected = 64; complete && collected < total; collected += 64) {
        complete = ReadHidReport(trace) == HidReadOutcome::Received;
        if (complete) std::copy(InputReport.begin() + 1, InputReport.end(), ReplyAssembly.begin() + collected);
    }
    t.selectLastTraceLine();
    if (!complete) return HidTransferOutcome::ReplyFailed;

    const uint8_t* frame = ReplyAssembly.data();
    const int32_t expected = (int32_t(frame[total - 2]) << 8) | frame[total - 1];
    const bool crcOk = CrcOfBytes(frame, total - 2) == expected;
    // The acknowledgement is sent before the CRC verdict, so a reply with a bad CRC is still
    // acknowledged but refused. An incomplete reply is never acknowledged.
    BuildAckReport();
    if (!WriteHidReport(OutputReport, trace)) {
        // The reader never hears that its reply arrived: the link is gone.
        traceUnwritten(t);
        return HidTransferOutcome::NoAck;
    }
    if (!crcOk) {
        t.addTraceLine(QStringLiteral("  Reply CRC error: reply refused"));
        return HidTransferOutcome::ReplyFailed;
    }
    // The body starts after F2 and the two length bytes and is LEN bytes long.
    reply.body.assign(frame + 3, frame + 3 + len);
    return HidTransferOutcome::Replied;
}

void HidTransport::sendCancel(HidTraceSink* trace) {
    BuildCancelReport();
    // A report is read as the answer to the cancel only when the write succeeded; the outcome of
    // that read is not used.
    if (WriteHidReport(OutputReport, trace)) ReadHidReport(trace);
    else traceUnwritten(sinkOf(trace));
}

// Returns 0 only when a full reply with a correct CRC came back, and -1 otherwise. A reader is
// looked for again before each command. An image of the wrong size throws DataError after the
// discovery.
int HidExecuteCommand(std::vector<uint8_t>& image, Reply& reply, HidTraceSink* trace) {
    HidTraceSink& t = sinkOf(trace);
    AppState& st = appState();
    HidTransport& hid = hidTransport();
    // The wait cursor while the transport works; its message boxes show the
    // ordinary one.
    std::optional<BusyCursor> busy(std::in_place);

    HidRediscover(trace, QStringLiteral("没有找到ORV-Z60"));
    t.repaintNow();
    if (st.HidDeviceFound == 0) {
        // The busy cursor is released before each message box, so the box shows the ordinary
        // cursor.
        busy.reset();
        messageBox(QStringLiteral("请先连接读写器"), QStringLiteral("警告"), Icon::Exclamation);
        return -1;
    }

    checkImageSize(image.size());

    // Example: with a limit text of "50", counter 49 becomes 50, while counter 50 clears the trace
    // and restarts at 1. A limit of 0, or a text with no number, clears the trace on every
    // command.
    const double limit = std::floor(leadingNumber(t.recordLimitText()));
    if (limit > st.HidCommandCounter) {
        ++st.HidCommandCounter;
    } else {
        t.clearTrace();
        st.HidCommandCounter = 1;
    }
    // The command number is shown in hexadecimal, from the counter's low 16 bits.
    t.addTraceLine(QStringLiteral("=================================第 ") +
                   hexUpper(uint16_t(st.HidCommandCounter)) + QStringLiteral(" 命令开始 (") +
                   traceDateTime(clock().now()) + QStringLiteral(" )============================="));
    t.addTraceLine(QStringLiteral("HID Test Report"));
    hid.GetHidCapabilities(trace);

    const HidTransferOutcome outcome = hid.transferFrame(image, reply, trace);
    // Only a frame that was never acknowledged drops the reader; a failed reply keeps it.
    if (outcome == HidTransferOutcome::NoAck) {
        // No acknowledgement: the reader is forgotten.
        HidDropReader(trace);
        busy.reset();
        messageBox(QStringLiteral("Communication error, serial port was closed\r\nOpen serial port again and contiune"),
                   QStringLiteral("Infomation"), Icon::Information);
    }

    t.addTraceLine(QStringLiteral(
        "===============================命令结束================================================="));
    t.addTraceLine(QString());
    t.selectLastTraceLine();
    return outcome == HidTransferOutcome::Replied ? 0 : -1;
}

HidConnectResult HidConnect(HidTraceSink* trace) {
    AppState& st = appState();
    // A reader already found is forgotten first. Any flag still set after that means a device that
    // was not released, and the connection is refused.
    forgetFoundReader();
    if (st.HidDeviceFound != 0 || st.HidOpenResult != 0) {
        messageBox(QStringLiteral("请先关闭设备 "), QStringLiteral("警告"), Icon::Exclamation);
        return HidConnectResult::Refused;
    }
    return discoverReader(trace, QStringLiteral("没有找到 ORV-Z60")) ? HidConnectResult::Found
                                                                    : HidConnectResult::NotFound;
}

void HidDisconnect(HidTraceSink* trace) {
    AppState& st = appState();
    // The disconnected label is shown only when a reader was marked as found or an open result is
    // still held; otherwise the devices are closed without changing the label. In both cases the
    // found flag ends at 0.
    if (st.HidDeviceFound == -1 || st.HidOpenResult != 0) HidDropReader(trace);
    else hidTransport().closeDevice();
    st.HidDeviceFound = 0;
}

} // namespace z60app
