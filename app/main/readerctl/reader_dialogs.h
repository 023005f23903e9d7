// The modal dialogs of reader control: initialize option, move card, LED
// choice, serial number display and entry, firmware versions and the
// configuration record. Each is loaded fresh when it opens; results travel
// through reader control's program-wide variables (reader_state.h) or, for
// the move-card and version dialogs, as commands of their own.
#pragma once

#include "exchange/command_window.h"
#include "platform/modal.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QRadioButton;
class QLabel;

namespace z60app {

// A positive reply with nothing else to show: "Success" titled "OK" on the
// RS232 family, usbText titled usbTitle on the USB family. A detail (in the
// family's language) follows on a second line.
void showFamilySuccess(FormContext& ctx, const char* usbText, const char* usbTitle,
                       const std::optional<QString>& detail = std::nullopt);

// ResetOptionForm: the card disposition for the initialize command.
// Loading sets ResetOption to 0; "OK" stores '4', '5' or '6'.
class ResetOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit ResetOptionForm(QWidget* parent = nullptr);
private:
    QRadioButton* option_[3];
};

// RS232PopOptionForm / USBPopOptionForm: eight position buttons that send
// '3' 0x40 <position> through the window family's exchange; stays open
// until "Close".
class MoveCardDialog : public QDialog {
    Q_OBJECT
public:
    MoveCardDialog(FormContext& ctx, QWidget* parent = nullptr);
    void SendMoveCardCommand();
private:
    FormContext& ctx_;
};

// LEDCMD1FORM: hands the LED and state characters back in LedChoice
// (element 0 '0' when cancelled).
class LedDialog : public QDialog {
    Q_OBJECT
public:
    explicit LedDialog(QWidget* parent = nullptr);
private:
    QRadioButton* red_;
    QRadioButton* state_[3];
};

// ReadSn: shows ReplyText without its outer blanks.
class ReadSnDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReadSnDialog(QWidget* parent = nullptr);
};

// WriteSn: a new serial number of at most 18 characters, returned in
// NewSerialNumber / SerialNumberOk.
class WriteSnDialog : public QDialog {
    Q_OBJECT
public:
    explicit WriteSnDialog(QWidget* parent = nullptr);
    void reject() override;
private:
    QLineEdit* text_;
};

// Rs232GetVerForm / USBGetVerForm: choose a version and query it ('C' 'A' p);
// stays open until closed.
class GetVerDialog : public QDialog {
    Q_OBJECT
public:
    GetVerDialog(FormContext& ctx, QWidget* parent = nullptr);
    void query();
private:
    FormContext& ctx_;
    QRadioButton* options_[8];
};

// ConfigForm: the configuration record of ConfigBytes as texts.
class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialog(QWidget* parent = nullptr);
};

} // namespace z60app
