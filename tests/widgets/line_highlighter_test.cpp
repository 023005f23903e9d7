// The highlighted line of a shown plain text box (no wrapping), as the user
// meets it after the box's next layout: which lines are laid out bold, and
// whether the scroll range reaches the bold line's end, through edits above
// the line, of the line itself, and undo and redo.
#include "widgets/line_highlighter.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace z60app;

namespace {

// Every line alike, wider than the box: the bold one is the widest.
const QString kLine = QStringLiteral("C11") + QStringLiteral(" 00").repeated(30);
constexpr int kLines = 5;

struct Box {
    Box() {
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit.resize(240, 160);
        QStringList lines;
        for (int i = 0; i < kLines; ++i) lines << kLine;
        edit.setPlainText(lines.join(QLatin1Char('\n')));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        highlighter = new LineHighlighter(edit.document(), bold);
    }
    QTextDocument* doc() const { return edit.document(); }
    // Lines put in and taken out as typing or pasting would.
    void putIn(int line, const QString& text) {
        QTextCursor c(doc()->findBlockByNumber(line));
        c.insertText(text);
    }
    void takeOut(int line) {
        QTextCursor c(doc()->findBlockByNumber(line));
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // The box painted: the next layout of its shown lines.
    void layOut() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The lines laid out bold: the fonts of their glyphs, as painted. A line
    // bold over only part of its text is a failure.
    std::vector<int> boldLines() const {
        std::vector<int> bold;
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next()) {
            EXPECT_GT(b.layout()->lineCount(), 0) << "line " << b.blockNumber() << " not laid out";
            int boldRuns = 0, runs = 0;
            for (const QGlyphRun& run : b.layout()->glyphRuns(0, int(b.text().size()))) {
                ++runs;
                if (run.rawFont().weight() >= QFont::Bold) ++boldRuns;
            }
            EXPECT_TRUE(boldRuns == 0 || boldRuns == runs) << "line " << b.blockNumber() << " partly bold";
            if (boldRuns > 0) bold.push_back(b.blockNumber());
        }
        return bold;
    }
    // With the scroll bar at its end: how far the line's end stands right
    // of the box's right edge (0 or less: the user can scroll to it).
    int pastTheBox(int line) {
        QScrollBar* bar = edit.horizontalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QTextCursor end(doc()->findBlockByNumber(line));
        end.movePosition(QTextCursor::EndOfBlock);
        const int past = edit.cursorRect(end).left() - edit.viewport()->width();
        bar->setValue(0);
        return past;
    }

    QPlainTextEdit edit;
    LineHighlighter* highlighter;   // owned by the document
};

} // namespace

TEST(LineHighlighter, OnlyItsLineBoldAndInReachThroughEditsUndoAndRedo) {
    struct Case {
        const char* what;
        std::function<void(Box&)> before;   // done before line 2 is highlighted
        std::function<void(Box&)> act;
        std::vector<int> bold;   // the lines laid out bold after `act`
        int lines;               // the box's lines after `act`
    };
    const auto none = [](Box&) {};
    const Case cases[] = {
        {"highlighted: the widest line", none, none, {2}, kLines},
        {"moved on to the next line", none, [](Box& b) { b.highlighter->setLine(3); }, {3}, kLines},
        {"taken off", none, [](Box& b) { b.highlighter->setLine(-1); }, {}, kLines},
        {"a line put in above", none, [](Box& b) { b.putIn(0, kLine + QLatin1Char('\n')); }, {2}, kLines + 1},
        {"a line taken out above", none, [](Box& b) { b.takeOut(0); }, {2}, kLines - 1},
        {"typed into at its start (wider still)", none, [](Box& b) { b.putIn(2, QStringLiteral(" 00 00")); }, {2},
         kLines},
        {"a line put in above, undone", none,
         [](Box& b) {
             b.putIn(0, kLine + QLatin1Char('\n'));
             b.edit.undo();
         },
         {2}, kLines},
        {"a line put in above, undone and redone", none,
         [](Box& b) {
             b.putIn(0, kLine + QLatin1Char('\n'));
             b.edit.undo();
             b.edit.redo();
         },
         {2}, kLines + 1},
        {"a line taken out above before the highlight, undone", [](Box& b) { b.takeOut(0); },
         [](Box& b) { b.edit.undo(); }, {2}, kLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box b;
        b.edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.edit));
        b.layOut();
        c.before(b);
        const int undoSteps = b.doc()->availableUndoSteps();
        b.highlighter->setLine(2);
        // The format is no edit of the text.
        EXPECT_EQ(b.doc()->availableUndoSteps(), undoSteps);
        EXPECT_FALSE(b.doc()->isRedoAvailable());
        b.layOut();
        c.act(b);
        b.layOut();

        EXPECT_EQ(b.doc()->blockCount(), c.lines);
        EXPECT_EQ(b.boldLines(), c.bold);
        for (int line : c.bold) EXPECT_LE(b.pastTheBox(line), 0) << "the end of bold line " << line;
    }
}
