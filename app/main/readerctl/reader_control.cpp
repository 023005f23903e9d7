/*
 * Builds the reader-control buttons into the frames a main window hands over, and wires each
 * button to a command exchange through the shared FormContext. Many buttons come from the
 * kFixedCommands table, filtered by host frame and by family (RS232 or USB), and send one fixed
 * frame through sendFixed. The rest open a dialog first, which writes its answer into
 * readerControlState() for the handler to read before it sends. Each counter keeps its Counter in
 * a shared_ptr held by its button connections. Every connected lambda holds ctx by reference, so
 * the context must outlive the buttons.
 */
#include "readerctl/reader_control.h"

#include "readerctl/reader_decode.h"
#include "readerctl/reader_dialogs.h"
#include "readerctl/reader_state.h"
#include "widgets/key_filter.h"
#include "widgets/named_controls.h"
#include "widgets/text_fit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace z60app {

namespace {

using readerctl::replyDataText;

// ---------------------------------------------------------------- family data

enum class Host { Common, Pin, Jitter, PinConfig, Extend };

using Decoder = QString (*)(const Reply&, Family);

// One button that sends one fixed command. A decoder turns the positive
// reply into a status box; otherwise the positive reply is a success box.
struct FixedCommand {
    // Selects the frame the button goes into; addFixedCommands installs only the rows whose host
    // matches the one it is given.
    Host host;
    const char* rsName;     // nullptr: not on the RS232 family
    const char* rsCaption;
    const char* usbName;    // nullptr: not on the USB family
    const char* usbCaption;
    // The command and parameter bytes of the frame, passed to ctx.run as cm and pm.
    uint8_t cm, pm;
    int data;               // -1: no data
    const char* usbText;    // success text on the USB family ("Success" on RS232)
    const char* usbTitle;   // its title; with a decoder: the status box title on USB
    Decoder decode = nullptr;
    const char* rsTitle = nullptr;  // with a decoder: the status box title on RS232
};

// These adapters give the two family-blind decoders the Decoder signature; they ignore the Family
// argument.
QString statusText(const Reply& r, Family) { return readerctl::readerStatusText(r); }
QString detailsText(const Reply& r, Family) { return readerctl::readerDetailsText(r); }
QString sensorText(const Reply& r, Family) { return readerctl::sensorStatusText(r); }

// Rows install in table order within their host frame, so moving a row moves its button. Every row
// has an rsName; rows whose usbName is nullptr appear only on RS232, such as Command5. A data
// value of -1 sends no data byte, while FangdaoMove1's '0' is sent as one byte.
const FixedCommand kFixedCommands[] = {
    {Host::Common, "IRStatus", "Reader Status", "IRStatus", "读卡器状态", '1', '1', -1, nullptr, "读卡器状态",
     statusText, "status"},
    {Host::Common, "IRAdvStatus", "Reader Details Status", "IRAdvStatus", "读卡器详细状态", '1', '3', -1, nullptr,
     "读卡器详细状态", detailsText, "status"},
    {Host::Common, "IREJECT", "Eject", "IREJECT", "移动卡到前端", '3', '0', -1, "移动卡到前端成功", "移动卡到前端"},
    {Host::Common, "IRICCAPTURE", "Capture", "IRICCAPTURE", "回收卡", '3', '1', -1, "回收卡成功", "回收卡"},
    {Host::Common, "IRRETRIVE", "Retrieve", "IRRETRIVE", "重进卡", '4', '0', -1, "重进卡成功", "重进卡"},
    {Host::Common, "Command5", "Move to RF", nullptr, nullptr, 0x40, '8', -1, nullptr, nullptr},
    {Host::Common, "CardInBySwichBtn", "Permit all cards In", "EnterCardBySwitchBtn", "开关方式进卡", ':', '0', -1,
     "开关方式进卡成功", "开关方式进卡"},
    {Host::Common, "CardNotInBtn", "Prohibit the card In", "NoCardEnterBtn", "前端禁卡进卡", ':', '1', -1,
     "前端禁卡进卡成功", "前端禁卡进卡"},
    {Host::Common, "CardInByMagSignalBtn", "Permit Only Mag-Card In", "EnterCardByMagBtn", "磁卡方式进卡", ':', '2',
     -1, "磁卡方式进卡成功", "磁卡方式进卡"},
    {Host::Common, "Command3", "Permit Only IC-Card In", nullptr, nullptr, ':', '3', -1, nullptr, nullptr},
    {Host::Common, "Command2", "Permit Card In(behind)", nullptr, nullptr, '2', '2', -1, nullptr, nullptr},

    {Host::Pin, "FangdaoMove1", "插入防盗钩", "FangdaoMove1", "插入防盗钩", 'c', ':', '0', "插入防盗钩执行成功",
     "插入防盗钩"},
    {Host::Pin, "FangdaoStatus", "防盗钩状态", "FangdaoStatus", "防盗钩状态", 'c', '8', -1, nullptr, "防盗钩状态",
     readerctl::pinStatusText, "Anti-fishing status"},
    {Host::Pin, "FangdaoMode2", "不启用自动防盗钩", "FangdaoMode2", "不启用自动防盗钩", 'c', '9', '0',
     "不启用防盗钩设置成功", "不启用防盗钩"},
    {Host::Pin, "FangdaoMode1", "启用自动防盗钩", "FangdaoMode1", "启用自动防盗钩", 'c', '9', '1',
     "启用防盗钩设置成功", "启用防盗钩"},
    {Host::Pin, "FangdaoMove2", "释放防盗钩", "FangdaoMove2", "释放防盗钩", 'c', ':', '1', "释放防盗钩执行成功",
     "释放防盗钩"},

    {Host::Jitter, "EMouseEnterCard1", "Enable Jitter function", "EMouseEnterCard1", "抖动进卡有效", ':', 'X', '1',
     "设置成功", "抖动进卡有效"},
    {Host::Jitter, "EMouseEnterCard2", "Disable Jitter function", "EMouseEnterCard2", "抖动进卡无效", ':', 'X', '0',
     "设置成功", "抖动进卡无效"},
    {Host::Jitter, "Command9", "Insert the Anti-fishing pin.", nullptr, nullptr, 'c', ':', '0', nullptr, nullptr},
    {Host::Jitter, "Command10", "Release the Anti-fishing pin.", nullptr, nullptr, 'c', ':', '1', nullptr, nullptr},

    {Host::PinConfig, "FangdaoConfig2", "无防盗钩", "FangdaoConfig2", "无防盗钩", 'c', '?', '0', "无防盗钩配置成功",
     "无防盗钩"},
    {Host::PinConfig, "FangdaoConfig1", "有防盗钩", "FangdaoConfig1", "有防盗钩", 'c', '?', '1', "有防盗钩配置成功",
     "有防盗钩"},

    {Host::Extend, "IRSensorState", "Sensor Status", "IRSensorState", "传感器状态", '1', 0x40, -1, nullptr,
     "传感器状态", sensorText, "传感器状态"},
    {Host::Extend, "ShouterStatus", "插卡口状态", "ShouterStatus", "插卡口状态", '1', 'A', -1, nullptr, "插卡口状态",
     readerctl::shutterStatusText, "Shutter Status"},
};

// Text that differs between the families: English (RS232) or Chinese (USB).
QString tr2(const FormContext& ctx, const char* rs, const char* usb) {
    // Both arguments are read as UTF-8. The family is asked at each call, so a caption follows the
    // family the context reports when the button is built.
    return QString::fromUtf8(ctx.isUsb() ? usb : rs);
}

// Steps for a ctx.run whose caller has already gated and cleared the record (askFirst does both),
// so gate and record are switched off. close is the caller's choice: initializeReader passes false
// for its follow-up version query.
FormContext::Steps afterOwnGate(bool close = true) {
    FormContext::Steps s;
    s.gate = false;
    s.record = false;
    s.close = close;
    return s;
}

// ---------------------------------------------------------------- handlers

void sendFixed(FormContext& ctx, const FixedCommand& c) {
    // A data value of -1 gives an empty vector; any other value is sent as a single byte, e.g. '1'
    // or '0' for the jitter rows.
    std::vector<uint8_t> data;
    if (c.data >= 0) data.push_back(uint8_t(c.data));
    // c refers to an entry of the static table, so the by-reference capture stays valid whenever
    // the reply arrives. A row with a decoder shows its decoded text under the family's title; the
    // other rows get the family success box.
    ctx.run(c.cm, c.pm, data, [&ctx, &c](const Reply& r) {
        if (c.decode)
            messageBox(c.decode(r, ctx.family()), tr2(ctx, c.rsTitle, c.usbTitle), Icon::Information);
        else
            showFamilySuccess(ctx, c.usbText, c.usbTitle);
    });
}

// Gate and record, then the dialog that asks the operator before anything
// is sent; the caller reads the answer from the program-wide variables.
// False when the gate refused (the dialog did not open).
template <class Dialog>
bool askFirst(FormContext& ctx) {
    // When the gate refuses, nothing is cleared and no dialog opens.
    if (!ctx.gate()) return false;
    ctx.clearRecordUnlessKept();
    Dialog dlg(ctx.window());
    runModal(dlg);
    return true;
}

void initializeReader(FormContext& ctx) {
    // A ResetOption of 0 sends nothing; any other value becomes the parameter byte of command '0'.
    if (!askFirst<ResetOptionForm>(ctx)) return;
    // Schedules a repaint of the window now that the modal dialog has closed, before the exchange
    // starts.
    if (ctx.window()) ctx.window()->update();
    const int16_t option = readerControlState().ResetOption;
    if (option == 0) return;
    // The version query 'A' '1' is sent only from the success callback of the initialize command,
    // so a failed initialize shows no version. The success box appends the firmware text from the
    // second reply's data, after a label that follows the family.
    ctx.run('0', uint8_t(option), [] { return readerctl::initializeData(); },
            [&ctx](const Reply&) {
                ctx.run('A', '1', [] { return std::vector<uint8_t>{}; },
                        [&ctx](const Reply& v) {
                            showFamilySuccess(ctx, "读卡器初始化成功", "读卡器初始化",
                                              tr2(ctx, "FirmWare Ver:", "固件版本:") + replyDataText(v));
                        },
                        afterOwnGate(false));
            },
            afterOwnGate());
}

// Gate, then a dialog that sends its own commands until it is closed.
template <class Dialog>
void openSending(FormContext& ctx) {
    // Unlike askFirst, this does not clear the record; the dialog gets the context and sends its
    // own commands.
    if (!ctx.gate()) return;
    Dialog dlg(ctx, ctx.window());
    runModal(dlg);
}

void controlLed(FormContext& ctx) {
    // LedChoice is copied. Its first element is the parameter byte, and '0' there means nothing is
    // sent; its second element is the single data byte.
    if (!askFirst<LedDialog>(ctx)) return;
    const auto choice = readerControlState().LedChoice;
    if (choice[0] == '0') return;
    ctx.run(0x80, choice[0], [choice] { return std::vector<uint8_t>{choice[1]}; },
            [&ctx](const Reply&) { showFamilySuccess(ctx, "闸门指示灯控制成功", "闸门指示灯控制"); },
            afterOwnGate());
}

// Serial number ('C' 'e' '2' on RS232, 'C' A2 '0' 0x12 on USB) and the
// national-crypto version ('C' 'S' '0'): the text goes to ReplyText and ReadSn.
void readText(FormContext& ctx, uint8_t cm, uint8_t pm, std::vector<uint8_t> data) {
    // The data vector is moved into the run call. On a positive reply, its data bytes become
    // ReplyText before the read dialog opens.
    ctx.run(cm, pm, std::move(data), [&ctx](const Reply& r) {
        readerControlState().ReplyText = replyDataText(r);
        ReadSnDialog dlg(ctx.window());
        runModal(dlg);
    });
}

void writeSerialNumber(FormContext& ctx) {
    // Nothing is sent when the dialog left the serial empty or SerialNumberOk at 0.
    if (!askFirst<WriteSnDialog>(ctx)) return;
    const QString serial = readerControlState().NewSerialNumber;
    if (serial.isEmpty() || readerControlState().SerialNumberOk == 0) return;
    FormContext::Steps steps = afterOwnGate();
    steps.trap = true;  // a character the frame's one byte cannot carry
    // The data is built inside the run call. serialWriteData puts a length byte before the
    // characters, and a serial with a non-ASCII character throws DataError in place of returning
    // data.
    ctx.run(0xA2, '1',
            [serial] {
                auto data = readerctl::serialWriteData(serial);
                if (!data) throw DataError{};
                return *data;
            },
            [&ctx](const Reply&) { showFamilySuccess(ctx, "写卡机序列号成功", "写卡机序列号"); }, steps);
}

void readConfiguration(FormContext& ctx) {
    // Sends an empty data field, stores the reply's data into ConfigBytes (at most ten bytes), and
    // only then opens the dialog.
    ctx.run(0xA3, '0', {}, [&ctx](const Reply& r) {
        readerctl::storeConfigBytes(r, readerControlState().ConfigBytes);
        ConfigDialog dlg(ctx.window());
        runModal(dlg);
    });
}

int readVoltages(FormContext& ctx, bool showNegative, uint8_t which, const QString& title,
                 QString (*decode)(const Reply&)) {
    // Unlike the other handlers, this one builds the frame and calls exchange itself so it can
    // return a result. It returns 0 when the gate refuses, the exchange fails or the reply body is
    // empty; 1 for a reply that is not positive; and 0 after showing a positive reply's decoded
    // text.
    if (!ctx.gate()) return 0;
    ctx.clearRecordUnlessKept();
    // The selector is the only data byte: '1' for the six sensors, '0' for the supply.
    auto image = buildFrameImage('?', '5', {which});
    Reply reply;
    if (ctx.exchange(image, reply) != 0 || reply.body.empty()) return 0;
    if (!reply.positive()) {
        // The text of a non-positive reply is shown only when the reply is negative and the caller
        // asked for it.
        if (reply.negative() && showNegative) ctx.showNegative(reply);
        return 1;
    }
    messageBox(decode(reply), title, Icon::Information);
    return 0;
}

// ---------------------------------------------------------------- building

QLayout* layoutOf(QWidget* host) {
    // A QVBoxLayout built with host as its parent installs itself as host's layout, so every
    // button lands in a layout even when the host came without one.
    if (!host->layout()) new QVBoxLayout(host);
    return host->layout();
}

QPushButton* addButton(QWidget* host, const char* name, const QString& caption) {
    // The host becomes the button's Qt parent and owns it; the object name is set from name as
    // given.
    auto* b = new QPushButton(caption, host);
    b->setObjectName(QLatin1String(name));
    layoutOf(host)->addWidget(b);
    return b;
}

QGroupBox* addFrame(QWidget* page, const QString& caption, const char* name) {
    auto* box = new QGroupBox(caption, page);
    box->setObjectName(QLatin1String(name));
    // The box gets its own vertical layout, so the buttons added to it stack inside the box.
    new QVBoxLayout(box);
    layoutOf(page)->addWidget(box);
    return box;
}

void addFixedCommands(FormContext& ctx, Host host, QWidget* frame) {
    // A null frame installs nothing.
    if (!frame) return;
    for (const auto& c : kFixedCommands) {
        if (c.host != host) continue;
        const char* name = ctx.isUsb() ? c.usbName : c.rsName;
        // A row with no name for the current family gets no button.
        if (!name) continue;
        auto* b = addButton(frame, name, tr2(ctx, c.rsCaption, c.usbCaption));
        // The button is the connection's context object, so the connection ends with the button.
        QObject::connect(b, &QPushButton::clicked, b, [&ctx, &c] { sendFixed(ctx, c); });
    }
}

void installCommon(FormContext& ctx, QWidget* frame) {
    if (!frame) return;
    // The INITIALIZE button is added before the table's Common rows, so it comes first in the
    // frame.
    auto* reset = addButton(frame, "IRRESET", tr2(ctx, "INITIALIZE", "读写器初始化"));
    QObject::connect(reset, &QPushButton::clicked, reset, [&ctx] { initializeReader(ctx); });
    addFixedCommands(ctx, Host::Common, frame);
}

ReaderControlFrames installShutterPage(FormContext& ctx, QWidget* page) {
    ReaderControlFrames frames;
    // A null page returns all three frames as null.
    if (!page) return frames;
    // Frames stack on the page in this order: pin, jitter, pin configuration. The two pin frame
    // captions are the same on both families.
    frames.pinFrame = addFrame(page, QStringLiteral("防盗钩"), "FangdaoFrame");
    frames.jitterFrame = addFrame(page, tr2(ctx, "Jitter Function", "抖动进卡"), "JitterFrame");
    frames.pinConfigFrame = addFrame(page, QStringLiteral("防盗钩配置"), "FangdaoConfigFrame");
    addFixedCommands(ctx, Host::Pin, frames.pinFrame);
    addFixedCommands(ctx, Host::Jitter, frames.jitterFrame);
    addFixedCommands(ctx, Host::PinConfig, frames.pinConfigFrame);
    return frames;
}

// A counter box with its two labels ("记录次数:" ... "(十进制)") in the first
// row of the panel's grid.
QLineEdit* addCounterBox(QGridLayout* grid, const char* name, int width, bool (*accept)(int),
                         const char* labelName, const QString& label, const char* unitName, const QString& unit) {
    QWidget* panel = grid->parentWidget();
    // The box starts as width zeros, e.g. "00000000" for the life counter, and cannot take more
    // than width characters.
    auto* edit = new QLineEdit(QString(width, QLatin1Char('0')), panel);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(width);
    fitLineEditTo(*edit, widestDigits(width));
    // The filter keeps only the characters whose Unicode code the accept function passes.
    installKeyFilter(edit, keepOnly([accept](QChar c) { return accept(c.unicode()); }));
    auto* before = new QLabel(label, panel);
    before->setObjectName(QLatin1String(labelName));
    nameByLabel(before, {edit});
    auto* after = new QLabel(unit, panel);
    after->setObjectName(QLatin1String(unitName));
    // Label, box and unit fill columns 0 to 2 of row 0; the life counter puts its options in the
    // rows below.
    grid->addWidget(before, 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(after, 0, 2);
    return edit;
}

QGridLayout* addCounterPanel(QWidget* frame) {
    // The panel widget with its margin-free grid is appended to the frame. The grid's parentWidget
    // is this panel, and addCounterBox parents its widgets to it.
    auto* w = new QWidget(frame);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    layoutOf(frame)->addWidget(w);
    return grid;
}

// One counter of the reader: 'C' cm '0' reads it into its box, 'C' cm '1'
// sets it to the box's text left-padded with '0' to the box's width. The
// life counters put the selector before the value, the capture counter
// has none.
struct Counter {
    // The command byte of both the read ('0') and set ('1') frames: 0xA1 for the life counter, 'C'
    // for the capture counter.
    uint8_t cm;
    QLineEdit* edit;
    // The pad width used by setCounter; it equals the box's maximum length.
    int width;
    // Bytes that go before the value. setCounter calls it when it builds the data, so it reflects
    // the option checked at that time.
    std::function<std::vector<uint8_t>()> selector;
};

void readCounter(FormContext& ctx, const Counter& c, const char* usbText, const char* usbTitle) {
    FormContext::Steps steps;
    steps.trap = true;
    // The selector is handed to run as the data builder. The reply's data replaces both ReplyText
    // and the box's text.
    ctx.run(c.cm, '0', c.selector,
            [&ctx, &c, usbText, usbTitle](const Reply& r) {
                readerControlState().ReplyText = replyDataText(r);
                c.edit->setText(readerControlState().ReplyText);
                showFamilySuccess(ctx, usbText, usbTitle);
            },
            steps);
}

void setCounter(FormContext& ctx, const Counter& c, const char* usbText, const char* usbTitle) {
    FormContext::Steps steps;
    steps.trap = true;
    ctx.run(c.cm, '1',
            [&c] {
                // Padding happens at send time and is written back into the box, e.g. "123" at
                // width 8 becomes "00000123".
                const QString padded = readerctl::padCounter(c.edit->text(), c.width);
                c.edit->setText(padded);
                auto chars = readerctl::asciiBytes(padded);
                // A non-ASCII character in the box throws DataError in place of returning data.
                if (!chars) throw DataError{};
                // Selector bytes come first: life option 1 with "123" sends '1' then "00000123",
                // while the capture counter's empty selector leaves just the two digits.
                std::vector<uint8_t> data = c.selector();
                data.insert(data.end(), chars->begin(), chars->end());
                return data;
            },
            [&ctx, usbText, usbTitle](const Reply&) { showFamilySuccess(ctx, usbText, usbTitle); }, steps);
}

void installLifeCounter(FormContext& ctx, QWidget* frame) {
    if (!frame) return;
    QGridLayout* grid = addCounterPanel(frame);
    QWidget* panel = grid->parentWidget();
    auto* edit = addCounterBox(grid, "IRLifeEdit", 8, readerctl::lifeCounterKeyAccepted, "ICLabel110_36",
                               QStringLiteral("记录次数:"), "ICLabel110_38", QStringLiteral("(十进制)"));
    const char* options[3] = {"读开闸门操作次数", "读通过磁头操作次数", "读IC卡操作次数"};
    auto* group = new QButtonGroup(panel);
    // Radio buttons take group ids 0 to 2 and rows 1 to 3 below the counter, each spanning all
    // three columns.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(options[i]), panel);
        r->setObjectName(QStringLiteral("ReadReaderLifeOption%1").arg(i));
        group->addButton(r, i);
        grid->addWidget(r, 1 + i, 0, 1, 3);
    }
    // Option 1 is checked from the start, so a fresh frame uses selector '1'.
    group->button(1)->setChecked(true);
    // The counter selector: option (0) '0', (1) '1', (2) '2'.
    auto selector = [group] { return std::vector<uint8_t>{uint8_t('0' + std::max(0, group->checkedId()))}; };
    // The Counter lives in a shared_ptr copied into both button lambdas, so it stays alive while
    // either connection does. Read and set share one box and one selector.
    auto counter = std::make_shared<Counter>(Counter{0xA1, edit, 8, selector});

    auto* read = addButton(frame, "IRLifeReadCMD", QStringLiteral("读卡机使用次数"));
    QObject::connect(read, &QPushButton::clicked, read,
                     [&ctx, counter] { readCounter(ctx, *counter, "读卡机使用次数成功", "读卡机使用次数"); });
    auto* set = addButton(frame, "IRLifeFormatCMD", QStringLiteral("初始化操作记录"));
    QObject::connect(set, &QPushButton::clicked, set,
                     [&ctx, counter] { setCounter(ctx, *counter, "初始化操作记录成功", "初始化操作记录"); });
}

void installCaptureCounter(FormContext& ctx, QWidget* frame) {
    if (!frame) return;
    auto* edit = addCounterBox(addCounterPanel(frame), "IRTenKaEdit", 2, readerctl::captureCounterKeyAccepted,
                               "ICLabel110_40", tr2(ctx, "Counter:", "记录次数:"), "ICLabel110_39",
                               tr2(ctx, "(DEC)", "(十进制)"));
    // The capture counter has a two-character box, command 'C' and an empty selector, so its
    // frames carry only the value.
    auto counter = std::make_shared<Counter>(Counter{'C', edit, 2, [] { return std::vector<uint8_t>{}; }});

    auto* read = addButton(frame, "IRTenKaReadCMD", tr2(ctx, "Read Counter", "读没收卡次数"));
    QObject::connect(read, &QPushButton::clicked, read,
                     [&ctx, counter] { readCounter(ctx, *counter, "读没收卡次数成功", "读没收卡次数"); });
    auto* set = addButton(frame, "IRTenKaFormatCMD", tr2(ctx, "InitializeI Counter", "初始化计数器"));
    QObject::connect(set, &QPushButton::clicked, set,
                     [&ctx, counter] { setCounter(ctx, *counter, "初始化计数器成功", "初始化计数器"); });
    // The main window hides its capture-counter set button for good.
    if (!ctx.isUsb()) set->setVisible(false);
}

void installExtend(FormContext& ctx, QWidget* frame) {
    if (!frame) return;
    // usb is read once here for the two family-only groups below; the Read S/N handler asks ctx
    // again at each click.
    const bool usb = ctx.isUsb();
    auto* ver = addButton(frame, "GetFireWareVerBtn", tr2(ctx, "Get FirmWare Ver", "查询固件版本"));
    QObject::connect(ver, &QPushButton::clicked, ver, [&ctx] { openSending<GetVerDialog>(ctx); });
    auto* readSn = addButton(frame, "TypeReadsn", tr2(ctx, "Read S/N", "读卡机序列号"));
    QObject::connect(readSn, &QPushButton::clicked, readSn, [&ctx] {
        if (ctx.isUsb())
            readText(ctx, 0xA2, '0', {0x12});
        else
            readText(ctx, 'e', '2', {});
    });
    // The write-serial, configuration, move-card and LED buttons keep one caption on both
    // families.
    auto* writeSn = addButton(frame, "TypeWritesn", QStringLiteral("写卡机序列号"));
    QObject::connect(writeSn, &QPushButton::clicked, writeSn, [&ctx] { writeSerialNumber(ctx); });
    if (!usb) {
        auto* guomi = addButton(frame, "Command4", QStringLiteral("Get GUOMI Ver"));
        QObject::connect(guomi, &QPushButton::clicked, guomi, [&ctx] { readText(ctx, 'S', '0', {}); });
    }
    auto* config = addButton(frame, "IRCONFIGCMD", QStringLiteral("查询卡机配置"));
    QObject::connect(config, &QPushButton::clicked, config, [&ctx] { readConfiguration(ctx); });
    // The table's Extend rows (sensor and shutter status) sit between the configuration and
    // move-card buttons, following this call order.
    addFixedCommands(ctx, Host::Extend, frame);
    auto* move = addButton(frame, "IRExtPOP", QStringLiteral("扩展卡走位"));
    QObject::connect(move, &QPushButton::clicked, move, [&ctx] { openSending<MoveCardDialog>(ctx); });
    auto* led = addButton(frame, "IRLEDCONTROLCMD", QStringLiteral("闸门指示灯控制"));
    QObject::connect(led, &QPushButton::clicked, led, [&ctx] { controlLed(ctx); });
    if (!usb) {
        // Service queries, hidden on the main window for good.
        auto* sensors = addButton(frame, "Command1_1", QStringLiteral("Sensor analog signal"));
        QObject::connect(sensors, &QPushButton::clicked, sensors, [&ctx] {
            // showNegative is true, so a negative reply's text is shown; the returned result is
            // not used here.
            if (ctx.gate()) ReadSensorVoltages(ctx, true);
        });
        auto* vcc = addButton(frame, "Command1_2", QStringLiteral("VCC analog signal"));
        QObject::connect(vcc, &QPushButton::clicked, vcc, [&ctx] {
            if (ctx.gate()) ReadSupplyVoltage(ctx, true);
        });
        sensors->setVisible(false);
        vcc->setVisible(false);
    }
}

} // namespace

ReaderControlFrames installReaderControl(FormContext& ctx, const ReaderControlHosts& hosts) {
    // Each part installs into its own host and skips a null one; only the shutter page's frames
    // are returned.
    installCommon(ctx, hosts.commonFrame);
    const ReaderControlFrames frames = installShutterPage(ctx, hosts.eShutterPage);
    installCaptureCounter(ctx, hosts.captureCounterFrame);
    installLifeCounter(ctx, hosts.lifeCounterFrame);
    installExtend(ctx, hosts.extendFrame);
    // The auto-move button exists only on RS232 and only when a host is given. The open callback
    // is copied into the lambda and runs only when the gate passes and the callback is set.
    if (hosts.autoMoveHost && !ctx.isUsb()) {
        auto* autoMove = addButton(hosts.autoMoveHost, "Command1_0", QStringLiteral("IC Auto Move Test"));
        QObject::connect(autoMove, &QPushButton::clicked, autoMove, [&ctx, open = hosts.openAutoMove] {
            if (ctx.gate() && open) open();
        });
    }
    return frames;
}

int ReadSensorVoltages(FormContext& ctx, bool showNegative) {
    // Sends '?' '5' with selector '1' and shows the six sensor voltages.
    return readVoltages(ctx, showNegative, '1', QStringLiteral("6组传感器电压"), readerctl::sensorVoltagesText);
}

int ReadSupplyVoltage(FormContext& ctx, bool showNegative) {
    // Sends '?' '5' with selector '0' and shows the input and regulated supply voltages.
    return readVoltages(ctx, showNegative, '0', QStringLiteral("电源电压"), readerctl::supplyVoltageText);
}

} // namespace z60app
