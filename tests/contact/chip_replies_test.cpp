// Replies the simulated chips never give, against the 24Cxx and AT88SC1608
// panels on a scripted exchange: status words outside the table (the
// family's default text), bodies too short for a status word, data past
// the grid, and data on the replies of handlers that do not read.
#include "controls.h"
#include "hex_bytes.h"
#include "qt_fakes.h"

#include "contact/at24_panel.h"
#include "contact/at88sc1608_panel.h"
#include "widgets/hex_cell_grid.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace z60app;
using namespace z60test;

namespace {

// Answers every exchange with one reply body and counts what was sent.
class OneReplyContext : public FormContext {
public:
    explicit OneReplyContext(Family f) : family_(f) {}
    Family family() const override { return family_; }
    QWidget* window() const override { return nullptr; }
    bool connected() const override { return true; }
    // Each call keeps a copy of the outgoing image and hands back the same preset body with a zero
    // result, so every exchange looks successful at the transport level and only the body's
    // contents vary.
    int exchange(std::vector<uint8_t>& image, Reply& reply) override {
        sent.push_back(image);
        reply.body = body;
        return 0;
    }
    void clearRecordUnlessKept() override {}
    void closeRecord() override {}

    // Fixed at construction; it selects which text column (rsBox or usbBox) a case is checked
    // against.
    Family family_;
    // Set by the test before a handler runs; an empty body is never used here.
    Bytes body;
    // Grows by one per exchange, so its size shows how many commands a handler sent.
    std::vector<Bytes> sent;
};

// The members are declared in this order so that the context and grid exist before either panel,
// since both panels receive them in their constructors. Sharing one grid means the same cell
// checks apply to both panels.
struct Panels {
    explicit Panels(Family f)
        : ctx(f), grid(128, 16), at24(ctx, contactProfile(f), grid), at1608(ctx, contactProfile(f), grid) {}
    OneReplyContext ctx;
    HexCellGrid grid;
    At24Panel at24;
    At88sc1608Panel at1608;
};

// P 00 00 90 00, then `data`, then the status word.
Bytes positive(const Bytes& data, const char* sw) {
    // For example, positive(three, "90 00") gives 50 00 00 90 00 0A 1B FF 90 00: five header
    // bytes, three data bytes, then the two-byte status word.
    Bytes b = hex("50 00 00 90 00");
    b.insert(b.end(), data.begin(), data.end());
    for (uint8_t x : hex(sw)) b.push_back(x);
    return b;
}

} // namespace

TEST(ChipReplies, StatusWordsDataAndShortBodies) {
    using Handler = void (*)(Panels&);
    const Handler at24Read = [](Panels& p) { p.at24.read(); };
    const Handler at24Write = [](Panels& p) { p.at24.write(); };
    const Handler zoneRead = [](Panels& p) { p.at1608.readZone(); };
    const Handler zoneWrite = [](Panels& p) { p.at1608.writeZone(); };
    const Handler fuses = [](Panels& p) { p.at1608.readFuses(); };
    const Handler password = [](Panels& p) { p.at1608.verifyPassword(); };
    const Bytes three = hex("0A 1B FF");
    // 129 bytes is one more than the grid's 128 cells, so the reply carries data past the grid.
    Bytes many(129, 0x5A);
    const struct {
        const char* what;
        Handler handler;
        Bytes body;
        const char* rsBox;    // nullptr: the error box
        const char* usbBox;
        QStringList cells;    // cells 0..3 afterwards (the grid held "11" "22" "33" "44")
    } cases[] = {
        {"24Cxx read, three bytes", at24Read, positive(three, "90 00"), "Execute OK\r\n9000", "Execute OK\r\n9000",
         {"0A", "1B", "FF", ""}},
        {"24Cxx read, unknown word", at24Read, positive({}, "6A 82"), "unknown error\r\n6A82",
         "unknown error\r\n6A82", {"", "", "", ""}},
        {"24Cxx read, no status word", at24Read, hex("50 00 00 90"), nullptr, nullptr, {"", "", "", ""}},
        {"24Cxx write, data on 9000", at24Write, positive(three, "90 00"), "Execute OK\r\n9000",
         "Execute OK\r\n9000", {"11", "22", "33", "44"}},
        {"zone read, unknown word", zoneRead, positive(three, "6A 82"), "Unknow Error\r\n6A82",
         "unknown error\r\n6A82", {"", "", "", ""}},
        {"zone read, 6B00", zoneRead, positive({}, "6B 00"),
         "Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00",
         "Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00", {"", "", "", ""}},
        {"zone read, 129 bytes", zoneRead, positive(many, "90 00"), nullptr, nullptr, {"5A", "5A", "5A", "5A"}},
        {"zone read, header only", zoneRead, hex("50 00 00 90 00"), "Execute OK\r\n9000", "Execute OK\r\n9000",
         {"", "", "", ""}},
        {"zone write, data on 9000", zoneWrite, positive(three, "90 00"), "Execute OK\r\n9000",
         "Execute OK\r\n9000", {"11", "22", "33", "44"}},
        {"fuses, unknown word", fuses, positive(three, "6A 82"), "Unknow Error\r\n6A82", "unknown error\r\n6A82",
         {"11", "22", "33", "44"}},
        {"fuses, one byte", fuses, positive(hex("5A"), "90 00"), "Execute OK\r\n5A\r\n9000",
         "Execute OK\r\n5A\r\n9000", {"11", "22", "33", "44"}},
        {"password, data on 9000", password, positive(three, "90 00"), "Execute OK\r\n9000", "Execute OK\r\n9000",
         {"11", "22", "33", "44"}},
    };
    // Every case runs under both families, and each pass builds a fresh prompter and fresh panels
    // so nothing carries over from the previous case.
    for (Family f : {Family::Rs232, Family::Usb}) {
        for (const auto& c : cases) {
            z60test::FakePrompter prompter;
            Panels p(f);
            // Sets cells 0 to 3 to 11, 22, 33 and 44 (11 times i+1); the cases whose handlers do
            // not read expect these values to be left unchanged.
            for (int i = 0; i < 4; ++i) p.grid.cell(i)->setText(QStringLiteral("%1").arg(11 * (i + 1)));
            // The length is set to 04 on both panels, once through the 24Cxx length box and once
            // through the AT88SC1608 field found by name.
            p.at24.lengthBox()->setText(QStringLiteral("04"));
            setIn(p.at1608, "ATC1608Long", QStringLiteral("04"));
            p.ctx.body = c.body;
            c.handler(p);
            // Each handler must show exactly one box, whether the reply is accepted or rejected.
            ASSERT_EQ(prompter.boxes.size(), 1u) << c.what;
            // A null text for the current family means the reply should be rejected with the
            // caution box instead of the transmit box.
            const char* text = f == Family::Usb ? c.usbBox : c.rsBox;
            const z60test::ShownBox& box = prompter.boxes.front();
            if (text) {
                EXPECT_EQ(box.text, QString::fromLatin1(text)) << c.what;
                EXPECT_EQ(box.title, "Transmit Command") << c.what;
                EXPECT_EQ(box.icon, Icon::Information) << c.what;
            } else {
                EXPECT_EQ(box.text, "Error:Please Check The Data Effective") << c.what;
                EXPECT_EQ(box.title, "Caution") << c.what;
                EXPECT_EQ(box.icon, Icon::Exclamation) << c.what;
            }
            QStringList cells;
            for (int i = 0; i < 4; ++i) cells << p.grid.text(i);
            EXPECT_EQ(cells, c.cells) << c.what;
            // Even a rejected reply follows exactly one exchange, so no handler retries or sends a
            // second command.
            EXPECT_EQ(p.ctx.sent.size(), 1u) << c.what;
        }
    }
}
