// The program-wide variables that several parts of the program share.
#include "exchange/app_state.h"

#include "platform/platform.h"

namespace z60app {

namespace {
AppState& instance() {
    static AppState state;
    return state;
}
} // namespace

AppState& appState() { return instance(); }

void resetAppState() {
    instance() = AppState{};
    MsgResult() = 0;
}

} // namespace z60app
