// Track data entry and its checks, free of widgets: the key rule of the
// three track boxes, the validity checks of a track text, the auto write
// test's data check and the data of one track write.
//
// Tracks are numbered 1..3 (any other number is taken as track 1). Texts
// are measured in characters (UTF-16 units of the box text, as the box
// counts them).
#pragma once

#include "exchange/command_window.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace z60app {

// The panel's display option: "ASCII" selected is character mode, else binary.
enum class TrackMode { Ascii, Bin };

// ---------------------------------------------------------------- key rule

// How many characters a track box may hold while typing:
// Ascii 76 / 37 / 104, Bin 304 / 148 / 416 for tracks 1 / 2 / 3.
int trackEntryLimit(int track, TrackMode mode);

struct TrackKey {
    enum class Action {
        Keep,      // `ch` (the typed character) goes into the box
        Replace,   // `ch` (a capital for a typed a..z on track 1) goes in instead
        Drop,      // nothing goes in
        OverLimit  // nothing goes in; the caller shows trackLengthMessage() and
                   // cuts the box text to its first trackEntryLimit() characters
    };
    Action action = Action::Drop;
    QChar ch;
    // The box's font goes back to 12 points for every key except OverLimit.
    bool restoresFont() const { return action != Action::OverLimit; }
    // The character for the box's rule answer (KeyRule): nullopt unless Keep/Replace.
    std::optional<QChar> typed() const {
        if (action == Action::Keep || action == Action::Replace) return ch;
        return std::nullopt;
    }
};

// The key rule of TrackNText1. The limit comes first: a box that already holds
// its limit or more answers OverLimit to any key, Backspace included. Below
// it, track 1 keeps 20h..5Fh and turns a..z into A..Z; tracks 2 and 3 keep
// 30h..3Fh (digits : ; < = > ?). Everything else is dropped: every code below
// 20h (Backspace, Enter, Escape), and every character outside those ranges.
// The same characters pass in both modes; only the limit depends on the mode.
TrackKey trackKeyRule(int track, TrackMode mode, qsizetype textLength, QChar typed);

// A message box's text and title (exclamation icon, OK button).
struct TrackMessage {
    QString text;
    QString title;
};

// The message of an over-long track box, in the family's language
// (title "Caution" or "警告").
TrackMessage trackLengthMessage(Family family, int track, TrackMode mode);

// ---------------------------------------------------------- validity checks

// True when the text holds at least one character and every character's
// code-page byte lies in the track's range: Ascii track 1 20h..5Fh, tracks 2
// and 3 30h..3Fh; Bin '0' and '1' only. A character without a byte fails.
bool checkTrackText(int track, TrackMode mode, const QString& text);

bool CheckTrack1ASCIIIsOK(const QString& text);
bool CheckTrack2ASCIIIsOK(const QString& text);
bool CheckTrack3ASCIIIsOK(const QString& text);
bool CheckTrack1BINIsOK(const QString& text);
bool CheckTrack2BINIsOK(const QString& text);
bool CheckTrack3BINIsOK(const QString& text);

// "Data written in Track 1 not valid", "Data written in Track 2  not valid",
// "Data written in Track 3  not valid" (title "Caution" on both families).
QString trackNotValidMessage(int track);

// Text and title of the messages below, the same on both families.
extern const char* const kPleaseInputData;   // "Please input the data"
extern const char* const kCautionTitle;      // "Caution"

// ------------------------------------------------------ checks before writes

// One track as the panel holds it.
struct TrackEntry {
    bool ticked = false;
    QString text;
};
using TrackEntries = std::array<TrackEntry, 3>;

// The outcome of a check before a write: ok, or the one message to show
// (title kCautionTitle, exclamation icon).
struct WriteCheck {
    bool ok = true;
    QString message;
    // CheckDataOkforWrite's length rule: the track (1..3) whose box is cut to
    // its first `cutTo` characters before the message is shown; 0 for none.
    int cutTrack = 0;
    int cutTo = 0;
    // "OK" or "ERROR", CheckDataOkforWrite's answer.
    QString answer() const { return ok ? QStringLiteral("OK") : QStringLiteral("ERROR"); }
};

// The length limits of the auto write test's data check:
// Ascii 76 / 37 / 104, Bin 553 / 200 / 535 for tracks 1 / 2 / 3.
int writeCheckLimit(int track, TrackMode mode);

// CheckDataOkforWrite's rules, first failure wins: any empty box, ticked or
// not ("Please input the data"); the first ticked track over its limit
// ("Length of Track N's data over L characters(ASCII code)" / "(BIN code)",
// with the cut); the first ticked track whose text fails its check in this
// mode (trackNotValidMessage). The caller first switches the statistics to
// write results (TrackStatistics::beginWrite) and hides the length labels,
// whatever the outcome.
WriteCheck CheckDataOkforWrite(const TrackEntries& tracks, TrackMode mode);

// The "Mag-Track Write" checks before anything is sent: the first ticked track
// with an empty box ("Please input the data"); in Bin mode then the first
// ticked track whose text is not a bit text (trackNotValidMessage). Character
// writes are not checked further. The frame limit is trackWriteData's.
WriteCheck checkManualWrite(const TrackEntries& tracks, TrackMode mode);

// The longest data of one track write: the frame's one-byte length holds k + 3.
constexpr int kMaxTrackWriteBytes = 252;

// The parameter of a track write: '6' '7' '8' (characters), 'Q' 'R' 'S' (bits).
uint8_t trackWriteParameter(int track, TrackMode mode);

// The data bytes d1..dk of one track write from its box text: in Ascii mode
// each character's code-page byte; in Bin mode the digits of BinaryToHex.
// nullopt when the data cannot be framed: more than kMaxTrackWriteBytes bytes
// (253 characters, or more than 1008 bits), or a character above 7Fh (there
// is no ANSI code page to give it a byte).
// The caller then shows its data-error box and ends the write sequence.
std::optional<std::vector<uint8_t>> trackWriteData(const QString& text, TrackMode mode);

} // namespace z60app
