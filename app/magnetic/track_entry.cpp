/*
 * Turns the three track texts into typing decisions, validity answers, pre-write checks and the
 * bytes of one track write. Per-track tables are indexed by slot(), so a track number outside 1..3
 * gets track 1's limit, message and parameter everywhere. The checks take a TrackEntries snapshot
 * and return a WriteCheck holding the one message to show and any cut to apply. Nothing here
 * touches widgets or sends data; callers act on the returned values.
 */
#include "magnetic/track_entry.h"

#include "exchange/helpers.h"

namespace z60app {

const char* const kPleaseInputData = "Please input the data";
const char* const kCautionTitle = "Caution";

namespace {

bool validTrack(int track) { return track >= 1 && track <= 3; }

// Index 0..2 of a track 1..3; a number outside 1..3 reads as track 1.
size_t slot(int track) { return validTrack(track) ? size_t(track - 1) : 0; }

bool inRange(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// The byte range a track's text may hold in a mode.
struct ByteRange {
    uint8_t lo, hi;
};
// In Ascii mode, track 2 accepts "12=;" because every byte lies in 30h..3Fh, but rejects "12A"
// because 'A' is 41h; in Bin mode every track accepts only '0' and '1'.
ByteRange trackRange(int track, TrackMode mode) {
    if (mode == TrackMode::Bin) return {'0', '1'};
    return track == 1 ? ByteRange{0x20, 0x5F} : ByteRange{0x30, 0x3F};
}

} // namespace

// These are the typing limits. writeCheckLimit has the same Ascii values but larger Bin ones (553
// / 200 / 535), so a bit text typed up to its box limit still passes the auto test's length rule.
int trackEntryLimit(int track, TrackMode mode) {
    static constexpr int ascii[3] = {76, 37, 104};
    static constexpr int bin[3] = {304, 148, 416};
    return mode == TrackMode::Bin ? bin[slot(track)] : ascii[slot(track)];
}

TrackKey trackKeyRule(int track, TrackMode mode, qsizetype textLength, QChar typed) {
    // The limit is tested before the character. On Bin track 2, a box holding 148 characters
    // answers OverLimit; at 147 characters the key goes on to the character rules below.
    if (textLength >= trackEntryLimit(track, mode)) return {TrackKey::Action::OverLimit, QChar()};
    const char16_t c = typed.unicode();
    if (track == 1) {
        // Subtracting 20h maps 'a' (61h) to 'A' (41h), which lies inside the kept range 20h..5Fh.
        if (c >= u'a' && c <= u'z') return {TrackKey::Action::Replace, QChar(char16_t(c - 0x20))};
        if (c >= 0x20 && c <= 0x5F) return {TrackKey::Action::Keep, typed};
    } else if (c >= 0x30 && c <= 0x3F) {
        return {TrackKey::Action::Keep, typed};
    }
    return {TrackKey::Action::Drop, QChar()};
}

// The Ascii messages quote the typing limit plus three control characters, for example 76 + 3 = 79
// for track 1. Usb gets the Chinese texts and any other family gets the English ones.
TrackMessage trackLengthMessage(Family family, int track, TrackMode mode) {
    const bool bin = mode == TrackMode::Bin;
    const size_t i = slot(track);
    if (family == Family::Usb) {
        static const QString ascii[3] = {
            QStringLiteral("一轨数据长度超过了其最大字符数79(76+3个控制字符)"),
            QStringLiteral("二轨数据长度超过了其最大字符数40(37+3个控制字符)"),
            QStringLiteral("三轨数据长度超过了其最大字符数107(104+3个控制字符)")};
        static const QString binary[3] = {
            QStringLiteral("一轨数据长度超过了其最大二进制数304"),
            QStringLiteral("二轨数据长度超过了其最大二进制数148"),
            QStringLiteral("三轨数据长度超过了其最二进制数416")};
        return {bin ? binary[i] : ascii[i], QStringLiteral("警告")};
    }
    static const QString ascii[3] = {
        QStringLiteral("Length of Track 1's data over the max 79 characters (76+3 control characters)"),
        QStringLiteral("Length of Track 2's data over the max 40 characters(37+3 control characters)"),
        QStringLiteral("Length of Track 3's data over the max 107 characters (104+3 control characters)")};
    static const QString binary[3] = {
        QStringLiteral("Length of Track 1's data over the max 304 characters(BIN code)"),
        QStringLiteral("Length of Track 2's data over the max 148 characters(BIN code)"),
        QStringLiteral("Length of Track 3's data over the max 416 characters(BIN code)")};
    return {bin ? binary[i] : ascii[i], QString::fromLatin1(kCautionTitle)};
}

bool checkTrackText(int track, TrackMode mode, const QString& text) {
    if (text.isEmpty()) return false;
    const ByteRange r = trackRange(track, mode);
    for (const QChar c : text) {
        // A character with no code-page byte fails the whole text at once, before any range test.
        const std::optional<uint8_t> b = charToByte(c);
        if (!b || !inRange(*b, r.lo, r.hi)) return false;
    }
    return true;
}

bool CheckTrack1ASCIIIsOK(const QString& text) { return checkTrackText(1, TrackMode::Ascii, text); }
bool CheckTrack2ASCIIIsOK(const QString& text) { return checkTrackText(2, TrackMode::Ascii, text); }
bool CheckTrack3ASCIIIsOK(const QString& text) { return checkTrackText(3, TrackMode::Ascii, text); }
bool CheckTrack1BINIsOK(const QString& text) { return checkTrackText(1, TrackMode::Bin, text); }
bool CheckTrack2BINIsOK(const QString& text) { return checkTrackText(2, TrackMode::Bin, text); }
bool CheckTrack3BINIsOK(const QString& text) { return checkTrackText(3, TrackMode::Bin, text); }

QString trackNotValidMessage(int track) {
    static const QString texts[3] = {QStringLiteral("Data written in Track 1 not valid"),
                                     QStringLiteral("Data written in Track 2  not valid"),
                                     QStringLiteral("Data written in Track 3  not valid")};
    return texts[slot(track)];
}

int writeCheckLimit(int track, TrackMode mode) {
    static constexpr int ascii[3] = {76, 37, 104};
    static constexpr int bin[3] = {553, 200, 535};
    return mode == TrackMode::Bin ? bin[slot(track)] : ascii[slot(track)];
}

namespace {

WriteCheck failed(const QString& message) { return {false, message, 0, 0}; }

// The first ticked track (1..3) whose text fails its check in `mode`; 0 when none.
int firstInvalid(const TrackEntries& tracks, TrackMode mode) {
    for (int t = 1; t <= 3; ++t) {
        const TrackEntry& e = tracks[size_t(t - 1)];
        if (e.ticked && !checkTrackText(t, mode, e.text)) return t;
    }
    return 0;
}

} // namespace

WriteCheck CheckDataOkforWrite(const TrackEntries& tracks, TrackMode mode) {
    // This runs before the ticked filter, so an empty unticked track still stops the check with
    // the input message.
    for (const TrackEntry& e : tracks)
        if (e.text.isEmpty()) return failed(QString::fromLatin1(kPleaseInputData));

    for (int t = 1; t <= 3; ++t) {
        const TrackEntry& e = tracks[size_t(t - 1)];
        const int limit = writeCheckLimit(t, mode);
        // Unticked tracks are skipped whatever their length. A ticked Ascii track 2 of 40
        // characters exceeds its limit of 37, giving "Length of Track 2's data over 37
        // characters(ASCII code)" with cutTrack 2 and cutTo 37.
        if (!e.ticked || e.text.size() <= limit) continue;
        WriteCheck c = failed(QStringLiteral("Length of Track %1's data over %2 characters(%3 code)")
                                  .arg(t)
                                  .arg(limit)
                                  .arg(mode == TrackMode::Bin ? QStringLiteral("BIN") : QStringLiteral("ASCII")));
        c.cutTrack = t;
        c.cutTo = limit;
        return c;
    }

    // Content is checked only after every length passes, so a too-long text that also holds bad
    // characters reports its length first.
    if (const int t = firstInvalid(tracks, mode)) return failed(trackNotValidMessage(t));
    return {};
}

WriteCheck checkManualWrite(const TrackEntries& tracks, TrackMode mode) {
    for (const TrackEntry& e : tracks)
        if (e.ticked && e.text.isEmpty()) return failed(QString::fromLatin1(kPleaseInputData));
    // In Ascii mode no content check follows, so character texts reach trackWriteData unchecked.
    if (mode == TrackMode::Bin)
        if (const int t = firstInvalid(tracks, mode)) return failed(trackNotValidMessage(t));
    return {};
}

// For example, track 2 in Ascii mode gets '7' and track 3 in Bin mode gets 'S'.
uint8_t trackWriteParameter(int track, TrackMode mode) {
    static constexpr uint8_t chars[3] = {'6', '7', '8'};
    static constexpr uint8_t bits[3] = {'Q', 'R', 'S'};
    return mode == TrackMode::Bin ? bits[slot(track)] : chars[slot(track)];
}

std::optional<std::vector<uint8_t>> trackWriteData(const QString& text, TrackMode mode) {
    // There is no ANSI code page to give a character above 7Fh its byte.
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    // The digits of a bit text are plain ASCII, so the code page takes them as they are.
    std::optional<std::vector<uint8_t>> data = textToBytes(mode == TrackMode::Bin ? BinaryToHex(text) : text);
    // A failed conversion and an over-long result both give nullopt, the same answer as a
    // character above 7Fh, and the caller then sends nothing.
    if (!data || data->size() > size_t(kMaxTrackWriteBytes)) return std::nullopt;
    return data;
}

} // namespace z60app
