// The EEPROM editor's program-wide variables: the image the editor last
// held, as hexadecimal text, and the folder of the file Load Para last
// opened. They outlive the editor window; nothing is saved.
#pragma once

#include "exchange/program_wide.h"

#include <QString>

namespace z60app {

struct EepromState {
    QString EepromImageHex;
    QString ParaFileFolder;
};

inline EepromState& eepromState() { return programWide<EepromState>(); }
// Back to the start values.
inline void resetEepromState() { resetProgramWide<EepromState>(); }

} // namespace z60app
