// Decoding of the magnetic read replies, free of widgets.
//
// TrackReadReply: after the five header bytes, one section per requested
// track in increasing track order, neighbouring sections separated by '~'.
// A section is 'P' and the track's characters, or 'N' and a two-character
// error code. The write-result query reads its reply in the same sections.
#pragma once

#include "magnetic/track_statistics.h"
#include "exchange/app_state.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z60app {

struct TrackSection {
    enum class Result { Data, Error, Other };
    int track = 0;
    Result result = Result::Other;
    std::string data;        // Data: the characters, one byte each
    char code = 0;           // Error: the evaluated (second) code character
    bool hasCode = false;    // the code character lies inside the body
    char resultChar = 0;     // the section's result character (0 when absent)
};

// Cuts a reply body into the sections of `tracks` (1..3, in reply order).
// replyLen is the reply length (body length + 2). Only body bytes 5 to
// replyLen - 3 are ever read: a separator is looked for there, and a result
// or code position beyond them counts as absent. A missing separator leaves
// the section before it without data and the section after it as Other.
std::vector<TrackSection> parseTrackReadReply(const std::vector<uint8_t>& body, int replyLen,
                                              const std::vector<int>& tracks);

// The separator search that every sectioned reply goes through (the read
// above and the write result). lastReplyIndex is the last body position a
// decoder may read: min(replyLen - 3, body.size() - 1), below 5 when the
// reply holds no data.
// sectionStarts gives `count` starts: the first at 4, each later one at the
// first '~' after the previous start among positions 5 to lastReplyIndex;
// kNoSection when it is not found, and then for every later one too.
constexpr long kNoSection = 0;
long lastReplyIndex(const std::vector<uint8_t>& body, int replyLen);
std::vector<long> sectionStarts(const std::vector<uint8_t>& body, int replyLen, size_t count);

// The ticked tracks, in order (the combination a read parses).
std::vector<int> tickedTracks(bool t1, bool t2, bool t3);
// The character read's selector for the ticked tracks; `previous` when none.
uint8_t trackSelector(bool t1, bool t2, bool t3, uint8_t previous);

// The text of a binary track read's error code (ShowTrack1Error..3), or a
// null QString when the code has none. The code is trimmed first.
QString trackErrorText(const QString& code);
// The error kind a binary read's code names ("20" Parity, "23" FORMAT,
// "24" BLANK, "26" NO SS, "27" NO ES, "28" LRC).
std::optional<ErrorKind> binaryErrorKind(const QString& code);

// The reason and kind of an 'N' section's code character in the character read.
struct AsciiReason {
    QString text;
    ErrorKind kind;
};
std::optional<AsciiReason> asciiReason(char code);

extern const char* const kReadParityError;  // "Read/Parity Error"

// The three track boxes, as the display sees them.
class TrackBoxes {
public:
    virtual ~TrackBoxes() = default;
    virtual QString text(int track) const = 0;
    virtual void setText(int track, const QString& text) = 0;
    virtual void setFontSize(int track, int points) = 0;
};

struct AsciiDisplayOptions {
    bool binary = false;             // MagReadBinary: show the characters as bits
    bool blankReplacesText = false;  // code '4' replaces the box text (main window)
};

// The display of a character read (the tick of Timer1 and the auto test's
// evaluation): parses the reply for `tracks` into the boxes and statistics.
// `valid` is AsciiReplyValid. A reply that is not valid changes nothing,
// except for a read of all three tracks, which counts a failed read on each
// (Count and ErrorCount) and writes the length of each box's text.
// autoTestReadError becomes -1 for every 'N' section; it is never cleared.
void showAsciiRead(const std::vector<int>& tracks, const std::vector<uint8_t>& body, int replyLen,
                   bool valid, const AsciiDisplayOptions& options, TrackBoxes& boxes,
                   TrackStatistics& stats, Flag& autoTestReadError);

// The hexadecimal digits of a binary read's reply: bytes 5 to replyLen - 3,
// one character per byte, within the body.
QString binaryReplyDigits(const std::vector<uint8_t>& body, int replyLen);

} // namespace z60app
