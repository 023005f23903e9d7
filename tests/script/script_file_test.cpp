// A script file as LOAD reads it: the bytes of the file, their text, and
// what goes into the script box.
#include "script/script_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace z60app::script;

TEST(ScriptFile, TextOfTheBytes) {
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QString> box;   // none: LOAD refuses the file
    } cases[] = {
        {"UTF-8", "  C11\r\nC$a0\xC3\xA9  ", QString::fromUtf8("C11\r\nC$a0\u00e9")},
        {"code page when not UTF-8", "C\xE9\x80\r\n", QString::fromUtf8("C\u00e9\u20ac\r\n")},
        {"a cut UTF-8 sequence is the code page", "C\xC3", QString::fromUtf8("C\u00c3")},
        {"unassigned bytes", "\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
        {"byte order mark dropped", "\xEF\xBB\xBF C11", "C11"},
        {"UTF-16 little-endian", QByteArray("\xFF\xFE" "C\0" "1\0" "1\0\r\0\n\0-N", 14),
         QString::fromUtf8("C11\r\n\u4e2d")},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF\0C\0" "1\0" "1\0 \0\xE9", 12), QString::fromUtf8("C11 \u00e9")},
        {"UTF-16 mark alone", "\xFF\xFE", ""},
        {"zero bytes: a binary file", QByteArray("C\0\x01", 3), std::nullopt},
        {"UTF-16 without its mark", QByteArray("C\0" "1\0" "1\0", 6), std::nullopt},
        {"UTF-16 holding a NUL", QByteArray("\xFF\xFE" "C\0\0\0", 6), std::nullopt},
        {"only blanks", "   ", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(loadedScriptText(c.bytes), c.box) << c.what;
}

// SAVE writes the code page where LOAD reads the same text back from it,
// and UTF-8 where it would not (a character without a byte, or code-page
// bytes that read as UTF-8 or UTF-16).
TEST(ScriptFile, SavedBytesReadBackAsTheSameText) {
    const struct {
        const char* what;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"plain commands", "C11\r\nC$41 42", "C11\r\nC$41 42"},
        {"code page", QString::fromUtf8("C\u00e9\u20ac"), "C\xE9\x80"},
        {"a character outside it", QString::fromUtf8("C11 \u00e9\u4e2d"), "C11 \xC3\xA9\xE4\xB8\xAD"},
        {"code-page bytes that are UTF-8", QString::fromUtf8("C\u00c3\u00a9"), "C\xC3\x83\xC2\xA9"},
        {"code-page bytes that start UTF-16", QString::fromUtf8("\u00ff\u00feC"), "\xC3\xBF\xC3\xBE" "C"},
        {"a leading U+FEFF", QString(QChar(0xFEFF)) + QLatin1Char('C'), "\xEF\xBB\xBF\xEF\xBB\xBF" "C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scriptFileBytes(c.text), c.bytes) << c.what;
        EXPECT_EQ(scriptFileText(scriptFileBytes(c.text)), c.text) << c.what;
    }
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
