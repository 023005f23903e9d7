// Both main windows connected to the simulated reader, and every dialog
// opened through its own button: the frame each dialog asks the window
// manager for, the editable lists of the windows and their dialogs, and the
// options and check boxes whose state other controls follow, set without a
// click.
#include "window_fixture.h"
#include "window_frame.h"

#include "magnetic/magnetic_state.h"
#include "platform/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

using namespace z60app;
using namespace z60test;

namespace {

class DialogsTest : public SimProgramFixture {
protected:
    void SetUp() override {
        SimProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        MainWindow::setExitHandler([] {});
        setModalHook([this](QDialog& d) {
            opened << d.objectName();
            if (inDialog) inDialog(d);
        });
    }
    void TearDown() override {
        setModalHook({});
        MainWindow::setExitHandler({});
        SimProgramFixture::TearDown();
    }
    MainWindow& openWindow(Family family) {
        closeWindow();
        window = std::make_unique<MainWindow>(profileFor(family));
        click("IROpencom");
        EXPECT_TRUE(window->connected());
        prompter.clear();
        opened.clear();
        return *window;
    }
    // Each dialog the window opens, by its opener.
    static std::vector<const char*> openers(Family f) {
        std::vector<const char*> o{"CPURUN", "SIMRUN", "EECmd", "OpenCmdForm"};
        if (f == Family::Rs232) o.push_back("Command1_0");   // IC auto-move: the main window only
        return o;
    }

    QStringList opened;
    std::function<void(QDialog&)> inDialog;
};

const Family kFamilies[] = {Family::Rs232, Family::Usb};

TEST_F(DialogsTest, DialogsEndOnlyThroughTheirButtons) {
    const QStringList names[] = {
        {"RS232CPUCARD", "RS232SimCard", "Rs232EEMAIN", "RS232CMDExuteForm", "AutoMove"},
        {"USBCPUCARD", "USBSimCard", "USBEEMAIN", "USBCMDExuteForm"},
    };
    for (Family f : kFamilies) {
        openWindow(f);
        inDialog = [this](QDialog& d) {
            const bool closeBox = d.objectName() == QLatin1String("AutoMove");
            expectButtonsOnlyFrame(d, closeBox);
            // A dialog of its window (minimised and restored with it), not a window of its own.
            EXPECT_TRUE(d.parentWidget() && d.parentWidget()->window() == window.get()) << d.objectName().toStdString();
            d.show();
            expectButtonsOnlyFrame(d, closeBox);
            d.hide();
        };
        for (const char* opener : openers(f)) click(opener);
        EXPECT_EQ(opened, names[f == Family::Usb]);
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

// No editable list, on either window or in any dialog, completes typed text
// from its items or adds typed text to them: what is typed is sent or stored.
TEST_F(DialogsTest, EditableListsKeepTypedTextAsTyped) {
    const auto expectTyped = [](const QWidget& root, int atLeast) {
        int editable = 0;
        for (const QComboBox* c : root.findChildren<QComboBox*>()) {
            if (!c->isEditable()) continue;
            ++editable;
            EXPECT_EQ(c->completer(), nullptr) << root.objectName().toStdString() << " " << c->objectName().toStdString();
            EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert) << c->objectName().toStdString();
        }
        EXPECT_GE(editable, atLeast) << root.objectName().toStdString();
    };
    for (Family f : kFamilies) {
        openWindow(f);
        // The main window: port and rate, the RF APDU list, the AT88SC1608 lists;
        // the second: the RF block count and APDU lists, the AT88SC1608 lists.
        expectTyped(*window, 5);
        inDialog = [&](QDialog& d) {
            const QString n = d.objectName();
            expectTyped(d, n.contains("SimCard") ? 2 : n.contains("CPUCARD") ? 1 : n.contains("EEMAIN") ? 2 : 0);
        };
        for (const char* opener : openers(f)) click(opener);
        EXPECT_EQ(opened.size(), openers(f).size());
    }
}

// Each option or check box that enables, fills or hides other controls does
// so on its state change: set from code (as the keyboard, a screen reader or
// desktop automation sets it), the dependent controls follow.
TEST_F(DialogsTest, OptionsSetWithoutAClickUpdateTheirControls) {
    struct Case {
        const char* what;
        Family family;
        const char* control;
        bool state;
        std::function<void()> expect;
    };
    const auto box = [this](const char* name) { return child<QLineEdit>(name); };
    const auto label = [this](const char* name) { return child<QLabel>(name)->text(); };
    const Case cases[] = {
        {"24Cxx 2 Bytes enables the high address", Family::Rs232, "At24CXXOption1", true,
         [&] { EXPECT_TRUE(box("IC24XXADD1")->isEnabled()); }},
        {"24Cxx 1 Byte disables it again", Family::Rs232, "At24CXXOption0", true,
         [&] { EXPECT_FALSE(box("IC24XXADD1")->isEnabled()); }},
        {"24Cxx on the second window", Family::Usb, "At24CXXOption1", true,
         [&] { EXPECT_TRUE(box("IC24XXADD1")->isEnabled()); }},
        {"AT88SC102 zone 1 fills its range", Family::Rs232, "ATC102A4area6", true,
         [&] {
             EXPECT_EQ(label("ICLabel110_14"), "ADD:0x16-0x55");
             EXPECT_EQ(box("ATC102A5add")->text(), "16");
         }},
        {"AT88SC102 zone 2", Family::Usb, "ATC102A4area7", true,
         [&] {
             EXPECT_EQ(label("ICLabel110_14"), QString::fromUtf8("地址范围:0x5C-0x9B"));
             EXPECT_EQ(box("ATC102A5add")->text(), "5C");
         }},
        {"AT88SC102 erase zone 1", Family::Usb, "ATC102A4area9", true,
         [&] {
             EXPECT_EQ(label("ICLabel110_12"), QString::fromUtf8("地址范围:0x16-0x55"));
             EXPECT_EQ(box("ATC102A5add01")->text(), "16");
         }},
        {"magnetic BIN shows the next read as bits", Family::Rs232, "MreadOption2", true,
         [] { EXPECT_EQ(magneticState().MagReadBinary, -1); }},
        {"magnetic ASCII", Family::Usb, "MreadOption1", true, [] { EXPECT_EQ(magneticState().MagReadBinary, 0); }},
        {"record file ticked: opened and named", Family::Rs232, "CheckRecordToFile", true,
         [&] {
             const QString path = label("SaveToFileNameLabel");
             EXPECT_TRUE(path.endsWith("ORVZ60_2026-12-15.txt")) << path.toStdString();
             EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
         }},
        {"record file unticked: the name goes", Family::Rs232, "CheckRecordToFile", false,
         [&] { EXPECT_EQ(label("SaveToFileNameLabel"), ""); }},
    };
    clock.dateTime = QDateTime(QDate(2026, 12, 15), QTime(4, 30));   // names the record file
    Family current = Family::Usb;
    window.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!window || c.family != current) openWindow(current = c.family);
        if (std::string(c.control) == "MreadOption1") click("MreadOption2");
        auto* b = child<QAbstractButton>(c.control);
        ASSERT_NE(b, nullptr);
        b->setChecked(c.state);
        c.expect();
    }
    EXPECT_TRUE(prompter.boxes.empty());
}

} // namespace
