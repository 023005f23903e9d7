#include "magnetic/write_result.h"

#include "exchange/helpers.h"
#include "magnetic/track_reply.h"

#include <algorithm>

namespace z60app {

namespace {

TrackWriteResult::Outcome outcomeOf(uint8_t c) {
    switch (c) {
    case 'P': return TrackWriteResult::Outcome::Written;
    case 'N': return TrackWriteResult::Outcome::Failed;
    case 'X': return TrackWriteResult::Outcome::NoError;
    default: return TrackWriteResult::Outcome::None;
    }
}

} // namespace

WriteResult decodeWriteResult(const std::vector<uint8_t>& body, int replyLen) {
    WriteResult result;
    const long last = lastReplyIndex(body, replyLen);
    result.withData = last >= 5;
    if (!result.withData) return result;

    const std::vector<long> starts = sectionStarts(body, replyLen, result.tracks.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const long s = starts[i];
        if (s == kNoSection) continue;  // and every later start is missing too
        // The section runs up to the next separator, or to the end of the data.
        const long end = i + 1 < starts.size() && starts[i + 1] != kNoSection ? starts[i + 1] - 1 : last;
        if (s + 1 > end) continue;  // "~~" or a separator at the very end: no result character
        TrackWriteResult& t = result.tracks[i];
        t.outcome = outcomeOf(body[size_t(s + 1)]);
        for (long p = s + 2; p <= s + 3 && p <= end; ++p) t.label.append(byteToChar(body[size_t(p)]));
    }
    return result;
}

TrackWriteReply trackWriteReply(int rc, const Reply& reply) {
    TrackWriteReply own;
    if (rc != 0 || !(reply.positive() || reply.negative())) {
        own.kind = TrackWriteReply::Kind::Lost;
        return own;
    }
    own.kind = reply.positive() ? TrackWriteReply::Kind::Acknowledged : TrackWriteReply::Kind::Refused;
    // A reply cut short holds fewer status characters; none is made up for it.
    for (size_t i = 3; i <= 4 && i < reply.body.size(); ++i) own.code.append(byteToChar(reply.body[i]));
    return own;
}

WriteResult withOwnWrites(WriteResult result, const TrackWriteReplies& own) {
    const bool anyAcknowledged = std::any_of(own.begin(), own.end(), [](const TrackWriteReply& w) {
        return w.kind == TrackWriteReply::Kind::Acknowledged;
    });
    for (size_t i = 0; i < own.size(); ++i) {
        const TrackWriteReply& w = own[i];
        TrackWriteResult& t = result.tracks[i];
        // Without a write it carried out, the reader has started no new report.
        if (w.kind == TrackWriteReply::Kind::NotSent && !anyAcknowledged) t = {};
        if (w.kind == TrackWriteReply::Kind::NotSent || w.kind == TrackWriteReply::Kind::Acknowledged) continue;
        t.outcome = TrackWriteResult::Outcome::Failed;
        t.label = w.kind == TrackWriteReply::Kind::Refused ? w.code : QString();
        // Shown and counted even when the query told nothing.
        result.withData = true;
    }
    return result;
}

void countWriteResult(const WriteResult& result, TrackStatistics& stats) {
    for (int t = 1; t <= 3; ++t) {
        const TrackWriteResult& r = result.track(t);
        if (r.counted()) stats.countResult(t, r.failed());
    }
}

AutoTestWriteCycle evaluateAutoTestWrite(const WriteResult& reported, const TrackWriteReplies& own,
                                         const std::array<bool, 3>& ticked, Family family) {
    if (!reported.withData && family == Family::Usb) return AutoTestWriteCycle::Stop;
    const WriteResult result = withOwnWrites(reported, own);
    bool anyFailed = false;
    // With no track ticked nothing was written, so no answer is missing.
    bool tickedAnswered = ticked == std::array<bool, 3>{};
    for (int t = 1; t <= 3; ++t) {
        const TrackWriteResult& r = result.track(t);
        anyFailed = anyFailed || r.failed();
        if (ticked[size_t(t - 1)] &&
            (r.outcome == TrackWriteResult::Outcome::Written || r.outcome == TrackWriteResult::Outcome::Failed))
            tickedAnswered = true;
    }
    return anyFailed || !tickedAnswered ? AutoTestWriteCycle::WriteError : AutoTestWriteCycle::Good;
}

Flag autoTestWriteError(AutoTestWriteCycle cycle) {
    return cycle == AutoTestWriteCycle::WriteError ? Flag(-1) : Flag(0);
}

} // namespace z60app
