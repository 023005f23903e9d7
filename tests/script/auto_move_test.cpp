// The IC auto-move test through its window: RS232MainForm's "IC Auto Move
// Test" opens it (through the modal hook), the fake clock runs its pauses
// and calls the test's pause hook, the fake prompter records its boxes, and
// the simulator's CPU card answers the cycle over the pseudo-terminal (or
// the library's USB road).
#include "announced.h"
#include "controls.h"
#include "qt_fakes.h"
#include "sim_env.h"
#include "window_fixture.h"

#include "exchange/app_state.h"
#include "layout_check.h"
#include "reader_model.h"
#include "main/main_window.h"
#include "platform/modal.h"
#include "script/auto_move.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace z60test;
using z60app::AutoMove;
using z60app::Family;
using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kInitialize{'C', '0', '4', '3', '2', '4', '0', '0', '0', '0', '0', '0', '0', '1'};
const Bytes kEject{'C', '3', '0'};
const Bytes kRetrieve{'C', '4', '0'};
const Bytes kContacts{'C', 0x40, '0'};
const Bytes kColdReset{'C', 'I', '0', '3'};
const Bytes kChallenge{'C', 'I', '9', 0x00, 0x84, 0x00, 0x00, 0x08};
const Bytes kDeactivate{'C', 'I', '1'};
const Bytes kRelease{'C', 0x40, '2'};
const std::vector<Bytes> kCycle{kEject, kRetrieve, kContacts, kColdReset, kChallenge, kDeactivate, kRelease};

const QString kEquals(60, QLatin1Char('='));
const QString kCrLf = QStringLiteral("\r\n");

std::vector<Bytes> joined(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The SD lines of a log or record, in their order.
QStringList sdLines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(kCrLf))
        if (line.startsWith(QStringLiteral("SD: "))) out << line;
    return out;
}

QString sdLine(const Bytes& body) {
    QString s = QStringLiteral("SD: ");
    for (uint8_t b : body) s += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

// What the boxes show when a run has ended.
struct Outcome {
    QString tested, errors, rate, log;
    bool startEnabled = false;
};

// Pauses of a cycle whose steps all pass: 100 before it, 10 after the hold,
// 10 after the retrieve, 20 after the release.
constexpr size_t kPausesPerCycle = 4;

class AutoMoveTest : public SimProgramFixture {
protected:
    void SetUp() override {
        SimProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        z60app::MainWindow::setExitHandler([] {});
        reader->sim.control("remove");
        ASSERT_EQ(reader->sim.control("insert ic cpu-t0").find("usage"), std::string::npos);
        z60app::setModalHook([this](QDialog& d) {
            ++opened;
            auto* dialog = qobject_cast<AutoMove*>(&d);
            ASSERT_NE(dialog, nullptr);
            if (drive) drive(*dialog);
        });
    }
    void TearDown() override {
        z60app::setModalHook({});
        SimProgramFixture::TearDown();
    }

    // RS232MainForm, opened on COM1 (or on the library's USB road).
    void openMain(bool connect = true, bool usb = false) {
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(Family::Rs232));
        if (usb) click("InterfaceOption1");
        if (connect) {
            click("IROpencom");
            ASSERT_TRUE(window->connected());
        }
        prompter.clear();
        reader->sim.clearCommandLog();
    }
    // Clicks "IC Auto Move Test"; `d` works the window while it is open.
    void withAutoMove(std::function<void(AutoMove&)> d) {
        drive = std::move(d);
        clock.pauses.clear();  // pause indexes count from the opening
        clock.delays.clear();
        click("Command1_0");
        drive = nullptr;
    }
    // Sets the count and the hold, lets `setup` do more, clicks Start.
    Outcome run(const QString& count, const QString& hold = QStringLiteral("0"),
                const std::function<void(AutoMove&)>& setup = {}) {
        Outcome o;
        withAutoMove([&](AutoMove& a) {
            a.countBox()->setText(count);
            a.holdBox()->setText(hold);
            if (setup) setup(a);
            a.startButton()->click();
            o = {a.testedBox()->text(), a.errorsBox()->text(), a.rateBox()->text(), a.logText(),
                 a.startButton()->isEnabled()};
        });
        return o;
    }
    std::vector<Bytes> commands() { return commandLog(); }
    // One case of a table: its own main window and a fresh card; `arm` runs
    // in the pause that begins cycle `cycle` (when all earlier cycles passed).
    void openCase(size_t cycle, std::function<void(z60sim::Simulator&)> arm) {
        openMain();
        reader->sim.control("remove");
        reader->sim.control("insert ic cpu-t0");
        clock.onPause = [this, at = (cycle - 1) * kPausesPerCycle, arm = std::move(arm)](size_t index, int) {
            if (index == at) arm(reader->sim);
        };
    }
    // Ends one case of a table; the next case opens its own main window.
    void endCase() {
        clock.onPause = nullptr;
        reader->sim.clearFaults();
        window.reset();
        resetProgramState();
    }

    std::function<void(AutoMove&)> drive;
    int opened = 0;
};

void expectCounts(const Outcome& o, const char* tested, const char* errors, const char* rate) {
    EXPECT_EQ(o.tested, tested);
    EXPECT_EQ(o.errors, errors);
    EXPECT_EQ(o.rate, rate);
    EXPECT_TRUE(o.startEnabled);
}

} // namespace

TEST_F(AutoMoveTest, ControlsAtLoad) {
    openMain();
    withAutoMove([](AutoMove& a) {
        EXPECT_EQ(a.windowTitle(), "AutoMove");
        ASSERT_EQ(a.tabs()->count(), 3);
        EXPECT_EQ(a.tabs()->tabText(0), "CPU AUTO TEST");
        EXPECT_EQ(a.tabs()->tabText(1), "");
        EXPECT_EQ(a.tabs()->tabText(2), "");
        EXPECT_TRUE(a.tabs()->widget(1)->children().isEmpty());
        EXPECT_TRUE(a.tabs()->widget(2)->children().isEmpty());
        QWidget* page = a.tabs()->widget(0);
        for (QWidget* w : std::initializer_list<QWidget*>{a.holdAtFront(), a.promptWhenError(), a.countBox(),
                                                          a.holdBox(), a.startButton(), a.stopButton(),
                                                          a.testedBox(), a.errorsBox(), a.rateBox()})
            EXPECT_TRUE(page->isAncestorOf(w)) << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{a.logBox(), a.clearButton()})
            EXPECT_FALSE(a.tabs()->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_EQ(a.holdAtFront()->text(), "Hold at front");
        EXPECT_TRUE(a.holdAtFront()->isChecked());
        EXPECT_EQ(a.promptWhenError()->text(), "Prompt when error");
        EXPECT_FALSE(a.promptWhenError()->isChecked());
        EXPECT_EQ(a.countBox()->text(), "100");
        EXPECT_EQ(a.holdBox()->text(), "3000");
        EXPECT_EQ(a.startButton()->text(), "Start");
        EXPECT_EQ(a.stopButton()->text(), "Stop");
        EXPECT_EQ(a.clearButton()->text(), "Clear");
        for (QLineEdit* e : {a.testedBox(), a.errorsBox(), a.rateBox()}) EXPECT_EQ(e->text(), "");
        EXPECT_EQ(a.logText(), "");
        // Each box is named by its caption (screen readers read the buddy).
        std::map<QString, QString> captions;
        for (QLabel* l : a.findChildren<QLabel*>())
            captions[l->buddy() ? l->buddy()->objectName() : l->objectName()] += l->text();
        EXPECT_EQ(captions["Text1"], "Test counts：");
        EXPECT_EQ(captions["Text5"], "frequency:");
        EXPECT_EQ(captions["Text2_0"], "Tested counts：");
        EXPECT_EQ(captions["Text2_1"], "Error counts：");
        EXPECT_EQ(captions["Text2_2"], "Error rate：");
        EXPECT_EQ(captions["Text3"], "If Communication command record lines>500,then Clear");  // the log
        a.show();
        expectControlsWholeAndApart(&a, "AutoMove");
        a.hide();
    });
    EXPECT_EQ(opened, 1);
}

// The log box as a screen reader and the keyboard meet it: announced by the
// note beside it, and left by Tab and Shift+Tab (to Clear below it, and back
// to the last box of the page) as any box of the window is left, without a
// tab put into the log.
TEST_F(AutoMoveTest, LogBoxIsAnnouncedAndTabLeavesIt) {
    openMain();
    withAutoMove([](AutoMove& a) {
        a.countBox()->setText(QStringLiteral("1"));
        a.holdBox()->setText(QStringLiteral("0"));
        a.startButton()->click();  // a log to leave as it is
        ASSERT_TRUE(showActive(a));
        QPlainTextEdit* log = a.logBox();
        EXPECT_EQ(announced(log), "If Communication command record lines>500,then Clear");
        const QString before = a.logText();
        ASSERT_FALSE(before.isEmpty());
        const struct {
            const char* keys;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* reached;
        } presses[] = {
            {"Tab", Qt::Key_Tab, Qt::NoModifier, a.clearButton()},
            {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, a.rateBox()},
        };
        for (const auto& p : presses) {
            SCOPED_TRACE(p.keys);
            log->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), log);
            QTest::keyClick(log, p.key, p.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), p.reached)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            EXPECT_EQ(a.logText().count(QLatin1Char('\t')), 0);
            EXPECT_TRUE(a.logText() == before);
        }
        a.hide();
    });
}

// The opener stands on RS232MainForm only, outside the frames, behind the
// connection gate.
TEST_F(AutoMoveTest, OpenerAndItsGate) {
    openMain(false);
    auto* opener = child<QPushButton>("Command1_0");
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->text(), "IC Auto Move Test");
    EXPECT_FALSE(opener->isHidden());
    for (const char* frame : {"CommonFrame", "ICCardFrame", "RFCardFrame", "CommandLineFrame", "ExtendFunctionFrame"})
        EXPECT_FALSE(child<QWidget>(frame)->isAncestorOf(opener)) << frame;
    window->show();
    QCoreApplication::processEvents();
    // It stands whole beside Exit, and Exit, sharing its row, stays whole too.
    auto* exit = child<QPushButton>("EXITGRM");
    const auto placed = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
    for (QPushButton* b : {opener, exit}) {
        EXPECT_TRUE(window->rect().contains(placed(b))) << b->objectName().toStdString();
        EXPECT_GE(b->height(), b->minimumSizeHint().height()) << b->objectName().toStdString();
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
    }
    EXPECT_FALSE(placed(opener).intersects(placed(exit)));
    window->hide();
    opener->click();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
    EXPECT_TRUE(commands().empty());

    z60app::MainWindow usb(z60app::profileFor(Family::Usb));
    EXPECT_EQ(usb.findChild<QPushButton*>(QStringLiteral("Command1_0")), nullptr);
}

TEST_F(AutoMoveTest, ThreeCyclesCountAndLogNewestFirst) {
    openMain();
    const Outcome o = run(QStringLiteral("3"));
    EXPECT_EQ(commands(), joined({{kInitialize}, kCycle, kCycle, kCycle}));
    EXPECT_EQ(o.tested, "3");
    EXPECT_EQ(o.errors, "0");
    EXPECT_EQ(o.rate, "0%");
    EXPECT_TRUE(o.startEnabled);
    EXPECT_TRUE(prompter.boxes.empty());
    // The release of cycle 3 on top: its own record only.
    EXPECT_TRUE(o.log.startsWith("SD: 43 40 32 \r\nRD: 50 40 32 30 32 \r\n" + kEquals + kCrLf + "SD: 43 49 31 \r\n"))
        << o.log.left(200).toStdString();
    QStringList expected;
    for (int c = 0; c < 3; ++c)
        for (auto it = kCycle.rbegin(); it != kCycle.rend(); ++it) expected << sdLine(*it);
    EXPECT_EQ(sdLines(o.log), expected);
    QString tail = kEquals + kCrLf;
    for (int i = 0; i < 21; ++i) tail += kCrLf;
    EXPECT_TRUE(o.log.endsWith(tail));  // one CR LF per entry accumulates at the bottom
    // The run ended at the first pause of a fourth cycle; no hold was waited.
    std::vector<int> pauses;
    for (int c = 0; c < 3; ++c) pauses.insert(pauses.end(), {100, 10, 10, 20});
    pauses.push_back(100);
    EXPECT_EQ(clock.pauses, pauses);
    EXPECT_TRUE(clock.delays.empty());
}

TEST_F(AutoMoveTest, HoldIsOneDelayPerCycleReadAgainEachCycle) {
    openMain();
    AutoMove* dialog = nullptr;
    clock.onPause = [&](size_t index, int) {
        // Changed in the pause that begins cycles 2 and 3, before their hold.
        if (index == kPausesPerCycle) dialog->holdBox()->setText(QStringLiteral("x"));  // no number: 0 ms
        if (index == 2 * kPausesPerCycle) dialog->holdBox()->setText(QStringLiteral(" 12.5 "));
    };
    const Outcome o = run(QStringLiteral("3"), QStringLiteral("3000"), [&](AutoMove& a) { dialog = &a; });
    EXPECT_EQ(o.tested, "3");
    // Cycle 1 holds 3000 ms, cycle 2 nothing, cycle 3 12 ms (halves to even).
    EXPECT_EQ(clock.delays, (std::vector<int>{3000, 12}));
    EXPECT_EQ(clock.pauses.size(), 3 * kPausesPerCycle + 1);
    for (size_t i = 0; i + 1 < clock.pauses.size(); i += kPausesPerCycle)
        EXPECT_EQ(std::vector<int>(clock.pauses.begin() + long(i), clock.pauses.begin() + long(i + 4)),
                  (std::vector<int>{100, 10, 10, 20}));
}

// A fault in cycle 2 ("Prompt when error" not ticked): what that cycle
// sends, and the counts after three cycles.
TEST_F(AutoMoveTest, FaultsInTheSecondCycle) {
    using z60sim::CommandMatch;
    using z60sim::Fault;
    const struct {
        const char* name;
        std::function<void(z60sim::Simulator&)> arm;
        std::vector<Bytes> cycle2;
        const char* errors;
        const char* rate;
        std::vector<int> pauses2;
    } cases[] = {
        {"cold reset refused", [](auto& s) { s.armNegative("60", CommandMatch{'I', '0'}); },
         {kEject, kRetrieve, kContacts, kColdReset, kDeactivate, kRelease}, "1", "33.3333333333333%",
         {100, 10, 10, 20}},
        {"GET CHALLENGE refused", [](auto& s) { s.armNegative("61", CommandMatch{'I', '9'}); }, kCycle, "1",
         "33.3333333333333%", {100, 10, 10, 20}},
        {"GET CHALLENGE neither P nor N", [](auto& s) { s.armFault(Fault::NonPN, CommandMatch{'I', '9'}); }, kCycle,
         "1", "33.3333333333333%", {100, 10, 10, 20}},
        {"GET CHALLENGE unanswered", [](auto& s) { s.armFault(Fault::Silence, CommandMatch{'I', '9'}); }, kCycle,
         "1", "33.3333333333333%", {100, 10, 10, 20}},
        {"retrieve refused", [](auto& s) { s.armNegative("02", CommandMatch{'4', '0'}); }, {kEject, kRetrieve}, "1",
         "33.3333333333333%", {100, 10}},
        // The card stays inside, off the contacts: no reset, no clean-up; cycle 3 passes.
        {"move to the contacts refused", [](auto& s) { s.armNegative("10", CommandMatch{0x40, '0'}); },
         {kEject, kRetrieve, kContacts}, "1", "33.3333333333333%", {100, 10, 10}},
        // The eject's reply is not looked at, but no reply fails the cycle: no hold, straight to the clean-up.
        {"eject unanswered", [](auto& s) { s.armFault(Fault::Silence, CommandMatch{'3', '0'}); },
         {kEject, kDeactivate, kRelease}, "1", "33.3333333333333%", {100, 20}},
        // The contacts stay engaged: cycle 3's eject and retrieve are refused ("05") too.
        {"deactivate refused", [](auto& s) { s.armNegative("02", CommandMatch{'I', '1'}); },
         {kEject, kRetrieve, kContacts, kColdReset, kChallenge, kDeactivate}, "2", "66.6666666666667%", {100, 10, 10}},
        {"release unanswered", [](auto& s) { s.armFault(Fault::Silence, CommandMatch{0x40, '2'}); },
         joined({kCycle, {kDeactivate, kRelease}}), "1", "33.3333333333333%", {100, 10, 10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openCase(2, c.arm);
        const Outcome o = run(QStringLiteral("3"));
        clock.onPause = nullptr;
        EXPECT_EQ(o.tested, "3");
        EXPECT_EQ(o.errors, c.errors);
        EXPECT_EQ(o.rate, c.rate);
        EXPECT_TRUE(prompter.boxes.empty());
        // Cycle 2 sends and waits what the row says and nothing more: cycle 3
        // follows with its first pause and its eject.
        const auto sent = commands();
        const std::vector<Bytes> sent2 = joined({c.cycle2, {kEject}});
        ASSERT_GE(sent.size(), 1 + kCycle.size() + sent2.size());
        EXPECT_EQ(std::vector<Bytes>(sent.begin() + 1 + long(kCycle.size()),
                                     sent.begin() + 1 + long(kCycle.size() + sent2.size())),
                  sent2);
        std::vector<int> pauses2 = c.pauses2;
        pauses2.push_back(100);
        ASSERT_GE(clock.pauses.size(), kPausesPerCycle + pauses2.size());
        EXPECT_EQ(std::vector<int>(clock.pauses.begin() + long(kPausesPerCycle),
                                   clock.pauses.begin() + long(kPausesPerCycle + pauses2.size())),
                  pauses2);
        if (c.cycle2.size() == 2) {
            // Only the eject and the refused retrieve of cycle 2 are logged
            // (below cycle 3's seven entries).
            EXPECT_EQ(sdLines(o.log).mid(kCycle.size() * 1, 3),
                      (QStringList{sdLine(kRetrieve), sdLine(kEject), sdLine(kRelease)}));
        }
        EXPECT_TRUE(reader->sim.matchedFaults().empty());
        window.reset();
        resetProgramState();
    }
}

// "Prompt when error": the negative text, the clean-up, and the end of the
// run with the failed cycle counted and shown.
TEST_F(AutoMoveTest, PromptWhenErrorShowsTheTextAndEndsTheRunCountingTheCycle) {
    openMain();
    clock.onPause = [&](size_t index, int) {
        if (index == kPausesPerCycle) reader->sim.armNegative("60", z60sim::CommandMatch{'I', '0'});
    };
    const Outcome o = run(QStringLiteral("5"), QStringLiteral("0"),
                          [](AutoMove& a) { a.promptWhenError()->click(); });
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Abnormal condition was found on the power-line (Vcc) of IC card");
    EXPECT_EQ(prompter.last().title, "Negative response:60");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Information);
    EXPECT_EQ(commands(), joined({{kInitialize}, kCycle,
                                  {kEject, kRetrieve, kContacts, kColdReset, kDeactivate, kRelease}}));
    EXPECT_EQ(o.tested, "2");
    EXPECT_EQ(o.errors, "1");
    EXPECT_EQ(o.rate, "50%");
    EXPECT_TRUE(o.startEnabled);
}

// "Prompt when error" ticked during a run without a click (keyboard, screen
// reader) takes effect as a click's tick does.
TEST_F(AutoMoveTest, PromptTickedWithoutAClickDuringTheRunTakesEffect) {
    openMain();
    AutoMove* dialog = nullptr;
    clock.onPause = [&](size_t index, int) {
        if (index != kPausesPerCycle) return;
        dialog->promptWhenError()->setChecked(true);
        reader->sim.armNegative("60", z60sim::CommandMatch{'I', '0'});
    };
    run(QStringLiteral("5"), QStringLiteral("0"), [&](AutoMove& a) { dialog = &a; });
    ASSERT_FALSE(prompter.boxes.empty());
    EXPECT_EQ(prompter.boxes[0].text, "Abnormal condition was found on the power-line (Vcc) of IC card");
    EXPECT_EQ(prompter.boxes[0].title, "Negative response:60");
}

// Stop, Clear and closing act during the run's pauses; Start is disabled
// until the run ends.
TEST_F(AutoMoveTest, StopClearAndCloseDuringTheRun) {
    openMain();
    AutoMove* dialog = nullptr;
    bool startDisabled = true;
    clock.onPause = [&](size_t index, int) {
        startDisabled = startDisabled && !dialog->startButton()->isEnabled();
        if (index == kPausesPerCycle + 1) dialog->stopButton()->click();  // after cycle 2's hold
    };
    Outcome o = run(QStringLiteral("5"), QStringLiteral("0"), [&](AutoMove& a) { dialog = &a; });
    EXPECT_TRUE(startDisabled);
    EXPECT_TRUE(o.startEnabled);
    EXPECT_EQ(o.tested, "1");  // cycle 2, stopped, is not counted
    EXPECT_EQ(commands(), joined({{kInitialize}, kCycle, {kEject}}));
    EXPECT_EQ(sdLines(o.log).first(), sdLine(kEject));

    // Clear empties the log at any time; the run goes on logging.
    reader->sim.clearCommandLog();
    clock.onPause = [&](size_t index, int) {
        if (index == 2) dialog->clearButton()->click();  // cycle 1's pause after the retrieve
    };
    o = run(QStringLiteral("2"), QStringLiteral("0"), [&](AutoMove& a) {
        dialog = &a;
        a.logBox()->setPlainText(QStringLiteral("earlier"));
    });
    EXPECT_EQ(o.tested, "2");
    EXPECT_EQ(sdLines(o.log).size(), kCycle.size() + 5);  // cycle 2, and cycle 1 from its contacts on
    EXPECT_FALSE(o.log.contains("earlier"));

    // Closing during the run acts as Stop; the window closes when the run has unwound.
    reader->sim.clearCommandLog();
    bool visibleAfter = true;
    clock.onPause = [&](size_t index, int) {
        if (index == 1) dialog->close();
    };
    withAutoMove([&](AutoMove& a) {
        dialog = &a;
        a.countBox()->setText(QStringLiteral("5"));
        a.holdBox()->setText(QStringLiteral("0"));
        a.show();
        a.startButton()->click();
        EXPECT_FALSE(a.running());
        visibleAfter = a.isVisible();
        EXPECT_EQ(a.result(), QDialog::Rejected);
    });
    EXPECT_FALSE(visibleAfter);
    EXPECT_EQ(commands(), joined({{kInitialize}, {kEject}}));
}

// Start's checks: nothing is sent and Start stays enabled when one refuses.
TEST_F(AutoMoveTest, StartChecksTheCountTheHoldAndTheInitialize) {
    openMain();
    const struct {
        const char* count;
        const char* hold;
        const char* box;
    } refused[] = {
        {"0", "0", "Test counts ERR"},  {"-3", "0", "Test counts ERR"}, {"abc", "0", "Test counts ERR"},
        {"", "0", "Test counts ERR"},   {"0.4", "0", "Test counts ERR"}, {"3000000000", "0", "Test counts ERR"},
        {"3", "abc", "frequency ERR"},  {"3", "", "frequency ERR"},     {"3", "1e10", "frequency ERR"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.count) + " / " + r.hold);
        prompter.clear();
        const Outcome o = run(QString::fromUtf8(r.count), QString::fromUtf8(r.hold));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, r.box);
        EXPECT_EQ(prompter.last().title, "Caution");
        EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
        EXPECT_TRUE(o.startEnabled);
        EXPECT_TRUE(commands().empty());
    }
    // Halves go to the even number; blanks around a number are fine.
    for (const char* count : {"2.5", "1.5", " 2 "}) {
        SCOPED_TRACE(count);
        prompter.clear();
        reader->sim.clearCommandLog();
        const Outcome o = run(QString::fromUtf8(count), QStringLiteral("-5"));
        EXPECT_EQ(o.tested, "2");
        EXPECT_EQ(commands().size(), 1 + 2 * kCycle.size());
        EXPECT_TRUE(prompter.boxes.empty());
    }
    // The initialize refused: no text of its own, "INITIALIZE ERROR", no cycle.
    prompter.clear();
    reader->sim.clearCommandLog();
    reader->sim.armNegative("02", z60sim::CommandMatch{'0', '4'});
    const QString recordBefore = window->recordText();
    const Outcome o = run(QStringLiteral("3"), QStringLiteral("0"), [](AutoMove& a) {
        a.promptWhenError()->setChecked(true);
        a.testedBox()->setText(QStringLiteral("7"));  // the previous run's figure stays
    });
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "INITIALIZE ERROR");
    EXPECT_EQ(prompter.last().title, "TESTZ60QB11_EN");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::None);
    EXPECT_EQ(prompter.last().buttons, z60app::Buttons::Ok);
    EXPECT_EQ(commands(), std::vector<Bytes>{kInitialize});
    EXPECT_EQ(o.tested, "7");
    EXPECT_EQ(o.log, "");
    EXPECT_TRUE(o.startEnabled);
    // The initialize's record was appended to the record, not put in its place.
    EXPECT_TRUE(window->recordText().startsWith(recordBefore));
    EXPECT_EQ(sdLines(window->recordText()).last(), sdLine(kInitialize));

    // The connection gone: the gate's box, then "INITIALIZE ERROR"; nothing sent.
    prompter.clear();
    reader->sim.clearCommandLog();
    run(QStringLiteral("3"), QStringLiteral("0"), [](AutoMove&) { z60app::appState().IsConnected = 0; });
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, "Comm. Port Setup First");
    EXPECT_EQ(prompter.boxes[0].title, "Caution");
    EXPECT_EQ(prompter.boxes[0].icon, z60app::Icon::Exclamation);
    EXPECT_EQ(prompter.boxes[1].text, "INITIALIZE ERROR");
    EXPECT_TRUE(commands().empty());
}

TEST_F(AutoMoveTest, LogEmptiesAfterEvery32ndCycle) {
    openMain();
    const Outcome o = run(QStringLiteral("33"));
    EXPECT_EQ(o.tested, "33");
    QStringList cycle33;
    for (auto it = kCycle.rbegin(); it != kCycle.rend(); ++it) cycle33 << sdLine(*it);
    EXPECT_EQ(sdLines(o.log), cycle33);
}

// A healthy reader and card give no error, wherever the card starts and
// whether or not "Hold at front" is ticked, and the card is at the contacts
// in every cycle. The eject's refusal is not looked at (no card inside to
// bring to the front); in a cycle that sent no eject the retrieve is refused
// once the card is inside, and the card steps follow all the same.
TEST_F(AutoMoveTest, HealthyReaderAndCardGiveNoErrorInEveryCycle) {
    const std::vector<Bytes> noEject(kCycle.begin() + 1, kCycle.end());
    const struct {
        const char* name;
        bool entryBlocked;  // the card waits outside the gate, as after a magnetic auto test
        bool hold;
        std::vector<Bytes> sent;  // after the initialize
    } cases[] = {
        {"card at the gate, hold ticked", false, true, joined({kCycle, kCycle, kCycle})},
        {"card at the gate, hold unticked", false, false, joined({noEject, noEject, noEject})},
        {"card outside the gate with entry blocked, hold ticked", true, true, joined({kCycle, kCycle, kCycle})},
        {"card outside the gate with entry blocked, hold unticked", true, false, joined({noEject, noEject, noEject})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMain();
        reader->sim.control("remove");
        if (c.entryBlocked)
            reader->sim.withModel([](z60sim::ReaderModel& m) { m.state.entry.front = z60sim::EntryMode::None; });
        const std::string inserted = reader->sim.control("insert ic cpu-t0");
        EXPECT_EQ(inserted.find("outside the gate") != std::string::npos, c.entryBlocked) << inserted;
        const Outcome o = run(QStringLiteral("3"), QStringLiteral("0"), [&](AutoMove& a) {
            if (!c.hold) a.holdAtFront()->click();
        });
        expectCounts(o, "3", "0", "0%");
        EXPECT_TRUE(prompter.boxes.empty());
        // Every cycle's cold reset and GET CHALLENGE were sent and none was
        // refused: the card was at the engaged contacts in every cycle.
        EXPECT_EQ(commands(), joined({{kInitialize}, c.sent}));
        endCase();
    }
}

TEST_F(AutoMoveTest, RecordDataTickedLogsTheWholeRecordAtEveryStep) {
    openMain();
    window->clearRecordUnlessKept();  // the Open's lines go
    check("CheckRecord");
    AutoMove* dialog = nullptr;
    // At every pause the log's top is the whole record so far, once: each
    // earlier copy would be a prefix of it. One line end per step below it.
    size_t steps = 0, checked = 0;
    clock.onPause = [&](size_t, int) {
        const QString log = dialog->logText();
        const qsizetype ends = qsizetype(sdLines(window->recordText()).size()) - 1;  // the steps so far
        if (ends == 0) return;
        ++checked;
        EXPECT_EQ(log, window->recordText() + kCrLf.repeated(ends));
        steps = size_t(ends);
    };
    const Outcome o = run(QStringLiteral("1"), QStringLiteral("0"), [&](AutoMove& a) { dialog = &a; });
    const QString record = window->recordText();
    EXPECT_EQ(sdLines(record).size(), 1 + kCycle.size());  // the initialize and the cycle
    EXPECT_EQ(o.log, record + kCrLf.repeated(qsizetype(kCycle.size())));
    EXPECT_EQ(steps, kCycle.size());
    EXPECT_EQ(checked, 4u);
}

// A long run with "Record Data" ticked: the log holds one copy of the
// record however long the run. It follows the record when older lines leave
// the record's top (a record kept to a bound) and after "Clear"; the log is
// still empty after every 32nd cycle until the next step fills it again.
TEST_F(AutoMoveTest, RecordDataTickedKeepsOneCopyOfTheRecordInTheLog) {
    openMain();
    window->clearRecordUnlessKept();
    check("CheckRecord");
    AutoMove* dialog = nullptr;
    QTextDocument* record = window->recordDocument();
    ASSERT_NE(record, nullptr);
    int cycle = 0;
    std::vector<QString> problems;
    clock.onPause = [&](size_t, int ms) {
        if (ms == 100) {
            ++cycle;
            if (cycle == 33) {  // right after the 32nd cycle
                if (!dialog->logText().isEmpty()) problems.push_back(QStringLiteral("log not empty at cycle 33"));
                return;
            }
            if (cycle == 5) {
                QTextCursor top(record);  // the three oldest lines leave the record
                top.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
                top.removeSelectedText();
            }
            if (cycle == 9) dialog->clearButton()->click();
        }
        const QString log = dialog->logText();
        if (cycle == 1 || log.isEmpty()) return;
        const QString whole = window->recordText();
        if (!log.startsWith(whole) || log.mid(whole.size()).count(QStringLiteral("SD: ")) != 0)
            problems.push_back(QStringLiteral("cycle %1: the log is not one copy of the record").arg(cycle));
    };
    const Outcome o = run(QStringLiteral("40"), QStringLiteral("0"), [&](AutoMove& a) { dialog = &a; });
    EXPECT_EQ(o.tested, "40");
    EXPECT_EQ(o.errors, "0");
    for (const QString& p : problems) ADD_FAILURE() << p.toStdString();
    // Cycles 33 to 40 logged since the log was last emptied: one line end each step.
    EXPECT_EQ(o.log, window->recordText() + kCrLf.repeated(8 * qsizetype(kCycle.size())));
    EXPECT_FALSE(window->recordText().startsWith(sdLine(kInitialize)));  // the oldest lines did leave
}

// The run goes over whichever road the main window opened: here the
// library's USB connection.
TEST_F(AutoMoveTest, TwoCyclesOverTheLibrarysUsbRoad) {
    openMain(true, true);
    ASSERT_GT(z60app::appState().UsbHandle, 0);
    ASSERT_EQ(z60app::appState().SerialHandle, 0);
    const Outcome o = run(QStringLiteral("2"));
    EXPECT_EQ(commands(), joined({{kInitialize}, kCycle, kCycle}));
    EXPECT_EQ(o.tested, "2");
    EXPECT_EQ(o.errors, "0");
    EXPECT_EQ(o.rate, "0%");
}

// A jammed reader, or contacts left engaged, fails every cycle it touches
// ("Prompt when error" not ticked): each refused or unanswered step makes its
// cycle an error, and the run goes on without a box.
TEST_F(AutoMoveTest, EveryRefusedStepMakesItsCycleAnError) {
    using z60sim::CommandMatch;
    const struct {
        const char* name;
        std::function<void(z60sim::Simulator&)> arm;  // before cycle 1
        std::vector<Bytes> sent;                       // the cycles, after the initialize
        const char* errors;
        const char* rate;
    } cases[] = {
        {"card jam at every retrieve", [](auto& s) { s.armNegative("10", CommandMatch{'4', '0'}, 100); },
         {kEject, kRetrieve, kEject, kRetrieve, kEject, kRetrieve}, "3", "100%"},
        // The release is left out; the contacts stay on the card, so every
        // later eject and retrieve is refused "05": after an eject, a refused
        // retrieve fails the cycle.
        {"one refused deactivate", [](auto& s) { s.armNegative("02", CommandMatch{'I', '1'}); },
         {kEject, kRetrieve, kContacts, kColdReset, kChallenge, kDeactivate, kEject, kRetrieve, kEject, kRetrieve},
         "3", "100%"},
        {"eject unanswered in cycle 1", [](auto& s) { s.armFault(z60sim::Fault::Silence, CommandMatch{'3', '0'}); },
         joined({{kEject, kDeactivate, kRelease}, kCycle, kCycle}), "1", "33.3333333333333%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openCase(1, c.arm);
        const Outcome o = run(QStringLiteral("3"));
        expectCounts(o, "3", c.errors, c.rate);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(commands(), joined({{kInitialize}, c.sent}));
        endCase();
    }
}

// "Prompt when error": the first failed step of the first failed cycle says
// why in one box, and the run ends with that cycle counted.
TEST_F(AutoMoveTest, PromptWhenErrorStopsAtTheFirstFailedCycleWithOneBox) {
    using z60sim::CommandMatch;
    const QString commError = QStringLiteral(
        "Communication Error\r\nPossible Causes:\r\n1)Communication Setup Error\r\n2)Wrong Model Selected\r\n"
        "3)No connected\r\n4)No Power On Unit");
    const struct {
        const char* name;
        std::function<void(z60sim::Simulator&)> arm;  // before cycle 2
        std::vector<Bytes> cycle2;
        QString text, title;
    } cases[] = {
        {"card jam at every retrieve", [](auto& s) { s.armNegative("10", CommandMatch{'4', '0'}, 100); },
         {kEject, kRetrieve}, "Card jam", "Negative response:10"},
        {"deactivate refused", [](auto& s) { s.armNegative("02", CommandMatch{'I', '1'}); },
         {kEject, kRetrieve, kContacts, kColdReset, kChallenge, kDeactivate},
         "Command execution is impossible", "Negative response:02"},
        // No reply: the communication-error text. The clean-up's own refusal shows nothing more.
        {"GET CHALLENGE unanswered, clean-up refused",
         [](auto& s) {
             s.armFault(z60sim::Fault::Silence, CommandMatch{'I', '9'});
             s.armNegative("02", CommandMatch{'I', '1'});
         },
         kCycle, commError, "Caution"},
        {"GET CHALLENGE neither P nor N", [](auto& s) { s.armFault(z60sim::Fault::NonPN, CommandMatch{'I', '9'}); },
         kCycle, commError, "Caution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openCase(2, c.arm);
        const Outcome o = run(QStringLiteral("5"), QStringLiteral("0"),
                              [](AutoMove& a) { a.promptWhenError()->click(); });
        clock.onPause = nullptr;
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(prompter.last().title, c.title);
        EXPECT_EQ(commands(), joined({{kInitialize}, kCycle, c.cycle2}));
        expectCounts(o, "2", "1", "50%");
        endCase();
    }
}

// On the library's USB road one unanswered exchange closes the handle: the
// run ends at the next step's gate with one "Comm. Port Setup First" box,
// that cycle counted as an error, and nothing more is sent. "Prompt when
// error" adds no box of its own for the lost connection.
TEST_F(AutoMoveTest, ConnectionLostDuringTheRunEndsItWithOneBox) {
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "Prompt when error" : "no prompt");
        openMain(true, true);
        clock.onPause = [&](size_t index, int) {
            if (index == 2 * kPausesPerCycle)  // the pause that begins cycle 3
                reader->sim.armFault(z60sim::Fault::Silence, z60sim::CommandMatch{'I', '9'});
        };
        const Outcome o = run(QStringLiteral("6"), QStringLiteral("0"), [&](AutoMove& a) {
            if (prompt) a.promptWhenError()->click();
        });
        clock.onPause = nullptr;
        EXPECT_FALSE(window->connected());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");
        EXPECT_EQ(prompter.last().title, "Caution");
        EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
        EXPECT_EQ(commands(),
                  joined({{kInitialize}, kCycle, kCycle, {kEject, kRetrieve, kContacts, kColdReset, kChallenge}}));
        expectCounts(o, "3", "1", "33.3333333333333%");
        endCase();
    }
}
