// A script file as LOAD reads it and SAVE writes it, free of widgets: the
// file's bytes, their text (UTF-16 after its byte order mark, UTF-8 when the
// bytes are valid UTF-8, else the program's code page), the text that goes
// into the script box, and the bytes that SAVE writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace z60app::script {

// The whole file at `path` appended to `bytes`; 0, or the errno of the open
// or read that failed.
int readScriptFile(const QString& path, QByteArray& bytes);

// The file's text: UTF-16 when the bytes start with its byte order mark
// (FF FE little-endian, FE FF big-endian; the mark dropped); else UTF-8 when
// the bytes are valid UTF-8 (an initial byte order mark dropped); else each
// byte's character in the code page.
QString scriptFileText(const QByteArray& bytes);

// What LOAD puts into the script box: the file's text, blanks trimmed at
// both ends. None when the text holds a NUL character, which no script
// holds (a binary file, or UTF-16 without its mark): LOAD refuses the file.
std::optional<QString> loadedScriptText(const QByteArray& bytes);

// The bytes SAVE writes for `text`: one byte per character in the code page
// when every character has one there and scriptFileText reads those bytes
// back as the same text; else UTF-8, so that nothing is lost.
QByteArray scriptFileBytes(const QString& text);

} // namespace z60app::script
