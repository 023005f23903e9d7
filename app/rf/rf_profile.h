// What the RF area of the two window families differs in: the main window
// has the 'Z' panel on its RF page; the second window has, for now, only its
// tab strips there. The card-type test is one handler whose box, record step
// and tab strips are the family's.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <QStringList>

namespace z60app {

struct RfTabStrip {
    QString name;            // the strip's object name
    QStringList captions;    // its pages, in order
};

struct RfProfile {
    bool zPanel = false;             // the 'Z' controls (main window)
    bool panel93 = false;            // the 93h controls (second window)
    RfTabStrip protocolTabs;         // SSTab5 / SSTab3
    RfTabStrip cardTabs;             // SSTab6 / SSTab4, on page 0 of protocolTabs
    QString typeTestButton;          // IRRFTestTypeCmd
    QString typeTestBoxHead;         // before CR LF and the type text
    QString typeTestBoxTitle;
    bool typeTestRecord = false;     // empties the record first, CR LF after
};

const RfProfile& rfProfile(Family family);

} // namespace z60app
