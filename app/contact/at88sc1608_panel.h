// The AT88SC1608 panel: card reset, zone read and write through the IC
// data grid, fuse read and blow, password verification and the
// authentication commands. Its handlers make no connection test of their
// own: the exchange's gate refuses without a reader.
#pragma once

#include "contact/chip_commands.h"
#include "contact/contact_profile.h"
#include "contact/sle_panels.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace z60app {

class HexCellGrid;

// The item an editable list stands on: -1 once its text was edited by hand,
// until the operator picks an item again.
int chosenItem(const QComboBox* list);
// An editable list whose typed text never becomes an item and that tracks
// hand edits for chosenItem().
QComboBox* choiceList(const QString& name, const QStringList& items);

class At88sc1608Panel : public QWidget {
    Q_OBJECT
public:
    At88sc1608Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent = nullptr);

    QComboBox* zoneList() const { return zone_; }
    QComboBox* passwordList() const { return passwordKind_; }

    void reset();                  // 91h '0' '4'
    void readZone();
    void writeZone();
    void readFuses();
    void blowFuse();
    void verifyPassword();
    void verifyAuthentication();
    void initAuthentication();

private:
    void send(const std::function<MemoryCardApdu()>& build, bool read, bool showData = false);
    std::vector<uint8_t> password() const;
    std::vector<uint8_t> key() const;

    FormContext& ctx_;
    const At88sc1608Profile& profile_;
    MemoryCardCommands commands_;
    QComboBox* zone_ = nullptr;
    QComboBox* passwordKind_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    std::array<QLineEdit*, 3> password_{};
    std::array<QLineEdit*, 8> key_{};
};

// The settings that hold the boxes' default bytes (2 digits per byte).
inline constexpr const char* kAt88sc1608PasswordSetting = "contact/at88sc1608Password";   // 3 bytes
inline constexpr const char* kAt88sc1608AuthSetting = "contact/at88sc1608Auth";           // 8 bytes

} // namespace z60app
