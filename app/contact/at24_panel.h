// The 24Cxx page of SSTab2: the address width (one or two address bytes),
// power on and off, the card state, and reads and writes of the IC data grid.
#pragma once

#include "contact/contact_profile.h"
#include "contact/chip_commands.h"
#include "contact/sle_panels.h"

#include <QWidget>

class QLineEdit;
class QRadioButton;

namespace z60app {

class HexCellGrid;

class At24Panel : public QWidget {
    Q_OBJECT
public:
    At24Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent = nullptr);

    QRadioButton* widthOption(int i) const { return width_[size_t(i)]; }   // At24CXXOption(0), (1)
    QLineEdit* highBox() const { return high_; }
    QLineEdit* lowBox() const { return low_; }
    QLineEdit* lengthBox() const { return length_; }

    void chooseWidth(int i);   // At24CXXOption(i) became selected
    void powerOn();            // 'U' '0' '0' W
    void powerOff();           // 'U' '1'
    void state();              // 'U' '2'
    void read();               // 'U' '3' 00 B0
    void write();              // 'U' '3' 00 D0

private:
    at24::Width width() const;
    uint8_t high() const;      // not read in one-byte mode

    FormContext& ctx_;
    const At24Profile& profile_;
    MemoryCardCommands commands_;
    std::array<QRadioButton*, 2> width_{};
    QLineEdit* high_ = nullptr;
    QLineEdit* low_ = nullptr;
    QLineEdit* length_ = nullptr;
};

} // namespace z60app
