// The AT45D041 and AT88SC102 panels. Only two things on them act: the
// AT45D041 card reset of the main window and the AT88SC102 zone options,
// which fill in their group's address range and start address. Everything
// else carries its caption and default text.
#pragma once

#include "contact/chip_commands.h"
#include "contact/contact_profile.h"

#include <QWidget>
#include <map>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace z60app {

class At45d041Panel : public QWidget {
    Q_OBJECT
public:
    At45d041Panel(FormContext& ctx, const ContactProfile& profile, QWidget* parent = nullptr);
    void reset();   // 91h '0' '3', without a connection test of its own

private:
    FormContext& ctx_;
};

class At88sc102Panel : public QWidget {
    Q_OBJECT
public:
    At88sc102Panel(const ContactProfile& profile, QWidget* parent = nullptr);

    // ATC102A4area: members 5..7 (and on the second window 0..4 and 8..10).
    QRadioButton* zoneOption(int member) const;
    // Fills its group's range label and start box for the zone ATC102A4area(member).
    void zoneChosen(int member);

private:
    QRadioButton* option(int member, const QString& caption);
    QWidget* buildEraseFrames();

    const At88sc102Profile& profile_;
    std::map<int, QRadioButton*> options_;
    QLabel* range_ = nullptr;          // ICLabel110(14)
    QLineEdit* start_ = nullptr;       // ATC102A5add
    QLabel* eraseRange_ = nullptr;     // ICLabel110(12), second window
    QLineEdit* eraseStart_ = nullptr;  // ATC102A5add01, second window
};

// Creates a panel unusable: its push buttons disabled and, with `hidden`,
// every control of it (labels, boxes, lists, buttons, options, frames) hidden.
void makeUnusable(QWidget* panel, bool hidden);

// The settings that hold the default bytes of the AT88SC102 boxes.
inline constexpr const char* kAt88sc102PasswordSetting = "contact/at88sc102Password";   // 2 bytes
inline constexpr const char* kAt88sc102Erase1Setting = "contact/at88sc102Erase1";       // 6 bytes
inline constexpr const char* kAt88sc102Erase2Setting = "contact/at88sc102Erase2";       // 4 bytes

} // namespace z60app
