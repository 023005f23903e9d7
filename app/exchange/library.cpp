// Lazy binding of the reader driver library.
#include "exchange/library.h"

#include "orv_z60n.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <map>
#include <string>

namespace z60app::lib {

namespace {

// Joined to the directory that libraryPath() chooses.
const char* const kLibraryFile = "libORV_Z60N.so";

// The one process-wide binding: the dlopen handle, the functions found so far by name, and whether
// the last bind succeeded. lastBound starts true, so lastCallBound() reports no failure before any
// call.
struct Binding {
    void* handle = nullptr;
    std::map<std::string, void*> symbols;
    bool lastBound = true;
};

// Created on first use and kept for the whole run.
Binding& binding() {
    static Binding b;
    return b;
}

// Returns at once while a handle is held. On failure the handle stays null, so every later call
// tries to load again and shows the box again.
bool load() {
    Binding& b = binding();
    if (b.handle) return true;
    const QString path = libraryPath();
    b.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!b.handle) {
        // dlerror() may return null, which shows as an empty second line.
        const char* why = dlerror();
        messageBox(QStringLiteral("The reader driver library could not be loaded:\r\n%1\r\n%2")
                       .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(why ? why : "")),
                   QStringLiteral("ORV_Z60N"), Icon::Critical);
        return false;
    }
    return true;
}

// The function `name` of the library, bound on its first use; nullptr
// (after a message box) when the library or the function is missing.
template <class Fn>
Fn bind(const char* name) {
    Binding& b = binding();
    // Cleared first, so every early return below leaves it false; only a found function sets it
    // true again.
    b.lastBound = false;
    if (!load()) return nullptr;
    auto it = b.symbols.find(name);
    if (it == b.symbols.end()) {
        // Clears any pending error so that the lookup below starts without an old one.
        dlerror();
        void* sym = dlsym(b.handle, name);
        // A missing function is not cached, so the next call looks it up again and repeats the
        // box.
        if (!sym) {
            messageBox(QStringLiteral("The reader driver library has no function %1:\r\n%2")
                           .arg(QString::fromLatin1(name), QDir::toNativeSeparators(libraryPath())),
                       QStringLiteral("ORV_Z60N"), Icon::Critical);
            return nullptr;
        }
        it = b.symbols.emplace(name, sym).first;
    }
    b.lastBound = true;
    return reinterpret_cast<Fn>(it->second);
}

// The function's type comes from the global declaration of the same name in orv_z60n.h, and its
// name from the same token as a string.
#define Z60_BIND(fn) bind<decltype(&::fn)>(#fn)

} // namespace

// An unset or empty Z60_LIB_DIR falls back to the program's directory; Z60_LIB_DIR=/opt/z60 gives
// /opt/z60/libORV_Z60N.so.
QString libraryPath() {
    QString dir = qEnvironmentVariable("Z60_LIB_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    return QDir(dir).filePath(QString::fromLatin1(kLibraryFile));
}

bool libraryLoaded() { return binding().handle != nullptr; }

bool lastCallBound() { return binding().lastBound; }

// The bound pointers are dropped before dlclose, because none of them may be used after the
// library is gone.
void unloadLibrary() {
    Binding& b = binding();
    b.symbols.clear();
    if (b.handle) dlclose(b.handle);
    b.handle = nullptr;
    b.lastBound = true;
}

// A failed bind gives 0 for the open functions and -1 for the others, without calling anything.
int32_t ORVZ60UOpen() {
    auto f = Z60_BIND(ORVZ60UOpen);
    return f ? f() : 0;
}

int32_t ORVZ60UClose(int32_t handle) {
    auto f = Z60_BIND(ORVZ60UClose);
    return f ? f(handle) : -1;
}

int32_t ORVZ60ROpen(const QString& port) {
    auto f = Z60_BIND(ORVZ60ROpen);
    // The temporary 8-bit copy of the port name lives until the end of the full expression, so its
    // pointer stays valid for the call.
    return f ? f(port.toLocal8Bit().constData()) : 0;
}

int32_t ORVZ60ROpenWithBaut(const QString& port, int32_t baud) {
    auto f = Z60_BIND(ORVZ60ROpenWithBaut);
    return f ? f(port.toLocal8Bit().constData(), baud) : 0;
}

int32_t ORVZ60RClose(int32_t handle) {
    auto f = Z60_BIND(ORVZ60RClose);
    return f ? f(handle) : -1;
}

int32_t CancelCommand(int32_t handle) {
    auto f = Z60_BIND(CancelCommand);
    return f ? f(handle) : -1;
}

int32_t GetDeviceCapabilities(int32_t handle, int32_t* inputLen, int32_t* outputLen) {
    auto f = Z60_BIND(GetDeviceCapabilities);
    return f ? f(handle, inputLen, outputLen) : -1;
}

int32_t USB_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen, const uint8_t* Data,
                       uint8_t* ReType, uint8_t* ST1, uint8_t* ST0, int32_t* RecLen, uint8_t* RecData) {
    auto f = Z60_BIND(USB_ExeCommand);
    return f ? f(handle, CM, PM, DataLen, Data, ReType, ST1, ST0, RecLen, RecData) : -1;
}

int32_t RS232_ExeCommand(int32_t handle, uint8_t CM, uint8_t PM, int32_t DataLen, const uint8_t* Data,
                         uint8_t* ReType, uint8_t* ST1, uint8_t* ST0, int32_t* RecLen, uint8_t* RecData) {
    auto f = Z60_BIND(RS232_ExeCommand);
    return f ? f(handle, CM, PM, DataLen, Data, ReType, ST1, ST0, RecLen, RecData) : -1;
}

} // namespace z60app::lib
