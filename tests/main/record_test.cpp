// The communication record: "Record Data", a failed exchange's record, Save
// As, the record-file option, the editor buttons and the cancel button.
#include "main_fixture.h"

#include "exchange/helpers.h"
#include "main/record_box.h"
#include "platform/save_text.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cerrno>
#include <cstring>

using namespace z60test;
using z60app::appState;
using z60app::Icon;

namespace {

const QString kEquals(60, QLatin1Char('='));

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One command's block when the record is emptied first: SD, RD, '=' and the
// empty closing line.
bool isOneStatusBlock(const QString& text) {
    const QStringList l = text.split(QStringLiteral("\r\n"));
    return l.size() == 5 && l[0] == "SD: 43 31 31 " && l[1].startsWith("RD: 50 31 31 ") && l[2] == kEquals &&
           l[3].isEmpty() && l[4].isEmpty();
}

class RecordTest : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        reader = std::make_unique<SimReader>();
        open();
        press("IROpencom");
        ASSERT_EQ(labelText(), "Open Seccess");
        window->clearRecordUnlessKept();  // drop the probe's lines
        prompter.clear();
    }
    void TearDown() override {
        MainFixture::TearDown();
        reader.reset();
    }
    int status() { return window->run('1', '1', {}, nullptr); }
    void tickRecordData(bool on) { child<QCheckBox>("CheckRecord")->setChecked(on); }
    QString todaysLog() {
        return QDir(folder.path()).filePath("ORVZ60_" + QDate::currentDate().toString("yyyy-M-d") + ".txt");
    }
    std::unique_ptr<SimReader> reader;
};

} // namespace

TEST_F(RecordTest, RecordDataKeepsOrEmptiesTheRecord) {
    // Unticked: each command leaves exactly its own block.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(status(), 0);
        EXPECT_TRUE(isOneStatusBlock(record())) << record().toStdString();
    }
    // Ticked: the blocks accumulate.
    tickRecordData(true);
    const QString before = record();
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(status(), 0);
    const QString after = record();
    ASSERT_TRUE(after.startsWith(before));
    const QString added = after.mid(before.size());
    EXPECT_EQ(added.count("SD: 43 31 31 \r\n"), 2);
    EXPECT_EQ(added.count(kEquals + "\r\n\r\n"), 2);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(RecordTest, FailedExchangeRecordsAnEmptyReplyLine) {
    reader->sim.armFault(z60sim::Fault::Silence);
    z60app::Reply reply;
    std::vector<uint8_t> image = z60app::buildFrameImage('3', '0');
    window->clearRecordUnlessKept();
    EXPECT_EQ(window->exchange(image, reply), -1);
    window->closeRecord();
    EXPECT_EQ(reply.len(), 2);
    EXPECT_EQ(record(), "SD: 43 33 30 \r\nRD: \r\n" + kEquals + "\r\n\r\n");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(RecordTest, SaveWritesTheTrimmedRecordToTheChosenPath) {
    qputenv("winDir", folder.path().toUtf8());
    window->appendRecord("  SD: 43 31 31 \r\nRD: 50 \r\n  ");
    const QString chosen = QDir(folder.path()).filePath("saved.txt");
    chooser.answers.push_back(chosen);
    press("SaveSDTDText");
    EXPECT_EQ(chooser.startDirs.value(0), folder.path());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "File Name is saved.txt\r\nFull path and file is " + chosen);
    EXPECT_EQ(prompter.last().title, "Save As...");
    EXPECT_EQ(prompter.last().icon, Icon::None);
    EXPECT_EQ(readFile(chosen), QByteArray("SD: 43 31 31 \r\nRD: 50 \r\n"));

    // Cancel writes nothing and says nothing.
    prompter.clear();
    press("SaveSDTDText");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"saved.txt"});

    // A name without extension gets ".TXT"; a missing folder reports the system's error.
    chooser.answers.push_back(QDir(folder.path()).filePath("plain"));
    press("SaveSDTDText");
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("plain.TXT")));
    prompter.clear();
    chooser.answers.push_back(QDir(folder.path()).filePath("no/such/dir.txt"));
    press("SaveSDTDText");
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.last().text, "Error: 2 No such file or directory");
    EXPECT_EQ(prompter.last().title, "mnuFileSaveAsDialog_Click");
    EXPECT_EQ(prompter.last().icon, Icon::None);
    EXPECT_TRUE(record().startsWith("  SD:"));  // the record is left as it was
    qunsetenv("winDir");
}

TEST_F(RecordTest, RecordFileReceivesEveryRecordLineAndSurvivesASecondTick) {
    auto* box = child<QCheckBox>("CheckRecordToFile");
    auto* label = child<QLabel>("SaveToFileNameLabel");
    window->appendRecord("old\r\n");
    box->click();
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(label->text(), todaysLog());
    EXPECT_EQ(record(), "");
    EXPECT_EQ(readFile(todaysLog()), QByteArray("this file is ORV-Z60 Record Log\r\n\r\n"));

    EXPECT_EQ(status(), 0);
    const QByteArray afterOne = readFile(todaysLog());
    EXPECT_EQ(afterOne, "this file is ORV-Z60 Record Log\r\n\r\n" + record().toUtf8());

    // Open Command Log is refused while recording.
    press("OpenRecFileBtn");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Please stop the record and then execute this command");
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_TRUE(chooser.startDirs.isEmpty());

    box->click();  // untick: the file stays, the label empties
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(readFile(todaysLog()), afterOne);

    box->click();  // tick again the same day: appended to, not wiped
    EXPECT_EQ(record(), "");
    EXPECT_EQ(status(), 0);
    press("CMDEOT");
    const QByteArray afterTwo = readFile(todaysLog());
    EXPECT_EQ(afterTwo, afterOne + record().toUtf8());
    EXPECT_TRUE(afterTwo.endsWith("SD:10 04\r\n"));
    EXPECT_EQ(afterTwo.count("this file is ORV-Z60 Record Log"), 1);
    box->click();
}

TEST_F(RecordTest, RecordFileIsNamedAfterTheClocksDate) {
    FakeClock clock;
    auto* box = child<QCheckBox>("CheckRecordToFile");
    const struct {
        QDate date;
        const char* name;
    } days[] = {{QDate(2017, 1, 9), "ORVZ60_2017-1-9.txt"}, {QDate(2024, 12, 31), "ORVZ60_2024-12-31.txt"}};
    for (const auto& d : days) {
        clock.dateTime = QDateTime(d.date, QTime(23, 59, 59));
        box->click();
        ASSERT_TRUE(box->isChecked());
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(d.name));
        EXPECT_EQ(child<QLabel>("SaveToFileNameLabel")->text(), path);
        EXPECT_TRUE(QFile::exists(path)) << d.name;
        box->click();
    }
}

TEST_F(RecordTest, RecordFileThatCannotBeCreatedIsReportedAndUnticked) {
    qputenv("Z60_PROGRAM_FOLDER", QDir(folder.path()).filePath("missing").toUtf8());
    auto* box = child<QCheckBox>("CheckRecordToFile");
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(child<QLabel>("SaveToFileNameLabel")->text(), "");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.last().text.contains("No such file or directory")) << prompter.last().text.toStdString();
    EXPECT_EQ(prompter.last().title, "Caution");
}

TEST_F(MainFixture, RecordFileAndCancelNeedAConnection) {
    open();
    auto* box = child<QCheckBox>("CheckRecordToFile");
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(child<QLabel>("SaveToFileNameLabel")->text(), "");
    press("CMDEOT");
    appState().IsConnected = -1;  // the flag without a connection behind it
    press("CMDEOT");
    appState().IsConnected = 0;
    ASSERT_EQ(prompter.boxes.size(), 3u);
    for (const auto& b : prompter.boxes) {
        EXPECT_EQ(b.text, "Comm. Port Setup First");
        EXPECT_EQ(b.title, "Caution");
        EXPECT_EQ(b.icon, Icon::Exclamation);
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(record(), "");
}

TEST_F(RecordTest, CancelSendsDleEotOnTheSerialConnection) {
    window->appendRecord("kept\r\n");
    reader->sim.clearSerialRx();
    press("CMDEOT");
    // (the host's acknowledgement of the probe's reply may arrive first)
    const std::vector<uint8_t> rx = reader->sim.serialRx();
    ASSERT_GE(rx.size(), 2u);
    EXPECT_EQ(rx[rx.size() - 2], 0x10);
    EXPECT_EQ(rx[rx.size() - 1], 0x04);
    EXPECT_EQ(record(), "kept\r\nSD:10 04\r\n");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainFixture, CancelOnAUsbOnlyConnectionSendsNothing) {
    SimReader reader;
    open();
    press("InterfaceOption1");
    press("IROpencom");
    ASSERT_EQ(labelText(), "Open Seccess");
    reader.sim.clearHidRx();
    press("CMDEOT");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "No cancel sequence on the USB connection: nothing was sent");
    EXPECT_EQ(record(), "");
    EXPECT_TRUE(reader.sim.serialRx().empty());
}

TEST_F(MainFixture, EditorButtonsOpenTheFullPath) {
    open();
    const QString log = QDir(folder.path()).filePath("ORVZ60_2017-1-9.txt");
    chooser.answers.push_back(log);
    press("OpenRecFileBtn");
    EXPECT_EQ(chooser.startDirs.value(0), QDir(folder.path()).filePath("ORVZ60_*.TXT"));
    press("OpenRecFileBtn");  // cancelled: nothing opens
    press("ImportText");
    EXPECT_EQ(editor.opened, QStringList({log, QDir(folder.path()).filePath("AutoTest.txt")}));
    EXPECT_TRUE(prompter.boxes.empty());

    editor.result = false;
    chooser.answers.push_back(log);
    press("OpenRecFileBtn");
    press("ImportText");
    // Without an editor the boxes name the file and say why.
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, "Open the file error:-1 The text editor could not be started on\r\n" + log +
                                          "\r\nNo text editor is registered on this system.");
    EXPECT_EQ(prompter.boxes[0].title, "Caution");
    EXPECT_EQ(prompter.boxes[0].icon, Icon::None);
    EXPECT_EQ(prompter.boxes[1].text, "Open Files Error\r\n" + QDir(folder.path()).filePath("AutoTest.txt") +
                                          "\r\nNo text editor is registered on this system.");
    EXPECT_EQ(prompter.boxes[1].title, "Caution");
    EXPECT_EQ(prompter.boxes[1].icon, Icon::Exclamation);
}

// Through the real launcher: an opener that starts but fails gives each
// button's box once it has ended; one that succeeds gives none.
TEST_F(MainFixture, EditorButtonsReportAFailingOpener) {
    open();
    const QString log = QDir(folder.path()).filePath("ORVZ60_2017-1-9.txt");
    const QString autoTest = QDir(folder.path()).filePath("AutoTest.txt");
    // Both buttons, with an opener that ends as `script` says.
    const auto pressBoth = [&](const char* script) {
        FakeOpener opener(script);
        chooser.answers.push_back(log);
        press("OpenRecFileBtn");
        press("ImportText");
        EXPECT_TRUE(FakeOpener::waitUntilAllEnded()) << script;
        // The two openers run side by side: either may write first.
        QStringList opened = opener.opened();
        opened.sort();
        EXPECT_EQ(opened, QStringList({autoTest, log})) << script;
    };
    pressBoth("exit 0");
    EXPECT_TRUE(prompter.boxes.empty());
    pressBoth("exit 4");
    ASSERT_EQ(prompter.boxes.size(), 2u);
    // The boxes may come in either order: each opener ends on its own.
    const bool logFirst = prompter.boxes[0].text.startsWith("Open the file error:");
    const ShownBox& logBox = prompter.boxes[logFirst ? 0 : 1];
    const ShownBox& autoTestBox = prompter.boxes[logFirst ? 1 : 0];
    EXPECT_EQ(logBox.text, "Open the file error:4 The text editor could not be started on\r\n" + log +
                               "\r\nopener ended with status 4: the action failed.");
    EXPECT_EQ(logBox.title, "Caution");
    EXPECT_EQ(logBox.icon, Icon::None);
    EXPECT_EQ(autoTestBox.text, "Open Files Error\r\n" + autoTest + "\r\nopener ended with status 4: the action failed.");
    EXPECT_EQ(autoTestBox.title, "Caution");
    EXPECT_EQ(autoTestBox.icon, Icon::Exclamation);
}

// Before the first auto test there is no AutoTest.txt: OPEN LOG still opens
// the editor on it, through an opener that, as the desktop's does, ends
// with status 2 for a file that does not exist.
TEST_F(MainFixture, OpenLogBeforeTheFirstAutoTest) {
    open();
    const QString autoTest = QDir(folder.path()).filePath("AutoTest.txt");
    const char* const script = "[ -e \"$1\" ] || exit 2";
    {
        FakeOpener opener(script);
        ASSERT_FALSE(QFile::exists(autoTest));
        press("ImportText");
        EXPECT_TRUE(FakeOpener::waitUntilAllEnded());
        EXPECT_EQ(opener.opened(), QStringList{autoTest});
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(readFile(autoTest), QByteArray());
    }
    {
        // A log that is there is opened as it is.
        QFile log(autoTest);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("Track1 OK\r\n");
        log.close();
        prompter.clear();
        FakeOpener opener(script);
        press("ImportText");
        EXPECT_TRUE(FakeOpener::waitUntilAllEnded());
        EXPECT_EQ(opener.opened(), QStringList{autoTest});
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(readFile(autoTest), QByteArray("Track1 OK\r\n"));
    }
    {
        // Where the log cannot be made, the opener's failure is told as
        // any other.
        ASSERT_TRUE(QFile::remove(autoTest));
        prompter.clear();
        FakeOpener opener(script);
        {
            FolderRefusingNewFiles refusing(folder.path());
            ASSERT_TRUE(refusing.refuses()) << "no folder that refuses new files could be made";
            press("ImportText");
        }
        EXPECT_TRUE(FakeOpener::waitUntilAllEnded());
        EXPECT_EQ(opener.opened(), QStringList{autoTest});
        EXPECT_FALSE(QFile::exists(autoTest));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text.toStdString(),
                  ("Open Files Error\r\n" + autoTest + "\r\nopener ended with status 2: the file does not exist.")
                      .toStdString());
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    }
}

TEST_F(MainFixture, RecordBoxWrapsLongLines) {
    auto& w = open();
    auto* box = child<z60app::RecordBox>("SDTDText");
    w.show();
    w.tabs()->setCurrentWidget(w.page(5));
    w.appendRecord("SD: " + QString("43 31 31 ").repeated(60) + "\r\n" + QString(300, QLatin1Char('=')) + "\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    // Both long lines wrap, the one without blanks too.
    const QTextBlock first = box->document()->firstBlock();
    ASSERT_NE(first.layout(), nullptr);
    EXPECT_GT(first.layout()->lineCount(), 1);
    EXPECT_GT(first.next().layout()->lineCount(), 1);
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
}

TEST_F(RecordTest, RecordFileThatFailsAWriteIsReportedOnceAndNoLineIsLost) {
    if (!QFileInfo(QStringLiteral("/dev/full")).exists()) GTEST_SKIP() << "no /dev/full";
    // Today's record file is the full device: it opens, and every write fails.
    const QString path = z60app::RecordLog::fileNameFor(folder.path());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
    auto* box = child<QCheckBox>("CheckRecordToFile");
    auto* label = child<QLabel>("SaveToFileNameLabel");
    box->click();
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(label->text(), path);
    EXPECT_TRUE(prompter.boxes.empty());

    EXPECT_EQ(status(), 0);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Can not write the record file\r\n" + path + "\r\n" +
                                        QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(label->text(), "");
    EXPECT_TRUE(isOneStatusBlock(record())) << record().toStdString();

    // Recording goes on in the box only; nothing more is reported.
    tickRecordData(true);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(record().count("SD: 43 31 31 \r\n"), 2);
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

// The record box's bound, set through its setting: a small limit, lines of
// a known length, and the box alone (its record log opened where a test
// needs one).
class RecordLimitTest : public ::testing::Test {
protected:
    static constexpr int kLimit = 1000;
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        settings.setValue("record/maxCharacters", kLimit);
    }
    // Line i of the record: 40 characters and CR LF.
    static QString line(int i) {
        return QStringLiteral("SD: line %1 ").arg(i, 5, 10, QLatin1Char('0')).leftJustified(40, '.');
    }
    static qsizetype held(const z60app::RecordBox& box) { return box.document()->characterCount() - 1; }
    // Appends lines from..to-1, checking the bound after each.
    static void appendLines(z60app::RecordBox& box, int from, int to) {
        for (int i = from; i < to; ++i) {
            box.appendRecord(line(i) + "\r\n");
            ASSERT_LE(held(box), kLimit) << "after line " << i;
        }
    }
    static QString notice() {
        return QStringLiteral("*** Older lines were dropped: this box keeps the newest 1000 characters of the "
                              "record. \"Record the communication process\" keeps every line in the record file. ***");
    }
    // After the notice (when it is there) the record holds whole lines, the
    // newest ones up to line `last`, in order.
    static void expectNewestLines(const z60app::RecordBox& box, int last, bool withNotice) {
        QStringList lines = box.recordText().split("\r\n");
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeLast(), "");  // the record ends with a line end
        EXPECT_EQ(!lines.isEmpty() && lines.first() == notice(), withNotice) << lines.value(0).toStdString();
        if (withNotice) lines.removeFirst();
        EXPECT_EQ(box.recordText().count(notice()), withNotice ? 1 : 0);
        // The newest lines are kept, up to the limit less one trim's margin.
        ASSERT_GE(lines.size() * 42, kLimit * 3 / 4 - (withNotice ? notice().size() : 0));
        for (int k = 0; k < lines.size(); ++k)
            EXPECT_EQ(lines[k], line(last - int(lines.size()) + 1 + k)) << "line " << k;
    }

    MemorySettings settings;
    QTemporaryDir folder;
};

TEST_F(RecordLimitTest, BelowTheLimitTheRecordIsUntouchedAndOneCharacterMoreTrims) {
    z60app::RecordBox box;
    // 24 lines of 41 held characters and 16 more: exactly the limit, in
    // pieces that do not end on line ends.
    QString all;
    for (int i = 0; i < 24; ++i) all += line(i) + "\r\n";
    all += QString(16, 'x');
    box.appendRecord(all.left(500));
    box.appendRecord(all.mid(500));
    ASSERT_EQ(held(box), kLimit);
    EXPECT_EQ(box.recordText(), all);
    // The line being written passes the limit: the oldest whole lines go,
    // the line in progress stays whole.
    box.appendRecord("y");
    EXPECT_LE(held(box), kLimit);
    const QStringList lines = box.recordText().split("\r\n");
    EXPECT_EQ(lines.first(), notice());
    EXPECT_EQ(lines.last(), QString(16, 'x') + "y");
    EXPECT_TRUE(all.endsWith(box.recordText().mid(notice().size() + 2).chopped(1)));
}

TEST_F(RecordLimitTest, OldestLinesLeaveAndTheNoticeIsGivenOnce) {
    z60app::RecordBox box;
    appendLines(box, 0, 100);
    expectNewestLines(box, 99, true);
    // The notice stays at the top through later trims.
    appendLines(box, 100, 200);
    expectNewestLines(box, 199, true);
    // Emptied by a command, the record fills and trims again: no second notice.
    box.clearRecord();
    appendLines(box, 200, 300);
    expectNewestLines(box, 299, false);
}

TEST_F(RecordLimitTest, RecordFileGetsEveryLineAndNoNoticeWhileOpen) {
    z60app::RecordBox box;
    ASSERT_TRUE(box.log().open(folder.path()));
    QByteArray expected = "this file is ORV-Z60 Record Log\r\n\r\n";
    for (int i = 0; i < 100; ++i) expected += (line(i) + "\r\n").toUtf8();
    appendLines(box, 0, 100);
    expectNewestLines(box, 99, false);
    EXPECT_EQ(readFile(box.log().path()), expected);

    // Without the file the first lines that leave bring the notice.
    box.log().close();
    appendLines(box, 100, 200);
    expectNewestLines(box, 199, true);
    EXPECT_EQ(readFile(box.log().path()), expected);
}

TEST_F(RecordLimitTest, LimitSettingFallsBackToTheDefaultOrTheMinimum) {
    const struct {
        QVariant value;
        qsizetype limit;
    } cases[] = {{QVariant(), 2'000'000}, {"50000", 50'000}, {"abc", 2'000'000}, {10, 1000}, {-5, 1000}};
    for (const auto& c : cases) {
        if (c.value.isValid())
            settings.setValue("record/maxCharacters", c.value);
        else
            settings.values.clear();
        EXPECT_EQ(z60app::RecordBox().limit(), c.limit) << c.value.toString().toStdString();
    }
}

TEST_F(RecordLimitTest, TrimKeepsTheLinesInView) {
    // The box does not follow its end as lines are added; a trim does not
    // move the view either: it keeps the lines it shows while they stay,
    // and shows the box's top when they leave.
    const struct {
        const char* view;
        int topLine;  // the line at the top of the view before the trim; -1: the end
        QString topAfter;
    } cases[] = {{"at the end", -1, QString()}, {"in the middle", 12, line(12)}, {"at the start", 0, notice()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        z60app::RecordBox box;
        box.resize(600, 120);
        box.show();
        QScrollBar* bar = box.verticalScrollBar();
        auto topText = [&] { return box.cursorForPosition(QPoint(4, 4)).block().text(); };
        appendLines(box, 0, 24);  // just below the limit
        QCoreApplication::processEvents();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(c.topLine < 0 ? bar->maximum() : box.document()->findBlockByNumber(c.topLine).firstLineNumber());
        QCoreApplication::processEvents();
        const QString before = topText();
        appendLines(box, 24, 25);  // past it: lines 0 to 5 leave
        QCoreApplication::processEvents();
        ASSERT_TRUE(box.recordText().startsWith(notice()));
        EXPECT_EQ(topText(), c.topLine < 0 ? before : c.topAfter);
    }
}

TEST(TrimBlanks, RemovesSpacesOnlyAtTheEnds) {
    EXPECT_EQ(z60app::trimBlanks("  a b \r\n  "), "a b \r\n");
    EXPECT_EQ(z60app::trimBlanks("   "), "");
    EXPECT_EQ(z60app::trimBlanks("\r\nx\r\n"), "\r\nx\r\n");
}
