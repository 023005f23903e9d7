// The parameter file: one line of 64 hexadecimal digits (the image, byte 0
// first), CR LF after it. The loader takes the file's last line; a line ends
// at CR LF, a lone CR or a lone LF. No widgets.
#pragma once

#include "eeprom/eeprom_codec.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace z60app::eeprom {

// The last line of a text fed in pieces. Only the first 65 characters of a
// line are kept (enough to tell a 64-digit line from a longer one), so a
// huge or binary file costs no memory.
class LastLine {
public:
    static constexpr int kKept = 2 * kImageBytes + 1;
    void feed(const char* bytes, qsizetype n);
    // The last line once everything is fed (empty for no line at all).
    QString line() const;

private:
    QString last_;
    QString current_;
    bool open_ = false;    // characters since the last line end
    bool afterCr_ = false; // an LF now completes CR LF
};

QString lastLineOf(const QByteArray& text);

struct ParaFileRead {
    int error = 0;      // errno when the file could not be opened or read
    QString lastLine;
};
// Streams the file at `path`.
ParaFileRead readParaFile(const QString& path);

// The text that Save Para writes for the image: 64 upper-case digits, CR LF.
QString paraFileText(const Image& image);

} // namespace z60app::eeprom
