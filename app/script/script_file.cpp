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

QString scriptFileText(const QByteArray& bytes) {
    // Stateless: a sequence cut short at the end of the file is an error,
    // not a state kept for more bytes (that would drop the file's last bytes).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return bytesToText(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

QString loadedScriptText(const QByteArray& bytes) { return trimBlanks(scriptFileText(bytes)); }

} // namespace z60app::script
