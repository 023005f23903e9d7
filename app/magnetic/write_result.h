// The write result query's reply (C 7 9), free of widgets: its decoding, its
// counting in the track statistics, and the auto write test's verdict on it.
//
// The reply's data holds one section per track, for tracks 1, 2 and 3 in this
// order, joined by '~' (the separator search of track_reply.h). A section is
// the result character ('P' written, 'N' failed, 'X' no error) and the
// track's two return characters. Only the reply's data bytes (body positions
// 5 to replyLen - 3, inside the body) are ever read: a section whose '~' is
// missing has no result, and a section that stops short yields only the
// return characters it holds.
#pragma once

#include "exchange/app_state.h"
#include "exchange/command_window.h"
#include "magnetic/track_statistics.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace z60app {

struct TrackWriteResult {
    enum class Outcome {
        None,     // no section, or its result character is none of P, N, X
        Written,  // 'P'
        Failed,   // 'N'
        NoError   // 'X': counted as an operation without error
    };
    Outcome outcome = Outcome::None;
    // The return characters as they stand (code-page characters of the
    // bytes), at most two; empty when the track has no section.
    QString label;

    // The track's outcome is counted (and its data box recoloured: red when
    // failed(), else the window-text colour); None leaves both alone.
    bool counted() const { return outcome != Outcome::None; }
    bool failed() const { return outcome == Outcome::Failed; }
};

struct WriteResult {
    // False for a reply without data (no reply, or nothing past the five
    // header bytes, such as a reply of length 7): nothing is shown or counted,
    // unless withOwnWrites has added a failed write.
    bool withData = false;
    std::array<TrackWriteResult, 3> tracks;  // tracks 1, 2, 3

    const TrackWriteResult& track(int t) const { return tracks[size_t(t - 1)]; }
};

// Decodes a reply body with its reply length (body length + 2).
// The labels MCReadLabel(3)..(5) take tracks[0..2].label when withData.
WriteResult decodeWriteResult(const std::vector<uint8_t>& body, int replyLen);

// What the character write of one track brought back, before the write
// result query asks the reader about it.
struct TrackWriteReply {
    enum class Kind {
        NotSent,       // the track was not written (unticked, or nothing was sent)
        Acknowledged,  // a positive reply
        Refused,       // a negative reply
        Lost           // a failed exchange, no reply, or a reply neither positive nor negative
    };
    Kind kind = Kind::NotSent;
    // The reply's status characters (a refusal's error code), as many of the
    // two as the reply holds; empty when lost.
    QString code;
};
using TrackWriteReplies = std::array<TrackWriteReply, 3>;  // tracks 1, 2, 3

// The kind of one character write from its exchange's result and reply.
TrackWriteReply trackWriteReply(int rc, const Reply& reply);

// The result of a character write sequence: what the reader reported, except
// for the tracks whose own write the reader did not acknowledge. The query's
// section says nothing of such a write: the reader reports 'X' for a track it
// did not write, or the result of that track's last write, which may be an
// old 'P'. Such a track is a failed write, as for 'N': a refused one keeps
// its reply's code as return characters, a lost one has none. A reply spoilt
// on its way back counts as lost, although the reader may have written the
// card: only the reader's 'P' to the write itself says it did.
// The reader starts a new report only with a write it carries out: when it
// acknowledged none of the sequence's writes (or none was sent), what it
// reports of the tracks not written is its old report, and those tracks are
// left without a result (neither shown nor counted).
WriteResult withOwnWrites(WriteResult reported, const TrackWriteReplies& own);

// The statistics of a write result: for each counted track, Count + 1,
// ErrorCount + 1 when it failed, ErrorRate recomputed; tracks 1, 2, 3 in order.
void countWriteResult(const WriteResult& result, TrackStatistics& stats);

// The auto write test's verdict on one cycle's write result
// (AutoTestQueryWriteResult, after a successful exchange).
enum class AutoTestWriteCycle {
    Good,        // AutoTestWriteError stays 0
    WriteError,  // AutoTestWriteError := -1
    Stop         // the test stops (STOP, no box); the cycle is not counted
};

// Stop on the second window when the query's reply (`reported`) has no data.
// Otherwise WriteError when any track failed, its own write included, and
// only the tracks withOwnWrites leaves a result; or when tracks are ticked
// and no ticked track carries 'P' or 'N' (a reply without data on the main
// window, sections missing, only 'X' or unknown characters). With no track
// ticked nothing was written and the cycle is good. A failed exchange is the
// caller's error path and never reaches this verdict.
AutoTestWriteCycle evaluateAutoTestWrite(const WriteResult& reported, const TrackWriteReplies& own,
                                         const std::array<bool, 3>& ticked, Family family);

// The value of AutoTestWriteError after the verdict (-1 for WriteError, else 0).
Flag autoTestWriteError(AutoTestWriteCycle cycle);

} // namespace z60app
