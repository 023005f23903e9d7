// What differs between the two main windows: title, fixed size, texts and
// which controls exist. One window class builds either from its profile.
#pragma once

#include "exchange/command_window.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace z60app {

struct FamilyProfile {
    Family family = Family::Rs232;
    QString title;
    QSize size;                 // fixed outer size in pixels (twips / 15)
    QStringList tabCaptions;    // the six pages of SSTab1, in order
    // Indexes of the pages in tabCaptions (the USB window has RF before IC).
    int magneticPage = 0, icPage = 1, rfPage = 2, eShutterPage = 3, extendPage = 4, monitorPage = 5;

    QString commonCaption, icCaption, rfCaption, commandLineCaption, extendCaption;
    QString captureCounterCaption, lifeCounterCaption, autoTestCaption;
    QString exitCaption;

    // RS232 family: interface choice, port, rate, record box, record file,
    // cancel button. USB family: connect/disconnect, reader label, trace list.
    bool hasCommunicationSetting = false;
    bool hasRecordBox = false;
    QString openCaption, closeCaption;   // connect / disconnect in the common frame (USB)
};

const FamilyProfile& rs232Profile();
const FamilyProfile& usbProfile();
const FamilyProfile& profileFor(Family f);

} // namespace z60app
