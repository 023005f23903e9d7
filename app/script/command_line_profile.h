// What the two command-line windows, RS232CMDExuteForm and USBCMDExuteForm,
// differ in: captions, fixed size, the device gate of their run buttons, the
// title of the negative-reply question, the LOAD dialog's texts and the
// second window's extra controls on the monitor page.
#pragma once

#include "exchange/command_window.h"

#include <QSize>
#include <QString>

namespace z60app::script {

struct CommandLineProfile {
    Family family = Family::Rs232;
    QString objectName;
    QString caption;
    QSize size;                  // fixed outer size in pixels

    // SSTab1
    QString commandPage, monitorPage;
    // Page 0
    QString repeatFrame;         // ICframeComm(9)
    QString start, step, resume, stop, cancel;
    QString icTransmit, samTransmit;
    QString save, load, clearData;
    QString traceList;           // CmdStrBackList's name for screen readers (no label stands by it)
    // Page 1
    QString clearMonitor, saveMonitor;
    bool hasReaderControls = false;   // CheckRecord and ReaderLabel (second window)
    QString checkRecord;              // "保留记录", always disabled
    QString readerLabel;              // design caption
    QString returnButton;             // EXITGRM

    // The run buttons' gate: the flag, its refusal, and where it applies.
    QString gateText, gateTitle;
    bool gatePerLine = false;    // Start and Resume test it before every line, not once
    bool gateStopCancel = false; // Stop and Cancel are gated too
    bool deviceConnected() const;  // IsConnected / HidDeviceFound

    QString questionTitle;       // the question after a bare negative reply
    QString loadFilterName, loadTitle;
};

const CommandLineProfile& commandLineProfile(Family family);

// OpenCmdForm's caption on either main window.
QString commandLineOpenerCaption(Family family);

} // namespace z60app::script
