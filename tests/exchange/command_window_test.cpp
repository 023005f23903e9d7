// The command-window convention, around a scripted exchange.
#include "exchange/command_window.h"
#include "exchange/app_state.h"
#include "qt_fakes.h"

#include <gtest/gtest.h>

using namespace z60app;

namespace {

// Reply body the scripted exchange hands back by default: its first byte 'P' is what the
// convention treats as a positive reply, and five bytes give `Reply::len()` 7 in the test below.
constexpr uint8_t kPositive[] = {'P', '3', '0', '0', '0'};

// Plays the window's side of `FormContext::run`: each hook appends its name to `events`, so a test
// can check the order of clear, exchange and close, and whether the exchange was reached at all.
class ScriptedContext : public FormContext {
public:
    explicit ScriptedContext(Family f) : family_(f) {}
    Family family() const override { return family_; }
    QWidget* window() const override { return nullptr; }
    bool connected() const override { return isConnected; }
    // Keeps every image passed in. It copies `replyBody` into the reply only when `result` is 0,
    // so a failing result leaves the reply as it was.
    int exchange(std::vector<uint8_t>& image, Reply& reply) override {
        sent.push_back(image);
        events << QStringLiteral("exchange");
        if (result == 0) reply.body = replyBody;
        return result;
    }
    void clearRecordUnlessKept() override { events << QStringLiteral("clear"); }
    void closeRecord() override { events << QStringLiteral("close"); }

    Family family_;
    bool isConnected = true;
    // Value the exchange returns: 0 for a completed exchange, -1 for a failed one in these tests.
    int result = 0;
    std::vector<uint8_t> replyBody = std::vector<uint8_t>(std::begin(kPositive), std::end(kPositive));
    std::vector<std::vector<uint8_t>> sent;
    QStringList events;
};

} // namespace

// The frame image is 0xF2, a two-byte length (high byte first), 'C', the two command bytes, the
// data, then two zero bytes. The length counts 'C', the command bytes and the data: 3 with no
// data, 6 with three bytes (size 11), and 303 with 300 bytes, stored as 0x01 and 0x2F (256 + 47).
TEST(FrameImage, LayoutAndLength) {
    EXPECT_EQ(buildFrameImage('3', '0'), (std::vector<uint8_t>{0xF2, 0x00, 0x03, 'C', '3', '0', 0x00, 0x00}));
    const auto rf = buildFrameImage('4', '0', {'A', 'B', 'C'});
    EXPECT_EQ(rf.size(), 11u);
    EXPECT_EQ(rf[2], 6);
    const auto longImage = buildFrameImage('7', '1', std::vector<uint8_t>(300, 0x55));
    EXPECT_EQ(longImage[1], 0x01);
    EXPECT_EQ(longImage[2], 0x2F);  // 303
}

// When the context is not connected, `run` returns -1 and shows one exclamation box whose text and
// title depend on the family. `MsgResult` holds Ok, and no hook is called, so no record is cleared
// or closed.
TEST(Convention, GateShowsTheFamilysBoxAndSendsNothing) {
    const struct {
        Family family;
        const char* text;
        const char* title;
    } cases[] = {{Family::Rs232, "Comm. Port Setup First", "Caution"}, {Family::Usb, "请先连接读写器", "警告"}};
    for (const auto& c : cases) {
        z60test::FakePrompter prompter;
        ScriptedContext ctx(c.family);
        ctx.isConnected = false;
        EXPECT_EQ(ctx.run('1', '1', {}, nullptr), -1);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompter.last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
        EXPECT_EQ(MsgResult(), int(Answer::Ok));
        EXPECT_TRUE(ctx.events.isEmpty());
    }
}

// One context is reused across five runs, so the counts at the end add up over all of them.
TEST(Convention, ReplyDecidesByItsFirstByte) {
    z60test::FakePrompter prompter;
    ScriptedContext ctx(Family::Rs232);
    int positives = 0;
    auto onPositive = [&](const Reply& r) {
        ++positives;
        // A five-byte body reports length 7 (body size plus 2), and it carries no data after its
        // status bytes.
        EXPECT_EQ(r.len(), 7);
        EXPECT_TRUE(r.data().empty());
    };

    EXPECT_EQ(ctx.run('3', '0', {}, onPositive), 0);
    EXPECT_EQ(positives, 1);
    EXPECT_EQ(ctx.events, (QStringList{"clear", "exchange", "close"}));
    EXPECT_TRUE(prompter.boxes.empty());

    // 'N' shows a box whose title joins "Negative response:" and bytes 3 and 4 ("10"), with the
    // text looked up for that code. The positive action is not called.
    ctx.replyBody = {'N', '3', '0', '1', '0'};
    EXPECT_EQ(ctx.run('3', '0', {}, onPositive), 0);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Card jam"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("Negative response:10"));

    // A first byte that is neither 'P' nor 'N' shows no box and calls no action.
    ctx.replyBody = {'X', '3', '0', '0', '0'};
    ctx.result = 0;
    ctx.run('3', '0', {}, onPositive);
    ctx.result = -1;  // a failed exchange shows nothing further
    ctx.run('3', '0', {}, onPositive);
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(positives, 1);
    // The record is closed after each of the four runs that got past the gate: positive, negative,
    // unknown and failed.
    EXPECT_EQ(ctx.events.count(QStringLiteral("close")), 4);
}

// With `steps.trap` set, a `DataError` thrown while building the data becomes the Caution box and
// a return of -1. The exchange is never reached, yet the record is still cleared and closed.
TEST(Convention, TrapShowsTheDataErrorThenCloses) {
    z60test::FakePrompter prompter;
    ScriptedContext ctx(Family::Usb);
    FormContext::Steps steps;
    steps.trap = true;
    const int r = ctx.run(
        '5', '1', []() -> std::vector<uint8_t> { throw DataError{}; }, nullptr, steps);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(ctx.sent.empty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Error:Please Check The Data Effective"));
    EXPECT_EQ(prompter.last().title, QStringLiteral("Caution"));
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    EXPECT_EQ(ctx.events, (QStringList{"clear", "close"}));

    // An error in the positive action is trapped the same way.
    prompter.clear();
    // The throw comes here after a successful exchange, from the positive action, and ends in the
    // same box.
    ctx.run('5', '1', [] { return std::vector<uint8_t>{}; }, [](const Reply&) { throw DataError{}; }, steps);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Error:Please Check The Data Effective"));
}

// The RS-232 family shows a fixed "Success" / "OK" box. The USB family appends 成功 to the caption
// and uses the caption as the title, with an information icon.
TEST(Convention, SuccessTextsPerFamily) {
    z60test::FakePrompter prompter;
    ScriptedContext(Family::Rs232).showSuccess(QStringLiteral("移动卡到前端"));
    ScriptedContext(Family::Usb).showSuccess(QStringLiteral("移动卡到前端"));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("Success"));
    EXPECT_EQ(prompter.boxes[0].title, QStringLiteral("OK"));
    EXPECT_EQ(prompter.boxes[1].text, QStringLiteral("移动卡到前端成功"));
    EXPECT_EQ(prompter.boxes[1].title, QStringLiteral("移动卡到前端"));
    EXPECT_EQ(prompter.boxes[1].icon, Icon::Information);
}
