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

TEST_F(RfPageTest, SerialNumberLabelIsAnnouncedApartFromItsCaption) {
    // Empty, the S50 page's serial number label took its caption's name,
    // "Card S/N", as its buddy; its own name carries the number once a card
    // is read (a label's name is all a screen reader reads of it). The texts
    // on the page stay as they are.
    open(Family::Rs232);
    auto name = [](QWidget* w) { return announced(w).toStdString(); };
    auto* caption = child<QLabel>("SRFSerialLabel");
    auto* serial = child<QLabel>("SRFmessageLabel");
    EXPECT_EQ(caption->text(), "Card S/N");
    EXPECT_EQ(name(caption), "Card S/N");
    EXPECT_EQ(serial->text(), "");
    EXPECT_EQ(name(serial), "Card serial number");

    ctx->replies = {hex("50 5A 30 30 30 4D 04 00 04 A1 0B 7F 08")};   // an S50
    click("SRFCardUPBtn");
    EXPECT_EQ(serial->text(), "04A10B7F");
    EXPECT_EQ(name(serial), "Card serial number 04A10B7F");

    ctx->replies = {hex("50 5A 30 30 30 41 44 00 11 12 13 14 15 16 17 20 02 E1 E2 C1 C2 00")};   // a Type A card
    click("SRFCardUPBtn");
    EXPECT_EQ(serial->text(), "");
    EXPECT_EQ(name(serial), "Card serial number");
}
