// Library-wide exports.
#include "orv_z60n.h"

#include <cstring>

// The leading argument is ignored.
extern "C" ORV_API int32_t GetSysVerion(int32_t, char* text) {
    static const char kVersion[] = "v20120903";
    if (!text)
        return -1;
    // Copies the terminating zero too, so text must hold sizeof kVersion bytes.
    std::memcpy(text, kVersion, sizeof kVersion);
    return 0;
}
