// A script file as LOAD reads it: the bytes of the file, their text, and
// what goes into the script box.
#include "script/script_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace z60app::script;

TEST(ScriptFile, TextOfTheBytes) {
    const struct {
        const char* what;
        QByteArray bytes;
        QString box;
    } cases[] = {
        {"UTF-8", "  C11\r\nC$a0\xC3\xA9  ", QString::fromUtf8("C11\r\nC$a0\u00e9")},
        {"code page when not UTF-8", "C\xE9\x80\r\n", QString::fromUtf8("C\u00e9\u20ac\r\n")},
        {"a cut UTF-8 sequence is the code page", "C\xC3", QString::fromUtf8("C\u00c3")},
        {"unassigned bytes", "\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
        {"byte order mark dropped", "\xEF\xBB\xBF C11", "C11"},
        {"zero bytes kept", QByteArray("C\0\x01", 3), QString(QLatin1Char('C')) + QChar(0) + QChar(1)},
        {"only blanks", "   ", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(loadedScriptText(c.bytes), c.box) << c.what;
}

TEST(ScriptFile, ReadsWholeFilesAndReportsErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("long.TXT");
    QByteArray text;
    for (int i = 0; i < 2000; ++i) text += "C0432400300001\r\n";   // several reads
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray bytes;
    EXPECT_EQ(readScriptFile(path, bytes), 0);
    EXPECT_EQ(bytes, text);
    QByteArray none;
    EXPECT_EQ(readScriptFile(dir.filePath("missing.TXT"), none), ENOENT);
    EXPECT_EQ(readScriptFile(dir.path(), none), EISDIR);
    EXPECT_TRUE(none.isEmpty());
}
