// One program-wide instance of a feature's variables: created on first use,
// alive for the whole run, back to its start values on reset. Each feature
// names its own accessor, so only that feature's folder reaches them.
#pragma once

namespace z60app {

template <class State>
State& programWide() {
    static State state;
    return state;
}

template <class State>
void resetProgramWide() {
    programWide<State>() = State{};
}

} // namespace z60app
