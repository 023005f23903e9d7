/*
 * Runs the magnetic auto test: READ or WRITE validates the input, locks the controls, permits card
 * entry and arms a status poll, and each poll reply decides the next step. A status of '2' starts
 * a read cycle (read, then evaluate) or a write cycle (track writes, then result query), and every
 * cycle ends by counting and ejecting the card before polling again. A status of '1', when the
 * test ejected the card and stop-at-front is off, retrieves the card. STOP or any failing step
 * cancels the armed timer, prohibits card entry and unlocks the controls. Steps share the global
 * MagneticState flags, where -1 means set and 0 means clear.
 */
#include "magnetic/magnetic_auto_test.h"

#include "exchange/exchange.h"
#include "magnetic/magnetic_read_panel.h"
#include "magnetic/magnetic_state.h"
#include "magnetic/magnetic_write_panel.h"
#include "magnetic/track_entry.h"
#include "magnetic/track_reply.h"
#include "magnetic/write_result.h"
#include "widgets/key_filter.h"
#include "widgets/named_controls.h"
#include "widgets/text_fit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace z60app {

namespace {
// A poll waits 100 ms. Read, evaluate and write steps wait 1 ms, so each one starts from its own
// timer callback and not inside the step that armed it.
constexpr int kPollMs = 100;
constexpr int kStepMs = 1;
constexpr int kEntryWaitMs = 200;    // after C : 2, before C : 1, after C 0 4
constexpr int kCycleWaitMs = 200;    // before a cycle or a retrieve
constexpr int kTrackWaitMs = 200;    // after each track write
constexpr int kEjectWaitMs = 500;    // after a write cycle's count

const QString kCaution = QStringLiteral("Caution");

} // namespace

// The QObject parent is the frame, so the controller lives as long as the frame. profile_ refers
// to a function-local static in magneticAutoTestProfile, so the reference stays valid.
MagneticAutoTest::MagneticAutoTest(FormContext& ctx, MagneticWritePanel& write, QGroupBox* frame,
                                   QPushButton* openLog)
    : QObject(frame), ctx_(ctx), write_(write), panel_(write.readPanel()),
      profile_(magneticAutoTestProfile(ctx.family())),
      openLog_(openLog) {
    setObjectName(QStringLiteral("MagneticAutoTest"));
    auto* grid = new QGridLayout(frame);

    // Starts at 10 cycles. The box is sized for ten digits, and continueStart parses it.
    countBox_ = named(new QLineEdit(QStringLiteral("10"), frame), "LianXuText");
    fitLineEditTo(*countBox_, widestDigits(10));
    // Typed digits only; Delete, Tab and paste act as in any box.
    installKeyFilter(countBox_, keepOnly([](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }));
    // Checked by default. While checked, ejectCard sends its three data bytes and poll never
    // retrieves the card.
    stopAtFront_ = named(new QCheckBox(profile_.stopAtFront, frame), "LianXuChika");
    stopAtFront_->setChecked(true);
    auto* row0 = new QHBoxLayout;
    row0->addWidget(countBox_);
    // Only profiles with hasWaitBox build the wait box. Otherwise waitBox_ stays nullptr, and both
    // poll and startRead check for that.
    if (profile_.hasWaitBox) {
        waitBox_ = named(new QLineEdit(QStringLiteral("3000"), frame), "Text5");
        fitLineEditTo(*waitBox_, widestDigits(6));
        auto* before = new QLabel(QStringLiteral("frequency:"), frame);
        before->setBuddy(waitBox_);
        row0->addWidget(before);
        row0->addWidget(waitBox_);
        row0->addWidget(new QLabel(QStringLiteral("ms"), frame));
    }
    row0->addWidget(stopAtFront_);
    row0->addStretch(1);
    grid->addLayout(row0, 0, 0, 1, 4);

    readButton_ = named(new QPushButton(profile_.readButton, frame), "RCommandRead");
    writeButton_ = named(new QPushButton(profile_.writeButton, frame), "RCommandWrite");
    stopButton_ = named(new QPushButton(profile_.stopButton, frame), "RsCommand");
    // STOP stays disabled until continueStart has locked READ and WRITE.
    stopButton_->setEnabled(false);
    grid->addWidget(readButton_, 1, 0);
    grid->addWidget(writeButton_, 1, 1);
    grid->addWidget(stopButton_, 1, 2);
    // openLog_ may be nullptr, so every use of it is checked.
    if (openLog_) grid->addWidget(openLog_, 1, 3);

    // Captures grid and frame by reference. That is only safe because the lambda runs inside this
    // constructor.
    auto counter = [&](const QString& caption, const char* name, int column) {
        auto* c = new QLabel(caption, frame);
        auto* value = named(new QLabel(QStringLiteral("0"), frame), name);
        fixLabelWidthTo(*value, widestDigits(10));
        c->setBuddy(value);
        auto* box = new QHBoxLayout;
        box->addWidget(c);
        box->addWidget(value);
        grid->addLayout(box, 2, column);
        return value;
    };
    readNum_ = counter(profile_.readTimes, "ReadNumLabel", 0);
    errNum_ = counter(profile_.errorTimes, "ErrNumLabel", 1);
    rate_ = counter(profile_.errorRate, "Rate", 2);
    grid->addWidget(new QLabel(QStringLiteral("%"), frame), 2, 3);

    // The log path label exists only when the profile keeps a log.
    if (profile_.keepsLog) {
        logPath_ = named(new QLabel(logPath(), frame), "AutoTestLogPath");
        logPath_->setWordWrap(true);
        logPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(logPath_, 3, 0, 1, 4);
    }

    connect(readButton_, &QPushButton::clicked, this, &MagneticAutoTest::startRead);
    connect(writeButton_, &QPushButton::clicked, this, &MagneticAutoTest::startWrite);
    connect(stopButton_, &QPushButton::clicked, this, &MagneticAutoTest::stop);
}

// Cancels any pending step timer, so no step is left armed once the controller is gone.
MagneticAutoTest::~MagneticAutoTest() { disarm(); }

QString MagneticAutoTest::logPath() const { return AutoTestLog::pathIn(programFolder()); }

// ---------------------------------------------------------------- timers

void MagneticAutoTest::arm(Step step, int ms) {
    // Disarming first keeps at most one step timer armed. Arming again replaces the pending step.
    disarm();
    armed_ = clock().singleShot(ms, this, [this, step] {
        // Cleared before fire, so a step that calls arm or disarm never cancels an id that has
        // already fired.
        armed_ = 0;
        fire(step);
    });
}

void MagneticAutoTest::disarm() {
    if (armed_) clock().cancelTimer(armed_);
    armed_ = 0;
}

void MagneticAutoTest::fire(Step step) {
    switch (step) {
    case Step::Poll: poll(); break;
    case Step::Read: readStep(); break;
    case Step::Evaluate: evaluateStep(); break;
    case Step::Write: writeStep(); break;
    }
}

// ---------------------------------------------------------------- helpers

void MagneticAutoTest::setCounterCaptions() {
    readNum_->setText(counters_.readNumText());
    errNum_->setText(counters_.errNumText());
    rate_->setText(counters_.rateText());
}

void MagneticAutoTest::setLengthsVisible(bool visible) {
    for (int t = 1; t <= 3; ++t) panel_.lengthLabel(t)->setVisible(visible);
}

void MagneticAutoTest::selectAscii() {
    panel_.asciiOption()->setChecked(true);
    panel_.selectAsciiMode();
}

std::array<bool, 3> MagneticAutoTest::tickedTracks() const {
    std::array<bool, 3> on{};
    // Tracks 1 to 3 map to indexes 0 to 2. A partially checked box counts as off.
    for (int t = 1; t <= 3; ++t) on[size_t(t - 1)] = panel_.trackCheck(t)->checkState() == Qt::Checked;
    return on;
}

// Builds the frame image from the command and parameter bytes plus data, then hands it to the
// window's exchange. A return code of 0 means the exchange succeeded.
int MagneticAutoTest::send(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data, Reply& reply) {
    std::vector<uint8_t> image = buildFrameImage(cm, pm, data);
    return ctx_.exchange(image, reply);
}

bool MagneticAutoTest::failed(int rc, const Reply& reply) const {
    // A non-zero code always fails. An empty body also fails, but only when the profile sets
    // emptyReplyFails.
    return rc != 0 || (profile_.emptyReplyFails && reply.body.empty());
}

void MagneticAutoTest::communicationErrorBox() { ShowCommunicationError(ctx_.family()); }

void MagneticAutoTest::log(const QString& line) {
    if (!log_.isOpen()) return;
    if (log_.writeLine(line)) return;
    // A failing log ends the test: one box, then STOP.
    const QString error = log_.errorText();
    log_.close();
    // Closing the log makes later log calls return at the isOpen check. logFailed_ keeps the box
    // to one per test.
    if (logFailed_) return;
    logFailed_ = true;
    messageBox(QStringLiteral("Cannot write the log file\r\n") + logPath() + QStringLiteral("\r\n") + error, kCaution,
               Icon::Exclamation);
    // If the failure happened inside stop's own logging, this call returns at the stopping_ guard.
    stop();
}

// ---------------------------------------------------------------- start and STOP

void MagneticAutoTest::startRead() {
    if (!ctx_.gate()) return;
    // The wait box is checked before any state changes, so a bad value leaves everything as it
    // was.
    if (profile_.hasWaitBox && !isWaitNumber(waitBox_->text())) {
        messageBox(QStringLiteral("the value is Error"), kCaution, Icon::Exclamation);
        return;
    }
    write_.resetTrackColours();
    panel_.resetTrackStatistics();
    MagneticState& s = magneticState();
    // Marks a read test. The flags use -1 for true, and poll and evaluateStep compare against that
    // value.
    s.AutoTestIsWrite = 0;
    s.LastMagOpWrite = 0;
    s.LastMagOpRead = -1;
    setLengthsVisible(true);
    continueStart(true);
}

void MagneticAutoTest::startWrite() {
    if (!ctx_.gate()) return;
    write_.resetTrackColours();
    // Only the track colours change before the operator confirms. Answering No leaves the
    // statistics untouched.
    if (messageBox(QStringLiteral("Do you really Write the Mag-Card?"), QStringLiteral("Prompt"), Icon::None,
                   Buttons::YesNoNoDefault) != Answer::Yes)
        return;
    panel_.resetTrackStatistics();
    // CheckDataOkforWrite: the statistics turn to write results whatever the outcome.
    panel_.statistics().beginWrite();
    setLengthsVisible(false);
    const TrackEntries entries = write_.trackEntries();
    const WriteCheck check = CheckDataOkforWrite(entries, write_.mode());
    // On a failed check, a cutTrack of 1 to 3 trims that track box to its first cutTo characters.
    // The message is then shown and the test does not start.
    if (!check.ok) {
        if (check.cutTrack >= 1 && check.cutTrack <= 3)
            panel_.trackBox(check.cutTrack)->setText(entries[size_t(check.cutTrack - 1)].text.left(check.cutTo));
        messageBox(check.message, QString::fromLatin1(kCautionTitle), Icon::Exclamation);
        return;
    }
    MagneticState& s = magneticState();
    s.AutoTestIsWrite = -1;
    s.LastMagOpWrite = -1;
    s.LastMagOpRead = 0;
    continueStart(false);
}

void MagneticAutoTest::continueStart(bool read) {
    // The count box is disabled first and re-enabled on each early return. A failed start
    // therefore leaves it editable.
    countBox_->setEnabled(false);
    counters_.reset();
    setCounterCaptions();
    // An empty result means the count did not parse as a positive number.
    const auto count = parseCycleCount(countBox_->text());
    if (!count) {
        countBox_->setEnabled(true);
        messageBox(QStringLiteral("The Value should > 0"), kCaution, Icon::Exclamation);
        return;
    }
    count_ = *count;
    // The log opens only for profiles that keep one. A failure here aborts before any control is
    // locked.
    if (profile_.keepsLog && !log_.open(logPath())) {
        countBox_->setEnabled(true);
        messageBox(QStringLiteral("Cannot create the log file\r\n") + logPath() + QStringLiteral("\r\n") +
                       log_.errorText(),
                   kCaution, Icon::Exclamation);
        return;
    }
    // Each test starts with no log failure shown and an empty status book.
    logFailed_ = false;
    book_.reset();
    panel_.stopDisplayTimers();

    if (PanelLock* lock = ctx_.panelLock()) lock->CloseButtnFun();
    readButton_->setEnabled(false);
    writeButton_->setEnabled(false);
    if (openLog_) openLog_->setEnabled(false);
    stopAtFront_->setEnabled(false);
    stopButton_->setEnabled(true);

    MagneticState& s = magneticState();
    s.AutoTestCardEjected = 0;
    running_ = true;
    selectAscii();
    // Only read tests on profiles with initializesBeforeRead send the reader setup first, then
    // wait 200 ms.
    if (read && profile_.initializesBeforeRead) {
        initReaderForAutoTest();
        clock().delayMs(kEntryWaitMs);
    }
    // The flag is cleared, then set to -1 by permitMagCardOnly on a positive reply. The first poll
    // is armed only if entry was enabled and no stop ran. Otherwise nothing is armed, and the test
    // waits for STOP.
    s.AutoTestEntryEnabled = 0;
    permitMagCardOnly();
    clock().delayMs(kEntryWaitMs);
    if (s.AutoTestEntryEnabled == -1 && running_) arm(Step::Poll, kPollMs);
}

void MagneticAutoTest::stop() {
    // The guard blocks re-entry, for example from a failing log write while the status book's last
    // lines are logged.
    if (stopping_) return;
    stopping_ = true;
    disarm();
    if (log_.isOpen())
        for (const QString& line : book_.onStop()) log(line);
    // Card entry is prohibited only if it was permitted. The exchange is skipped when the program
    // ends without a connection, so no gate box appears.
    if (magneticState().AutoTestEntryEnabled == -1 && !(ending_ && !ctx_.connected())) {
        clock().delayMs(kEntryWaitMs);
        prohibitCardEntry();
    }
    if (profile_.showsLengthsAtStop) setLengthsVisible(true);
    log_.close();

    readButton_->setEnabled(true);
    writeButton_->setEnabled(true);
    stopAtFront_->setEnabled(true);
    stopButton_->setEnabled(false);
    if (PanelLock* lock = ctx_.panelLock()) lock->OpenButtnFun();
    if (openLog_) openLog_->setEnabled(true);
    // running_ is cleared only after the controls are restored.
    running_ = false;
    write_.resetTrackColours();
    countBox_->setEnabled(true);
    stopping_ = false;
}

void MagneticAutoTest::endWithProgram() {
    // Does nothing when no test runs or STOP is already in progress. ending_ is set only for the
    // length of this stop call.
    if (!running_ || stopping_) return;
    ending_ = true;
    stop();
    ending_ = false;
}

// ---------------------------------------------------------------- card entry

void MagneticAutoTest::initReaderForAutoTest() {
    if (!ctx_.gate()) return;
    Reply reply;
    // The setup digits are sent as they stand with command '0' and parameter '4'.
    const std::vector<uint8_t> digits = {'3', '2', '4', '0', '0', '3', '0', '1', '0', '0', '1'};
    // Only a negative reply is shown. A failed exchange is ignored, and the start goes on.
    if (send('0', '4', digits, reply) == 0 && reply.negative()) ctx_.showNegative(reply);
}

void MagneticAutoTest::permitMagCardOnly() {
    // The main window's exchange refuses by itself without a connection.
    if (ctx_.isUsb() && !ctx_.gate()) return;
    Reply reply;
    const int rc = send(':', '2', {}, reply);
    if (failed(rc, reply)) {
        stop();
        return;
    }
    // A reply that is neither positive nor negative leaves the entry flag unchanged.
    if (reply.positive()) {
        magneticState().AutoTestEntryEnabled = -1;
    } else if (reply.negative()) {
        magneticState().AutoTestEntryEnabled = 0;
        ctx_.showNegative(reply);
        stop();
    }
}

void MagneticAutoTest::prohibitCardEntry() {
    if (!ctx_.gate()) return;
    Reply reply;
    const int rc = send(':', '1', {}, reply);
    if (failed(rc, reply)) {
        if (profile_.communicationErrorBox) communicationErrorBox();
        return;
    }
    // Only profiles with clearsEntryOnProhibit clear the flag, which the next stop would otherwise
    // still see as set.
    if (profile_.clearsEntryOnProhibit) magneticState().AutoTestEntryEnabled = 0;
}

// ---------------------------------------------------------------- status poll

void MagneticAutoTest::poll() {
    // Checked first, so the poll after the last counted cycle ends the test.
    if (countReached()) {
        stop();
        return;
    }
    // Without a connection: one gate box, and the test waits for STOP.
    if (!ctx_.gate()) return;
    Reply reply;
    const int rc = send('1', '1', {}, reply);
    // On a failed status query, profiles with stopsOnFailedPoll end the test. Others log a blank
    // line and poll again if still running.
    if (rc != 0) {
        if (profile_.stopsOnFailedPoll) {
            stop();
            return;
        }
        log(QStringLiteral("\r\n"));
        if (running_) arm(Step::Poll, kPollMs);
        return;
    }
    // The own HID transport polls again after a reply of length 0; on the
    // library's road such a reply is counted below with status byte 0.
    if (profile_.emptyReplyFails && reply.body.empty()) {
        arm(Step::Poll, kPollMs);
        return;
    }
    if (reply.negative() && profile_.showsNegativePoll) {
        ctx_.showNegative(reply);
        arm(Step::Poll, kPollMs);
        return;
    }
    // The status byte is reply byte 4. It is always passed to the status book, even when the reply
    // is negative.
    const uint8_t status = reply.at(4);
    if (profile_.keepsLog)
        for (const QString& line : book_.onStatus(status)) log(line);
    if (!running_) return;   // a failing log write ran STOP
    // Only a positive reply with status '1' or '2' goes further. Any other reply or status polls
    // again.
    if (!reply.positive() || (status != '1' && status != '2')) {
        arm(Step::Poll, kPollMs);
        return;
    }
    // Status '2' starts a cycle. It is a write cycle when AutoTestIsWrite is set, otherwise a read
    // cycle.
    if (status == '2') {
        // A sameCount of 1 logs an empty line. That write may fail and run STOP, hence the
        // running_ check after it.
        if (book_.sameCount() == 1) log(QString());
        if (!running_) return;
        clock().delayMs(kCycleWaitMs);
        if (magneticState().AutoTestIsWrite != 0) {
            arm(Step::Write, kStepMs);
            return;
        }
        write_.clearTrackBoxes();
        if (waitBox_) {
            const auto wait = leadingWaitMs(waitBox_->text());
            if (!wait) {   // beyond 32 bits: the failed-poll path
                log(QStringLiteral("\r\n"));
                if (running_) arm(Step::Poll, kPollMs);
                return;
            }
            // With "3000" in the wait box, the read starts after a 3000 ms pause. A wait of 0
            // skips the pause.
            if (*wait > 0) clock().delayMs(*wait);
        }
        arm(Step::Read, kStepMs);
        return;
    }
    // status '1': a card the test ejected waits at the front.
    if (!stopAtFront_->isChecked() && magneticState().AutoTestCardEjected == -1) {
        if (book_.sameCount() == 1) log(QString());
        if (!running_) return;
        clock().delayMs(kCycleWaitMs);
        retrieveCard();
        return;
    }
    arm(Step::Poll, kPollMs);
}

// ---------------------------------------------------------------- read cycle

void MagneticAutoTest::readStep() {
    // Returns without arming anything, so the test stays running until STOP.
    if (!ctx_.gate()) return;   // the test waits for STOP
    for (int t = 1; t <= 3; ++t) panel_.statistics().setLengthCaption(t, profile_.readStepLengthCaption);
    panel_.selectAsciiMode();   // the ASCII handler; the option shown stays as the operator left it
    MagneticState& s = magneticState();
    s.AutoTestReadError = 0;
    const auto on = tickedTracks();
    // Derives the track selector from the three ticked boxes, with the previous selector passed as
    // the fallback. The selector is sent as the parameter byte of the 'V' read command.
    s.TrackSelect = trackSelector(on[0], on[1], on[2], s.TrackSelect);
    s.AsciiReplyValid = 0;
    Reply reply;
    const int rc = send('V', s.TrackSelect, {}, reply);
    // A reply longer than the profile's buffer (257 or 1025 bytes) counts as a data error and ends
    // the test.
    const bool tooLong = rc == 0 && reply.len() > profile_.replyBufferBytes;
    if (failed(rc, reply) || tooLong) {
        if (tooLong) ctx_.showDataError();
        log(QStringLiteral("\r\n"));
        stop();
        return;
    }
    s.AsciiReadReply = reply.body;
    s.AsciiReadReplyLen = int16_t(reply.len());
    if (reply.positive()) {
        s.AsciiReplyValid = -1;
    } else if (reply.negative()) {
        // A negative reply of exactly 7 bytes is shown and stops the test. A negative reply of any
        // other length is kept and still marked valid.
        if (reply.len() == 7) {
            ctx_.showNegative(reply);
            stop();
            return;
        }
        s.AsciiReplyValid = -1;   // results per track
    }
    write_.clearTrackBoxes();
    arm(Step::Evaluate, kStepMs);
}

void MagneticAutoTest::evaluateStep() {
    panel_.stopCharacterDisplay();
    panel_.showAsciiRead();
    // The display calls can end the test, so running_ is checked after them.
    if (!running_) return;
    const MagneticState& s = magneticState();
    const auto on = tickedTracks();
    const bool results = readCycleHasResults(s.AsciiReplyValid == -1, s.AsciiReadReply, s.AsciiReadReplyLen,
                                             z60app::tickedTracks(on[0], on[1], on[2]));
    // The cycle counts as a read error when the read error flag is -1 or when the reply gives no
    // results for the ticked tracks.
    countCycle(s.AutoTestReadError == -1 || !results, false);
    // The USB profile waits 200 ms here, while the RS-232 profile ejects at once.
    if (profile_.evaluateWaitMs > 0) clock().delayMs(profile_.evaluateWaitMs);
    ejectCard();
}

void MagneticAutoTest::countCycle(bool isError, bool writeTest) {
    counters_.count(isError, writeTest);
    setCounterCaptions();
}

// ---------------------------------------------------------------- write cycle

void MagneticAutoTest::writeStep() {
    panel_.selectAsciiMode();   // the ASCII handler; the option shown stays as the operator left it
    write_.clearReturnLabels();
    const auto on = tickedTracks();
    for (int t = 1; t <= 3; ++t) {
        // An empty box on a ticked track shows a message and arms nothing, so the test stays
        // running until STOP.
        if (on[size_t(t - 1)] && panel_.trackBox(t)->text().isEmpty()) {
            messageBox(QString::fromLatin1(kPleaseInputData), QString::fromLatin1(kCautionTitle), Icon::Exclamation);
            return;   // the test waits for STOP
        }
    }
    ctx_.clearRecordUnlessKept();
    // Cleared each cycle, so queryWriteResult only sees this cycle's writes.
    ownWrites_ = {};
    for (int t = 1; t <= 3; ++t) {
        if (on[size_t(t - 1)] && !writeTrack(t)) return;   // the write ran STOP: nothing more is sent
        // The 200 ms wait runs for unticked tracks too, so every write cycle waits 600 ms in this
        // loop.
        clock().delayMs(kTrackWaitMs);
    }
    // A stalled query or a stop means no count and no eject.
    if (queryWriteResult() == Query::Stalled || !running_) return;
    countCycle(magneticState().AutoTestWriteError == -1, true);
    clock().delayMs(kEjectWaitMs);
    ejectCard();
}

bool MagneticAutoTest::writeTrack(int track) {
    // Returning true lets the loop go on, although nothing was sent for this track.
    if (!ctx_.gate()) return true;   // the write step goes on
    const auto data = autoTestTrackBytes(panel_.trackBox(track)->text());
    Reply reply;
    // A text that cannot be framed fails before anything is sent.
    const int rc = data ? send('7', uint8_t('5' + track), *data, reply) : -1;
    if (!failed(rc, reply)) {
        ownWrites_[size_t(track - 1)] = trackWriteReply(rc, reply);
        return true;
    }
    // Profiles with communicationErrorBox show it. Others show a data error only when the text
    // could not be framed.
    if (profile_.communicationErrorBox)
        communicationErrorBox();
    else if (!data)
        ctx_.showDataError();
    stop();
    return false;
}

MagneticAutoTest::Query MagneticAutoTest::queryWriteResult() {
    // Without a connection nothing is sent, counted or ejected: the test waits for STOP.
    if (!ctx_.gate()) return Query::Stalled;
    MagneticState& s = magneticState();
    s.AutoTestWriteError = 0;
    Reply reply;
    const int rc = send('7', '9', {}, reply);
    const bool tooLong = rc == 0 && reply.len() > profile_.replyBufferBytes;
    // Unlike the other steps, an empty reply does not fail here on any profile. Only a non-zero
    // code or an over-long reply fails.
    if (rc != 0 || tooLong) {
        if (profile_.communicationErrorBox)
            communicationErrorBox();
        else if (tooLong)
            ctx_.showDataError();
        stop();
        return Query::Done;
    }
    const WriteResult reported = decodeWriteResult(reply.body, reply.len());
    // The cycle outcome combines the reader's reported result, this cycle's own track replies, the
    // ticked tracks and the window family.
    const AutoTestWriteCycle cycle = evaluateAutoTestWrite(reported, ownWrites_, tickedTracks(), ctx_.family());
    if (cycle == AutoTestWriteCycle::Stop) {
        stop();
        return Query::Done;
    }
    // The result shown merges the reader's report with the cycle's own track replies.
    write_.showWriteResult(withOwnWrites(reported, ownWrites_));
    s.AutoTestWriteError = autoTestWriteError(cycle);
    return Query::Done;
}

// ---------------------------------------------------------------- eject and retrieve

void MagneticAutoTest::ejectCard() {
    if (!ctx_.gate()) return;   // the test waits for STOP
    Reply reply;
    std::vector<uint8_t> data;
    // With stop-at-front checked, the eject carries the data bytes '0','2','0'. Otherwise it
    // carries no data.
    if (stopAtFront_->isChecked()) data = {'0', '2', '0'};
    const int rc = send('3', '0', data, reply);
    if (failed(rc, reply)) {
        stop();
        if (profile_.communicationErrorBox) communicationErrorBox();
        return;
    }
    if (reply.positive()) {
        // After a positive eject, reaching the count ends the test. Otherwise the card is marked
        // ejected and polling resumes.
        if (countReached()) {
            stop();
            return;
        }
        magneticState().AutoTestCardEjected = -1;
        arm(Step::Poll, kPollMs);
    } else if (reply.negative()) {
        // The RS-232 profile shows a fixed "Move Card Fail" box. The USB profile shows the
        // reader's negative reply.
        if (profile_.namedMoveFailures)
            messageBox(QStringLiteral("Move Card Fail"), QStringLiteral("Move Card"), Icon::Information);
        else
            ctx_.showNegative(reply);
        stop();
    }
}

void MagneticAutoTest::retrieveCard() {
    // Only on USB is the gate checked before sending.
    if (ctx_.isUsb() && !ctx_.gate()) return;
    Reply reply;
    const int rc = send('4', '0', {}, reply);
    if (failed(rc, reply)) {
        if (profile_.communicationErrorBox) communicationErrorBox();
        stop();
        return;
    }
    if (reply.positive()) {
        // Reaching the count here ends the test as well, even though retrieving does not count a
        // cycle.
        if (countReached()) {
            stop();
            return;
        }
        arm(Step::Poll, kPollMs);
    } else if (reply.negative()) {
        if (profile_.namedMoveFailures)
            messageBox(QStringLiteral("Retrieve Card Error"), QStringLiteral("Retrieve Card"), Icon::Information);
        else
            ctx_.showNegative(reply);
        stop();
    }
}

MagneticAutoTest* installMagneticAutoTest(FormContext& ctx, MagneticWritePanel* write, QGroupBox* frame,
                                          QPushButton* openLog) {
    // Returns nullptr when either the write panel or the frame is missing. Otherwise the frame
    // owns the controller.
    return write && frame ? new MagneticAutoTest(ctx, *write, frame, openLog) : nullptr;
}

} // namespace z60app
