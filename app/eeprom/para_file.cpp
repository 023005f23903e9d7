/*
 * Streams the parameter file through LastLine, which splits lines at CR LF, lone CR or lone LF and
 * keeps at most kKept characters of each. readParaFile reads 4096-byte chunks with POSIX calls and
 * reports errno instead of a line on failure. paraFileText builds the one line Save Para writes.
 */
#include "eeprom/para_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace z60app::eeprom {

void LastLine::feed(const char* bytes, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        // An LF right after a CR is skipped, so CR LF ends one line, not two; afterCr_ persists
        // between calls, so a pair split across two chunks still counts once.
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            last_ = current_;
            current_.clear();
            open_ = false;
            continue;
        }
        open_ = true;
        // Each byte becomes the character of the same code, so a non-ASCII byte never passes as a
        // hex digit.
        if (current_.size() < kKept) current_ += QChar(char16_t(uint8_t(c)));
    }
}

// A text ending in one line end leaves open_ false, so "AB\r\n" gives "AB" rather than an empty
// line.
QString LastLine::line() const { return open_ ? current_ : last_; }

QString lastLineOf(const QByteArray& text) {
    LastLine l;
    l.feed(text.constData(), text.size());
    return l.line();
}

ParaFileRead readParaFile(const QString& path) {
    ParaFileRead out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    LastLine line;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = errno;
            break;
        }
        if (n == 0) break;
        line.feed(buf, n);
    }
    ::close(fd);
    // After a read error, whatever was fed is discarded and lastLine stays empty.
    if (out.error == 0) out.lastLine = line.line();
    return out;
}

QString paraFileText(const Image& image) { return imageText(image) + QStringLiteral("\r\n"); }

} // namespace z60app::eeprom
