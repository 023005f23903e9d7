// The IC auto-move test's plain parts: the frames, the judging of a step's
// exchange, the count and hold boxes as numbers, the error-rate text, and
// the log's live copy of the record.
#include "script/auto_move_logic.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace z60app;
using namespace z60app::automove;
using Bytes = std::vector<uint8_t>;

TEST(AutoMoveLogic, FramesOfTheCycleAndTheInitialize) {
    const struct {
        Step step;
        Bytes image;
    } frames[] = {
        {Step::Eject, {0xF2, 0x00, 0x03, 'C', '3', '0', 0x00, 0x00}},
        {Step::Retrieve, {0xF2, 0x00, 0x03, 'C', '4', '0', 0x00, 0x00}},
        {Step::MoveToIcContact, {0xF2, 0x00, 0x03, 'C', 0x40, '0', 0x00, 0x00}},
        {Step::ColdResetIso, {0xF2, 0x00, 0x04, 'C', 'I', '0', '3', 0x00, 0x00}},
        {Step::GetChallenge, {0xF2, 0x00, 0x08, 'C', 'I', '9', 0x00, 0x84, 0x00, 0x00, 0x08, 0x00, 0x00}},
        {Step::DeactivateCpu, {0xF2, 0x00, 0x03, 'C', 'I', '1', 0x00, 0x00}},
        {Step::ReleaseIcContact, {0xF2, 0x00, 0x03, 'C', 0x40, '2', 0x00, 0x00}},
    };
    for (const auto& f : frames) EXPECT_EQ(stepFrame(f.step), f.image) << int(f.step);
    EXPECT_EQ(initializeFrame(), (Bytes{0xF2, 0x00, 0x0E, 'C', '0', '4', '3', '2', '4', '0', '0', '0', '0', '0', '0',
                                        '0', '1', 0x00, 0x00}));
}

TEST(AutoMoveLogic, JudgingAnExchange) {
    const auto reply = [](Bytes body) { return Reply{std::move(body)}; };
    EXPECT_EQ(judge(0, reply({'P', 'I', '9', '0', '2'})), Outcome::Positive);
    EXPECT_EQ(judge(0, reply({'N', 'I', '9', '6', '0'})), Outcome::Refused);
    EXPECT_EQ(judge(0, reply({'X', 'I', '9', '0', '2'})), Outcome::Refused);
    EXPECT_EQ(judge(-1, reply({})), Outcome::NoReply);
    EXPECT_EQ(judge(-1, reply({'P', 'I', '9', '0', '2'})), Outcome::NoReply);  // an earlier reply kept
    EXPECT_EQ(judge(0, reply({})), Outcome::NoReply);
}

TEST(AutoMoveLogic, NumbersOfTheBoxes) {
    const struct {
        const char* text;
        std::optional<int32_t> whole;   // the hold box
        std::optional<int32_t> target;  // the count box
    } cases[] = {
        {"3000", 3000, 3000},
        {" 12 ", 12, 12},
        {"+7", 7, 7},
        {"2.5", 2, 2},
        {"1.5", 2, 2},
        {"3.5", 4, 4},
        {".5", 0, std::nullopt},
        {"0.99", 1, std::nullopt},  // below 1 before rounding
        {"1e3", 1000, 1000},
        {"2E+1", 20, 20},
        {"0", 0, std::nullopt},
        {"-3", -3, std::nullopt},
        {"-2147483648", -2147483647 - 1, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483647.5", std::nullopt, std::nullopt},  // rounds to 2^31
        {"3000000000", std::nullopt, std::nullopt},
        {"1e10", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"５", std::nullopt, std::nullopt},  // a full-width digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeNumber(QString::fromUtf8(c.text)), c.whole) << c.text;
        EXPECT_EQ(testTarget(QString::fromUtf8(c.text)), c.target) << c.text;
    }
}

TEST(AutoMoveLogic, ErrorRateText) {
    const struct {
        int32_t errors, tested;
        const char* text;
    } cases[] = {
        {0, 1, "0%"},
        {1, 2, "50%"},
        {1, 3, "33.3333333333333%"},
        {2, 3, "66.6666666666667%"},
        {3, 3, "100%"},
        {1, 8, "12.5%"},
        {1, 2147483647, "4.6566128752458E-08%"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorRateText(c.errors, c.tested), c.text) << c.errors << "/" << c.tested;
}

// The copy follows the record box (a QPlainTextEdit, as the main window's)
// through what it does in a long run: lines added at the end, older lines
// leaving the top, a line put at the top; the text below the copy stays.
// Emptied, the record starts anew and the copy stays behind as it was.
TEST(AutoMoveLogic, RecordCopyFollowsTheRecordUntilItIsEmptied) {
    QPlainTextEdit record;
    QTextDocument log;
    const auto append = [&](const QString& text) {
        QTextCursor c(record.document());
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    };
    const auto logText = [&] { return log.toPlainText(); };
    const auto recordText = [&] { return record.toPlainText(); };
    append("SD: 43 31 31 \nRD: 50 \n");
    QTextCursor(&log).insertText("older entry\n\n");

    RecordCopy copy;
    copy.start(record.document(), &log);
    ASSERT_TRUE(copy.following());
    EXPECT_EQ(logText(), recordText() + "older entry\n\n");

    const std::function<void()> changes[] = {
        [&] { append("SD: 43 34 30 \nRD: 4E 34 30 31 30 \n"); },
        [&] { append("=====\n\n"); },
        [&] {  // the two oldest lines leave the top
            QTextCursor c(record.document());
            c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
            c.removeSelectedText();
        },
        [&] { QTextCursor(record.document()).insertText("(older lines dropped)\n"); },
        [&] {  // the lines before the 20th character leave, as a record kept to a length does
            const QTextBlock b = record.document()->findBlock(20);
            QTextCursor c(record.document());
            c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        },
        [&] {  // a line changed in the middle
            QTextCursor c(record.document()->findBlockByNumber(1));
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.insertText("RD: 50 34 30");
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        ASSERT_TRUE(copy.following()) << i;
        EXPECT_EQ(logText(), recordText() + "older entry\n\n") << i;
        EXPECT_EQ(copy.length(), recordText().size()) << i;
    }

    const QString last = recordText();
    record.clear();
    EXPECT_FALSE(copy.following());
    append("SD: 43 30 34 \n");
    EXPECT_EQ(logText(), last + "older entry\n\n");
}
