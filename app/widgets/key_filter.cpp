// The key filter of text boxes. A key whose characters the rule changes is
// dropped and sent again with the new text, so the box types it the way it
// types any key (maximum length, overwrite mode, undo).
#include "widgets/key_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace z60app {

namespace {

// The key that types `text` when the rule changed what a key typed.
int keyTyping(const QString& text) {
    if (text.size() != 1) return Qt::Key_unknown;
    const char16_t u = text.at(0).unicode();
    if (u == 0x08) return Qt::Key_Backspace;
    if (u == 0x0D) return Qt::Key_Return;
    if (u == 0x1B) return Qt::Key_Escape;
    // Printable ASCII keys carry the code of their (upper-case) character.
    if (u >= 0x20 && u < 0x7F) return QChar(u).toUpper().unicode();
    return Qt::Key_unknown;
}

class KeyFilter : public QObject {
public:
    KeyFilter(KeyRule rule, QWidget* box) : QObject(box), rule_(std::move(rule)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (resending_) return false;
        if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            const QString commit = im->commitString();
            const QString kept = apply(commit);
            if (kept != commit) im->setCommitString(kept, im->replacementStart(), im->replacementLength());
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            if (k->text().isEmpty()) return false;
            resend(watched, *k, k->key(), QString());  // the shortcut without its character
            return true;
        }
        QString typed;
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End: return false;
        case Qt::Key_Backspace: typed = QChar(0x08); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: typed = QChar(0x0D); break;
        case Qt::Key_Escape: typed = QChar(0x1B); break;
        default: typed = k->text();
        }
        if (typed.isEmpty()) return false;
        const QString kept = apply(typed);
        if (kept == typed) return false;
        if (!kept.isEmpty()) resend(watched, *k, keyTyping(kept), kept);
        return true;
    }

private:
    QString apply(const QString& text) {
        QString out;
        for (QChar c : text)
            if (const auto r = rule_(c)) out += *r;
        return out;
    }

    void resend(QObject* to, const QKeyEvent& k, int key, const QString& text) {
        QKeyEvent again(QEvent::KeyPress, key, k.modifiers(), k.nativeScanCode(), k.nativeVirtualKey(),
                        k.nativeModifiers(), text, k.isAutoRepeat(), k.count(), k.device());
        resending_ = true;
        QCoreApplication::sendEvent(to, &again);
        resending_ = false;
    }

    KeyRule rule_;
    bool resending_ = false;
};

} // namespace

void installKeyFilter(QWidget* box, KeyRule rule) { box->installEventFilter(new KeyFilter(std::move(rule), box)); }

KeyRule keepOnly(std::function<bool(QChar)> accepted) {
    return [accepted = std::move(accepted)](QChar c) -> std::optional<QChar> {
        if (accepted(c)) return c;
        return std::nullopt;
    };
}

} // namespace z60app
