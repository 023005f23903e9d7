/*
 * Holds each window family's captions and behaviour switches for the magnetic write, read and
 * auto-test panels. Each getter keeps two function-local static profiles and returns the USB one
 * for Family::Usb and the RS-232 one for every other family. The references stay valid for the
 * whole run, which is why callers such as MagneticAutoTest can keep them as references. Both read
 * profiles share the error-kind captions, and both write profiles share the write-mode options.
 */
#include "magnetic/magnetic_profile.h"

namespace z60app {

namespace {

// Six error-kind captions, shared by both read profiles.
const QStringList kKinds = {QStringLiteral("NO SS"), QStringLiteral("NO ES"), QStringLiteral("Parity"),
                            QStringLiteral("LRC"),   QStringLiteral("BLANK"), QStringLiteral("FORMAT")};

// Nine captions, three per track in the order count, error count, rate. The English set repeats
// the same three words for each track.
const QStringList kEnglishStats = {
    QStringLiteral("Count"), QStringLiteral("ErrorCount"), QStringLiteral("ErrorRate"),
    QStringLiteral("Count"), QStringLiteral("ErrorCount"), QStringLiteral("ErrorRate"),
    QStringLiteral("Count"), QStringLiteral("ErrorCount"), QStringLiteral("ErrorRate")};

// Same order as the English set, but each caption names its own track.
const QStringList kChineseStats = {
    QStringLiteral("一轨操作数"), QStringLiteral("一轨错误数"), QStringLiteral("一轨错误率"),
    QStringLiteral("二轨操作数"), QStringLiteral("二轨错误数"), QStringLiteral("二轨错误率"),
    QStringLiteral("三轨操作数"), QStringLiteral("三轨错误数"), QStringLiteral("三轨错误率")};

} // namespace

const MagneticWriteProfile& magneticWriteProfile(Family family) {
    // The three write-mode options are the same in both families.
    static const QStringList modes = {QStringLiteral("Low-Co"), QStringLiteral("High-Co"), QStringLiteral("Automatic")};
    static const MagneticWriteProfile rs232{
        .writeModeFrame = QStringLiteral("Setting Write Mode"),
        .writeModeOptions = modes,
        .writeModeButton = QStringLiteral("Write Mode"),
        .writeModeOperation = QStringLiteral("写磁卡模式"),
        .writeButton = QStringLiteral("Mag-Track Write"),
        .returnCaptions = {QStringLiteral("Write 1 Return:"), QStringLiteral("Write 2 Return:"),
                           QStringLiteral("Write 3 Return:")},
        .clearDataButton = QStringLiteral("Clear Data"),
        .saveDataButton = QStringLiteral("Save Data"),
        .clearedLengthCaption = QStringLiteral("0bit"),
        .tickedBoxBackground = QColor(),
        .untickedBoxBackground = QColor(),
    };
    static const MagneticWriteProfile usb{
        .writeModeFrame = QStringLiteral("写磁卡模式设置"),
        .writeModeOptions = modes,
        .writeModeButton = QStringLiteral("写磁卡模式"),
        .writeModeOperation = QStringLiteral("写磁卡模式"),
        .writeButton = QStringLiteral("写磁卡"),
        .returnCaptions = {QStringLiteral("一轨写卡结果："), QStringLiteral("二轨写卡返回："),
                           QStringLiteral("三轨写卡结果：")},
        .clearDataButton = QStringLiteral("清除显示"),
        .saveDataButton = QStringLiteral("保存显示"),
        .clearedLengthCaption = QStringLiteral("0位"),
        .tickedBoxBackground = QColor(0xFF, 0xFF, 0xFF),
        .untickedBoxBackground = QColor(0xD4, 0xD0, 0xC8),
    };
    return family == Family::Usb ? usb : rs232;
}

const MagneticReadProfile& magneticReadProfile(Family family) {
    static const MagneticReadProfile rs232{
        .readWriteFrame = QStringLiteral("Mag-Track Read/Write"),
        .trackDataFrame = QStringLiteral("Track Data"),
        .trackChecks = {QStringLiteral("Track 1"), QStringLiteral("Track 2"), QStringLiteral("Track 3")},
        .asciiOption = QStringLiteral("ASCII"),
        .binOption = QStringLiteral("BIN"),
        .readButton = QStringLiteral("Mag-Track Read"),
        .clearBufferButton = QStringLiteral("Clear Buffer"),
        .clearBufferOperation = QStringLiteral("清卡机缓冲"),
        .statCaptions = kEnglishStats,
        .kindFrames = {QStringLiteral("Track1 "), QStringLiteral("Track2"), QStringLiteral("Track3")},
        .kindCaptions = kKinds,
        .startLengthCaption = QStringLiteral("0Bit"),
        .blankReplacesText = true,
        .clearsAsciiReplyOnRead = true,
    };
    static const MagneticReadProfile usb{
        .readWriteFrame = QStringLiteral("读写磁卡"),
        .trackDataFrame = QString(),
        .trackChecks = {QStringLiteral("一磁道"), QStringLiteral("二磁道"), QStringLiteral("三磁道")},
        .asciiOption = QStringLiteral("ASCII"),
        .binOption = QStringLiteral("二进制"),
        .readButton = QStringLiteral("读磁卡"),
        .clearBufferButton = QStringLiteral("清卡机缓冲"),
        .clearBufferOperation = QStringLiteral("清卡机缓冲"),
        .statCaptions = kChineseStats,
        .kindFrames = {QStringLiteral("读一轨错误信息"), QStringLiteral("读二轨错误信息"), QStringLiteral("读三轨错误信息")},
        .kindCaptions = kKinds,
        .startLengthCaption = QStringLiteral("0位"),
        .blankReplacesText = false,
        .clearsAsciiReplyOnRead = false,
    };
    return family == Family::Usb ? usb : rs232;
}

const MagneticAutoTestProfile& magneticAutoTestProfile(Family family) {
    static const MagneticAutoTestProfile rs232{
        .readButton = QStringLiteral("READ"),
        .writeButton = QStringLiteral("WRITE"),
        .stopButton = QStringLiteral("STOP"),
        .stopAtFront = QStringLiteral("Stop at the front"),
        .readTimes = QStringLiteral("Read Times"),
        .errorTimes = QStringLiteral("Error Times"),
        .errorRate = QStringLiteral("Error Rate"),
        .readStepLengthCaption = QStringLiteral("0bit"),
        .keepsLog = true,
        .hasWaitBox = true,
        .initializesBeforeRead = false,
        .showsLengthsAtStop = true,
        .emptyReplyFails = false,
        .communicationErrorBox = true,
        .namedMoveFailures = true,
        .stopsOnFailedPoll = false,
        .showsNegativePoll = false,
        .clearsEntryOnProhibit = false,
        .evaluateWaitMs = 0,
        .replyBufferBytes = 257,
    };
    static const MagneticAutoTestProfile usb{
        .readButton = QStringLiteral("连续读卡"),
        .writeButton = QStringLiteral("连续写卡"),
        .stopButton = QStringLiteral("停止"),
        .stopAtFront = QStringLiteral("停在前端"),
        .readTimes = QStringLiteral("测试次数"),
        .errorTimes = QStringLiteral("错误次数"),
        .errorRate = QStringLiteral("错误率"),
        .readStepLengthCaption = QStringLiteral("0位"),
        .keepsLog = false,
        .hasWaitBox = false,
        .initializesBeforeRead = true,
        .showsLengthsAtStop = false,
        .emptyReplyFails = true,
        .communicationErrorBox = false,
        .namedMoveFailures = false,
        .stopsOnFailedPoll = true,
        .showsNegativePoll = true,
        .clearsEntryOnProhibit = true,
        .evaluateWaitMs = 200,
        .replyBufferBytes = 1025,
    };
    return family == Family::Usb ? usb : rs232;
}

} // namespace z60app
