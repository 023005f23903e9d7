// The RF area of one main window: the card-type test button in the window's
// frame "RF卡操作" and, on the RF page of SSTab1, the protocol and card tab
// strips. On the main window the page also carries the 'Z' panel:
// activation, status, Mifare keys, blocks and value blocks, Ultralight pages
// and Type A/B APDUs; on the second window the 93h panel (Rf93Panel) does
// the same with its own command. Built once for both window families; the
// family's RfProfile carries what differs.
#pragma once

#include "rf/rf_profile.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace z60app {

class Rf93Panel;

struct RfCardHosts {
    QWidget* rfFrame = nullptr;      // FRAMEOTHER(0): the type test button
    QWidget* rfPage = nullptr;       // the RF page of SSTab1 (given a layout when it has none)
    QTabWidget* mainTabs = nullptr;  // SSTab1
    int rfPageIndex = -1;            // the RF page's index in SSTab1
};

class RfPage : public QWidget {
    Q_OBJECT
public:
    RfPage(FormContext& ctx, const RfCardHosts& hosts, QWidget* parent = nullptr);

    const RfProfile& profile() const { return profile_; }
    QTabWidget* protocolTabs() const { return protocolTabs_; }   // SSTab5 / SSTab3
    QTabWidget* cardTabs() const { return cardTabs_; }           // SSTab6 / SSTab4
    QPushButton* typeTestButton() const { return typeTest_; }
    Rf93Panel* panel93() const { return panel93_; }   // second window; nullptr on the main window

    // Brings the pages of a card found to the front: SSTab1's RF page and
    // the protocol page, then the card page (-1: none).
    void showPages(int protocolPage, int cardPage);

    // Both families.
    void testType();              // 90h '2'
    // The 'Z' panel (main window).
    void activate();              // '0' o1 o2 o3
    void deactivate();            // '1'
    void inquireStatus();         // '2'
    void loadKey();               // '3' 'L'
    void checkSector();           // '3' 'A'
    void readBlock();             // '3' 'R'
    void writeBlock();            // '3' 'W'
    void changeValue(bool increment);   // '3' 'I' / 'D'
    void readPage();              // '3' 'R' (Ultralight)
    void writePage();             // '3' 'W' (Ultralight)
    void sendApdu();              // '4'

private:
    void buildZPanel(QWidget* mifarePage, QWidget* s50Page, QWidget* ultralightPage, QWidget* typeAbPage);
    QWidget* buildS50Page();
    QWidget* buildUltralightPage();
    QWidget* buildTypeAbPage();
    // A positive 'Z' '3' reply: a status "00" fills `cells` (when given) from
    // byte 6, then ShowRfStatus.
    void showCardStatus(const Reply& reply, QLineEdit* const* cells = nullptr, int count = 0);
    // The block checks of a write: block 0 refused, a trailer asked about.
    bool mayWrite(int absoluteBlock);
    int absoluteBlock(const QComboBox* blockList) const;

    FormContext& ctx_;
    const RfProfile& profile_;
    RfCardHosts hosts_;
    QTabWidget* protocolTabs_ = nullptr;
    QTabWidget* cardTabs_ = nullptr;
    QPushButton* typeTest_ = nullptr;
    Rf93Panel* panel93_ = nullptr;

    // 'Z' panel
    QComboBox* order_ = nullptr;             // SRFCardUPCombbox
    QComboBox* sector_ = nullptr;            // SSecNumberCombo
    QLabel* mifareSerial_ = nullptr;         // SRFmessageLabel
    QRadioButton* keyA_ = nullptr;           // SRfKeyAB1
    std::array<QLineEdit*, 6> keyCells_{};   // SSRFPASSWORDLIST
    QComboBox* block_ = nullptr;             // SBlockNumberCombo
    std::array<QLineEdit*, 16> blockCells_{};   // SSRFTextLIST
    QComboBox* valueBlock1_ = nullptr;       // SSBlockNumberCombo
    QComboBox* valueBlock2_ = nullptr;       // SDBlockNumberCombo
    QLineEdit* amount_ = nullptr;            // SPurseValueText
    QComboBox* ulPage_ = nullptr;            // SULSecNumberCombo
    std::array<QLineEdit*, 4> ulCells_{};    // SULTextLIST
    QLabel* ulSerial_ = nullptr;             // SULRFmessage
    QLabel* typeASerial_ = nullptr;          // SRFTypeAmessage
    QLineEdit* answer_ = nullptr;            // SATRTypeABText
    QComboBox* apdu_ = nullptr;              // STypeABCAPDUText
    QLineEdit* response_ = nullptr;          // STypeABRAPDUText
};

// Builds the area into the hosts. The type test's frame is the window's own
// FRAMEOTHER(0), which the panel lock already holds; the main window's RF
// page stays usable during the magnetic auto test, the second window's 93h
// panel registers SSTab3 and its three card buttons with the lock.
RfPage* installRfCard(FormContext& ctx, const RfCardHosts& hosts);

} // namespace z60app
