// Reader mechanics and housekeeping commands.
#include "reader_model.h"

namespace z60sim {
void registerMechanicsCommands(ReaderModel&) {}
} // namespace z60sim
