// The EEPROM parameter editor, Rs232EEMAIN and USBEEMAIN as one dialog: the
// 32 cells of the parameter image and its 18 choice lists, read, write and
// reader reset, Setting, the parameter file and the log tab. The window's
// FormContext supplies the exchange and the record; the profile the rest.
#pragma once

#include "eeprom/eeprom_codec.h"
#include "eeprom/editor_profile.h"
#include "exchange/command_window.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace z60app {

class HexCellGrid;

namespace eeprom {

class EepromEditor : public QDialog {
    Q_OBJECT
public:
    EepromEditor(FormContext& ctx, QWidget* parent = nullptr);

    const EditorProfile& profile() const { return profile_; }
    HexCellGrid* grid() const { return grid_; }
    QComboBox* list(int i) const { return lists_[size_t(i)]; }
    QPlainTextEdit* logBox() const { return log_; }
    QLabel* fileLabel() const { return fileLabel_; }
    QLabel* viewLabel() const { return view_; }
    QTabWidget* tabs() const { return tabs_; }
    bool paramsValid() const { return paramsValid_; }

    // The log box's text with CR LF line ends.
    QString logText() const;

    // Activate: the kept image (EepromImageHex) into the cells and lists
    // when it is 64 hexadecimal digits.
    void applyKeptImage();
    // Deactivate and close: EepromImageHex from the cells.
    void keepImage() const;

    // SETUPCOMBFROMREADEEROM: checks the image, sets the lists, ParamsValid.
    void decodeImage(const Image& image);

    // The buttons.
    void readImage();      // REECommand
    void writeImage();     // WEECommand
    void setting();        // ToDoIn
    void savePara();       // Command1
    void loadPara();       // Command2
    void saveLog();        // SaveSDTDText

protected:
    // Escape closes nothing and Enter presses no button.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildEditPage();
    QWidget* buildMonitorPage();
    void loadDefaults();
    Choices choices() const;
    void showChoices(const Choices& before, const Choices& after);
    void resetReader();     // ResetReaderAfterEepromWrite
    void afterCommand();    // the log copy of the first window
    void refuseAt(QWidget* focus);
    // The first cell that is not one or two hexadecimal digits (two with
    // `whole`), -1 when there is none.
    int firstBadCell(bool whole) const;

    FormContext& ctx_;
    const EditorProfile& profile_;
    HexCellGrid* grid_ = nullptr;
    std::array<QComboBox*, kLists> lists_{};
    QGroupBox* dataFrame_ = nullptr;
    QLabel* view_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    bool paramsValid_ = false;
};

// EECmd: the family's connection gate, then the editor, modally; the image
// is kept from the cells whichever way it closes.
void openEepromEditor(FormContext& ctx);
// Adds EECmd "EEPROM操作" to the window's extend frame (a frame with a layout).
QPushButton* installEepromEditor(FormContext& ctx, QWidget* extendFrame);

} // namespace eeprom
} // namespace z60app
