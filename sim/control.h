// The control commands of the simulator: lines typed on z60sim's standard
// input (or passed to Simulator::control() by tests) that put cards in and
// take them out, inject faults and show the simulator's state.
#pragma once

#include <string>

namespace z60sim {

// One line per control command, as "help" answers and "z60sim --help" lists them.
std::string controlHelp();

} // namespace z60sim
