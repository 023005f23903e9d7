/*
 * Keeps each track's counters as caption strings: every update parses the current caption, adds to
 * it and writes the new text back, then fires onChanged so the panel refreshes. countResult bumps
 * Count and, on error, ErrorCount, then recomputes the rate. beginRead and beginWrite check the
 * shared last-operation flags in magneticState, so switching between reading and writing resets
 * every counter first.
 */
#include "magnetic/track_statistics.h"

#include "magnetic/magnetic_state.h"

#include <cmath>

namespace z60app {

namespace {

// A caption's numeric value (Val-like: leading number, else 0).
double captionValue(const QString& caption) {
    // The whole trimmed text must parse, so "5" gives 5 but "5bit" or an empty caption gives 0;
    // infinities and NaN also become 0.
    bool ok = false;
    double v = caption.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The shortest decimal text of a counter value.
QString counterText(double v) {
    // Whole values below 1e15 print without a decimal point, so 3.0 becomes "3"; other values keep
    // up to 15 significant digits.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

} // namespace

TrackStatistics::TrackStatistics(const QString& startLengthCaption) {
    errorNum_.fill(QStringLiteral("0"));
    for (auto& k : kinds_) k.fill(QStringLiteral("0"));
    length_.fill(startLengthCaption);
}

double TrackStatistics::rateOf(double errors, double count) { return errors / count * 10000.0 / 100.0; }

QString TrackStatistics::formatRate(double rate) { return QString::number(rate, 'f', 2); }

void TrackStatistics::changed() {
    if (onChanged) onChanged();
}

void TrackStatistics::recomputeRate(int t) {
    if (!validTrack(t)) return;
    const int base = 3 * (t - 1);
    const double count = captionValue(errorNum_[base]);
    if (count == 0) return;
    // With ErrorCount "1" and Count "4" this stores 1/4×10000/100 = 25, shown as "25.00". A Count
    // of 0 returns early and leaves the old rate in place.
    errorNum_[base + 2] = formatRate(rateOf(captionValue(errorNum_[base + 1]), count));
}

void TrackStatistics::countResult(int t, bool isError) {
    if (!validTrack(t)) return;
    const int base = 3 * (t - 1);
    // Only Count is floored before the increment, so a caption of "2.5" becomes "3"; ErrorCount is
    // not floored.
    errorNum_[base] = counterText(std::floor(captionValue(errorNum_[base])) + 1);
    if (isError) errorNum_[base + 1] = counterText(captionValue(errorNum_[base + 1]) + 1);
    recomputeRate(t);
    changed();
}

void TrackStatistics::countErrorKind(int t, ErrorKind kind) {
    if (!validTrack(t)) return;
    QString& c = kinds_[t - 1][size_t(kind)];
    c = counterText(captionValue(c) + 1);
    changed();
}

void TrackStatistics::setLength(int t, int characters) {
    setLengthCaption(t, QStringLiteral(" %1bit").arg(characters));
}

void TrackStatistics::setLengthCaption(int t, const QString& caption) {
    if (!validTrack(t)) return;
    length_[t - 1] = caption;
    changed();
}

void TrackStatistics::reset() {
    errorNum_.fill(QStringLiteral("0"));
    for (auto& k : kinds_) k.fill(QStringLiteral("0"));
    length_.fill(QStringLiteral("0位"));
    changed();
}

void TrackStatistics::beginRead() {
    MagneticState& s = magneticState();
    if (s.LastMagOpWrite == -1) reset();
    s.LastMagOpRead = -1;
    s.LastMagOpWrite = 0;
}

void TrackStatistics::beginWrite() {
    MagneticState& s = magneticState();
    if (s.LastMagOpRead == -1) reset();
    s.LastMagOpRead = 0;
    s.LastMagOpWrite = -1;
}

QString TrackStatistics::errorNumCaption(int index) const {
    return index >= 0 && index < 9 ? errorNum_[size_t(index)] : QString();
}

QString TrackStatistics::kindCaption(int index) const {
    const int t = index / 10, k = index % 10;
    if (!validTrack(t) || index < 0 || k > 5) return {};
    return kinds_[size_t(t - 1)][size_t(k)];
}

QString TrackStatistics::lengthCaption(int t) const { return validTrack(t) ? length_[size_t(t - 1)] : QString(); }

} // namespace z60app
