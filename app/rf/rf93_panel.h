// The second window's contactless panel with command 93h: activation in one
// of four orders, deactivation and card status above SSTab3; on its MIFARE
// page (SSTab4) the S50/S70 page with the key, block and purse frames and
// the Ultralight page; on its Type A and Type B pages the APDU exchange.
// Its handlers are its own (the main window's 'Z' panel shares none); they
// share the codec, the APDU text rule and the default key setting.
#pragma once

#include "exchange/command_window.h"
#include "rf/rf_codec.h"

#include <QObject>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace z60app {

class HexCellGrid;
class RfPage;

class Rf93Panel : public QObject {
    Q_OBJECT
public:
    // Builds the order row into `pageLayout` (above the tab strips) and the
    // pages into the page's SSTab3 and SSTab4; registers SSTab3 and the
    // three card buttons with the window's panel lock.
    Rf93Panel(FormContext& ctx, RfPage& page, QVBoxLayout& pageLayout);

    HexCellGrid* blockCells() const { return blockCells_; }   // SRFTextLIST
    HexCellGrid* keyCells() const { return keyCells_; }       // SRFPASSWORDLIST
    HexCellGrid* pageCells() const { return pageCells_; }     // ULTextLIST

    void activate();                  // '0' o1 o2
    void deactivate();                // '1'
    void inquireStatus();             // '2'
    void sendApdu(bool typeB);        // '4' / '5'
    // '3': keys
    void storeKey();                  // D0
    void loadKey();                   // 21
    void verifyKey();                 // 20
    void changeKey();                 // D5
    // '3': blocks and Ultralight pages
    void readBlocks();                // B0
    void writeBlocks();               // D1
    void readPage();                  // B0 (Ultralight)
    void writePage();                 // D1 (Ultralight)
    // '3': value blocks (D2, D3, D4, B1)
    void purse(MifareInstruction::Ins ins);

private:
    void buildS50Page(QWidget* host);
    void buildUltralightPage(QWidget* host);
    void buildCpuPage(QWidget* host, bool typeB);

    // One 93h '3' exchange: `build` makes the instruction (a DataError in it
    // ends the click with the data error box, nothing sent); on 'P' `fill`
    // runs with the reply, then ShowMifareResult with `operation` (titled
    // `title`, or the operation when empty). gate false: already passed.
    void mifare(const QString& operation, const std::function<MifareInstruction()>& build,
                const std::function<void(const MifareReply&)>& fill = {}, bool gate = true,
                const QString& title = QString());
    uint8_t sector() const;
    uint8_t keyType() const;
    std::array<uint8_t, 6> key() const;

    FormContext& ctx_;
    RfPage& page_;

    QComboBox* order_ = nullptr;           // RFCardUPCombbox
    QPushButton* up_ = nullptr;            // RFCardUPBtn
    QPushButton* down_ = nullptr;          // RFCardDownBtn
    QPushButton* status_ = nullptr;        // RFCardStatusBtn

    QComboBox* sector_ = nullptr;          // SecNumberCombo
    QLabel* mifareSerial_ = nullptr;       // RFmessageLabel
    QRadioButton* keyA_ = nullptr;         // RfKeyAB1
    HexCellGrid* keyCells_ = nullptr;      // SRFPASSWORDLIST
    QComboBox* block_ = nullptr;           // BlockNumberCombo
    QComboBox* blockCount_ = nullptr;      // BlockLongCombo
    HexCellGrid* blockCells_ = nullptr;    // SRFTextLIST
    QComboBox* purseBlock_ = nullptr;      // PurseBlockCombbox
    QLineEdit* purseValue_ = nullptr;      // PurseValueText

    QComboBox* ulPage_ = nullptr;          // ULSecNumberCombo
    HexCellGrid* pageCells_ = nullptr;     // ULTextLIST
    QLabel* ulSerial_ = nullptr;           // ULRFmessage

    QLabel* typeASerial_ = nullptr;        // CPURFTypeAmessage
    QLineEdit* answerA_ = nullptr;         // ATRTypeAText
    QLineEdit* answerB_ = nullptr;         // ATRTypeBText
    QComboBox* apduA_ = nullptr;           // TypeACAPDUText
    QComboBox* apduB_ = nullptr;           // TypeBCAPDUText
    QLineEdit* responseA_ = nullptr;       // TypeARAPDUText
    QLineEdit* responseB_ = nullptr;       // TypeBRAPDUText
};

} // namespace z60app
