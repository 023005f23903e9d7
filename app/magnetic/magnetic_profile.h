// The family's magnetic profiles: what the magnetic panels of the two
// window families differ in.
#pragma once

#include "exchange/command_window.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace z60app {

// What the magnetic write side of the two window families differs in:
// captions, the write mode's success box, the length caption after Clear
// Data and the background a click on a track check box gives its box.
struct MagneticWriteProfile {
    QString writeModeFrame;          // FRAMEOTHER(11)
    QStringList writeModeOptions;    // WriteMagModeOption (0..2)
    QString writeModeButton;         // WriteMagModeBtn
    QString writeModeOperation;      // the second window names it in its success box
    QString writeButton;             // WriteMagAllFromBuffer
    QStringList returnCaptions;      // beside MCReadLabel (3..5)
    QString clearDataButton;         // MCleartrack
    QString saveDataButton;          // MCARDSave
    QString clearedLengthCaption;    // TrackLen after Clear Data
    // The background of a track box after a click on its check box, ticked
    // and unticked; invalid colours leave the box's background alone.
    QColor tickedBoxBackground, untickedBoxBackground;
};

const MagneticWriteProfile& magneticWriteProfile(Family family);

// What the magnetic read panel of the two window families differs in:
// captions, the start caption of the length labels, the BLANK rule of the
// character read display, and whether the read button empties the stored
// character read reply first.
struct MagneticReadProfile {
    QString readWriteFrame;      // FRAMEOTHER(3)
    QString trackDataFrame;
    QStringList trackChecks;     // Track1Check..Track3Check
    QString asciiOption, binOption;
    QString readButton, clearBufferButton;
    QString clearBufferOperation;   // the second window names it in its success box
    QStringList statCaptions;    // MCLABEL110 (0..8): Count, ErrorCount, ErrorRate per track
    QStringList kindFrames;      // the frames of the kind counters of tracks 1..3
    QStringList kindCaptions;    // NO SS, NO ES, Parity, LRC, BLANK, FORMAT
    QString startLengthCaption;  // TrackLen when the window opens
    bool blankReplacesText = false;     // code '4' replaces the box text
    bool clearsAsciiReplyOnRead = false;
};

const MagneticReadProfile& magneticReadProfile(Family family);

} // namespace z60app
