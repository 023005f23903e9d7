// What a screen reader announces in the editor of both families: every
// control that takes the focus, on both tabs, says what it is.
#include "editor_fixture.h"

#include "announced.h"

#include <QTabWidget>

using namespace z60app;
using namespace z60test;

TEST_F(EditorFixture, EveryControlThatTakesTheFocusAnnouncesAName) {
    for (const Family f : kFamilies) {
        eeprom::EepromEditor& e = open(f, /*show*/ true);
        for (int tab = 0; tab < e.tabs()->count(); ++tab) {
            e.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            std::string faults;
            int stops = 0;
            for (QWidget* w : e.findChildren<QWidget*>()) {
                if (!w->isVisible() || !w->isEnabled() || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus))
                    continue;
                ++stops;
                // The focus itself goes there, and that is what is read out.
                w->setFocus(Qt::TabFocusReason);
                QWidget* at = QApplication::focusWidget();
                if (at != w) faults += "\nthe focus does not go to '" + w->objectName().toStdString() + "'";
                else if (announced(at).trimmed().isEmpty())
                    faults += "\nannounced without a name: " + std::string(w->metaObject()->className()) + " '" +
                              w->objectName().toStdString() + "'";
            }
            EXPECT_GT(stops, 1) << (f == Family::Usb ? "USBEEMAIN" : "Rs232EEMAIN") << " tab " << tab;
            EXPECT_TRUE(faults.empty()) << (f == Family::Usb ? "USBEEMAIN" : "Rs232EEMAIN") << " tab " << tab
                                        << ":" << faults;
        }
    }
}
