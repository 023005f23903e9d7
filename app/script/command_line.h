// The command-line window, RS232CMDExuteForm and USBCMDExuteForm as one
// dialog: the script box with its run buttons (the run control, ScriptRun),
// the repeat count and the passes left, the script files, the Command/Reply
// trace and, on the second page, the monitor list of the exchanges. The
// family's profile gives texts, size and gate; the family's ScriptExchange
// (the driver library's or the program's own HID transport) sends the lines.
//
// The window is the exchanges' ScriptWindowSink: its monitor list, reader
// label (second window) and hidden work boxes, and the trace list.
#pragma once

#include "exchange/command_window.h"
#include "exchange/hid_transport.h"
#include "script/command_line_profile.h"
#include "script/script_exchange.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace z60app {

namespace script {
class ScriptRun;
}

class CommandLineWindow : public QDialog, public ScriptWindowSink {
    Q_OBJECT
public:
    // `mainTrace` is the second main window (where its exchange's discovery
    // is traced and its reader label shown); unused on the first family.
    CommandLineWindow(FormContext& ctx, HidTraceSink* mainTrace, QWidget* parent = nullptr);
    ~CommandLineWindow() override;

    const script::CommandLineProfile& profile() const { return profile_; }
    script::ScriptRun& run() const { return *run_; }

    // Controls (the object names are the controls' names).
    QTabWidget* tabs() const { return tabs_; }                    // SSTab1
    QPlainTextEdit* scriptBox() const { return script_; }         // CmdStrText
    QLineEdit* repeatBox() const { return repeat_; }              // LianXuText
    QLabel* passesLabel() const { return passes_; }               // Label1
    QPushButton* startButton() const { return start_; }           // CmdExBtn
    QPushButton* stepButton() const { return step_; }             // CmdStepBtn
    QPushButton* resumeButton() const { return resume_; }         // CmdResumeBtn
    QPushButton* stopButton() const { return stop_; }             // CmdStopBtn
    QPushButton* cancelButton() const { return cancel_; }         // CmdCANCLEBtn
    QPushButton* saveButton() const { return save_; }             // SaveCmdStrText
    QPushButton* loadButton() const { return load_; }             // ImportCmdStrText
    QListWidget* backList() const { return back_; }               // CmdStrBackList
    QPushButton* clearDataButton() const { return clearData_; }   // ClearCmdStrBackText
    QListWidget* monitorList() const { return monitor_; }         // lstResults
    QPushButton* returnButton() const { return return_; }         // EXITGRM
    QLabel* readerLabel() const { return readerLabel_; }          // ReaderLabel (second window)
    // Label2, Label3, Label6, Label7, Label8.
    QLabel* mirror(int i) const { return mirrors_[size_t(i)]; }

    // The script box's text with CR LF line ends; a text into the box.
    QString scriptText() const;
    void setScriptText(const QString& text);
    QStringList backLines() const;
    QStringList monitorLines() const;

    // The buttons of the files and lists.
    void saveScript();    // SAVE
    void loadScript();    // LOAD
    void clearData();     // Clear Data
    void clearMonitor();  // Clear (page 1)
    void saveMonitor();   // Save (page 1)
    // Return: drops a pending line and closes.
    void leave();

    // HidTraceSink: lstResults, ReaderLabel, txtBytesSended / txtBytesReceived.
    void addTraceLine(const QString& line) override;
    void clearTrace() override;
    int traceLineCount() const override;
    void selectLastTraceLine() override;
    QString recordLimitText() const override { return QString(); }
    void setReaderLabel(const QString& text) override;
    void setBytesSent(const QString& text) override;
    void setBytesReceived(const QString& text) override;
    void repaintNow() override;
    // ScriptWindowSink: CmdStrBackList and the script box's highlight.
    void addBackLines(const QStringList& lines) override;
    int backLineCount() const override;
    void clearBackList() override;
    void clearHighlight() override;
    QString questionTitle() const override { return profile_.questionTitle; }

protected:
    // Escape closes nothing; only Return does.
    void reject() override;

private:
    QWidget* buildCommandPage();
    QWidget* buildMonitorPage();

    const script::CommandLineProfile& profile_;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* script_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* passes_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* step_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* load_ = nullptr;
    QListWidget* back_ = nullptr;
    QPushButton* clearData_ = nullptr;
    QListWidget* monitor_ = nullptr;
    QLabel* readerLabel_ = nullptr;
    QPushButton* return_ = nullptr;
    QLineEdit* bytesSent_ = nullptr;
    QLineEdit* bytesReceived_ = nullptr;
    std::array<QLabel*, 5> mirrors_{};
    std::unique_ptr<ScriptExchange> exchange_;
    script::ScriptRun* run_ = nullptr;
};

// OpenCmdForm: the family's gate (the second window looks for its reader
// first, tracing into `mainTrace` and labelling "没有找到 ORV-Z60" when it is
// missing), then the window, modally over `parent`.
void openCommandLine(FormContext& ctx, HidTraceSink* mainTrace, QWidget* parent);
// Puts OpenCmdForm ("Command" / "命令行窗口") into the main window's command
// line frame (a frame with a layout).
QPushButton* installCommandLine(FormContext& ctx, HidTraceSink* mainTrace, QWidget* frame);

} // namespace z60app
