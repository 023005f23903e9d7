#include "script/script_run.h"

#include "exchange/exchange.h"
#include "exchange/helpers.h"
#include "script/script_exchange.h"
#include "script/script_parse.h"
#include "script/script_state.h"
#include "widgets/line_highlighter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace z60app::script {

namespace {

const QString kCaution = QStringLiteral("Caution");

// The hidden mirrors' form: a blank before a number that is not negative.
QString mirrorText(int32_t v) { return (v >= 0 ? QStringLiteral(" ") : QString()) + QString::number(v); }

// The reader needs at least the 'C', the command and the parameter code.
constexpr size_t kFewestLineBytes = 3;
constexpr size_t kFrameOverhead = 5;   // F2, two length bytes, two CRC places

// The line being sent: bold and blue.
QTextCharFormat highlightFormat() {
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(0x00, 0x00, 0xFF));
    return f;
}

} // namespace

ScriptRun::ScriptRun(const CommandLineProfile& profile, ScriptExchange& exchange, Controls controls,
                     QObject* parent)
    : QObject(parent), profile_(profile), exchange_(exchange), c_(controls),
      highlighter_(new LineHighlighter(c_.script->document(), highlightFormat())) {}

ScriptRun::~ScriptRun() { disarm(); }

void ScriptRun::load() {
    runMode_ = kLoaded;
    setButtons(true, false, true, false, false);
    c_.script->setEnabled(true);
}

// ---------------------------------------------------------------- the box

// The box's text as it was typed or loaded, lines ended by LF. Not
// toPlainText: that also turns a no-break space (A0h) into a blank, which
// would start a pair in a script line.
QString ScriptRun::boxText() const {
    QString t = c_.script->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return t;
}

QString ScriptRun::scriptText() const {
    QString t = boxText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void ScriptRun::setScriptText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    highlighted_ = -1;
    highlighter_->setLine(-1);
    c_.script->setPlainText(t);
}

void ScriptRun::tidyScript() {
    // Only a box with an empty line can change.
    bool emptyLine = false;
    for (QTextBlock b = c_.script->document()->begin(); b.isValid() && !emptyLine; b = b.next())
        emptyLine = b.length() <= 1;
    if (!emptyLine) return;
    const QString now = scriptText();
    const QString tidy = TextIfOkBtn_fun(now);
    if (tidy != now) setScriptText(tidy);
}

// The box's lines are the document's blocks, the lines of boxText(), read
// one at a time without building the whole text.
int32_t ScriptRun::lineCount() const { return c_.script->document()->blockCount(); }

QString ScriptRun::line(int32_t index) const {
    if (index < 0 || index >= lineCount()) return QString();
    return c_.script->document()->findBlockByNumber(index).text();
}

void ScriptRun::highlightLine(int k) {
    const QTextBlock block = c_.script->document()->findBlockByNumber(k);
    if (!block.isValid()) {
        clearHighlight();
        return;
    }
    highlighter_->setLine(k);
    // The caret at the line's start keeps the line in view.
    c_.script->setTextCursor(QTextCursor(block));
    c_.script->ensureCursorVisible();
    highlighted_ = k;
    // Painted now: the exchange that follows runs no window events until
    // the reply is in.
    c_.script->repaint();
}

void ScriptRun::clearHighlight() {
    highlighter_->setLine(-1);
    highlighted_ = -1;
}

// ---------------------------------------------------------------- pieces

void ScriptRun::setButtons(bool start, bool resume, bool step, bool stop, bool cancel) {
    c_.start->setEnabled(start);
    c_.resume->setEnabled(resume);
    c_.step->setEnabled(step);
    c_.stop->setEnabled(stop);
    c_.cancel->setEnabled(cancel);
}

void ScriptRun::gateBox() { messageBox(profile_.gateText, profile_.gateTitle, Icon::Exclamation); }

bool ScriptRun::readRepeat() {
    const std::optional<int32_t> n = readRepeatCount(c_.repeat->text());
    if (!n || *n < 1) {
        messageBox(QStringLiteral("The Value should > 0"), kCaution, Icon::Exclamation);
        return false;
    }
    repeatCount_ = *n;
    return true;
}

int32_t ScriptRun::passesShown() const { return c_.passes->text().trimmed().toInt(); }

void ScriptRun::showPasses(int32_t value) { c_.passes->setText(QString::number(value)); }

void ScriptRun::showMirrors(bool all) {
    const ScriptState& s = scriptState();
    c_.mirrors[0]->setText(mirrorText(s.ScriptLineCount));
    c_.mirrors[1]->setText(mirrorText(s.ScriptLineIndex));
    if (!all) return;
    c_.mirrors[2]->setText(mirrorText(repeatCount_));
    c_.mirrors[3]->setText(mirrorText(remainingPasses_));
    c_.mirrors[4]->setText(mirrorText(s.ScriptStepCounter));
}

std::optional<std::vector<uint8_t>> ScriptRun::frameOf(const QString& text) {
    std::optional<std::vector<uint8_t>> image = ParseCommandText(trimBlanks(text));
    if (!image || image->size() < kFrameOverhead + kFewestLineBytes) {
        messageBox(QStringLiteral("Error:Please Check The Data Effective"), kCaution, Icon::Exclamation);
        return std::nullopt;
    }
    return image;
}

void ScriptRun::disarm() {
    if (timer_ != 0) clock().cancelTimer(timer_);
    timer_ = 0;
}

// ---------------------------------------------------------------- Start, Resume

bool ScriptRun::beginClick(bool gateOnce) {
    if (pending()) return false;
    if (gateOnce && !profile_.gatePerLine && !profile_.deviceConnected()) {
        gateBox();
        return false;
    }
    if (!readRepeat()) return false;
    setButtons(false, false, false, true, true);
    return true;
}

void ScriptRun::start() {
    if (!beginClick(true)) return;
    runMode_ = kStarted;
    tidyScript();
    showPasses(repeatCount_);
    remainingPasses_ = repeatCount_;
    scriptState().ScriptRunState = 0;
    beginPass(0);
}

void ScriptRun::resume() {
    if (!beginClick(true)) return;
    tidyScript();
    remainingPasses_ = passesShown();
    scriptState().ScriptRunState = 0;
    beginPass(scriptState().ScriptLineIndex);
}

void ScriptRun::beginPass(int32_t firstIndex) {
    scriptState().ScriptLineCount = lineCount();
    c_.script->setEnabled(false);
    armLine(firstIndex);
}

void ScriptRun::armLine(int32_t index) {
    nextIndex_ = index;
    phase_ = Phase::Running;
    disarm();
    timer_ = clock().singleShot(0, this, [this] {
        timer_ = 0;
        runLine();
    });
}

// One line of a Start or Resume run, in its own turn of the event loop.
void ScriptRun::runLine() {
    ScriptState& s = scriptState();
    const int32_t i = nextIndex_;
    // Past the line count of the pass (a Resume from beyond the script's end).
    if (i < 0 || i > s.ScriptLineCount) return endRun();
    if (profile_.gatePerLine && !profile_.deviceConnected()) {
        gateBox();
        return endRun();
    }
    s.ScriptLineIndex = i;
    showMirrors(false);
    clearHighlight();
    const QString text = line(i);
    c_.script->setEnabled(false);
    // A line that begins below '0' (a blank, '$', '#', '-', '/') ends the run.
    if (!text.isEmpty() && text.at(0).unicode() < u'0') return endRun();
    if (text.isEmpty()) {
        if (i == 0) return endRun();   // an empty script sends nothing
        // The pass is complete. A Resume from "0" ends with its pass.
        if (remainingPasses_ > 0) --remainingPasses_;
        showPasses(remainingPasses_);
        if (remainingPasses_ <= 0) return endRun();
        s.ScriptLineIndex = 0;
        return beginPass(0);
    }
    std::optional<std::vector<uint8_t>> image = frameOf(text);
    if (!image) return endRun();
    highlightLine(s.ScriptLineIndex);
    Reply reply;
    if (exchange_.execute(*image, reply) != 0) return endRun();
    armLine(i + 1);
}

void ScriptRun::endRun() {
    disarm();
    phase_ = Phase::Idle;
    ScriptState& s = scriptState();
    if (s.ScriptLineIndex > 0) clearHighlight();
    s.ScriptLineIndex = 0;
    setButtons(true, false, true, false, true);
    c_.script->setEnabled(true);
}

// ---------------------------------------------------------------- Step

void ScriptRun::step() {
    if (pending()) return;
    if (!profile_.deviceConnected()) {
        gateBox();
        return;
    }
    if (!readRepeat()) return;
    setButtons(false, false, true, true, true);
    runMode_ = kStepped;
    tidyScript();
    if (passesShown() == 0) showPasses(repeatCount_);
    remainingPasses_ = passesShown();
    stepLine();
}

void ScriptRun::stepLine() {
    ScriptState& s = scriptState();
    for (;;) {
        s.ScriptLineCount = lineCount();
        s.ScriptRunState = 0;
        c_.script->setEnabled(false);
        // A whole script stepped through lowers the passes shown.
        if (++s.ScriptStepCounter >= s.ScriptLineCount) {
            s.ScriptStepCounter = 0;
            showPasses(passesShown() - 1);
        }
        showMirrors(true);
        clearHighlight();
        const QString text = line(s.ScriptLineIndex);
        if (text.isEmpty()) {
            --remainingPasses_;
            // An empty line is never sent: past the last pass, or an empty script.
            if (passesShown() == 0 || remainingPasses_ == 0 || s.ScriptLineIndex <= 0) return finishStep();
            s.ScriptLineIndex = 0;
            continue;   // the same click runs line 0
        }
        // Step skips a line that begins below '0'.
        if (text.at(0).unicode() < u'0') return finishStep();
        std::optional<std::vector<uint8_t>> image = frameOf(text);
        if (!image) return finishStep();
        stepImage_ = std::move(*image);
        phase_ = Phase::StepPause;
        disarm();
        timer_ = clock().singleShot(kStepPauseMs, this, [this] {
            timer_ = 0;
            sendStepLine();
        });
        return;
    }
}

void ScriptRun::sendStepLine() {
    highlightLine(scriptState().ScriptLineIndex);
    Reply reply;
    if (exchange_.execute(stepImage_, reply) == 0 && reply.negative()) ShowNegativeReply(reply.at(3), reply.at(4));
    finishStep();
}

void ScriptRun::finishStep() {
    phase_ = Phase::Idle;
    ScriptState& s = scriptState();
    ++s.ScriptLineIndex;
    clearHighlight();
    if (s.ScriptLineIndex < s.ScriptLineCount) highlightLine(s.ScriptLineIndex);
    else s.ScriptLineIndex = 0;
    const bool idle = passesShown() == 0;
    setButtons(idle, !idle, true, !idle, true);
    c_.script->setEnabled(true);
}

// ---------------------------------------------------------------- Stop, Cancel, Return

bool ScriptRun::requestEnd(uint8_t runState) {
    if (profile_.gateStopCancel && !profile_.deviceConnected()) {
        gateBox();
        return false;
    }
    scriptState().ScriptRunState = runState;
    return true;
}

void ScriptRun::showNoRun() {
    setButtons(true, false, true, false, false);
    c_.script->setEnabled(true);
}

void ScriptRun::stop() {
    if (!requestEnd(1)) return;
    if (runMode_ == kStarted) {
        setButtons(false, true, true, true, true);
        showPasses(0);
    } else {
        showNoRun();
    }
}

void ScriptRun::cancel() {
    if (!requestEnd(2)) return;
    showNoRun();
    showPasses(0);
}

void ScriptRun::abandon() {
    if (!pending()) return;
    disarm();
    phase_ = Phase::Idle;
    stepImage_.clear();
    scriptState().ScriptLineIndex = 0;
}

} // namespace z60app::script
