/*
 * Builds the reader-control dialogs and connects their buttons. Each constructor resets the
 * program-wide variable it owns in readerControlState(), and its "OK" handler writes the chosen
 * code back before accepting, so the caller reads the result once the dialog has closed. The
 * move-card and version dialogs instead send their command at once through the FormContext they
 * hold, and stay open between sends. The helpers in the anonymous namespace give every dialog the
 * same fixed frame, non-auto-default buttons and button row. The Choice tables pair each family's
 * caption with the character that is sent.
 */
#include "readerctl/reader_dialogs.h"

#include "exchange/helpers.h"

#include "platform/modal.h"
#include "readerctl/reader_decode.h"
#include "readerctl/reader_state.h"
#include "widgets/tab_order.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace z60app {

namespace {

// Fixed border, title bar without minimise, maximise or close box.
void fixedDialog(QDialog& d, const char* objectName, const QString& caption) {
    d.setObjectName(QLatin1String(objectName));
    keepTabOrderFromLayout(&d);
    d.setWindowTitle(caption);
    setButtonsOnlyFrame(d);
    d.setModal(true);
}

QPushButton* button(QWidget* parent, const char* objectName, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(objectName));
    // Qt makes dialog push buttons auto-default, so Enter would press whichever button has focus;
    // turning that off leaves Enter inert unless a dialog sets a default itself, as ReadSn does.
    b->setAutoDefault(false);
    return b;
}

// A button or option of a dialog: its captions on the two families and the
// character it sends.
struct Choice {
    const char* en;
    const char* zh;
    char code;
};

// "OK" and "Cancel" side by side under the dialog's content, "OK" on the
// left; "Cancel" rejects the dialog. Returns the "OK" button.
QPushButton* addOkCancel(QDialog& d, QBoxLayout* lay, const QString& okCaption, const QString& cancelCaption) {
    auto* row = new QHBoxLayout;
    auto* ok = button(&d, "Command1", okCaption);
    auto* cancel = button(&d, "Command2", cancelCaption);
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    // SetFixedSize ties the dialog's size to the layout's size hint, so the dialog cannot be
    // resized and shrinks or grows with its content.
    lay->setSizeConstraint(QLayout::SetFixedSize);
    // Only "Cancel" is connected here; each caller connects "OK" itself, and that handler must
    // call accept() or the dialog stays open.
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    return ok;
}

// The one button that closes a dialog which only shows or sends.
QPushButton* addClosingButton(QDialog& d, QBoxLayout* lay, const char* objectName, const QString& caption,
                              Qt::Alignment align) {
    auto* b = button(&d, objectName, caption);
    lay->addWidget(b, 0, align);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    // Accepting closes the dialog but hands nothing back; these dialogs have already sent or shown
    // everything.
    QObject::connect(b, &QPushButton::clicked, &d, &QDialog::accept);
    return b;
}

QRadioButton* radio(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(objectName);
    return r;
}

// The card path: entry switch and pre-head in the shutter at the front,
// six sensors, the read/write head, and the seven stop positions.
class CardPathPicture : public QWidget {
public:
    CardPathPicture(bool chinese, QWidget* parent) : QWidget(parent), chinese_(chinese) {
        setObjectName(QStringLiteral("CardPathPicture"));
        setFixedSize(520, 130);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // y is the card's path line, with a 30-pixel margin at each end; at the fixed width of
        // 520, x0 is 30 and x1 is 490.
        const int y = 50, x0 = 30, x1 = width() - 30;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(x0, y, x1, y);
        p.drawRect(x0, y - 20, 40, 40);  // shutter
        p.setPen(Qt::darkGray);
        for (int s = 0; s < 6; ++s) {  // sensors
            // The product is taken before the division, so rounding does not build up: the span is
            // 490-30-60 = 400 and the step 80, putting the sensors at x = 80, 160 … 480.
            const int x = x0 + 50 + s * (x1 - x0 - 60) / 5;
            p.drawEllipse(QPoint(x, y - 14), 4, 4);
        }
        // The head sits at the centre: (30+490)/2-8 = 252, which is 16 pixels wide and just below
        // the path.
        p.fillRect((x0 + x1) / 2 - 8, y + 6, 16, 10, Qt::darkBlue);  // read/write head
        p.setPen(Qt::red);
        for (int k = 0; k < 7; ++k) {  // stop positions 1..7
            // With a span of 440, stop k lies at 40 + k*440/6, for example 40 for stop 1, 113 for
            // stop 2 and 480 for stop 7; each gets a tick mark and its number below.
            const int x = x0 + 10 + k * (x1 - x0 - 20) / 6;
            p.drawLine(x, y - 4, x, y + 4);
            p.drawText(QRect(x - 10, y + 18, 20, 16), Qt::AlignCenter, QString::number(k + 1));
        }
        p.setPen(Qt::black);
        // The legend fills the bottom 40 pixels and wraps within the picture's width.
        p.drawText(QRect(0, height() - 40, width(), 40), Qt::AlignCenter | Qt::TextWordWrap,
                   chinese_ ? QStringLiteral("前端 ← 1-7 停卡位置 → 后端；SW1/预读磁头在闸门处，中间为读写磁头")
                            : QStringLiteral("Front ← stop positions 1-7 → Rear; SW1 and pre-head at the shutter, "
                                             "read/write head in the middle"));
    }
private:
    bool chinese_;
};

} // namespace

void showFamilySuccess(FormContext& ctx, const char* usbText, const char* usbTitle,
                       const std::optional<QString>& detail) {
    QString text = ctx.isUsb() ? QString::fromUtf8(usbText) : QStringLiteral("Success");
    // A detail that is present but empty still adds the CR LF, leaving an empty second line.
    if (detail) text += QStringLiteral("\r\n") + *detail;
    messageBox(text, ctx.isUsb() ? QString::fromUtf8(usbTitle) : QStringLiteral("OK"), Icon::Information);
}

// ---------------------------------------------------------------- ResetOptionForm

ResetOptionForm::ResetOptionForm(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, "ResetOptionForm", QStringLiteral("Reader INITIALIZE"));
    readerControlState().ResetOption = 0;
    auto* lay = new QVBoxLayout(this);
    const char* texts[3] = {"If card is inside ICRW, move card to gate",
                            "If card is inside ICRW, capture card backward",
                            "If card is inside ICRW, retain the card inside of ICRW"};
    for (int i = 0; i < 3; ++i) {
        // All three options have the dialog as parent, so Qt's auto-exclusive radio buttons keep
        // exactly one of them checked.
        option_[i] = radio(this, QStringLiteral("Option%1").arg(i + 1), QLatin1String(texts[i]));
        lay->addWidget(option_[i]);
    }
    option_[0]->setChecked(true);
    auto* ok = addOkCancel(*this, lay, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 3; ++i)
            if (option_[i]->isChecked()) {
                // In the order shown, "to gate" stores 0x34 ('4'), "capture backward" '5' and
                // "retain" '6'.
                readerControlState().ResetOption = int16_t(0x34 + i);
                break;
            }
        accept();
    });
    // rejected fires for "Cancel" and for Escape alike, so every way out other than "OK" leaves
    // ResetOption at 0.
    connect(this, &QDialog::rejected, this, [] { readerControlState().ResetOption = 0; });
}

// ---------------------------------------------------------------- Move card

MoveCardDialog::MoveCardDialog(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    const bool usb = ctx.isUsb();
    fixedDialog(*this, usb ? "USBPopOptionForm" : "RS232PopOptionForm",
                usb ? QStringLiteral("卡走位") : QStringLiteral("Move Card"));
    readerControlState().MovePosition = 0;
    static const Choice positions[8] = {
        {"Stop at the front", "停在前端不持卡位", '0'},
        {"Stop at the front,hold the card", "停在前端持卡位", '1'},
        {"Stop in front of magnetic head", "磁头前操作位", '2'},
        {"Stop at the ICC operation position", "IC卡操作位", '3'},
        {"Stop after Magnetic head", "磁头后操作位", '4'},
        {"Stop at the rear,hold the card", "停在后端持卡位", '5'},
        {"Stop at the rear", "停在后端不持卡位", '6'},
        {"Eject abnormal card from rear side", "向后将异常卡弹出", '9'},
    };
    // Grid cells (row, column) of ExtPopButton1..8 in each family's frame.
    static const int cellsRs[8][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    // The USB frame uses two rows by five columns; for example button 3 (the IC card position)
    // goes to row 0, column 1.
    static const int cellsUsb[8][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}};

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new CardPathPicture(usb, this));
    auto* frame = new QGroupBox(usb ? QStringLiteral("卡走位") : QStringLiteral("Move Card"), this);
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < 8; ++i) {
        const auto& pos = positions[i];
        // The temporary QByteArray lives until the end of the full expression, and button() copies
        // the name into the object inside the call, so the pointer is valid while it is read.
        auto* b = button(frame, QStringLiteral("ExtPopButton%1").arg(i + 1).toLatin1().constData(),
                         QString::fromUtf8(usb ? pos.zh : pos.en));
        const auto& cell = usb ? cellsUsb[i] : cellsRs[i];
        grid->addWidget(b, cell[0], cell[1]);
        // The code is copied into each lambda so that every button sends its own position
        // character.
        const char code = pos.code;
        connect(b, &QPushButton::clicked, this, [this, code] {
            // The position travels through MovePosition, which SendMoveCardCommand reads back, so
            // the variable also records the most recent choice.
            readerControlState().MovePosition = int16_t(code);
            SendMoveCardCommand();
        });
    }
    lay->addWidget(frame);
    addClosingButton(*this, lay, "Command2", usb ? QStringLiteral("关闭") : QStringLiteral("Close"), Qt::AlignRight);
}

void MoveCardDialog::SendMoveCardCommand() {
    // The stored value always comes from the table, '0' to '6' or '9', so it fits in one byte.
    const uint8_t code = uint8_t(readerControlState().MovePosition);
    FormContext::Steps steps;
    steps.gate = false;
    // The data builder returns a one-byte payload holding the position; the success handler runs
    // only when a reply has been handed to it.
    ctx_.run('3', 0x40, [code] { return std::vector<uint8_t>{code}; },
             [](const Reply&) {
                 messageBox(QStringLiteral("卡走位成功"), QStringLiteral("卡走位"), Icon::Information);
             },
             steps);
}

// ---------------------------------------------------------------- LEDCMD1FORM

LedDialog::LedDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, "LEDCMD1FORM", QStringLiteral("Control LED"));
    // Only element 0 is reset; element 1 keeps its last value until "OK" overwrites it.
    readerControlState().LedChoice[0] = '0';
    auto* lay = new QVBoxLayout(this);
    auto* ledFrame = new QGroupBox(QStringLiteral("Choose LED"), this);
    auto* ledLay = new QVBoxLayout(ledFrame);
    // The LED buttons are parented to ledFrame and the state buttons to stateFrame, so they form
    // two separate exclusive groups.
    red_ = radio(ledFrame, QStringLiteral("Option1"), QStringLiteral("Red LED"));
    auto* green = radio(ledFrame, QStringLiteral("Option2"), QStringLiteral("Green LED"));
    ledLay->addWidget(red_);
    ledLay->addWidget(green);
    red_->setChecked(true);
    auto* stateFrame = new QGroupBox(QStringLiteral("Light On/Off"), this);
    auto* stateLay = new QVBoxLayout(stateFrame);
    const char* states[3] = {"Light Off", "Light On", "Glitter"};
    for (int i = 0; i < 3; ++i) {
        state_[i] = radio(stateFrame, QStringLiteral("Option%1").arg(i + 4), QLatin1String(states[i]));
        stateLay->addWidget(state_[i]);
    }
    state_[0]->setChecked(true);
    auto* frames = new QHBoxLayout;
    frames->addWidget(ledFrame);
    frames->addWidget(stateFrame);
    lay->addLayout(frames);
    auto* ok = addOkCancel(*this, lay, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        auto& c = readerControlState().LedChoice;
        // Red is sent as '1' and green as '2'; '0' is left for the cancelled case.
        c[0] = red_->isChecked() ? '1' : '2';
        for (int i = 0; i < 3; ++i)
            if (state_[i]->isChecked()) c[1] = uint8_t('0' + i);
        accept();
    });
}

// ---------------------------------------------------------------- ReadSn

ReadSnDialog::ReadSnDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, "ReadSn", QStringLiteral("Read SN of Card Reader"));
    auto* lay = new QVBoxLayout(this);
    auto* text = new QLineEdit(trimBlanks(readerControlState().ReplyText), this);
    text->setObjectName(QStringLiteral("Text1"));
    // Disabled rather than read-only, the box shows the number but takes no focus or edits.
    text->setEnabled(false);
    text->setMinimumWidth(260);
    lay->addWidget(text);
    // Enter closes it.
    addClosingButton(*this, lay, "Command1", QStringLiteral("OK"), Qt::AlignCenter)->setDefault(true);
}

// ---------------------------------------------------------------- WriteSn

WriteSnDialog::WriteSnDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, "WriteSn", QStringLiteral("写卡机序列号"));
    auto* lay = new QVBoxLayout(this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("Text1"));
    // No label stands by the box: it is announced by the dialog's caption.
    text_->setAccessibleName(windowTitle());
    text_->setMaxLength(18);
    text_->setMinimumWidth(260);
    lay->addWidget(text_);
    auto* ok = addOkCancel(*this, lay, QStringLiteral("确定"), QStringLiteral("取消"));
    connect(ok, &QPushButton::clicked, this, [this] {
        readerControlState().NewSerialNumber = text_->text();
        // -1 is the flag value for "yes"; reject() sets it back to 0 and clears the number.
        readerControlState().SerialNumberOk = -1;
        accept();
    });
}

// Overriding reject() covers "Cancel", which is connected to it, and Escape, which calls it.
void WriteSnDialog::reject() {
    readerControlState().NewSerialNumber.clear();
    readerControlState().SerialNumberOk = 0;
    QDialog::reject();
}

// ---------------------------------------------------------------- version dialogs

namespace {
// Index i of the radio buttons maps to entry i, whose code character ('1' to '6', 'A', 'B')
// becomes the command's parameter.
const Choice kVersionOptions[8] = {
    {"Revison of User program code area", "查卡机软件版本", '1'},
    {"Revision of EMV2000 code area", "查EMV 软件版本", '2'},
    {"Transmit the EMV approval number", "查EMV 证书代码", '3'},
    {"Revision GIE CB code area", "查GIE CB 证书代码", '4'},
    {"Transmit the IFM number of the EMV approval", "同S型", '5'},
    {"Revision CPU Card（7816）Controller version ", "查CPU 卡（7816）控制器的版本", '6'},
    {"Revision Memory Card Controller version ", "查存储卡控制器版本", 'A'},
    {"Revision MF Card Controller version", "查M1 RF 卡控制器的版本", 'B'},
};
} // namespace

GetVerDialog::GetVerDialog(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    const bool usb = ctx.isUsb();
    fixedDialog(*this, usb ? "USBGetVerForm" : "Rs232GetVerForm",
                usb ? QStringLiteral("查询版本") : QStringLiteral("Revision Ver"));
    auto* lay = new QVBoxLayout(this);
    for (int i = 0; i < 8; ++i) {
        options_[i] = radio(this, QStringLiteral("GetVerOption%1").arg(i),
                            QString::fromUtf8(usb ? kVersionOptions[i].zh : kVersionOptions[i].en));
        lay->addWidget(options_[i]);
        // The RS232 family hides the two controller queries 'A' and 'B'; hidden radios stay
        // unchecked, so they are never sent there.
        if (!usb && i >= 6) options_[i]->setVisible(false);
    }
    options_[0]->setChecked(true);
    auto* ok = addOkCancel(*this, lay, usb ? QStringLiteral("确定") : QStringLiteral("OK"),
                           usb ? QStringLiteral("退出") : QStringLiteral("CANCEL"));
    connect(ok, &QPushButton::clicked, this, &GetVerDialog::query);
}

void GetVerDialog::query() {
    // '1' is the fallback when no option is checked.
    uint8_t code = '1';
    for (int i = 0; i < 8; ++i)
        if (options_[i]->isChecked()) {
            code = uint8_t(kVersionOptions[i].code);
            break;
        }
    FormContext::Steps steps;
    steps.gate = false;
    steps.close = false;
    // The lambda captures the FormContext itself rather than the dialog, so the success handler
    // does not need the dialog.
    FormContext& ctx = ctx_;
    ctx.run('A', code, [] { return std::vector<uint8_t>{}; },
            [&ctx](const Reply& r) {
                // The reply's data bytes, one character per byte, appear as the second line of the
                // message.
                showFamilySuccess(ctx, "查询版本成功", "查询版本", readerctl::replyDataText(r));
            },
            steps);
}

// ---------------------------------------------------------------- ConfigForm

ConfigDialog::ConfigDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, "ConfigForm", QStringLiteral("Configuration Information"));
    // The texts are decoded once, when the dialog is made; a later change to ConfigBytes does not
    // reach an open dialog.
    const auto t = readerctl::configTexts(readerControlState().ConfigBytes);
    const char* captions[7] = {"Identifies Words", "Software code", "Support the type of card",
                               "Communication Interface", "Magnetic card operational support", "Shutter type",
                               "Number of SAM card"};
    const QString values[7] = {t.identifier, t.softwareCode, t.cardTypes, t.interface,
                               t.magnetic,   t.shutter,      t.samSlots};
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        auto* caption = new QLabel(QLatin1String(captions[i]), this);
        caption->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto* value = new QLabel(values[i], this);
        // The value labels are numbered from 10 so that their names stay clear of the caption
        // labels 1 to 7.
        value->setObjectName(QStringLiteral("Label%1").arg(i + 10));
        grid->addWidget(caption, i, 0);
        grid->addWidget(value, i, 1);
    }
    lay->addLayout(grid);
    addClosingButton(*this, lay, "Command1", QStringLiteral("OK"), Qt::AlignCenter);
}

} // namespace z60app
