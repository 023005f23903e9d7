#include "main/readerctl/reader_control.h"

namespace z60app {
void installReaderControl(FormContext&, const ReaderControlHosts&) {}
} // namespace z60app
