// What the two editor windows, Rs232EEMAIN and USBEEMAIN, differ in:
// captions, the language of the lists' labels and items, width, and whether
// the log tab copies the main record. Their message boxes are Chinese on both.
#pragma once

#include "eeprom/eeprom_codec.h"
#include "exchange/command_window.h"

#include <QString>

namespace z60app::eeprom {

struct EditorProfile {
    QString objectName;
    QString caption;
    QString editTab;         // SSTab1 page 0
    QString monitorTab;      // SSTab1 page 1
    QString readButton;      // REECommand
    QString writeButton;     // WEECommand
    QString returnButton;    // EXITGRM
    QString settingButton;   // ToDoIn
    QString saveLogButton;   // SaveSDTDText
    QString saveParaButton;  // Command1
    QString loadParaButton;  // Command2
    QString dataFrame;       // Frame5
    QString viewText;        // Eepromdisp's design text
    Lang lang;
    bool logCopy;            // the log tab copies the main record after each command
    int widthTwips;
};

const EditorProfile& editorProfile(Family family);

// The opener's caption on both main windows.
QString openerCaption();

} // namespace z60app::eeprom
