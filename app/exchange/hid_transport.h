// The program's own HID transport (USBMainForm and its family): discovery of
// the reader's HID interface, capability query, one-report read and write,
// the acknowledgement and cancel reports, the verbose trace of every step,
// and the command exchange HidExecuteCommand on top of them.
//
// 65-byte reports: byte 0 the report id 0, bytes 1..64 up to 64 frame bytes
// or a control code, 0xFF in every byte that carries nothing.
#pragma once

#include "exchange/command_window.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace z60::hid {
class Backend;
class Device;
}

namespace z60app {

// What the transport needs from the window it traces into (USBMainForm or
// USBCMDExuteForm): the list lstResults, the label ReaderLabel, the hidden
// boxes txtBytesSended / txtBytesReceived and the box ReCordNumbersText.
class HidTraceSink {
public:
    virtual ~HidTraceSink() = default;
    virtual void addTraceLine(const QString& line) = 0;   // lstResults.AddItem
    virtual void clearTrace() = 0;                        // lstResults.Clear
    virtual int traceLineCount() const = 0;
    virtual void selectLastTraceLine() {}                 // brings the last line into view
    virtual QString recordLimitText() const = 0;          // ReCordNumbersText
    virtual void setReaderLabel(const QString& text) = 0; // ReaderLabel
    virtual void setBytesSent(const QString& text) = 0;   // txtBytesSended
    virtual void setBytesReceived(const QString& text) = 0; // txtBytesReceived
    virtual void repaintNow() {}                          // repaint the window at once
};

// A trace that keeps nothing (a record limit of "3"), for an exchange run
// without a window; `Sink` may be a sink that extends this one.
template <class Sink = HidTraceSink>
class NullHidTrace : public Sink {
public:
    void addTraceLine(const QString&) override {}
    void clearTrace() override {}
    int traceLineCount() const override { return 0; }
    QString recordLimitText() const override { return QStringLiteral("3"); }
    void setReaderLabel(const QString&) override {}
    void setBytesSent(const QString&) override {}
    void setBytesReceived(const QString&) override {}
};

constexpr int kHidReportSize = 65;
using HidReport = std::array<uint8_t, kHidReportSize>;

// The capability record as the transport keeps it.
struct HidCapsRecord {
    uint16_t Usage = 0;
    uint16_t UsagePage = 0;
    uint16_t InputReportByteLength = 0;
    uint16_t OutputReportByteLength = 0;
    uint16_t FeatureReportByteLength = 0;
    uint16_t NumberLinkCollectionNodes = 0;
    uint16_t NumberInputButtonCaps = 0;
    uint16_t NumberInputValueCaps = 0;
    uint16_t NumberInputDataIndices = 0;
    uint16_t NumberOutputButtonCaps = 0;
    uint16_t NumberOutputValueCaps = 0;
    uint16_t NumberOutputDataIndices = 0;
    uint16_t NumberFeatureButtonCaps = 0;
    uint16_t NumberFeatureValueCaps = 0;
    uint16_t NumberFeatureDataIndices = 0;
    // The feature report length and the counts above come from the device's
    // report descriptor; false while no query could tell them (the trace
    // then shows "n/a" for them).
    bool countsKnown = false;
};

enum class HidReadOutcome { Received, Timeout, Failed, Refused };

// How one frame's transfer ended: a reply came and passed its checks; the
// reader did not acknowledge the frame (a timed-out or failed read counts
// as none) or the device refused a report of the frame or of the host's
// acknowledgement (the link is gone); or the acknowledged frame's reply was
// missing, too long or damaged.
enum class HidTransferOutcome { Replied, NoAck, ReplyFailed };

// The transport's state (module USBExCommandBas): one instance for the run,
// hidTransport(). HidDeviceFound and HidOpenResult live in appState().
class HidTransport {
public:
    HidTransport();
    ~HidTransport();
    HidTransport(const HidTransport&) = delete;
    HidTransport& operator=(const HidTransport&) = delete;

    HidReport OutputReport{};
    HidReport InputReport{};
    std::array<uint8_t, 1026> ReplyAssembly{};
    HidCapsRecord HidCaps;
    int32_t HidWriteHandle = 0;
    int32_t HidReadHandle = 0;
    int32_t HidReadEvent = 0;
    QString HidDevicePath;
    int32_t LastApiResult = 0;
    int16_t HidDeviceSeen = 0;
    // Longest wait for one input report.
    int readTimeoutMs = 11000;

    // FindHidDevice: closes the handles of any earlier discovery, enumerates
    // and opens the reader (first interface with the program's own vendor and
    // product identifiers whose report lengths fit 65 bytes); traces into
    // `mainTrace` (USBMainForm). Returns HidWriteHandle when found, else 0.
    // Sets HidDeviceFound/HidDeviceSeen; does not touch HidOpenResult.
    int32_t FindHidDevice(HidTraceSink* mainTrace);
    void GetHidCapabilities(HidTraceSink* trace);
    void PrepareReadEvent(HidTraceSink* mainTrace);
    // Reads one input report into InputReport (unchanged unless Received).
    HidReadOutcome ReadHidReport(HidTraceSink* trace);
    // Writes one output report (the first 65 bytes of `report`). Returns
    // false when the write failed (the trace shows it).
    bool WriteHidReport(const HidReport& report, HidTraceSink* trace);
    void BuildAckReport();
    void BuildCancelReport();

    // One command frame image (F2 L L 'C' CM PM data, two CRC places):
    // writes the CRC into its last two bytes, sends it in 65-byte reports,
    // calls `afterSend` (when set), reads the acknowledgement, reassembles
    // the reply frame (bounded by its length field, at most 1019 body
    // bytes), acknowledges it and checks its CRC. A report the device
    // refuses ends the transfer at once (NoAck; afterSend still runs when it
    // was one of the frame's). Replied: reply.body holds the reply body.
    // NoAck / ReplyFailed: reply untouched. Every step is
    // traced into `trace`. Throws DataError for an image shorter than 3
    // bytes or longer than 1025.
    HidTransferOutcome transferFrame(std::vector<uint8_t>& image, Reply& reply, HidTraceSink* trace,
                                     const std::function<void()>& afterSend = {});
    // Tells the reader to cancel: the cancel report (00 10 04 FF...), then,
    // when the device took it, one read whose content is not looked at.
    void sendCancel(HidTraceSink* trace);
    void ShowApiResult(const QString& callName, HidTraceSink* trace);
    static QString FormatSystemMessage(int32_t code);

    // Closes the read and the write handle of the last discovery, if open.
    void closeDevice();
    bool deviceOpen() const;
    // Back to the start state (tests): closes the device, clears everything.
    void reset();

private:
    void traceRows(const uint8_t* bytes, int count, HidTraceSink* trace, bool sent);
    std::unique_ptr<z60::hid::Backend> backend_;
    std::unique_ptr<z60::hid::Device> writeDev_;
    std::unique_ptr<z60::hid::Device> readDev_;
    int32_t nextHandle_ = 0x100;
    int32_t lastError_ = 0;
    uint16_t attrVendor_ = 0, attrProduct_ = 0;
    uint16_t foundUsage_ = 0, foundUsagePage_ = 0;
};

HidTransport& hidTransport();

// The date and time of a command's trace header: the locale's short date
// and long time, without the time zone.
QString traceDateTime(const QDateTime& when, const QLocale& locale = QLocale());
// A date-time format without its time zone: every run of 't' outside quoted
// text goes, with the blanks or comma before it and the brackets around it.
QString withoutTimeZone(const QString& format);

// Before a command: forgets the reader found by the last discovery (both
// handles closed) and, unless a failed read left HidOpenResult set, looks
// for it again, tracing the discovery into `trace`. The reader label of
// `trace` and of `alsoLabel` (when not null) says "ORV-Z60连接成功" or
// `notFoundLabel`. Returns true when HidDeviceFound is set afterwards.
bool HidRediscover(HidTraceSink* trace, const QString& notFoundLabel, HidTraceSink* alsoLabel = nullptr);
// The reader is closed and forgotten (HidDeviceFound, HidOpenResult 0) and
// the label of `labelSink` says "ORV-Z60 己经断开".
void HidDropReader(HidTraceSink* labelSink);

// HidExecuteCommand: finds and opens the reader again, writes the CRC into
// image[n-2..n-1], sends the frame in 65-byte reports, waits for the
// acknowledgement, reassembles the reply, checks its CRC and acknowledges
// it; traces everything into `trace` (USBMainForm). The wait cursor shows
// while it works (not over its message boxes).
//   0  : reply received (positive or negative); reply.body = the reply body
//        (LEN bytes), reply.len() = LEN + 2.
//   -1 : gate "请先连接读写器" (no reader / reader lost), no acknowledgement
//        or a report the device refused ("Infomation" box, reader
//        forgotten), or a failed reply (report missing or read error,
//        length field above 1019, CRC mismatch); reply untouched.
int HidExecuteCommand(std::vector<uint8_t>& image, Reply& reply, HidTraceSink* trace);

// Connect button of USBMainForm ("连接读写器").
enum class HidConnectResult { Found, NotFound, Refused };
// Closes an earlier reader, refuses with "请先关闭设备 " ("警告") while a
// failed read's result is kept, else runs FindHidDevice and sets
// HidOpenResult/HidDeviceFound and ReaderLabel ("ORV-Z60连接成功" or
// "没有找到 ORV-Z60").
HidConnectResult HidConnect(HidTraceSink* trace);
// Disconnect button ("断开读写器") and exit: closes the reader's handles,
// clears HidDeviceFound and HidOpenResult; ReaderLabel "ORV-Z60 己经断开"
// when something was open (when `trace` is not null).
void HidDisconnect(HidTraceSink* trace);

} // namespace z60app
