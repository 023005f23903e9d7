// The command-line window through the main windows: its controls and load
// state, the openers and their gates, runs of Start, Resume and Step on each
// road to the simulated reader, Stop, Cancel and Return between lines, the
// refusals, the list caps and the script files.
#include "command_line_fixture.h"

#include "layout_check.h"
#include "tab_order_check.h"
#include "script/script_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTabWidget>
#include <QGlyphRun>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <array>
#include <thread>

using namespace z60test;
using z60app::appState;
using z60app::scriptState;
using z60app::Buttons;
using z60app::CommandLineWindow;
using z60app::Family;
using z60app::Icon;

namespace {

const QString kDataError = QStringLiteral("Error:Please Check The Data Effective");

void expectBox(const ShownBox& b, const QString& text, const QString& title, Icon icon,
               Buttons buttons = Buttons::Ok, const std::string& where = {}) {
    EXPECT_EQ(b.text, text) << where;
    EXPECT_EQ(b.title, title) << where;
    EXPECT_EQ(b.icon, icon) << where;
    EXPECT_EQ(b.buttons, buttons) << where;
}

// The Command headers of the trace list: one per line sent.
int commandBlocks(const CommandLineWindow& w) {
    int n = 0;
    for (const QString& l : w.backLines())
        if (l.contains(QStringLiteral(" Command "))) ++n;
    return n;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Records the captions and filters of the file dialogs as well.
class RecordingChooser : public FakeFileChooser {
public:
    QString openFileName(const QString& caption, const QString& start, const QString& filter) override {
        captions << caption;
        filters << filter;
        return FakeFileChooser::openFileName(caption, start, filter);
    }
    QStringList captions, filters;
};

} // namespace

// ---------------------------------------------------------------- the window

TEST_F(CommandLineFixture, ControlsAndLoadStateOnBothWindows) {
    const struct {
        Road road;
        const char* name;
        QSize size;
        QStringList pages;
        QStringList captions;   // Start, Setp, Resume, Stop, Cancel, IC, SAM, SAVE, LOAD, Clear Data, Clear, Save, Return
        const char* frame;
        const char* title;
    } cases[] = {
        {Road::Serial, "RS232CMDExuteForm", QSize(805, 689), {"COMMAND", "MONITOR"},
         {"Start", "Setp", "Resume", "Stop", "Cancel", "ICCardTransmit", "SAMCardTransmit", "SAVE", "LOAD",
          "Clear Data", "Clear", "Save", "Return"},
         "Repeat Counter", "FORM OF COMMAND LINE"},
        {Road::OwnHid, "USBCMDExuteForm", QSize(806, 688), {"命令行", "通讯监视器"},
         {"循环执行", "单步执行", "继续", "停止", "取消", "传递IC卡命令", "传递SAM卡命令", "保存命令到文件",
          "导入命令文件", "清除记录", "清除记录", "保存到文件", "返回"},
         "重复次数", "命令行窗口"},
    };
    const char* names[] = {"CmdExBtn",       "CmdStepBtn",     "CmdResumeBtn",        "CmdStopBtn",
                           "CmdCANCLEBtn",   "CmdICBtn",       "CmdSAMBtn",           "SaveCmdStrText",
                           "ImportCmdStrText", "ClearCmdStrBackText", "ClearSDTDText", "SaveSDTDText",
                           "EXITGRM"};
    for (const auto& c : cases) {
        const std::string where = roadName(c.road);
        openMain(c.road);
        scriptState().ScriptLineIndex = 2;
        scriptState().ScriptStepCounter = 1;
        const int16_t connectedBefore = appState().IsConnected;
        withCommandLine([&](CommandLineWindow& w) {
            EXPECT_EQ(w.objectName(), c.name);
            EXPECT_EQ(w.windowTitle(), c.title);
            EXPECT_EQ(w.size(), c.size) << where;
            EXPECT_EQ(w.minimumSize(), c.size) << where;
            EXPECT_EQ(w.maximumSize(), c.size) << where;
            ASSERT_EQ(w.tabs()->count(), 2);
            EXPECT_EQ(w.tabs()->tabText(0), c.pages[0]);
            EXPECT_EQ(w.tabs()->tabText(1), c.pages[1]);
            EXPECT_EQ(w.tabs()->currentIndex(), 0);
            for (size_t i = 0; i < std::size(names); ++i)
                if (auto* b = childOf<QPushButton>(&w, names[i])) {
                    EXPECT_EQ(b->text(), c.captions[qsizetype(i)]) << names[i];
                }
            EXPECT_EQ(childOf<QGroupBox>(&w, "ICframeComm_9")->title(), c.frame);
            // Load state; IC and SAM never work; Return and the files always do.
            EXPECT_EQ(buttons(w), kLoaded) << where;
            EXPECT_FALSE(childOf<QPushButton>(&w, "CmdICBtn")->isEnabled());
            EXPECT_FALSE(childOf<QPushButton>(&w, "CmdSAMBtn")->isEnabled());
            EXPECT_EQ(w.scriptText(), "C0432400300001\r\n");
            EXPECT_TRUE(w.scriptBox()->isEnabled());
            EXPECT_EQ(w.repeatBox()->text(), "1");
            EXPECT_EQ(w.passesLabel()->text(), "0");
            EXPECT_TRUE(w.passesLabel()->alignment() & Qt::AlignRight);
            EXPECT_EQ(w.backList()->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
            EXPECT_EQ(w.run().runMode(), -1);
            // The kept run state is left alone, and so is the connection flag.
            EXPECT_EQ(scriptState().ScriptLineIndex, 2);
            EXPECT_EQ(scriptState().ScriptStepCounter, 1);
            EXPECT_EQ(appState().IsConnected, connectedBefore);
            // Pages: the script side on page 0, the monitor on page 1.
            QWidget* page0 = w.tabs()->widget(0);
            QWidget* page1 = w.tabs()->widget(1);
            for (QWidget* x : std::initializer_list<QWidget*>{w.scriptBox(), w.repeatBox(), w.passesLabel(),
                                                              w.backList(), w.clearDataButton()})
                EXPECT_TRUE(page0->isAncestorOf(x)) << x->objectName().toStdString();
            EXPECT_TRUE(page1->isAncestorOf(w.monitorList()));
            EXPECT_FALSE(w.tabs()->isAncestorOf(w.returnButton()));
            for (const char* hidden : {"Label2", "Label3", "Label6", "Label7", "Label8"})
                EXPECT_TRUE(childOf<QLabel>(page0, hidden)->isHidden()) << hidden;
            for (const char* hidden : {"txtBytesSended", "txtBytesReceived"})
                EXPECT_TRUE(childOf<QLineEdit>(page0, hidden)->isHidden()) << hidden;
            auto* keep = w.findChild<QCheckBox*>(QStringLiteral("CheckRecord"));
            if (c.road == Road::OwnHid) {
                ASSERT_NE(keep, nullptr);
                EXPECT_EQ(keep->text(), "保留记录");
                EXPECT_FALSE(keep->isEnabled());
                EXPECT_TRUE(page1->isAncestorOf(keep));
                ASSERT_NE(w.readerLabel(), nullptr);
                EXPECT_TRUE(page1->isAncestorOf(w.readerLabel()));
                EXPECT_EQ(w.readerLabel()->text(), "ORV-Z60U连接成功");
            } else {
                EXPECT_EQ(keep, nullptr);
                EXPECT_EQ(w.readerLabel(), nullptr);
            }
            // Every control whole and apart on both pages.
            w.show();
            expectControlsWholeAndApart(&w, where + " page 0");
            w.tabs()->setCurrentIndex(1);
            expectControlsWholeAndApart(&w, where + " page 1");
            // Escape closes nothing; Return does.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &esc);
            EXPECT_TRUE(w.isVisible()) << where;
            w.returnButton()->click();
            EXPECT_FALSE(w.isVisible()) << where;
        });
        EXPECT_TRUE(prompter.boxes.empty()) << where;
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(CommandLineFixture, OpenersAndTheirGates) {
    // RS232MainForm without a connection: its gate, no window.
    openMain(Road::Serial, false);
    auto* opener = child<QPushButton>("OpenCmdForm");
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->text(), "Command");
    EXPECT_EQ(opener->parentWidget(), window->frame(7));
    withCommandLine({});
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    expectBox(prompter.last(), "Comm. Port Setup First", "Caution", Icon::Exclamation);
    // The magnetic auto test's lock reaches the opener through its frame.
    window->CloseButtnFun();
    EXPECT_FALSE(opener->isEnabled());
    window->OpenButtnFun();
    EXPECT_TRUE(opener->isEnabled());

    // USBMainForm looks for its reader at every opening: not connected
    // before, it finds the simulated reader and opens.
    openMain(Road::OwnHid, false);
    opener = child<QPushButton>("OpenCmdForm");
    EXPECT_EQ(opener->text(), "命令行窗口");
    EXPECT_EQ(opener->parentWidget(), window->frame(7));
    withCommandLine({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "USBCMDExuteForm");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(appState().HidDeviceFound, -1);
    EXPECT_EQ(child<QLabel>("ReaderLabel")->text(), "ORV-Z60连接成功");

    // Without a reader: the label says so (with the blank), the gate refuses.
    window.reset();
    reader.reset();
    PortEnv env;   // no HID socket
    openMain(Road::OwnHid, false);
    withCommandLine({});
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    expectBox(prompter.last(), "请先连接读写器", "警告", Icon::Exclamation);
    EXPECT_EQ(child<QLabel>("ReaderLabel")->text(), "没有找到 ORV-Z60");
    EXPECT_EQ(appState().HidDeviceFound, 0);
    window.reset();
}

// The highlight of the line being run shows bold and blue while the box is
// disabled.
TEST_F(CommandLineFixture, HighlightVisibleWhileTheBoxIsDisabled) {
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.show();
        w.setScriptText(kThreeLines);
        int grabbed = 0;
        clock.afterTimer = [&] {
            if (grabbed++ != 0) return;
            // After line 0: its highlight stands, the box is disabled.
            EXPECT_FALSE(w.scriptBox()->isEnabled());
            EXPECT_EQ(w.run().highlightedLine(), 0);
            // The line is laid out with the format.
            const QTextBlock block0 = w.scriptBox()->document()->findBlockByNumber(0);
            const QList<QTextLayout::FormatRange> formats = block0.layout()->formats();
            ASSERT_EQ(formats.size(), 1);
            EXPECT_EQ(formats[0].start, 0);
            EXPECT_EQ(formats[0].length, 3);
            EXPECT_EQ(formats[0].format.foreground().color(), QColor(0, 0, 255));
            EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);
            EXPECT_TRUE(w.scriptBox()->document()->findBlockByNumber(1).layout()->formats().isEmpty());
            const QImage shot = w.scriptBox()->viewport()->grab().toImage();
            const QRect line0 = w.scriptBox()->cursorRect(QTextCursor(w.scriptBox()->document()->findBlockByNumber(0)));
            const QRect line1 = w.scriptBox()->cursorRect(QTextCursor(w.scriptBox()->document()->findBlockByNumber(1)));
            const auto bluePixels = [&](const QRect& rowOf) {
                int n = 0;
                const qreal dpr = shot.devicePixelRatio();
                for (int y = int(rowOf.top() * dpr); y <= int(rowOf.bottom() * dpr) && y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x) {
                        const QColor px = shot.pixelColor(x, y);
                        if (px.blue() > 180 && px.red() < 90 && px.green() < 90) ++n;
                    }
                return n;
            };
            EXPECT_GT(bluePixels(line0), 10);
            EXPECT_EQ(bluePixels(line1), 0);
            // Painted bold: the glyphs drawn come from a bold font, the
            // next line's do not.
            const auto weights = [&](int line) {
                QList<int> ws;
                const QTextBlock block = w.scriptBox()->document()->findBlockByNumber(line);
                for (const QGlyphRun& run : block.layout()->glyphRuns(0, int(block.text().size())))
                    ws << run.rawFont().weight();
                return ws;
            };
            EXPECT_EQ(weights(0), QList<int>{QFont::Bold});
            ASSERT_EQ(weights(1).size(), 1);
            EXPECT_LT(weights(1)[0], QFont::Bold);
        };
        clickAndRun(w.startButton());
        EXPECT_GT(grabbed, 0);
        w.returnButton()->click();
    });
}

namespace {

// The main window's exchange, with a look at the program first: `before`
// runs on the window thread as a line's exchange begins, where the program
// then waits for the reader without running window events.
class WatchedContext : public z60app::FormContext {
public:
    explicit WatchedContext(z60app::MainWindow& main) : main_(main) {}
    z60app::Family family() const override { return main_.family(); }
    QWidget* window() const override { return main_.window(); }
    bool connected() const override { return main_.connected(); }
    int exchange(std::vector<uint8_t>& image, z60app::Reply& reply) override {
        if (before) before();
        return main_.exchange(image, reply);
    }
    void clearRecordUnlessKept() override { main_.clearRecordUnlessKept(); }
    void closeRecord() override { main_.closeRecord(); }
    void moveRecordCaretToEnd() override { main_.moveRecordCaretToEnd(); }
    QString recordText() const override { return main_.recordText(); }
    QTextDocument* recordDocument() const override { return main_.recordDocument(); }
    z60app::PanelLock* panelLock() override { return main_.panelLock(); }
    std::function<void()> before;

private:
    z60app::MainWindow& main_;
};

} // namespace

// While a line waits for its reply, the box as last painted on the screen
// shows that line bold and blue, not the line before it. The window's
// events run between lines (the pending paints happen there), as on the
// event loop; none run from the start of a line's exchange to its end.
TEST_F(CommandLineFixture, LineShownAsItWaitsForItsReply) {
    openMain(Road::Serial);
    WatchedContext context(*window);
    CommandLineWindow w(context, window.get(), window.get());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setScriptText(QStringLiteral("C11\r\nC11\r\nC11"));
    QCoreApplication::processEvents();
    clock.afterTimer = [] { QCoreApplication::processEvents(); };

    const auto isBlue = [](const QColor& px) { return px.blue() > 180 && px.red() < 90 && px.green() < 90; };
    // The strong blue pixels of "C11" drawn in blue in the box's font, bold
    // or not: what the painted line is held against to tell its weight.
    const auto drawnBlue = [&](bool bold, qreal dpr, const QColor& ground) {
        QFont font = w.scriptBox()->font();
        font.setBold(bold);
        const QFontMetrics metrics(font);
        QImage image((QSize(metrics.horizontalAdvance(QStringLiteral("C11")), metrics.height()) + QSize(8, 4)) * dpr,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(ground);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(QPointF(2, 2 + metrics.ascent()), QStringLiteral("C11"));
        painter.end();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += isBlue(image.pixelColor(x, y));
        return n;
    };

    // At each exchange: the strong blue pixels of each line of the box as
    // painted, and the counts drawn bold and not bold.
    struct Seen {
        std::array<int, 3> blue{};
        int bold = 0, plain = 0;
    };
    std::vector<Seen> seen;
    context.before = [&] {
        const QWidget* view = w.scriptBox()->viewport();
        const QImage screen = w.screen()->grabWindow(w.winId()).toImage();
        const qreal dpr = screen.devicePixelRatio();
        const QImage shot = screen.copy(QRect(view->mapTo(&w, QPoint(0, 0)) * dpr, view->size() * dpr));
        Seen now;
        for (int k = 0; k < 3; ++k) {
            const QRect row =
                w.scriptBox()->cursorRect(QTextCursor(w.scriptBox()->document()->findBlockByNumber(k)));
            for (int y = int(row.top() * dpr); y <= int(row.bottom() * dpr) && y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) now.blue[size_t(k)] += isBlue(shot.pixelColor(x, y));
        }
        const QColor ground = shot.pixelColor(shot.width() - 1, 0);
        now.bold = drawnBlue(true, dpr, ground);
        now.plain = drawnBlue(false, dpr, ground);
        seen.push_back(now);
    };
    clickAndRun(w.startButton());
    EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kStatus, kStatus}));
    ASSERT_EQ(seen.size(), 3u);
    for (size_t line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const Seen& s = seen[line];
        for (size_t k = 0; k < 3; ++k) {
            if (k != line) {
                EXPECT_EQ(s.blue[k], 0) << "line " << k;
            }
        }
        // The line itself blue, and bold: nearer the bold drawing's count.
        ASSERT_LT(s.plain, s.bold);
        EXPECT_GT(s.blue[line], (s.plain + s.bold) / 2) << "bold " << s.bold << ", not bold " << s.plain;
        EXPECT_LT(s.blue[line], s.bold + (s.bold - s.plain) / 2) << "bold " << s.bold << ", not bold " << s.plain;
    }
    w.returnButton()->click();
    clock.afterTimer = nullptr;
}

// After a Step the next line stands highlighted in the box, which takes
// typing again: the line keeps the highlight over all of its text while it
// is edited, split by a line break or joined again; when lines above it
// come or go, the line the next Step runs has it. Never two lines; LOAD
// removes it.
TEST_F(CommandLineFixture, HighlightFollowsEditsOfItsLine) {
    RecordingChooser chooser;
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.setScriptText(QStringLiteral("C11\r\nC12\r\nC13"));
        clickAndRun(w.stepButton());
        ASSERT_TRUE(w.scriptBox()->isEnabled());
        ASSERT_EQ(w.run().highlightedLine(), 1);

        QPlainTextEdit* box = w.scriptBox();
        QTextDocument* doc = box->document();
        // Per line: its text and whether all of it (and nothing else) shows
        // in strong blue in the box as painted now.
        const auto shown = [&] {
            QCoreApplication::processEvents();
            const QImage shot = box->viewport()->grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            QStringList lines;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QRect row = box->cursorRect(QTextCursor(b));
                int rightmostBlue = -1;
                for (int y = int(row.top() * dpr); y <= int(row.bottom() * dpr) && y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x) {
                        const QColor px = shot.pixelColor(x, y);
                        if (px.blue() > 180 && px.red() < 90 && px.green() < 90) rightmostBlue = std::max(rightmostBlue, x);
                    }
                QTextCursor lastChar(b);
                lastChar.movePosition(QTextCursor::EndOfBlock);
                lastChar.movePosition(QTextCursor::PreviousCharacter);
                const bool whole = rightmostBlue >= 0 && rightmostBlue >= int(box->cursorRect(lastChar).left() * dpr);
                lines << b.text() + (whole ? QStringLiteral(" [blue]") : rightmostBlue >= 0 ? QStringLiteral(" [part]") : QString());
            }
            return lines;
        };
        EXPECT_EQ(shown(), QStringList({"C11", "C12 [blue]", "C13"}));

        QTextCursor at(doc->findBlockByNumber(1));
        at.movePosition(QTextCursor::EndOfBlock);
        box->setTextCursor(at);
        QTest::keyClicks(box, QStringLiteral("45"));
        EXPECT_EQ(shown(), QStringList({"C11", "C1245 [blue]", "C13"}));

        at.setPosition(doc->findBlockByNumber(1).position() + 2);
        box->setTextCursor(at);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(shown(), QStringList({"C11", "C1 [blue]", "245", "C13"}));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(shown(), QStringList({"C11", "C1245 [blue]", "C13"}));

        // A pasted line break and text inside it.
        at.setPosition(doc->findBlockByNumber(1).position() + 1);
        box->setTextCursor(at);
        box->insertPlainText(QStringLiteral("77\n88"));
        EXPECT_EQ(shown(), QStringList({"C11", "C77 [blue]", "881245", "C13"}));

        // Joined to the line before: the line now second, which the next
        // Step runs, takes the highlight; the joined line keeps none of it.
        at.setPosition(doc->findBlockByNumber(1).position());
        box->setTextCursor(at);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(shown(), QStringList({"C11C77", "881245 [blue]", "C13"}));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(shown(), QStringList({"C11", "C77 [blue]", "881245", "C13"}));
        // A line put in above: the second line, which the next Step runs,
        // takes the highlight.
        at.setPosition(0);
        box->setTextCursor(at);
        box->insertPlainText(QStringLiteral("C10\n"));
        EXPECT_EQ(shown(), QStringList({"C10", "C11 [blue]", "C77", "881245", "C13"}));

        const QString path = folder.filePath(QStringLiteral("NEXT.TXT"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("C21\r\nC22\r\nC23");
        f.close();
        chooser.answers = {path};
        w.loadButton()->click();
        EXPECT_EQ(shown(), QStringList({"C21", "C22", "C23"}));
        EXPECT_EQ(w.run().highlightedLine(), -1);
        w.returnButton()->click();
    });
}

// The scroll range reaches the end of a bold line wider than every other:
// Setp onto a line of 303 characters (the box does not wrap), the scroll
// bar moved to its end, and the line's last character, bold, stands inside
// the box. A Setp on takes the
// bold away and the plain line still shows to its end.
TEST_F(CommandLineFixture, LongHighlightedLineWithinTheScrollRange) {
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QPlainTextEdit* box = w.scriptBox();
        const QString wide = QStringLiteral("C11") + QStringLiteral(" 00").repeated(100);
        ASSERT_EQ(wide.size(), 303);
        w.setScriptText(QStringLiteral("C11\r\n") + wide + QStringLiteral("\r\nC11"));
        QCoreApplication::processEvents();

        // With the scroll bar at its end: how far the line's end stands
        // right of the box's right edge (negative inside), and whether its
        // last character is painted in the box in strong blue.
        struct Seen {
            int past = 0;
            bool lastBlue = false;
        };
        const auto atTheEnd = [&](int line) {
            QScrollBar* bar = box->horizontalScrollBar();
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            const QTextBlock block = box->document()->findBlockByNumber(line);
            QTextCursor end(block);
            end.movePosition(QTextCursor::EndOfBlock);
            QTextCursor last = end;
            last.movePosition(QTextCursor::PreviousCharacter);
            const QRect row = box->cursorRect(end);
            const QImage shot = box->viewport()->grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            int rightmostBlue = -1;
            for (int y = int(row.top() * dpr); y <= int(row.bottom() * dpr) && y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor px = shot.pixelColor(x, y);
                    if (px.blue() > 180 && px.red() < 90 && px.green() < 90) rightmostBlue = std::max(rightmostBlue, x);
                }
            Seen s;
            s.past = box->cursorRect(end).left() - box->viewport()->width();
            s.lastBlue = rightmostBlue >= int(box->cursorRect(last).left() * dpr);
            return s;
        };

        clickAndRun(w.stepButton());
        ASSERT_EQ(w.run().highlightedLine(), 1);
        const Seen bold = atTheEnd(1);
        EXPECT_LE(bold.past, 0) << "the bold line's end stands " << bold.past << " px right of the box";
        EXPECT_TRUE(bold.lastBlue);

        clickAndRun(w.stepButton());
        ASSERT_EQ(w.run().highlightedLine(), 2);
        const Seen plain = atTheEnd(1);
        EXPECT_LE(plain.past, 0) << "the plain line's end stands " << plain.past << " px right of the box";
        EXPECT_FALSE(plain.lastBlue);
        w.returnButton()->click();
    });
}

// Both command-line windows, each page in front: Tab pressed again and
// again goes round every control that takes it and comes back, each
// announcing its name to a screen reader; the script box and the lists by
// the names below. Tab and Backtab leave the script box and type no tab
// character into it.
TEST_F(CommandLineFixture, TabLeavesTheScriptBoxAndEveryStopIsAnnounced) {
    const struct {
        Road road;
        QString script, trace, monitor;   // CmdStrText, CmdStrBackList, lstResults
    } cases[] = {
        {Road::Serial, "COMMAND", "Command and Reply", "MONITOR"},
        {Road::OwnHid, "命令行", "命令与应答", "通讯监视器"},
    };
    for (const auto& c : cases) {
        const std::string where = roadName(c.road);
        openMain(c.road);
        withCommandLine([&](CommandLineWindow& w) {
            w.show();
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << where;
            w.setScriptText(kThreeLines);
            const QString script = w.scriptText();
            QWidget* beforeScript = nullptr;   // the stop Tab reaches before the script box
            for (int page = 0; page < 2; ++page) {
                w.tabs()->setCurrentIndex(page);
                for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                QWidget* start = page == 0 ? static_cast<QWidget*>(w.scriptBox()) : w.monitorList();
                start->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), start) << where;
                const TabRound round = tabRound(start, 40);
                for (QWidget* at : round.reached)
                    EXPECT_FALSE(round.nameOf(at).isEmpty()) << where << ": announced without a name: " << describe(at);
                EXPECT_TRUE(round.back) << where << " page " << page << ": Tab never comes back";
                if (page == 0) beforeScript = round.lastBeforeStart(start);
                for (QWidget* stop : tabStops(&w))
                    if (stop->isEnabled()) {
                        EXPECT_TRUE(round.contains(stop)) << where << " page " << page << ": never reached " << describe(stop);
                    }
                const std::string unreached = unreachedControls(&w, [&](QWidget* s) { return round.contains(s); });
                EXPECT_TRUE(unreached.empty()) << where << " page " << page << ":" << unreached;
                if (page == 0) {
                    EXPECT_EQ(round.nameOf(w.scriptBox()).toStdString(), c.script.toStdString()) << where;
                    EXPECT_EQ(round.nameOf(w.backList()).toStdString(), c.trace.toStdString()) << where;
                } else {
                    EXPECT_EQ(round.nameOf(w.monitorList()).toStdString(), c.monitor.toStdString()) << where;
                }
            }
            EXPECT_EQ(w.scriptText().toStdString(), script.toStdString()) << where << ", after Tab";
            // Backtab from the script box goes back to the control before it.
            w.tabs()->setCurrentIndex(0);
            w.scriptBox()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.scriptBox(), Qt::Key_Backtab);
            ASSERT_NE(beforeScript, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), beforeScript)
                << where << ": Backtab to "
                << (QApplication::focusWidget() ? describe(QApplication::focusWidget()) : "nothing") << ", not to "
                << describe(beforeScript);
            EXPECT_EQ(w.scriptText().toStdString(), script.toStdString()) << where << ", after Backtab";
            w.returnButton()->click();
        });
    }
}

// ---------------------------------------------------------------- runs

TEST_F(CommandLineFixture, ThreeLinesTwoPassesOnEveryRoad) {
    for (Road road : {Road::Serial, Road::LibraryUsb, Road::OwnHid}) {
        const std::string where = roadName(road);
        openMain(road);
        withCommandLine([&](CommandLineWindow& w) {
            w.setScriptText(kThreeLines + QStringLiteral("\r\n\r\n"));
            w.repeatBox()->setText(QStringLiteral("2"));
            // Label1 and the box at each line sent.
            QStringList passesAtLine;
            size_t sent = 0;
            clock.afterTimer = [&] {
                const size_t now = commandLog().size();
                if (now == sent) return;
                sent = now;
                passesAtLine << w.passesLabel()->text();
                EXPECT_FALSE(w.scriptBox()->isEnabled()) << where;
                EXPECT_EQ(buttons(w), kRunning) << where;
            };
            w.startButton()->click();
            EXPECT_EQ(buttons(w), kRunning) << where;
            EXPECT_EQ(w.run().runMode(), 1);
            turns();
            EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kInitialize, kSensors, kStatus, kInitialize, kSensors}))
                << where;
            EXPECT_EQ(passesAtLine, QStringList({"2", "2", "2", "1", "1", "1"})) << where;
            // The empty lines went; the run ended with its buttons.
            EXPECT_EQ(w.scriptText(), kThreeLines);
            EXPECT_EQ(w.passesLabel()->text(), "0");
            EXPECT_EQ(buttons(w), kRunEnded) << where;
            EXPECT_TRUE(w.scriptBox()->isEnabled());
            EXPECT_EQ(w.run().highlightedLine(), -1);
            EXPECT_EQ(scriptState().ScriptLineIndex, 0);
            EXPECT_EQ(scriptState().ScriptLineCount, 3);
            EXPECT_EQ(commandBlocks(w), 6) << where;
            const QStringList monitor = w.monitorLines();
            if (road == Road::OwnHid) {
                EXPECT_EQ(monitor.count(QStringLiteral("HID Test Report")), 6);
                EXPECT_EQ(w.readerLabel()->text(), "ORV-Z60连接成功");
            } else {
                EXPECT_EQ(monitor.value(0), "SD:43 31 31 ");
            }
            EXPECT_EQ(clock.armedTimers(), 0);
            w.returnButton()->click();
        });
        EXPECT_TRUE(prompter.boxes.empty()) << where;
    }
}

// Stepping a three-line script with a repeat count of 2: each Step sends one
// line after its pause, moves the highlight on and counts a pass down when
// it runs a pass's last line; then Resume after one Step runs the rest of
// that pass and the second one. On both windows.
TEST_F(CommandLineFixture, StepThroughTwoPassesAndResumeAfterOneStep) {
    for (Road road : {Road::Serial, Road::OwnHid}) {
        const std::string where = roadName(road);
        openMain(road);
        withCommandLine([&](CommandLineWindow& w) {
            w.setScriptText(kThreeLines);
            w.repeatBox()->setText(QStringLiteral("2"));
            const struct {
                const char* passes;
                int next;          // ScriptLineIndex: the line the next Step runs
                int highlighted;   // none after the last line
                RunButtons after;
            } steps[] = {
                {"2", 1, 1, kStepMore}, {"2", 2, 2, kStepMore}, {"1", 0, -1, kStepMore},
                {"1", 1, 1, kStepMore}, {"1", 2, 2, kStepMore}, {"0", 0, -1, kStepIdle},
            };
            const std::vector<Bytes> script{kStatus, kInitialize, kSensors};
            for (size_t k = 0; k < std::size(steps); ++k) {
                w.stepButton()->click();
                // Step's pause: the line waits 200 ms, nothing sent yet.
                EXPECT_EQ(commandLog().size(), k) << where << " step " << k;
                EXPECT_FALSE(w.scriptBox()->isEnabled());
                EXPECT_EQ(buttons(w), kStepping) << where << " step " << k;
                turns(199);
                EXPECT_EQ(commandLog().size(), k);
                turns(1);
                ASSERT_EQ(commandLog().size(), k + 1) << where << " step " << k;
                EXPECT_EQ(commandLog().back(), script[k % 3]);
                EXPECT_EQ(w.passesLabel()->text(), steps[k].passes) << where << " step " << k;
                EXPECT_EQ(w.run().highlightedLine(), steps[k].highlighted) << where << " step " << k;
                EXPECT_EQ(scriptState().ScriptLineIndex, steps[k].next);
                EXPECT_EQ(buttons(w), steps[k].after) << where << " step " << k;
                EXPECT_TRUE(w.scriptBox()->isEnabled());
            }
            EXPECT_EQ(w.run().runMode(), 3);
            EXPECT_EQ(scriptState().ScriptStepCounter, 0);
            EXPECT_EQ(w.mirror(4)->text(), " 0");

            // Resume after one Step: lines 1 and 2, then the second pass.
            reader->sim.clearCommandLog();
            w.stepButton()->click();
            turns(200);
            EXPECT_EQ(w.passesLabel()->text(), "2");
            ASSERT_TRUE(w.resumeButton()->isEnabled());
            QStringList passesAtLine;
            clock.afterTimer = [&] {
                if (commandLog().size() > size_t(passesAtLine.size()) + 1) passesAtLine << w.passesLabel()->text();
            };
            clickAndRun(w.resumeButton());
            EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kInitialize, kSensors, kStatus, kInitialize, kSensors}))
                << where;
            EXPECT_EQ(passesAtLine, QStringList({"2", "2", "1", "1", "1"})) << where;
            EXPECT_EQ(w.passesLabel()->text(), "0");
            EXPECT_EQ(buttons(w), kRunEnded);
            EXPECT_EQ(w.run().runMode(), 3);   // Resume leaves it
            w.returnButton()->click();
        });
        EXPECT_TRUE(prompter.boxes.empty()) << where;
    }
}

// Lines that begin below '0' end a run and are skipped by Step; lines that do
// not parse, or give fewer than three bytes, are refused before anything is
// sent.
TEST_F(CommandLineFixture, DollarLinesAndRefusedLines) {
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        // Start ends at the '$' line.
        w.setScriptText(QStringLiteral("C11\r\n$43$31$31\r\nC?51"));
        clickAndRun(w.startButton());
        EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus});
        EXPECT_EQ(buttons(w), kRunEnded);
        EXPECT_EQ(w.passesLabel()->text(), "1");
        EXPECT_TRUE(prompter.boxes.empty());
        // Step skips it and highlights the next line.
        reader->sim.clearCommandLog();
        scriptState().ScriptStepCounter = 0;
        w.repeatBox()->setText(QStringLiteral("1"));
        w.passesLabel()->setText(QStringLiteral("0"));
        std::vector<size_t> sentAfter;
        for (int k = 0; k < 3; ++k) {
            clickAndRun(w.stepButton());
            sentAfter.push_back(commandLog().size());
        }
        EXPECT_EQ(sentAfter, (std::vector<size_t>{1, 1, 2}));
        EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kSensors}));
        EXPECT_TRUE(prompter.boxes.empty());

        // Refused lines: the data-error box, nothing of the line sent; Start
        // ends its run, Step its step.
        for (const char* bad : {"C$G0", "C$ZZ", "C$a0", "C1", "C11$", "C\u4E2D1"}) {
            const std::string where = bad;
            w.setScriptText(QStringLiteral("C11\r\n") + QString::fromUtf8(bad) + QStringLiteral("\r\nC?51"));
            reader->sim.clearCommandLog();
            prompter.clear();
            clickAndRun(w.startButton());
            EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus}) << where;
            EXPECT_EQ(buttons(w), kRunEnded) << where;
            scriptState().ScriptLineIndex = 1;
            clickAndRun(w.stepButton());
            EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus}) << where;
            EXPECT_EQ(scriptState().ScriptLineIndex, 2) << where;
            ASSERT_EQ(prompter.boxes.size(), 2u) << where;
            for (const ShownBox& b : prompter.boxes)
                expectBox(b, kDataError, "Caution", Icon::Exclamation, Buttons::Ok, where);
            w.cancelButton()->click();   // back to "0" and Start
        }
        w.returnButton()->click();
    });
}

TEST_F(CommandLineFixture, StopAndCancelBetweenLines) {
    const struct {
        Road road;
        bool cancel;
        const char* box;   // nullptr: none
        RunButtons afterClick;
        const char* passes;
    } cases[] = {
        {Road::Serial, false, "Stop communication process", {false, true, true, true, true}, "0"},
        {Road::OwnHid, false, "Stop communication process", {false, true, true, true, true}, "0"},
        {Road::Serial, true, nullptr, {true, false, true, false, false}, "0"},
        {Road::OwnHid, true, "Cancel communication process", {true, false, true, false, false}, "0"},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(roadName(c.road)) + (c.cancel ? " cancel" : " stop");
        openMain(c.road);
        reader->sim.clearHidRx();
        withCommandLine([&](CommandLineWindow& w) {
            w.setScriptText(kThreeLines);
            w.repeatBox()->setText(QStringLiteral("3"));
            int turn = 0;
            clock.afterTimer = [&] {
                if (turn++ != 0) return;
                // Between line 0 and line 1.
                (c.cancel ? w.cancelButton() : w.stopButton())->click();
                EXPECT_EQ(buttons(w), c.afterClick) << where;
                EXPECT_EQ(w.passesLabel()->text(), c.passes) << where;
                // Clicks of the run buttons while the line is pending do nothing.
                w.resumeButton()->click();
                w.stepButton()->click();
                w.startButton()->click();
                EXPECT_EQ(scriptState().ScriptRunState, c.cancel ? 2 : 1) << where;
                EXPECT_TRUE(w.run().pending());
            };
            clickAndRun(w.startButton());
            EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus}) << where;
            EXPECT_EQ(buttons(w), kRunEnded) << where;
            EXPECT_EQ(w.passesLabel()->text(), "0") << where;
            EXPECT_EQ(scriptState().ScriptLineIndex, 0);
            EXPECT_EQ(w.run().highlightedLine(), -1) << where;
            EXPECT_FALSE(w.run().pending());
            if (c.road == Road::OwnHid && c.cancel) {
                // The reader was told: the cancel report went out.
                bool cancelReport = false;
                for (const auto& r : reader->sim.hidRx("sim-hid-1"))
                    cancelReport |= r.size() == 65 && r[0] == 0 && r[1] == 0x10 && r[2] == 0x04 && r[3] == 0xFF;
                EXPECT_TRUE(cancelReport) << where;
            }
            w.returnButton()->click();
        });
        if (c.box) {
            ASSERT_EQ(prompter.boxes.size(), 1u) << where;
            expectBox(prompter.last(), c.box, "Caution", Icon::Exclamation, Buttons::Ok, where);
        } else {
            EXPECT_TRUE(prompter.boxes.empty()) << where;
        }
    }
}

// Stop and Cancel with no line pending change the buttons (Cancel also
// Label1) and leave the request for the next click, which resets it; after
// Cancel the next Step takes the repeat count again.
TEST_F(CommandLineFixture, StopAndCancelWhileIdle) {
    const struct {
        bool cancel;
        const char* passes;           // Label1 after the click
        const char* passesAfterStep;  // and after the next Step
    } cases[] = {
        {false, "2", "2"},
        {true, "0", "3"},
    };
    for (const auto& c : cases) {
        const std::string where = c.cancel ? "cancel" : "stop";
        openMain(Road::Serial);
        withCommandLine([&](CommandLineWindow& w) {
            w.setScriptText(kThreeLines);
            w.repeatBox()->setText(QStringLiteral("2"));
            clickAndRun(w.stepButton());   // RunMode 3, Label1 "2", line 1 next
            ASSERT_EQ(buttons(w), kStepMore);
            (c.cancel ? w.cancelButton() : w.stopButton())->click();
            EXPECT_EQ(buttons(w), kNoRun) << where;
            EXPECT_TRUE(w.scriptBox()->isEnabled()) << where;
            EXPECT_EQ(w.passesLabel()->text(), c.passes) << where;
            EXPECT_EQ(scriptState().ScriptRunState, c.cancel ? 2 : 1) << where;
            EXPECT_EQ(scriptState().ScriptLineIndex, 1) << where;
            EXPECT_EQ(clock.armedTimers(), 0) << where;
            w.repeatBox()->setText(QStringLiteral("3"));
            clickAndRun(w.stepButton());
            EXPECT_EQ(scriptState().ScriptRunState, 0) << where;
            EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kInitialize})) << where;
            EXPECT_EQ(w.passesLabel()->text(), c.passesAfterStep) << where;
            w.returnButton()->click();
        });
        EXPECT_TRUE(prompter.boxes.empty()) << where;
    }
}

// A bare negative reply asks whether to go on; No ends the run, also when
// it came on the last line of a pass.
TEST_F(CommandLineFixture, BareNegativeReplyAnsweredNo) {
    const Bytes unknown = bodyOf("C~1");
    for (Road road : {Road::Serial, Road::OwnHid}) {
        for (const auto answer : {z60app::Answer::No, z60app::Answer::Yes}) {
            const bool no = answer == z60app::Answer::No;
            const std::string where = std::string(roadName(road)) + (no ? " no" : " yes");
            openMain(road);
            withCommandLine([&](CommandLineWindow& w) {
                w.setScriptText(QStringLiteral("C11\r\nC~1"));
                w.repeatBox()->setText(QStringLiteral("2"));
                prompter.answers = {answer, answer};
                clickAndRun(w.startButton());
                if (no) EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, unknown})) << where;
                else EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, unknown, kStatus, unknown})) << where;
                EXPECT_EQ(buttons(w), kRunEnded) << where;
                EXPECT_EQ(w.passesLabel()->text(), no ? "1" : "0") << where;
                w.returnButton()->click();
            });
            // The question; No on the own HID road tells the reader to cancel
            // at the next line.
            const bool cancelBox = no && road == Road::OwnHid;
            ASSERT_EQ(prompter.boxes.size(), no && !cancelBox ? 1u : 2u) << where;
            expectBox(prompter.boxes[0],
                      "A positive reply was not received for the command at the line  1\r\n\r\n\r\nDo you continue?",
                      road == Road::OwnHid ? "警告" : "Caution", Icon::None, Buttons::YesNo, where);
            if (cancelBox)
                expectBox(prompter.boxes[1], "Cancel communication process", "Caution", Icon::Exclamation,
                          Buttons::Ok, where);
        }
    }
    // Step: after the question, the code's text.
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.setScriptText(QStringLiteral("C~1"));
        prompter.answers = {z60app::Answer::Yes};
        clickAndRun(w.stepButton());
        ASSERT_EQ(prompter.boxes.size(), 2u);
        expectBox(prompter.boxes[1], "A given command code is unidentified", "Negative response:00", Icon::Information);
        w.returnButton()->click();
    });
}

// The reader does not acknowledge on the own HID road: it is dropped, and
// the window's gate refuses until the window is opened again.
TEST_F(CommandLineFixture, NoAcknowledgementOnOwnHid) {
    openMain(Road::OwnHid);
    withCommandLine([&](CommandLineWindow& w) {
        w.setScriptText(kThreeLines);
        reader->sim.control("fault silence");
        clickAndRun(w.startButton());
        EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus});
        EXPECT_EQ(buttons(w), kRunEnded);
        EXPECT_EQ(appState().HidDeviceFound, 0);
        EXPECT_EQ(w.readerLabel()->text(), "ORV-Z60 己经断开");
        ASSERT_EQ(prompter.boxes.size(), 1u);
        expectBox(prompter.last(), "通讯错误, ORV-Z60 己经断开\r\n请重新运行'连接读写器'", "Infomation",
                  Icon::Information);
        // Every run button refuses now (Start at its first line); Stop is
        // disabled here, its handler refuses as well.
        const std::function<void()> clicks[] = {
            [&] { clickAndRun(w.startButton()); }, [&] { clickAndRun(w.stepButton()); },
            [&] { clickAndRun(w.cancelButton()); }, [&] { w.run().stop(); }};
        for (const auto& click : clicks) {
            prompter.clear();
            click();
            ASSERT_EQ(prompter.boxes.size(), 1u);
            expectBox(prompter.last(), "Please Connect ICRW First", "caution", Icon::Exclamation);
        }
        EXPECT_EQ(scriptState().ScriptRunState, 0);
        EXPECT_EQ(buttons(w), kRunEnded);
        EXPECT_EQ(commandLog().size(), 1u);
        w.returnButton()->click();
    });
    // Opened again, the window finds the reader and runs.
    prompter.clear();
    withCommandLine([&](CommandLineWindow& w) {
        w.setScriptText(QStringLiteral("C11"));
        clickAndRun(w.startButton());
        w.returnButton()->click();
    });
    EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kStatus}));
    EXPECT_TRUE(prompter.boxes.empty());
}

// The exchanges empty a list that holds more than 500 lines before they add
// to it.
TEST_F(CommandLineFixture, ListsAt500And501) {
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.setScriptText(QStringLiteral("C11"));
        for (int held : {500, 501}) {
            w.clearData();
            w.clearMonitor();
            QStringList filler;
            for (int i = 0; i < held; ++i) filler << QStringLiteral("x");
            w.addBackLines(filler);
            for (const QString& f : filler) w.addTraceLine(f);
            clickAndRun(w.startButton());
            const int kept = held == 500 ? 500 : 0;
            EXPECT_EQ(w.backLines().count(QStringLiteral("x")), kept) << held;
            EXPECT_EQ(w.monitorLines().count(QStringLiteral("x")), kept) << held;
            EXPECT_EQ(commandBlocks(w), 1) << held;
        }
        w.returnButton()->click();
    });
}

// Return during a run or during Step's pause: the pending line is dropped,
// nothing more is sent, no box, ScriptLineIndex 0, no timer left.
TEST_F(CommandLineFixture, ReturnDropsThePendingLine) {
    for (bool duringStep : {false, true}) {
        const std::string where = duringStep ? "step" : "run";
        openMain(Road::Serial);
        withCommandLine([&](CommandLineWindow& w) {
            w.setScriptText(kThreeLines);
            if (duringStep) {
                clickAndRun(w.stepButton());   // line 0
                w.stepButton()->click();       // line 1 waits
                w.returnButton()->click();
            } else {
                clock.afterTimer = [&] {
                    clock.afterTimer = nullptr;
                    w.returnButton()->click();
                };
                w.startButton()->click();
            }
            turns(1000);
            EXPECT_EQ(w.result(), QDialog::Accepted) << where;
            EXPECT_FALSE(w.run().pending()) << where;
            EXPECT_EQ(clock.armedTimers(), 0) << where;
        });
        turns(1000);
        EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus}) << where;
        EXPECT_EQ(scriptState().ScriptLineIndex, 0) << where;
        EXPECT_TRUE(prompter.boxes.empty()) << where;
    }
}

// Mends of the run control: an empty script, Resume from "0", StepCounter
// above the line count, scripts beyond 255 lines.
TEST_F(CommandLineFixture, EmptyScriptResumeFromZeroAndLongScripts) {
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        // An empty script: nothing sent, the end-of-run buttons.
        for (const QString& empty : {QString(), QStringLiteral("\r\n\r\n")}) {
            w.setScriptText(empty);
            clickAndRun(w.startButton());
            EXPECT_EQ(buttons(w), kRunEnded);
            EXPECT_TRUE(w.scriptBox()->isEnabled());
            w.repeatBox()->setText(QStringLiteral("2"));
            clickAndRun(w.stepButton());
            w.repeatBox()->setText(QStringLiteral("1"));
        }
        EXPECT_TRUE(commandLog().empty());
        EXPECT_TRUE(prompter.boxes.empty());

        // Resume with "0" runs to the end of the current pass and ends. (The
        // buttons no longer lead there, since every run ends with Resume
        // disabled; the handler still must not run on.)
        w.passesLabel()->setText(QStringLiteral("0"));
        QStringList lines;
        for (int i = 0; i < 299; ++i) lines << QStringLiteral("C11");
        lines << QStringLiteral("C?51");
        w.setScriptText(lines.join(QStringLiteral("\r\n")));
        scriptState().ScriptLineIndex = 298;
        w.run().resume();
        turns();
        EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, kSensors}));
        EXPECT_EQ(w.passesLabel()->text(), "0");
        EXPECT_EQ(buttons(w), kRunEnded);
        EXPECT_EQ(scriptState().ScriptLineCount, 300);
        EXPECT_EQ(w.mirror(0)->text(), " 300");
        EXPECT_EQ(w.mirror(1)->text(), " 300");

        // StepCounter at or above the line count lowers Label1 and resets.
        reader->sim.clearCommandLog();
        w.setScriptText(kThreeLines);
        w.repeatBox()->setText(QStringLiteral("2"));
        scriptState().ScriptStepCounter = 7;
        scriptState().ScriptLineIndex = 0;
        clickAndRun(w.stepButton());
        EXPECT_EQ(scriptState().ScriptStepCounter, 0);
        EXPECT_EQ(w.passesLabel()->text(), "1");
        EXPECT_EQ(w.mirror(2)->text(), " 2");
        EXPECT_EQ(w.mirror(3)->text(), " 2");
        EXPECT_EQ(w.mirror(4)->text(), " 0");
        EXPECT_EQ(commandLog(), std::vector<Bytes>{kStatus});

        // The repeat count is checked first.
        for (const char* bad : {"0", "-1", "x", "99999999999"}) {
            prompter.clear();
            w.repeatBox()->setText(QString::fromLatin1(bad));
            clickAndRun(w.stepButton());
            ASSERT_EQ(prompter.boxes.size(), 1u) << bad;
            expectBox(prompter.last(), "The Value should > 0", "Caution", Icon::Exclamation);
        }
        EXPECT_EQ(commandLog().size(), 1u);
        w.returnButton()->click();
    });
}

// ---------------------------------------------------------------- files and lists

TEST_F(CommandLineFixture, SaveAndLoadScriptsByFullPath) {
    RecordingChooser chooser;
    const QString cwd = QDir::currentPath();
    for (Road road : {Road::Serial, Road::OwnHid}) {
        const std::string where = roadName(road);
        openMain(road);
        withCommandLine([&](CommandLineWindow& w) {
            const QString dir = folder.path() + (road == Road::Serial ? "/a" : "/b");
            ASSERT_TRUE(QDir().mkpath(dir));
            // SAVE: the design script keeps its final line break.
            prompter.clear();
            chooser.answers = {dir + "/design.TXT"};
            w.saveButton()->click();
            EXPECT_EQ(fileBytes(dir + "/design.TXT"), QByteArray("C0432400300001\r\n")) << where;
            ASSERT_EQ(prompter.boxes.size(), 1u);
            expectBox(prompter.last(), "File Name is design.TXT\r\nFull path and file is " + dir + "/design.TXT",
                      "Save As...", Icon::None);
            // Blanks go at both ends only; empty lines stay.
            w.setScriptText(QStringLiteral("   C11\r\n\r\n C12 \r\nC$a0é  "));
            chooser.answers = {dir + "/blanks.txt"};
            w.saveButton()->click();
            EXPECT_EQ(fileBytes(dir + "/blanks.txt"), QByteArray("C11\r\n\r\n C12 \r\nC$a0\xE9")) << where;

            // LOAD: the family's dialog, UTF-8 or the code page, blanks trimmed.
            QFile cp(dir + "/cp.TxT");
            ASSERT_TRUE(cp.open(QIODevice::WriteOnly));
            cp.write("  C\xE9$41\r\nC11  \r\n");
            cp.close();
            // A no-break space stays itself in the box (a blank would start a pair).
            QFile nbsp(dir + "/nbsp.txt");
            ASSERT_TRUE(nbsp.open(QIODevice::WriteOnly));
            nbsp.write("C\xA0" "41\r\nC12");
            nbsp.close();
            const struct {
                QString file;
                QString script;
            } loads[] = {
                {dir + "/blanks.txt", "C11\r\n\r\n C12 \r\nC$a0é"},
                {dir + "/nbsp.txt", QString::fromUtf8("C\u00a041\r\nC12")},
                {dir + "/cp.TxT", "Cé$41\r\nC11  \r\n"},
            };
            for (const auto& l : loads) {
                chooser.captions.clear();
                chooser.filters.clear();
                chooser.startDirs.clear();
                chooser.answers = {l.file};
                prompter.clear();
                w.loadButton()->click();
                EXPECT_EQ(w.scriptText(), l.script) << where;
                EXPECT_TRUE(prompter.boxes.empty());
                EXPECT_EQ(chooser.captions, QStringList{w.profile().loadTitle});
                EXPECT_EQ(chooser.filters,
                          QStringList{w.profile().loadFilterName + QStringLiteral(" (*.[Tt][Xx][Tt])")});
                EXPECT_EQ(chooser.startDirs, QStringList{folder.path() + "/*.TXT"});
            }
            EXPECT_EQ(w.profile().loadTitle, road == Road::Serial ? "Open file" : "Open File");
            EXPECT_EQ(w.profile().loadFilterName, road == Road::Serial ? "All files" : "Open Files");

            // Cancel changes nothing; a missing file shows the error.
            chooser.answers = {QString()};
            w.loadButton()->click();
            EXPECT_EQ(w.scriptText(), "Cé$41\r\nC11  \r\n");
            chooser.answers = {dir + "/missing.TXT"};
            w.loadButton()->click();
            EXPECT_EQ(w.scriptText(), "Cé$41\r\nC11  \r\n");
            ASSERT_EQ(prompter.boxes.size(), 1u);
            expectBox(prompter.last(), "Error: 2 No such file or directory", "mnuFileSaveAsDialog_Click", Icon::None);
            w.returnButton()->click();
        });
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
}

// SAVE writes the code page when every character has a byte there, else
// UTF-8; LOAD reads UTF-16 of either byte order and refuses a binary file,
// leaving the script as it was.
TEST_F(CommandLineFixture, ScriptFileEncodings) {
    FakeFileChooser chooser;
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        const QString dir = folder.path();
        const auto load = [&](const QString& file) {
            chooser.answers = {dir + "/" + file};
            w.loadButton()->click();
        };
        const auto write = [&](const QString& file, const QByteArray& bytes) {
            QFile f(dir + "/" + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        w.setScriptText(QStringLiteral("C$a0é"));
        chooser.answers = {dir + "/e.txt"};
        w.saveButton()->click();
        EXPECT_EQ(fileBytes(dir + "/e.txt"), QByteArray("C$a0\xE9"));

        const QString chinese = QStringLiteral("C11\r\nC$a0é中");
        w.setScriptText(chinese);
        chooser.answers = {dir + "/zh.txt"};
        w.saveButton()->click();
        EXPECT_EQ(fileBytes(dir + "/zh.txt"), chinese.toUtf8());
        w.setScriptText(QStringLiteral("C12"));
        load("zh.txt");
        EXPECT_EQ(w.scriptText(), chinese);

        prompter.clear();
        // "C11", CR LF, "C1é" in UTF-16 with its mark, as a Windows editor
        // saves "Unicode" text.
        write("le.txt", QByteArray("\xFF\xFE" "C\0" "1\0" "1\0\r\0\n\0" "C\0" "1\0\xE9\0", 18));
        write("be.txt", QByteArray("\xFE\xFF\0" "C\0" "1\0" "1\0\r\0\n\0" "C\0" "1\0\xE9", 18));
        for (const char* file : {"le.txt", "be.txt"}) {
            w.setScriptText(QStringLiteral("C12"));
            load(QString::fromLatin1(file));
            EXPECT_EQ(w.scriptText(), QStringLiteral("C11\r\nC1é")) << file;
        }
        EXPECT_TRUE(prompter.boxes.empty());

        // A binary file: one box naming it; the script stays.
        write("prog.txt", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0C11", 13));
        w.setScriptText(QStringLiteral("C12"));
        load("prog.txt");
        EXPECT_EQ(w.scriptText(), "C12");
        ASSERT_EQ(prompter.boxes.size(), 1u);
        expectBox(prompter.last(),
                  "The file " + dir + "/prog.txt is not a script: it holds NUL characters (a binary file, or "
                  "UTF-16 text without its byte order mark).\r\nThe script was left as it was.",
                  "Caution", Icon::Exclamation);

        // Then Start sends the loaded UTF-16 script as its characters' bytes.
        load("le.txt");
        clickAndRun(w.startButton());
        EXPECT_EQ(commandLog(), (std::vector<Bytes>{kStatus, Bytes{'C', '1', 0xE9}}));

        w.returnButton()->click();
    });
}

TEST_F(CommandLineFixture, ClearDataAndTheMonitorPage) {
    FakeFileChooser chooser;
    openMain(Road::Serial);
    withCommandLine([&](CommandLineWindow& w) {
        w.setScriptText(QStringLiteral("C11"));
        clickAndRun(w.startButton());
        ASSERT_GT(w.backLines().size(), 0);
        const QStringList monitor = w.monitorLines();
        ASSERT_EQ(monitor.size(), 4);
        clickIn(&w, "ClearCmdStrBackText");
        EXPECT_TRUE(w.backLines().isEmpty());
        EXPECT_EQ(w.monitorLines(), monitor);
        // Save writes every line with CR LF; Clear empties the list.
        chooser.answers = {folder.path() + "/monitor.TXT"};
        clickIn(&w, "SaveSDTDText");
        EXPECT_EQ(fileBytes(folder.path() + "/monitor.TXT"), (monitor.join("\r\n") + "\r\n").toUtf8());
        clickIn(&w, "ClearSDTDText");
        EXPECT_TRUE(w.monitorLines().isEmpty());
        // The next run writes into the emptied lists.
        clickAndRun(w.startButton());
        EXPECT_EQ(commandBlocks(w), 1);
        EXPECT_EQ(w.monitorLines().size(), 4);
        w.returnButton()->click();
    });
}
