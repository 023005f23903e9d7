/*
 * Adds the magnetic write controls to an existing read panel and writes the tracks from its boxes.
 * The Write button goes inside the read/write frame, Clear and Save go beside it, and this panel's
 * own row (write mode frame and three result labels) sits above "Track Data". The panel also
 * filters the keys typed into the track boxes and reacts to the track check boxes. A write passes
 * the gate, an empty-box check and a confirmation. In character mode it then writes each ticked
 * track and asks for the result with '7' '9'. In binary mode it checks the bit texts and writes
 * each ticked track, showing that track's own reply code. Results are counted in the read panel's
 * TrackStatistics.
 */
#include "magnetic/magnetic_write_panel.h"

#include "exchange/helpers.h"
#include "magnetic/magnetic_read_panel.h"
#include "platform/platform.h"
#include "platform/save_text.h"
#include "widgets/key_filter.h"
#include "widgets/text_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace z60app {

namespace {
// In character mode the wait follows every track, ticked or not, including track 3; in binary mode
// it comes only after tracks 1 and 2.
constexpr int kTrackWaitMs = 100;   // after each track write
constexpr int kTypingFontPt = 12;   // typing brings a shrunk box back to this
// Number under which the write mode frame is registered with the panel lock.
constexpr int kWriteModeFrame = 11;
// Mode byte sent for each option index: the third option sends '2'.
const uint8_t kWriteModes[3] = {'0', '1', '2'};
const QColor kFailedTrack(255, 0, 0);

// Read at the time of each call, so it follows the application's current palette.
QColor windowTextColour() { return QApplication::palette().color(QPalette::WindowText); }
} // namespace

// Joins the trimmed box texts with CR LF, with no line end after the last:
// "Track1=abc\r\nTrack2=\r\nTrack3=12".
QString savedTrackData(const std::array<QString, 3>& texts) {
    return QStringLiteral("Track1=") + trimBlanks(texts[0]) + QStringLiteral("\r\nTrack2=") +
           trimBlanks(texts[1]) + QStringLiteral("\r\nTrack3=") + trimBlanks(texts[2]);
}

MagneticWritePanel::MagneticWritePanel(FormContext& ctx, MagneticReadPanel& read)
    : ctx_(ctx), read_(read), profile_(magneticWriteProfile(ctx.family())) {
    setObjectName(QStringLiteral("MagneticWritePanel"));
    buildUi();
    // Registered only when the context has a lock; otherwise nothing can lock the frame.
    if (PanelLock* lock = ctx_.panelLock()) lock->registerFrame(kWriteModeFrame, writeModeFrame_);

    for (int t = 1; t <= 3; ++t) {
        TrackTextBox* box = read_.trackBox(t);
        // Tab moves the focus instead of inserting a tab character into the track data.
        box->setTabChangesFocus(true);
        // Each typed character is checked by trackKey for its own track.
        installKeyFilter(box, [this, t](QChar c) { return trackKey(t, c); });
        // The read panel checked these boxes before this connection existed, so only later toggles
        // change the track boxes.
        connect(read_.trackCheck(t), &QCheckBox::toggled, this, [this, t](bool on) { onTrackCheck(t, on); });
    }
    connect(writeModeButton_, &QPushButton::clicked, this, &MagneticWritePanel::writeMode);
    connect(writeButton_, &QPushButton::clicked, this, &MagneticWritePanel::writeMagAllFromBuffer);
    connect(clearDataButton_, &QPushButton::clicked, this, &MagneticWritePanel::clearData);
    connect(saveDataButton_, &QPushButton::clicked, this, &MagneticWritePanel::saveData);
}

MagneticWritePanel::~MagneticWritePanel() = default;

void MagneticWritePanel::buildUi() {
    // Inside FRAMEOTHER(3), so the auto test locks it with the read buttons.
    writeButton_ = new QPushButton(profile_.writeButton, read_.readWriteFrame());
    writeButton_->setObjectName(QStringLiteral("WriteMagAllFromBuffer"));
    read_.readWriteButtons()->addWidget(writeButton_);

    // Beside that frame, usable while a test runs.
    auto* dataButtons = new QVBoxLayout;
    dataButtons->setSpacing(2);
    clearDataButton_ = new QPushButton(profile_.clearDataButton, &read_);
    clearDataButton_->setObjectName(QStringLiteral("MCleartrack"));
    saveDataButton_ = new QPushButton(profile_.saveDataButton, &read_);
    saveDataButton_->setObjectName(QStringLiteral("MCARDSave"));
    dataButtons->addWidget(clearDataButton_);
    dataButtons->addWidget(saveDataButton_);
    read_.besideReadWrite()->addLayout(dataButtons);

    // This panel: the write mode frame and the three write results.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    writeModeFrame_ = new QGroupBox(profile_.writeModeFrame, this);
    writeModeFrame_->setObjectName(QStringLiteral("FRAMEOTHER_11"));
    auto* modes = new QHBoxLayout(writeModeFrame_);
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(profile_.writeModeOptions.value(i), writeModeFrame_);
        option->setObjectName(QStringLiteral("WriteMagModeOption_%1").arg(i));
        modeOptions_[size_t(i)] = option;
        modes->addWidget(option);
    }
    modeOptions_[0]->setChecked(true);
    writeModeButton_ = new QPushButton(profile_.writeModeButton, writeModeFrame_);
    writeModeButton_->setObjectName(QStringLiteral("WriteMagModeBtn"));
    modes->addWidget(writeModeButton_);
    row->addWidget(writeModeFrame_);

    auto* results = new QGridLayout;
    results->setVerticalSpacing(0);
    for (int t = 1; t <= 3; ++t) {
        auto* caption = new QLabel(profile_.returnCaptions.value(t - 1), this);
        caption->setObjectName(QStringLiteral("MCReadCaption_%1").arg(t + 2));
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("MCReadLabel_%1").arg(t + 2));
        // Width fixed for two wide characters, so a result code does not shift the row.
        fixLabelWidthTo(*value, QStringLiteral("WW"));
        returnLabels_[size_t(t - 1)] = value;
        results->addWidget(caption, t - 1, 0);
        results->addWidget(value, t - 1, 1);
    }
    row->addLayout(results);
    row->addStretch();
    // Puts this panel directly above "Track Data" in the read panel's column.
    read_.addBelowReadWrite(this);
}

QRadioButton* MagneticWritePanel::writeModeOption(int index) const {
    return index >= 0 && index < 3 ? modeOptions_[size_t(index)] : nullptr;
}

QLabel* MagneticWritePanel::returnLabel(int t) const {
    return t >= 1 && t <= 3 ? returnLabels_[size_t(t - 1)] : nullptr;
}

TrackMode MagneticWritePanel::mode() const {
    // The mode follows the read panel's ASCII option, not MagReadBinary.
    return read_.asciiOption()->isChecked() ? TrackMode::Ascii : TrackMode::Bin;
}

bool MagneticWritePanel::ticked(int t) const { return read_.trackCheck(t)->checkState() == Qt::Checked; }

TrackEntries MagneticWritePanel::trackEntries() const {
    TrackEntries entries;
    // Each entry is the track's tick and its box text, with CR LF line ends.
    for (int t = 1; t <= 3; ++t) entries[size_t(t - 1)] = {ticked(t), read_.trackBox(t)->text()};
    return entries;
}

// ---------------------------------------------------------------- entry

void MagneticWritePanel::onTrackCheck(int t, bool on) {
    TrackTextBox* box = read_.trackBox(t);
    // An unticked box can be neither typed into nor selected.
    box->setEnabled(on);
    const QColor background = on ? profile_.tickedBoxBackground : profile_.untickedBoxBackground;
    if (!background.isValid()) return;
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, background);
    box->setPalette(pal);
}

std::optional<QChar> MagneticWritePanel::trackKey(int t, QChar typed) {
    TrackTextBox* box = read_.trackBox(t);
    const TrackMode m = mode();
    const QString text = box->text();
    // The rule takes the track, the mode, the current length and the typed character.
    const TrackKey key = trackKeyRule(t, m, text.size(), typed);
    // When the rule does not accept the key, the length message is shown, the box is cut to the
    // limit for its track and mode, and the key is dropped.
    if (!key.restoresFont()) {
        const TrackMessage message = trackLengthMessage(ctx_.family(), t, m);
        messageBox(message.text, message.title, Icon::Exclamation);
        // left() returns the whole text when it is already within the limit.
        box->setText(text.left(trackEntryLimit(t, m)));
        return std::nullopt;
    }
    // A display may have resized the box, so typing brings it back to 12 points.
    box->setFontSize(kTypingFontPt);
    return key.typed();
}

// ---------------------------------------------------------------- write mode

void MagneticWritePanel::writeMode() {
    uint8_t m = 0;   // no option selected: the image keeps its zero
    for (size_t i = 0; i < 3; ++i)
        if (modeOptions_[i]->isChecked()) m = kWriteModes[i];
    // Command '7' with parameter '0' and data of the mode byte followed by '0'.
    ctx_.run('7', '0', {m, '0'}, [this](const Reply&) { ctx_.showSuccess(profile_.writeModeOperation); });
}

// ---------------------------------------------------------------- track writes

void MagneticWritePanel::writeMagAllFromBuffer() {
    // Runs before the gate, so even a refused click restarts the write statistics and empties the
    // result labels.
    read_.statistics().beginWrite();
    clearReturnLabels();
    if (!ctx_.gate()) return;
    const TrackEntries entries = trackEntries();
    // Only the empty boxes are refused before the question; bit texts after it.
    const WriteCheck filled = checkManualWrite(entries, TrackMode::Ascii);
    // Shows the checker's message under the caution title and stops before anything is sent.
    if (!filled.ok) {
        messageBox(filled.message, QString::fromLatin1(kCautionTitle), Icon::Exclamation);
        return;
    }
    // Cleared before the question, so answering No leaves an empty record.
    ctx_.clearRecordUnlessKept();
    if (messageBox(QStringLiteral("Do you really Write the Mag-Card?"), QStringLiteral("Prompt"), Icon::None,
                   Buttons::YesNoNoDefault) != Answer::Yes)
        return;

    if (mode() == TrackMode::Ascii) {
        TrackWriteReplies own{};
        for (int t = 1; t <= 3; ++t) {
            if (ticked(t)) {
                const auto w = writeTrackAscii(t);
                // Any failed track stops the remaining writes and the result query, and shows the
                // data error.
                if (!w) return writeDataError();
                own[size_t(t - 1)] = *w;
            }
            clock().delayMs(kTrackWaitMs);
        }
        // Unticked tracks keep the default reply; withOwnWrites combines these replies with the
        // query's result.
        queryWriteResult(own);
        return;
    }
    const WriteCheck bits = checkManualWrite(entries, TrackMode::Bin);
    if (!bits.ok) {
        messageBox(bits.message, QString::fromLatin1(kCautionTitle), Icon::Exclamation);
        return;
    }
    // No result query follows a binary write; writeTrack puts each track's own code in its label.
    for (int t = 1; t <= 3; ++t) {
        if (ticked(t) && !writeTrackBin(t)) return writeDataError();
        if (t < 3) clock().delayMs(kTrackWaitMs);
    }
}

// After the data error box, the record is closed and its caret moved to the end.
void MagneticWritePanel::writeDataError() {
    ctx_.showDataError();
    ctx_.closeRecord();
    ctx_.moveRecordCaretToEnd();
}

std::optional<TrackWriteReply> MagneticWritePanel::writeTrackAscii(int t) { return writeTrack(t, TrackMode::Ascii); }
std::optional<TrackWriteReply> MagneticWritePanel::writeTrackBin(int t) { return writeTrack(t, TrackMode::Bin); }

std::optional<TrackWriteReply> MagneticWritePanel::writeTrack(int t, TrackMode m) {
    if (t < 1 || t > 3) return std::nullopt;
    const auto data = trackWriteData(read_.trackBox(t)->text(), m);
    // Text that trackWriteData cannot turn into data gives no reply, which the caller treats as a
    // data error.
    if (!data) return std::nullopt;
    // Command '7' with a parameter chosen by track and mode, followed by the converted data.
    std::vector<uint8_t> image = buildFrameImage('7', trackWriteParameter(t, m), *data);
    Reply reply;
    const int rc = ctx_.exchange(image, reply);
    const TrackWriteReply own = trackWriteReply(rc, reply);
    // A character write's outcome comes from the write result query, which
    // is told of a write the reader did not acknowledge.
    if (m == TrackMode::Bin && own.kind != TrackWriteReply::Kind::Lost) returnLabel(t)->setText(own.code);
    // Closed after each track, so each write gets its own record.
    ctx_.closeRecord();
    return own;
}

// ---------------------------------------------------------------- results

void MagneticWritePanel::queryWriteResult(const TrackWriteReplies& ownWrites) {
    std::vector<uint8_t> image = buildFrameImage('7', '9');
    Reply reply;
    WriteResult result;
    // When the exchange fails or the body is empty, the result stays default-constructed and only
    // the own write replies are combined into it.
    if (ctx_.exchange(image, reply) == 0 && !reply.body.empty()) result = decodeWriteResult(reply.body, reply.len());
    showWriteResult(withOwnWrites(result, ownWrites));
    ctx_.closeRecord();
}

void MagneticWritePanel::showWriteResult(const WriteResult& result) {
    // A result without data changes no label, colour or counter.
    if (!result.withData) return;
    for (int t = 1; t <= 3; ++t) returnLabel(t)->setText(result.track(t).label);
    for (int t = 1; t <= 3; ++t) {
        const TrackWriteResult& r = result.track(t);
        // Only counted tracks are recoloured, red on failure and window text otherwise; the rest
        // keep their colour.
        if (r.counted()) setTrackColour(t, r.failed() ? kFailedTrack : windowTextColour());
    }
    // Counted in the read panel's statistics, whose change handler rewrites its labels.
    countWriteResult(result, read_.statistics());
}

void MagneticWritePanel::setTrackColour(int t, const QColor& colour) {
    TrackTextBox* box = read_.trackBox(t);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

void MagneticWritePanel::resetTrackColours() {
    for (int t = 1; t <= 3; ++t) setTrackColour(t, windowTextColour());
}

void MagneticWritePanel::clearReturnLabels() {
    for (QLabel* label : returnLabels_) label->clear();
}

// ---------------------------------------------------------------- clear and save

void MagneticWritePanel::clearTrackBoxes() {
    // Empties all three boxes, ticked or not.
    for (int t = 1; t <= 3; ++t) read_.trackBox(t)->setText(QString());
}

void MagneticWritePanel::clearData() {
    clearTrackBoxes();
    TrackStatistics& stats = read_.statistics();
    stats.reset();
    // Set after the reset, so each length label ends up showing the profile's cleared caption.
    for (int t = 1; t <= 3; ++t) stats.setLengthCaption(t, profile_.clearedLengthCaption);
}

void MagneticWritePanel::saveData() {
    // The boxes as they are once the dialogs have closed.
    SaveTextAs(ctx_.window(), std::function<QString()>([this] {
                   // The texts are read when SaveTextAs calls this function, not when Save is
                   // clicked.
                   std::array<QString, 3> texts;
                   for (int t = 1; t <= 3; ++t) texts[size_t(t - 1)] = read_.trackBox(t)->text();
                   return savedTrackData(texts);
               }));
}

MagneticWritePanel* installMagneticWrite(FormContext& ctx, MagneticReadPanel* read) {
    // Without a read panel there is nothing to attach to, so no write panel is made.
    return read ? new MagneticWritePanel(ctx, *read) : nullptr;
}

} // namespace z60app
