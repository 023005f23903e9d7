// The EEPROM parameter file, as Load Para reads it.
//
// Input: the whole input is the file's bytes. It is written to a file and
// read back with readParaFile; its last line is compared with the same
// bytes fed at once and one byte at a time, then taken as an image as the
// editor takes it (parseImageText) and decoded into the lists of both
// languages. A broken rule stops the run (trap), as a crash does.
#include "eeprom/eeprom_codec.h"
#include "eeprom/para_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using namespace z60app::eeprom;

// The folder of the file each run writes; removed when the process ends.
std::string g_dir;

QString filePath(const char* name) { return QString::fromStdString(g_dir) + QLatin1Char('/') + QLatin1String(name); }

void require(bool ok) {
    if (!ok) __builtin_trap();
}

void checkFile(const QByteArray& bytes) {
    const QString path = filePath("para.TXT");
    {
        QFile f(path);
        require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(f.write(bytes) == bytes.size());
    }
    const ParaFileRead read = readParaFile(path);
    require(read.error == 0);
    const QString& line = read.lastLine;
    require(line.size() <= LastLine::kKept);
    require(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    require(line == lastLineOf(bytes));
    LastLine bytewise;
    for (qsizetype i = 0; i < bytes.size(); ++i) bytewise.feed(bytes.constData() + i, 1);
    require(bytewise.line() == line);

    const std::optional<Image> image = parseImageText(line);
    if (!image) return;
    require(imageText(*image) == line.toUpper());
    require(parseImageText(imageText(*image)) == image);
    require(paraFileText(*image) == line.toUpper() + QStringLiteral("\r\n"));
    for (Lang lang : {Lang::En, Lang::Zh}) {
        Choices choices;
        choices.index = defaultChoices();
        const Decoded d = decode(*image, choices, lang);
        if (d != Decoded::Rejected) encode(choices);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static int qtArgc = 1;
    static char name[] = "fuzz_para_file";
    static char* qtArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    // The application lives as long as the process: destroyed at exit, it
    // would outlive Qt's own globals.
    static QCoreApplication* app = new QCoreApplication(qtArgc, qtArgv);
    (void)app;
    std::string pattern = std::filesystem::temp_directory_path() / "z60fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    g_dir = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    // Warm-up: the codec's tables and texts on their first use.
    checkFile(QByteArray("4B56333045554846333930363131313239383730303030303030303030303064\r\n"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
