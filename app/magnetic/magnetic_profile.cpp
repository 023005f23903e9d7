#include "magnetic/magnetic_profile.h"

namespace z60app {

namespace {

QStringList kinds() {
    return {QStringLiteral("NO SS"), QStringLiteral("NO ES"), QStringLiteral("Parity"),
            QStringLiteral("LRC"),   QStringLiteral("BLANK"), QStringLiteral("FORMAT")};
}

MagneticReadProfile makeRs232() {
    MagneticReadProfile p;
    p.readWriteFrame = QStringLiteral("Mag-Track Read/Write");
    p.trackDataFrame = QStringLiteral("Track Data");
    p.trackChecks = {QStringLiteral("Track 1"), QStringLiteral("Track 2"), QStringLiteral("Track 3")};
    p.asciiOption = QStringLiteral("ASCII");
    p.binOption = QStringLiteral("BIN");
    p.readButton = QStringLiteral("Mag-Track Read");
    p.clearBufferButton = QStringLiteral("Clear Buffer");
    p.clearBufferOperation = QStringLiteral("清卡机缓冲");
    for (int t = 0; t < 3; ++t)
        p.statCaptions << QStringLiteral("Count") << QStringLiteral("ErrorCount") << QStringLiteral("ErrorRate");
    p.kindFrames = {QStringLiteral("Track1 "), QStringLiteral("Track2"), QStringLiteral("Track3")};
    p.kindCaptions = kinds();
    p.startLengthCaption = QStringLiteral("0Bit");
    p.blankReplacesText = true;
    p.clearsAsciiReplyOnRead = true;
    return p;
}

MagneticReadProfile makeUsb() {
    MagneticReadProfile p;
    p.readWriteFrame = QStringLiteral("读写磁卡");
    p.trackChecks = {QStringLiteral("一磁道"), QStringLiteral("二磁道"), QStringLiteral("三磁道")};
    p.asciiOption = QStringLiteral("ASCII");
    p.binOption = QStringLiteral("二进制");
    p.readButton = QStringLiteral("读磁卡");
    p.clearBufferButton = QStringLiteral("清卡机缓冲");
    p.clearBufferOperation = QStringLiteral("清卡机缓冲");
    p.statCaptions = {QStringLiteral("一轨操作数"), QStringLiteral("一轨错误数"), QStringLiteral("一轨错误率"),
                      QStringLiteral("二轨操作数"), QStringLiteral("二轨错误数"), QStringLiteral("二轨错误率"),
                      QStringLiteral("三轨操作数"), QStringLiteral("三轨错误数"), QStringLiteral("三轨错误率")};
    p.kindFrames = {QStringLiteral("读一轨错误信息"), QStringLiteral("读二轨错误信息"), QStringLiteral("读三轨错误信息")};
    p.kindCaptions = kinds();
    p.startLengthCaption = QStringLiteral("0位");
    p.blankReplacesText = false;
    p.clearsAsciiReplyOnRead = false;
    return p;
}

} // namespace

const MagneticReadProfile& magneticReadProfile(Family family) {
    static const MagneticReadProfile rs232 = makeRs232();
    static const MagneticReadProfile usb = makeUsb();
    return family == Family::Usb ? usb : rs232;
}

} // namespace z60app
