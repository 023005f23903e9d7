/*
 * Builds the 93h RF card controls on the page's tabs and runs each button through ctx_.run: the
 * activation row, the S50 page (blocks, keys and purse), the Ultralight page and one CPU page each
 * for type A and B. Every exchange passes kRf93Command, an Rf93Param byte, a lambda that builds
 * the data (throwing DataError on input that cannot be sent) and a lambda that shows the reply.
 * The Mifare buttons share mifare(), which decodes the reply with mifareReply, lets an optional
 * fill put data into cells and always reports the status word in a box. Handlers that check input
 * before sending call ctx_.gate() first and then pass a gate of false in their steps. The widget
 * pointers the handlers read are set by the build functions the constructor calls.
 */
#include "rf/rf93_panel.h"

#include "exchange/apdu_text.h"
#include "platform/platform.h"
#include "rf/rf_layout.h"
#include "rf/rf_page.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/key_filter.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>

namespace z60app {

namespace {

constexpr uint8_t pm(Rf93Param p) { return uint8_t(p); }

// The 93h handlers leave the record alone (the second window keeps a trace
// list, written by its exchange).
FormContext::Steps steps93(bool trap, bool gate = true) {
    FormContext::Steps s;
    // False for handlers that have already called ctx_.gate() themselves before their own checks,
    // so the gate is not asked a second time.
    s.gate = gate;
    s.record = false;
    s.close = false;
    s.trap = trap;
    return s;
}

const QString kCaution = QStringLiteral("Caution");

void caution(const QString& text) { messageBox(text, kCaution, Icon::Exclamation); }

// The RF cells: the grid's rules, a text set equal to the one held being no change.
HexCellGrid* cellRow(int cells, const QString& prefix) {
    HexCellGrid::Style style;
    style.equalTextMovesOn = false;
    auto* grid = new HexCellGrid(cells, cells, style);
    grid->setObjectName(prefix);
    grid->setObjectNamePrefix(prefix);
    return grid;
}

// True only when each of the first n cells holds exactly two characters; n of 0 gives true.
// writeBlocks checks 16 cells for one block, and writePage checks 4.
bool cellsHoldTwo(const HexCellGrid& grid, int n) {
    for (int i = 0; i < n; ++i)
        if (grid.text(i).size() != 2) return false;
    return true;
}

void fillCells(HexCellGrid& grid, const MifareReply& reply) {
    // Indexes texts for every cell, so mifareCells must return at least grid.count() entries.
    const QStringList texts = mifareCells(reply, grid.count());
    for (int i = 0; i < grid.count(); ++i) grid.setCellText(i, texts[i]);
}

// The APDU boxes: an editable list of presets, typed hexadecimal with Backspace.
QComboBox* apduList(const QString& name) {
    QComboBox* box = apduPresetList(name);
    installHexCellKeyFilter(box, /*allowBackspace*/ true);
    return box;
}

} // namespace

// The panel is a QObject child of the page and is the context of every button connection, so it
// and its handlers go when the page does.
Rf93Panel::Rf93Panel(FormContext& ctx, RfPage& page, QVBoxLayout& pageLayout)
    : QObject(&page), ctx_(ctx), page_(page) {
    setObjectName(QStringLiteral("Rf93Panel"));
    // The current index of this list selects the entry of activationOrders93() whose bytes
    // activate sends, so the two must stay in the same order.
    order_ = choiceList(QStringLiteral("RFCardUPCombbox"), activationOrder93Texts(), 0);
    up_ = commandButton(QStringLiteral("复位(激活)"), QStringLiteral("RFCardUPBtn"));
    down_ = commandButton(QStringLiteral("下电(释放)"), QStringLiteral("RFCardDownBtn"));
    status_ = commandButton(QStringLiteral("查卡状态"), QStringLiteral("RFCardStatusBtn"));
    pageLayout.addLayout(
        leftRow({labelFor(QStringLiteral("激活顺序"), QStringLiteral("ICLabel110_21"), order_), order_, up_, down_, status_}));
    connect(up_, &QPushButton::clicked, this, [this] { activate(); });
    connect(down_, &QPushButton::clicked, this, [this] { deactivate(); });
    connect(status_, &QPushButton::clicked, this, [this] { inquireStatus(); });

    // These calls set every widget pointer the handlers read. Card tab 0 holds the S50 controls,
    // card tab 1 the Ultralight ones, and protocol tabs 1 and 2 the type A and type B CPU
    // controls.
    buildS50Page(page.cardTabs()->widget(0));
    buildUltralightPage(page.cardTabs()->widget(1));
    buildCpuPage(page.protocolTabs()->widget(1), false);
    buildCpuPage(page.protocolTabs()->widget(2), true);

    // Without a panel lock nothing is registered. With one, the protocol tabs and the three
    // activation buttons are registered with it.
    if (PanelLock* lock = ctx.panelLock()) {
        lock->registerLockable(page.protocolTabs());
        for (QWidget* w : {static_cast<QWidget*>(up_), static_cast<QWidget*>(status_), static_cast<QWidget*>(down_)})
            lock->registerLockable(w);
    }
}

void Rf93Panel::buildS50Page(QWidget* host) {
    auto* v = new QVBoxLayout(host);

    // sector() sends this list's index as the sector number, so item order must follow sector
    // order. The list opens on index 1.
    sector_ = choiceList(QStringLiteral("SecNumberCombo"), numberItems(40, 16), 1);
    mifareSerial_ = serialLabel(QStringLiteral("RFmessageLabel"), QStringLiteral("MIFARE卡系列号"));
    v->addLayout(sectorSerialRow(QStringLiteral("当前扇区号"), QStringLiteral("SecNumberLabel"), sector_,
                                 QStringLiteral("卡系列号"), QStringLiteral("ICLabel110_50"), mifareSerial_));

    // 射频卡数据区: blocks
    auto* data = named(new QGroupBox(QStringLiteral("射频卡数据区")), QStringLiteral("RFDataFrame"));
    auto* dv = new QVBoxLayout(data);
    block_ = choiceList(QStringLiteral("BlockNumberCombo"), numberItems(16, 16), 0);
    // The count list holds the single item "01", so blockCount gives 1 for the text "01" and no
    // count for any other text.
    blockCount_ = typedList(QStringLiteral("BlockLongCombo"), {QStringLiteral("01")}, QStringLiteral("01"));
    auto* read = commandButton(QStringLiteral("读块数据"), QStringLiteral("RFreadBtn"));
    auto* write = commandButton(QStringLiteral("写块数据"), QStringLiteral("RFwriteBtn"));
    dv->addLayout(leftRow({labelFor(QStringLiteral("开始块号"), QStringLiteral("BlockNumberLabel"), block_), block_,
                           labelFor(QStringLiteral("操作块数"), QStringLiteral("BlockLongLabel"), blockCount_), blockCount_,
                           read, write}));
    // Sixteen cells hold one 16-byte block. writeBlocks refuses any count whose 16 × count exceeds
    // this, which leaves only a count of 1.
    blockCells_ = cellRow(16, QStringLiteral("SRFTextLIST"));
    dv->addLayout(headedGrid(*blockCells_, QStringLiteral("SRFTextHeading"), sixteenCellHeading(),
                             QStringLiteral("SRFTextRowHeading"), QStringLiteral("00")));
    v->addWidget(data);
    connect(read, &QPushButton::clicked, this, [this] { readBlocks(); });
    connect(write, &QPushButton::clicked, this, [this] { writeBlocks(); });

    // 密码操作命令: keys
    auto* keys = named(new QGroupBox(QStringLiteral("密码操作命令")), QStringLiteral("PasswordFrame"));
    auto* kg = new QGridLayout(keys);
    // keyType() sends 0x00 while keyA_ is checked and 0x01 otherwise.
    kg->addLayout(keyTypeRow(keyA_, QStringLiteral("RfKeyAB1"), QStringLiteral("RfKeyAB2")), 0, 0, 1, 2);
    keyCells_ = cellRow(6, QStringLiteral("SRFPASSWORDLIST"));
    // Design texts: loading the window moves no focus.
    const QStringList key = sectorKeyCells(
        settings().value(QString::fromLatin1(kDefaultSectorKeySetting), QString::fromLatin1(kTransportKey)).toString());
    // key[i] is read for each of the six cells, so sectorKeyCells must give at least six texts
    // whatever the stored setting holds. The transport key is the fallback when nothing is stored.
    for (int i = 0; i < keyCells_->count(); ++i) keyCells_->setDesignText(i, key[i]);
    // The key's boxes are announced by their label and place, "扇区密码 1"
    // to 6, not by the grid's "cell 00" that the block boxes beside them say.
    auto* keyLabel = labelFor(QStringLiteral("扇区密码"), QStringLiteral("KeyCellsLabel"), keyCells_->cell(0));
    for (int i = 0; i < keyCells_->count(); ++i)
        keyCells_->cell(i)->setAccessibleName(keyLabel->text() + QStringLiteral(" %1").arg(i + 1));
    kg->addLayout(leftRow({keyLabel, keyCells_}), 1, 0, 1, 2);
    // Each row pairs a caption and object name with the member the button runs. The lambda takes
    // the member pointer by value, so every button keeps its own handler.
    const struct {
        const char* caption;
        const char* name;
        void (Rf93Panel::*handler)();
    } keyButtons[] = {
        {"下载密码到EEPROM", "StoreKeyToEEBtn", &Rf93Panel::storeKey},
        {"从EEPROM中加载密码", "ReadKeyFromEEBtn", &Rf93Panel::loadKey},
        {"校验密码", "RFCheckPasswordBtn", &Rf93Panel::verifyKey},
        {"更改密码", "RFChangePasswordBtn", &Rf93Panel::changeKey},
    };
    for (int i = 0; i < 4; ++i) {
        auto* b = commandButton(QString::fromUtf8(keyButtons[i].caption), QString::fromLatin1(keyButtons[i].name));
        // i / 2 and i % 2 lay the four buttons in a 2 × 2 block below the key-type row (0) and the
        // key cells (1). For example, i = 3 (更改密码) lands in row 3, column 1.
        kg->addWidget(b, 2 + i / 2, i % 2);
        connect(b, &QPushButton::clicked, this, [this, h = keyButtons[i].handler] { (this->*h)(); });
    }

    // 钱包操作: value blocks
    auto* purseFrame = named(new QGroupBox(QStringLiteral("钱包操作")), QStringLiteral("PurseFrame"));
    auto* pg = new QGridLayout(purseFrame);
    purseBlock_ = choiceList(QStringLiteral("PurseBlockCombbox"), numberItems(16, 16), 0);
    purseValue_ = amountBox(QStringLiteral("PurseValueText"));
    // Only digits reach the box. encodeValue93 still decides whether the text gives a value, and
    // purse throws DataError when it does not.
    installKeyFilter(purseValue_, keepOnly([](QChar c) { return c >= u'0' && c <= u'9'; }));
    labelledRow(*pg, 0, QStringLiteral("块号(16进制)"), QStringLiteral("PurseBlockLabel"), purseBlock_);
    labelledRow(*pg, 1, QStringLiteral("初始化值(10进制)"), QStringLiteral("PurseValueLabel"), purseValue_);
    const struct {
        const char* caption;
        const char* name;
        MifareInstruction::Ins ins;
    } purseButtons[] = {
        {"初始化钱包", "INITRFCmd", MifareInstruction::InitValue},
        {"钱包充值", "INCRFCmd", MifareInstruction::Increment},
        {"钱包减值", "DECRFCmd", MifareInstruction::Decrement},
        {"读钱包", "ReadValueRfCmd", MifareInstruction::ReadValue},
    };
    for (int i = 0; i < 4; ++i) {
        auto* b = commandButton(QString::fromUtf8(purseButtons[i].caption), QString::fromLatin1(purseButtons[i].name));
        pg->addWidget(b, 2 + i / 2, i % 2);
        // ins is captured by value, so each button calls purse with its own instruction, and purse
        // looks up that instruction's message texts.
        connect(b, &QPushButton::clicked, this, [this, ins = purseButtons[i].ins] { purse(ins); });
    }

    // The key and purse frames sit side by side, aligned at the top. The stretch below keeps both
    // at the top of the tab.
    v->addLayout(topAlignedRow({keys, purseFrame}));
    v->addStretch(1);
}

void Rf93Panel::buildUltralightPage(QWidget* host) {
    auto* v = new QVBoxLayout(host);

    auto* command = named(new QGroupBox(QStringLiteral("命令")), QStringLiteral("RFcardFrame1_5"));
    auto* cg = new QGridLayout(command);
    // Opens on page 4, past the pages writePage refuses (0 and 1) or asks about (2).
    ulPage_ = choiceList(QStringLiteral("ULSecNumberCombo"), numberItems(16, 16), 4);
    ulSerial_ = serialLabel(QStringLiteral("ULRFmessage"), QStringLiteral("Ultralight卡系列号"));
    auto* read = commandButton(QStringLiteral("读块数据"), QStringLiteral("ULCmdRread"));
    auto* write = commandButton(QStringLiteral("写块数据"), QStringLiteral("ULCmdRwrite"));
    ultralightCommandRows(*cg, QStringLiteral("扇区"), QStringLiteral("ULSecNumberLabel"), ulPage_, read, write,
                          QStringLiteral("卡系列号"), QStringLiteral("ICLabel110_35"), ulSerial_);
    v->addWidget(command);
    connect(read, &QPushButton::clicked, this, [this] { readPage(); });
    connect(write, &QPushButton::clicked, this, [this] { writePage(); });

    auto* data = named(new QGroupBox(QStringLiteral("射频卡数据区")), QStringLiteral("ULDataFrame"));
    // Four cells make one Ultralight page of four bytes, which writePage sends as four separate
    // bytes.
    pageCells_ = cellRow(4, QStringLiteral("ULTextLIST"));
    auto* dv = new QVBoxLayout(data);
    dv->addLayout(headedGrid(*pageCells_, QStringLiteral("ULTextHeading"), fourCellHeading()));
    v->addWidget(data);
    v->addStretch(1);
}

void Rf93Panel::buildCpuPage(QWidget* host, bool typeB) {
    const QString t = typeB ? QStringLiteral("B") : QStringLiteral("A");
    auto* v = new QVBoxLayout(host);
    auto* frame = named(new QGroupBox(typeB ? QStringLiteral("CPU 卡(TYPE B)") : QStringLiteral("CPU 卡(TYPE A)")),
                        typeB ? QStringLiteral("RFcardFrame1_6") : QStringLiteral("RFcardFrame1_3"));
    auto* g = new QGridLayout(frame);
    int row = 0;
    // Only type A has a serial row, so the type B rows each sit one row higher.
    if (!typeB) {
        typeASerial_ = serialLabel(QStringLiteral("CPURFTypeAmessage"), QStringLiteral("TYPE A卡系列号"));
        labelledRow(*g, row++, QStringLiteral("卡系列号"), QStringLiteral("ICLabel110_61"), typeASerial_);
    }
    auto* answer = named(new QLineEdit, QStringLiteral("ATRType%1Text").arg(t));
    QComboBox* apdu = apduList(QStringLiteral("Type%1CAPDUText").arg(t));
    auto* response = named(new QLineEdit, QStringLiteral("Type%1RAPDUText").arg(t));
    auto* send = commandButton(QStringLiteral("发送(APDU)"), QStringLiteral("SendType%1Cmd").arg(t));
    labelledRow(*g, row++, QStringLiteral("ATR信息"), QStringLiteral("ATRType%1Label").arg(t), answer);
    labelledRow(*g, row++, QStringLiteral("发送命令串"), QStringLiteral("Type%1CAPDULabel").arg(t), apdu);
    labelledRow(*g, row++, QStringLiteral("返回信息"), QStringLiteral("Type%1RAPDULabel").arg(t), response);
    g->addWidget(send, row, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    v->addWidget(frame);
    v->addStretch(1);
    (typeB ? answerB_ : answerA_) = answer;
    (typeB ? apduB_ : apduA_) = apdu;
    (typeB ? responseB_ : responseA_) = response;
    // The widgets were stored in the A or B members just above. The captured typeB makes sendApdu
    // pick the same set.
    connect(send, &QPushButton::clicked, this, [this, typeB] { sendApdu(typeB); });
}

// --- activation, status, APDU

void Rf93Panel::activate() {
    // The gate is asked before anything is cleared, so a refused activation leaves the earlier
    // serials and answers on screen. The steps then pass a gate of false.
    if (!ctx_.gate()) return;
    // Each serial label is emptied, and a successful reply then appends only to the label it
    // names.
    for (QLabel* serial : {mifareSerial_, ulSerial_, typeASerial_}) showSerial(serial, {});
    answerB_->clear();
    answerA_->clear();
    ctx_.run(
        kRf93Command, pm(Rf93Param::Activate),
        [this] {
            // std::max turns a list with no selection (index -1) into order 0.
            const auto& bytes = activationOrders93()[size_t(std::max(0, order_->currentIndex()))].bytes;
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        },
        [this](const Reply& reply) {
            const Activation93 a = decodeActivation93(reply);
            // A reply that is not to be shown changes nothing further: the labels and answer boxes
            // stay cleared.
            if (!a.shown) return;
            appendSerial(a.serialLabel, a.serial, typeASerial_, mifareSerial_, ulSerial_);
            // The decoded reply names the answer box. With neither type A nor type B named, no
            // answer text is written.
            QLineEdit* box = a.answerBox == Activation93::AnswerBox::TypeA   ? answerA_
                             : a.answerBox == Activation93::AnswerBox::TypeB ? answerB_
                                                                             : nullptr;
            // Appended to a box that was cleared before the run, so the box ends up holding just
            // this answer.
            if (box) box->setText(box->text() + a.answer);
            // Brings forward the protocol and card tabs that the decoded activation names.
            page_.showPages(a.protocolPage, a.cardPage);
            messageBox(a.boxText, QStringLiteral("Activate"), Icon::Information);
        },
        steps93(false, false));
}

// Sends no data. The gate stays in the steps, since this handler makes no checks of its own.
void Rf93Panel::deactivate() {
    ctx_.run(
        kRf93Command, pm(Rf93Param::Deactivate), [] { return std::vector<uint8_t>{}; },
        [this](const Reply&) { ctx_.showSuccess(QStringLiteral("下电(释放)")); }, steps93(false));
}

void Rf93Panel::inquireStatus() {
    ctx_.run(
        kRf93Command, pm(Rf93Param::Status), [] { return std::vector<uint8_t>{}; },
        [](const Reply& reply) {
            messageBox(cardStatusBoxText93(reply), QStringLiteral("Inquire Status"), Icon::Information);
        },
        steps93(false));
}

// The gate is asked before the old response is cleared, and the steps then skip it.
void Rf93Panel::sendApdu(bool typeB) {
    if (!ctx_.gate()) return;
    QLineEdit* response = typeB ? responseB_ : responseA_;
    const QComboBox* apdu = typeB ? apduB_ : apduA_;
    response->clear();
    ctx_.run(
        kRf93Command, pm(typeB ? Rf93Param::TypeBApdu : Rf93Param::TypeAApdu),
        [apdu] {
            ApduText text = parseApduText(apdu->currentText());
            // Any fault in the typed APDU throws DataError, so a malformed command string is never
            // sent.
            if (text.fault != ApduText::Fault::None) throw DataError{};
            return text.bytes;
        },
        [response](const Reply& reply) {
            // The box was cleared above, so after a success it holds only this reply's data as
            // hexadecimal.
            response->setText(response->text() + hexRun(reply.data()));
            messageBox(QStringLiteral("成功"), QStringLiteral("C-APDU"), Icon::Information);
        },
        steps93(true, false));
}

// --- Mifare instructions

void Rf93Panel::mifare(const QString& operation, const std::function<MifareInstruction()>& build,
                       const std::function<void(const MifareReply&)>& fill, bool gate, const QString& title) {
    ctx_.run(
        kRf93Command, pm(Rf93Param::Mifare), [&build] { return build().bytes(); },
        [&](const Reply& reply) {
            const MifareReply result = mifareReply(reply);
            // An empty fill is skipped. The result box below still shows the status word.
            if (fill) fill(result);
            // An empty title falls back to the operation text. purse, for example, passes
            // "Initialize" as the title for the line "Initialize success".
            messageBox(mifareResultText(operation, result.statusWord), title.isEmpty() ? operation : title,
                       Icon::Information);
        },
        steps93(true, gate));
}

// A list with no selection (-1) sends sector 0.
uint8_t Rf93Panel::sector() const { return uint8_t(std::max(0, sector_->currentIndex())); }

uint8_t Rf93Panel::keyType() const { return keyA_->isChecked() ? 0x00 : 0x01; }

std::array<uint8_t, 6> Rf93Panel::key() const {
    const std::vector<uint8_t> bytes = keyCells_->bytes(6);
    std::array<uint8_t, 6> out{};
    // Copies from the front into a zeroed array, so any of the six bytes the cells do not give
    // stay 0.
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

void Rf93Panel::storeKey() {
    mifare(QStringLiteral("下载密码到EEPROM"), [this] { return MifareInstruction::storeKey(keyType(), sector(), key()); });
}

void Rf93Panel::loadKey() {
    mifare(QStringLiteral("Loaded  password from the EEPROM"),
           [this] { return MifareInstruction::loadKey(keyType(), sector()); });
}

void Rf93Panel::verifyKey() {
    mifare(QStringLiteral("校验密码"), [this] { return MifareInstruction::verifyKey(keyType(), sector(), key()); });
}

// Changing a key sends only the sector and the six key bytes, not the A/B choice.
void Rf93Panel::changeKey() {
    mifare(QStringLiteral("更改密码"), [this] { return MifareInstruction::changeKey(sector(), key()); });
}

namespace {

// The block count: the position of the item the count list's text names,
// plus one; a text that names no item is no count.
std::optional<uint8_t> blockCount(const QComboBox& list) {
    // Matches the whole text. With the single item "01", the text "01" is found at 0 and gives a
    // count of 1, while "02" gives -1 and no count.
    const int at = list.findText(list.currentText(), Qt::MatchExactly);
    if (at < 0) return std::nullopt;
    return uint8_t(at + 1);
}

} // namespace

void Rf93Panel::readBlocks() {
    mifare(
        QStringLiteral("读块数据"),
        [this] {
            const auto count = blockCount(*blockCount_);
            // A count text that names no item stops the read with DataError instead of sending.
            if (!count) throw DataError{};
            return MifareInstruction::readBlocks(sector(), uint8_t(block_->currentIndex()), *count);
        },
        [this](const MifareReply& reply) {
            // The cells are filled only when the reply reports success. Otherwise they keep what
            // they held, and the status box still appears.
            if (reply.ok()) fillCells(*blockCells_, reply);
        });
}

void Rf93Panel::writeBlocks() {
    if (!ctx_.gate()) return;
    const auto count = blockCount(*blockCount_);
    // 16 × count must fit the 16 cells, so only a count of 1 passes. Anything else shows the data
    // error box and sends nothing.
    if (!count || 16 * *count > blockCells_->count()) return ctx_.showDataError();
    const int n = 16 * *count;
    // Every cell written must hold two hexadecimal characters; one short or empty cell stops the
    // write.
    if (!cellsHoldTwo(*blockCells_, n)) return caution(QStringLiteral("Please input the data first"));
    const int s = sector(), b = block_->currentIndex();
    // Block 0 of the selected sector is refused outright. A trailer block is sent only after
    // confirmTrailerChange agrees.
    if (isBlockZero93(s, b)) return caution(QStringLiteral("Write Prohibit In The Block"));
    if (isTrailer93(s, b) && !confirmTrailerChange()) return;
    // No fill is given, since a write returns no data to show. The gate is off because it was
    // asked at the top.
    mifare(
        QStringLiteral("Write Block Data"),
        [&] { return MifareInstruction::writeBlocks(uint8_t(s), uint8_t(b), *count, blockCells_->bytes(n)); }, {},
        false);
}

void Rf93Panel::readPage() {
    mifare(
        QStringLiteral("读块数据"), [this] { return MifareInstruction::readPage(uint8_t(ulPage_->currentIndex())); },
        [this](const MifareReply& reply) {
            if (reply.ok()) fillCells(*pageCells_, reply);
        });
}

void Rf93Panel::writePage() {
    if (!ctx_.gate()) return;
    // All four cells must hold two characters, which also makes bytes(4) below give the four bytes
    // indexed there.
    if (!cellsHoldTwo(*pageCells_, 4)) return caution(QStringLiteral("Please input the data first"));
    const int p = ulPage_->currentIndex();
    // Pages 0 and 1 are never written, and page 2 is written only after confirmation.
    if (p == 0 || p == 1) return caution(QStringLiteral("The block is the vendor code area, the block is not written"));
    if (p == 2 && !confirmTrailerChange()) return;
    mifare(
        QStringLiteral("Write Block Data"),
        [&] {
            const std::vector<uint8_t> bytes = pageCells_->bytes(4);
            return MifareInstruction::writePage(uint8_t(p), {bytes[0], bytes[1], bytes[2], bytes[3]});
        },
        {}, false);
}

void Rf93Panel::purse(MifareInstruction::Ins ins) {
    const struct {
        MifareInstruction::Ins ins;
        const char* line;
        const char* title;
    } texts[] = {
        {MifareInstruction::InitValue, "Initialize success", "Initialize"},
        {MifareInstruction::Increment, "Increment", "Increment"},
        {MifareInstruction::Decrement, "Decrement", "Decrement"},
        {MifareInstruction::ReadValue, "读钱包", "读钱包"},
    };
    const auto* t = std::find_if(std::begin(texts), std::end(texts), [ins](const auto& r) { return r.ins == ins; });
    // An instruction missing from the table returns before the gate is asked, and nothing is
    // shown.
    if (t == std::end(texts)) return;
    if (!ctx_.gate()) return;
    const int s = sector(), b = purseBlock_->currentIndex();
    // purseRefuses93 decides per sector and block whether a value operation is allowed, and it is
    // checked before any value is encoded.
    if (purseRefuses93(s, b)) return caution(QStringLiteral("The block does not support the purse operation"));
    const bool read = ins == MifareInstruction::ReadValue;
    mifare(
        QString::fromUtf8(t->line),
        [&] {
            if (read) return MifareInstruction::readValue(uint8_t(s), uint8_t(b));
            // Every instruction except the value read encodes the box's decimal text. An empty
            // result throws DataError, so nothing is sent.
            const auto value = encodeValue93(purseValue_->text());
            if (!value) throw DataError{};
            return MifareInstruction::value(ins, uint8_t(s), uint8_t(b), *value);
        },
        [&](const MifareReply& reply) {
            // Only a successful value read writes the box. A decode that gives no value leaves the
            // box's text as it was.
            if (!read || !reply.ok()) return;
            if (const auto value = decodeValue93(reply)) purseValue_->setText(QString::number(*value));
        },
        false, QString::fromUtf8(t->title));
}

} // namespace z60app
