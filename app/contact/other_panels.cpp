/*
 * Builds the AT45D041 and AT88SC102 panels and the helper that disables and hides a panel's
 * controls. The AT45D041 panel only lays out its address boxes and buttons; its reset button is
 * wired to reset() when the profile asks for it, and reset() runs the command through the shared
 * FormContext and shows a success box on the reply. The AT88SC102 panel builds zone options,
 * address and length boxes, and password boxes filled from settings, and adds a scrolling column
 * of frames built from a table when the profile enables them. Every zone option is created through
 * option(), which registers it in options_ by member number and calls zoneChosen when it becomes
 * checked. zoneChosen then writes a range text and start address into the label and box of the
 * group that member belongs to.
 */
#include "contact/other_panels.h"

#include "contact/panel_parts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace z60app {

namespace {

// Every caption literal goes through here, so the Chinese texts in this file are read as UTF-8.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* label(const QString& caption, const QString& name) { return named(new QLabel(caption), name); }

// A row of one-byte boxes <prefix><n> (n from 1, `digits` wide) with the
// bytes of a setting; the boxes made.
std::vector<QLineEdit*> addSettingBoxes(QHBoxLayout* row, const char* prefix, int digits, const char* key, int bytes) {
    // The setting's bytes as two-digit texts; texts[i] below relies on this list having one entry
    // per box.
    const QStringList texts = byteSettingBoxes(key, bytes);
    std::vector<QLineEdit*> boxes;
    for (int i = 0; i < bytes; ++i) {
        // The box number is zero-padded to `digits`: i = 0 with digits 2 gives "01", so prefix
        // "ATC102A2pass" names the box "ATC102A2pass01"; with digits 1 it gives "1".
        const QString number = QStringLiteral("%1").arg(i + 1, digits, 10, QLatin1Char('0'));
        // hexKeys is false, so these boxes get no HexCellKeyFilter.
        boxes.push_back(byteBox(QString::fromLatin1(prefix) + number, texts[i], false));
        row->addWidget(boxes.back());
    }
    return boxes;
}

} // namespace

void makeUnusable(QWidget* panel, bool hidden) {
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        // Push buttons are disabled whether or not the panel is also hidden.
        if (auto* b = qobject_cast<QPushButton*>(w)) b->setEnabled(false);
        // A list's own text field goes with the list.
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w) ||
                             (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()));
        // Only the listed control kinds are hidden; layouts and plain container widgets stay, so
        // an unusable panel can still take up its space.
        if (hidden && control) w->hide();
    }
}

// --- AT45D041

At45d041Panel::At45d041Panel(FormContext& ctx, const ContactProfile& profile, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("AT45D041Panel"));
    auto* v = new QVBoxLayout(this);
    auto* address = new QHBoxLayout;
    QLabel* addressLabel = label(text("页地址(0x0000-0x07FF)"), QStringLiteral("AT45D041AddLabel"));
    QLineEdit* high = byteBox(QStringLiteral("AT45D041add1"), QStringLiteral("00"), false);
    QLineEdit* low = byteBox(QStringLiteral("AT45D041add2"), QStringLiteral("00"), false);
    nameByLabel(addressLabel, {high, low});
    address->addWidget(addressLabel);
    address->addWidget(high);
    address->addWidget(low);
    address->addStretch(1);
    v->addLayout(address);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(commandButton(text("读数据"), QStringLiteral("AT45D041Read")));
    buttons->addWidget(commandButton(text("写数据"), QStringLiteral("AT45D041Write")));
    auto* reset = commandButton(text("卡复位"), QStringLiteral("AT45D041Reset"));
    buttons->addWidget(reset);
    buttons->addStretch(1);
    v->addLayout(buttons);
    auto* frame = named(new QGroupBox(text("数据翻屏")), QStringLiteral("AT45D041Frame"));
    auto* screens = new QHBoxLayout(frame);
    screens->addWidget(commandButton(text("第一屏"), QStringLiteral("AT45D041Sub1")));
    screens->addWidget(commandButton(text("第二屏"), QStringLiteral("AT45D041Sub2")));
    screens->addWidget(commandButton(text("第三屏"), QStringLiteral("AT45D041Sub3")));
    v->addWidget(frame);
    v->addStretch(1);
    // Without resetHandler the reset button is built but nothing in this file connects it, so
    // clicking it does nothing.
    if (profile.at45d041.resetHandler) connect(reset, &QPushButton::clicked, this, [this] { this->reset(); });
}

void At45d041Panel::reset() {
    FormContext::Steps steps;
    // The gate step is switched off for this command; the other Steps fields keep their defaults.
    steps.gate = false;
    // The command and parameter codes are at88sc1608's, the data are at45d041's reset bytes; the
    // reply's content is not read, and any reply that reaches the handler shows the success box.
    ctx_.run(at88sc1608::kCommand, at88sc1608::kReset, [] { return at45d041::kResetData; },
             [this](const Reply&) { ctx_.showSuccess(QStringLiteral("复位命令")); }, steps);
}

// --- AT88SC102

At88sc102Panel::At88sc102Panel(const ContactProfile& profile, QWidget* parent)
    : QWidget(parent), profile_(profile.at88sc102) {
    setObjectName(QStringLiteral("AT88SC102Panel"));
    // The range label's start text, kept until a zone option is checked; no main-window option is
    // checked at start, so it stays until the user picks one.
    const QString anyZone = text("地址范围:一二区以外");
    auto* v = new QVBoxLayout(this);

    auto* zones = new QHBoxLayout;
    zones->addWidget(label(text("分区"), QStringLiteral("ICLabel110_13")));
    auto* zoneGroup = new QButtonGroup(this);
    for (const auto& [member, caption] : {std::pair{5, "主区"}, std::pair{6, "一区"}, std::pair{7, "二区"}}) {
        QRadioButton* o = option(member, text(caption));
        zoneGroup->addButton(o);
        zones->addWidget(o);
    }
    zones->addStretch(1);
    v->addLayout(zones);

    auto* boxes = new QHBoxLayout;
    // range_ and start_ are kept so zoneChosen can rewrite them for members 5..7.
    range_ = label(anyZone, QStringLiteral("ICLabel110_14"));
    start_ = byteBox(QStringLiteral("ATC102A5add"), QStringLiteral("00"), false);
    nameByLabel(range_, {start_});
    QLabel* lengthLabel = label(text("长度"), QStringLiteral("ATC102LongLabel"));
    QLineEdit* length = byteBox(QStringLiteral("ATC102A6long"), QStringLiteral("10"), false);
    nameByLabel(lengthLabel, {length});
    boxes->addWidget(range_);
    boxes->addWidget(start_);
    boxes->addWidget(lengthLabel);
    boxes->addWidget(length);
    boxes->addWidget(commandButton(text("读存储区"), QStringLiteral("ATC102READ")));
    boxes->addWidget(commandButton(text("写存储区"), QStringLiteral("ATC102Write")));
    boxes->addStretch(1);
    v->addLayout(boxes);

    auto* password = new QHBoxLayout;
    QLabel* passwordLabel = label(text("主密码"), QStringLiteral("ATC102PassLabel"));
    password->addWidget(passwordLabel);
    // Two boxes, ATC102A1pass01 and ATC102A1pass02, from the password setting; the change-password
    // frame builds another row from the same setting with one-digit numbers.
    const std::vector<QLineEdit*> passwordBoxes =
        addSettingBoxes(password, "ATC102A1pass", 2, kAt88sc102PasswordSetting, 2);
    // Indexes 0 and 1 rely on the two bytes asked for above.
    nameByLabel(passwordLabel, {passwordBoxes[0], passwordBoxes[1]});
    password->addWidget(commandButton(text("校验密码"), QStringLiteral("ATC102PASS")));
    password->addWidget(commandButton(text("卡复位"), QStringLiteral("ATC102RESET")));
    password->addStretch(1);
    v->addLayout(password);

    if (profile_.eraseFrames) {
        // More than the page holds: the frames scroll below the panel's own rows.
        auto* scroll = named(new QScrollArea, QStringLiteral("ATC102FramesArea"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);   // Tab goes to the frames' controls, not the area
        scroll->setWidgetResizable(true);
        // With setWidgetResizable the frames' holder follows the area's width; the scroll area
        // takes ownership of the holder.
        scroll->setWidget(buildEraseFrames());
        v->addWidget(scroll, 1);
    } else {
        v->addStretch(1);
    }
}

// The option is named after its member, e.g. member 5 gives "ATC102A4area5"; a member registered
// twice would replace its earlier entry in options_.
QRadioButton* At88sc102Panel::option(int member, const QString& caption) {
    auto* o = named(new QRadioButton(caption), QStringLiteral("ATC102A4area%1").arg(member));
    options_[member] = o;
    // On the state change, so a zone chosen without a click fills its range too;
    // only the option that became selected acts.
    connect(o, &QRadioButton::toggled, this, [this, member](bool on) { if (on) zoneChosen(member); });
    return o;
}

QRadioButton* At88sc102Panel::zoneOption(int member) const {
    const auto it = options_.find(member);
    // nullptr for a member never built, e.g. 11, or 0..4 and 8..10 when the profile leaves out the
    // erase frames.
    return it == options_.end() ? nullptr : it->second;
}

QWidget* At88sc102Panel::buildEraseFrames() {
    // The second window's frames, each a group of options of its own, boxes
    // (named, start text, label before them; or a setting's bytes) and a button.
    struct Option {
        int member;
        const char* caption;
    };
    struct Box {
        const char* name;       // a single box, or the prefix of a setting's boxes
        const char* text;       // start text; nullptr: the boxes of `setting`
        const char* label;      // nullptr: none
        const char* labelName;
        const char* setting = nullptr;
        int bytes = 0;
        int digits = 1;         // the width of the boxes' numbers
    };
    struct Frame {
        const char* title;
        const char* name;
        std::vector<Option> options;   // the first is selected at start
        std::vector<Box> boxes;
        const char* note;              // a label after the boxes, or nullptr
        const char* button;
        const char* buttonName;
    };
    // Boxes with a null text are a setting's boxes: "ATC102A2pass" with 6 bytes and 2 digits gives
    // ATC102A2pass01..06, while the change frame's boxes keep the default of 1 digit and give
    // ATC102A2pass1..6.
    const Frame frames[] = {
        {"安全模式1下擦除数据", "ATC102EraseDataFrame",
         {{8, "主区"}, {9, "一区"}, {10, "二区"}},
         {{"ATC102A5add01", "00", "地址范围:一二区以外", "ICLabel110_12"},
          {"ATC102A6long01", "01", "长度", "ATC102Long01Label"}},
         nullptr, "擦除数据", "ATC102EARSEData"},
        {"安全模式2下擦除应用区", "ATC102EraseZoneFrame",
         {{3, "一区擦除密码"}, {4, "二区擦除密码"}},
         {{"ATC102A2pass", nullptr, nullptr, nullptr, kAt88sc102Erase1Setting, 6, 2},
          {"ATC102A3pass", nullptr, nullptr, nullptr, kAt88sc102Erase2Setting, 4, 2},
          {"ATC102A7EC", "31", "EC2", "ATC102ECLabel"}},
         "0x30   开启EC2功能  0x31   关闭EC2功能", "擦除应用区", "ATC102EARSEZone"},
        {"个人化", "ATC102PersonalFrame",
         {},
         {{"ATC102A6Anquan", "30", "个人化模式 ", "ATC102AnquanLabel"}},
         "0x30  伪用户模式       0x31  退出伪用户模式   0x32  用户模式", "个人化", "ATC102Format"},
        {"更改密码", "ATC102ChangeFrame",
         {{0, "主密码"}, {1, "一区擦除密码"}, {2, "二区擦除密码"}},
         {{"ATC102A1pass", nullptr, nullptr, nullptr, kAt88sc102PasswordSetting, 2},
          {"ATC102A2pass", nullptr, nullptr, nullptr, kAt88sc102Erase1Setting, 6},
          {"ATC102A3pass", nullptr, nullptr, nullptr, kAt88sc102Erase2Setting, 4}},
         nullptr, "更改密码", "ATC102CHANGE"},
    };

    // The holder has no parent here; the caller hands it to the scroll area.
    auto* holder = new QWidget;
    auto* g = new QGridLayout(holder);
    g->setContentsMargins(0, 0, 0, 0);
    // The frames stack in one column, one grid row each; after the loop `at` is the row below the
    // last frame.
    int at = 0;
    for (const Frame& f : frames) {
        auto* frame = named(new QGroupBox(text(f.title)), QString::fromLatin1(f.name));
        auto* v = new QVBoxLayout(frame);
        // A frame without options, such as the personalisation frame, gets no option row and
        // nothing checked.
        if (!f.options.empty()) {
            auto* row = new QHBoxLayout;
            // One button group per frame, so the options are exclusive inside their own frame
            // only.
            auto* group = new QButtonGroup(frame);
            for (const Option& o : f.options) {
                QRadioButton* b = option(o.member, text(o.caption));
                group->addButton(b);
                row->addWidget(b);
            }
            // Checking the first option fires toggled and so zoneChosen at once, before this
            // frame's boxes below exist; eraseRange_ and eraseStart_ are still null then, so
            // zoneChosen returns early and the boxes keep their table texts.
            options_[f.options.front().member]->setChecked(true);
            row->addStretch(1);
            v->addLayout(row);
        }
        for (const Box& b : f.boxes) {
            auto* row = new QHBoxLayout;
            if (b.label) {
                QLabel* l = label(text(b.label), QString::fromLatin1(b.labelName));
                // Only the first box of the erase-data frame is remembered, by its name, as the
                // target of the erasing group's zone choice.
                if (QString::fromLatin1(b.name) == QLatin1String("ATC102A5add01")) eraseRange_ = l;
                row->addWidget(l);
            }
            if (b.text) {
                QLineEdit* box = byteBox(QString::fromLatin1(b.name), QString::fromLatin1(b.text), false);
                if (box->objectName() == QLatin1String("ATC102A5add01")) eraseStart_ = box;
                row->addWidget(box);
            } else {
                // A setting's boxes carry no label and their pointers are not kept.
                addSettingBoxes(row, b.name, b.digits, b.setting, b.bytes);
            }
            row->addStretch(1);
            v->addLayout(row);
        }
        // The note label is named after its frame, e.g. "ATC102EraseZoneFrameNote".
        if (f.note) v->addWidget(label(text(f.note), QString::fromLatin1(f.name) + QStringLiteral("Note")));
        v->addWidget(commandButton(text(f.button), QString::fromLatin1(f.buttonName)));
        g->addWidget(frame, at++, 0);
    }
    auto* ecInvalid = commandButton(text("EC 无效"), QStringLiteral("ATC102ECINVALID"));
    // The EC button sits left-aligned in the row below the last frame.
    g->addWidget(ecInvalid, at, 0, Qt::AlignLeft);
    return holder;
}

void At88sc102Panel::zoneChosen(int member) {
    const at88sc102::ZoneChoice choice = at88sc102::zoneChoice(member);
    // A negative range means the member has no address range to show, so nothing is changed.
    if (choice.range < 0) return;
    QLabel* range = choice.erasingGroup ? eraseRange_ : range_;
    QLineEdit* start = choice.erasingGroup ? eraseStart_ : start_;
    // Either pointer is null when the erase frames are not built, or not built yet while
    // buildEraseFrames checks its first options.
    if (!range || !start) return;
    // range indexes rangeTexts directly, so every range zoneChoice returns must lie inside the
    // profile's list.
    range->setText(profile_.rangeTexts[size_t(choice.range)]);
    start->setText(QString::fromLatin1(choice.start));
}

} // namespace z60app
