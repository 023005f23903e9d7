// Script lines and script files, as the command-line window reads them.
//
// Input: byte 0 picks the entry (its value modulo 5); the rest is text,
// taken as a loaded file's bytes are (UTF-8 when valid, else the code page):
//   0  one script line: blanks trimmed, then ParseCommandText;
//   1  the script box: byte 1 and 2 are a line index (high byte first), the
//      rest the box's text: scriptLines, GetTextBoxLine, TextIfOkBtn_fun;
//   2  the repeat count box: readRepeatCount;
//   3  the code page: the rest as bytes to characters and back, and as
//      decoded text to bytes and back;
//   4  a script file: the rest written to a file and LOADed from it (every
//      byte must reach the text, as UTF-16 after its byte order mark, else
//      as UTF-8 or the code page; a text holding NUL is refused), then
//      tidied as Start tidies the box and every line parsed as Start does;
//      and SAVE's bytes for the text read back as the same text.
// A broken rule of these functions stops the run (trap), as a crash does.
#include "exchange/helpers.h"
#include "fuzz_input.h"
#include "qt_files.h"
#include "script/script_file.h"
#include "script/script_parse.h"

#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace z60app;
using namespace z60app::script;

using z60fuzz::require;

QByteArray bytesOf(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The rules of one line's frame image.
void checkLine(const QString& line) {
    const std::optional<std::vector<uint8_t>> image = ParseCommandText(line);
    if (!image) return;
    const std::vector<uint8_t>& f = *image;
    require(f.size() >= 5 && f.size() <= size_t(kMaxLineBytes) + 5);
    require(f[0] == 0xF2);
    require((size_t(f[1]) << 8 | f[2]) == f.size() - 5);
    require(f[f.size() - 2] == 0 && f[f.size() - 1] == 0);
    // A line without pairs is its characters' bytes.
    if (!line.contains(QLatin1Char('$')) && !line.contains(QLatin1Char(' '))) {
        const std::optional<std::vector<uint8_t>> bytes = textToBytes(line);
        require(bytes && std::equal(bytes->begin(), bytes->end(), f.begin() + 3, f.end() - 2) &&
                bytes->size() == f.size() - 5);
    }
}

void checkBox(const QString& text, int index) {
    const QStringList lines = scriptLines(text);
    require(!lines.isEmpty());
    for (const QString& l : lines)
        require(!l.contains(QLatin1Char('\r')) && !l.contains(QLatin1Char('\n')));
    require(GetTextBoxLine(text, index) == (index < lines.size() ? lines.at(index) : QString()));
    require(GetTextBoxLine(text, -1 - index).isEmpty());
    const QString tidy = TextIfOkBtn_fun(text);
    require(TextIfOkBtn_fun(tidy) == tidy);
    qsizetype kept = 0;
    for (const QString& l : lines) kept += l.isEmpty() ? 0 : 1;
    require(scriptLines(tidy).size() == std::max<qsizetype>(kept, 1));
}

void checkRepeat(const QString& text) {
    const std::optional<int32_t> n = readRepeatCount(text);
    if (!n) return;
    // Short numbers are exact as doubles: the count is the value rounded down.
    const QString t = trimBlanks(text);
    if (t.size() <= 15) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        require(ok && std::floor(v) == double(*n));
    }
}

void checkCodePage(const std::vector<uint8_t>& raw, const QString& text) {
    const QString chars = bytesToText(raw);
    require(chars.size() == qsizetype(raw.size()));
    require(textToBytes(chars) == raw);
    if (const std::optional<std::vector<uint8_t>> b = textToBytes(text)) {
        require(bytesToText(*b) == text);
    } else {
        bool refused = false;
        for (QChar c : text) refused = refused || !charToByte(c);
        require(refused);
    }
    for (QChar c : text)
        if (const std::optional<uint8_t> b = charToByte(c)) require(byteToChar(*b) == c);
}

void checkFile(const QByteArray& bytes) {
    const QString path = z60fuzz::writeRunFile("script.TXT", bytes);
    QByteArray read;
    require(readScriptFile(path, read) == 0 && read == bytes);
    const QString text = scriptFileText(bytes);
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        // UTF-16 after its mark: the text's code units in that byte order,
        // unless a cut or lone unit was replaced by U+FFFD.
        const auto order = littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        require(text.contains(QChar(QChar::ReplacementCharacter)) ||
                QStringEncoder(order).encode(text) == bytes.mid(2));
        for (qsizetype i = 0; i < text.size(); ++i)
            require(!text[i].isSurrogate() ||
                    (text[i].isHighSurrogate() && i + 1 < text.size() && text[++i].isLowSurrogate()));
    } else {
        // Every byte is in the text: as UTF-8 (an initial byte order mark
        // aside), or one character each in the code page.
        const QByteArray again = text.toUtf8();
        require(again == bytes || QByteArray("\xEF\xBB\xBF") + again == bytes ||
                (text.size() == bytes.size() && textToBytes(text) == std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }
    // SAVE of that text writes bytes that read back as the same text.
    require(scriptFileText(scriptFileBytes(text)) == text);
    const std::optional<QString> box = loadedScriptText(read);
    require(box.has_value() == !text.contains(QChar(0)));
    if (!box) return;
    require(*box == trimBlanks(text));
    const QString tidy = TextIfOkBtn_fun(*box);
    for (const QString& line : scriptLines(tidy)) checkLine(trimBlanks(line));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    z60fuzz::startWithRunFolder("fuzz_script_files");
    // Warm-up: the decoders' and the code page's first use.
    checkFile(QByteArray("C11\r\n\xE9"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    const size_t entry = in.pick(5);
    switch (entry) {
    case 0:
        checkLine(trimBlanks(scriptFileText(bytesOf(in.rest()))));
        break;
    case 1: {
        const int index = in.u16();
        checkBox(scriptFileText(bytesOf(in.rest())), index);
        break;
    }
    case 2:
        checkRepeat(scriptFileText(bytesOf(in.rest())));
        break;
    case 3: {
        const std::vector<uint8_t> raw = in.rest();
        checkCodePage(raw, scriptFileText(bytesOf(raw)));
        break;
    }
    default:
        checkFile(bytesOf(in.rest()));
        break;
    }
    return 0;
}
