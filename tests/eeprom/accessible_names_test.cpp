// What a screen reader announces in the editor of both families: Tab
// pressed round each tab's page, as the operator does, reaches every control
// that takes it, and each says what it is, a list by its label.
#include "editor_fixture.h"

#include "tab_order_check.h"

#include <QTabWidget>

using namespace z60app;
using namespace z60test;

TEST_F(EditorFixture, EveryControlThatTakesTheFocusAnnouncesAName) {
    for (const Family f : kFamilies) {
        eeprom::EepromEditor& e = open(f, /*show*/ true);
        const std::string editor = f == Family::Usb ? "USBEEMAIN" : "Rs232EEMAIN";
        for (int tab = 0; tab < e.tabs()->count(); ++tab) {
            e.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            std::vector<QWidget*> stops;
            for (QWidget* w : tabStops(&e))
                if (w->isEnabled()) stops.push_back(w);
            EXPECT_GT(stops.size(), 1u) << editor << " tab " << tab;
            if (stops.empty()) continue;
            QWidget* start = stops.front();
            start->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), start) << editor << " tab " << tab;
            const TabRound round = tabRound(start, 2 * stops.size() + 1);
            std::string faults;
            for (QWidget* at : round.reached)
                if (round.nameOf(at).trimmed().isEmpty()) faults += "\nannounced without a name: " + describe(at);
            // Each list by the label before it, not by the item it shows
            // (the fault-tolerance lists' "5", "2", "0").
            for (QWidget* at : round.reached)
                if (auto* list = qobject_cast<QComboBox*>(at)) {
                    QString label;
                    for (QLabel* l : e.findChildren<QLabel*>())
                        if (l->buddy() == list) label = l->text().trimmed();
                    if (label.isEmpty() || round.nameOf(list).trimmed() != label)
                        faults += "\na list announced as '" + round.nameOf(list).toStdString() + "', not by its label '" +
                                  label.toStdString() + "': " + describe(list);
                }
            if (!round.back)
                faults += "\nTab never comes back to " + describe(start) + "; it stays in " +
                          (round.end ? describe(round.end) : "nothing");
            for (QWidget* w : stops)
                if (!round.contains(w)) faults += "\nnever reached: " + describe(w);
            faults += unreachedControls(&e, [&](QWidget* w) { return round.contains(w); });
            EXPECT_TRUE(faults.empty()) << editor << " tab " << tab << ":" << faults;
        }
    }
}
