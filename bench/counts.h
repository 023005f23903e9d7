// How every bench and soak reads the counts it is given (an environment
// variable or an argument), one reader for all: a count outside what the
// bench can judge, or that it cannot hold in memory, is refused before
// anything runs, with the range named. No Qt here: the soaks use it too.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace bench {

// What a count may be.
struct CountRange {
    long byDefault;     // when it is not given
    long least;         // the least that judges every target the bench prints
    long largest;       // the most the bench runs within its memory and time
    const char* why;    // what the least is for, said with a refusal
    bool zeroLeavesOut = false;  // 0 is taken too: it leaves the part out
};

// The count `text` (from the variable or argument `name`): the default when
// it is not given (null); nothing, said on standard error with the range and
// what the least is for, when it is not a whole number in the range. An
// empty text is no number: an argument given as "" is refused.
inline std::optional<long> countSetting(const char* name, const char* text, const CountRange& r) {
    if (!text) return r.byDefault;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    const bool whole = end != text && *end == '\0' && errno == 0 && std::strspn(text, "0123456789") == std::strlen(text);
    if (whole && ((value >= r.least && value <= r.largest) || (r.zeroLeavesOut && value == 0))) return value;
    std::fprintf(stderr, "%s=%s refused: a whole number from %ld to %ld%s (the least: %s)\n", name,
                 *text ? text : "''", r.least, r.largest, r.zeroLeavesOut ? ", or 0 to leave it out" : "", r.why);
    return std::nullopt;
}

// The count of the environment variable `name`; set but empty, it counts as
// not set, so that `NAME= bench` runs the default.
inline std::optional<long> countFromEnvironment(const char* name, const CountRange& r) {
    const char* text = std::getenv(name);
    return countSetting(name, text && *text ? text : nullptr, r);
}

} // namespace bench
