// The magnetic auto test on both main windows against the simulator: read
// and write runs to their count, the error counts and rates, the log, "Stop
// at the front", the refused starts and the failures that end or stall a run.
// The fake clock drives the step timers.
#include "magnetic_fixture.h"

#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_state.h"
#include "magnetic/magnetic_write_panel.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

using namespace z60app;
using z60sim::CardPosition;
using z60sim::ReaderModel;
using z60test::kFamilies;
using z60test::clickIn;

namespace {

const QString kCommError = QStringLiteral(
    "Communication Error\r\nPossible Causes:\r\n1)Communication Setup Error\r\n2)Wrong Model Selected\r\n"
    "3)No connected\r\n4)No Power On Unit");

class AutoTestWindowTest : public z60test::MagneticFixture {
protected:
    MagneticAutoTest& open(Family family) {
        closeWindow();
        // A fresh reader holding the demonstration card inside.
        reader->sim.clearFaults();
        placeDemoCard();
        model([](ReaderModel& m) { m.state.entry = {}; });
        openWindow(family);
        test = window->findChild<MagneticAutoTest*>();
        EXPECT_NE(test, nullptr);
        seen = reader->sim.commandLog().size();   // only the test's commands count
        sent.clear();
        QFile::remove(QDir(folder.path()).filePath("AutoTest.txt"));
        return *test;
    }
    // Every command sent so far, as text ('C' CM PM data).
    const std::vector<std::string>& commands() {
        const auto log = reader->sim.commandLog();
        for (size_t i = seen; i < log.size(); ++i) sent.emplace_back(log[i].begin(), log[i].end());
        seen = log.size();
        return sent;
    }
    bool wasSent(const std::string& prefix) {
        const auto& c = commands();
        return std::any_of(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    // Lets the timers run until the test stops or stands still.
    void run(int limit = 4000) {
        for (int i = 0; i < limit && test->running() && clock.armedTimers() > 0; ++i) {
            ASSERT_LE(clock.armedTimers(), 1);
            clock.advance(50);
        }
    }
    // Moves on 1 ms at a time until `prefix` is the last command sent.
    void runUntilSent(const std::string& prefix, int limit = 20000) {
        for (int i = 0; i < limit && test->running(); ++i) {
            const auto& c = commands();
            if (!c.empty() && c.back().rfind(prefix, 0) == 0) return;
            clock.advance(1);
        }
        ADD_FAILURE() << "not sent: " << prefix;
    }
    // Starts with a click; on the second window C 0 4 has moved the card to
    // the entrance, and the operator pushes it back in.
    void start(QPushButton* button) {
        button->click();
        if (window->family() == Family::Usb && test->running()) reader->sim.control("push");
    }
    QString logText() {
        QFile f(QDir(folder.path()).filePath("AutoTest.txt"));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
        return QString::fromLatin1(f.readAll());
    }
    bool logExists() { return QFile::exists(QDir(folder.path()).filePath("AutoTest.txt")); }
    std::string counts() {
        return (test->readNumLabel()->text() + "/" + test->errNumLabel()->text() + "/" + test->rateLabel()->text())
            .toStdString();
    }
    void expectIdle() {
        EXPECT_FALSE(test->running());
        EXPECT_TRUE(test->readButton()->isEnabled());
        EXPECT_TRUE(test->writeButton()->isEnabled());
        EXPECT_FALSE(test->stopButton()->isEnabled());
        EXPECT_TRUE(test->countBox()->isEnabled());
        EXPECT_TRUE(test->stopAtFront()->isEnabled());
        EXPECT_TRUE(window->frame(3)->isEnabled());
        EXPECT_EQ(clock.armedTimers(), 0);
    }

    MagneticAutoTest* test = nullptr;
    std::vector<std::string> sent;
    size_t seen = 0;
};

} // namespace

TEST_F(AutoTestWindowTest, FrameOfBothWindows) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        const bool usb = f == Family::Usb;
        auto* frame = window->findChild<QGroupBox*>(QStringLiteral("McardFrame4"));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), usb ? "自动测试(ASCII)" : "AUTO TEST(ASCII)");
        EXPECT_EQ(t.readButton()->text(), usb ? "连续读卡" : "READ");
        EXPECT_EQ(t.writeButton()->text(), usb ? "连续写卡" : "WRITE");
        EXPECT_EQ(t.stopButton()->text(), usb ? "停止" : "STOP");
        EXPECT_EQ(t.stopAtFront()->text(), usb ? "停在前端" : "Stop at the front");
        EXPECT_TRUE(t.stopAtFront()->isChecked());
        EXPECT_EQ(t.countBox()->text(), "10");
        EXPECT_EQ(t.waitBox() != nullptr, !usb);
        EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("ImportText")) != nullptr, !usb);
        EXPECT_EQ(t.logPathLabel() != nullptr, !usb);
        if (!usb) {
            EXPECT_EQ(t.waitBox()->text(), "3000");
            EXPECT_EQ(t.logPathLabel()->text(), QDir(folder.path()).filePath("AutoTest.txt"));
        }
        expectIdle();
    }
}

TEST_F(AutoTestWindowTest, CountBoxKeepsTypedDigitsOnly) {
    auto& t = open(Family::Rs232);
    t.countBox()->setFocus();
    t.countBox()->setText("12");
    t.countBox()->end(false);
    QTest::keyClicks(t.countBox(), "a-3 ");
    QTest::keyClick(t.countBox(), Qt::Key_Backspace);
    EXPECT_EQ(t.countBox()->text(), "123");
    t.countBox()->home(false);
    QTest::keyClick(t.countBox(), Qt::Key_Delete);
    EXPECT_EQ(t.countBox()->text(), "23");
    t.countBox()->insert("x7");   // pasted text is not filtered
    EXPECT_EQ(t.countBox()->text(), "x723");
}

TEST_F(AutoTestWindowTest, ReadTestOfThreeCyclesWithTheLog) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        t.countBox()->setText("3");
        t.stopAtFront()->setChecked(false);
        start(t.readButton());
        EXPECT_TRUE(t.running());
        EXPECT_FALSE(window->frame(3)->isEnabled());
        EXPECT_FALSE(t.countBox()->isEnabled());
        EXPECT_TRUE(t.stopButton()->isEnabled());
        run();
        EXPECT_EQ(counts(), "3/0/0.00");
        expectIdle();
        EXPECT_TRUE(prompter.boxes.empty());
        const std::vector<std::string> cycle = {"C11", "CV7", "C30", "C11", "C40"};
        std::vector<std::string> expected;
        if (f == Family::Usb) expected.push_back("C0432400301001");
        expected.push_back("C:2");
        for (int i = 0; i < 3; ++i) expected.insert(expected.end(), cycle.begin(), cycle.end());
        expected.erase(expected.end() - 2, expected.end());   // the third eject ends the test
        expected.push_back("C:1");
        EXPECT_EQ(commands(), expected);
        if (f == Family::Rs232) {
            const QString first = QStringLiteral("Same  1 times\r\n\r\n\r\n");
            EXPECT_EQ(logText(), first + "\r\n" + first + "\r\n" + first);
        } else {
            EXPECT_FALSE(logExists());
        }
    }
}

// The display of a panel read still pending when a test starts never runs:
// the test's own step timer is the only one left.
TEST_F(AutoTestWindowTest, StartDropsThePanelsPendingDisplay) {
    for (Family f : kFamilies) {
        for (bool bin : {false, true}) {
            auto& t = open(f);
            t.countBox()->setText("1");
            t.stopAtFront()->setChecked(false);
            (bin ? panel->binOption() : panel->asciiOption())->click();
            panel->readButton()->click();
            ASSERT_TRUE(panel->displayPending());
            start(t.readButton());
            EXPECT_FALSE(panel->displayPending());
            EXPECT_EQ(clock.armedTimers(), 1);
            run();
            EXPECT_EQ(counts(), "1/0/0.00");
            expectIdle();
        }
    }
}

TEST_F(AutoTestWindowTest, ReadErrorsCountAndRate) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        t.countBox()->setText("3");
        t.stopAtFront()->setChecked(false);
        reader->sim.control("trackerror 1 28 1");
        start(t.readButton());
        run();
        EXPECT_EQ(counts(), "3/1/33.33");
        EXPECT_EQ(panel->statistics().errorCount(1), "1");

        // Every cycle failed.
        open(f);
        test->countBox()->setText("2");
        test->stopAtFront()->setChecked(false);
        reader->sim.control("trackerror 2 23");
        start(test->readButton());
        run();
        EXPECT_EQ(counts(), "2/2/100.00");
        reader->sim.control("trackerror 2 none");
    }
}

TEST_F(AutoTestWindowTest, ReadCyclesWithoutTrackResults) {
    for (Family f : kFamilies) {
        // A reply beginning with neither 'P' nor 'N': the library's exchange
        // fails it (two empty log lines, STOP); the own HID transport hands it
        // over, and the cycle counts as an error.
        auto& t = open(f);
        t.countBox()->setText("1");
        start(t.readButton());
        runUntilSent("C11");
        reader->sim.armFault(z60sim::Fault::NonPN);
        run();
        if (f == Family::Rs232) {
            EXPECT_EQ(counts(), "0/0/0");
            EXPECT_TRUE(logText().endsWith("\r\n\r\n\r\n\r\n\r\n")) << logText().toStdString();
        } else {
            EXPECT_EQ(counts(), "1/1/100.00");
        }
        expectIdle();

        // No track ticked: the read goes out with the last selector, no track is
        // shown, and the cycle counts as good.
        open(f);
        magneticState().TrackSelect = '7';
        for (int tr = 1; tr <= 3; ++tr) panel->trackCheck(tr)->setChecked(false);
        test->countBox()->setText("1");
        start(test->readButton());
        run();
        EXPECT_TRUE(wasSent("CV7"));
        EXPECT_EQ(counts(), "1/0/0.00");
        EXPECT_TRUE(prompter.boxes.empty());
        expectIdle();
    }
}

TEST_F(AutoTestWindowTest, WriteTestCountsFailingTracks) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        fillTracks("ABC123", "12345", "678");
        t.countBox()->setText("3");
        t.stopAtFront()->setChecked(false);
        reader->sim.control("writeerror 2 25 1");
        t.writeButton()->click();
        ASSERT_FALSE(prompter.boxes.empty());
        EXPECT_EQ(prompter.boxes[0].text, "Do you really Write the Mag-Card?");
        EXPECT_EQ(prompter.boxes[0].title, "Prompt");
        EXPECT_EQ(prompter.boxes[0].buttons, Buttons::YesNoNoDefault);
        run();
        EXPECT_EQ(counts(), "3/1/33.33");
        EXPECT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(panel->statistics().errorCount(2), "1");
        EXPECT_EQ(panel->statistics().count(2), "3");
        EXPECT_FALSE(panel->lengthLabel(1)->isVisible() && f == Family::Usb);
        const auto& c = commands();
        EXPECT_EQ(std::count(c.begin(), c.end(), "C76ABC123"), 3);
        EXPECT_EQ(std::count(c.begin(), c.end(), "C79"), 3);
        reader->sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->tracks[0], "ABC123"); });

        // Every cycle failed: the write test shows the plain 100.
        open(f);
        fillTracks("ABC123", "12345", "678");
        test->countBox()->setText("2");
        test->stopAtFront()->setChecked(false);
        reader->sim.control("writeerror 1 25");
        test->writeButton()->click();
        run();
        EXPECT_EQ(counts(), "2/2/100");
        // The last cycle's results beside the tracks; a failed track's text turns red until STOP.
        auto* write = window->findChild<MagneticWritePanel*>();
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(write->returnLabel(1)->text(), "25");
        EXPECT_EQ(write->returnLabel(2)->text(), "00");
        EXPECT_EQ(panel->statistics().errorCount(1), "2");
        EXPECT_EQ(panel->statistics().errorCount(3), "0");
        reader->sim.control("writeerror 1 none");
    }
}

// A track write the reader refused fails its cycle, though the write result
// query then reports that track 'X' (not written, beside a written track 1)
// or the 'P' of the cycle before (track 2 written alone); so does one whose
// reply is neither positive nor negative, which the second window's own
// transport hands over (the library fails that exchange). The fault meets
// the last cycle's write of track 2. A second run with track 2 unticked
// writes it no more, and nothing of the first run's last cycle is left to
// fail it.
TEST_F(AutoTestWindowTest, WriteTestCountsARefusedTrackWriteAsAFailure) {
    const struct {
        const char* armed;
        const char* label;
        bool mainWindow;
    } faults[] = {{"negative 40 on 77", "40", true}, {"fault nonpn on 77", "", false}};
    for (Family f : kFamilies)
        for (const auto& fault : faults)
            for (bool alone : {false, true}) {
                if (f == Family::Rs232 && !fault.mainWindow) continue;
                SCOPED_TRACE(std::string(f == Family::Usb ? "USBMainForm, " : "RS232MainForm, ") + fault.armed +
                             (alone ? ", track 2 alone" : ", three tracks"));
                auto& t = open(f);
                auto* write = window->findChild<MagneticWritePanel*>();
                ASSERT_NE(write, nullptr);
                fillTracks("ABC123", "12345", "678");
                tick(!alone, true, !alone);
                t.countBox()->setText("3");
                t.stopAtFront()->setChecked(false);
                t.writeButton()->click();
                auto queries = [&] {
                    const auto& c = commands();
                    return std::count(c.begin(), c.end(), "C79");
                };
                for (int i = 0; i < 20000 && queries() < 2; ++i) clock.advance(1);
                reader->sim.control(fault.armed);
                run();
                EXPECT_EQ(counts(), "3/1/33.33");
                EXPECT_EQ(write->returnLabel(2)->text(), fault.label);
                EXPECT_EQ(panel->statistics().count(2), "3");
                EXPECT_EQ(panel->statistics().errorCount(2), "1");
                EXPECT_EQ(panel->statistics().errorCount(1), "0");
                EXPECT_EQ(prompter.boxes.size(), 1u);  // the question: a refused write shows no box
                auto c = commands();
                EXPECT_EQ(std::count(c.begin(), c.end(), "C7712345"), 3);
                EXPECT_EQ(std::count(c.begin(), c.end(), "C79"), 3);
                expectIdle();

                // The operator pushes the ejected card back in for the second run.
                tick(true, false, true);
                t.writeButton()->click();
                reader->sim.control("push");
                run();
                EXPECT_EQ(counts(), "3/0/0.00");
                EXPECT_EQ(write->returnLabel(2)->text(), "00");  // the reader's 'X': not written
                EXPECT_NE(panel->trackBox(2)->palette().color(QPalette::Text), QColor(255, 0, 0));
                EXPECT_EQ(prompter.boxes.size(), 2u);
                c = commands();
                EXPECT_EQ(std::count(c.begin(), c.end(), "C7712345"), 3);
                EXPECT_EQ(std::count(c.begin(), c.end(), "C79"), 6);
                expectIdle();
            }
}

TEST_F(AutoTestWindowTest, TrackTextThatCannotBeFramedEndsTheTestBeforeSending) {
    for (Family f : kFamilies) {
        for (bool bin : {true, false}) {
            auto& t = open(f);
            if (bin) {
                // The check before a BIN start takes 300 bits; the cycle writes them as 300 characters.
                panel->binOption()->click();
                fillTracks(QString(300, QLatin1Char('1')), "0101", "1");
                t.writeButton()->click();
            } else {
                fillTracks("ABC", "123", "456");
                t.writeButton()->click();
                panel->trackBox(1)->setText(QStringLiteral("AB\u00c9"));   // edited during the run
            }
            EXPECT_TRUE(t.running());
            EXPECT_TRUE(panel->asciiOption()->isChecked());
            run();
            ASSERT_EQ(prompter.boxes.size(), 2u) << bin;
            if (f == Family::Rs232) {
                EXPECT_EQ(prompter.last().text, kCommError);
            } else {
                EXPECT_EQ(prompter.last().text, "Error:Please Check The Data Effective");
            }
            EXPECT_EQ(prompter.last().title, "Caution");
            EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
            EXPECT_FALSE(wasSent("C7"));   // after STOP nothing more is written or queried
            EXPECT_EQ(counts(), "0/0/0");
            expectIdle();
        }
    }
}

TEST_F(AutoTestWindowTest, StopAtTheFrontWaitsForTheNextCard) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        t.countBox()->setText("2");
        ASSERT_TRUE(t.stopAtFront()->isChecked());
        start(t.readButton());
        EXPECT_FALSE(t.stopAtFront()->isEnabled());
        runUntilSent("C30");
        EXPECT_EQ(commands().back(), std::string("C30020"));   // body 43 33 30 30 32 30
        for (int i = 0; i < 10; ++i) clock.advance(100);       // the card waits at the front
        EXPECT_TRUE(t.running());
        EXPECT_EQ(commands().back(), "C11");
        reader->sim.control("remove");
        clock.advance(300);
        reader->sim.control("insert mag");
        reader->sim.control("push");
        run();
        EXPECT_EQ(counts(), "2/0/0.00");
        EXPECT_FALSE(wasSent("C40"));
        expectIdle();
        reader->sim.withModel([](ReaderModel& m) { EXPECT_EQ(m.state.position, CardPosition::Entrance); });
    }
}

TEST_F(AutoTestWindowTest, RefusedStartsSendNothing) {
    const struct {
        const char* count;
        const char* wait;
        bool write;
        const char* message;
    } cases[] = {
        {"0", "3000", false, "The Value should > 0"},
        {"00", "3000", true, "The Value should > 0"},
        {"", "3000", false, "The Value should > 0"},
        {" ", "3000", true, "The Value should > 0"},
        {"99999999999", "3000", false, "The Value should > 0"},
        {"2147483648", "3000", true, "The Value should > 0"},
        {"1x", "3000", false, "The Value should > 0"},
        {"5", "abc", false, "the value is Error"},
        {"5", "", false, "the value is Error"},
        {"5", "4294967296", false, "the value is Error"},
        {"5", "1,000", false, "the value is Error"},
    };
    for (Family f : kFamilies) {
        auto& t = open(f);
        fillTracks("ABC", "123", "456");
        for (const auto& c : cases) {
            if (!t.waitBox() && QString::fromLatin1(c.message) != "The Value should > 0") continue;
            t.countBox()->setText(c.count);
            if (t.waitBox()) t.waitBox()->setText(c.wait);
            prompter.clear();
            (c.write ? t.writeButton() : t.readButton())->click();
            ASSERT_FALSE(prompter.boxes.empty()) << c.count << c.wait;
            EXPECT_EQ(prompter.last().text, c.message) << c.count << c.wait;
            EXPECT_EQ(prompter.last().title, "Caution");
            EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
            expectIdle();
        }
        EXPECT_TRUE(commands().empty());
        EXPECT_FALSE(logExists());
    }
}

TEST_F(AutoTestWindowTest, WaitBoxIsReadAtEachCycle) {
    auto& t = open(Family::Rs232);
    t.countBox()->setText("2");
    t.stopAtFront()->setChecked(false);
    t.waitBox()->setText(" 12.5e1");
    start(t.readButton());
    runUntilSent("C40");
    t.waitBox()->setText("2.5 ms");
    run();
    EXPECT_EQ(counts(), "2/0/0.00");
    const auto& d = clock.delays;
    EXPECT_NE(std::find(d.begin(), d.end(), 125), d.end());
    EXPECT_NE(std::find(d.begin(), d.end(), 2), d.end());   // half to even

    // Beyond 32 bits during a run: the failed poll's two empty lines, and the poll again.
    open(Family::Rs232);
    test->countBox()->setText("1");
    start(test->readButton());
    test->waitBox()->setText("3000000000");
    for (int i = 0; i < 3; ++i) clock.advance(100);
    EXPECT_TRUE(test->running());
    EXPECT_FALSE(wasSent("CV"));
    EXPECT_TRUE(logText().startsWith("Same  1 times\r\n\r\n\r\n\r\n\r\n")) << logText().toStdString();
    test->stopButton()->click();
    expectIdle();
}

TEST_F(AutoTestWindowTest, PermitRefusedStopsWithAnEmptyLog) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        // The second window's initialize command takes the first negative reply.
        reader->sim.armNegative("01", f == Family::Usb ? 2 : 1);
        start(t.readButton());
        ASSERT_EQ(prompter.boxes.size(), f == Family::Usb ? 2u : 1u);
        EXPECT_EQ(prompter.last().title, "Negative response:01");
        EXPECT_EQ(prompter.last().text, "Parameter is not correct");
        expectIdle();
        EXPECT_FALSE(wasSent("C:1"));
        if (f == Family::Rs232) {
            EXPECT_TRUE(logExists());
            EXPECT_EQ(logText(), "");
        }
    }
}

TEST_F(AutoTestWindowTest, LogThatCannotBeCreatedRefusesTheStart) {
    QTemporaryDir other;
    const QString notAFolder = QDir(other.path()).filePath("file");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("Z60_PROGRAM_FOLDER", notAFolder.toUtf8());
    auto& t = open(Family::Rs232);
    start(t.readButton());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    const QString path = QDir(notAFolder).filePath("AutoTest.txt");
    EXPECT_TRUE(prompter.last().text.startsWith("Cannot create the log file\r\n" + path + "\r\n"))
        << prompter.last().text.toStdString();
    EXPECT_GT(prompter.last().text.size(), ("Cannot create the log file\r\n" + path + "\r\n").size());
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_TRUE(commands().empty());
    expectIdle();
}

TEST_F(AutoTestWindowTest, StopWhilePollingWritesTheSameLineAndFreesThePanels) {
    auto& t = open(Family::Rs232);
    reader->sim.withModel([](ReaderModel& m) { m.state.position = CardPosition::None; });
    start(t.readButton());
    for (int i = 0; i < 4; ++i) clock.advance(100);
    t.stopButton()->click();
    t.stopButton()->click();   // a second STOP writes and sends nothing more
    const QString first = QStringLiteral("Same  1 times\r\n\r\n\r\n");
    EXPECT_EQ(logText(), first + "Same  3 times\r\n\r\n");
    const auto& c = commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), "C:1"), 1);
    EXPECT_EQ(c.back(), "C:1");
    expectIdle();
}

TEST_F(AutoTestWindowTest, ClosedConnectionStandsTheTestStill) {
    for (Family f : kFamilies) {
        const QString gate = f == Family::Usb ? "请先连接读写器" : "Comm. Port Setup First";
        // While polling: one gate box, then nothing until STOP.
        auto& t = open(f);
        start(t.readButton());
        (f == Family::Usb ? appState().HidDeviceFound : appState().IsConnected) = 0;
        for (int i = 0; i < 10; ++i) clock.advance(100);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, gate);
        EXPECT_TRUE(t.running());
        EXPECT_EQ(clock.armedTimers(), 0);

        // Before a write cycle: nothing is sent, counted or ejected.
        auto& w = open(f);
        fillTracks("ABC", "123", "456");
        w.writeButton()->click();
        runUntilSent("C11");
        (f == Family::Usb ? appState().HidDeviceFound : appState().IsConnected) = 0;
        const size_t before = commands().size();
        prompter.clear();
        for (int i = 0; i < 10; ++i) clock.advance(100);
        EXPECT_EQ(commands().size(), before);
        EXPECT_EQ(prompter.boxes.size(), 4u);   // three track writes and the query
        for (const auto& b : prompter.boxes) EXPECT_EQ(b.text, gate);
        EXPECT_EQ(counts(), "0/0/0");
        EXPECT_TRUE(w.running());
        EXPECT_EQ(clock.armedTimers(), 0);
        w.stopButton()->click();
        EXPECT_FALSE(w.running());
    }
}

TEST_F(AutoTestWindowTest, WriteQueryWithoutDataIsAnErrorOrEndsTheTest) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        fillTracks("ABC", "123", "456");
        t.countBox()->setText("1");
        t.writeButton()->click();
        runUntilSent("C11");
        // The three writes and the query are refused: the query's reply has no data (length 7).
        reader->sim.armNegative("04", 4);
        run();
        EXPECT_TRUE(wasSent("C79"));
        EXPECT_EQ(prompter.boxes.size(), 1u);   // only the question
        if (f == Family::Rs232) {
            EXPECT_EQ(counts(), "1/1/100");
            EXPECT_EQ(magneticState().AutoTestWriteError, -1);
            EXPECT_TRUE(wasSent("C30"));
        } else {
            EXPECT_EQ(counts(), "0/0/0");
            EXPECT_FALSE(wasSent("C30"));
        }
        expectIdle();
    }
}

TEST_F(AutoTestWindowTest, RefusedEjectEndsTheTest) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        start(t.readButton());
        runUntilSent("CV");
        reader->sim.armNegative("10", 1);
        run();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        if (f == Family::Rs232) {
            EXPECT_EQ(prompter.last().text, "Move Card Fail");
            EXPECT_EQ(prompter.last().title, "Move Card");
        } else {
            EXPECT_EQ(prompter.last().text, "Card jam");
            EXPECT_EQ(prompter.last().title, "Negative response:10");
        }
        EXPECT_EQ(prompter.last().icon, Icon::Information);
        EXPECT_EQ(counts(), "1/0/0.00");
        expectIdle();
    }
}

TEST_F(AutoTestWindowTest, FailingLogWriteShowsOneBoxAndStops) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const QString path = QDir(folder.path()).filePath("AutoTest.txt");
    auto& t = open(Family::Rs232);
    ASSERT_TRUE(QFile::link("/dev/full", path));
    start(t.readButton());
    run();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.last().text.startsWith("Cannot write the log file\r\n" + path + "\r\n"))
        << prompter.last().text.toStdString();
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_EQ(counts(), "0/0/0");
    EXPECT_EQ(commands().back(), "C:1");
    EXPECT_FALSE(wasSent("CV"));
    expectIdle();
}

TEST_F(AutoTestWindowTest, DisplayOptionPickedDuringARunStays) {
    for (Family f : kFamilies) {
        for (bool write : {false, true}) {
            SCOPED_TRACE(std::string(f == Family::Usb ? "usb " : "rs232 ") + (write ? "write" : "read"));
            auto& t = open(f);
            fillTracks("ABC", "123", "456");
            t.countBox()->setText("2");
            t.stopAtFront()->setChecked(false);
            start(write ? t.writeButton() : t.readButton());
            ASSERT_TRUE(t.running());
            EXPECT_TRUE(panel->asciiOption()->isChecked());   // the start shows ASCII
            panel->binOption()->click();
            ASSERT_TRUE(panel->binOption()->isChecked());
            run();
            EXPECT_EQ(counts(), "2/0/0.00");
            EXPECT_TRUE(panel->binOption()->isChecked());
            EXPECT_FALSE(panel->asciiOption()->isChecked());
            // The track boxes keep BIN's limits: track 2 takes a 38th character.
            prompter.clear();
            panel->trackBox(2)->setText(QString(37, QLatin1Char('1')));
            QTest::keyClick(panel->trackBox(2), Qt::Key_0);
            EXPECT_EQ(panel->trackBox(2)->text().size(), 38);
            EXPECT_TRUE(prompter.boxes.empty());
        }
    }
}

TEST_F(AutoTestWindowTest, PollReplyWithoutStatusIsCountedOnTheMainWindow) {
    for (Family f : kFamilies) {
        auto& t = open(f);
        t.countBox()->setText("1");
        // The first poll's reply holds no status bytes: the library hands over an empty reply.
        reader->sim.armFault(z60sim::Fault::NoStatus, z60sim::CommandMatch{'1', '1'});
        start(t.readButton());
        run();
        EXPECT_EQ(counts(), "1/0/0.00");
        auto c = commands();
        c.erase(c.begin(), std::find(c.begin(), c.end(), "C:2") + 1);
        EXPECT_EQ(c, (std::vector<std::string>{"C11", "C11", "CV7", "C30020", "C:1"}));
        expectIdle();
        if (f == Family::Rs232) {
            // Status byte 0 for the empty reply, no change from the start's 0; the card's '2'
            // then ends a period of two polls.
            EXPECT_EQ(logText(), "Same  2 times\r\n\r\n\r\n");
        }
    }
}

TEST_F(AutoTestWindowTest, EndingTheProgramDuringARunStopsItFirst) {
    int exits = 0;
    MainWindow::setExitHandler([&] { ++exits; });
    struct ExitHandlerReset {
        ~ExitHandlerReset() { MainWindow::setExitHandler({}); }
    } reset;
    const QString polled = QStringLiteral("Same  1 times\r\n\r\n\r\nSame  3 times\r\n\r\n");
    for (Family f : kFamilies) {
        for (bool closeBox : {true, false}) {
            SCOPED_TRACE(std::string(f == Family::Usb ? "usb " : "rs232 ") + (closeBox ? "close box" : "Exit"));
            auto& t = open(f);
            model([](ReaderModel& m) { m.state.position = CardPosition::None; });
            start(t.readButton());
            for (int i = 0; i < 4; ++i) clock.advance(100);
            ASSERT_TRUE(t.running());
            exits = 0;
            if (closeBox) {
                window->show();
                window->close();
            } else {
                clickIn(window.get(), "EXITGRM");
            }
            EXPECT_EQ(exits, 1);
            EXPECT_FALSE(t.running());
            EXPECT_EQ(commands().back(), "C:1");
            model([](ReaderModel& m) { EXPECT_EQ(m.state.entry.front, z60sim::EntryMode::None); });
            if (f == Family::Rs232) {
                EXPECT_EQ(logText(), polled);
            }
            EXPECT_TRUE(prompter.boxes.empty());
            EXPECT_EQ(clock.armedTimers(), 0);
        }
    }

    // The connection is down: the log still gets its line, nothing is sent and no gate box shows.
    auto& t = open(Family::Rs232);
    model([](ReaderModel& m) { m.state.position = CardPosition::None; });
    start(t.readButton());
    for (int i = 0; i < 4; ++i) clock.advance(100);
    appState().IsConnected = 0;
    const size_t before = commands().size();
    clickIn(window.get(), "EXITGRM");
    EXPECT_FALSE(t.running());
    EXPECT_EQ(commands().size(), before);
    EXPECT_EQ(logText(), polled);
    EXPECT_TRUE(prompter.boxes.empty());

    // Another main window ends the program: the run of this one stops too.
    auto& u = open(Family::Rs232);
    model([](ReaderModel& m) { m.state.position = CardPosition::None; });
    start(u.readButton());
    for (int i = 0; i < 4; ++i) clock.advance(100);
    MainWindow second(profileFor(Family::Usb));
    clickIn(second, "EXITGRM");
    EXPECT_FALSE(u.running());
    EXPECT_EQ(commands().back(), "C:1");
    EXPECT_EQ(logText(), polled);
}
