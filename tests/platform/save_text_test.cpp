// Save As: the file the operator chooses is replaced only by a complete new
// one. A write that fails part way leaves the old file as it was.
#include "platform/save_text.h"
#include "qt_fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace z60app;

namespace {

// The file's bytes (as a string, so a mismatch prints as text).
std::string readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// While it lives, no file of this process may grow past `bytes`: a write
// beyond fails with EFBIG, the way a full disk fails one with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

struct SaveEntry {
    const char* name;
    std::function<void()> save;
    std::string written;  // what a successful save leaves in the file
};

// The two entry points of every Save button, each with a text of 4 KiB.
std::vector<SaveEntry> saveEntries() {
    const QString line = QString(62, QLatin1Char('n'));
    QStringList items;
    for (int i = 0; i < 64; ++i) items << line;
    QString text = items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return {
        {"text", [text] { SaveTextAs(nullptr, text); }, text.toStdString()},
        {"list", [items] { SaveListAs(nullptr, items); }, text.toStdString()},
    };
}

class SaveTextTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::System); }
    QTemporaryDir folder;
    z60test::FakePrompter prompter;
    z60test::FakeFileChooser chooser;
};

} // namespace

TEST_F(SaveTextTest, WriteFailingPartWayLeavesTheOldFileAndShowsTheSystemError) {
    const QByteArray old = QByteArray("old record line\r\n").repeated(12);
    const QString target = path("record.txt");
    const QString error = QStringLiteral("Error: %1 %2").arg(EFBIG).arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
    for (const SaveEntry& entry : saveEntries()) {
        writeFile(target, old);
        prompter.clear();
        chooser.answers.push_back(target);
        {
            FileSizeLimit limit(100);  // the new text is cut after 100 of its 4096 bytes
            entry.save();
        }
        EXPECT_EQ(readFile(target), old.toStdString()) << entry.name;
        EXPECT_EQ(files(), QStringList{"record.txt"}) << entry.name;  // nothing left beside it
        ASSERT_EQ(prompter.boxes.size(), 2u) << entry.name;
        EXPECT_EQ(prompter.last().text, error) << entry.name;
        EXPECT_EQ(prompter.last().title, "mnuFileSaveAsDialog_Click") << entry.name;
        EXPECT_EQ(prompter.last().icon, Icon::None) << entry.name;
        EXPECT_EQ(prompter.last().buttons, Buttons::Ok) << entry.name;

        // Within the limit the same save replaces the file.
        prompter.clear();
        chooser.answers.push_back(target);
        entry.save();
        EXPECT_EQ(readFile(target), entry.written) << entry.name;
        EXPECT_EQ(prompter.boxes.size(), 1u) << entry.name;  // the confirmation only
    }
}

// A folder that takes no new file has no room for the new text beside the
// old one: the save is refused, whether or not the write would have failed
// part way, and the old file keeps every byte.
TEST_F(SaveTextTest, FolderThatRefusesNewFilesRefusesTheSaveAndKeepsTheOldFile) {
    const QByteArray old = QByteArray("old record line\r\n").repeated(12);
    const QString target = path("record.txt");
    const QString error = QStringLiteral("Error: %1 %2").arg(EACCES).arg(QString::fromLocal8Bit(std::strerror(EACCES)));
    for (const SaveEntry& entry : saveEntries()) {
        for (const bool partWay : {true, false}) {
            const std::string which = std::string(entry.name) + (partWay ? ", failing part way" : ", whole");
            writeFile(target, old);
            prompter.clear();
            chooser.answers.push_back(target);
            {
                z60test::FolderRefusingNewFiles refusing(folder.path());
                ASSERT_TRUE(refusing.refuses()) << "no folder that refuses new files could be made";
                std::optional<FileSizeLimit> limit;
                if (partWay) limit.emplace(100);  // the new text would be cut after 100 of its 4096 bytes
                entry.save();
            }
            EXPECT_EQ(readFile(target), old.toStdString()) << which;
            EXPECT_EQ(files(), QStringList{"record.txt"}) << which;
            ASSERT_EQ(prompter.boxes.size(), 2u) << which;
            EXPECT_EQ(prompter.last().text.toStdString(), error.toStdString()) << which;
            EXPECT_EQ(prompter.last().title, "mnuFileSaveAsDialog_Click") << which;
        }
    }
}

TEST_F(SaveTextTest, ReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    const SaveEntry entry = saveEntries().front();
    const QString target = path("params.txt");
    writeFile(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    chooser.answers.push_back(target);
    entry.save();
    EXPECT_EQ(readFile(target), entry.written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A save through a link replaces the file it points at.
    const QString link = path("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    writeFile(target, "old");
    chooser.answers.push_back(link);
    entry.save();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), entry.written);
    EXPECT_EQ(files().size(), 2);
    EXPECT_EQ(prompter.boxes.size(), 2u);  // the two confirmations, no error
}
