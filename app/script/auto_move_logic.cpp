/*
 * Builds the auto-move test's frames, judges each exchange, reads the count and hold boxes as
 * rounded 32-bit numbers, formats the error rate, and keeps RecordCopy's mirror of the record in
 * step with it. Each step frame and the initialize come from buildFrameImage. RecordCopy::start
 * inserts the record's text once at the head of the target and connects to contentsChange. follow
 * then replays each change at the same position in the target, with length_ tracking the copy's
 * size. stop disconnects and clears both pointers, so following() turns false and the copied text
 * stays behind as plain text.
 */
#include "script/auto_move_logic.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace z60app::automove {

namespace {

// Copies the bytes up to the terminating NUL, which is left out: "32400000001" gives eleven bytes.
std::vector<uint8_t> chars(const char* s) {
    std::vector<uint8_t> out;
    for (; *s; ++s) out.push_back(uint8_t(*s));
    return out;
}

// The value of a C-locale decimal number text; nullopt for anything else.
std::optional<double> decimalValue(const QString& text) {
    // Compiled once. It accepts "1", " 2.5 ", ".5", "7." and "1e3", and rejects "", "1,5" and
    // "0x10", so strtod below always consumes the whole trimmed text.
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?[ \\t]*$"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    // The pattern admits only ASCII, so the Latin-1 conversion loses nothing; trimming drops the
    // surrounding blanks the pattern allowed.
    const QByteArray latin = text.trimmed().toLatin1();
    return std::strtod(latin.constData(), nullptr);  // the C locale: the program never sets another
}

std::optional<int32_t> rounded(double v) {
    // Under the default mode 2.5 gives 2, 3.5 gives 4 and -0.5 gives -0.
    const double r = std::nearbyint(v);  // the default rounding: halves to even
    // Written as a negated range test so an infinite value, such as strtod's result for "1e400",
    // also yields nullopt.
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        return std::nullopt;
    return int32_t(r);
}

} // namespace

// Only ColdResetIso and GetChallenge carry data bytes; the final return covers an enum value
// outside the listed cases.
std::vector<uint8_t> stepFrame(Step step) {
    switch (step) {
    case Step::Eject: return buildFrameImage('3', '0');
    case Step::Retrieve: return buildFrameImage('4', '0');
    case Step::MoveToIcContact: return buildFrameImage(0x40, '0');
    case Step::ColdResetIso: return buildFrameImage('I', '0', {'3'});
    case Step::GetChallenge: return buildFrameImage('I', '9', {0x00, 0x84, 0x00, 0x00, 0x08});
    case Step::DeactivateCpu: return buildFrameImage('I', '1');
    case Step::ReleaseIcContact: return buildFrameImage(0x40, '2');
    }
    return {};
}

std::vector<uint8_t> initializeFrame() { return buildFrameImage('0', '4', chars("32400000001")); }

Outcome judge(int rc, const Reply& reply) {
    // A nonzero return code counts as no reply even if a body arrived. judge never yields Gated.
    if (rc != 0 || reply.body.empty()) return Outcome::NoReply;
    return reply.positive() ? Outcome::Positive : Outcome::Refused;
}

std::optional<int32_t> wholeNumber(const QString& text) {
    const auto v = decimalValue(text);
    return v ? rounded(*v) : std::nullopt;
}

std::optional<int32_t> testTarget(const QString& text) {
    const auto v = decimalValue(text);
    // The lower bound is checked before rounding, so "0.7" is rejected although it would round to
    // 1, while "1.4" gives 1 and "2.5" gives 2.
    if (!v || *v < 1) return std::nullopt;
    return rounded(*v);
}

QString errorRateText(int32_t errors, int32_t tested) {
    // With nothing tested the rate is 0, giving "0%"; 1 error in 3 gives "33.3333333333333%". A
    // very small rate printed in exponent form gets an upper-case E.
    const double rate = tested > 0 ? double(errors) / double(tested) * 100.0 : 0.0;
    QString t = QString::number(rate, 'g', 15);
    t.replace(QLatin1Char('e'), QLatin1Char('E'));
    return t + QStringLiteral("%");
}

namespace {

// The document's text without its closing paragraph end.
qsizetype textLength(const QTextDocument& d) { return qsizetype(d.characterCount()) - 1; }

} // namespace

void RecordCopy::start(QTextDocument* record, QTextDocument* target) {
    // Drops any earlier connection first, so only one record is followed at a time.
    stop();
    QTextCursor c(target);
    c.movePosition(QTextCursor::Start);
    c.insertText(record->toPlainText());
    record_ = record;
    target_ = target;
    // The record's length without its closing paragraph end, the same measure follow compares
    // against.
    length_ = textLength(*record);
    changes_ = connect(record, &QTextDocument::contentsChange, this, &RecordCopy::follow);
}

void RecordCopy::stop() {
    disconnect(changes_);
    record_ = nullptr;
    target_ = nullptr;
    length_ = 0;
}

// Example: a 10-character record gains a 5-character line at its end, giving position 10, removed
// 0 and added 5. The new length 15 equals 10 - 0 + 5, so the same 5 characters are inserted at
// position 10 of the target, where the copy also ends.
void RecordCopy::follow(int position, int removed, int added) {
    const qsizetype now = textLength(*record_);
    // Emptied, or a change that does not fit what the copy holds.
    if (now == 0 || position < 0 || removed < 0 || added < 0 || position + removed > length_ ||
        now != length_ - removed + added) {
        stop();
        return;
    }
    QString text;
    if (added > 0) {
        QTextCursor from(record_);
        from.setPosition(position);
        from.setPosition(position + added, QTextCursor::KeepAnchor);
        text = from.selectedText();
        // selectedText marks line breaks with U+2029; turning them into '\n' makes the target get
        // real line breaks.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    QTextCursor to(target_);
    to.setPosition(int(position));
    to.setPosition(int(position + removed), QTextCursor::KeepAnchor);
    // A pure removal deletes the selection; otherwise insertText replaces the selected span with
    // the new text.
    if (text.isEmpty())
        to.removeSelectedText();
    else
        to.insertText(text);
    length_ = now;
}

} // namespace z60app::automove
