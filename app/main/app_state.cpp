// The program-wide variables.
#include "main/app_state.h"

namespace z60app {

namespace {
AppState& instance() {
    static AppState state;
    return state;
}
} // namespace

AppState& appState() { return instance(); }

void resetAppState() { instance() = AppState{}; }

} // namespace z60app
