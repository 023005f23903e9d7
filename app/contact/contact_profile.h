// What the contact IC page of the two window families differs in: the
// captions of the contact buttons, the grid frame and the pages of SSTab2,
// the pages the type test brings to the front, the success boxes and the
// captions of each card panel. Each panel has a profile of its own, so the
// panels that come later add theirs beside these.
#pragma once

#include "exchange/command_window.h"

#include <QString>
#include <QStringList>
#include <array>

namespace z60app {

// The three buttons of a memory card's supply (on the SLE4442 and the
// SLE4428 page alike).
struct CardPowerProfile {
    QString activateButton;       // CardPowerUp1/2
    QString statusButton;         // CardPowerStatus1/2
    QString deactivateButton;     // CardPowerDown1/2
    // The second window names the operation in its success box.
    QString activateOperation;    // "复位(激活)"
    QString deactivateOperation;  // "下电"
};

struct Sle4442Profile {
    QString readMainButton, readProtectionButton, readSecurityButton;
    QString verifyButton, changeButton;
    QString writeMainButton, writeProtectionButton;
    QString addressLabel, lengthLabel, passwordLabel;
    QString rangeCaption;         // ICLabel110(2)
};

struct Sle4428Profile {
    QString readMainButton, readProtectionButton;
    QString verifyButton, changeButton;
    std::array<QString, 3> writeButtons;     // write modes 0, 1, 2
    std::array<QString, 3> rangeWarnings;    // the high address part above 3, per mode
    QString addressLabel, lengthLabel, passwordLabel;
    bool passwordRowFirst = false;           // the PSC row above the address row
};

// A message box of a dialog: its text and title.
struct BoxText {
    QString text;
    QString title;
};

// The CPU card dialog (RS232CPUCARD, USBCPUCARD) and the SAM dialog
// (RS232SimCard, USBSimCard) of one family: one dialog class, these texts
// and the parameter codes of the 'I' commands it sends.
struct CardDialogProfile {
    bool sam = false;             // the slot row (SelectSamCmd, SimNo1) and its command
    QString objectName;           // the dialog's name
    QString openerButton;         // CPURUN / SIMRUN on SSTab2 page 0
    QString openerName;           // "CPURUN" / "SIMRUN"
    QString caption;
    QString chooseButton;         // SelectSamCmd
    QString coldResetButton, warmResetButton, sendButton, deactivateButton, cancelButton;
    QString optionFrame;
    std::array<QString, 2> options;          // option bytes '0' and '3'
    QString resetLabel, commandLabel, returnedLabel;
    QStringList commandPresets;              // the list of CmdText
    QString commandText;                     // CmdText at opening
    QStringList slotPresets;                 // the list of SimNo1
    QString slotText;                        // SimNo1 at opening
    // Parameter codes of 'I' (49h).
    uint8_t choosePm = 0, coldResetPm = 0, warmResetPm = 0, apduPm = 0, deactivatePm = 0;
    bool coldResetTrapped = false;           // any failure of the cold reset: the data error box
    BoxText chooseSuccess, resetSuccess, deactivateSuccess, apduSuccess;
    BoxText slotRefused;                     // SimNo1 names no slot (exclamation icon)
};

// The 24Cxx page.
struct At24Profile {
    QString oneByteOption, twoBytesOption;   // At24CXXOption(0), (1)
    QString activateButton, deactivateButton, statusButton, readButton, writeButton;
    QString addressLabel;                    // ICLabel110(20), on the second window IC24XXADDVAID
    QString addressLabelName;
    QString lengthLabel;                     // ICLabel110(37)
    QString activateOperation;               // the second window's success boxes name these
    QString deactivateOperation;
    QString statusPrefix;                    // the state box's first line before the eight digits
    QString statusTitle;
};

// The panels of SSTab2 that carry no page of their own on the main window
// (AT88SC1608, AT45D041, AT88SC102), and the 24Cxx page, by page index.
struct ChipPanelPages {
    int at24 = 3;
    int at88sc1608 = 6;
    int at45d041 = 5;
    int at88sc102 = 6;
    // Every control of the AT88SC1608, AT45D041 and AT88SC102 panels is
    // created hidden (their buttons are created disabled on both windows).
    bool hidden = true;
};

struct At88sc1608Profile {
    QString unknownStatusText;               // a status word outside StatusWordTexts
    QString resetOperation;                  // the second window's reset box
};

struct At45d041Profile {
    bool resetHandler = false;               // only the main window's card reset sends
};

struct At88sc102Profile {
    std::array<QString, 3> rangeTexts;       // the address range of the main zone, zone 1, zone 2
    bool eraseFrames = false;                // the second window's four extra frames and "EC 无效"
};

struct ContactProfile {
    Family family = Family::Rs232;
    // FRAMEOTHER(1) (the window's own frame) holds these three.
    QString engageButton;         // IRICCONTACT
    QString typeTestButton;       // IRICTestTypeCmd
    QString releaseButton;        // IRICCONTACTRELEASE
    QString engageOperation;      // the second window's success box names the operation
    QString releaseOperation;
    QString dataFrame;            // ICframeComm(9)
    QStringList tabCaptions;      // the seven pages of SSTab2
    int startTab = 0;             // SSTab2's page when the window opens
    int contactPage = 1;          // the contact page's index in SSTab1
    int icTypeColumn = 0;         // the column of IcTypeCodes' pages (0 main window, 1 USB window)
    QString unknownTypeText;      // the text of type code "00"
    CardPowerProfile power;
    Sle4442Profile sle4442;
    Sle4428Profile sle4428;
    CardDialogProfile cpuDialog;
    CardDialogProfile samDialog;
    bool samOpenerFirst = false;  // SIMRUN before CPURUN on page 0
    ChipPanelPages chipPages;
    At24Profile at24;
    At88sc1608Profile at88sc1608;
    At45d041Profile at45d041;
    At88sc102Profile at88sc102;
};

const ContactProfile& contactProfile(Family family);

// The caption above the grid's columns (ICLabel110(43)); its blanks place
// the column numbers over the cells.
QString gridColumnCaption();

} // namespace z60app
