// Every program-wide variable back to its start value in one call: the
// shared ones (app_state.h) and each feature's own. Tests start from here.
#pragma once

namespace z60app {

void resetProgramVariables();

} // namespace z60app
