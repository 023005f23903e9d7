/*
 * Supplies each window family's RfProfile; both profiles are built on the first call and shared by
 * reference after that. The rs232 profile turns on the 'Z' panel, a two-page protocol strip and
 * the record step of the type test. The USB profile turns on the 93h panel, three protocol pages
 * and its own type-test box texts.
 */
#include "rf/rf_profile.h"

namespace z60app {

const RfProfile& rfProfile(Family family) {
    static const RfProfile rs232 = [] {
        RfProfile p;
        p.zPanel = true;
        p.protocolTabs = {QStringLiteral("SSTab5"), {QStringLiteral("MIFARE ONE"), QStringLiteral("ISO/IEC 14443 TYPE A B")}};
        p.cardTabs = {QStringLiteral("SSTab6"), {QStringLiteral("S50/S70"), QStringLiteral("Ultralight")}};
        p.typeTestButton = QStringLiteral("自动测RF卡型");
        p.typeTestBoxHead = QStringLiteral("Success");
        p.typeTestBoxTitle = QStringLiteral("OK");
        p.typeTestRecord = true;
        return p;
    }();
    static const RfProfile usb = [] {
        RfProfile p;
        p.panel93 = true;
        p.protocolTabs = {QStringLiteral("SSTab3"),
                          {QStringLiteral("MIFARE"), QStringLiteral("ISO/IEC 14443 TYPE A"),
                           QStringLiteral("ISO/IEC 14443 TYPE B")}};
        p.cardTabs = {QStringLiteral("SSTab4"), {QStringLiteral("S50/S70"), QStringLiteral("Ultralight")}};
        p.typeTestButton = QStringLiteral("自动测RF卡型");
        p.typeTestBoxHead = QStringLiteral("自动测RF卡型完成");
        p.typeTestBoxTitle = QStringLiteral("自动测RF卡型");
        return p;
    }();
    // Any family other than Family::Usb gets the rs232 profile.
    return family == Family::Usb ? usb : rs232;
}

} // namespace z60app
