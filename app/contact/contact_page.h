// The contact IC area of one main window: the type-test and contact buttons
// in the window's "IC Card" frame, and on the contact page of SSTab1 the
// frame "IC CARD DATA" with the 128-cell grid and the card tab strip SSTab2
// with its seven pages. Built once for both window families; the family's
// ContactProfile carries what differs.
#pragma once

#include "contact/contact_profile.h"
#include "exchange/command_window.h"

#include <QWidget>

class QGroupBox;
class QPushButton;
class QTabWidget;

namespace z60app {

class At24Panel;
class At45d041Panel;
class At88sc102Panel;
class At88sc1608Panel;
class HexCellGrid;
class Sle4428Panel;
class Sle4442Panel;

// What the window hands over.
struct ContactCardHosts {
    QWidget* icFrame = nullptr;        // FRAMEOTHER(1), with a layout: the three buttons
    QWidget* contactPage = nullptr;    // the contact page of SSTab1 (given a layout when it has none)
    QTabWidget* mainTabs = nullptr;    // SSTab1
    int contactPageIndex = -1;         // the contact page's index in SSTab1
};

class ContactPage : public QWidget {
    Q_OBJECT
public:
    ContactPage(FormContext& ctx, const ContactCardHosts& hosts, QWidget* parent = nullptr);

    const ContactProfile& profile() const { return profile_; }
    HexCellGrid* grid() const { return grid_; }
    QGroupBox* dataFrame() const { return dataFrame_; }
    QTabWidget* cardTabs() const { return cardTabs_; }      // SSTab2
    QWidget* cardPage(int index) const;                     // a page of SSTab2
    Sle4442Panel* sle4442() const { return sle4442_; }
    Sle4428Panel* sle4428() const { return sle4428_; }
    At24Panel* at24() const { return at24_; }
    At88sc1608Panel* at88sc1608() const { return at88sc1608_; }
    At45d041Panel* at45d041() const { return at45d041_; }
    At88sc102Panel* at88sc102() const { return at88sc102_; }
    QPushButton* typeTestButton() const { return typeTest_; }
    QPushButton* engageButton() const { return engage_; }
    QPushButton* releaseButton() const { return release_; }

    void testType();       // 90h '0'
    void engage();         // '@' '0'
    void release();        // '@' '2'

private:
    QGroupBox* buildDataFrame();
    QWidget* buildDialogOpeners();

    FormContext& ctx_;
    const ContactProfile& profile_;
    ContactCardHosts hosts_;
    QGroupBox* dataFrame_ = nullptr;
    HexCellGrid* grid_ = nullptr;
    QTabWidget* cardTabs_ = nullptr;
    Sle4442Panel* sle4442_ = nullptr;
    Sle4428Panel* sle4428_ = nullptr;
    At24Panel* at24_ = nullptr;
    At88sc1608Panel* at88sc1608_ = nullptr;
    At45d041Panel* at45d041_ = nullptr;
    At88sc102Panel* at88sc102_ = nullptr;
    QPushButton* typeTest_ = nullptr;
    QPushButton* engage_ = nullptr;
    QPushButton* release_ = nullptr;
};

// Builds the area into the hosts and registers SSTab2 with the window's
// panel lock (the "IC Card" frame is the window's own FRAMEOTHER(1)).
ContactPage* installContactCard(FormContext& ctx, const ContactCardHosts& hosts);

} // namespace z60app
