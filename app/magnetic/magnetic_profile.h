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

// What the magnetic auto test of the two window families differs in: its
// captions, the log and wait box of the main window, the second window's
// initialize command before a read test, and how the steps treat failures.
struct MagneticAutoTestProfile {
    QString readButton, writeButton, stopButton;   // RCommandRead, RCommandWrite, RsCommand
    QString stopAtFront;                           // LianXuChika
    QString readTimes, errorTimes, errorRate;      // beside ReadNumLabel, ErrNumLabel, Rate
    QString readStepLengthCaption;                 // TrackLen when a read step starts
    bool keepsLog = false;            // AutoTest.txt, OPEN LOG, the poll's status bookkeeping
    bool hasWaitBox = false;          // Text5 ("frequency:" ... "ms"), waited before each read
    bool initializesBeforeRead = false;   // C 0 4 "32400301001" after the READ start's step 8
    bool showsLengthsAtStop = false;  // STOP makes the TrackLen labels visible
    // A reply of length 0 after a successful exchange fails the step, and the
    // poll polls again without its bookkeeping (the own HID transport).
    bool emptyReplyFails = false;
    // The "Communication Error" box on failed exchanges of the track writes, the
    // write query, the eject, retrieve and prohibit steps (else no box of their own).
    bool communicationErrorBox = false;
    // The eject and retrieve steps name their negative replies ("Move Card Fail",
    // "Retrieve Card Error"); else the negative-reply box.
    bool namedMoveFailures = false;
    bool stopsOnFailedPoll = false;   // else two empty log lines and the poll again
    bool showsNegativePoll = false;   // the negative-reply box, no bookkeeping
    bool clearsEntryOnProhibit = false;   // AutoTestEntryEnabled 0 once C : 1 is answered
    int evaluateWaitMs = 0;           // wait between the read's evaluation and the eject
    int replyBufferBytes = 257;       // the longest reply the read step and the query take
};

const MagneticAutoTestProfile& magneticAutoTestProfile(Family family);

} // namespace z60app
