// The key filter of text boxes against one rule, on the three kinds of box.
#include "widgets/key_filter.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace z60app;

namespace {

// Hexadecimal digits with a-f raised, Backspace and Enter kept, all else
// dropped; every character the rule sees is noted.
struct Rule {
    QString seen;
    KeyRule rule() {
        return [this](QChar c) -> std::optional<QChar> {
            seen += c;
            const char16_t u = c.unicode();
            if (u >= 'a' && u <= 'f') return QChar(char16_t(u - 0x20));
            if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || u == 0x08 || u == 0x0D) return c;
            return std::nullopt;
        };
    }
};

// The same view of a QLineEdit, QPlainTextEdit or QTextEdit.
struct Box {
    std::unique_ptr<QWidget> widget;
    std::function<QString()> text;
    std::function<void(const QString&, int)> setText;  // text and caret
    std::function<int()> caret;
    std::function<QString()> selected;
};

Box lineEdit() {
    auto* e = new QLineEdit;
    return {std::unique_ptr<QWidget>(e), [e] { return e->text(); },
            [e](const QString& t, int c) { e->setText(t); e->setCursorPosition(c); },
            [e] { return e->cursorPosition(); }, [e] { return e->selectedText(); }};
}

template <class Edit>
Box textEdit() {
    auto* e = new Edit;
    return {std::unique_ptr<QWidget>(e), [e] { return e->toPlainText(); },
            [e](const QString& t, int c) {
                e->setPlainText(t);
                QTextCursor cur = e->textCursor();
                cur.setPosition(c);
                e->setTextCursor(cur);
            },
            [e] { return e->textCursor().position(); }, [e] { return e->textCursor().selectedText(); }};
}

const QString kEnter(1, QChar(0x0D));

} // namespace

TEST(KeyFilter, KeysAgainstARuleOnEveryKindOfBox) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString keyText;   // the text the key event carries
        QString after;     // box text after the key (before: "12", caret between the digits); null: not checked
        int caret;         // -1: not checked
        QString seen;      // characters the rule saw
    };
    const Case cases[] = {
        {"kept", Qt::Key_5, Qt::NoModifier, "5", "152", 2, "5"},
        {"replaced", Qt::Key_A, Qt::NoModifier, "a", "1A2", 2, "a"},
        {"shifted", Qt::Key_B, Qt::ShiftModifier, "B", "1B2", 2, "B"},
        {"dropped", Qt::Key_G, Qt::NoModifier, "g", "12", 1, "g"},
        {"dropped non-ASCII", Qt::Key_Eacute, Qt::NoModifier, "é", "12", 1, "é"},
        {"several characters", Qt::Key_unknown, Qt::NoModifier, "a5g", "1A52", 3, "a5g"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "2", 0, "\b"},
        {"Backspace without text", Qt::Key_Backspace, Qt::NoModifier, "", "2", 0, "\b"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "12", 1, "\x1b"},
        {"Delete with DEL", Qt::Key_Delete, Qt::NoModifier, "\x7f", "1", 1, ""},
        {"Left", Qt::Key_Left, Qt::NoModifier, "", "12", 0, ""},
        {"Right", Qt::Key_Right, Qt::NoModifier, "", "12", 2, ""},
        {"Home", Qt::Key_Home, Qt::NoModifier, "", "12", 0, ""},
        {"End", Qt::Key_End, Qt::NoModifier, "", "12", 2, ""},
        {"Up", Qt::Key_Up, Qt::NoModifier, "", "12", -1, ""},
        {"Down", Qt::Key_Down, Qt::NoModifier, "", "12", -1, ""},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", QString(), -1, ""},  // the box's own Tab
        {"F5", Qt::Key_F5, Qt::NoModifier, "", "12", 1, ""},
        {"Alt+A types nothing", Qt::Key_A, Qt::AltModifier, "a", "12", 1, ""},
        {"Ctrl+G types nothing", Qt::Key_G, Qt::ControlModifier, "\x07", "12", 1, ""},
    };
    const std::function<Box()> kinds[] = {lineEdit, textEdit<QPlainTextEdit>, textEdit<QTextEdit>};
    for (const auto& make : kinds) {
        Box box = make();
        Rule rule;
        installKeyFilter(box.widget.get(), rule.rule());
        const QString kind = QString::fromLatin1(box.widget->metaObject()->className());
        for (const Case& c : cases) {
            box.setText("12", 1);
            rule.seen.clear();
            QTest::sendKeyEvent(QTest::Click, box.widget.get(), c.key, c.keyText, c.mods);
            const QString where = kind + QStringLiteral(": ") + QString::fromLatin1(c.what);
            if (!c.after.isNull()) {
                EXPECT_EQ(box.text(), c.after) << where.toStdString();
            }
            if (c.caret >= 0) {
                EXPECT_EQ(box.caret(), c.caret) << where.toStdString();
            }
            EXPECT_EQ(rule.seen, c.seen) << where.toStdString();
        }

        // Select all with Ctrl+A (the platform's text is SOH), then Delete.
        box.setText("12", 2);
        rule.seen.clear();
        QTest::sendKeyEvent(QTest::Click, box.widget.get(), Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
        EXPECT_EQ(box.selected(), "12") << kind.toStdString();
        QTest::keyClick(box.widget.get(), Qt::Key_Delete);
        EXPECT_EQ(box.text(), "") << kind.toStdString();

        // Paste is not filtered.
        QApplication::clipboard()->setText(QStringLiteral("xy"));
        QTest::keyClick(box.widget.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.text(), "xy") << kind.toStdString();
        EXPECT_EQ(rule.seen, "") << kind.toStdString();

        // Enter reaches the rule as 0Dh; kept, it does what Enter does in the box.
        box.setText("12", 2);
        auto* line = qobject_cast<QLineEdit*>(box.widget.get());
        std::unique_ptr<QSignalSpy> returns;
        if (line) returns = std::make_unique<QSignalSpy>(line, &QLineEdit::returnPressed);
        QTest::keyClick(box.widget.get(), Qt::Key_Return);
        EXPECT_EQ(rule.seen, kEnter) << kind.toStdString();
        if (line) {
            EXPECT_EQ(box.text(), "12");
            EXPECT_EQ(returns->count(), 1);
        } else {
            EXPECT_EQ(box.text(), "12\n") << kind.toStdString();
        }

        // Committed input-method text, character by character; pre-edit text is not offered.
        box.setText("12", 2);
        rule.seen.clear();
        QInputMethodEvent preedit(QStringLiteral("ab"), {});
        QCoreApplication::sendEvent(box.widget.get(), &preedit);
        EXPECT_EQ(rule.seen, "") << kind.toStdString();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("a5g序"));
        QCoreApplication::sendEvent(box.widget.get(), &commit);
        EXPECT_EQ(box.text(), "12A5") << kind.toStdString();
        EXPECT_EQ(rule.seen, "a5g序") << kind.toStdString();
    }
}

TEST(KeyFilter, ReplacedKeysTypeLikeKeysAndDroppedOnesGoNowhere) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    new QVBoxLayout(&dialog);
    dialog.layout()->addWidget(edit);
    Rule rule;
    installKeyFilter(edit, rule.rule());
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    // The box's maximum length holds for a replaced character too.
    edit->setMaxLength(3);
    edit->setText("12");
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(edit->text(), "12A");
    // A replaced key is one undo step like any typed key.
    edit->undo();
    EXPECT_EQ(edit->text(), "12");

    // A dropped Escape does not reach the dialog; without a rule, it closes it.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 0);
    auto* plain = new QLineEdit(&dialog);
    QTest::keyClick(plain, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(KeyFilter, KeepOnly) {
    const KeyRule digits = keepOnly([](QChar c) { return c.isDigit(); });
    EXPECT_EQ(digits(QChar('7')), QChar('7'));
    EXPECT_EQ(digits(QChar('x')), std::nullopt);
    EXPECT_EQ(digits(QChar(0x08)), std::nullopt);
}
