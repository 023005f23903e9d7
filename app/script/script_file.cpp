// The widget-free part of a script file's LOAD.
#include "script/script_file.h"

#include "exchange/helpers.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace z60app::script {

int readScriptFile(const QString& path, QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        bytes.append(buf, qsizetype(n));
    }
    ::close(fd);
    return err;
}

namespace {

// The UTF-16 text after the two bytes of the mark. An odd last byte and a
// surrogate without its partner become U+FFFD, so the text is always whole
// characters.
QString utf16Text(const QByteArray& bytes, bool littleEndian) {
    QString units;
    units.reserve(bytes.size() / 2);
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = uint8_t(bytes[i]), second = uint8_t(bytes[i + 1]);
        units += QChar(char16_t(littleEndian ? (second << 8 | first) : (first << 8 | second)));
    }
    if (bytes.size() % 2 != 0) units += QChar(QChar::ReplacementCharacter);
    QString text;
    text.reserve(units.size());
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar c = units[i];
        if (c.isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate()) {
            text += c;
            text += units[++i];
        } else {
            text += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return text;
}

} // namespace

QString scriptFileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return utf16Text(bytes, true);
    if (bytes.startsWith("\xFE\xFF")) return utf16Text(bytes, false);
    // Stateless: a sequence cut short at the end of the file is an error,
    // not a state kept for more bytes (that would drop the file's last bytes).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return bytesToText(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::optional<QString> loadedScriptText(const QByteArray& bytes) {
    const QString text = scriptFileText(bytes);
    if (text.contains(QChar(0))) return std::nullopt;
    return trimBlanks(text);
}

QByteArray scriptFileBytes(const QString& text) {
    if (const std::optional<std::vector<uint8_t>> b = textToBytes(text)) {
        const QByteArray bytes(reinterpret_cast<const char*>(b->data()), qsizetype(b->size()));
        // Code-page bytes that read back otherwise (valid UTF-8 such as
        // C3 A9, or a leading FF FE) go as UTF-8 instead.
        if (scriptFileText(bytes) == text) return bytes;
    }
    // A leading U+FEFF of the text would be taken for the mark: a mark of
    // its own keeps it.
    if (text.startsWith(QChar(0xFEFF))) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

} // namespace z60app::script
