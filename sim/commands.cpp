// Registers every command area of the simulated reader.
#include "reader_model.h"

namespace z60sim {

void registerMechanicsCommands(ReaderModel& m);  // sim/cmd_mechanics.cpp
void registerMagneticCommands(ReaderModel& m);   // sim/cmd_magnetic.cpp
void registerContactCommands(ReaderModel& m);    // sim/cmd_contact.cpp
void registerEepromCommands(ReaderModel& m);     // sim/cmd_eeprom.cpp
void registerRfCommands(ReaderModel& m);         // sim/cmd_rf.cpp
void registerRf93Commands(ReaderModel& m);       // sim/cmd_rf93.cpp

void registerAllCommands(ReaderModel& m) {
    registerMechanicsCommands(m);
    registerMagneticCommands(m);
    registerContactCommands(m);
    registerEepromCommands(m);
    registerRfCommands(m);
    registerRf93Commands(m);
}

} // namespace z60sim
