// Magnetic stripe commands.
#include "reader_model.h"

namespace z60sim {
void registerMagneticCommands(ReaderModel&) {}
} // namespace z60sim
