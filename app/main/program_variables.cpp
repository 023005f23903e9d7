/*
 * Restores the shared app state and the magnetic, script, EEPROM and reader-control state to their
 * start values, with one reset call for each.
 */
#include "main/program_variables.h"

#include "eeprom/eeprom_state.h"
#include "exchange/app_state.h"
#include "magnetic/magnetic_state.h"
#include "readerctl/reader_state.h"
#include "script/script_state.h"

namespace z60app {

void resetProgramVariables() {
    resetAppState();
    resetMagneticState();
    resetScriptState();
    resetEepromState();
    resetReaderControlState();
}

} // namespace z60app
