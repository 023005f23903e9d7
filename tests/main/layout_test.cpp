// Both main windows hold still while they are used: counter and number boxes
// show their whole length, and the magnetic track boxes and the buttons keep
// their place and size whatever the statistics, the labels and the
// interface option show.
#include "main_fixture.h"

#include "layout_check.h"

#include "magnetic/magnetic_read_panel.h"
#include "magnetic/magnetic_write_panel.h"
#include "main/record_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <functional>
#include <map>

using namespace z60test;
using z60app::Family;

namespace {

// Each test below runs its checks once on the RS232 window and once on the USB window.
const Family kFamilies[] = {Family::Rs232, Family::Usb};

// Where a control sits in its window, and how big it is.
QRect placed(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

class LayoutTest : public MainFixture {
protected:
    // Each call replaces the fixture's window with a fresh one of the family and settles it, so
    // places are read only after the layouts have sized it.
    z60app::MainWindow& show(Family family) {
        auto& w = open(family);
        w.show();
        settle();
        return w;
    }
    // Brings the page that holds `w` to the front and lets the layouts run.
    void showPageOf(QWidget* w) {
        // Every page of "SSTab1" that holds `w` is made current, so its widgets are measured as
        // they are shown rather than on a hidden page.
        auto* tabs = child<QTabWidget>("SSTab1");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w)) tabs->setCurrentIndex(i);
        settle();
    }
    // Three rounds, because one round of events can post more (a resize asks for another layout),
    // which only a later round handles.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The places of the named controls that exist on this window.
    std::map<QString, QRect> places(std::initializer_list<const char*> names) {
        // A name with no control is left out, so callers compare the map's size to see that every
        // control was found.
        std::map<QString, QRect> m;
        for (const char* n : names)
            if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(n))) m[n] = placed(w);
        return m;
    }
};

} // namespace

TEST_F(LayoutTest, CounterAndNumberBoxesShowTheirWholeLength) {
    const struct {
        const char* name;
        const char* longest;  // the widest text of the box's full length
    } boxes[] = {{"IRLifeEdit", "88888888"}, {"IRTenKaEdit", "88"}, {"ReCordNumbersText", "88"}};
    for (Family f : kFamilies) {
        show(f);
        // The USB window has all three boxes and the RS232 window only two; the count at the end
        // checks that.
        int found = 0;
        for (const auto& b : boxes) {
            auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(b.name));
            if (!box) continue;
            ++found;
            showPageOf(box);
            QStyleOptionFrame opt;
            opt.initFrom(box);
            const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
            const QMargins tm = box->textMargins();
            // Text width plus the frame and the 2-pixel inner margin on each side plus any text
            // margins; a text 64 wide with a 2-pixel frame and no text margins needs 64 + 4 + 4 =
            // 72.
            const int needed = QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(b.longest)) +
                               2 * frame + 2 * 2 /* the edit's inner margins */ + tm.left() + tm.right();
            EXPECT_GE(box->width(), needed) << b.name;

            // With the cursor after the last digit the first is still in view.
            box->setText(QString::fromLatin1(b.longest));
            box->end(false);
            // end() scrolls the text so the cursor shows; the point just inside the left frame
            // still maps to position 0 only if no leading digit scrolled away.
            EXPECT_EQ(box->cursorPositionAt(QPoint(frame + 3, box->height() / 2)), 0) << b.name;
        }
        EXPECT_EQ(found, f == Family::Usb ? 3 : 2);
    }
}

TEST_F(LayoutTest, TrackBoxesKeepTheirPlaceWhateverTheStatisticsShow) {
    for (Family f : kFamilies) {
        show(f);
        auto* panel = window->findChild<z60app::MagneticReadPanel*>();
        ASSERT_NE(panel, nullptr);
        showPageOf(panel);
        std::vector<QWidget*> watched = {panel->readButton(), panel->clearBufferButton(), panel->asciiOption(),
                                         panel->binOption()};
        for (int t = 1; t <= 3; ++t) {
            watched.push_back(panel->trackBox(t));
            watched.push_back(panel->trackCheck(t));
            // The kind labels of track t are numbered 10t to 10t+5; the parent of the first is the
            // frame they share.
            watched.push_back(panel->kindLabel(10 * t)->parentWidget());  // the kind frame
        }
        std::vector<QRect> before;
        for (QWidget* w : watched) before.push_back(placed(w));
        // Taken before any text changes, so the width checked below is the one the panel laid out.
        const int trackBoxWidth = panel->trackBox(1)->width();

        // Far longer texts than any count the panel is sized for.
        for (int i = 0; i < 9; ++i) panel->errorNumLabel(i)->setText("123456789012.00");
        for (int t = 1; t <= 3; ++t) {
            for (int k = 0; k < 6; ++k) panel->kindLabel(10 * t + k)->setText("1234567890");
            panel->lengthLabel(t)->setText(" 123456bit");
            // 300 characters, far wider than the box, to see whether it grows with its content.
            panel->trackBox(t)->setText(QString(300, QLatin1Char('7')));
        }
        settle();
        // Every watched control must keep the exact place and size it had before the texts grew.
        for (size_t i = 0; i < watched.size(); ++i)
            EXPECT_EQ(placed(watched[i]), before[i]) << watched[i]->objectName().toStdString() << " family "
                                                     << int(f);
        EXPECT_GE(trackBoxWidth, 120) << int(f);
    }
}

TEST_F(LayoutTest, MagneticPageShowsEveryControlWholeAndApart) {
    for (Family f : kFamilies) {
        show(f);
        auto* write = window->findChild<z60app::MagneticWritePanel*>();
        ASSERT_NE(write, nullptr);
        showPageOf(write);
        // Return labels get text first, so they are measured with content rather than empty.
        for (int t = 1; t <= 3; ++t) write->returnLabel(t)->setText("NN");
        settle();
        // The read panel's parent is the page that holds both panels; each visible button or label
        // below it must lie inside it, at no less than its minimum size hint.
        QWidget* page = write->readPanel().parentWidget();
        const QRect pageRect = placed(page);
        std::vector<QWidget*> controls;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))) continue;
            const std::string name = w->objectName().toStdString() + " family " + std::to_string(int(f));
            EXPECT_TRUE(pageRect.contains(placed(w))) << name;
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
            controls.push_back(w);
        }
        // Each pair is compared once; any overlap between two checked controls fails with both
        // names.
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(placed(controls[i]).intersects(placed(controls[j])))
                    << controls[i]->objectName().toStdString() << " / " << controls[j]->objectName().toStdString();
    }
}

TEST_F(LayoutTest, Rs232ButtonsHoldStillWhileAutoHidesAndTheLabelsChange) {
    // The simulated reader lets the open step succeed, so the step list passes through the
    // connected state.
    SimReader reader;
    show(Family::Rs232);
    const auto start = places({"IROpencom", "IRCLOSECOM", "Command8", "PortCombo", "Combo1", "CommonFrame",
                               "IRRESET", "CheckRecordToFile", "OpenRecFileBtn", "CMDEOT", "EXITGRM",
                               "CommandLineFrame"});
    // All twelve must be found here; a control that vanished in a later step makes now.at throw,
    // which also fails the test.
    ASSERT_EQ(start.size(), 12u);
    auto* recordFile = child<QCheckBox>("CheckRecordToFile");
    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"open", [&] { press("IROpencom"); }},
        {"record file ticked", [&] { recordFile->click(); }},
        {"record file unticked", [&] { recordFile->click(); }},
        {"USB selected", [&] { press("InterfaceOption1"); }},
        {"RS232 selected", [&] { press("InterfaceOption2"); }},
        {"closed", [&] { press("IRCLOSECOM"); }},
    };
    // After each step the layouts settle before every control is compared with its starting place.
    for (const auto& s : steps) {
        s.act();
        settle();
        const auto now = places({"IROpencom", "IRCLOSECOM", "Command8", "PortCombo", "Combo1", "CommonFrame",
                                 "IRRESET", "CheckRecordToFile", "OpenRecFileBtn", "CMDEOT", "EXITGRM",
                                 "CommandLineFrame"});
        for (const auto& [name, rect] : start) EXPECT_EQ(now.at(name), rect) << name.toStdString() << " after " << s.step;
    }
    // The steps did what they say.
    EXPECT_EQ(labelText(), "have been closed");
    EXPECT_FALSE(recordFile->isChecked());
    EXPECT_EQ(child<QLabel>("SaveToFileNameLabel")->text(), "");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(LayoutTest, UsbButtonsHoldStillWhileTheReaderLabelChanges) {
    // Ports exist but no reader answers, so opening changes only the reader label's text.
    PortEnv env;
    show(Family::Usb);
    const auto before = places({"IROpencom", "IRCLOSECOM", "CommonFrame", "EXITGRM", "ReaderLabel"});
    press("IROpencom");  // no reader
    settle();
    EXPECT_EQ(child<QLabel>("ReaderLabel")->text(), "没有找到 ORV-Z60");
    // The label's new, longer text must not move or resize the buttons, the frame or the label
    // itself.
    EXPECT_EQ(places({"IROpencom", "IRCLOSECOM", "CommonFrame", "EXITGRM", "ReaderLabel"}), before);
}

// The frames and buttons of the left column fit the fixed window: every
// control stands whole at its needed size, none over another.
TEST_F(LayoutTest, LeftColumnControlsStandWholeAndApart) {
    for (Family f : kFamilies) {
        show(f);
        // The column is checked under a name for each family, so a failure tells which window
        // broke.
        expectControlsWholeAndApart(child<QWidget>("LeftColumn"), f == Family::Rs232 ? "rs232" : "usb");
    }
}
