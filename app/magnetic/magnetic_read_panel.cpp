/*
 * Builds the magnetic read panel and runs magnetic reads in two modes. A Read click passes the
 * gate, restarts the statistics and resets the text colour of the track boxes. It then sends
 * either one character read for the ticked tracks ('V' with a track selector) or one binary read
 * per ticked track ('6' with 'Q', 'R' or 'S'), and stores every reply in the program-wide
 * MagneticState. The boxes are filled only later, by a 100 ms one-shot: timer1_ calls
 * showAsciiRead and timer2_ calls timer2Tick, which turns the stored binary replies into bit text.
 * stats_ holds the counters and captions, and each change to it rewrites all labels. The write
 * panel adds its controls through readWriteButtons, besideReadWrite and addBelowReadWrite.
 */
#include "magnetic/magnetic_read_panel.h"

#include "exchange/helpers.h"
#include "magnetic/magnetic_state.h"
#include "platform/platform.h"
#include "widgets/text_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace z60app {

namespace {
// Delay between the end of a read and its display; armDisplay starts it over when another read
// comes first.
constexpr int kDisplayDelayMs = 100;   // Timer1 / Timer2
// Waited after tracks 1 and 2 whether or not they are ticked, so a binary read always takes at
// least 2 × 200 = 400 ms plus its exchanges.
constexpr int kTrackWaitMs = 200;      // between the binary track reads
// Point size each track box starts with; timer2Tick also sets 12 before it shows a binary read.
constexpr int kDesignFontPt = 12;
// The statistics labels are sized for counts of this many digits (the
// read-error kinds for fewer) and the length labels for a length of this
// many digits, so the track boxes keep their width whatever they show.
constexpr int kCounterDigits = 7;
constexpr int kKindDigits = 5;
constexpr int kLengthDigits = 4;
// Parameter byte of the binary read command '6', indexed by track minus one: track 2 sends 'R'.
const uint8_t kBinaryReadParam[3] = {'Q', 'R', 'S'};
} // namespace

// ---------------------------------------------------------------- TrackTextBox

TrackTextBox::TrackTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // With the bar always present, the width left for text stays the same when the content grows
    // past one screen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFontSize(kDesignFontPt);
}

// Any U+2029 paragraph separators become LF first, then every LF becomes CR LF, so a box showing
// "ab" over "cd" returns "ab\r\ncd".
QString TrackTextBox::text() const {
    QString t = toPlainText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// CR LF is reduced to LF before storing, so text() gives back the same CR LF string; a lone CR is
// left untouched here.
void TrackTextBox::setText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(t);
}

// Copies the current font and changes only its point size, keeping the family and style.
void TrackTextBox::setFontSize(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

int TrackTextBox::fontSize() const { return font().pointSize(); }

void TrackTextBox::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The text is painted on the viewport, which the box's own repaint after a
    // new palette (a text colour of the write result) leaves as it was.
    if (event->type() == QEvent::PaletteChange) viewport()->update();
}

// ---------------------------------------------------------------- the boxes as the display sees them

class MagneticReadPanel::Boxes : public TrackBoxes {
public:
    // Adapter that lets the shared display code reach the panel's boxes by track number; each call
    // expects a track from 1 to 3, because trackBox returns null for any other number.
    explicit Boxes(MagneticReadPanel& p) : p_(p) {}
    QString text(int t) const override { return p_.trackBox(t)->text(); }
    void setText(int t, const QString& text) override { p_.trackBox(t)->setText(text); }
    void setFontSize(int t, int points) override { p_.trackBox(t)->setFontSize(points); }
private:
    // The panel owns this adapter through boxes_, so the reference never outlives the panel.
    MagneticReadPanel& p_;
};

// ---------------------------------------------------------------- panel

MagneticReadPanel::MagneticReadPanel(FormContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(magneticReadProfile(ctx.family())),
      stats_(profile_.startLengthCaption), boxes_(std::make_unique<Boxes>(*this)) {
    setObjectName(QStringLiteral("MagneticReadPanel"));
    // Must run before refreshLabels and before the connections below, because both use the
    // pointers that buildUi creates.
    buildUi();
    // Any change in the statistics rewrites every counter, kind and length label.
    stats_.onChanged = [this] { refreshLabels(); };
    // Shows the start values, including the profile's start length caption that stats_ was built
    // with.
    refreshLabels();

    // The buttons call the handlers directly; the gate is checked inside the handlers.
    connect(readButton_, &QPushButton::clicked, this, &MagneticReadPanel::readMagCard);
    connect(clearBufferButton_, &QPushButton::clicked, this, &MagneticReadPanel::clearBuffer);
    // On the state change, not the click: an option chosen from the keyboard,
    // by a screen reader or from code sets the mode too. Each choice toggles
    // both options; only the one that became selected acts.
    connect(asciiOption_, &QRadioButton::toggled, this, [this](bool on) { if (on) selectAsciiMode(); });
    connect(binOption_, &QRadioButton::toggled, this, [this](bool on) { if (on) selectBinaryMode(); });
}

// Defined here, where Boxes is a complete type, because std::unique_ptr<Boxes> needs the complete
// type to delete it.
MagneticReadPanel::~MagneticReadPanel() = default;

void MagneticReadPanel::buildUi() {
    auto* outer = new QVBoxLayout(this);
    // Zero margins so the panel's frames line up with the page's other content.
    outer->setContentsMargins(0, 0, 0, 0);

    // The top row: the frame FRAMEOTHER(3), which the auto test locks, and
    // beside it the ASCII/BIN options, which stay usable during a test.
    auto* top = new QHBoxLayout;
    readWriteFrame_ = new QGroupBox(profile_.readWriteFrame, this);
    readWriteFrame_->setObjectName(QStringLiteral("FRAMEOTHER_3"));
    // Kept as a member so the write panel can add its Write button inside this frame.
    readWriteButtons_ = new QHBoxLayout(readWriteFrame_);
    readButton_ = new QPushButton(profile_.readButton, readWriteFrame_);
    readButton_->setObjectName(QStringLiteral("ReadMagCard"));
    clearBufferButton_ = new QPushButton(profile_.clearBufferButton, readWriteFrame_);
    clearBufferButton_->setObjectName(QStringLiteral("IRMAGREADCLEARBUFFER"));
    readWriteButtons_->addWidget(readButton_);
    readWriteButtons_->addWidget(clearBufferButton_);
    auto* options = new QWidget(this);
    options->setObjectName(QStringLiteral("MreadOptions"));
    auto* ov = new QVBoxLayout(options);
    ov->setContentsMargins(0, 0, 0, 0);
    asciiOption_ = new QRadioButton(profile_.asciiOption, options);
    asciiOption_->setObjectName(QStringLiteral("MreadOption1"));
    // Checked before the toggled connections exist, so building the panel does not call
    // selectAsciiMode and MagReadBinary keeps its program-wide value.
    asciiOption_->setChecked(true);
    binOption_ = new QRadioButton(profile_.binOption, options);
    binOption_->setObjectName(QStringLiteral("MreadOption2"));
    ov->addWidget(asciiOption_);
    ov->addWidget(binOption_);
    top->addWidget(readWriteFrame_);
    top->addWidget(options);
    // Left empty here; the write panel puts its Clear and Save buttons in it.
    besideReadWrite_ = new QHBoxLayout;
    top->addLayout(besideReadWrite_);
    // Keeps the row's items packed to the left.
    top->addStretch();
    outer->addLayout(top);

    trackDataFrame_ = new QGroupBox(profile_.trackDataFrame, this);
    trackDataFrame_->setObjectName(QStringLiteral("TrackDataFrame"));
    auto* grid = new QGridLayout(trackDataFrame_);
    // Each track takes two grid rows, 2(t-1) and 2(t-1)+1; track 3 uses rows 4 and 5.
    for (int t = 1; t <= 3; ++t) {
        const int row = (t - 1) * 2;
        auto* check = new QCheckBox(profile_.trackChecks.value(t - 1), trackDataFrame_);
        check->setObjectName(QStringLiteral("Track%1Check").arg(t));
        // Ticked before the write panel connects its toggled handler, so the start state does not
        // change the boxes' enabled state or background.
        check->setChecked(true);
        checks_[size_t(t - 1)] = check;
        auto* box = new TrackTextBox(trackDataFrame_);
        box->setObjectName(QStringLiteral("Track%1Text1").arg(t));
        box->setAccessibleName(check->text());   // the track's tick box names it
        texts_[size_t(t - 1)] = box;
        auto* len = new QLabel(trackDataFrame_);
        len->setObjectName(QStringLiteral("TrackLen_%1").arg(t));
        // Width fixed for a four-digit length followed by "bit", so changing lengths do not move
        // the column.
        fixLabelWidthTo(*len, QStringLiteral(" %1bit").arg(widestDigits(kLengthDigits)));
        lengths_[size_t(t - 1)] = len;
        grid->addWidget(check, row, 0);
        grid->addWidget(len, row + 1, 0, Qt::AlignTop);
        // The box spans both rows of its track in column 1, which takes the spare width.
        grid->addWidget(box, row, 1, 2, 1);

        // Count, ErrorCount, ErrorRate and "%".
        auto* stats = new QGridLayout;
        for (int f = 0; f < 3; ++f) {
            // Counters are numbered 3(t-1)+f: track 2's ErrorRate (f = 2) is index 5, so errorNum_
            // holds indices 0 to 8.
            const int index = 3 * (t - 1) + f;
            auto* caption = new QLabel(profile_.statCaptions.value(index), trackDataFrame_);
            caption->setObjectName(QStringLiteral("MCLABEL110_%1").arg(index));
            auto* value = new QLabel(trackDataFrame_);
            value->setObjectName(QStringLiteral("MCErrorNumS_%1").arg(index));
            fixLabelWidthTo(*value, widestDigits(kCounterDigits));
            errorNum_[size_t(index)] = value;
            stats->addWidget(caption, f, 0);
            stats->addWidget(value, f, 1);
        }
        auto* percent = new QLabel(QStringLiteral("%"), trackDataFrame_);
        // The "%" labels are numbered 9, 10 and 11 and sit beside the ErrorRate value in row 2.
        percent->setObjectName(QStringLiteral("MCLABEL110_%1").arg(8 + t));
        stats->addWidget(percent, 2, 2);
        grid->addLayout(stats, row, 2, 2, 1);

        // The six read-error kinds of the track: three columns, each count
        // under its caption.
        auto* kindFrame = new QGroupBox(profile_.kindFrames.value(t - 1), trackDataFrame_);
        // Frames are numbered 14, 13 and 12 for tracks 1, 2 and 3.
        kindFrame->setObjectName(QStringLiteral("ICframeComm_%1").arg(15 - t));
        auto* kg = new QGridLayout(kindFrame);
        kg->setVerticalSpacing(1);
        // Suffixes used only in the caption object names, per track and kind; the caption text
        // itself comes from profile_.kindCaptions by kind.
        static const int kKindCaptionIndex[3][6] = {
            {14, 13, 12, 16, 15, 33}, {17, 18, 19, 20, 21, 34}, {22, 23, 24, 25, 26, 35}};
        for (int k = 0; k < 6; ++k) {
            auto* caption = new QLabel(profile_.kindCaptions.value(k), kindFrame);
            caption->setObjectName(QStringLiteral("MCLABEL110_%1").arg(kKindCaptionIndex[t - 1][k]));
            auto* value = new QLabel(kindFrame);
            // The key 10t+k is also the kinds_ key: track 2, kind 3 gives 23. The keys are 10–15,
            // 20–25 and 30–35.
            value->setObjectName(QStringLiteral("MCErrorNumS11_%1").arg(10 * t + k));
            fixLabelWidthTo(*value, widestDigits(kKindDigits));
            kinds_[10 * t + k] = value;
            // Kinds 0–2 take rows 1 and 2 and kinds 3–5 take rows 4 and 5; kind 4 has its caption
            // in row 4 and its value in row 5, column 1.
            kg->addWidget(caption, 1 + (k / 3) * 3, k % 3);
            kg->addWidget(value, 2 + (k / 3) * 3, k % 3);
        }
        // Rows 0, 3 and 6 stay empty and share the spare height, so the two groups of three spread
        // evenly.
        for (int spare : {0, 3, 6}) kg->setRowStretch(spare, 1);
        grid->addWidget(kindFrame, row, 3, 2, 1);
    }
    grid->setColumnStretch(1, 1);
    outer->addWidget(trackDataFrame_);
}

// Inserts w at the frame's current index, which pushes "Track Data" down. A later call lands below
// an earlier one, still above the frame. This relies on the panel's layout being the QVBoxLayout
// that buildUi created.
void MagneticReadPanel::addBelowReadWrite(QWidget* w) {
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->insertWidget(outer->indexOf(trackDataFrame_), w);
}

// The accessors below return null, or an empty string, for any index outside their range.
QCheckBox* MagneticReadPanel::trackCheck(int t) const {
    return t >= 1 && t <= 3 ? checks_[size_t(t - 1)] : nullptr;
}
TrackTextBox* MagneticReadPanel::trackBox(int t) const {
    return t >= 1 && t <= 3 ? texts_[size_t(t - 1)] : nullptr;
}
QLabel* MagneticReadPanel::errorNumLabel(int index) const {
    return index >= 0 && index < 9 ? errorNum_[size_t(index)] : nullptr;
}
// Looks up 10t+k; any key that buildUi did not create gives null.
QLabel* MagneticReadPanel::kindLabel(int index) const {
    auto it = kinds_.find(index);
    return it == kinds_.end() ? nullptr : it->second;
}
QLabel* MagneticReadPanel::lengthLabel(int t) const {
    return t >= 1 && t <= 3 ? lengths_[size_t(t - 1)] : nullptr;
}
QString MagneticReadPanel::trackBinHex(int t) const {
    return t >= 1 && t <= 3 ? binHex_[size_t(t - 1)] : QString();
}

void MagneticReadPanel::refreshLabels() {
    for (int i = 0; i < 9; ++i) errorNum_[size_t(i)]->setText(stats_.errorNumCaption(i));
    for (auto& [index, label] : kinds_) label->setText(stats_.kindCaption(index));
    for (int t = 1; t <= 3; ++t) lengths_[size_t(t - 1)]->setText(stats_.lengthCaption(t));
}

// Only a full check counts; t must be 1 to 3, because trackCheck returns null otherwise.
bool MagneticReadPanel::ticked(int t) const { return trackCheck(t)->checkState() == Qt::Checked; }

// ---------------------------------------------------------------- handlers

void MagneticReadPanel::selectAsciiMode() { magneticState().MagReadBinary = 0; }
// Follows the state's flag rule: -1 means binary and 0 means character. showAsciiRead reads this
// value, not the radio buttons.
void MagneticReadPanel::selectBinaryMode() { magneticState().MagReadBinary = -1; }

void MagneticReadPanel::readMagCard() {
    // A gated click returns before anything changes, so the statistics and the box colours stay as
    // they were.
    if (!ctx_.gate()) return;
    MagneticState& s = magneticState();
    stats_.beginRead();
    // Cleared so only this read can set it; showAsciiRead receives it together with the
    // statistics.
    s.AutoTestReadError = 0;
    // Sets every box's text colour to the application's window-text colour, which clears the red
    // that a failed write result leaves.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    for (TrackTextBox* box : texts_) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, windowText);
        box->setPalette(pal);
    }
    // The character read below overwrites the reply anyway, so this matters only when a binary
    // read follows and showAsciiRead later finds the reply empty.
    if (profile_.clearsAsciiReplyOnRead) {
        s.AsciiReadReply.clear();
        s.AsciiReadReplyLen = 0;
    }
    // The mode comes from the radio button itself, not from MagReadBinary.
    if (asciiOption_->isChecked())
        readTracksAscii();
    else
        readTracksBin();
}

bool MagneticReadPanel::beginTrackRead() {
    // The gate is checked here too, so both read starters are gated even when they are called
    // without readMagCard.
    if (!ctx_.gate()) return false;
    ctx_.clearRecordUnlessKept();
    for (int t = 1; t <= 3; ++t) {
        // timer2Tick appends to these digit strings; without clearing them, a second read would
        // add its digits to the first read's.
        binHex_[size_t(t - 1)].clear();
        trackBox(t)->setText(QString());
    }
    // Tracks left unread this time stay at 0 and are skipped by timer2Tick.
    magneticState().TrackBinReadOk.fill(0);
    return true;
}

void MagneticReadPanel::readTracksAscii() {
    if (!beginTrackRead()) return;
    MagneticState& s = magneticState();
    s.TrackSelect = trackSelector(ticked(1), ticked(2), ticked(3), s.TrackSelect);
    // Stays 0 unless a successful exchange below brings a usable reply.
    s.AsciiReplyValid = 0;

    std::vector<uint8_t> image = buildFrameImage('V', s.TrackSelect);
    Reply reply;
    const int rc = ctx_.exchange(image, reply);
    s.AsciiReadReply = reply.body;
    // The stored length is the reply's length when there is a body. Without a body it is 0 after a
    // successful exchange and 2 after a failed one.
    s.AsciiReadReplyLen = int16_t(!reply.body.empty() ? reply.len() : (rc == 0 ? 0 : 2));
    if (rc == 0 && !reply.body.empty()) {
        if (reply.positive()) {
            s.AsciiReplyValid = -1;
        } else if (reply.negative()) {
            // A negative reply of length 7 is shown as the negative-reply box and the reply stays
            // invalid; a negative reply of any other length carries results per track and counts
            // as valid.
            if (reply.len() == 7)
                ctx_.showNegative(reply);
            else
                s.AsciiReplyValid = -1;  // results per track
        }
    }
    ctx_.closeRecord();
    // Drops a binary display still pending from an earlier read, so it cannot overwrite this
    // character read.
    cancelDisplay(timer2_);
    armDisplay(timer1_, &MagneticReadPanel::showAsciiRead);
}

void MagneticReadPanel::readTracksBin() {
    if (!beginTrackRead()) return;
    for (int t = 1; t <= 3; ++t) {
        // Each ticked track is read in turn, 1 to 3, with its own exchange and record.
        if (ticked(t)) readTrackBin(t);
        if (t < 3) clock().delayMs(kTrackWaitMs);
    }
    // Drops a pending character display, so only this binary read is shown.
    cancelDisplay(timer1_);
    armDisplay(timer2_, &MagneticReadPanel::timer2Tick);
}

void MagneticReadPanel::readTrackBin(int t) {
    if (t < 1 || t > 3) return;
    MagneticState& s = magneticState();
    const size_t i = size_t(t - 1);
    // Reset before the exchange; it is then replaced by the same length rule as the character
    // read.
    s.TrackBinReplyLen[i] = 0;
    std::vector<uint8_t> image = buildFrameImage('6', kBinaryReadParam[i]);
    Reply reply;
    const int rc = ctx_.exchange(image, reply);
    s.TrackBinReply[i] = reply.body;
    s.TrackBinReplyLen[i] = int16_t(!reply.body.empty() ? reply.len() : (rc == 0 ? 0 : 2));
    if (rc == 0 && !reply.body.empty()) {
        if (reply.positive()) {
            // Marks the track for timer2Tick and counts a read without error.
            s.TrackBinReadOk[i] = -1;
            stats_.countResult(t, false);
        } else if (reply.negative()) {
            // Bytes 3 and 4 form the two-character error code: '2' then '1' gives "21".
            const uint8_t e1 = reply.at(3), e0 = reply.at(4);
            const QString code = QString(QChar(char16_t(e1))) + QChar(char16_t(e0));
            // Only the codes "2x" and "53" have a text; only some "2x" a kind.
            const QString text = trackErrorText(code);
            // A null text means the code has none, and the box stays empty as beginTrackRead left
            // it.
            if (!text.isNull()) trackBox(t)->setText(text);
            if (auto kind = binaryErrorKind(code)) stats_.countErrorKind(t, *kind);
            // Every negative reply counts as a read error, whether or not a kind was counted for
            // it.
            stats_.countResult(t, true);
        }
    }
    // The record is closed for each track, whatever the exchange gave.
    ctx_.closeRecord();
}

void MagneticReadPanel::clearBuffer() {
    // Sends command '6' with parameter '6' through run; its callback shows the success box with
    // the profile's operation name.
    ctx_.run('6', '6', {}, [this](const Reply&) { ctx_.showSuccess(profile_.clearBufferOperation); });
}

void MagneticReadPanel::sendMagCommandIgnoringReply(uint8_t pm) {
    // No gate of its own: the exchange's gate refuses without a connection.
    ctx_.clearRecordUnlessKept();
    // The frame carries only the command and the parameter byte, with no data; the reply is not
    // read.
    auto image = buildFrameImage('6', pm);
    Reply reply;
    ctx_.exchange(image, reply);
    ctx_.closeRecord();
}

void MagneticReadPanel::showAsciiRead() {
    // Uses the ticks as they are now, not as they were at the time of the read; with none ticked,
    // nothing is shown.
    const auto tracks = tickedTracks(ticked(1), ticked(2), ticked(3));
    if (tracks.empty()) return;
    MagneticState& s = magneticState();
    AsciiDisplayOptions options;
    // The binary flag comes from MagReadBinary, so it follows the last selected option even if
    // that option was set from code.
    options.binary = s.MagReadBinary == -1;
    options.blankReplacesText = profile_.blankReplacesText;
    z60app::showAsciiRead(tracks, s.AsciiReadReply, s.AsciiReadReplyLen, s.AsciiReplyValid == -1, options,
                          *boxes_, stats_, s.AutoTestReadError);
}

void MagneticReadPanel::cancelDisplay(TimerId& id) {
    // A timer id of 0 means nothing is armed.
    if (id) clock().cancelTimer(id);
    id = 0;
}

// A read while its display is pending starts the delay again.
void MagneticReadPanel::armDisplay(TimerId& id, void (MagneticReadPanel::*tick)()) {
    // Cancelling first means a second read within the 100 ms starts the delay over, and only one
    // display runs.
    cancelDisplay(id);
    // The lambda writes through a reference to timer1_ or timer2_, which live as long as the
    // panel. The id is zeroed before the tick, so displayPending is false while the tick runs.
    id = clock().singleShot(kDisplayDelayMs, this, [this, &id, tick] {
        id = 0;
        (this->*tick)();
    });
}

void MagneticReadPanel::stopCharacterDisplay() { cancelDisplay(timer1_); }

void MagneticReadPanel::stopDisplayTimers() {
    cancelDisplay(timer1_);
    cancelDisplay(timer2_);
}

void MagneticReadPanel::timer2Tick() {
    MagneticState& s = magneticState();
    // All three boxes return to 12 points, including boxes that a character display may have
    // resized.
    for (int t = 1; t <= 3; ++t) trackBox(t)->setFontSize(12);
    for (int t = 1; t <= 3; ++t) {
        const size_t i = size_t(t - 1);
        if (s.TrackBinReadOk[i] != -1) continue;
        // Appends to the digit string that beginTrackRead emptied, so after one read it holds
        // exactly this reply's digits.
        binHex_[i] += binaryReplyDigits(s.TrackBinReply[i], s.TrackBinReplyLen[i]);
        trackBox(t)->setText(HexToBinary(binHex_[i]));
        // The length is the character count of text(), where any line end counts as the two
        // characters CR LF.
        stats_.setLength(t, int(trackBox(t)->text().size()));
    }
}

} // namespace z60app
