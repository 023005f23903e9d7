#include "magnetic/magnetic_read.h"

namespace z60app {
MagneticReadPanel* installMagneticRead(FormContext&, QWidget*) { return nullptr; }
} // namespace z60app
