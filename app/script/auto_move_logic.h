// The IC auto-move test's plain parts, free of widgets: the seven step
// frames and the initialize, how a step's exchange is judged, the count and
// hold boxes read as numbers, the error-rate text, and the log's live copy
// of the record.
#pragma once

#include "exchange/command_window.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QTextDocument;

namespace z60app::automove {

// The cycle's reader commands, in cycle order.
enum class Step {
    Eject,            // '3' '0'
    Retrieve,         // '4' '0'
    MoveToIcContact,  // 40h '0'
    ColdResetIso,     // 'I' '0' '3'
    GetChallenge,     // 'I' '9' 00 84 00 00 08
    DeactivateCpu,    // 'I' '1'
    ReleaseIcContact, // 40h '2'
};

// The step's frame image (F2 00 LEN 'C' CM PM data 00 00).
std::vector<uint8_t> stepFrame(Step step);
// The initialize '0' '4' with its eleven data characters "32400000001".
std::vector<uint8_t> initializeFrame();

// How one exchange of the cycle ended.
enum class Outcome {
    Positive,  // a reply whose first byte is 'P'
    Refused,   // a reply whose first byte is anything else ('N' or neither)
    NoReply,   // no reply (time-out, line error)
    Gated,     // the connection gate refused the step: nothing was sent
};
Outcome judge(int rc, const Reply& reply);

// A count or hold text as a number: a decimal number in the C locale (an
// optional sign, digits with an optional fraction, an optional exponent),
// blanks around it allowed, taken to the nearest whole number with halves
// to the even one. nullopt when the text is no such number or the rounded
// value falls outside the 32-bit signed range.
std::optional<int32_t> wholeNumber(const QString& text);
// The count box at Start: a number as above whose value is at least 1.
std::optional<int32_t> testTarget(const QString& text);

// Text2(2): errors / tested × 100 in the shortest form with up to 15
// significant digits, then "%" ("0%", "50%", "33.3333333333333%").
QString errorRateText(int32_t errors, int32_t tested);

// A live copy of the record at the start of another document (the log's
// top entry). With "Record Data" ticked every step would put the whole
// record on top of the log again, each copy a prefix of the next; the copy
// is made once and then every change of the record is made to it as well:
// lines added at the end, and older lines leaving the top when the record
// keeps only its newest lines. So the copy stays equal to the record at the
// cost of the change alone. It stops following, and stays as plain log text,
// when the record is emptied (a command that does not keep the record) or
// changes in a way it cannot follow.
class RecordCopy : public QObject {
public:
    // Puts the whole text of `record` at the start of `target` and follows it.
    void start(QTextDocument* record, QTextDocument* target);
    void stop();
    bool following() const { return target_ != nullptr; }
    QTextDocument* target() const { return target_; }
    qsizetype length() const { return length_; }  // the copy's characters in `target`

private:
    void follow(int position, int removed, int added);

    QTextDocument* record_ = nullptr;
    QTextDocument* target_ = nullptr;
    qsizetype length_ = 0;
    QMetaObject::Connection changes_;
};

} // namespace z60app::automove
