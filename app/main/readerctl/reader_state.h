// Reader control's program-wide variables: what its dialogs hand to the
// commands (the initialize option, the card position, the LED choice, the
// serial number entered) and what the commands hand back to the dialogs (the
// last reply text, the configuration record). They live for the whole run;
// nothing is saved. A flag holds -1 for yes and 0 for no.
#pragma once

#include "exchange/app_state.h"
#include "exchange/program_wide.h"

#include <QString>
#include <array>
#include <cstdint>

namespace z60app {

struct ReaderControlState {
    std::array<uint8_t, 10> ConfigBytes{};
    QString ReplyText;
    QString NewSerialNumber;
    Flag SerialNumberOk = 0;
    int16_t ResetOption = 0;
    int16_t MovePosition = 0;
    std::array<uint8_t, 2> LedChoice{};
};

inline ReaderControlState& readerControlState() { return programWide<ReaderControlState>(); }
// Back to the start values.
inline void resetReaderControlState() { resetProgramWide<ReaderControlState>(); }

} // namespace z60app
