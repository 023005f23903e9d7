// Per-track read (or write) statistics of one magnetic panel: Count,
// ErrorCount, ErrorRate, the six read-error kinds and the length caption of
// each track. The captions are the state: every update reads a caption as a
// number and writes the new text back, so what the labels show is exactly
// what the model holds. The panel binds its labels through onChanged.
#pragma once

#include <QString>
#include <array>
#include <functional>

namespace z60app {

enum class ErrorKind { NoSs = 0, NoEs = 1, Parity = 2, Lrc = 3, Blank = 4, Format = 5 };

class TrackStatistics {
public:
    // startLengthCaption: what the length labels read when the window opens
    // ("0Bit" on the main window, "0位" on the second).
    explicit TrackStatistics(const QString& startLengthCaption);

    // CountTrackResult: Count + 1, ErrorCount + 1 when isError, ErrorRate
    // recomputed. Tracks are 1..3; anything else is ignored.
    void countResult(int track, bool isError);
    // CountTrackErrorKind: one more of that read-error kind on the track.
    void countErrorKind(int track, ErrorKind kind);
    // Recomputes ErrorRate from Count and ErrorCount (only while Count is not 0).
    void recomputeRate(int track);

    // The length caption after data was put into the track's box:
    // one blank, the number of characters, "bit".
    void setLength(int track, int characters);
    void setLengthCaption(int track, const QString& caption);

    // ResetTrackStatistics: every counter "0", every length "0位".
    void reset();

    // The flag table of the shared LastMagOpRead / LastMagOpWrite: a read
    // that follows a write (or a write that follows a read) starts from zero.
    void beginRead();
    void beginWrite();

    // Captions, as the labels show them.
    // MCErrorNumS (0..8): 3(t-1) Count, +1 ErrorCount, +2 ErrorRate.
    QString errorNumCaption(int index) const;
    // MCErrorNumS11 (10t + k).
    QString kindCaption(int index) const;
    // TrackLen (1..3).
    QString lengthCaption(int track) const;

    QString count(int track) const { return errorNumCaption(3 * (track - 1)); }
    QString errorCount(int track) const { return errorNumCaption(3 * (track - 1) + 1); }
    QString errorRate(int track) const { return errorNumCaption(3 * (track - 1) + 2); }
    QString kind(int track, ErrorKind k) const { return kindCaption(10 * track + int(k)); }

    // Called after every change (the panel refreshes its labels).
    std::function<void()> onChanged;

    // "0.00": at least one integer digit and exactly two decimals.
    static QString formatRate(double rate);
    // ErrorCount / Count × 10000 / 100 in double precision, in that order.
    static double rateOf(double errors, double count);

private:
    static bool validTrack(int t) { return t >= 1 && t <= 3; }
    void changed();

    std::array<QString, 9> errorNum_;
    std::array<std::array<QString, 6>, 3> kinds_;
    std::array<QString, 3> length_;
};

} // namespace z60app
