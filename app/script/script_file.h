// A script file as LOAD reads it, free of widgets: the file's bytes, their
// text (UTF-8 when the bytes are valid UTF-8, else the program's code page)
// and the text that goes into the script box.
#pragma once

#include <QByteArray>
#include <QString>

namespace z60app::script {

// The whole file at `path` appended to `bytes`; 0, or the errno of the open
// or read that failed.
int readScriptFile(const QString& path, QByteArray& bytes);

// The file's text: UTF-8 when the bytes are valid UTF-8 (an initial byte
// order mark dropped), else each byte's character in the code page.
QString scriptFileText(const QByteArray& bytes);

// What LOAD puts into the script box: the file's text, blanks trimmed at
// both ends.
QString loadedScriptText(const QByteArray& bytes);

} // namespace z60app::script
