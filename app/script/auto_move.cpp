#include "script/auto_move.h"

#include "exchange/exchange.h"
#include "exchange/helpers.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "widgets/named_controls.h"
#include "widgets/tab_order.h"
#include "widgets/text_fit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace z60app {

using automove::Outcome;
using automove::Step;

namespace {

constexpr int kCyclePauseMs = 100;    // before each cycle
constexpr int kStepPauseMs = 10;      // after the hold and after the retrieve
constexpr int kReleasePauseMs = 20;   // after the release or the clean-up
constexpr int kLogCycles = 32;        // the log is emptied after every 32nd counted cycle

const QString kCaution = QStringLiteral("Caution");

QLineEdit* box(const char* name, const QString& text, int digits) {
    auto* e = named(new QLineEdit(text), name);
    fitLineEditTo(*e, widestDigits(digits));
    return e;
}

QLabel* caption(const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

} // namespace

AutoMove::AutoMove(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("AutoMove"));
    keepTabOrderFromLayout(this);
    setWindowTitle(QStringLiteral("AutoMove"));
    // No minimise or maximise box; the close box stays, since the window has
    // no button of its own to leave it.
    setCloseOnlyFrame(*this);

    tabs_ = named(new QTabWidget, "SSTab1");
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SSTab1Page0"));
    tabs_->addTab(page, QStringLiteral("CPU AUTO TEST"));
    for (int i = 1; i <= 2; ++i) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        tabs_->addTab(empty, QString());
        // A blank tab says what it holds, and its place.
        tabs_->tabBar()->setAccessibleTabName(i, QStringLiteral("Empty page %1").arg(i + 1));
    }

    hold_ = named(new QCheckBox(QStringLiteral("Hold at front")), "Check1_0");
    hold_->setChecked(true);
    prompt_ = named(new QCheckBox(QStringLiteral("Prompt when error")), "Check1_1");
    count_ = box("Text1", QStringLiteral("100"), 10);
    holdMs_ = box("Text5", QStringLiteral("3000"), 10);
    start_ = commandButton(QStringLiteral("Start"), QStringLiteral("Command2_0"));
    stop_ = commandButton(QStringLiteral("Stop"), QStringLiteral("Command2_1"));
    tested_ = box("Text2_0", QString(), 10);
    errors_ = box("Text2_1", QString(), 10);
    rate_ = box("Text2_2", QString(), 18);
    for (QLineEdit* e : {tested_, errors_, rate_}) e->setReadOnly(true);

    auto* grid = new QGridLayout(page);
    grid->addWidget(hold_, 0, 0, 1, 3);
    grid->addWidget(prompt_, 1, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("Test counts："), count_), 2, 0);
    grid->addWidget(count_, 2, 1);
    grid->addWidget(caption(QStringLiteral("frequency:"), holdMs_), 3, 0);
    grid->addWidget(holdMs_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms")), 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("Tested counts："), tested_), 5, 0);
    grid->addWidget(tested_, 5, 1);
    grid->addWidget(caption(QStringLiteral("Error counts："), errors_), 6, 0);
    grid->addWidget(errors_, 6, 1);
    grid->addWidget(caption(QStringLiteral("Error rate："), rate_), 7, 0);
    grid->addWidget(rate_, 7, 1, 1, 2);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(3, 1);

    // The log: newest record first, both scroll bars, lines never wrapped.
    log_ = named(new QPlainTextEdit, "Text3");
    log_->setDocument(newLogPage());
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setMinimumSize(420, 360);
    // Tab goes on to the next control, as from any box of the window; it
    // puts no tab character into the log.
    log_->setTabChangesFocus(true);
    clear_ = commandButton(QStringLiteral("Clear"), QStringLiteral("Command1"));
    auto* note = named(new QLabel(QStringLiteral("If Communication command record lines>500,then Clear")), "Label1");
    nameByLabel(note, {log_});  // the log is announced by the note beside it
    auto* right = new QVBoxLayout;
    right->addWidget(log_, 1);
    auto* under = new QHBoxLayout;
    under->addWidget(note, 1);
    under->addWidget(clear_);
    right->addLayout(under);

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(tabs_);
    outer->addLayout(right, 1);

    connect(start_, &QPushButton::clicked, this, &AutoMove::startTest);
    connect(stop_, &QPushButton::clicked, this, &AutoMove::stopTest);
    connect(clear_, &QPushButton::clicked, this, &AutoMove::clearLog);
    connect(prompt_, &QCheckBox::toggled, this, [this](bool ticked) { promptOnError_ = ticked; });
}

QString AutoMove::logText() const {
    QString t = log_->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// ---------------------------------------------------------------- handlers

void AutoMove::startTest() {
    if (running_) return;
    start_->setEnabled(false);
    logCycleCount_ = 0;
    testedCount_ = 0;
    errorCount_ = 0;
    stopRequested_ = false;
    const auto target = automove::testTarget(count_->text());
    if (!target) {
        messageBox(QStringLiteral("Test counts ERR"), kCaution, Icon::Exclamation);
        start_->setEnabled(true);
        return;
    }
    testTarget_ = *target;
    if (!automove::wholeNumber(holdMs_->text())) {
        messageBox(QStringLiteral("frequency ERR"), kCaution, Icon::Exclamation);
        start_->setEnabled(true);
        return;
    }
    if (!initializeForAutoMove()) {
        messageBox(QStringLiteral("INITIALIZE ERROR"), QStringLiteral("TESTZ60QB11_EN"), Icon::None, Buttons::Ok);
        start_->setEnabled(true);
        return;
    }
    running_ = true;
    runAutoMoveTest();
    running_ = false;
    start_->setEnabled(true);
    finishRun();
}

void AutoMove::stopTest() { stopRequested_ = true; }

void AutoMove::clearLog() {
    if (recordCopy_.target() == log_->document()) recordCopy_.stop();
    log_->clear();
}

// A page of the log: plain text, no undo (the log would otherwise be kept twice).
QTextDocument* AutoMove::newLogPage() {
    auto* page = new QTextDocument(this);
    page->setDocumentLayout(new QPlainTextDocumentLayout(page));
    page->setUndoRedoEnabled(false);
    return page;
}

// After every 32nd cycle. A page holding the live copy of the record is set
// aside rather than emptied, so the next step need not copy the record again.
void AutoMove::emptyLog() {
    if (!parked_ && recordCopy_.following() && recordCopy_.target() == log_->document()) {
        parked_ = log_->document();
        log_->setDocument(newLogPage());
        return;
    }
    clearLog();
}

void AutoMove::closeEvent(QCloseEvent* e) {
    if (running_) {
        closeAsked_ = true;
        stopRequested_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void AutoMove::reject() {
    if (running_) {
        closeAsked_ = true;
        stopRequested_ = true;
        return;
    }
    QDialog::reject();
}

void AutoMove::finishRun() {
    if (!closeAsked_) return;
    closeAsked_ = false;
    reject();
}

// ---------------------------------------------------------------- the run

// The initialize goes straight to the exchange: the record is not emptied,
// nothing is logged and a negative reply shows no text.
bool AutoMove::initializeForAutoMove() {
    if (!ctx_.gate()) return false;
    std::vector<uint8_t> image = automove::initializeFrame();
    Reply reply;
    const int rc = ctx_.exchange(image, reply);
    return automove::judge(rc, reply) == Outcome::Positive;
}

bool AutoMove::waitMsOrStop(int ms) {
    clock().pause(ms, &stopRequested_);
    return stopRequested_;
}

AutoMove::Stepped AutoMove::step(Step s, Judged judged) {
    const auto failsCycle = [judged](Outcome o) {
        switch (judged) {
        case Judged::Every: return o != Outcome::Positive;
        case Judged::NoReplyOnly: return o == Outcome::NoReply || o == Outcome::Gated;
        case Judged::Nothing: return false;
        }
        return true;
    };
    if (!ctx_.gate()) return {Outcome::Gated, failsCycle(Outcome::Gated)};
    ctx_.clearRecordUnlessKept();
    std::vector<uint8_t> image = automove::stepFrame(s);
    Reply reply;
    const int rc = ctx_.exchange(image, reply);
    const Outcome outcome = automove::judge(rc, reply);
    const bool failed = failsCycle(outcome);
    if (failed && !cycleFailed_) {
        cycleFailed_ = true;
        if (promptOnError_) showStepFailure(outcome, reply);
    }
    logStep();
    return {outcome, failed};
}

// Why the cycle failed: the negative reply's text; the communication-error
// text for no reply, and for a reply that has no text of its own (neither
// 'P' nor 'N', or an unknown code), so that a run ended by a failure always
// says why. A connection lost in the exchange is told by the gate of the
// next step instead.
void AutoMove::showStepFailure(Outcome outcome, const Reply& reply) {
    if (outcome == Outcome::NoReply && !ctx_.connected()) return;
    const QString code = QString(QChar(char16_t(reply.at(3)))) + QChar(char16_t(reply.at(4)));
    if (outcome == Outcome::Refused && reply.negative() && !negativeReplyText(trimBlanks(code)).isNull())
        ctx_.showNegative(reply);
    else
        ShowCommunicationError(ctx_.family());
}

// The log after a step: the step's record on top and a line end at the
// bottom; the rest of the log stays as it is. With "Record Data" ticked the
// record on top is the whole record so far, and the copy of it already at
// the top (kept equal to the record) stands for it: each earlier copy would
// be a prefix of this one, so only the line end is added.
void AutoMove::logStep() {
    if (parked_) {
        QTextDocument* page = log_->document();
        if (recordCopy_.following() && recordCopy_.target() == parked_ && page->isEmpty()) {
            // The set-aside copy comes back without the line ends below it.
            QTextCursor tail(parked_);
            tail.setPosition(int(recordCopy_.length()));
            tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            tail.removeSelectedText();
            log_->setDocument(parked_);
            delete page;
        } else {
            if (recordCopy_.target() == parked_) recordCopy_.stop();
            delete parked_;
        }
        parked_ = nullptr;
    }
    QTextDocument* page = log_->document();
    if (!recordCopy_.following() || recordCopy_.target() != page) {
        if (QTextDocument* record = ctx_.recordDocument())
            recordCopy_.start(record, page);
        else
            prependLog(ctx_.recordText());
    }
    QTextCursor c(page);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
}

// The entry goes on top; the rest of the log stays as it is, so an entry
// costs the same however long the log.
void AutoMove::prependLog(const QString& entry) {
    QString top = entry;
    top.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor c(log_->document());
    c.movePosition(QTextCursor::Start);
    c.insertText(top);
}

AutoMove::Cycle AutoMove::cardSteps() {
    // How a card step that failed its cycle ends the card steps: a refusal
    // leaves the rest of the cycle out, a missing reply goes to the clean-up.
    const auto ended = [](Outcome o) {
        if (o == Outcome::Gated) return Cycle::Disconnected;
        return o == Outcome::NoReply ? Cycle::Failed : Cycle::Refused;
    };

    // The eject only brings the card to the front for the hold: its refusal
    // (no card inside, one still outside the gate) is not looked at.
    const bool ejectSent = hold_->isChecked();
    if (ejectSent)
        if (const Stepped e = step(Step::Eject, Judged::NoReplyOnly); e.failed) return ended(e.outcome);
    Delay(automove::wholeNumber(holdMs_->text()).value_or(0));  // blocks: no window events
    if (waitMsOrStop(kStepPauseMs)) return Cycle::Stopped;
    // After an eject a refused retrieve is a card jam. In a cycle that sent
    // none, the card is already inside (taken in by an earlier cycle) and the
    // refusal says only that: the card steps follow all the same.
    if (const Stepped r = step(Step::Retrieve, ejectSent ? Judged::Every : Judged::NoReplyOnly); r.failed)
        return ended(r.outcome);
    if (waitMsOrStop(kStepPauseMs)) return Cycle::Stopped;
    if (const Stepped m = step(Step::MoveToIcContact); m.failed) return ended(m.outcome);
    // The card at the contacts: a failed reset or APDU goes to the clean-up.
    for (Step s : {Step::ColdResetIso, Step::GetChallenge})
        if (const Stepped c = step(s); c.failed) return c.outcome == Outcome::Gated ? Cycle::Disconnected : Cycle::Failed;
    for (Step s : {Step::DeactivateCpu, Step::ReleaseIcContact})
        if (const Stepped c = step(s); c.failed) return ended(c.outcome);
    return waitMsOrStop(kReleasePauseMs) ? Cycle::Stopped : Cycle::Passed;
}

// Every step of a cycle must pass for the cycle to pass: a cycle in which
// a step is refused or unanswered is an error, so a jammed reader or
// contacts that stay engaged show as errors, not as passed cycles. Only the
// eject's refusal, and the retrieve's in a cycle that sent no eject, say
// nothing of the reader's health and are not looked at.
void AutoMove::runAutoMoveTest() {
    promptOnError_ = prompt_->isChecked();
    for (;;) {
        if (waitMsOrStop(kCyclePauseMs)) return;
        cycleFailed_ = false;
        Cycle cycle = cardSteps();
        if (cycle == Cycle::Stopped) return;   // a cycle cut short is not counted
        if (cycle == Cycle::Failed) {
            // The clean-up; its replies are not looked at, but its gate is.
            for (Step s : {Step::DeactivateCpu, Step::ReleaseIcContact}) {
                if (step(s, Judged::Nothing).outcome == Outcome::Gated) {
                    cycle = Cycle::Disconnected;
                    break;
                }
            }
        }
        if (cycle != Cycle::Passed) ++errorCount_;
        // The connection gone (the gate has said so once), or the first
        // failed cycle under "Prompt when error" (its step has said why):
        // the run ends with that cycle counted and shown; nothing more is sent.
        if (cycle == Cycle::Disconnected || (cycle != Cycle::Passed && promptOnError_)) {
            stopRequested_ = true;
            countCycle();
            return;
        }
        if (cycle == Cycle::Failed && waitMsOrStop(kReleasePauseMs)) return;
        countCycle();
        if (testedCount_ >= testTarget_) stopRequested_ = true;
    }
}

void AutoMove::countCycle() {
    if (++logCycleCount_ >= kLogCycles) {
        logCycleCount_ = 0;
        emptyLog();
    }
    ++testedCount_;
    tested_->setText(QString::number(testedCount_));
    errors_->setText(QString::number(errorCount_));
    rate_->setText(automove::errorRateText(errorCount_, testedCount_));
}

void openAutoMove(FormContext& ctx, QWidget* parent) {
    AutoMove dialog(ctx, parent);
    runModal(dialog);
}

} // namespace z60app
