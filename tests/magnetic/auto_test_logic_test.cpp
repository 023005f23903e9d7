// The auto test's plain parts: the count and wait boxes as numbers, the
// cycle counters and rates, the poll's bookkeeping and log lines, the track
// write's framing limit and the log file.
#include "magnetic/auto_test_logic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace z60app;

TEST(AutoTestNumbers, CycleCount) {
    const struct {
        const char* text;
        std::optional<int32_t> count;
    } cases[] = {
        {"10", 10}, {" 7 ", 7}, {"0010", 10}, {"2147483647", 2147483647},
        {"0", std::nullopt}, {"00", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"2147483648", std::nullopt}, {"99999999999", std::nullopt}, {"-1", std::nullopt},
        {"+5", std::nullopt}, {"1x", std::nullopt}, {"1 2", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCycleCount(QString::fromLatin1(c.text)), c.count) << c.text;
}

TEST(AutoTestNumbers, WaitBox) {
    const struct {
        const char* text;
        bool number;                  // taken by the READ start
        std::optional<int32_t> wait;  // waited at a read cycle
    } cases[] = {
        {"3000", true, 3000},      {" 3000 ", true, 3000},   {"0", true, 0},
        {"-5", true, 0},           {"2.5", true, 2},         {"3.5", true, 4},
        {"0.5", true, 0},          {"1.5", true, 2},         {"12.5e1", true, 125},
        {".5e1", true, 5},         {"+7", true, 7},          {"2147483647", true, 2147483647},
        {"2147483647.4", true, 2147483647},                  {"-1e300", true, 0},
        {"4294967296", false, std::nullopt},                 {"1e10", false, std::nullopt},
        {"abc", false, 0},         {"", false, 0},           {"12abc", false, 12},
        {"1,000", false, 1},       {"inf", false, 0},        {"5 ms", false, 5},
        {"1e", false, 1},          {"-", false, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(isWaitNumber(text), c.number) << c.text;
        EXPECT_EQ(leadingWaitMs(text), c.wait) << c.text;
    }
}

TEST(AutoTestCounters, RatesOfReadAndWriteTests) {
    const struct {
        std::vector<bool> cycles;   // error per cycle
        bool write;
        const char* rate;
    } cases[] = {
        {{false, false, false}, false, "0.00"}, {{false, true, false}, false, "33.33"},
        {{true, true, true}, false, "100.00"},  {{false, true, false}, true, "33.33"},
        {{true, true}, true, "100"},            {{true}, true, "100"},
        {{true, false}, true, "50.00"},         {{true, true, false}, false, "66.67"},
        {{false, false, true}, true, "33.33"},
    };
    for (const auto& c : cases) {
        CycleCounters k;
        k.reset();
        EXPECT_EQ(k.rateText(), "0");
        int errors = 0;
        for (bool e : c.cycles) {
            k.count(e, c.write);
            errors += e;
        }
        EXPECT_EQ(k.readNumText(), QString::number(c.cycles.size()));
        EXPECT_EQ(k.errNumText(), QString::number(errors));
        EXPECT_EQ(k.rateText(), c.rate) << c.write << c.cycles.size();
    }
}

TEST(AutoTestLogLines, PollBookkeeping) {
    // Four polls without a card, then the card inside: the six lines of the
    // log's start, and nothing at the cycle's own start.
    StatusBook book;
    book.reset();
    QStringList lines;
    for (uint8_t s : {'0', '0', '0', '0', '2'}) lines += book.onStatus(s);
    EXPECT_EQ(lines, QStringList({"Same  1 times\r\n", "", "Same  4 times\r\n", ""}));
    QString file;
    for (const QString& l : lines) file += l + "\r\n";
    EXPECT_EQ(file.count("\r\n"), 6);
    EXPECT_EQ(book.sameCount(), 0);
    EXPECT_TRUE(book.onStop().isEmpty());

    // After '2' a change writes only its empty line; a long period is counted at the next change.
    EXPECT_EQ(book.onStatus('1'), QStringList({""}));
    EXPECT_EQ(book.onStatus('1'), QStringList());
    EXPECT_EQ(book.onStatus('1'), QStringList());
    EXPECT_EQ(book.onStop(), QStringList({"Same  2 times\r\n"}));
    EXPECT_EQ(book.onStatus('2'), QStringList({"Same  3 times\r\n", ""}));
    EXPECT_EQ(book.lastStatus(), '2');
    EXPECT_EQ(sameLine(12345), "Same  12345 times\r\n");
}

TEST(AutoTestTrackWrite, FramingLimit) {
    EXPECT_EQ(autoTestTrackBytes("A1"), (std::vector<uint8_t>{'A', '1'}));
    EXPECT_EQ(autoTestTrackBytes(QString(252, QLatin1Char('1')))->size(), 252u);
    EXPECT_EQ(autoTestTrackBytes(QString(253, QLatin1Char('1'))), std::nullopt);
    EXPECT_EQ(autoTestTrackBytes(QStringLiteral("A\u007f")), (std::vector<uint8_t>{'A', 0x7F}));
    EXPECT_EQ(autoTestTrackBytes(QStringLiteral("A\u0080")), std::nullopt);
    EXPECT_EQ(autoTestTrackBytes(QStringLiteral("\u00e9")), std::nullopt);
    EXPECT_EQ(autoTestTrackBytes(QString()), std::vector<uint8_t>{});
}

TEST(AutoTestReadResults, ATickedTrackMustCarryAResult) {
    auto body = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const auto full = body("PV702PA1~P4321~N24");
    const int len = int(full.size()) + 2;
    EXPECT_TRUE(readCycleHasResults(true, full, len, {1, 2, 3}));
    EXPECT_TRUE(readCycleHasResults(true, body("PV102PA1"), 10, {1}));
    EXPECT_FALSE(readCycleHasResults(false, full, len, {1, 2, 3}));   // neither 'P' nor 'N'
    // No track ticked: nothing was asked for, so nothing is missing, whatever came back.
    EXPECT_TRUE(readCycleHasResults(true, full, len, {}));
    EXPECT_TRUE(readCycleHasResults(false, full, len, {}));
    EXPECT_TRUE(readCycleHasResults(true, body("PV702"), 7, {}));
    EXPECT_FALSE(readCycleHasResults(true, body("PV102"), 7, {1}));   // no data
    EXPECT_FALSE(readCycleHasResults(true, body("PV702XA1~Y~Z"), 14, {1, 2, 3}));
}

TEST(AutoTestLogFile, WritesFlushedLinesAndReportsFailures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = AutoTestLog::pathIn(dir.path());
    EXPECT_EQ(path, QDir(dir.path()).filePath("AutoTest.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old text");
    }
    AutoTestLog log;
    ASSERT_TRUE(log.open(path));
    EXPECT_TRUE(log.writeLine("Same  1 times\r\n"));
    EXPECT_TRUE(log.writeLine(""));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Same  1 times\r\n\r\n\r\n");   // on disk while the log is open
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.writeLine("x"));

    // A folder that is a regular file: no log, and the system's reason.
    AutoTestLog bad;
    EXPECT_FALSE(bad.open(AutoTestLog::pathIn(path)));
    EXPECT_FALSE(bad.errorText().isEmpty());

    if (QFile::exists("/dev/full")) {
        AutoTestLog full;
        ASSERT_TRUE(full.open("/dev/full"));
        EXPECT_FALSE(full.writeLine("x"));
        EXPECT_FALSE(full.errorText().isEmpty());
    }
}

// What OPEN LOG hands to the editor: the log in the folder, made empty when
// there is none yet and left as it is when there is one.
TEST(AutoTestLogFile, ReadyToOpenKeepsALogThatIsThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("AutoTest.txt");
    ASSERT_FALSE(QFile::exists(path));
    EXPECT_EQ(AutoTestLog::readyToOpenIn(dir.path()), path);
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray());
    made.close();

    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("Track1 OK\r\n");
    made.close();
    EXPECT_EQ(AutoTestLog::readyToOpenIn(dir.path()), path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("Track1 OK\r\n"));
    made.close();

    // Where no log can be made the path is still the one to open (the
    // editor's opener tells the operator why it fails), and the file that
    // stands where the folder should be is left as it was.
    const QString notAFolder = path;
    EXPECT_EQ(AutoTestLog::readyToOpenIn(notAFolder), QDir(notAFolder).filePath("AutoTest.txt"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), QByteArray("Track1 OK\r\n"));
}
