/*
 * Defines the two window profiles, one per reader family. Each is built once, on first use, by a
 * lambda that initialises a function-local static, and is returned by reference. The two differ in
 * title, size, tab captions, page order and group captions; profileFor picks one by family.
 */
#include "main/family_profile.h"

namespace z60app {

namespace {
// Window sizes are kept in twips, as designed; 15 twips make one pixel.
constexpr int twips(int t) { return t / 15; }
} // namespace

const FamilyProfile& rs232Profile() {
    static const FamilyProfile p = [] {
        FamilyProfile f;
        f.family = Family::Rs232;
        f.title = QStringLiteral("TESTZ60QB11_EN(20170109)");
        // 14670 by 10455 twips become 978 by 697 pixels; the integer division drops any remainder.
        f.size = QSize(twips(14670), twips(10455));
        f.tabCaptions = {QStringLiteral("MAGNETIC CARD"), QStringLiteral("IC CARD"),
                         QStringLiteral("MF CARD(RF) "),  QStringLiteral("E SHUTTER"),
                         QStringLiteral("EXTEND FUNCTION"), QStringLiteral("MONITOR")};
        // The IC and RF pages sit at 1 and 2 here, the reverse of the USB profile, so the same
        // fixed page index does not name the same tab in both profiles.
        f.magneticPage = 0; f.icPage = 1; f.rfPage = 2; f.eShutterPage = 3; f.extendPage = 4; f.monitorPage = 5;
        f.commonCaption = QStringLiteral("COMMON");
        f.icCaption = QStringLiteral("IC Card");
        f.rfCaption = QStringLiteral("RF卡操作");
        f.commandLineCaption = QStringLiteral("Command Line");
        f.extendCaption = QStringLiteral("EXTEND FUNCTION");
        f.captureCounterCaption = QStringLiteral("Capture Card Counter");
        f.lifeCounterCaption = QStringLiteral("卡机操作记录次数");
        f.autoTestCaption = QStringLiteral("AUTO TEST(ASCII)");
        f.exitCaption = QStringLiteral("Exit");
        // Only this profile sets the communication-setting and record-box flags; the USB profile
        // leaves them unset and sets open and close captions instead.
        f.hasCommunicationSetting = true;
        f.hasRecordBox = true;
        return f;
    }();
    return p;
}

const FamilyProfile& usbProfile() {
    static const FamilyProfile p = [] {
        FamilyProfile f;
        f.family = Family::Usb;
        f.title = QStringLiteral("TESTZ60(USB)_V30_RD(2014/08/06)");
        f.size = QSize(twips(13455), twips(10785));
        f.tabCaptions = {QStringLiteral("磁卡"), QStringLiteral("射频卡"), QStringLiteral("IC 卡"),
                         QStringLiteral("抖动进卡/防盗钩 "), QStringLiteral("扩展功能"),
                         QStringLiteral("通讯监视器")};
        f.magneticPage = 0; f.rfPage = 1; f.icPage = 2; f.eShutterPage = 3; f.extendPage = 4; f.monitorPage = 5;
        f.commonCaption = QStringLiteral("公共命令");
        f.icCaption = QStringLiteral("IC卡操作");
        f.rfCaption = QStringLiteral("RF卡操作");
        f.commandLineCaption = QStringLiteral("命令行方式");
        f.extendCaption = QStringLiteral("扩展功能");
        f.captureCounterCaption = QStringLiteral("没收卡计数器");
        f.lifeCounterCaption = QStringLiteral("卡机操作记录次数");
        f.autoTestCaption = QStringLiteral("自动测试(ASCII)");
        f.exitCaption = QStringLiteral("退出");
        f.openCaption = QStringLiteral("连接读写器");
        f.closeCaption = QStringLiteral("断开读写器");
        return f;
    }();
    return p;
}

// Any family other than Usb gets the RS232 profile.
const FamilyProfile& profileFor(Family f) { return f == Family::Usb ? usbProfile() : rs232Profile(); }

} // namespace z60app
