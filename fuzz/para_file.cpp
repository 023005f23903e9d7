// The EEPROM parameter file, as Load Para reads it.
//
// Input: the whole input is the file's bytes. It is written to a file and
// read back with readParaFile; its last line is compared with the same
// bytes fed at once and one byte at a time, then taken as an image as the
// editor takes it (parseImageText) and decoded into the lists of both
// languages. A broken rule stops the run (trap), as a crash does.
#include "eeprom/eeprom_codec.h"
#include "eeprom/para_file.h"
#include "qt_files.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace z60app::eeprom;

using z60fuzz::require;

void checkFile(const QByteArray& bytes) {
    const QString path = z60fuzz::writeRunFile("para.TXT", bytes);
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    z60fuzz::startWithRunFolder("fuzz_para_file");
    // Warm-up: the codec's tables and texts on their first use.
    checkFile(QByteArray("4B56333045554846333930363131313239383730303030303030303030303064\r\n"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
