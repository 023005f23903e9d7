// The command-line window's run, program-wide: lines in the script, the line
// being run (between Steps, the next one), 0 run / 1 stop / 2 cancel
// requested, and the lines Step has read. All are kept while the window is
// closed; nothing is saved.
#pragma once

#include "exchange/program_wide.h"

#include <cstdint>

namespace z60app {

struct ScriptState {
    int32_t ScriptLineCount = 0;
    int32_t ScriptLineIndex = 0;
    uint8_t ScriptRunState = 0;
    int32_t ScriptStepCounter = 0;
};

inline ScriptState& scriptState() { return programWide<ScriptState>(); }
// Back to the start values.
inline void resetScriptState() { resetProgramWide<ScriptState>(); }

} // namespace z60app
