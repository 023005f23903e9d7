// The magnetic write side on both main windows against the simulator: the
// key rule and check boxes of the track boxes, the write mode, character and
// bit writes read back, their results and counters, the refusals that send
// nothing, Clear Data and the bytes Save Data writes.
#include "magnetic_fixture.h"

#include "cards/magnetic_encoding.h"
#include "exchange/helpers.h"
#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_state.h"
#include "magnetic/magnetic_write_panel.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>

#include <cstdlib>

using namespace z60app;
using z60sim::CardPosition;
using z60sim::ReaderModel;
using z60test::Bytes;
using z60test::checkIn;
using z60test::clickIn;
using z60test::command;
using z60test::kFamilies;

namespace {

const QColor kRed(255, 0, 0);
const char* const kQuestion = "Do you really Write the Mag-Card?";
const char* const kDataError = "Error:Please Check The Data Effective";

// The roads a character write takes to the reader: the main window over the
// serial line and over USB (through the library), and the second window.
struct Road {
    const char* name;
    Family family;
    bool usb;  // the main window's "USB" option
};
const Road kRoads[] = {{"RS232MainForm serial", Family::Rs232, false},
                       {"RS232MainForm USB", Family::Rs232, true},
                       {"USBMainForm", Family::Usb, false}};

// A fault on track 2's character write (C 7 7), on the roads it can happen
// on, and what the window then shows beside the track: a refused write the
// reader's code, a lost one nothing.
struct WriteFault {
    const char* armed;
    const char* label;
    bool written;   // the reader wrote the card, but its reply was spoilt
    bool usbRoad;   // also on the main window's USB road
};

// What track t of the card in the reader holds, in characters.
QString stripeTrack(z60test::SimReader& reader, int t) {
    QString text;
    reader.sim.withModel(
        [&](ReaderModel& m) { text = QString::fromStdString(m.state.card.stripe->tracks[size_t(t - 1)]); });
    return text;
}

class WritePanelTest : public z60test::MagneticFixture {
protected:
    MagneticWritePanel& open(Family family, bool connect = true) {
        openWindow(family, connect);
        write = window->findChild<MagneticWritePanel*>();
        EXPECT_TRUE(panel && write);
        clock.delays.clear();
        reader->sim.clearCommandLog();
        return *write;
    }
    // The window on a road of kRoads, connected.
    MagneticWritePanel& open(const Road& road) {
        if (!road.usb) return open(road.family);
        open(road.family, false);
        click("InterfaceOption1");
        click("IROpencom");
        EXPECT_TRUE(window->connected());
        prompter.clear();
        clock.delays.clear();
        reader->sim.clearCommandLog();
        return *write;
    }
    // Runs `check` on a fresh window and card for each fault, on each road it
    // can happen on.
    template <size_t N, class Check>
    void onEachRoad(const WriteFault (&faults)[N], Check check) {
        for (const Road& road : kRoads)
            for (const WriteFault& fault : faults) {
                if (road.usb && !fault.usbRoad) continue;
                SCOPED_TRACE(std::string(road.name) + ": " + fault.armed);
                auto& w = open(road);
                reader->sim.clearFaults();
                placeDemoCard();
                check(w, fault);
                reader->sim.clearFaults();
            }
    }
    std::vector<Bytes> sent() { return reader->sim.commandLog(); }
    // Arms the simulator's faults, several joined by "; ".
    void arm(const QString& faults) {
        for (const QString& f : faults.split(QStringLiteral("; "))) reader->sim.control(f.toStdString());
    }
    // Clicks "Mag-Track Read" and lets the display timer tick.
    void readBack() {
        reader->sim.clearCommandLog();
        panel->readButton()->click();
        waitForDisplay();
    }
    QString ret(int t) { return write->returnLabel(t)->text(); }
    QString stat(int index) { return panel->errorNumLabel(index)->text(); }
    QColor colour(int t) { return panel->trackBox(t)->palette().color(QPalette::Text); }
    // Count, ErrorCount and ErrorRate of a track.
    QStringList stats(int t) { return {stat(3 * t - 3), stat(3 * t - 2), stat(3 * t - 1)}; }

    z60test::FakeFileChooser chooser;
    MagneticWritePanel* write = nullptr;
};

} // namespace

TEST_F(WritePanelTest, WriteModeFrameSendsTheChosenModeOnBothWindows) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = open(f);
        EXPECT_EQ(w.writeModeFrame()->title(), usb ? "写磁卡模式设置" : "Setting Write Mode");
        EXPECT_EQ(window->frame(11), w.writeModeFrame());
        EXPECT_EQ(w.writeModeButton()->text(), usb ? "写磁卡模式" : "Write Mode");
        EXPECT_TRUE(w.writeModeOption(0)->isChecked());
        const char modes[] = {'0', '1', '2'};
        const z60sim::WriteMode kept[] = {z60sim::WriteMode::LowCo, z60sim::WriteMode::HighCo,
                                          z60sim::WriteMode::Automatic};
        for (int i : {1, 2, 0}) {
            EXPECT_EQ(w.writeModeOption(i)->text(), QStringList({"Low-Co", "High-Co", "Automatic"})[i]);
            w.writeModeOption(i)->click();
            reader->sim.clearCommandLog();
            prompter.clear();
            w.writeModeButton()->click();
            EXPECT_EQ(sent(), std::vector<Bytes>{command('7', '0', {modes[i], '0'})}) << i;
            model([&](ReaderModel& m) { EXPECT_EQ(m.state.writer.mode, kept[i]); });
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.last().text, usb ? "写磁卡模式成功" : "Success");
            EXPECT_EQ(prompter.last().title, usb ? "写磁卡模式" : "OK");
            EXPECT_EQ(prompter.last().icon, Icon::Information);
        }
        if (!usb) {
            EXPECT_TRUE(window->recordText().endsWith("=\r\n\r\n"));  // CR LF after the exchange's lines
        }
    }
}

TEST_F(WritePanelTest, KeyRuleOfTheTrackBoxes) {
    for (Family f : kFamilies) {
        open(f, false);
        TrackTextBox* t1 = panel->trackBox(1);
        TrackTextBox* t2 = panel->trackBox(2);
        EXPECT_TRUE(t1->tabChangesFocus());
        QTest::keyClicks(t1, "ab% ^`{}~_1");
        EXPECT_EQ(t1->text(), "AB% ^_1");
        QTest::keyClicks(t2, "1;=?a -7<>:");
        EXPECT_EQ(t2->text(), "1;=?7<>:");
        for (auto key : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(t2, key);
        EXPECT_EQ(t2->text(), "1;=?7<>:");
        EXPECT_TRUE(prompter.boxes.empty());

        // Every key under the limit brings the font back to 12 points, a dropped one too.
        t2->setFontSize(9);
        QTest::keyClick(t2, Qt::Key_A);
        EXPECT_EQ(t2->fontSize(), 12);
    }
}

TEST_F(WritePanelTest, OverLongBoxesShowTheirMessageAndAreCut) {
    const struct {
        int track;
        bool bin;
        int length;  // of the text a read left in the box
        int limit;
        const char* rs232;
        const char* usb;
    } cases[] = {
        {1, false, 76, 76, "Length of Track 1's data over the max 79 characters (76+3 control characters)",
         "一轨数据长度超过了其最大字符数79(76+3个控制字符)"},
        {1, false, 100, 76, "Length of Track 1's data over the max 79 characters (76+3 control characters)",
         "一轨数据长度超过了其最大字符数79(76+3个控制字符)"},
        {2, true, 200, 148, "Length of Track 2's data over the max 148 characters(BIN code)",
         "二轨数据长度超过了其最大二进制数148"},
        {2, false, 200, 37, "Length of Track 2's data over the max 40 characters(37+3 control characters)",
         "二轨数据长度超过了其最大字符数40(37+3个控制字符)"},
        {3, true, 416, 416, "Length of Track 3's data over the max 416 characters(BIN code)",
         "三轨数据长度超过了其最二进制数416"},
    };
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        open(f, false);
        for (const auto& c : cases) {
            (c.bin ? panel->binOption() : panel->asciiOption())->click();
            TrackTextBox* b = panel->trackBox(c.track);
            const QString text = QString(c.length, QLatin1Char('1'));
            b->setText(text);  // a read's text passes as it stands
            b->setFontSize(9);
            prompter.clear();
            QTest::keyClick(b, Qt::Key_Backspace);
            ASSERT_EQ(prompter.boxes.size(), 1u) << c.track;
            EXPECT_EQ(prompter.last().text, QString::fromUtf8(usb ? c.usb : c.rs232));
            EXPECT_EQ(prompter.last().title, usb ? "警告" : "Caution");
            EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
            EXPECT_EQ(b->text(), text.left(c.limit));
            EXPECT_EQ(b->fontSize(), 9);  // the over-long key leaves the font alone
        }
        // One character below the limit takes one more.
        panel->asciiOption()->click();
        panel->trackBox(1)->setText(QString(75, QLatin1Char('A')));
        panel->trackBox(1)->moveCursor(QTextCursor::End);
        prompter.clear();
        QTest::keyClicks(panel->trackBox(1), "b");
        EXPECT_EQ(panel->trackBox(1)->text(), QString(75, QLatin1Char('A')) + "B");
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

TEST_F(WritePanelTest, CheckBoxesEnableTheirBoxesAndColourThemOnTheSecondWindow) {
    for (Family f : kFamilies) {
        open(f, false);
        TrackTextBox* b = panel->trackBox(2);
        const QColor loaded = b->palette().color(QPalette::Active, QPalette::Base);
        // The colour the box shows, in its state's colour group; the first window keeps its palette.
        auto background = [&] { return b->palette().color(f == Family::Usb ? QPalette::Current : QPalette::Active,
                                                          QPalette::Base); };
        b->setText("123");
        QTest::mouseClick(panel->trackCheck(2), Qt::LeftButton);
        EXPECT_FALSE(panel->trackCheck(2)->isChecked());
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->text(), "123");
        EXPECT_EQ(background(), f == Family::Usb ? QColor(0xD4, 0xD0, 0xC8) : loaded);
        QTest::mouseClick(panel->trackCheck(2), Qt::LeftButton);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(background(), f == Family::Usb ? QColor(0xFF, 0xFF, 0xFF) : loaded);
        EXPECT_TRUE(panel->trackBox(1)->isEnabled());
    }
}

TEST_F(WritePanelTest, CharacterWritesReadBackAndCountTheirResults) {
    for (Family f : kFamilies) {
        auto& w = open(f);
        EXPECT_EQ(w.writeButton()->text(), f == Family::Usb ? "写磁卡" : "Mag-Track Write");
        QTest::keyClicks(panel->trackBox(1), "b1234^name/x");
        fillTracks(box(1), "4321", "99887766");
        w.writeButton()->click();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, "Do you really Write the Mag-Card?");
        EXPECT_EQ(prompter.last().title, "Prompt");
        EXPECT_EQ(prompter.last().icon, Icon::None);
        EXPECT_EQ(prompter.last().buttons, Buttons::YesNoNoDefault);
        EXPECT_EQ(sent(), (std::vector<Bytes>{command('7', '6', "B1234^NAME/X"), command('7', '7', "4321"),
                                              command('7', '8', "99887766"), command('7', '9')}));
        EXPECT_EQ(clock.delays, (std::vector<int>{100, 100, 100}));
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(ret(t), "00");
            EXPECT_EQ(stats(t), (QStringList{"1", "0", "0.00"}));
        }
        readBack();
        EXPECT_EQ(sent(), std::vector<Bytes>{command('V', '7')});
        EXPECT_EQ(box(1), "B1234^NAME/X");
        EXPECT_EQ(box(2), "4321");
        EXPECT_EQ(box(3), "99887766");

        // A read emptied the statistics of the writes; a write after it does the same.
        // Track 2 fails the next write, track 3 is not written: 'N' and 'X'.
        fillTracks("A", "12", "3");
        tick(true, true, false);
        model([](ReaderModel& m) {
            m.state.card.stripe->injectedWriteErrors[1] = "23";
            m.state.card.stripe->injectedWritesLeft[1] = 1;
        });
        for (int i = 0; i < 3; ++i) w.writeButton()->click();
        EXPECT_EQ(ret(1), "00");
        EXPECT_EQ(ret(2), "00");
        EXPECT_EQ(ret(3), "00");
        EXPECT_EQ(stats(1), (QStringList{"3", "0", "0.00"}));
        EXPECT_EQ(stats(2), (QStringList{"3", "1", "33.33"}));
        EXPECT_EQ(stats(3), (QStringList{"3", "0", "0.00"}));  // 'X' counts without an error
        EXPECT_NE(colour(2), kRed);  // the last write of track 2 went through

        model([](ReaderModel& m) { m.state.card.stripe->injectedWriteErrors[1] = "23"; });
        w.writeButton()->click();
        EXPECT_EQ(ret(2), "23");
        EXPECT_EQ(colour(2), kRed);
        EXPECT_NE(colour(1), kRed);
        EXPECT_EQ(stats(2), (QStringList{"4", "2", "50.00"}));
        model([](ReaderModel& m) { m.state.card.stripe->injectedWriteErrors[1].clear(); });
    }
}

// A character write the reader did not acknowledge with 'P' is a failed
// write, whatever the write result query says of that track afterwards: its
// 'X' ("not written") would count as no error. The tracks beside it stay
// successes. A reply spoilt on its way back cannot be told from a write that
// never arrived, so it fails too, although the reader wrote the card. (The
// library's USB framing has no NAK and no CRC; a silent reader there is a
// lost reader, in the next test.)
TEST_F(WritePanelTest, ACharacterWriteTheReaderDidNotAcknowledgeFails) {
    const WriteFault faults[] = {
        {"negative 40 on 77", "40", false, true}, {"negative 22 on 77", "22", false, true},
        {"negative 01 on 77", "01", false, true}, {"fault nonpn on 77", "", true, true},
        {"fault silence on 77", "", false, false}, {"fault nak on 77", "", false, false},
        {"fault badcrc on 77", "", true, false},
        // A refusal that ends before its status characters has no code to show.
        {"negative 40 on 77; fault nostatus on 77", "", false, true}};
    onEachRoad(faults, [&](MagneticWritePanel& w, const WriteFault& fault) {
        const QString oldTrack2 = stripeTrack(*reader, 2);
        fillTracks("ABC", "1234", "5678");
        tick(true, true, true);
        arm(fault.armed);
        w.writeButton()->click();
        EXPECT_EQ(sent(), (std::vector<Bytes>{command('7', '6', "ABC"), command('7', '7', "1234"),
                                              command('7', '8', "5678"), command('7', '9')}));
        EXPECT_EQ(ret(1), "00");
        EXPECT_EQ(ret(2), fault.label);
        EXPECT_EQ(ret(3), "00");
        EXPECT_EQ(colour(2), kRed);
        EXPECT_NE(colour(1), kRed);
        EXPECT_NE(colour(3), kRed);
        EXPECT_EQ(stats(1), (QStringList{"1", "0", "0.00"}));
        EXPECT_EQ(stats(2), (QStringList{"1", "1", "100.00"}));
        EXPECT_EQ(stats(3), (QStringList{"1", "0", "0.00"}));

        readBack();
        EXPECT_EQ(box(1), "ABC");
        EXPECT_EQ(box(2), fault.written ? QString("1234") : oldTrack2);
        EXPECT_EQ(box(3), "5678");
    });
}

// The reader's result for a track stays as it was until it writes the track
// again, and it starts a new report only with a write it carries out. A
// later write that it refused or never got must not be shown as the old
// success of that track, nor show or count again the old results of the
// tracks it was not asked to write. On the main window's USB road a silent
// reader is lost: the query is not sent.
TEST_F(WritePanelTest, AFailedWriteShowsNoneOfTheReadersOldReport) {
    const WriteFault faults[] = {{"negative 40 on 77", "40", false, true},
                                 {"fault silence on 77", "", false, true},
                                 {"fault nak on 77", "", false, false}};
    onEachRoad(faults, [&](MagneticWritePanel& w, const WriteFault& fault) {
        // Track 1 refused, track 2 written: the reader reports N40, P00 and X00.
        tick(true, true, false);
        fillTracks("ABC", "1111", "");
        reader->sim.control("writeerror 1 40 1");
        w.writeButton()->click();
        EXPECT_EQ(ret(1), "40");
        EXPECT_EQ(ret(2), "00");
        EXPECT_EQ(stats(1), (QStringList{"1", "1", "100.00"}));
        EXPECT_EQ(stats(2), (QStringList{"1", "0", "0.00"}));
        EXPECT_EQ(stats(3), (QStringList{"1", "0", "0.00"}));

        tick(false, true, false);
        panel->trackBox(2)->setText("2222");
        reader->sim.control(fault.armed);
        w.writeButton()->click();
        EXPECT_EQ(ret(1), "");
        EXPECT_EQ(ret(2), fault.label);
        EXPECT_EQ(ret(3), "");
        EXPECT_EQ(colour(2), kRed);
        EXPECT_EQ(stats(1), (QStringList{"1", "1", "100.00"}));
        EXPECT_EQ(stats(2), (QStringList{"2", "1", "50.00"}));
        EXPECT_EQ(stats(3), (QStringList{"1", "0", "0.00"}));
        EXPECT_EQ(stripeTrack(*reader, 2), "1111");

        // No track ticked: nothing is written, and nothing of the old report is shown or counted.
        tick(false, false, false);
        w.writeButton()->click();
        for (int t = 1; t <= 3; ++t) EXPECT_EQ(ret(t), "") << t;
        EXPECT_EQ(stats(1), (QStringList{"1", "1", "100.00"}));
        EXPECT_EQ(stats(2), (QStringList{"2", "1", "50.00"}));
        EXPECT_EQ(stats(3), (QStringList{"1", "0", "0.00"}));
    });
}

TEST_F(WritePanelTest, BitWritesShowTheirStatusAndReadBackAsBits) {
    for (Family f : kFamilies) {
        auto& w = open(f);
        panel->binOption()->click();
        const QString bits1 = QString::fromStdString(*z60sim::encodeTrackBits(1, "BIT WRITE"));
        fillTracks(bits1, "101", "1");
        w.writeButton()->click();
        const std::string hex1 = BinaryToHex(bits1).toStdString();
        EXPECT_EQ(sent(), (std::vector<Bytes>{command('7', 'Q', hex1), command('7', 'R', "A"),
                                              command('7', 'S', "8")}));
        EXPECT_EQ(clock.delays, (std::vector<int>{100, 100}));
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(ret(t), "02") << t;  // ST1 '0', ST0 the card inside
            EXPECT_EQ(stats(t), (QStringList{"0", "0", "0"}));  // no query, nothing counted
        }
        // The bits come back as written, padded to whole digits; the character read decodes them.
        readBack();
        EXPECT_EQ(box(1), HexToBinary(QString::fromStdString(hex1)));
        EXPECT_EQ(box(2), "1010");
        panel->asciiOption()->click();
        tick(true, false, false);
        readBack();
        EXPECT_EQ(box(1), "BIT WRITE");

        // A refused write shows its code in the label, with no box.
        model([](ReaderModel& m) { m.state.card.stripe->coercivity = z60sim::Coercivity::High; });
        panel->binOption()->click();
        fillTracks(bits1, "", "");
        prompter.clear();
        w.writeButton()->click();
        EXPECT_EQ(ret(1), "22");
        EXPECT_EQ(ret(2), "");
        EXPECT_EQ(prompter.boxes.size(), 1u);  // the question only
        model([](ReaderModel& m) { m.state.card.stripe->coercivity = z60sim::Coercivity::Low; });

        // A reply that ends before its status characters leaves the label empty.
        for (const char* armed : {"fault nostatus on 7Q", "negative 40 on 7Q; fault nostatus on 7Q"}) {
            arm(armed);
            w.writeButton()->click();
            EXPECT_EQ(sent().back(), command('7', 'Q', hex1)) << armed;
            EXPECT_EQ(ret(1), "") << armed;
        }
        tick(true, true, true);
    }
}

TEST_F(WritePanelTest, RefusedWritesSendNothing) {
    const struct {
        const char* what;
        bool connected;
        bool bin;
        QString t1, t2, t3;
        Answer answer;
        std::vector<std::pair<const char*, const char*>> boxes;  // text and title shown, in order
    } cases[] = {
        {"answer No", true, false, "A", "1", "2", Answer::No, {{kQuestion, "Prompt"}}},
        {"empty boxes 1 and 3", true, false, "", "1", "", Answer::Yes, {{"Please input the data", "Caution"}}},
        {"bit checks before any write", true, true, "101", "1021", "1", Answer::Yes,
         {{kQuestion, "Prompt"}, {"Data written in Track 2  not valid", "Caution"}}},
        {"1009 bits in track 1", true, true, QString(1009, QLatin1Char('1')), "1", "1", Answer::Yes,
         {{kQuestion, "Prompt"}, {kDataError, "Caution"}}},
        {"a character above 7Fh", true, false, "AÉ", "1", "2", Answer::Yes,
         {{kQuestion, "Prompt"}, {kDataError, "Caution"}}},
        {"no connection", false, false, "A", "1", "2", Answer::Yes, {{"Comm. Port Setup First", "Caution"}}},
    };
    for (const auto& c : cases) {
        auto& w = open(Family::Rs232);
        if (c.bin) panel->binOption()->click();
        // A read left statistics, a result label and some record behind.
        model([](ReaderModel& m) { m.state.card.stripe->tracks = {"A", "1", "2"}; });
        readBack();
        EXPECT_EQ(stat(0), "1");
        if (!c.connected) clickIn(window.get(), "IRCLOSECOM");
        w.returnLabel(2)->setText("xx");
        reader->sim.clearCommandLog();
        prompter.clear();
        prompter.answers = {c.answer};
        fillTracks(c.t1, c.t2, c.t3);
        w.writeButton()->click();
        EXPECT_TRUE(sent().empty()) << c.what;
        ASSERT_EQ(prompter.boxes.size(), c.boxes.size()) << c.what;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(prompter.boxes[i].text, QString::fromUtf8(c.boxes[i].first)) << c.what;
            EXPECT_EQ(prompter.boxes[i].title, QString::fromUtf8(c.boxes[i].second)) << c.what;
        }
        EXPECT_EQ(stat(0), "0") << c.what;   // the statistics now hold writes
        EXPECT_EQ(ret(2), "") << c.what;
        EXPECT_EQ(magneticState().LastMagOpWrite, -1);
        EXPECT_EQ(magneticState().LastMagOpRead, 0);
        if (c.answer == Answer::No) {
            EXPECT_EQ(window->recordText(), "") << c.what;
        }
    }
}

TEST_F(WritePanelTest, TooLongATrackEndsTheSequenceWithoutTheQuery) {
    for (Family f : kFamilies) {
        auto& w = open(f);
        fillTracks("WRITTEN", QString(253, QLatin1Char('1')), "3");   // pasted: the key rule never saw it
        auto* record = window->findChild<QPlainTextEdit*>(QStringLiteral("SDTDText"));
        if (record) {   // kept, with the caret at its start
            checkIn(window.get(), "CheckRecord");
            record->setPlainText(QStringLiteral("earlier lines"));
            record->moveCursor(QTextCursor::Start);
        }
        w.writeButton()->click();
        EXPECT_EQ(sent(), std::vector<Bytes>{command('7', '6', "WRITTEN")});
        ASSERT_EQ(prompter.boxes.size(), 2u);
        EXPECT_EQ(prompter.last().text, "Error:Please Check The Data Effective");
        EXPECT_EQ(prompter.last().title, "Caution");
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
        EXPECT_EQ(stats(1), (QStringList{"0", "0", "0"}));
        if (f == Family::Rs232) {
            EXPECT_TRUE(window->recordText().endsWith("=\r\n\r\n\r\n"));
            EXPECT_TRUE(window->recordText().startsWith("earlier lines"));
            EXPECT_TRUE(record->textCursor().atEnd());
        }
        model([](ReaderModel& m) { EXPECT_EQ(m.state.card.stripe->tracks[0], "WRITTEN"); });
    }
}

TEST_F(WritePanelTest, WriteResultLabelsColoursAndCounts) {
    auto body = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const struct {
        std::string reply;
        QStringList labels;
        QList<bool> red;
        QStringList counts;   // Count/ErrorCount per track
    } cases[] = {
        {"P7902P00~N23~X00", {"00", "23", "00"}, {false, true, false}, {"1/0", "1/1", "1/0"}},
        {"P7902N21~N22~P00", {"21", "22", "00"}, {true, true, false}, {"1/1", "1/1", "1/0"}},
        {"P7902", {"", "", ""}, {false, false, false}, {"0/0", "0/0", "0/0"}},      // length 7
        {"N7902P01", {"01", "", ""}, {false, false, false}, {"1/0", "0/0", "0/0"}},  // no '~': no section 2, 3
        {"P7902P00~N2", {"00", "2", ""}, {false, true, false}, {"1/0", "1/1", "0/0"}},
        {"P7902Z00~P00~X00", {"00", "00", "00"}, {false, false, false}, {"0/0", "1/0", "1/0"}},
    };
    for (Family f : kFamilies) {
        auto& w = open(f, false);
        for (const auto& c : cases) {
            panel->statistics().reset();
            w.resetTrackColours();
            w.clearReturnLabels();
            const Bytes b = body(c.reply);
            w.showWriteResult(decodeWriteResult(b, int(b.size()) + 2));
            for (int t = 1; t <= 3; ++t) {
                EXPECT_EQ(ret(t), c.labels[t - 1]) << c.reply << " " << t;
                EXPECT_EQ(colour(t) == kRed, c.red[t - 1]) << c.reply << " " << t;
                EXPECT_EQ(stat(3 * t - 3) + "/" + stat(3 * t - 2), c.counts[t - 1]) << c.reply << " " << t;
            }
        }
        EXPECT_EQ(stat(2), "0");
        EXPECT_EQ(stat(5), "0.00");
    }
}

TEST_F(WritePanelTest, ClearDataEmptiesTheBoxesAndCounters) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        auto& w = open(f);
        EXPECT_EQ(w.clearDataButton()->text(), usb ? "清除显示" : "Clear Data");
        EXPECT_EQ(w.saveDataButton()->text(), usb ? "保存显示" : "Save Data");
        model([](ReaderModel& m) { m.state.card.stripe->injectedErrors[1] = "26"; });
        readBack();
        ASSERT_NE(stat(4), "0");
        panel->trackCheck(3)->setChecked(false);
        w.returnLabel(1)->setText("00");
        w.clearDataButton()->click();
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(box(t), "");
            EXPECT_EQ(panel->lengthLabel(t)->text(), usb ? "0位" : "0bit");
            for (int k = 0; k < 6; ++k) EXPECT_EQ(panel->kindLabel(10 * t + k)->text(), "0");
        }
        for (int i = 0; i < 9; ++i) EXPECT_EQ(stat(i), "0");
        EXPECT_FALSE(panel->trackBox(3)->isEnabled());
        EXPECT_EQ(ret(1), "00");
        EXPECT_EQ(sent().size(), 1u);  // the read only
        model([](ReaderModel& m) { m.state.card.stripe->injectedErrors[1].clear(); });
    }
}

TEST_F(WritePanelTest, SaveDataWritesTheThreeTrimmedTracks) {
    EXPECT_EQ(savedTrackData({"", "", ""}), "Track1=\r\nTrack2=\r\nTrack3=");
    for (Family f : kFamilies) {
        auto& w = open(f, false);
        const QString path = folder.filePath(QStringLiteral("tracks%1.TXT").arg(int(f)));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(200, 'x'));
        }
        fillTracks("  A B  ", "\t12 ", "LINE1\r\nLINE2 ");
        panel->trackCheck(2)->setChecked(false);   // saved all the same
        chooser.answers = {path};
        w.saveDataButton()->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("Track1=A B\r\nTrack2=\t12\r\nTrack3=LINE1\r\nLINE2"));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().title, "Save As...");
        EXPECT_TRUE(prompter.last().text.startsWith("File Name is tracks"));

        // Cancel: nothing written, nothing shown.
        prompter.clear();
        chooser.answers = {QString()};
        w.saveDataButton()->click();
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

TEST_F(WritePanelTest, NoTrackTickedStillWaitsAndCharacterModeStillQueries) {
    for (bool bin : {false, true}) {
        auto& w = open(Family::Usb);
        if (bin) panel->binOption()->click();
        tick(false, false, false);
        w.writeButton()->click();
        EXPECT_EQ(sent(), bin ? std::vector<Bytes>{} : std::vector<Bytes>{command('7', '9')});
        EXPECT_EQ(clock.delays, (bin ? std::vector<int>{100, 100} : std::vector<int>{100, 100, 100}));
        // Nothing was written: the query's report is an old one, and nothing of it is shown or counted.
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(ret(t), "");
            EXPECT_EQ(stats(t), (QStringList{"0", "0", "0"}));
        }
    }
}

TEST_F(WritePanelTest, WriteResultColourShowsInTheBoxText) {
    // What the operator sees of a box's text: strong red pixels, and pixels of the
    // window-text colour, in the window as last painted on the screen. (The box's
    // own grab() would paint it afresh and show a colour it never repainted.)
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    auto pixels = [&](int t) {
        QTest::qWait(20);   // the paints the last change asked for
        const QWidget* view = panel->trackBox(t)->viewport();
        const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
        const qreal dpr = screen.devicePixelRatio();
        const QRect area(view->mapTo(window.get(), QPoint(0, 0)) * dpr, view->size() * dpr);
        const QImage shot = screen.copy(area);
        int red = 0, plain = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (px.red() > 200 && px.green() < 70 && px.blue() < 70) ++red;
                if (std::abs(px.red() - windowText.red()) < 40 && std::abs(px.green() - windowText.green()) < 40 &&
                    std::abs(px.blue() - windowText.blue()) < 40)
                    ++plain;
            }
        return std::pair{red, plain};
    };
    auto failNextWriteOf = [&](int t) {
        model([t](ReaderModel& m) {
            m.state.card.stripe->injectedWriteErrors[size_t(t - 1)] = "23";
            m.state.card.stripe->injectedWritesLeft[size_t(t - 1)] = 1;
        });
    };
    for (Family f : kFamilies) {
        SCOPED_TRACE(int(f));
        auto& w = open(f);
        placeDemoCard();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        fillTracks("ABC", "1234", "5678");
        tick(true, true, true);

        failNextWriteOf(2);
        w.writeButton()->click();
        EXPECT_EQ(ret(2), "23");
        EXPECT_GT(pixels(2).first, 10);   // 'N': red text
        EXPECT_EQ(pixels(1).first, 0);
        EXPECT_GT(pixels(1).second, 10);

        w.writeButton()->click();         // 'P': the window-text colour again
        EXPECT_EQ(ret(2), "00");
        EXPECT_EQ(pixels(2).first, 0);
        EXPECT_GT(pixels(2).second, 10);

        // The WRITE start of the auto test resets the colours before its question.
        failNextWriteOf(3);
        w.writeButton()->click();
        EXPECT_GT(pixels(3).first, 10);
        auto* test = window->findChild<MagneticAutoTest*>();
        ASSERT_NE(test, nullptr);
        prompter.answers = {Answer::No};
        test->writeButton()->click();
        EXPECT_FALSE(test->running());
        EXPECT_EQ(pixels(3).first, 0);
        EXPECT_GT(pixels(3).second, 10);

        // A failing track turns red during a write run (STOP sets it back).
        failNextWriteOf(1);
        test->countBox()->setText("5");
        test->writeButton()->click();
        ASSERT_TRUE(test->running());
        for (int i = 0; i < 20000 && test->running() && ret(1) != "23"; ++i) clock.advance(1);
        EXPECT_EQ(ret(1), "23");
        EXPECT_GT(pixels(1).first, 10);
        EXPECT_EQ(pixels(2).first, 0);
        test->stopButton()->click();
        EXPECT_EQ(pixels(1).first, 0);
        window->hide();
    }
}
