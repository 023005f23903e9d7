// HID backend selection and the reader identifiers.
#include "hid_backend.h"

#include <cstdlib>

namespace z60::hid {

namespace {
// The override sits in a function-local static, built on first use, so setBackendFactory and
// makeBackend share one slot without a global initialised in some other order.
BackendFactory& factoryOverride() {
    static BackendFactory factory;
    return factory;
}
} // namespace

void setBackendFactory(BackendFactory factory) {
    factoryOverride() = std::move(factory);
}

std::unique_ptr<Backend> makeBackend() {
    // A set factory wins even over ORV_Z60_HID_SOCKET; a socket variable that is set but empty
    // counts as unset and falls through to hidraw.
    if (const auto& factory = factoryOverride())
        return factory();
    const char* sock = std::getenv("ORV_Z60_HID_SOCKET");
    if (sock && *sock)
        return makeSocketBackend(sock);
    return makeHidrawBackend();
}

namespace {

uint16_t idFromEnv(const char* name, uint16_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    // Parsed as hexadecimal, so "23d8" and "0x23D8" both give 0x23D8; trailing text such as
    // "23D8h", an empty value, or anything above 0xFFFF keeps the fallback.
    unsigned long v = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || v > 0xFFFF)
        return fallback;
    return static_cast<uint16_t>(v);
}

} // namespace

uint16_t libraryVendorId() { return idFromEnv("ORV_Z60_LIB_VID", kLibraryVendorId); }
uint16_t libraryProductId() { return idFromEnv("ORV_Z60_LIB_PID", kLibraryProductId); }
uint16_t ownVendorId() { return idFromEnv("ORV_Z60_OWN_VID", kOwnVendorId); }
uint16_t ownProductId() { return idFromEnv("ORV_Z60_OWN_PID", kOwnProductId); }

} // namespace z60::hid
