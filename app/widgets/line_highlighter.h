// One line of a plain text box laid out in a format of its own (the command
// line's script box shows the line being sent bold and blue). A format of
// the line's layout, unlike an extra selection (which only recolours what is
// already laid out), also changes the font, so a bold line really shows
// bold. It touches neither the text nor the undo history. Only the blocks
// that can hold the format are looked at, never the whole text, so a long
// text costs no more to load, edit or step through than the box itself.
#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>

class QTextBlock;
class QTextDocument;

namespace z60app {

class LineHighlighter final : public QObject {
public:
    // Owned by `document`.
    LineHighlighter(QTextDocument* document, const QTextCharFormat& format);

    // The block (line of a box without wrapping) that takes the format;
    // -1: none.
    void setLine(int k);

private:
    using Formats = QList<QTextLayout::FormatRange>;

    void changed();
    void apply(bool inChange);
    void setFormats(const QTextBlock& block, const Formats& formats, bool inChange);
    bool widerThanDocument(const QTextLayout& layout) const;

    QTextDocument* doc_;
    QTextCharFormat format_;
    int line_ = -1;
    QTextCursor marked_;   // at the start of the block that holds the format
    bool busy_ = false;
};

} // namespace z60app
