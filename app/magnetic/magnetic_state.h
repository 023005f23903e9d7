// The magnetic stripe's program-wide variables: the read panel's track
// choice, mode and last replies, and the auto test's flags. They live for
// the whole run (a window closed and opened again finds them as they were);
// nothing is saved. A flag holds -1 for yes and 0 for no.
#pragma once

#include "exchange/app_state.h"
#include "exchange/program_wide.h"

#include <array>
#include <cstdint>
#include <vector>

namespace z60app {

struct MagneticState {
    uint8_t TrackSelect = 0;
    Flag MagReadBinary = 0;
    Flag AsciiReplyValid = 0;
    std::vector<uint8_t> AsciiReadReply;   // reply body (length = AsciiReadReplyLen - 2)
    int16_t AsciiReadReplyLen = 0;
    std::array<std::vector<uint8_t>, 3> TrackBinReply;
    std::array<int16_t, 3> TrackBinReplyLen{};
    std::array<Flag, 3> TrackBinReadOk{};
    Flag LastMagOpRead = 0;
    Flag LastMagOpWrite = 0;
    Flag AutoTestEntryEnabled = 0;
    Flag AutoTestCardEjected = 0;
    Flag AutoTestIsWrite = 0;
    Flag AutoTestWriteError = 0;
    Flag AutoTestReadError = 0;
};

inline MagneticState& magneticState() { return programWide<MagneticState>(); }
// Back to the start values.
inline void resetMagneticState() { resetProgramWide<MagneticState>(); }

} // namespace z60app
