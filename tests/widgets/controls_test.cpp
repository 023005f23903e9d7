// The tests' own control lookup: by object name first, then by caption, and a
// failure of the calling test (with a null control) when nothing or more than
// one control fits.
#include "controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace z60test;

namespace {

// The failures `step` reports, caught instead of failing this test.
std::vector<testing::TestPartResult> failuresOf(const std::function<void()>& step) {
    // The fake reporter records failures here instead of passing them to the running test.
    testing::TestPartResultArray caught;
    {
        // INTERCEPT_ONLY_CURRENT_THREAD catches failures from this thread only. Closing the block
        // puts the usual reporter back before the results are copied.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
        step();
    }
    std::vector<testing::TestPartResult> out;
    // The results are copied out, because `caught` ends when this function returns.
    for (int i = 0; i < caught.size(); ++i) out.push_back(caught.GetTestPartResult(i));
    return out;
}

// A small form: a button named "Open" and another captioned "Open", two
// buttons captioned "Clear", a label, a group box and text controls.
class ControlsTest : public ::testing::Test, protected Controls {
protected:
    // Each control is created with no parent and then added to the layout on `form`, which sets
    // its parent. The typed pointers are kept so the tests can compare them with what a lookup
    // returns.
    ControlsTest() {
        form.setObjectName(QStringLiteral("TestForm"));
        auto* v = new QVBoxLayout(&form);
        // Sets the object name, adds the widget to the layout and returns it, so each caller can
        // cast it back to its own type.
        const auto add = [v](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            v->addWidget(w);
            return w;
        };
        // The caption "&Send" lets the tests check a lookup both with and without the ampersand.
        send = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("&Send")), "SendCmd"));
        // One button is named "Open" and another shows "Open", so a lookup of "Open" shows whether
        // the object name comes first.
        open = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("Connect")), "Open"));
        openByCaption = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("Open")), "OpenBtn"));
        // Two buttons show "Clear", which makes the caption "Clear" ambiguous.
        add(new QPushButton(QStringLiteral("Clear")), "ClearText");
        add(new QPushButton(QStringLiteral("Clear")), "ClearRecord");
        label = static_cast<QLabel*>(add(new QLabel(QStringLiteral("Port:")), "Label1"));
        frame = static_cast<QGroupBox*>(add(new QGroupBox(QStringLiteral("Reader")), "Frame1"));
        keep = static_cast<QCheckBox*>(add(new QCheckBox(QStringLiteral("Keep")), "CheckRecord"));
        edit = static_cast<QLineEdit*>(add(new QLineEdit, "Text1"));
        list = static_cast<QComboBox*>(add(new QComboBox, "Combo1"));
        list->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
        // Counts the clicks that really reach the Send button.
        QObject::connect(send, &QPushButton::clicked, [this] { ++sends; });
    }
    // The mixin searches below this widget. The const_cast is there because the override is const
    // but must return a non-const pointer.
    QWidget* controlsRoot() const override { return const_cast<QWidget*>(&form); }

    QWidget form;
    QPushButton* send;
    QPushButton* open;
    QPushButton* openByCaption;
    QLabel* label;
    QGroupBox* frame;
    QCheckBox* keep;
    QLineEdit* edit;
    QComboBox* list;
    int sends = 0;
};

TEST_F(ControlsTest, FindsByObjectNameFirstThenByTheShownCaption) {
    EXPECT_EQ(childOf<QPushButton>(form, "SendCmd"), send);
    EXPECT_EQ(childOf<QPushButton>(&form, "Open"), open);  // its name, though another shows "Open"
    EXPECT_EQ(childOf<QPushButton>(form, "Connect"), open);
    EXPECT_EQ(childOf<QPushButton>(form, "Send"), send);   // "&Send" shows as "Send"
    EXPECT_EQ(childOf<QPushButton>(form, "&Send"), send);
    EXPECT_EQ(childOf<QAbstractButton>(form, "Keep"), keep);
    EXPECT_EQ(childOf<QLabel>(form, "Port:"), label);
    EXPECT_EQ(childOf<QGroupBox>(form, "Reader"), frame);
    // With no type given, the group box is still found by its caption.
    EXPECT_EQ(childOf(form, "Reader"), frame);
    EXPECT_EQ(child<QLineEdit>("Text1"), edit);
    EXPECT_EQ(child(QStringLiteral("Combo1")), list);
}

// Each case must give null and exactly one nonfatal failure, whose message contains every text
// listed in `said`.
TEST_F(ControlsTest, MissingOrAmbiguousFailsTheCallerAndGivesNull) {
    QWidget bare;
    const struct {
        const char* what;
        std::function<QWidget*()> lookup;
        std::vector<std::string> said;
    } cases[] = {
        {"missing", [&] { return childOf<QPushButton>(form, "Nothing"); },
         {"no QPushButton named or captioned \"Nothing\" below \"TestForm\""}},
        {"another type", [&] { return childOf<QLineEdit>(form, "SendCmd"); },
         {"no QLineEdit named or captioned \"SendCmd\""}},
        {"a caption of two", [&] { return childOf<QPushButton>(form, "Clear"); },
         {"caption \"Clear\" fits 2 QPushButton controls below \"TestForm\""}},
        {"a caption of another type", [&] { return childOf<QLineEdit>(form, "Port:"); }, {"no QLineEdit"}},
        {"an unnamed root", [&] { return childOf<QPushButton>(bare, "SendCmd"); },
         {"no QPushButton named or captioned \"SendCmd\" below an unnamed QWidget"}},
        {"no root", [&] { return childOf<QPushButton>(nullptr, "SendCmd"); }, {"no window", "\"SendCmd\""}},
        {"no name", [&] { return childOf<QPushButton>(form, ""); }, {"no name given for a QPushButton"}},
        {"by the mixin", [&] { return child<QComboBox>("Nothing"); }, {"no QComboBox", "\"TestForm\""}},
    };
    for (const auto& c : cases) {
        // `got` starts out non-null, so the check below shows that the lookup itself returned
        // nullptr.
        QWidget* got = &form;
        const auto failures = failuresOf([&] { got = c.lookup(); });
        EXPECT_EQ(got, nullptr) << c.what;
        // ASSERT stops the test here, so failures[0] is never read when nothing was caught.
        ASSERT_EQ(failures.size(), 1u) << c.what;
        // A nonfatal failure lets the calling test go on.
        EXPECT_TRUE(failures[0].nonfatally_failed()) << c.what;
        EXPECT_EQ(std::string(failures[0].file_name()), __FILE__) << c.what;  // the test's line, not the helper's
        for (const std::string& s : c.said)
            EXPECT_NE(std::string(failures[0].message()).find(s), std::string::npos)
                << c.what << ": " << failures[0].message();
    }
}

TEST_F(ControlsTest, ActionsWorkTheControlAndPassOverAMissingOne) {
    // The first click finds the button by its shown caption, and the next one by its object name.
    // Both reach the Send button, which makes two clicks.
    click("Send");
    clickIn(form, "SendCmd");
    EXPECT_EQ(sends, 2);
    check("Keep");
    EXPECT_TRUE(keep->isChecked());
    checkIn(form, "CheckRecord", false);
    EXPECT_FALSE(keep->isChecked());
    set("Text1", QStringLiteral("AB12"));
    EXPECT_EQ(edit->text(), "AB12");
    set("Combo1", QStringLiteral("38400"));
    EXPECT_EQ(list->currentIndex(), 2);
    choose("Combo1", 1);
    EXPECT_EQ(list->currentText(), "19200");
    EXPECT_EQ(text("Text1"), "AB12");
    EXPECT_EQ(text("Combo1"), "19200");
    EXPECT_EQ(textIn(form, "Label1"), "Port:");
    EXPECT_EQ(textIn(form, "Frame1"), "Reader");

    // `shown` starts out non-empty, so the check below shows that text() of a missing control
    // returned an empty string.
    QString shown = QStringLiteral("untouched");
    const auto failures = failuresOf([&] {
        click("Nothing");
        check("Nothing");
        set("Nothing", QStringLiteral("x"));
        choose("Nothing", 0);
        shown = text("Nothing");
        set("Label1", QStringLiteral("x"));  // found, but takes no text
    });
    // Each of the six calls reports one failure, in order, so the last one belongs to the set call
    // on Label1.
    ASSERT_EQ(failures.size(), 6u);
    EXPECT_EQ(shown, "");
    EXPECT_NE(std::string(failures[5].message()).find("\"Label1\" is a QLabel, no text box"), std::string::npos)
        << failures[5].message();
    // The refused set left the label's text as it was.
    EXPECT_EQ(label->text(), "Port:");
    // The failed click on "Nothing" reached no button, so the count is still 2.
    EXPECT_EQ(sends, 2);
}

} // namespace
