// The memory-card pages of SSTab2: the supply buttons (one implementation
// on the SLE4442 and the SLE4428 page), the SLE4442 panel and the SLE4428
// panel. Every command goes through the window's FormContext; positive
// replies through ShowStatusWord, which fills the IC data grid.
#pragma once

#include "contact/contact_profile.h"
#include "contact/memory_card.h"
#include "exchange/command_window.h"

#include <QWidget>
#include <array>
#include <functional>

class QLineEdit;
class QPushButton;

namespace z60app {

class HexCellGrid;

// The commands of one memory-card family on one window: the command
// pattern around a MemoryCardApdu and the shared reply handling.
class MemoryCardCommands {
public:
    MemoryCardCommands(FormContext& ctx, HexCellGrid& grid, uint8_t cm, uint8_t pm)
        : ctx_(ctx), grid_(grid), cm_(cm), pm_(pm) {}

    struct Handling {
        bool emptiesGrid = false;   // the reads empty all cells before they send
        bool trap = true;           // the error box for bad typed data (not the security read)
        StatusWordOptions status;
    };
    // Gate, record, (emptied grid), the frame from `build` (which converts the
    // boxes and may throw DataError), the exchange and ShowStatusWord.
    void send(const std::function<MemoryCardApdu()>& build, const Handling& handling, bool gate = true,
              bool record = true);
    // ShowStatusWord: the "Transmit Command" box, the grid filled where the
    // handler reads; a positive reply without a status word is the error box.
    void showStatusWord(const Reply& reply, const StatusWordOptions& options);

    FormContext& ctx() { return ctx_; }
    HexCellGrid& grid() { return grid_; }

private:
    FormContext& ctx_;
    HexCellGrid& grid_;
    uint8_t cm_, pm_;
};

// Activate, Inquire Status and Deactivate ('R' '0', '2', '1'): the same
// commands from either page.
class CardPowerButtons : public QWidget {
    Q_OBJECT
public:
    // `suffix` numbers the buttons' object names (1 on the SLE4442 page, 2 on the SLE4428 page).
    CardPowerButtons(FormContext& ctx, const ContactProfile& profile, int suffix, QWidget* parent = nullptr);
    QPushButton* activateButton() const { return activate_; }
    QPushButton* statusButton() const { return status_; }
    QPushButton* deactivateButton() const { return deactivate_; }

private:
    void power(CardPower command);
    FormContext& ctx_;
    const ContactProfile& profile_;
    QPushButton* activate_ = nullptr;
    QPushButton* status_ = nullptr;
    QPushButton* deactivate_ = nullptr;
};

// The SLE4442 page (SSTab2 page 1).
class Sle4442Panel : public QWidget {
    Q_OBJECT
public:
    Sle4442Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent = nullptr);

    QLineEdit* addressBox() const { return address_; }
    QLineEdit* lengthBox() const { return length_; }
    QLineEdit* pscBox(int i) const { return psc_[size_t(i)]; }   // 0..2
    CardPowerButtons* powerButtons() const { return power_; }

    void readMain();
    void readProtection();
    void readSecurity();
    void verify();
    void change();
    void writeMain();
    void writeProtection();

private:
    std::vector<uint8_t> psc() const;
    MemoryCardCommands commands_;
    QLineEdit* address_ = nullptr;
    QLineEdit* length_ = nullptr;
    std::array<QLineEdit*, 3> psc_{};
    CardPowerButtons* power_ = nullptr;
};

// The SLE4428 page (SSTab2 page 2).
class Sle4428Panel : public QWidget {
    Q_OBJECT
public:
    Sle4428Panel(FormContext& ctx, const ContactProfile& profile, HexCellGrid& grid, QWidget* parent = nullptr);

    QLineEdit* highAddressBox() const { return high_; }
    QLineEdit* lowAddressBox() const { return low_; }
    QLineEdit* lengthBox() const { return length_; }
    QLineEdit* pscBox(int i) const { return psc_[size_t(i)]; }   // 0..1
    CardPowerButtons* powerButtons() const { return power_; }

    void readMain();
    void readProtection();
    void verify();
    void change();
    // Mode 0, 1 or 2 (the three write buttons).
    void write(int mode);

private:
    std::vector<uint8_t> psc() const;
    const ContactProfile& profile_;
    MemoryCardCommands commands_;
    QLineEdit* high_ = nullptr;
    QLineEdit* low_ = nullptr;
    QLineEdit* length_ = nullptr;
    std::array<QLineEdit*, 2> psc_{};
    CardPowerButtons* power_ = nullptr;
};

// The settings that hold the default PSCs, and their factory values.
inline constexpr const char* kSle4442PscSetting = "contact/sle4442Psc";
inline constexpr const char* kSle4428PscSetting = "contact/sle4428Psc";
inline constexpr const char* kSle4442FactoryPsc = "FFFFFF";
inline constexpr const char* kSle4428FactoryPsc = "FFFF";

} // namespace z60app
