/*
 * Holds the command-line window's two fixed profiles, one per family, each built once on the first
 * call by its lambda initializer and shared by reference afterwards. A profile gives the window's
 * texts, size and gate settings, and deviceConnected answers the connection gate from the
 * program-wide state. commandLineOpenerCaption gives the opener button's text by family.
 */
#include "script/command_line_profile.h"

#include "exchange/app_state.h"

namespace z60app::script {

namespace {
// Window sizes are kept in twips, as designed; 15 twips make one pixel.
constexpr int twips(int t) { return t / 15; }
} // namespace

bool CommandLineProfile::deviceConnected() const {
    const AppState& s = appState();
    // A USB profile looks at HidDeviceFound, the other at IsConnected; any nonzero value means
    // connected.
    return (family == Family::Usb ? s.HidDeviceFound : s.IsConnected) != 0;
}

const CommandLineProfile& commandLineProfile(Family family) {
    static const CommandLineProfile rs232 = [] {
        CommandLineProfile p;
        p.family = Family::Rs232;
        p.objectName = QStringLiteral("RS232CMDExuteForm");
        p.caption = QStringLiteral("FORM OF COMMAND LINE");
        // Integer division truncates: 12075 twips give 805 pixels and 10335 give 689.
        p.size = QSize(twips(12075), twips(10335));
        p.commandPage = QStringLiteral("COMMAND");
        p.monitorPage = QStringLiteral("MONITOR");
        p.repeatFrame = QStringLiteral("Repeat Counter");
        p.start = QStringLiteral("Start");
        p.step = QStringLiteral("Setp");
        p.resume = QStringLiteral("Resume");
        p.stop = QStringLiteral("Stop");
        p.cancel = QStringLiteral("Cancel");
        p.icTransmit = QStringLiteral("ICCardTransmit");
        p.samTransmit = QStringLiteral("SAMCardTransmit");
        p.save = QStringLiteral("SAVE");
        p.load = QStringLiteral("LOAD");
        p.clearData = QStringLiteral("Clear Data");
        p.traceList = QStringLiteral("Command and Reply");
        p.clearMonitor = QStringLiteral("Clear");
        p.saveMonitor = QStringLiteral("Save");
        p.returnButton = QStringLiteral("Return");
        p.gateText = QStringLiteral("Comm. Port Setup First");
        p.gateTitle = QStringLiteral("Caution");
        p.questionTitle = QStringLiteral("Caution");
        p.loadFilterName = QStringLiteral("All files");
        p.loadTitle = QStringLiteral("Open file");
        return p;
    }();
    static const CommandLineProfile usb = [] {
        CommandLineProfile p;
        p.family = Family::Usb;
        p.objectName = QStringLiteral("USBCMDExuteForm");
        p.caption = QStringLiteral("命令行窗口");
        // 12090 / 15 is 806 and 10320 / 15 is 688, so the USB window is one pixel wider and one
        // shorter.
        p.size = QSize(twips(12090), twips(10320));
        p.commandPage = QStringLiteral("命令行");
        p.monitorPage = QStringLiteral("通讯监视器");
        p.repeatFrame = QStringLiteral("重复次数");
        p.start = QStringLiteral("循环执行");
        p.step = QStringLiteral("单步执行");
        p.resume = QStringLiteral("继续");
        p.stop = QStringLiteral("停止");
        p.cancel = QStringLiteral("取消");
        p.icTransmit = QStringLiteral("传递IC卡命令");
        p.samTransmit = QStringLiteral("传递SAM卡命令");
        p.save = QStringLiteral("保存命令到文件");
        p.load = QStringLiteral("导入命令文件");
        p.clearData = QStringLiteral("清除记录");
        p.traceList = QStringLiteral("命令与应答");
        p.clearMonitor = QStringLiteral("清除记录");
        p.saveMonitor = QStringLiteral("保存到文件");
        // Only this profile sets hasReaderControls, gatePerLine and gateStopCancel; the RS232
        // profile keeps the struct's defaults for them.
        p.hasReaderControls = true;
        p.checkRecord = QStringLiteral("保留记录");
        p.readerLabel = QStringLiteral("ORV-Z60U连接成功");
        p.returnButton = QStringLiteral("返回");
        p.gateText = QStringLiteral("Please Connect ICRW First");
        p.gateTitle = QStringLiteral("caution");
        p.gatePerLine = true;
        p.gateStopCancel = true;
        p.questionTitle = QStringLiteral("警告");
        p.loadFilterName = QStringLiteral("Open Files");
        p.loadTitle = QStringLiteral("Open File");
        return p;
    }();
    // Any family other than Usb gets the RS232 profile.
    return family == Family::Usb ? usb : rs232;
}

QString commandLineOpenerCaption(Family family) {
    // The USB opener caption is the same text as that window's own caption.
    return family == Family::Usb ? QStringLiteral("命令行窗口") : QStringLiteral("Command");
}

} // namespace z60app::script
