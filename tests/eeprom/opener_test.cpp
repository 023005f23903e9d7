// EECmd on both main windows: its frame, the family's gate, the modal
// editor, and the auto test's lock of the frame.
#include "editor_fixture.h"

#include "eeprom/eeprom_state.h"
#include "main/family_profile.h"
#include "main/main_window.h"
#include "main/program_variables.h"

#include <QGroupBox>

using namespace z60app;
using namespace z60test;

TEST_F(EditorFixture, OpenerOnBothWindows) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        MainWindow window(profileFor(f));
        auto* opener = window.findChild<QPushButton*>("EECmd");
        ASSERT_NE(opener, nullptr) << where;
        EXPECT_EQ(opener->text(), QString::fromUtf8("EEPROM操作"));
        EXPECT_EQ(opener->parentWidget(), window.frame(4)) << where;
        std::vector<QString> opened;
        setModalHook([&](QDialog& d) { opened.push_back(d.objectName()); });

        // Not connected: the family's refusal, no editor.
        prompter.clear();
        opener->click();
        EXPECT_TRUE(opened.empty()) << where;
        if (f == Family::Usb)
            expectBoxes({warnBox("请先连接读写器")}, where);
        else
            expectBoxes({{"Comm. Port Setup First", "Caution", Icon::Exclamation, Buttons::Ok}}, where);

        // Connected: the family's editor, modally, nothing sent.
        (f == Family::Usb ? appState().HidDeviceFound : appState().IsConnected) = -1;
        prompter.clear();
        opener->click();
        ASSERT_EQ(opened.size(), 1u) << where;
        EXPECT_EQ(opened[0], f == Family::Usb ? "USBEEMAIN" : "Rs232EEMAIN");
        EXPECT_TRUE(prompter.boxes.empty()) << where;
        // The design texts were kept.
        EXPECT_EQ(eepromState().EepromImageHex, QString("30").repeated(32)) << where;

        // The auto test's lock disables the frame that holds the opener.
        window.CloseButtnFun();
        EXPECT_FALSE(opener->isEnabled()) << where;
        window.OpenButtnFun();
        EXPECT_TRUE(opener->isEnabled()) << where;
        resetProgramVariables();
    }
}
