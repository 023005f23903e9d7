// The CPU card dialog (RS232CPUCARD, USBCPUCARD) and the SAM dialog
// (RS232SimCard, USBSimCard): one class for both dialogs and both window
// families. Each button sends one 'I' command through the window's
// FormContext and shows the reply's data in the dialog; the SAM dialog adds
// the slot row. The dialogs rely on the exchange's own connection test.
#pragma once

#include "contact/contact_profile.h"
#include "exchange/command_window.h"

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace z60app {

class CardDialog : public QDialog {
    Q_OBJECT
public:
    CardDialog(FormContext& ctx, const CardDialogProfile& profile, QWidget* parent = nullptr);

    const CardDialogProfile& profile() const { return profile_; }

    // The handlers of the buttons.
    void chooseSlot();    // SelectSamCmd: 'I' 'P' slot (SAM dialog only)
    void coldReset();     // 'I' '0' / 40h with the option byte
    void warmReset();     // 'I' '8' / 'H'
    void sendApdu();      // 'I' '9' / 'I' with the bytes of CmdText
    void deactivate();    // 'I' '1' / 'A'

    // '0' with the first option selected, '3' otherwise.
    uint8_t optionByte() const;

private:
    void reset(uint8_t pm, bool cold);
    void showBox(const BoxText& box);

    FormContext& ctx_;
    const CardDialogProfile& profile_;
    QComboBox* slot_ = nullptr;        // SimNo1
    QRadioButton* options_[2] = {};    // CPUVCCOPTION(0), (1)
    QLineEdit* resetText_ = nullptr;   // ResetTextBack
    QComboBox* command_ = nullptr;     // CmdText
    QLineEdit* backText_ = nullptr;    // BackText
};

// CPURUN / SIMRUN: the family's connection gate, then the dialog, modally.
// Sends nothing and leaves the record alone.
void openCardDialog(FormContext& ctx, const CardDialogProfile& profile);

} // namespace z60app
