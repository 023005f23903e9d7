// The run control of the command-line window: Start, Resume, Step, Stop and
// Cancel over the script box, for both window families (the profile gives
// the device gate; the exchange is the family's ScriptExchange).
//
// A run is a small state machine on the event loop: Start and Resume arm a
// zero-delay one-shot timer of the clock seam for each line, so the window
// stays live between lines and a Stop or Cancel clicked meanwhile is already
// in ScriptRunState when the next line's exchange reads it. Step arms one
// 200 ms timer and then sends its line. One timer at most is armed; Return
// (abandon) cancels it, and nothing is sent afterwards.
#pragma once

#include "exchange/command_window.h"
#include "platform/platform.h"
#include "script/command_line_profile.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace z60app {
class LineHighlighter;
class ScriptExchange;
}

namespace z60app::script {

class ScriptRun : public QObject {
    Q_OBJECT
public:
    // The window's controls the run reads and sets.
    struct Controls {
        QPushButton* start = nullptr;    // CmdExBtn
        QPushButton* resume = nullptr;   // CmdResumeBtn
        QPushButton* step = nullptr;     // CmdStepBtn
        QPushButton* stop = nullptr;     // CmdStopBtn
        QPushButton* cancel = nullptr;   // CmdCANCLEBtn
        QPlainTextEdit* script = nullptr;  // CmdStrText
        QLineEdit* repeat = nullptr;       // LianXuText
        QLabel* passes = nullptr;          // Label1
        // Hidden mirrors: ScriptLineCount, ScriptLineIndex, RepeatCount,
        // RemainingPasses, StepCounter (Label2, 3, 6, 7, 8).
        std::array<QLabel*, 5> mirrors{};
    };

    // RunMode values.
    static constexpr int16_t kLoaded = -1, kStarted = 1, kStepped = 3;
    // Step's wait before it sends its line.
    static constexpr int kStepPauseMs = 200;

    ScriptRun(const CommandLineProfile& profile, ScriptExchange& exchange, Controls controls,
              QObject* parent = nullptr);
    ~ScriptRun() override;

    // The window's load: RunMode -1, Start and Step enabled, the rest of the
    // run buttons disabled, the script box enabled.
    void load();

    // The buttons' clicks.
    void start();
    void resume();
    void step();
    void stop();
    void cancel();

    // Return: a pending line (of a run or after Step's pause) is dropped,
    // no timer stays armed, ScriptLineIndex goes back to 0 when a line was
    // pending. Nothing is shown.
    void abandon();

    // A line is armed (a run between its lines, or Step's pause).
    bool pending() const { return phase_ != Phase::Idle; }

    // The highlight of the script box: line k bold and blue (RGB 0000FF),
    // visible while the box is disabled and painted at once; -1 for none.
    void highlightLine(int k);
    void clearHighlight();
    int highlightedLine() const { return highlighted_; }

    // The script box's text with CR LF line ends, and a text into the box
    // (any line ends).
    QString scriptText() const;
    void setScriptText(const QString& text);

    int16_t runMode() const { return runMode_; }
    int32_t repeatCount() const { return repeatCount_; }
    int32_t remainingPasses() const { return remainingPasses_; }

private:
    enum class Phase { Idle, Running, StepPause };

    // Start / Resume: the click's checks and the buttons, then the first pass.
    bool beginClick(bool gateOnce);
    void beginPass(int32_t firstIndex);
    void armLine(int32_t index);
    void runLine();
    void endRun();
    void stepLine();
    void sendStepLine();
    void finishStep();

    // The frame of a line, or nullopt after the data-error box.
    std::optional<std::vector<uint8_t>> frameOf(const QString& line);
    bool readRepeat();
    void gateBox();
    void tidyScript();   // TextIfOkBtn_fun on the box
    QString boxText() const;   // the box as typed or loaded, lines ended by LF
    int32_t lineCount() const;
    QString line(int32_t index) const;
    int32_t passesShown() const;
    void showPasses(int32_t value);
    void showMirrors(bool all);
    void setButtons(bool start, bool resume, bool step, bool stop, bool cancel);
    void disarm();
    // Stop and Cancel: the second window's device gate, then ScriptRunState
    // (1 stop, 2 cancel); false when the gate refused.
    bool requestEnd(uint8_t runState);
    // Start, Step enabled, Resume, Stop, Cancel disabled, the box enabled.
    void showNoRun();

    const CommandLineProfile& profile_;
    ScriptExchange& exchange_;
    Controls c_;
    Phase phase_ = Phase::Idle;
    TimerId timer_ = 0;
    int32_t nextIndex_ = 0;
    std::vector<uint8_t> stepImage_;
    int32_t repeatCount_ = 0;
    int32_t remainingPasses_ = 0;
    int16_t runMode_ = kLoaded;
    int highlighted_ = -1;
    LineHighlighter* highlighter_;   // owned by the script box's document
};

} // namespace z60app::script
