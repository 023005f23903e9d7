// The magnetic auto test of one main window, in the frame McardFrame4: a
// counted read or write per card passage until the count, a failure or STOP.
// Built once for both window families; the family's MagneticAutoTestProfile
// carries what differs. The window hands over the frame, its OPEN LOG button
// (main window) and, through the FormContext, its panel lock; the cycles work
// on the magnetic panel's boxes through its write side.
//
// The four step timers (poll, read, evaluation, write) are one-shot timers of
// the clock seam, and at most one of them is armed at any time.
#pragma once

#include "exchange/command_window.h"
#include "magnetic/auto_test_logic.h"
#include "magnetic/magnetic_profile.h"
#include "magnetic/write_result.h"
#include "platform/platform.h"

#include <QObject>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace z60app {

class MagneticReadPanel;
class MagneticWritePanel;
struct Reply;

class MagneticAutoTest : public QObject {
    Q_OBJECT
public:
    // Builds the controls into `frame` (which must have no layout yet).
    // `openLog` is the window's OPEN LOG button (nullptr on the second window);
    // it is placed in the frame and locked while a test runs.
    MagneticAutoTest(FormContext& ctx, MagneticWritePanel& write, QGroupBox* frame, QPushButton* openLog);
    ~MagneticAutoTest() override;

    const MagneticAutoTestProfile& profile() const { return profile_; }

    // Controls.
    QLineEdit* countBox() const { return countBox_; }        // LianXuText
    QLineEdit* waitBox() const { return waitBox_; }          // Text5 (main window)
    QCheckBox* stopAtFront() const { return stopAtFront_; }  // LianXuChika
    QPushButton* readButton() const { return readButton_; }  // RCommandRead
    QPushButton* writeButton() const { return writeButton_; }  // RCommandWrite
    QPushButton* stopButton() const { return stopButton_; }  // RsCommand
    QLabel* readNumLabel() const { return readNum_; }
    QLabel* errNumLabel() const { return errNum_; }
    QLabel* rateLabel() const { return rate_; }
    QLabel* logPathLabel() const { return logPath_; }        // the log's full path (main window)

    // Handlers.
    void startRead();    // click of READ
    void startWrite();   // click of WRITE
    void stop();         // click of STOP; also every step that ends the test
    // The program ends (the main window's Exit or close box): a running test
    // first runs STOP's steps, so the log gets its last Same line and C : 1
    // goes out while the connection is up (no gate box when it is down).
    // Nothing happens when no test runs.
    void endWithProgram();

    bool running() const { return running_; }
    QString logPath() const;

private:
    enum class Step { Poll, Read, Evaluate, Write };
    void arm(Step step, int ms);
    void disarm();
    void fire(Step step);

    // Start steps shared by READ and WRITE (count, log, lock, permit).
    void continueStart(bool read);
    void setCounterCaptions();
    void setLengthsVisible(bool visible);
    void selectAscii();   // the start: shows "ASCII" selected and runs its handler
    std::array<bool, 3> tickedTracks() const;

    // Exchanges: the family's exchange, and whether it failed by the
    // family's rule (an empty reply fails on the second window).
    int send(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data, Reply& reply);
    bool failed(int rc, const Reply& reply) const;
    void communicationErrorBox();
    void log(const QString& line);

    // Steps.
    void initReaderForAutoTest();
    void permitMagCardOnly();
    void prohibitCardEntry();
    void poll();
    void readStep();
    void evaluateStep();
    void writeStep();
    bool writeTrack(int track);
    enum class Query { Done, Stalled };
    Query queryWriteResult();
    void ejectCard();
    void retrieveCard();
    void countCycle(bool isError, bool writeTest);
    bool countReached() const { return counters_.cycles() >= count_; }

    FormContext& ctx_;
    MagneticWritePanel& write_;
    MagneticReadPanel& panel_;
    const MagneticAutoTestProfile& profile_;
    QPushButton* openLog_ = nullptr;
    QLineEdit* countBox_ = nullptr;
    QLineEdit* waitBox_ = nullptr;
    QCheckBox* stopAtFront_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QLabel* readNum_ = nullptr;
    QLabel* errNum_ = nullptr;
    QLabel* rate_ = nullptr;
    QLabel* logPath_ = nullptr;

    TimerId armed_ = 0;
    bool running_ = false;     // AutoTestRunning
    bool stopping_ = false;    // inside STOP
    bool ending_ = false;      // STOP runs because the program ends
    bool logFailed_ = false;   // the write failure box was shown in this test
    int32_t count_ = 0;        // AutoTestCount
    CycleCounters counters_;
    TrackWriteReplies ownWrites_{};   // the write cycle's track writes, for its result
    StatusBook book_;
    AutoTestLog log_;
};

// The window's install line: the controller lives as long as the frame.
MagneticAutoTest* installMagneticAutoTest(FormContext& ctx, MagneticWritePanel* write, QGroupBox* frame,
                                          QPushButton* openLog);

} // namespace z60app
