// The parameter file's last line, from text and from files.
#include "eeprom/para_file.h"
#include "qstring_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace z60app::eeprom;

namespace {

// Sixty-four hexadecimal digits, the length of a whole image; the cases below cut it to 62 or
// extend it to 65 to test the bounds.
const QByteArray kDigits = "4B56333045554846333930363131313239383730303030303030303030303064";

} // namespace

// Each case feeds whole text to lastLineOf and checks two things: the line it returns, and whether
// parseImageText takes that line as an image.
TEST(ParaFile, LastLineAndItsEnds) {
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray line;
        bool accepted;  // the line is an image
    };
    // Lower-case digits stay as they are in the line and are still accepted.
    const QByteArray lower = kDigits.toLower();
    const Case cases[] = {
        {"no line end", kDigits, kDigits, true},
        {"CR LF after it", kDigits + "\r\n", kDigits, true},
        {"lone CR after it", kDigits + "\r", kDigits, true},
        {"lone LF after it", kDigits + "\n", kDigits, true},
        {"the last of two lines", "0011\r\n" + kDigits + "\r\n", kDigits, true},
        {"the last of LF lines", kDigits.left(10) + "\n" + kDigits + "\n", kDigits, true},
        {"CR lines", "AB\r" + kDigits, kDigits, true},
        {"an empty line last", kDigits + "\r\n\r\n", "", false},
        {"empty", "", "", false},
        {"only a line end", "\r\n", "", false},
        {"62 characters", kDigits.left(62) + "\r\n", kDigits.left(62), false},
        {"65 characters", kDigits + "0", kDigits + "0", false},
        {"lower case", lower + "\r\n", lower, true},
        {"a bad pair", kDigits.left(10) + "G0" + kDigits.mid(12), kDigits.left(10) + "G0" + kDigits.mid(12), false},
        {"blanks around", " " + kDigits + " ", (" " + kDigits + " ").left(LastLine::kKept), false},
        {"LF CR is two ends", kDigits + "\n\r", "", false},
    };
    // For "LF CR is two ends", the LF ends the digits' line and the CR then ends an empty one, so
    // the last line is empty. For "blanks around", 66 characters are cut to kKept, and the leading
    // blank makes the parse fail.
    for (const Case& c : cases) {
        const QString line = lastLineOf(c.text);
        EXPECT_EQ(line, QString::fromLatin1(c.line)) << c.what;
        EXPECT_EQ(parseImageText(line).has_value(), c.accepted) << c.what;
    }
    // A long line keeps 65 characters, however it is fed.
    LastLine l;
    // 100 feeds of 1000 characters give 100000 characters with no line end, yet the kept line
    // stops at kKept.
    const QByteArray chunk(1000, 'A');
    for (int i = 0; i < 100; ++i) l.feed(chunk.constData(), chunk.size());
    EXPECT_EQ(l.line().size(), LastLine::kKept);
    // CR and LF of one line end may arrive in separate pieces.
    LastLine split;
    // If the CR in one feed and the LF in the next counted as two ends, the last line would be
    // empty, as it is for LF CR.
    split.feed(kDigits.constData(), kDigits.size());
    split.feed("\r", 1);
    split.feed("\n", 1);
    EXPECT_EQ(split.line(), QString::fromLatin1(kDigits));
}

TEST(ParaFile, ReadsFilesAndReportsErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("para.TXT");
    // The dereference relies on kDigits parsing, which the "no line end" case above checks.
    const Image image = *parseImageText(QString::fromLatin1(kDigits));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(paraFileText(image).toUtf8());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kDigits + "\r\n");
    // The error field holds an errno value; 0 means the file was read.
    const ParaFileRead read = readParaFile(path);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(parseImageText(read.lastLine), image);

    EXPECT_EQ(readParaFile(dir.filePath("missing.TXT")).error, ENOENT);
    // Opening a directory instead of a file reports EISDIR, not ENOENT.
    EXPECT_EQ(readParaFile(dir.path()).error, EISDIR);
}
