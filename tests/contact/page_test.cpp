// The contact page's handlers around a scripted exchange: which box goes
// where in each frame, the error box of bad boxes and cells (nothing sent),
// replies without a status word, reads past the grid's 128 cells, the
// SLE4428 write's high address part, and handlers that leave the grid alone.
#include "controls.h"
#include "hex_bytes.h"
#include "qt_fakes.h"

#include "contact/contact_page.h"
#include "contact/sle_panels.h"
#include "widgets/hex_cell_grid.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace z60app;
using namespace z60test;

namespace {

// Stands in for the window. Each exchange records the image it was handed, logs "exchange" and
// answers with replyBody. Clearing and closing the record are only logged, so a test can check the
// order clear, exchange, close. It also acts as its own PanelLock and keeps every widget
// registered as lockable.
class ScriptedContext : public FormContext, public PanelLock {
public:
    explicit ScriptedContext(Family f) : family_(f) {}
    Family family() const override { return family_; }
    QWidget* window() const override { return nullptr; }
    bool connected() const override { return true; }
    // Always returns 0 and copies replyBody into the reply, so a test varies only replyBody to
    // steer what the handler shows.
    int exchange(std::vector<uint8_t>& image, Reply& reply) override {
        sent.push_back(image);
        events << QStringLiteral("exchange");
        reply.body = replyBody;
        return 0;
    }
    void clearRecordUnlessKept() override { events << QStringLiteral("clear"); }
    void closeRecord() override { events << QStringLiteral("close"); }
    PanelLock* panelLock() override { return this; }

    void registerFrame(int, QWidget*) override {}
    QWidget* frame(int) const override { return nullptr; }
    // Collects the widgets the page registers so a test can check that SSTab2 is the only one.
    void registerLockable(QWidget* w) override { lockables.push_back(w); }
    void CloseButtnFun() override {}
    void OpenButtnFun() override {}

    Family family_;
    // The default reply is a five-byte header followed by 90 00 with no data, which the handlers
    // report as "Execute OK".
    Bytes replyBody = hex("50 52 33 30 30 90 00");
    std::vector<Bytes> sent;
    QStringList events;
    std::vector<QWidget*> lockables;
};

// Every page test runs once per family, since the contact page index and some texts differ between
// them.
const Family kFamilies[] = {Family::Rs232, Family::Usb};

// Builds a bare host for the contact card and drives its controls by object name through Controls.
class ContactPageTest : public ::testing::Test, protected Controls {
protected:
    // Each call replaces the context and the host, so a loop can reopen a clean page per case;
    // resetting the host deletes the old widgets with it. Six main tabs cover either family's
    // contact page index. Clearing the prompter drops anything shown while installing, so a test
    // sees only the boxes its own clicks raise.
    ContactPage& open(Family family) {
        ctx = std::make_unique<ScriptedContext>(family);
        host = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(host.get());
        icFrame = new QGroupBox;
        new QVBoxLayout(icFrame);
        mainTabs = new QTabWidget;
        for (int i = 0; i < 6; ++i) mainTabs->addTab(new QWidget, QString::number(i));
        v->addWidget(icFrame);
        v->addWidget(mainTabs);
        ContactCardHosts hosts;
        hosts.icFrame = icFrame;
        // The card gets the main tab widget's page at the family's contactPage index. The type
        // test moves the main tabs to that index.
        hosts.contactPage = mainTabs->widget(contactProfile(family).contactPage);
        hosts.mainTabs = mainTabs;
        hosts.contactPageIndex = contactProfile(family).contactPage;
        page = installContactCard(*ctx, hosts);
        prompter.clear();
        return *page;
    }
    // Lengths the few filled cells serve.
    void shortLengths() {
        set("SL4442Long", "04");
        set("SL4428Long", "04");
    }
    // Controls looks names up under this root.
    QWidget* controlsRoot() const override { return host.get(); }
    // Sets cells from cell 0 on and leaves the rest as they were; an empty list changes nothing.
    void cells(const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) page->grid()->cell(i)->setText(texts[i]);
    }
    // Texts of the first n cells, all 128 by default.
    QStringList gridTexts(int n = 128) {
        QStringList t;
        for (int i = 0; i < n; ++i) t << page->grid()->text(i);
        return t;
    }
    // Every conversion failure shows this one box: a fixed text, the "Caution" title and the
    // exclamation icon, with no other box beside it.
    void expectErrorBoxOnly() {
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, "Error:Please Check The Data Effective");
        EXPECT_EQ(prompter.last().title, "Caution");
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    }

    z60test::FakePrompter prompter;
    std::unique_ptr<ScriptedContext> ctx;
    std::unique_ptr<QWidget> host;
    QGroupBox* icFrame = nullptr;
    QTabWidget* mainTabs = nullptr;
    ContactPage* page = nullptr;
};

// The fourteen buttons on the two SLE pages that send a memory-card frame; the supply and
// type-test buttons are not among them.
const char* const kMemoryButtons[] = {
    "SL4442ReadCenChu", "SL4442ReadBaoHu", "SL4442ReadAnquan", "SL4442Pass",    "SL4442Change",
    "SL4442WriteCenChu", "SL4442WriteBaoHu", "SL4428READAREA", "SL4428READBIT", "SL4428PASS",
    "SL4428CHANGE",     "SL4428WRITENO",   "SL4428WRITEYES",  "SL4428WriteBIT"};

} // namespace

// For each button the boxes and cells are set first. One click must then send exactly one frame
// with each box in its place and show only the "Transmit Command" box. It must also clear the
// record before the exchange and close it after. One-digit boxes are widened, so "5" goes out as
// 05 and "C" as 0C. The write with length 03 sends cells 0 to 2 and leaves cell 3 out.
TEST_F(ContactPageTest, FramesTakeEachBoxWhereItBelongs) {
    const struct {
        const char* button;
        std::vector<std::pair<const char*, const char*>> boxes;
        QStringList cells;
        const char* image;
    } cases[] = {
        {"SL4442ReadCenChu", {{"SL4442Add1", "5"}, {"SL4442Long", "C0"}}, {}, "F2 00 08 43 52 33 00 B0 00 05 C0 00 00"},
        {"SL4442ReadBaoHu", {{"SL4442Add1", ""}, {"SL4442Long", ""}}, {}, "F2 00 08 43 52 33 00 B0 01 00 04 00 00"},
        {"SL4442ReadAnquan", {{"SL4442Add1", ""}, {"SL4442Long", ""}}, {}, "F2 00 08 43 52 33 00 B0 02 00 04 00 00"},
        {"SL4442Pass", {{"SL4442Pass1", "12"}, {"SL4442Pass2", "3"}, {"SL4442Pass3", "AB"}}, {},
         "F2 00 0B 43 52 33 00 20 03 01 03 12 03 AB 00 00"},
        {"SL4442Change", {{"SL4442Pass1", "01"}, {"SL4442Pass2", "02"}, {"SL4442Pass3", "03"}}, {},
         "F2 00 0B 43 52 33 00 D0 02 01 03 01 02 03 00 00"},
        {"SL4442WriteCenChu", {{"SL4442Add1", "20"}, {"SL4442Long", "03"}}, {"11", "5", "22", "99"},
         "F2 00 0B 43 52 33 00 D0 00 20 03 11 05 22 00 00"},
        {"SL4442WriteCenChu", {{"SL4442Add1", "00"}, {"SL4442Long", "00"}}, {}, "F2 00 08 43 52 33 00 D0 00 00 00 00 00"},
        // The protection write sends cells 0 to 3 whatever the length box holds.
        {"SL4442WriteBaoHu", {{"SL4442Long", ""}}, {"FE", "FF", "7", "FF", "AA"},
         "F2 00 0C 43 52 33 00 D0 01 00 04 FE FF 07 FF 00 00"},
        {"SL4428READAREA", {{"SL4428Add1", "1F"}, {"SL4428Add2", "10"}, {"SL4428Long", "4"}}, {},
         "F2 00 08 43 52 34 00 B0 1F 10 04 00 00"},
        {"SL4428READBIT", {{"SL4428Add1", ""}, {"SL4428Add2", ""}, {"SL4428Long", ""}, {"SL4428Pass1", ""}}, {},
         "F2 00 08 43 52 34 00 B0 10 00 80 00 00"},
        {"SL4428PASS", {{"SL4428Pass1", "AB"}, {"SL4428Pass2", "C"}}, {}, "F2 00 0A 43 52 34 00 20 00 00 02 AB 0C 00 00"},
        {"SL4428CHANGE", {{"SL4428Pass1", "12"}, {"SL4428Pass2", "34"}}, {}, "F2 00 0A 43 52 34 00 24 01 00 02 12 34 00 00"},
        {"SL4428WRITENO", {{"SL4428Add1", "3"}, {"SL4428Add2", "FF"}, {"SL4428Long", "02"}}, {"D1", "D2"},
         "F2 00 0A 43 52 34 00 D0 03 FF 02 D1 D2 00 00"},
        {"SL4428WRITEYES", {{"SL4428Add1", "02"}, {"SL4428Add2", "10"}, {"SL4428Long", "04"}}, {"D1", "D2", "D3", "D4"},
         "F2 00 0C 43 52 34 00 D0 12 10 04 D1 D2 D3 D4 00 00"},
        {"SL4428WriteBIT", {{"SL4428Add1", "03"}, {"SL4428Add2", "00"}, {"SL4428Long", "00"}}, {},
         "F2 00 08 43 52 34 00 D0 23 00 00 00 00"},
    };
    // The protection and security reads ignore their boxes: emptied boxes still give their fixed
    // address and length, 00 04 or 10 00 80.
    for (Family f : kFamilies) {
        for (const auto& c : cases) {
            // Reopening per case keeps boxes and cells from leaking between rows.
            open(f);
            for (const auto& [name, text] : c.boxes) set(name, text);
            cells(c.cells);
            click(c.button);
            ASSERT_EQ(ctx->sent.size(), 1u) << c.button;
            EXPECT_EQ(ctx->sent[0], hex(c.image)) << c.button;
            ASSERT_EQ(prompter.boxes.size(), 1u) << c.button;
            EXPECT_EQ(prompter.last().title, "Transmit Command") << c.button;
            EXPECT_EQ(ctx->events, QStringList({"clear", "exchange", "close"})) << c.button;
        }
    }
}

// Each case breaks one box or cell. The click must show only the error box, send nothing and still
// close the record. A length of 81 asks for 129 cells, one more than the grid holds. A write stops
// at the first empty or non-hex cell inside its length.
TEST_F(ContactPageTest, BadBoxesAndCellsAreTheErrorBoxAndSendNothing) {
    const struct {
        const char* button;
        std::vector<std::pair<const char*, const char*>> boxes;
        QStringList cells;
    } cases[] = {
        {"SL4442ReadCenChu", {{"SL4442Add1", ""}}, {}},
        {"SL4442ReadCenChu", {{"SL4442Long", "G"}}, {}},
        {"SL4442Pass", {{"SL4442Pass3", ""}}, {}},
        {"SL4442Change", {{"SL4442Pass1", "X"}}, {}},
        {"SL4442WriteCenChu", {{"SL4442Long", "81"}}, {}},            // no cell 128
        {"SL4442WriteCenChu", {{"SL4442Long", "04"}}, {"11", "", "22", "33"}},
        {"SL4442WriteCenChu", {{"SL4442Long", "02"}, {"SL4442Add1", ""}}, {"11", "22"}},
        {"SL4442WriteBaoHu", {}, {"11", "22", "33", ""}},
        {"SL4442WriteBaoHu", {}, {"11", "2G", "33", "44"}},
        {"SL4428READAREA", {{"SL4428Add2", ""}}, {}},
        {"SL4428PASS", {{"SL4428Pass2", ""}}, {}},
        {"SL4428CHANGE", {{"SL4428Pass1", ""}}, {}},
        {"SL4428WRITENO", {{"SL4428Add1", ""}}, {"11"}},
        {"SL4428WRITEYES", {{"SL4428Long", ""}}, {"11"}},
        {"SL4428WriteBIT", {{"SL4428Long", "81"}}, {}},
        {"SL4428WRITENO", {{"SL4428Long", "02"}, {"SL4428Add2", ""}}, {"11", "22"}},
        {"SL4428WRITENO", {{"SL4428Long", "03"}}, {"11", "", "22"}},
    };
    for (Family f : kFamilies) {
        for (const auto& c : cases) {
            open(f);
            // Five filled cells plus 123 empty ones make the full 128, so a grid left alone can be
            // told apart from one a read has emptied.
            const QStringList kept = QStringList({"AA", "BB", "CC", "DD", "EE"}) + QStringList(123, QString());
            cells(kept);
            // The case's cells are laid over the kept ones, so "before" holds both.
            cells(c.cells);
            const QStringList before = gridTexts();
            for (const auto& [name, text] : c.boxes) set(name, text);
            click(c.button);
            EXPECT_TRUE(ctx->sent.empty()) << c.button;
            expectErrorBoxOnly();
            EXPECT_EQ(ctx->events.last(), "close") << c.button;
            // Reads have emptied the grid before they converted; the others leave it.
            const bool reads = QString::fromLatin1(c.button).contains(QStringLiteral("READ"), Qt::CaseInsensitive);
            EXPECT_EQ(gridTexts(), reads ? QStringList(128, QString()) : before) << c.button;
        }
    }
}

// Every handler sends its frame and then shows only the error box when the reply has four bytes or
// one. shortLengths keeps the writes from failing first on empty cells, so the frame really goes
// out.
TEST_F(ContactPageTest, PositiveReplyWithoutStatusWordIsTheErrorBoxInEveryHandler) {
    for (Family f : kFamilies) {
        for (const char* button : kMemoryButtons) {
            for (const char* body : {"50 52 33 90", "50"}) {
                open(f);
                // Four filled cells match the length 04 set by shortLengths, and the protection
                // write needs exactly these four.
                cells({"01", "02", "03", "04"});
                shortLengths();
                ctx->replyBody = hex(body);
                click(button);
                EXPECT_EQ(ctx->sent.size(), 1u) << button;
                expectErrorBoxOnly();
            }
        }
    }
}

// A five-byte body carries no data, and its status word is bytes 3 and 4, here 6F 01. The box
// shows it after the text, with the information icon.
TEST_F(ContactPageTest, HeaderOnlyReplyTakesBytesThreeAndFour) {
    open(Family::Rs232);
    ctx->replyBody = hex("50 52 33 6F 01");
    click("SL4442Pass");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Verification Password Error\r\n6F01");
    EXPECT_EQ(prompter.last().icon, Icon::Information);
}

// The reply carries 0xC0 = 192 data bytes. The read fills all 128 cells with the first 128, 00 to
// 7F, and then shows only the error box, not the status word.
TEST_F(ContactPageTest, ReadPastTheGridFillsEveryCellThenTheErrorBox) {
    for (Family f : kFamilies) {
        for (const char* button : {"SL4442ReadCenChu", "SL4428READAREA"}) {
            open(f);
            Bytes body = hex("50 52 33 30 30");
            for (int i = 0; i < 0xC0; ++i) body.push_back(uint8_t(i));
            body.push_back(0x90);
            body.push_back(0x00);
            ctx->replyBody = body;
            click(button);
            expectErrorBoxOnly();
            EXPECT_EQ(page->grid()->text(0), "00");
            EXPECT_EQ(page->grid()->text(127), "7F");
        }
    }
}

// A 9000 reply here carries 12 34. The security read shows those bytes in its box and empties the
// grid. The other reads put them in cells 0 and 1 and clear the rest. Every other handler leaves
// the grid exactly as it was.
TEST_F(ContactPageTest, OnlyReadsTouchTheGrid) {
    const QStringList kept = QStringList({"AA", "BB", "CC", "DD"}) + QStringList(124, QString());
    for (Family f : kFamilies) {
        for (const char* button : kMemoryButtons) {
            open(f);
            cells(kept);
            // Keeps the writes within the four filled cells so they reach the exchange.
            shortLengths();
            // "9000" carrying two bytes before the status word.
            ctx->replyBody = hex("50 52 33 30 30 12 34 90 00");
            click(button);
            const QString b = QString::fromLatin1(button);
            // Checked before the general "READ" match, which "SL4442ReadAnquan" would also
            // satisfy.
            if (b == "SL4442ReadAnquan") {
                EXPECT_EQ(gridTexts(), QStringList(128, QString()));
                EXPECT_EQ(prompter.last().text, "Execute OK\r\n1234\r\n9000");
            } else if (b.contains(QStringLiteral("READ"), Qt::CaseInsensitive)) {
                EXPECT_EQ(gridTexts(), QStringList({"12", "34"}) + QStringList(126, QString())) << button;
                EXPECT_EQ(prompter.last().text, "Execute OK\r\n9000");
            } else {
                EXPECT_EQ(gridTexts(), kept) << button;
                EXPECT_EQ(prompter.last().text, "Execute OK\r\n9000");
            }
            // A status word other than 9000: the reads leave the grid empty.
            cells(kept);
            ctx->replyBody = hex("50 52 33 30 30 6B 00");
            click(button);
            EXPECT_EQ(prompter.last().text, "Parameter(P1/P2) is error and  Command Cannot be Executed\r\n6B00");
            if (b.contains(QStringLiteral("READ"), Qt::CaseInsensitive) || b == "SL4442ReadAnquan")
                EXPECT_EQ(gridTexts(), QStringList(128, QString())) << button;
            else
                EXPECT_EQ(gridTexts(), kept) << button;
        }
    }
}

// Every row sets the high part and a one-byte length. An expected warning is always the first box,
// with the same title in both families and an OK button. Its text depends on the family and the
// button, as the rows list. When the frame goes, its byte 8 holds the mode in the high nibble and
// the high part in the low one, so mode 1 with 04 gives 14.
TEST_F(ContactPageTest, Sle4428WriteHighAddressPart) {
    const struct {
        Family family;
        const char* button;
        int mode;
        const char* high;
        const char* warning;   // nullptr: none
        bool sent;
    } cases[] = {
        {Family::Rs232, "SL4428WRITENO", 0, "3", nullptr, true},
        {Family::Rs232, "SL4428WriteBIT", 2, "03", nullptr, true},
        {Family::Rs232, "SL4428WRITEYES", 1, "04", "地址超出了范围", true},
        {Family::Rs232, "SL4428WriteBIT", 2, "0F", "Addr Out of range", true},
        {Family::Usb, "SL4428WriteBIT", 2, "0F", "地址超出了范围", true},
        {Family::Rs232, "SL4428WRITENO", 0, "13", "地址超出了范围", false},
        {Family::Rs232, "SL4428WriteBIT", 2, "10", "Addr Out of range", false},
        {Family::Usb, "SL4428WRITEYES", 1, "FF", "地址超出了范围", false},
    };
    for (const auto& c : cases) {
        open(c.family);
        set("SL4428Add1", c.high);
        set("SL4428Long", "01");
        cells({"5A"});
        click(c.button);
        size_t box = 0;
        if (c.warning) {
            ASSERT_GE(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text, c.warning) << c.high;
            EXPECT_EQ(prompter.boxes[0].title, "警告");
            EXPECT_EQ(prompter.boxes[0].icon, Icon::Exclamation);
            EXPECT_EQ(prompter.boxes[0].buttons, Buttons::Ok);
            box = 1;
        }
        if (c.sent) {
            ASSERT_EQ(ctx->sent.size(), 1u) << c.high;
            // The high box is parsed as hex so it compares as a byte. Only rows that send reach
            // this line, and all of them are below 10.
            const uint8_t high = uint8_t(QString::fromLatin1(c.high).toUInt(nullptr, 16));
            EXPECT_EQ(ctx->sent[0][8], uint8_t(c.mode << 4 | high)) << c.high;
            ASSERT_EQ(prompter.boxes.size(), box + 1);
            EXPECT_EQ(prompter.last().title, "Transmit Command");
            EXPECT_EQ(ctx->events, QStringList({"clear", "exchange", "close"}));
        } else {
            // Ends as after the error box: nothing sent, the record closed, no other box.
            EXPECT_TRUE(ctx->sent.empty()) << c.high;
            EXPECT_EQ(prompter.boxes.size(), box);
            // A stopped write still clears and closes the record but never exchanges.
            EXPECT_EQ(ctx->events, QStringList({"clear", "close"}));
        }
    }
    // An empty high part: the error box without a warning; above 3 with a bad
    // length: the warning, then the error box.
    open(Family::Rs232);
    set("SL4428Add1", "");
    // An empty high part cannot be converted, so only the error box appears and no warning comes
    // before it.
    click("SL4428WRITENO");
    expectErrorBoxOnly();
    open(Family::Rs232);
    set("SL4428Add1", "04");
    set("SL4428Long", "81");
    // The high part is checked before the length. 04 raises the warning, then length 81 (129
    // cells) fails with the error box, and nothing is sent.
    click("SL4428WRITENO");
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, "地址超出了范围");
    EXPECT_EQ(prompter.boxes[1].text, "Error:Please Check The Data Effective");
    EXPECT_TRUE(ctx->sent.empty());
}

// Bytes five and six of the reply form the type code, and the box always names the type. When the
// type has a page for the family, the card tabs move to it and the main tabs move to the contact
// page. Otherwise they stay at the 1 and 0 set before the click. A five-byte reply has no code and
// gives "unknown error".
TEST_F(ContactPageTest, TypeTestCodesAndPages) {
    const struct {
        Family family;
        const char* body;
        const char* text;
        int tab;      // SSTab2's page after the test; -1: unchanged
    } cases[] = {
        {Family::Rs232, "50 90 30 30 30 32 31", "24C01 Card", 3},
        {Family::Usb, "50 90 30 30 30 32 39", "24C256 Card", 4},
        {Family::Rs232, "50 90 30 30 30 35 31", "AT88SC1608 Card", 6},
        {Family::Usb, "50 90 30 30 30 35 31", "AT88SC1608 Card", 3},
        {Family::Usb, "50 90 30 30 30 34 31", "AT45D041 Card", 5},
        {Family::Rs232, "50 90 30 30 30 31 30", "T=0 CPU Card", 0},
        {Family::Rs232, "50 90 30 30 30 30 30", "Unknow Type", -1},
        {Family::Usb, "50 90 30 30 30 30 30", "末知卡类型", -1},
        {Family::Rs232, "50 90 30 30 30 20 31", "unknown error", -1},
        {Family::Usb, "50 90 30 30 30", "unknown error", -1},
    };
    for (const auto& c : cases) {
        open(c.family);
        mainTabs->setCurrentIndex(0);
        page->cardTabs()->setCurrentIndex(1);
        ctx->replyBody = hex(c.body);
        click("IRICTestTypeCmd");
        // The type test sends the same frame whatever the family.
        EXPECT_EQ(ctx->sent[0], hex("F2 00 03 43 90 30 00 00"));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, QStringLiteral("Test IC Type Complete\r\n") + QString::fromUtf8(c.text));
        EXPECT_EQ(prompter.last().title, "Test IC Type");
        EXPECT_EQ(prompter.last().icon, Icon::Information);
        EXPECT_EQ(page->cardTabs()->currentIndex(), c.tab < 0 ? 1 : c.tab) << c.text;
        EXPECT_EQ(mainTabs->currentIndex(), c.tab < 0 ? 0 : contactProfile(c.family).contactPage) << c.text;
    }
}

// SSTab2 is the only widget the page registers with the panel lock, and it carries that object
// name.
TEST_F(ContactPageTest, SstabTwoIsRegisteredWithThePanelLock) {
    open(Family::Usb);
    ASSERT_EQ(ctx->lockables.size(), 1u);
    EXPECT_EQ(ctx->lockables[0], page->cardTabs());
    EXPECT_EQ(page->cardTabs()->objectName(), "SSTab2");
}
