/*
 * Builds one window's RF page and sends its contactless commands. The constructor places the
 * type-test button in the host frame and builds a protocol tab strip whose first page holds a card
 * tab strip. The family profile then decides whether the 'Z' panel (activation row, S50,
 * Ultralight and Type A/B pages) or a 93h panel is built. Each button calls FormContext::run with
 * a command, a parameter, a data builder that runs before the send and a reply handler that fills
 * cells or labels and shows a box. Decoding lives in rf_codec; this page maps its results onto
 * widgets and selects tabs through showPages.
 */
#include "rf/rf_page.h"

#include "exchange/apdu_text.h"
#include "platform/platform.h"
#include "rf/rf_codec.h"
#include "rf/rf93_panel.h"
#include "rf/rf_layout.h"
#include "widgets/named_controls.h"
#include "widgets/text_fit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace z60app {

namespace {

// Only the length is tested, so "zz" passes here and fails later in cellByte; an empty cell fails
// here and leads to inputFirst.
template <size_t N>
bool allTwoCharacters(const std::array<QLineEdit*, N>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const QLineEdit* c) { return c->text().size() == 2; });
}

// Converts the cells in order, cell 0 first; the first bad text makes cellByte throw DataError, so
// no partial vector is returned.
template <size_t N>
std::vector<uint8_t> cellBytes(const std::array<QLineEdit*, N>& cells) {
    std::vector<uint8_t> bytes;
    for (const QLineEdit* c : cells) bytes.push_back(cellByte(c->text()));
    return bytes;
}

// Shown when cells are not all two characters long or when the purse amount is empty, before
// anything is sent.
void inputFirst() {
    messageBox(QStringLiteral("Please input the data first"), QStringLiteral("Caution"), Icon::Exclamation);
}

// The 'Z' handlers leave the record to the exchange.
FormContext::Steps zSteps(bool trap = false) {
    FormContext::Steps s;
    s.record = false;
    s.close = false;
    // trap is true for each handler whose data builder can throw DataError (key, write, value and
    // APDU builders) and false where the builder only reads list indices.
    s.trap = trap;
    return s;
}

// After the handler's own checks (the gate is already passed).
FormContext::Steps zStepsChecked() {
    FormContext::Steps s = zSteps(true);
    // Used only after the handler has called ctx_.gate() itself and done its own input checks;
    // trap stays on because those builders still parse typed text.
    s.gate = false;
    return s;
}

constexpr uint8_t kZ = kRfCommand;
// Turns a parameter code into its byte, e.g. RfParam::Activate gives '0'.
constexpr uint8_t pm(RfParam p) { return uint8_t(p); }

} // namespace

// profile_ comes from the window family and decides the type-test caption, the tab names and
// captions, and which of the two panels is built.
RfPage::RfPage(FormContext& ctx, const RfCardHosts& hosts, QWidget* parent)
    : QWidget(parent), ctx_(ctx), profile_(rfProfile(ctx.family())), hosts_(hosts) {
    setObjectName(QStringLiteral("RfPage"));

    typeTest_ = commandButton(profile_.typeTestButton, QStringLiteral("IRRFTestTypeCmd"));
    // The type-test button goes into the host's frame, which gets a vertical layout if it has none
    // yet.
    if (hosts.rfFrame) {
        QLayout* l = hosts.rfFrame->layout();
        if (!l) l = new QVBoxLayout(hosts.rfFrame);
        l->addWidget(typeTest_);
    }
    connect(typeTest_, &QPushButton::clicked, this, [this] { testType(); });

    // This layout must exist before buildZPanel, which casts layout() to QVBoxLayout and adds the
    // activation row to it.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    protocolTabs_ = named(new QTabWidget, profile_.protocolTabs.name);
    // Pages are named after the strip, e.g. the strip name plus "Page0", "Page1".
    for (int i = 0; i < profile_.protocolTabs.captions.size(); ++i)
        protocolTabs_->addTab(named(new QWidget, profile_.protocolTabs.name + QStringLiteral("Page%1").arg(i)),
                              profile_.protocolTabs.captions[i]);
    cardTabs_ = named(new QTabWidget, profile_.cardTabs.name);
    for (int i = 0; i < profile_.cardTabs.captions.size(); ++i)
        cardTabs_->addTab(named(new QWidget, profile_.cardTabs.name + QStringLiteral("Page%1").arg(i)),
                          profile_.cardTabs.captions[i]);
    (new QVBoxLayout(protocolTabs_->widget(0)))->addWidget(cardTabs_);

    if (profile_.zPanel)
        buildZPanel(protocolTabs_->widget(0), cardTabs_->widget(0), cardTabs_->widget(1), protocolTabs_->widget(1));
    // Built before protocolTabs_ is added to v, so anything the 93h panel adds to v stands above
    // the tabs.
    if (profile_.panel93) panel93_ = new Rf93Panel(ctx, *this, *v);
    // Added last, so the activation row or the 93h panel's rows come first, and the tabs take the
    // spare height.
    v->addWidget(protocolTabs_, 1);
}

// The first page is unused here because it already holds the card tabs; the three other pages each
// get one frame.
void RfPage::buildZPanel(QWidget*, QWidget* s50Page, QWidget* ultralightPage, QWidget* typeAbPage) {
    order_ = choiceList(QStringLiteral("SRFCardUPCombbox"), zActivationOrderTexts(), 0);
    auto* activate = commandButton(QStringLiteral("Activate"), QStringLiteral("SRFCardUPBtn"));
    auto* deactivate = commandButton(QStringLiteral("Deactivate"), QStringLiteral("SRFCardDownBtn"));
    auto* status = commandButton(QStringLiteral("Inquire Status"), QStringLiteral("SRFCardStatusBtn"));
    auto* row = leftRow({labelFor(QStringLiteral("By activation order"), QStringLiteral("SRFOrderLabel"), order_), order_,
                         activate, deactivate, status});
    // Relies on the constructor having made a QVBoxLayout this page's layout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(activate, &QPushButton::clicked, this, [this] { this->activate(); });
    connect(deactivate, &QPushButton::clicked, this, [this] { this->deactivate(); });
    connect(status, &QPushButton::clicked, this, [this] { inquireStatus(); });

    (new QVBoxLayout(s50Page))->addWidget(buildS50Page());
    (new QVBoxLayout(ultralightPage))->addWidget(buildUltralightPage());
    (new QVBoxLayout(typeAbPage))->addWidget(buildTypeAbPage());
}

QWidget* RfPage::buildS50Page() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    // Sectors 00..39 in decimal, sector 1 selected; with block 1 below, the default absolute block
    // is 1*4+1 = 5.
    sector_ = choiceList(QStringLiteral("SSecNumberCombo"), numberItems(40, 10), 1);
    mifareSerial_ = serialLabel(QStringLiteral("SRFmessageLabel"), QStringLiteral("Card serial number"));
    v->addLayout(sectorSerialRow(QStringLiteral("SECTOR NUMBER(DEC)"), QStringLiteral("SRFSectorLabel"), sector_,
                                 QStringLiteral("Card S/N"), QStringLiteral("SRFSerialLabel"), mifareSerial_));

    // RF CARD DATA
    auto* data = named(new QGroupBox(QStringLiteral("RF CARD DATA")), QStringLiteral("SRFCardDataFrame"));
    auto* dg = new QGridLayout(data);
    block_ = choiceList(QStringLiteral("SBlockNumberCombo"), numberItems(16, 10), 1);
    auto* blockRow =
        leftRow({labelFor(QStringLiteral("Operation Block Number(DEC)"), QStringLiteral("SRFBlockLabel"), block_), block_});
    dg->addLayout(blockRow, 0, 0);
    // Sixteen cells SSRFTextLIST0..15, announced "RF CARD DATA 00" to "RF CARD DATA 0F" from the
    // frame's title.
    dg->addLayout(headedCells(blockCells_, QStringLiteral("SSRFTextLIST"), QStringLiteral("SRFCellHeading"),
                              sixteenCellHeading(), data->title()),
                  1, 0);
    auto* read = commandButton(QStringLiteral("Read block data"), QStringLiteral("SRFreadBtn"));
    auto* write = commandButton(QStringLiteral("Write a block data"), QStringLiteral("SRFwriteBtn"));
    auto* buttons = leftRow({read, write});
    dg->addLayout(buttons, 2, 0);
    v->addWidget(data);
    connect(read, &QPushButton::clicked, this, [this] { readBlock(); });
    connect(write, &QPushButton::clicked, this, [this] { writeBlock(); });

    // Password operation commands
    auto* keys = named(new QGroupBox(QStringLiteral("Password operation commands")), QStringLiteral("SRFPasswordFrame"));
    auto* kv = new QVBoxLayout(keys);
    kv->addLayout(keyTypeRow(keyA_, QStringLiteral("SRfKeyAB1"), QStringLiteral("SRfKeyAB2")));
    // A missing setting falls back to the transport key; sectorKeyCells turns any invalid text
    // into that key too, so key[i] always has six entries to read.
    const QStringList key =
        sectorKeyCells(settings().value(QString::fromLatin1(kDefaultSectorKeySetting), QString::fromLatin1(kTransportKey)).toString());
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(2);
    // The key's boxes have no label of their own: each is announced by its
    // frame's title and its place, "Password operation commands 1" to 6.
    for (size_t i = 0; i < keyCells_.size(); ++i) {
        keyCells_[i] = plainCell(QStringLiteral("SSRFPASSWORDLIST%1").arg(i), key[qsizetype(i)]);
        keyCells_[i]->setAccessibleName(keys->title() + QStringLiteral(" %1").arg(i + 1));
        keyRow->addWidget(keyCells_[i]);
    }
    keyRow->addStretch(1);
    kv->addLayout(keyRow);
    auto* load = commandButton(QStringLiteral("Loaded passwor"), QStringLiteral("SRFLoadPasswordBtn"));
    auto* check = commandButton(QStringLiteral("Check"), QStringLiteral("SRFCheckPasswordBtn"));
    auto* keyButtons = leftRow({load, check});
    kv->addLayout(keyButtons);
    connect(load, &QPushButton::clicked, this, [this] { loadKey(); });
    connect(check, &QPushButton::clicked, this, [this] { checkSector(); });

    // PURSE COMMAND
    auto* purse = named(new QGroupBox(QStringLiteral("PURSE COMMAND")), QStringLiteral("SRFPurseFrame"));
    auto* pg = new QGridLayout(purse);
    valueBlock1_ = choiceList(QStringLiteral("SSBlockNumberCombo"), numberItems(16, 10), 1);
    // Block 2 is preselected for the destination; the value command puts block1 plus or minus the
    // amount into block2.
    valueBlock2_ = choiceList(QStringLiteral("SDBlockNumberCombo"), numberItems(16, 10), 2);
    amount_ = amountBox(QStringLiteral("SPurseValueText"));
    // The two block lists share one caption (the block frame's list above
    // has it too): each is announced by it and its place, 1 and 2.
    numberByLabel(labelledRow(*pg, 0, QStringLiteral("Operation Block Number(DEC)"),
                              QStringLiteral("SRFValueBlock1Label"), valueBlock1_),
                  valueBlock1_, 1);
    numberByLabel(labelledRow(*pg, 1, QStringLiteral("Operation Block Number(DEC)"),
                              QStringLiteral("SRFValueBlock2Label"), valueBlock2_),
                  valueBlock2_, 2);
    labelledRow(*pg, 2, QStringLiteral("Initialize Value(DEC)"), QStringLiteral("SRFAmountLabel"), amount_);
    auto* inc = commandButton(QStringLiteral("Increment"), QStringLiteral("SINCRFCmd"));
    auto* dec = commandButton(QStringLiteral("Decrement"), QStringLiteral("SDECRFCmd"));
    pg->addWidget(inc, 3, 0);
    pg->addWidget(dec, 3, 1);
    connect(inc, &QPushButton::clicked, this, [this] { changeValue(true); });
    connect(dec, &QPushButton::clicked, this, [this] { changeValue(false); });

    // The key and purse frames sit side by side, tops level, under the data frame.
    v->addLayout(topAlignedRow({keys, purse}));
    v->addStretch(1);
    return page;
}

QWidget* RfPage::buildUltralightPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto* data = named(new QGroupBox(QStringLiteral("UL Card Data")), QStringLiteral("SULCardDataFrame"));
    auto* dv = new QVBoxLayout(data);
    dv->addLayout(headedCells(ulCells_, QStringLiteral("SULTextLIST"), QStringLiteral("SULCellHeading"), fourCellHeading(),
                              data->title()));
    v->addWidget(data);

    auto* command = named(new QGroupBox(QStringLiteral("UL Card Command")), QStringLiteral("SULCardCommandFrame"));
    auto* cg = new QGridLayout(command);
    // Pages 00..0F in hexadecimal with page 04 selected; the index is sent as the page number
    // itself, with no sector conversion.
    ulPage_ = choiceList(QStringLiteral("SULSecNumberCombo"), numberItems(16, 16), 4);
    ulSerial_ = serialLabel(QStringLiteral("SULRFmessage"), QStringLiteral("Ultralight card serial number"));
    auto* read = commandButton(QStringLiteral("Read Block Data"), QStringLiteral("SULCmdRread"));
    auto* write = commandButton(QStringLiteral("Write Block Data"), QStringLiteral("SULCmdRwrite"));
    ultralightCommandRows(*cg, QStringLiteral("Block"), QStringLiteral("SULPageLabel"), ulPage_, read, write,
                          QStringLiteral("Card SN"), QStringLiteral("SULSerialLabel"), ulSerial_);
    v->addWidget(command);
    v->addStretch(1);
    connect(read, &QPushButton::clicked, this, [this] { readPage(); });
    connect(write, &QPushButton::clicked, this, [this] { writePage(); });
    return page;
}

QWidget* RfPage::buildTypeAbPage() {
    auto* frame = named(new QGroupBox(QStringLiteral("TYPE A / B")), QStringLiteral("STypeABFrame"));
    auto* g = new QGridLayout(frame);
    typeASerial_ = announcedAsSerial(named(new QLabel, QStringLiteral("SRFTypeAmessage")),
                                     QStringLiteral("Type A card serial number"));
    // Holds the ATR text that activate appends after clearing the box.
    answer_ = named(new QLineEdit, QStringLiteral("SATRTypeABText"));
    apdu_ = apduPresetList(QStringLiteral("STypeABCAPDUText"));
    response_ = named(new QLineEdit, QStringLiteral("STypeABRAPDUText"));
    auto* send = commandButton(QStringLiteral("Send APDU"), QStringLiteral("SSendTypeABCmd"));
    labelledRow(*g, 0, QStringLiteral("TYPE A Card SN"), QStringLiteral("STypeASerialLabel"), typeASerial_);
    labelledRow(*g, 1, QStringLiteral("ATR Information"), QStringLiteral("SATRLabel"), answer_);
    labelledRow(*g, 2, QStringLiteral("APDU Command"), QStringLiteral("SAPDUCommandLabel"), apdu_);
    labelledRow(*g, 3, QStringLiteral("Return Information"), QStringLiteral("SAPDUReturnLabel"), response_);
    g->addWidget(send, 4, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    g->setRowStretch(5, 1);
    connect(send, &QPushButton::clicked, this, [this] { sendApdu(); });
    return frame;
}

void RfPage::showPages(int protocolPage, int cardPage) {
    // A negative protocol page changes nothing, not even the card strip or the main tabs.
    if (protocolPage < 0) return;
    // Brings the window's RF tab forward first, when the host gave its tab strip and index.
    if (hosts_.mainTabs && hosts_.rfPageIndex >= 0) hosts_.mainTabs->setCurrentIndex(hosts_.rfPageIndex);
    protocolTabs_->setCurrentIndex(protocolPage);
    if (cardPage >= 0) cardTabs_->setCurrentIndex(cardPage);
}

// --- both families

void RfPage::testType() {
    FormContext::Steps steps;
    steps.record = profile_.typeTestRecord;
    steps.close = profile_.typeTestRecord;
    ctx_.run(
        kRfTypeTestCommand, kRfTypeTestParam, [] { return std::vector<uint8_t>{}; },
        [this](const Reply& reply) {
            // The code from bytes 5 and 6 is looked up per family; a page of -1 leaves the tabs as
            // they are.
            const RfType type = rfType(rfTypeCode(reply.at(5), reply.at(6)), ctx_.family());
            showPages(type.protocolPage, type.cardPage);
            messageBox(profile_.typeTestBoxHead + QStringLiteral("\r\n") + type.text, profile_.typeTestBoxTitle,
                       Icon::Information);
        },
        steps);
}

// --- activation and status

void RfPage::activate() {
    ctx_.run(
        kZ, pm(RfParam::Activate),
        [this] {
            // Clears all three serial labels and the ATR box before sending, because the reply
            // handler appends to their texts; an empty text restores each label's announced name
            // alone.
            for (QLabel* serial : {mifareSerial_, ulSerial_, typeASerial_}) showSerial(serial, {});
            answer_->clear();
            // A list with no selection (-1) is clamped to order 0, so three letters are always
            // sent.
            const auto& letters = zActivationOrders()[size_t(std::max(0, order_->currentIndex()))].letters;
            return std::vector<uint8_t>(letters.begin(), letters.end());
        },
        [this](const Reply& reply) {
            const RfActivation a = decodeActivation(reply);
            // A reply naming no protocol leaves the cleared labels empty and shows no box.
            if (!a.shown) return;
            appendSerial(a.serialLabel, a.serial, typeASerial_, mifareSerial_, ulSerial_);
            answer_->setText(answer_->text() + a.answer);
            showPages(a.protocolPage, a.cardPage);
            messageBox(a.boxText, QStringLiteral("Activate"), Icon::Information);
        },
        zSteps());
}

void RfPage::deactivate() {
    ctx_.run(
        kZ, pm(RfParam::Deactivate), [] { return std::vector<uint8_t>{}; },
        [](const Reply&) { messageBox(QStringLiteral("Success"), QStringLiteral("OK"), Icon::Information); }, zSteps());
}

void RfPage::inquireStatus() {
    ctx_.run(
        kZ, pm(RfParam::Status), [] { return std::vector<uint8_t>{}; },
        [](const Reply& reply) { messageBox(rfStatusText(reply.at(5)), QStringLiteral("RF status"), Icon::Information); },
        zSteps());
}

// --- card operations

void RfPage::showCardStatus(const Reply& reply, QLineEdit* const* cells, int count) {
    // With no cells given only the status box is shown; this is how the key, check and write
    // handlers report.
    const RfCardStatus status = rfCardStatus(reply);
    if (cells && status.ok()) {
        // Cells are filled only on status "00"; cells the body does not reach get the empty text,
        // so no stale bytes remain. count must not exceed the array behind cells.
        const QStringList texts = replyCells(reply, count);
        for (int i = 0; i < count; ++i) cells[i]->setText(texts[i]);
    }
    messageBox(rfStatusBoxText(status), QStringLiteral("Transmit Command"), Icon::Information);
}

bool RfPage::mayWrite(int block) {
    // Absolute block 0 is refused outright with a box.
    if (isManufacturerBlock(block)) {
        messageBox(QStringLiteral("Write Prohibit In The Block"), QStringLiteral("Caution"), Icon::Exclamation);
        return false;
    }
    // A trailer, e.g. sector 0 block 3 (absolute 3), needs the operator's confirmation; other
    // blocks pass at once.
    return !isTrailerBlock(block) || confirmTrailerChange();
}

int RfPage::absoluteBlock(const QComboBox* blockList) const {
    // Every block list, including both purse lists, is counted from the one sector list; a block
    // past the sector's end lands in a later sector, e.g. sector 0 block 7 gives 7.
    return absoluteBlockNumber(sector_->currentIndex(), blockList->currentIndex());
}

void RfPage::loadKey() {
    ctx_.run(
        kZ, pm(RfParam::CardOperation),
        [this] {
            // Throws DataError on a bad cell; trap is set so the throw falls to run's handling.
            const std::vector<uint8_t> bytes = cellBytes(keyCells_);
            std::array<uint8_t, 6> key{};
            // The vector has one byte per key cell; the copy fills the six-byte key from cell 0.
            std::copy(bytes.begin(), bytes.end(), key.begin());
            return rfop::loadKey(keyA_->isChecked() ? rfop::KeyType::A : rfop::KeyType::B,
                                 uint8_t(sector_->currentIndex()), key);
        },
        [this](const Reply& reply) { showCardStatus(reply); }, zSteps(true));
}

void RfPage::checkSector() {
    ctx_.run(
        kZ, pm(RfParam::CardOperation),
        [this] {
            // Sends only the key type and the sector index; nothing typed is parsed.
            return rfop::checkSector(keyA_->isChecked() ? rfop::KeyType::A : rfop::KeyType::B,
                                     uint8_t(sector_->currentIndex()));
        },
        [this](const Reply& reply) { showCardStatus(reply); }, zSteps());
}

void RfPage::readBlock() {
    ctx_.run(
        kZ, pm(RfParam::CardOperation), [this] { return rfop::read(uint8_t(absoluteBlock(block_))); },
        [this](const Reply& reply) { showCardStatus(reply, blockCells_.data(), int(blockCells_.size())); }, zSteps());
}

void RfPage::writeBlock() {
    // Gate first, then the cells, then the block question, so nothing is asked while the gate is
    // closed.
    if (!ctx_.gate()) return;
    if (!allTwoCharacters(blockCells_)) return inputFirst();
    // Computed once and captured by the builder, so the block that was checked is the block that
    // is written.
    const int block = absoluteBlock(block_);
    if (!mayWrite(block)) return;
    ctx_.run(
        kZ, pm(RfParam::CardOperation), [&] { return rfop::write(uint8_t(block), cellBytes(blockCells_)); },
        [this](const Reply& reply) { showCardStatus(reply); }, zStepsChecked());
}

void RfPage::changeValue(bool increment) {
    if (!ctx_.gate()) return;
    // Only emptiness is caught here; a non-numeric or too large amount fails in the builder
    // through encodeAmount.
    if (amount_->text().isEmpty()) return inputFirst();
    const int block1 = absoluteBlock(valueBlock1_);
    // Both blocks are checked in turn; a refusal or Cancel on either stops the command before
    // anything is sent.
    if (!mayWrite(block1)) return;
    const int block2 = absoluteBlock(valueBlock2_);
    if (!mayWrite(block2)) return;
    ctx_.run(
        kZ, pm(RfParam::CardOperation),
        [&] {
            const auto amount = encodeAmount(amount_->text());
            // encodeAmount returns nullopt for a sign, a fraction, letters or a number above
            // 2147483647; this becomes DataError.
            if (!amount) throw DataError{};
            return rfop::value(increment, uint8_t(block1), uint8_t(block2), *amount);
        },
        [this](const Reply& reply) { showCardStatus(reply, blockCells_.data(), int(blockCells_.size())); },
        zStepsChecked());
}

void RfPage::readPage() {
    ctx_.run(
        kZ, pm(RfParam::CardOperation), [this] { return rfop::read(uint8_t(ulPage_->currentIndex())); },
        [this](const Reply& reply) { showCardStatus(reply, ulCells_.data(), int(ulCells_.size())); }, zSteps());
}

void RfPage::writePage() {
    if (!ctx_.gate()) return;
    if (!allTwoCharacters(ulCells_)) return inputFirst();
    // Pages get no block 0 or trailer test, only the two-character check.
    ctx_.run(
        kZ, pm(RfParam::CardOperation),
        [this] { return rfop::write(uint8_t(ulPage_->currentIndex()), cellBytes(ulCells_)); },
        [this](const Reply& reply) { showCardStatus(reply); }, zStepsChecked());
}

// --- Type A/B

void RfPage::sendApdu() {
    if (!ctx_.gate()) return;
    // Cleared before sending, so a failed exchange leaves the return box empty.
    response_->clear();
    ctx_.run(
        kZ, pm(RfParam::Apdu),
        [this] {
            ApduText apdu = parseApduText(apdu_->currentText());
            // Any fault from parseApduText becomes DataError, and nothing is sent.
            if (apdu.fault != ApduText::Fault::None) throw DataError{};
            return apdu.bytes;
        },
        [this](const Reply& reply) {
            // The whole reply data is shown as a hexadecimal run.
            response_->setText(hexRun(reply.data()));
            messageBox(QStringLiteral("成功"), QStringLiteral("C-APDU"), Icon::Information);
        },
        zStepsChecked());
}

RfPage* installRfCard(FormContext& ctx, const RfCardHosts& hosts) {
    // The page is parented to the host's RF page when one is given and added to its layout, which
    // is created if missing.
    auto* page = new RfPage(ctx, hosts, hosts.rfPage);
    if (hosts.rfPage) {
        QLayout* l = hosts.rfPage->layout();
        if (!l) l = new QVBoxLayout(hosts.rfPage);
        l->addWidget(page);
    }
    return page;
}

} // namespace z60app
