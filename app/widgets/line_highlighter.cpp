#include "widgets/line_highlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace z60app {

namespace {

// A block already laid out is laid out again in its place, in the lines the
// document's layout gives it. The document's layout would also do, but when
// the line it holds for the widest gets narrower (the highlighted line of a
// text of like lines, at every step) it measures every line of the text
// anew. False when the block now takes another number of lines, which the
// document has to count.
bool relayOut(QTextLayout& layout, const QList<QTextLayout::FormatRange>& formats) {
    const int lines = layout.lineCount();
    const QTextLine first = layout.lineAt(0);
    const qreal width = first.width();
    const QPointF at = first.position();
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = at.y();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(at.x(), y));
        y += line.height();
        if (line.leading() < 0) y += std::ceil(line.leading());
    }
    layout.endLayout();
    return layout.lineCount() == lines;
}

} // namespace

LineHighlighter::LineHighlighter(QTextDocument* document, const QTextCharFormat& format)
    : QObject(document), doc_(document), format_(format) {
    connect(document, &QTextDocument::contentsChange, this, &LineHighlighter::changed);
}

void LineHighlighter::setLine(int k) {
    line_ = k;
    apply(false);
}

// After an edit the format covers the whole text of the line, whichever
// block now stands there; a block that held it and has left the line
// (joined with the line before it, or moved by lines taken out or put in
// above it) keeps none. (A line split keeps its layout, and the format,
// with its first part.) The document's layout takes the changed blocks,
// those marked here with them, once this returns.
void LineHighlighter::changed() {
    if (!busy_) apply(true);
}

void LineHighlighter::apply(bool inChange) {
    const QTextBlock want = line_ >= 0 ? doc_->findBlockByNumber(line_) : QTextBlock();
    if (!marked_.isNull() && marked_.block() != want) setFormats(marked_.block(), {}, inChange);
    if (!want.isValid()) {
        marked_ = QTextCursor();
        return;
    }
    Formats formats;
    if (const int length = want.length() - 1; length > 0) {
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = length;
        range.format = format_;
        formats << range;
    }
    setFormats(want, formats, inChange);
    marked_ = QTextCursor(want);
}

// The block with `formats`, when they differ, laid out anew.
void LineHighlighter::setFormats(const QTextBlock& block, const Formats& formats, bool inChange) {
    if (!block.isValid()) return;
    QTextLayout* layout = block.layout();
    if (layout->formats() == formats) return;
    busy_ = true;
    const int lines = layout->lineCount();
    const qreal height = layout->boundingRect().height();
    // A block that now reaches past the document's width goes through the
    // document's layout as well. Marked dirty, it loses its lines and is
    // laid out anew at the document's next layout of it, not when
    // markContentsDirty returns: when the box paints it, or when the box is
    // asked where a caret in it stands (ensureCursorVisible, which a caller
    // that shows the line runs at once). That layout widens the document
    // (and the box's scroll range) to it. (A block that gets narrower
    // leaves the document as wide as it was: the scroll range may then
    // reach past the widest line, never fall short of it.)
    if (inChange || lines == 0 || !relayOut(*layout, formats) || widerThanDocument(*layout)) {
        // The document's layout lays the block out (in a change, with the
        // rest of the change) at its next layout.
        layout->setFormats(formats);
        doc_->markContentsDirty(block.position(), block.length());
    } else if (layout->boundingRect().height() != height) {
        emit doc_->documentLayout()->update();   // the lines below move
    } else {
        emit doc_->documentLayout()->updateBlock(block);
    }
    busy_ = false;
}

// The width the document's layout takes for the block (its widest line and
// the document's margins) beyond the document's.
bool LineHighlighter::widerThanDocument(const QTextLayout& layout) const {
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return widest + 2 * doc_->documentMargin() > doc_->documentLayout()->documentSize().width();
}

} // namespace z60app
