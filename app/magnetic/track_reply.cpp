/*
 * Splits a track-read reply body into one section per requested track and shows those sections in
 * the track boxes and statistics; it also maps the reader's error codes to kinds and texts.
 * sectionStarts locates the sections, and parseTrackReadReply pairs them in order with the track
 * list from tickedTracks. showAsciiRead then writes each section into the boxes and counts it.
 * Every read of the body stops at lastReplyIndex.
 */
#include "magnetic/track_reply.h"

#include "exchange/exchange.h"
#include "exchange/helpers.h"

#include <algorithm>

namespace z60app {

const char* const kReadParityError = "Read/Parity Error";

// Takes the smaller of replyLen - 3 and the body's last index. With replyLen 20, a 30-byte body
// gives 17 and a 10-byte body gives 9. An empty body gives -1, so no byte is read.
long lastReplyIndex(const std::vector<uint8_t>& body, int replyLen) {
    return std::min<long>(long(replyLen) - 3, long(body.size()) - 1);
}

// The first section always starts at index 4, and each later one at the next 7Eh after the
// previous start. Once a start is missing, every later start stays missing.
std::vector<long> sectionStarts(const std::vector<uint8_t>& body, int replyLen, size_t count) {
    const long last = lastReplyIndex(body, replyLen);
    constexpr long kFirst = 5;
    std::vector<long> anchors;
    anchors.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i == 0) {
            anchors.push_back(4);
            continue;
        }
        long found = kNoSection;
        if (anchors.back() != kNoSection) {
            for (long p = std::max(anchors.back() + 1, kFirst); p <= last; ++p) {
                if (body[size_t(p)] == 0x7E) {
                    found = p;
                    break;
                }
            }
        }
        anchors.push_back(found);
    }
    return anchors;
}

std::vector<TrackSection> parseTrackReadReply(const std::vector<uint8_t>& body, int replyLen,
                                              const std::vector<int>& tracks) {
    // Last body byte that may be read (-1 when there is none).
    const long last = lastReplyIndex(body, replyLen);
    constexpr long kMissing = kNoSection;
    const std::vector<long> anchors = sectionStarts(body, replyLen, tracks.size());

    std::vector<TrackSection> sections;
    sections.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        TrackSection s;
        s.track = tracks[i];
        const long a = anchors[i];
        // A section whose start is missing, or whose result byte would lie past last, keeps only
        // its track number.
        if (a == kMissing || a + 1 > last) {
            sections.push_back(s);  // no result character inside the body
            continue;
        }
        s.resultChar = char(body[size_t(a + 1)]);
        long end = last;
        // Data runs to the byte before the next start, or to last for the final section. With
        // starts {4, 12} and last 20, the data spans 6..11 and 14..20. A missing next start makes
        // end -1, so no data is taken.
        if (i + 1 < tracks.size()) end = anchors[i + 1] == kMissing ? -1 : anchors[i + 1] - 1;
        if (s.resultChar == 'P') {
            s.result = TrackSection::Result::Data;
            for (long p = a + 2; p <= end; ++p) s.data.push_back(char(body[size_t(p)]));
        } else if (s.resultChar == 'N') {
            s.result = TrackSection::Result::Error;
            // The error code is read at a + 3; the byte at a + 2 is skipped.
            if (a + 3 <= last) {
                s.code = char(body[size_t(a + 3)]);
                s.hasCode = true;
            }
        }
        sections.push_back(s);
    }
    return sections;
}

std::vector<int> tickedTracks(bool t1, bool t2, bool t3) {
    std::vector<int> v;
    if (t1) v.push_back(1);
    if (t2) v.push_back(2);
    if (t3) v.push_back(3);
    return v;
}

// For example, tracks 1 and 3 give '5'; with nothing ticked, the previous selector is returned
// unchanged.
uint8_t trackSelector(bool t1, bool t2, bool t3, uint8_t previous) {
    if (t1 && t2 && t3) return '7';
    if (t1 && t2) return '4';
    if (t1 && t3) return '5';
    if (t2 && t3) return '6';
    if (t1) return '1';
    if (t2) return '2';
    if (t3) return '3';
    return previous;
}

QString trackErrorText(const QString& code) {
    // The track read's codes ("20".."29" and "53") carry the texts of the
    // reader's negative-reply table.
    const QString c = code.trimmed();
    // " 24 " is trimmed to "24" and gets a text, while "31" gets an empty string.
    if (c.size() != 2 || (c[0] != QLatin1Char('2') && c != QLatin1String("53"))) return {};
    return negativeReplyText(c);
}

std::optional<ErrorKind> binaryErrorKind(const QString& code) {
    const QString c = code.trimmed();
    if (c == QLatin1String("26")) return ErrorKind::NoSs;
    if (c == QLatin1String("27")) return ErrorKind::NoEs;
    if (c == QLatin1String("20")) return ErrorKind::Parity;
    if (c == QLatin1String("28")) return ErrorKind::Lrc;
    if (c == QLatin1String("24")) return ErrorKind::Blank;
    if (c == QLatin1String("23")) return ErrorKind::Format;
    return std::nullopt;
}

std::optional<AsciiReason> asciiReason(char code) {
    switch (code) {
    case '6': return AsciiReason{QStringLiteral("No start bits (STX)"), ErrorKind::NoSs};
    case '7': return AsciiReason{QStringLiteral("No stop bits (ETX)"), ErrorKind::NoEs};
    case '0': return AsciiReason{QStringLiteral("Byte Parity Error(Parity)"), ErrorKind::Parity};
    case '8': return AsciiReason{QStringLiteral("Parity Bit Error(LRC)"), ErrorKind::Lrc};
    case '4': return AsciiReason{QStringLiteral("Card Track Data is Blank"), ErrorKind::Blank};
    case '3': return AsciiReason{QStringLiteral("Only(SS-ES-LRC)"), ErrorKind::Format};
    default: return std::nullopt;
    }
}

void showAsciiRead(const std::vector<int>& tracks, const std::vector<uint8_t>& body, int replyLen,
                   bool valid, const AsciiDisplayOptions& options, TrackBoxes& boxes,
                   TrackStatistics& stats, Flag& autoTestReadError) {
    // An invalid reply for one or two tracks returns without touching the boxes or the statistics.
    if (!valid) {
        // A read of all three tracks that brought no track results is a
        // failed read of each track.
        if (tracks.size() == 3) {
            for (int t : tracks) {
                stats.countResult(t, true);
                stats.setLength(t, int(boxes.text(t).size()));
            }
        }
        return;
    }
    // Every box first drops to 9 points, and only a Data section raises its own box back to 12, so
    // error and missing sections stay at 9.
    for (int t = 1; t <= 3; ++t) boxes.setFontSize(t, 9);
    for (const TrackSection& s : parseTrackReadReply(body, replyLen, tracks)) {
        const int t = s.track;
        if (s.result == TrackSection::Result::Data) {
            boxes.setFontSize(t, 12);
            QString text = QString::fromLatin1(s.data.data(), qsizetype(s.data.size()));
            if (options.binary) text = HexToBinary(text);
            boxes.setText(t, text);
            stats.countResult(t, false);
            stats.setLength(t, int(boxes.text(t).size()));
        } else if (s.result == TrackSection::Result::Error) {
            QString text = QString::fromLatin1(kReadParityError) + QStringLiteral("\r\n");
            autoTestReadError = -1;
            const auto reason = s.hasCode ? asciiReason(s.code) : std::nullopt;
            if (reason) {
                // A Blank reason replaces the whole text when blankReplacesText is set; otherwise
                // the reason follows on the second line. An unknown or missing code leaves only
                // the first line.
                if (reason->kind == ErrorKind::Blank && options.blankReplacesText)
                    text = reason->text;
                else
                    text += reason->text;
            }
            boxes.setText(t, text);
            // Every error section counts as a failed result, but its kind is counted only for a
            // known reason, and no length is recorded.
            if (reason) stats.countErrorKind(t, reason->kind);
            stats.countResult(t, true);
        }
    }
}

QString binaryReplyDigits(const std::vector<uint8_t>& body, int replyLen) {
    const long last = std::min<long>(long(replyLen) - 3, long(body.size()) - 1);
    QString digits;
    // Each byte from index 5 through the same bound as lastReplyIndex becomes one character of the
    // same value; the result is empty when last is below 5.
    for (long p = 5; p <= last; ++p) digits.append(QChar(char16_t(body[size_t(p)])));
    return digits;
}

} // namespace z60app
