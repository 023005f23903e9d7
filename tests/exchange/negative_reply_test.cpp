// Texts of negative replies.
#include "exchange/exchange.h"
#include "qt_fakes.h"

#include <gtest/gtest.h>

using namespace z60app;

// Each case expects ShowNegativeReply to return 1 whether or not a box appears; a null text means
// no box, as for lowercase 'b' or a leading space.
TEST(NegativeReply, ShowsTheCodesTextTitledWithTheCode) {
    struct Case {
        char e1, e0;
        const char* text;  // nullptr: nothing shown
    };
    const Case cases[] = {
        {'1', '0', "Card jam"},
        {'B', '0', "Not received Initialize command"},
        {'b', '0', nullptr},
        {'7', '0', nullptr},
        {'0', '6', "--------"},
        {' ', '1', nullptr},
        {'6', '4', "IC card communication error (Other than \u201c63\u201d)"},
        {'8', '0', "Write Error (No '1')"},
        {'0', '0', "A given command code is unidentified"},
        {'6', '9', "Tried to communicate with IC card not supported in Protocol EMV2000."},
    };
    for (const Case& c : cases) {
        // The prompter is made anew in each case, so boxes from an earlier case are not counted.
        z60test::FakePrompter prompter;
        EXPECT_EQ(ShowNegativeReply(uint8_t(c.e1), uint8_t(c.e0)), 1);
        if (!c.text) {
            EXPECT_TRUE(prompter.boxes.empty()) << c.e1 << c.e0;
            continue;
        }
        ASSERT_EQ(prompter.boxes.size(), 1u) << c.e1 << c.e0;
        EXPECT_EQ(prompter.last().text, QString::fromUtf8(c.text));
        // The title is the fixed prefix followed by both code characters; for example, '6','4'
        // gives "Negative response:64".
        EXPECT_EQ(prompter.last().title, QStringLiteral("Negative response:") + QChar(c.e1) + QChar(c.e0));
        EXPECT_EQ(prompter.last().icon, Icon::Information);
    }
}

TEST(NegativeReply, TableHoldsSeventyThreeCodes) {
    int found = 0, placeholders = 0;
    // Each position tries only these twelve characters, giving 144 pairs; a null text means the
    // pair is absent, and "--------" entries are also counted separately.
    const QString digits = QStringLiteral("0123456789AB");
    for (QChar a : digits)
        for (QChar b : digits) {
            const QString t = negativeReplyText(QString(a) + b);
            if (t.isNull()) continue;
            ++found;
            if (t == QStringLiteral("--------")) ++placeholders;
        }
    EXPECT_EQ(found, 73);
    EXPECT_EQ(placeholders, 23);
}
