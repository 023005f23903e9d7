// Lazy binding of the reader driver library libORV_Z60N.so.
//
// The library is loaded on the first call of any of these functions, from
// the directory named by the environment variable Z60_LIB_DIR when set, else
// from the program's own directory; each function is bound by name on its
// first use. A library or function that cannot be found is reported in a
// message box (Critical) and the call fails: the open functions return 0,
// the others -1. A later call tries again; lastCallBound() tells a caller
// that repeats calls (the port scan) to stop instead of asking again.
#pragma once

#include <QString>
#include <cstdint>

namespace z60app::lib {

int32_t ORVZ60UOpen();
int32_t ORVZ60UClose(int32_t handle);
int32_t ORVZ60ROpen(const QString& port);
int32_t ORVZ60ROpenWithBaut(const QString& port, int32_t baud);
int32_t ORVZ60RClose(int32_t handle);
int32_t CancelCommand(int32_t handle);
int32_t GetDeviceCapabilities(int32_t handle, int32_t* inputLen, int32_t* outputLen);
int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen, const uint8_t* Data,
                       uint8_t* ReType, uint8_t* ST1, uint8_t* ST0, int32_t* RecLen, uint8_t* RecData);
int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen, const uint8_t* Data,
                         uint8_t* ReType, uint8_t* ST1, uint8_t* ST0, int32_t* RecLen, uint8_t* RecData);

// The full path the library is (or would be) loaded from.
QString libraryPath();
// True when the library is loaded (it is loaded by the first call above).
bool libraryLoaded();
// False when the last call above could not reach the library or its
// function (a message box has said so).
bool lastCallBound();
// Forgets the loaded library and its bound functions, so that the next call
// loads it again (tests).
void unloadLibrary();

} // namespace z60app::lib
