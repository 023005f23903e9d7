// What the fuzz targets of the files the operator loads share: the Qt
// application they run in, and a folder of their own for the file each run
// writes. A broken rule stops the run (trap), as a crash does.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace z60fuzz {

inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

// The folder of the files the runs write; removed when the process ends.
inline std::string& runFolder() {
    static std::string dir;
    return dir;
}

// Starts the application (named `name`) and makes the run folder; called
// once, from LLVMFuzzerInitialize.
inline void startWithRunFolder(const char* name) {
    static int qtArgc = 1;
    static std::string qtName = name;
    static char* qtArgv[] = {qtName.data(), nullptr};
    // The application lives as long as the process: destroyed at exit, it
    // would outlive Qt's own globals.
    static QCoreApplication* app = new QCoreApplication(qtArgc, qtArgv);
    (void)app;
    std::string pattern = std::filesystem::temp_directory_path() / "z60fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    runFolder() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(runFolder(), ec);
    });
}

// Writes `bytes` as the file `name` of the run folder; its path.
inline QString writeRunFile(const char* name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(runFolder()) + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(f.write(bytes) == bytes.size());
    return path;
}

} // namespace z60fuzz
