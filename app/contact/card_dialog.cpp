/*
 * Builds the CPU card dialog and the SAM dialog from a CardDialogProfile and sends their commands.
 * Each command button's handler calls ctx_.run with command 'I' and the profile's parameter byte,
 * empties its result box inside the data builder where it has one, and fills it from the reply.
 * The SAM variant adds a slot list whose text samSlotByte must turn into a slot byte. The command
 * list's text is parsed by parseApduText before any exchange. Two refusals, an odd-length APDU and
 * an unknown slot, are handled before ctx_.run, while the remaining data error is thrown from the
 * builder.
 */
#include "contact/card_dialog.h"

#include "contact/panel_parts.h"
#include "contact/sam_slots.h"
#include "exchange/apdu_text.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/tab_order.h"
#include "widgets/typed_list.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace z60app {

namespace {

// The box is read-only so only replies fill it, and both result boxes share the 460-pixel minimum
// width set here.
QLineEdit* resultBox(const QString& name) {
    auto* box = named(new QLineEdit, name);
    box->setReadOnly(true);
    box->setMinimumWidth(460);
    return box;
}

// The buddy lets the label's mnemonic move focus to the box.
QLabel* labelFor(const QString& caption, QWidget* buddy) {
    auto* l = new QLabel(caption);
    l->setBuddy(buddy);
    return l;
}

// Escape reaches the dialog (Cancel) from a box whose key rule drops it.
class EscapeCancels : public QObject {
public:
    EscapeCancels(QDialog& dialog, QObject* parent) : QObject(parent), dialog_(dialog) {}

protected:
    // Only Escape without Ctrl or Alt cancels; Shift is allowed. For any other key or event the
    // filter returns false and the box handles it as usual. Returning true keeps the Escape key
    // from reaching the box's own key rule.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
        dialog_.reject();
        return true;
    }

private:
    QDialog& dialog_;
};

// Every dialog command runs with the gate off. Trap is on only for the APDU and, when the profile
// asks for it, the cold reset.
FormContext::Steps dialogSteps(bool trap = false) {
    FormContext::Steps steps;
    steps.gate = false;   // the exchange refuses a command without a connection
    steps.trap = trap;
    return steps;
}

} // namespace

CardDialog::CardDialog(FormContext& ctx, const CardDialogProfile& profile, QWidget* parent)
    : QDialog(parent), ctx_(ctx), profile_(profile) {
    setObjectName(profile.objectName);
    keepTabOrderFromLayout(this);
    setWindowTitle(profile.caption);
    setButtonsOnlyFrame(*this);
    setModal(true);

    auto* lay = new QVBoxLayout(this);
    // The dialog keeps the size its layout needs, and the operator cannot resize it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    auto* rows = new QGridLayout;
    int row = 0;
    if (profile.sam) {
        auto* choose = commandButton(profile.chooseButton, QStringLiteral("SelectSamCmd"));
        slot_ = typedList(QStringLiteral("SimNo1"), profile.slotPresets, profile.slotText);
        rows->addWidget(choose, row, 0);
        rows->addWidget(slot_, row++, 1, Qt::AlignLeft);
        connect(choose, &QPushButton::clicked, this, [this] { chooseSlot(); });
    }
    // The prefix builds the reset buttons' object names: SimColdReset in the SAM dialog and
    // CPUColdReset in the CPU one.
    const QString prefix = profile.sam ? QStringLiteral("Sim") : QStringLiteral("CPU");
    auto* cold = commandButton(profile.coldResetButton, prefix + QStringLiteral("ColdReset"));
    auto* frame = new QGroupBox(profile.optionFrame);
    auto* frameLay = new QVBoxLayout(frame);
    for (int i = 0; i < 2; ++i) {
        options_[i] = named(new QRadioButton(profile.options[size_t(i)]), QStringLiteral("CPUVCCOPTION%1").arg(i));
        frameLay->addWidget(options_[i]);
    }
    // The first option is selected at start, so optionByte gives '0' until the operator picks the
    // second.
    options_[0]->setChecked(true);
    rows->addWidget(cold, row, 0, Qt::AlignTop);
    rows->addWidget(frame, row++, 1);
    auto* warm = commandButton(profile.warmResetButton, prefix + QStringLiteral("WarmReset"));
    rows->addWidget(warm, row++, 0);

    resetText_ = resultBox(QStringLiteral("ResetTextBack"));
    rows->addWidget(labelFor(profile.resetLabel, resetText_), row++, 0, 1, 2);
    rows->addWidget(resetText_, row++, 0, 1, 2);

    auto* send = commandButton(profile.sendButton, QStringLiteral("SendCmd"));
    command_ = typedList(QStringLiteral("CmdText"), profile.commandPresets, profile.commandText);
    command_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    installHexCellKeyFilter(command_, /*allowBackspace*/ true);
    // Installed after the key rule, so it sees Escape first.
    command_->installEventFilter(new EscapeCancels(*this, command_));
    rows->addWidget(labelFor(profile.commandLabel, command_), row++, 0, 1, 2);
    rows->addWidget(send, row, 0);
    rows->addWidget(command_, row++, 1);

    backText_ = resultBox(QStringLiteral("BackText"));
    rows->addWidget(labelFor(profile.returnedLabel, backText_), row++, 0, 1, 2);
    rows->addWidget(backText_, row++, 0, 1, 2);
    lay->addLayout(rows);

    auto* buttons = new QHBoxLayout;
    auto* down = commandButton(profile.deactivateButton, QStringLiteral("Down"));
    auto* cancel = commandButton(profile.cancelButton, QStringLiteral("BackCmd"));
    buttons->addWidget(down);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    connect(cold, &QPushButton::clicked, this, [this] { coldReset(); });
    connect(warm, &QPushButton::clicked, this, [this] { warmReset(); });
    connect(send, &QPushButton::clicked, this, [this] { sendApdu(); });
    connect(down, &QPushButton::clicked, this, [this] { deactivate(); });
    // Cancel, Escape and the window manager's close all reject: nothing is sent.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

uint8_t CardDialog::optionByte() const { return options_[0]->isChecked() ? '0' : '3'; }

void CardDialog::showBox(const BoxText& box) { messageBox(box.text, box.title, Icon::Information); }

void CardDialog::reset(uint8_t pm, bool cold) {
    // The condition needs cold, so a warm reset never runs trapped.
    FormContext::Steps steps = dialogSteps(cold && profile_.coldResetTrapped);
    // A negative reply rarely carries data after its code; when it does, it shows.
    steps.beforeNegative = [this](const Reply& r) { resetText_->setText(hexRun(r.data())); };
    ctx_.run(
        'I', pm,
        [this, cold] {
            resetText_->clear();
            // Clearing inside the builder empties the box only when a command is actually built.
            // The cold reset carries the option byte ('3' with the second option selected); the
            // warm reset carries no data.
            return cold ? std::vector<uint8_t>{optionByte()} : std::vector<uint8_t>{};
        },
        [this](const Reply& r) {
            resetText_->setText(hexRun(r.data()));
            showBox(profile_.resetSuccess);
        },
        steps);
}

void CardDialog::coldReset() { reset(profile_.coldResetPm, true); }

void CardDialog::warmReset() { reset(profile_.warmResetPm, false); }

void CardDialog::sendApdu() {
    // The text is parsed once, before ctx_.run; the builder below only reports the fault the parse
    // already found.
    const ApduText apdu = parseApduText(command_->currentText());
    if (apdu.fault == ApduText::Fault::OddLength) {
        // Refused at once: no exchange and no closing line.
        ctx_.clearRecordUnlessKept();
        backText_->clear();
        ctx_.showDataError();
        return;
    }
    ctx_.run(
        'I', profile_.apduPm,
        [this, &apdu] {
            backText_->clear();
            // BadText (a bad pair, or more than kMaxApduBytes bytes) is thrown after the reply box
            // has been emptied, unlike the odd-length case above.
            if (apdu.fault != ApduText::Fault::None) throw DataError{};
            return apdu.bytes;
        },
        [this](const Reply& r) {
            // The reader carried the APDU; the card's status word is in the data.
            backText_->setText(hexRun(r.data()));
            showBox(profile_.apduSuccess);
        },
        dialogSteps(/*trap*/ true));
}

void CardDialog::deactivate() {
    ctx_.run(
        'I', profile_.deactivatePm, [] { return std::vector<uint8_t>{}; },
        [this](const Reply&) { showBox(profile_.deactivateSuccess); }, dialogSteps());
}

void CardDialog::chooseSlot() {
    // The CPU dialog has no slot list, so its empty text names no slot. In the SAM dialog, "SAM 3"
    // gives 32h.
    const std::optional<uint8_t> slot = samSlotByte(slot_ ? slot_->currentText() : QString());
    if (!slot) {
        // Refused after the boxes were emptied, without the closing line.
        ctx_.clearRecordUnlessKept();
        resetText_->clear();
        messageBox(profile_.slotRefused.text, profile_.slotRefused.title, Icon::Exclamation);
        return;
    }
    ctx_.run(
        'I', profile_.choosePm,
        [this, s = *slot] {
            resetText_->clear();
            return std::vector<uint8_t>{s};
        },
        [this](const Reply&) { showBox(profile_.chooseSuccess); }, dialogSteps());
}

void openCardDialog(FormContext& ctx, const CardDialogProfile& profile) {
    // The gate is checked only here, because the dialog's own commands run with the gate off.
    if (!ctx.gate()) return;
    CardDialog dialog(ctx, profile, ctx.window());
    runModal(dialog);
}

} // namespace z60app
