// What a screen reader announces for the byte boxes and lists of the RF
// page: each block, page and key box and each list a name of its own, so
// that the operator can tell one from another.
#include "page_fixture.h"

#include "announced.h"

#include <QComboBox>

#include <map>

using namespace z60test;

TEST_F(RfPageTest, BoxesAndListsAnnounceNamesOfTheirOwn) {
    // The frames whose boxes and lists stand side by side on one card page:
    // the S50 page's block frame (its block list, the block's cells), key
    // cells and purse frame (its block lists and amount box), the
    // Ultralight page's cells.
    const struct {
        Family family;
        std::vector<const char*> frames;
        int boxes;
    } pages[] = {
        {Family::Rs232, {"SRFCardDataFrame", "SRFPasswordFrame", "SRFPurseFrame"}, 1 + 16 + 6 + 3},
        {Family::Rs232, {"SULCardDataFrame"}, 4},
        {Family::Usb, {"RFDataFrame", "PasswordFrame", "PurseFrame"}, 2 + 16 + 6 + 2},
        {Family::Usb, {"ULDataFrame"}, 4},
    };
    for (const auto& p : pages) {
        open(p.family);
        const std::string where = std::string(p.family == Family::Usb ? "USBMainForm " : "RS232MainForm ") + p.frames[0];
        std::map<QString, std::vector<std::string>> byName;
        int boxes = 0;
        for (const char* frame : p.frames)
            for (QWidget* box : child<QGroupBox>(frame)->findChildren<QWidget*>()) {
                if (!(qobject_cast<QLineEdit*>(box) || qobject_cast<QComboBox*>(box)) ||
                    box->focusPolicy() == Qt::NoFocus || box->focusProxy())
                    continue;
                ++boxes;
                byName[announced(box).trimmed()].push_back(box->objectName().toStdString());
            }
        EXPECT_EQ(boxes, p.boxes) << where;
        std::string faults;
        for (const auto& [name, named] : byName) {
            if (name.isEmpty()) faults += "\nannounced without a name:";
            else if (named.size() > 1) faults += "\n'" + name.toStdString() + "' announced by";
            else continue;
            for (const std::string& n : named) faults += " " + n;
        }
        EXPECT_TRUE(faults.empty()) << where << ":" << faults;
    }
}
