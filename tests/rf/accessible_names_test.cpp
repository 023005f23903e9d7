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

TEST_F(RfPageTest, SerialNumberLabelsAreAnnouncedApartFromTheirCaptions) {
    // Empty, a serial number label would take its caption's name as its
    // buddy; its own name carries the number once a card is read (a label's
    // name is all a screen reader reads of it), and loses it again when the
    // next activation empties the label. The texts on the page stay as they
    // are.
    const struct {
        Family family;
        const char *caption, *captionText, *serial, *name, *activation, *number;
    } labels[] = {
        {Family::Rs232, "SRFSerialLabel", "Card S/N", "SRFmessageLabel", "Card serial number",
         "50 5A 30 30 30 4D 04 00 04 A1 0B 7F 08", "04A10B7F"},
        {Family::Rs232, "SULSerialLabel", "Card SN", "SULRFmessage", "Ultralight card serial number",
         "50 5A 30 30 30 4D 44 00 04 11 22 33 44 55 66 00", "04112233445566"},
        {Family::Rs232, "STypeASerialLabel", "TYPE A Card SN", "SRFTypeAmessage", "Type A card serial number",
         "50 5A 30 30 30 41 04 00 04 A1 0B 7F 20 00 C1 C2 00", "04A10B7F"},
        {Family::Usb, "ICLabel110_50", "卡系列号", "RFmessageLabel", "MIFARE卡系列号",
         "50 93 30 30 30 4D 00 04 04 11 22 33 44 08", "11223344"},
        {Family::Usb, "ICLabel110_35", "卡系列号", "ULRFmessage", "Ultralight卡系列号",
         "50 93 30 30 30 4D 00 44 00 07 04 A1 0B 7F 3C 52 80", "04A10B7F3C5280"},
        {Family::Usb, "ICLabel110_61", "卡系列号", "CPURFTypeAmessage", "TYPE A卡系列号",
         "50 93 30 30 30 41 00 04 04 08 01 A2 0B 3C 05 77", "01A20B3C"},
    };
    auto name = [](QWidget* w) { return announced(w).toStdString(); };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.serial);
        open(l.family);
        const char* activate = l.family == Family::Usb ? "RFCardUPBtn" : "SRFCardUPBtn";
        auto* caption = child<QLabel>(l.caption);
        auto* serial = child<QLabel>(l.serial);
        EXPECT_EQ(caption->buddy(), serial);
        EXPECT_EQ(caption->text(), l.captionText);
        EXPECT_EQ(name(caption), l.captionText);
        EXPECT_EQ(serial->text(), "");
        EXPECT_EQ(name(serial), l.name);

        ctx->replies = {hex(l.activation)};
        click(activate);
        EXPECT_EQ(serial->text(), l.number);
        EXPECT_EQ(name(serial), std::string(l.name) + " " + l.number);

        ctx->replies = {hex(l.family == Family::Usb ? "50 93 30 30 30 42 0B 50 11 22"
                                                    : "50 5A 30 30 30 42 50 01 02 03 04 B1 B2 00")};  // a Type B card
        click(activate);
        EXPECT_EQ(serial->text(), "");
        EXPECT_EQ(name(serial), l.name);
    }
}
