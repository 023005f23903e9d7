// The IC auto-move endurance test (AutoMove), opened modally from the main
// window's "IC Auto Move Test": a CPU card is ejected, held at the front,
// retrieved, brought to the contacts, reset, asked for a challenge,
// deactivated and released, cycle after cycle, until the target count, a
// Stop, a failed cycle under "Prompt when error", or a step the connection
// gate refuses (the connection is gone). The window counts the
// cycles, the failed cycles and the error rate, and logs every exchange,
// newest first.
//
// The run executes inside Start's click; window events run only during the
// cycle's pauses (the clock seam's pause, which ends at once on a stop).
// Every exchange goes through the window's FormContext (the main window's
// ExecuteCommand and record).
#pragma once

#include "exchange/command_window.h"
#include "script/auto_move_logic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextDocument;

namespace z60app {

class AutoMove : public QDialog {
    Q_OBJECT
public:
    explicit AutoMove(FormContext& ctx, QWidget* parent = nullptr);

    // Controls (the names are the object names).
    QCheckBox* holdAtFront() const { return hold_; }        // Check1_0
    QCheckBox* promptWhenError() const { return prompt_; }  // Check1_1
    QLineEdit* countBox() const { return count_; }          // Text1
    QLineEdit* holdBox() const { return holdMs_; }          // Text5
    QPushButton* startButton() const { return start_; }     // Command2_0
    QPushButton* stopButton() const { return stop_; }       // Command2_1
    QLineEdit* testedBox() const { return tested_; }        // Text2_0
    QLineEdit* errorsBox() const { return errors_; }        // Text2_1
    QLineEdit* rateBox() const { return rate_; }            // Text2_2
    QPlainTextEdit* logBox() const { return log_; }         // Text3
    QPushButton* clearButton() const { return clear_; }     // Command1
    QTabWidget* tabs() const { return tabs_; }              // SSTab1

    // The log with CR LF line ends.
    QString logText() const;
    bool running() const { return running_; }

    // Handlers.
    void startTest();   // Start: checks, initialize, then the run
    void stopTest();    // Stop: the run ends at its next pause
    void clearLog();    // Clear

protected:
    // Closing during a run acts as Stop; the window closes once the run has
    // unwound at its next pause.
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool initializeForAutoMove();
    void runAutoMoveTest();
    // Steps 2 to 9 of one cycle; how the card steps ended.
    enum class Cycle {
        Passed,        // every step answered positively
        Refused,       // a card step refused: the rest of the cycle is left out
        Failed,        // the reset or the APDU refused, or a step unanswered: clean-up follows
        Stopped,       // a pause saw a stop request
        Disconnected,  // the connection gate refused a step: the run ends
    };
    Cycle cardSteps();
    // Which outcomes of a step fail its cycle.
    enum class Judged {
        Every,         // a refusal or no reply
        NoReplyOnly,   // the reader's refusal is not looked at, a missing reply is
        Nothing,       // the clean-up steps
    };
    // How a step ended, and whether that failed its cycle (the one place
    // that decides it, from the step's Judged).
    struct Stepped {
        automove::Outcome outcome;
        bool failed;
    };
    // One step. A step that fails its cycle first shows why when "Prompt
    // when error" is ticked.
    Stepped step(automove::Step s, Judged judged = Judged::Every);
    void showStepFailure(automove::Outcome outcome, const Reply& reply);
    bool waitMsOrStop(int ms);   // true: a stop was requested
    void countCycle();
    void logStep();
    void prependLog(const QString& entry);
    void emptyLog();
    QTextDocument* newLogPage();
    // Closes the window when a close was asked for during the run.
    void finishRun();

    FormContext& ctx_;
    QTabWidget* tabs_ = nullptr;
    QCheckBox* hold_ = nullptr;
    QCheckBox* prompt_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLineEdit* holdMs_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* tested_ = nullptr;
    QLineEdit* errors_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* clear_ = nullptr;

    int32_t testTarget_ = 0;
    int32_t testedCount_ = 0;
    int32_t errorCount_ = 0;
    int32_t logCycleCount_ = 0;
    bool cycleFailed_ = false;   // a judged step of this cycle has failed
    bool stopRequested_ = false;
    bool promptOnError_ = false;
    bool running_ = false;
    bool closeAsked_ = false;

    // With "Record Data" ticked the log's top entry is a live copy of the
    // record. The log is emptied by showing a fresh page; the page holding
    // the copy waits aside (parked_) and comes back at the next step, which
    // would put the same record at the top again.
    automove::RecordCopy recordCopy_;
    QTextDocument* parked_ = nullptr;
};

// Command1(0) of RS232MainForm: shows AutoMove modally over `parent`; the
// caller has passed the connection gate.
void openAutoMove(FormContext& ctx, QWidget* parent);

} // namespace z60app
