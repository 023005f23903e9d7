/*
 * Builds the main window of either family from its FamilyProfile: a fixed-width left column of
 * frames, then one tab page per caption. Other areas fill these frames and pages through their
 * install functions. The window then serves as their FormContext, record sink, HID trace sink and
 * panel lock. The left side must be built before buildPages, because buildPages hands the left
 * frames to those areas and registers them with the lock. The install calls also run in a set
 * order: magnetic read, then write, then the auto test. openMainWindow creates windows and keeps
 * them until the application is torn down.
 */
#include "main/main_window.h"

#include "contact/contact_page.h"
#include "eeprom/eeprom_editor.h"
#include "magnetic/auto_test_logic.h"
#include "magnetic/magnetic_auto_test.h"
#include "magnetic/magnetic_read.h"
#include "magnetic/magnetic_read_panel.h"
#include "magnetic/magnetic_state.h"
#include "magnetic/magnetic_write_panel.h"
#include "exchange/app_state.h"
#include "readerctl/reader_control.h"
#include "rf/rf_page.h"
#include "script/auto_move.h"
#include "script/command_line.h"
#include "script/script_state.h"
#include "main/record_box.h"
#include "platform/save_text.h"
#include "exchange/helpers.h"
#include "exchange/library.h"
#include "platform/platform.h"
#include "widgets/named_controls.h"
#include "widgets/tab_order.h"
#include "widgets/text_fit.h"
#include "widgets/typed_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace z60app {

namespace {

// A function-local static holds the handler, so it exists on first use and setExitHandler can
// replace it. By default it ends the event loop with code 0.
std::function<void()>& exitHandler() {
    static std::function<void()> h = [] { QCoreApplication::exit(0); };
    return h;
}


QPushButton* button(const QString& caption, const char* name, QWidget* parent = nullptr) {
    return named(new QPushButton(caption, parent), name);
}

// A host for buttons appended by other areas: a grid that flows `cols` wide
// (QLayout::addWidget fills row by row), kept at the top of its frame.
QGridLayout* flowGrid(QWidget* host, int cols) {
    auto* g = new QGridLayout(host);
    for (int c = 0; c < cols; ++c) g->setColumnStretch(c, 1);
    g->setVerticalSpacing(3);   // the left column holds many frames on a fixed-size window
    g->setAlignment(Qt::AlignTop);
    return g;
}

// A titled group box whose flow grid has `cols` columns. Other areas append buttons to it through
// layout()->addWidget, and they fill it row by row.
QGroupBox* groupFrame(const QString& caption, const char* name, int cols) {
    auto* f = named(new QGroupBox(caption), name);
    flowGrid(f, cols);
    return f;
}

// Gives a page a top-aligned vertical layout, so the widgets that areas add later stack from the
// top.
QVBoxLayout* topColumn(QWidget* host) {
    auto* v = new QVBoxLayout(host);
    v->setAlignment(Qt::AlignTop);
    return v;
}

// The caution shown when an action needs an open connection; onRecordToFile and onCancelCommand
// use it.
void gateBox() {
    messageBox(QStringLiteral("Comm. Port Setup First"), QStringLiteral("Caution"), Icon::Exclamation);
}

} // namespace

void MainWindow::setExitHandler(std::function<void()> handler) {
    // An empty std::function tests false, so passing one restores the default that ends the event
    // loop.
    exitHandler() = handler ? std::move(handler) : [] { QCoreApplication::exit(0); };
}

// profile_ is a reference member, so the profile passed in must outlive the window; openMainWindow
// passes the one profileFor returns.
MainWindow::MainWindow(const FamilyProfile& profile, QWidget* parent)
    : QWidget(parent), profile_(profile) {
    // The family picks the object name, the left column width (330 or 300), and which side builder
    // runs.
    const bool rs232 = profile_.family == Family::Rs232;
    setObjectName(rs232 ? QStringLiteral("RS232MainForm") : QStringLiteral("USBMainForm"));
    keepTabOrderFromLayout(this);
    setWindowTitle(profile_.title);
    setFixedSize(profile_.size);   // the window keeps its size
    // With a fixed size, maximizing would do nothing, so the button is removed.
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    auto* outer = new QHBoxLayout(this);
    auto* leftHost = new QWidget;
    leftHost->setFixedWidth(rs232 ? 330 : 300);
    leftHost->setObjectName(QStringLiteral("LeftColumn"));
    auto* left = new QVBoxLayout(leftHost);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(3);
    outer->addWidget(leftHost);

    tabs_ = named(new QTabWidget, "SSTab1");
    // Six captions side by side on the fixed-size window: keep the tabs narrow.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 7px; }"));
    // One empty page per caption, named SSTab1Page0, SSTab1Page1 and so on. page(index) returns
    // these, so every page index in the profile must be below the caption count.
    for (int i = 0; i < profile_.tabCaptions.size(); ++i) {
        auto* p = new QWidget;
        p->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        tabs_->addTab(p, profile_.tabCaptions[i]);
    }
    outer->addWidget(tabs_, 1);

    // The side builder creates the four frames (and, on RS232, autoMoveHost_) that buildPages
    // reads; on the USB side autoMoveHost_ stays null.
    if (rs232) buildRs232Side(left);
    else buildUsbSide(left);
    buildPages();

    // Load
    if (!rs232) appState().HidCommandCounter = 0;
    scriptState().ScriptLineCount = 0;
    scriptState().ScriptLineIndex = 0;
    magneticState().AutoTestIsWrite = 0;
}

MainWindow::~MainWindow() = default;

void MainWindow::buildRs232Side(QVBoxLayout* left) {
    auto* comm = named(new QGroupBox(QStringLiteral("Communication Setting")), "CommunicationSettingFrame");
    auto* g = new QGridLayout(comm);
    usbOption_ = named(new QRadioButton(QStringLiteral("USB")), "InterfaceOption1");
    rs232Option_ = named(new QRadioButton(QStringLiteral("RS232")), "InterfaceOption2");
    // RS232 is checked before the toggled connection is made, so onInterfaceOption does not run
    // now and AUTO starts visible.
    rs232Option_->setChecked(true);
    QStringList ports;
    // Offers the fixed list COM1 through COM9.
    for (int i = 1; i <= 9; ++i) ports << QStringLiteral("COM%1").arg(i);
    portCombo_ = typedList(QStringLiteral("PortCombo"), ports, QStringLiteral("COM1"));
    baudCombo_ = typedList(QStringLiteral("Combo1"),
                           {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                            QStringLiteral("57600"), QStringLiteral("115200")},
                           QStringLiteral("115200"));
    openBtn_ = button(QStringLiteral("Open"), "IROpencom");
    closeBtn_ = button(QStringLiteral("Close"), "IRCLOSECOM");
    autoBtn_ = button(QStringLiteral("AUTO"), "Command8");
    portLabel_ = named(new QLabel, "CommPortLabel");
    // The port label's texts change; its column keeps the width of the
    // buttons, and "AUTO" keeps its place while "USB" hides it.
    portLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without retained size, hiding AUTO for the USB option would let the grid reflow and move the
    // port label.
    QSizePolicy autoPolicy = autoBtn_->sizePolicy();
    autoPolicy.setRetainSizeWhenHidden(true);
    autoBtn_->setSizePolicy(autoPolicy);
    g->addWidget(usbOption_, 0, 0);
    g->addWidget(rs232Option_, 0, 1);
    g->addWidget(portCombo_, 1, 0);
    g->addWidget(baudCombo_, 1, 1);
    g->addWidget(openBtn_, 2, 0);
    g->addWidget(closeBtn_, 2, 1);
    g->addWidget(autoBtn_, 3, 0);
    g->addWidget(portLabel_, 3, 1);
    left->addWidget(comm);

    commonFrame_ = groupFrame(profile_.commonCaption, "CommonFrame", 2);
    icFrame_ = groupFrame(profile_.icCaption, "ICCardFrame", 2);
    rfFrame_ = groupFrame(profile_.rfCaption, "RFCardFrame", 2);
    commandLineFrame_ = groupFrame(profile_.commandLineCaption, "CommandLineFrame", 2);
    left->addWidget(commonFrame_);
    left->addWidget(icFrame_);
    // The RF and command-line frames hold one button each; side by side they
    // leave the tight column room for the rest.
    auto* rfAndCommandLine = new QHBoxLayout;
    rfAndCommandLine->addWidget(rfFrame_);
    rfAndCommandLine->addWidget(commandLineFrame_);
    left->addLayout(rfAndCommandLine);

    recordToFile_ = named(new QCheckBox(QStringLiteral("Record the communication process")), "CheckRecordToFile");
    auto* openRec = button(QStringLiteral("Open Command Log"), "OpenRecFileBtn");
    recordFileLabel_ = named(new QLabel, "SaveToFileNameLabel");
    recordFileLabel_->setWordWrap(true);
    // Room for a path of three lines whether or not one is shown, so the
    // buttons below stay where they are.
    recordFileLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Three line spacings of the label's font, e.g. 3 × 16 = 48 pixels for a 16-pixel line
    // spacing.
    recordFileLabel_->setFixedHeight(3 * recordFileLabel_->fontMetrics().lineSpacing());
    auto* cancel = button(QStringLiteral("取消命令(EOT)"), "CMDEOT");
    exitBtn_ = button(profile_.exitCaption, "EXITGRM");
    left->addWidget(recordToFile_);
    left->addWidget(recordFileLabel_);
    auto* row = new QHBoxLayout;
    row->addWidget(openRec);
    row->addWidget(cancel);
    left->addLayout(row);
    left->addStretch(1);
    // Command1(0) stands beside Exit, outside the frames.
    autoMoveHost_ = named(new QWidget, "AutoMoveHost");
    // An empty zero-margin column, handed to installReaderControl as hosts.autoMoveHost, which
    // fills it.
    new QVBoxLayout(autoMoveHost_);
    autoMoveHost_->layout()->setContentsMargins(0, 0, 0, 0);
    auto* last = new QHBoxLayout;
    last->addWidget(autoMoveHost_, 1);
    last->addWidget(exitBtn_, 1);
    left->addLayout(last);

    // Both radio buttons share one group box and are auto-exclusive, so usbOption_ toggles
    // whichever option the user picks, and one handler covers both.
    connect(usbOption_, &QRadioButton::toggled, this, [this] { onInterfaceOption(); });
    connect(openBtn_, &QPushButton::clicked, this, [this] { onOpen(); });
    connect(closeBtn_, &QPushButton::clicked, this, [this] { onClose(); });
    connect(autoBtn_, &QPushButton::clicked, this, [this] { onAuto(); });
    // On the state change, so ticking it without a click opens the record file too.
    connect(recordToFile_, &QCheckBox::toggled, this, [this](bool on) { onRecordToFile(on); });
    connect(openRec, &QPushButton::clicked, this, [this] { onOpenRecordFile(); });
    connect(cancel, &QPushButton::clicked, this, [this] { onCancelCommand(); });
    connect(exitBtn_, &QPushButton::clicked, this, [this] { onExit(); });
}

void MainWindow::buildUsbSide(QVBoxLayout* left) {
    // The USB column stacks the frames in the reverse order of the RS232 one: command line, RF,
    // IC, common.
    commandLineFrame_ = groupFrame(profile_.commandLineCaption, "CommandLineFrame", 2);
    rfFrame_ = groupFrame(profile_.rfCaption, "RFCardFrame", 2);
    icFrame_ = groupFrame(profile_.icCaption, "ICCardFrame", 2);
    commonFrame_ = groupFrame(profile_.commonCaption, "CommonFrame", 2);
    // Added before any area appends to the common frame, so connect and disconnect take its first
    // grid row.
    auto* open = button(profile_.openCaption, "IROpencom", commonFrame_);
    auto* close = button(profile_.closeCaption, "IRCLOSECOM", commonFrame_);
    commonFrame_->layout()->addWidget(open);
    commonFrame_->layout()->addWidget(close);
    left->addWidget(commandLineFrame_);
    left->addWidget(rfFrame_);
    left->addWidget(icFrame_);
    left->addWidget(commonFrame_);

    readerLabel_ = named(new QLabel(QStringLiteral("设备没有连接")), "ReaderLabel");
    // Parented to the window but never laid out and hidden at once; setBytesSent and
    // setBytesReceived write into them, but nothing on screen shows them.
    bytesSent_ = named(new QLineEdit(this), "txtBytesSended");
    bytesReceived_ = named(new QLineEdit(this), "txtBytesReceived");
    bytesSent_->hide();
    bytesReceived_->hide();
    exitBtn_ = button(profile_.exitCaption, "EXITGRM");
    left->addWidget(readerLabel_);
    left->addStretch(1);
    left->addWidget(exitBtn_);

    connect(open, &QPushButton::clicked, this, [this] { onHidConnect(); });
    connect(close, &QPushButton::clicked, this, [this] { onHidDisconnect(); });
    connect(exitBtn_, &QPushButton::clicked, this, [this] { onExit(); });
}

void MainWindow::buildPages() {
    // Magnetic card: the read panel, then the auto-test frame.
    QWidget* magnetic = page(profile_.magneticPage);
    topColumn(magnetic);
    MagneticReadPanel* magneticRead = installMagneticRead(*this, magnetic);
    // The auto test (McardFrame4) lays out its frame itself; the window hands
    // it OPEN LOG (main window) and, as its FormContext, the panel lock.
    autoTestFrame_ = named(new QGroupBox(profile_.autoTestCaption), "McardFrame4");
    magnetic->layout()->addWidget(autoTestFrame_);
    QPushButton* openLog = nullptr;
    // OPEN LOG exists only where the profile has a record box; otherwise installMagneticAutoTest
    // receives a null openLog.
    if (profile_.hasRecordBox) {
        openLog = button(QStringLiteral("OPEN LOG"), "ImportText", autoTestFrame_);
        connect(openLog, &QPushButton::clicked, this, [this] { onOpenAutoTestLog(); });
    }

    // The contact IC area: its buttons in FRAMEOTHER(1), grid and SSTab2 on its page.
    ContactCardHosts contact;
    // The contact area gets the main tabs and its page index as well as its page, along with the
    // IC frame.
    contact.icFrame = icFrame_;
    contact.contactPage = page(profile_.icPage);
    contact.mainTabs = tabs_;
    contact.contactPageIndex = profile_.icPage;
    installContactCard(*this, contact);
    // The RF area: its type test in FRAMEOTHER(0), its strips on the RF page.
    RfCardHosts rf;
    rf.rfFrame = rfFrame_;
    rf.rfPage = page(profile_.rfPage);
    rf.mainTabs = tabs_;
    rf.rfPageIndex = profile_.rfPage;
    // The RF page gets its layout here, before installRfCard runs; the contact page gets none from
    // this method.
    topColumn(rf.rfPage);
    installRfCard(*this, rf);
    QWidget* shutter = page(profile_.eShutterPage);
    topColumn(shutter);

    QWidget* extendPage = page(profile_.extendPage);
    auto* ext = topColumn(extendPage);
    auto* capture = groupFrame(profile_.captureCounterCaption, "CaptureCounterFrame", 2);
    auto* life = groupFrame(profile_.lifeCounterCaption, "LifeCounterFrame", 2);
    auto* extend = groupFrame(profile_.extendCaption, "ExtendFunctionFrame", 3);
    auto* counters = new QHBoxLayout;
    counters->addWidget(capture);
    counters->addWidget(life);
    ext->addLayout(counters);
    ext->addWidget(extend);

    // The monitor page follows hasRecordBox, not the family. So record_ exists only on the RS232
    // monitor and traceList_ only on the USB one, and the sink methods below check which is set.
    if (profile_.hasRecordBox) buildRs232Monitor(page(profile_.monitorPage));
    else buildUsbMonitor(page(profile_.monitorPage));

    ReaderControlHosts hosts;
    hosts.commonFrame = commonFrame_;
    hosts.eShutterPage = shutter;
    hosts.captureCounterFrame = capture;
    hosts.lifeCounterFrame = life;
    hosts.extendFrame = extend;
    hosts.autoMoveHost = autoMoveHost_;
    // Captures this; the reader control calls it later to open the auto-move window for this main
    // window.
    hosts.openAutoMove = [this] { openAutoMove(*this, this); };
    // The returned frames fill lock slots 8 to 10 below.
    const ReaderControlFrames shutterFrames = installReaderControl(*this, hosts);
    eeprom::installEepromEditor(*this, extend);
    installCommandLine(*this, this, commandLineFrame_);

    // Magnetic writing builds into the read panel and registers its write-mode
    // frame, FRAMEOTHER(11), with the panel lock.
    MagneticWritePanel* magneticWrite = installMagneticWrite(*this, magneticRead);
    autoTest_ = installMagneticAutoTest(*this, magneticWrite, autoTestFrame_, openLog);

    // The numbered frames the panel lock reaches (FRAMEOTHER 0 to 10; the
    // write-mode frame, 11, belongs to magnetic writing).
    registerFrame(0, rfFrame_);
    registerFrame(1, icFrame_);
    registerFrame(2, commonFrame_);
    registerFrame(3, magneticRead->readWriteFrame());
    registerFrame(4, extend);
    registerFrame(5, life);
    registerFrame(6, capture);
    registerFrame(7, commandLineFrame_);
    registerFrame(8, shutterFrames.jitterFrame);
    registerFrame(9, shutterFrames.pinFrame);
    registerFrame(10, shutterFrames.pinConfigFrame);
}

void MainWindow::buildRs232Monitor(QWidget* p) {
    auto* v = new QVBoxLayout(p);
    checkRecord_ = named(new QCheckBox(QStringLiteral("Record Data")), "CheckRecord");
    // Created without a parent; adding it to the page layout below reparents it.
    record_ = new RecordBox;
    // No label stands by the record: it is announced by its page's caption.
    record_->setAccessibleName(profile_.tabCaptions[profile_.monitorPage]);
    auto* save = button(QStringLiteral("Save"), "SaveSDTDText");
    v->addWidget(checkRecord_);
    v->addWidget(record_, 1);
    v->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, [this] { onSaveRecord(); });
    // A failed log write unticks the record checkbox and reports the path and the error text.
    connect(record_, &RecordBox::logWriteFailed, this,
            [this](const QString& path, const QString& error) { onRecordFileFailed(path, error); });
}

void MainWindow::buildUsbMonitor(QWidget* p) {
    auto* v = new QVBoxLayout(p);
    traceList_ = named(new QListWidget, "lstResults");
    // No label stands by the list: it is announced by its page's caption.
    traceList_->setAccessibleName(profile_.tabCaptions[profile_.monitorPage]);
    // Starts at 3 and is sized for two digits; the label gives the range 1 to 9.
    recordNumbers_ = named(new QLineEdit(QStringLiteral("3")), "ReCordNumbersText");
    fitLineEditTo(*recordNumbers_, widestDigits(2));
    auto* clear = button(QStringLiteral("清除记录"), "ClearSDTDText");
    auto* save = button(QStringLiteral("保存到文件"), "SaveSDTDText");
    v->addWidget(traceList_, 1);
    auto* row = new QHBoxLayout;
    auto* limitLabel = new QLabel(QStringLiteral("通讯命令记录数达到该数时,则自动清除记录(1~9)"));
    nameByLabel(limitLabel, {recordNumbers_});
    row->addWidget(recordNumbers_);
    row->addWidget(limitLabel, 1);
    row->addWidget(clear);
    row->addWidget(save);
    v->addLayout(row);
    connect(clear, &QPushButton::clicked, this, [this] { onClearTrace(); });
    connect(save, &QPushButton::clicked, this, [this] { onSaveTrace(); });
}

// QTabWidget::widget returns null for an index out of range.
QWidget* MainWindow::page(int index) const { return tabs_->widget(index); }

// --- FormContext

bool MainWindow::connected() const {
    // On USB any nonzero HidDeviceFound counts as connected, including the -1 that onExit tests
    // for.
    return profile_.family == Family::Usb ? appState().HidDeviceFound != 0 : appState().IsConnected != 0;
}

int MainWindow::exchange(std::vector<uint8_t>& image, Reply& reply) {
    // The same image and reply go to the HID or the serial executor by family, with this window as
    // the caller's context.
    if (profile_.family == Family::Usb) return HidExecuteCommand(image, reply, this);
    return ExecuteCommand(image, reply, this);
}

void MainWindow::clearRecordUnlessKept() {
    // Only the RS232 monitor has a record; it is cleared before a command unless "Record Data" is
    // ticked.
    if (record_ && !checkRecord_->isChecked()) record_->clearRecord();
}

void MainWindow::closeRecord() {
    // Ends the current record entry with a CRLF, so the next entry starts on a new line.
    if (record_) appendRecord(QStringLiteral("\r\n"));
}

void MainWindow::moveRecordCaretToEnd() {
    if (record_) record_->moveCursor(QTextCursor::End);
}

void MainWindow::appendRecord(const QString& text) {
    if (record_) record_->appendRecord(text);
}

void MainWindow::usbConnectionLost() {
    // Qualified as z60app:: so that the free function is called rather than this member. It acts
    // only where the RS232 port label exists.
    if (portLabel_) showLabel(z60app::usbConnectionLost());
}

QString MainWindow::recordText() const { return record_ ? record_->recordText() : QString(); }

QTextDocument* MainWindow::recordDocument() const { return record_ ? record_->document() : nullptr; }

// --- PanelLock

void MainWindow::registerFrame(int index, QWidget* frame) {
    // QPointer slots turn null when a frame is deleted, so the enable loops skip it.
    if (index >= 0 && index < PanelLock::kFrameCount) frames_[size_t(index)] = frame;
}

QWidget* MainWindow::frame(int index) const {
    return index >= 0 && index < PanelLock::kFrameCount ? frames_[size_t(index)].data() : nullptr;
}

void MainWindow::registerLockable(QWidget* widget) {
    // Null widgets are ignored; the same widget may be registered twice.
    if (widget) lockables_.emplace_back(widget);
}

// Disables every frame and every lockable still alive. Disabling a frame also disables all its
// children. OpenButtnFun below reverses this.
void MainWindow::CloseButtnFun() {
    for (const auto& w : frames_)
        if (w) w->setEnabled(false);
    for (const auto& w : lockables_)
        if (w) w->setEnabled(false);
}

void MainWindow::OpenButtnFun() {
    for (const auto& w : frames_)
        if (w) w->setEnabled(true);
    for (const auto& w : lockables_)
        if (w) w->setEnabled(true);
}

// --- HidTraceSink

void MainWindow::addTraceLine(const QString& line) {
    // On the RS232 family traceList_ is null, so these trace calls do nothing and the count reads
    // 0.
    if (traceList_) traceList_->addItem(line);
}
void MainWindow::clearTrace() {
    if (traceList_) traceList_->clear();
}
int MainWindow::traceLineCount() const { return traceList_ ? traceList_->count() : 0; }
void MainWindow::selectLastTraceLine() {
    // Selecting the last row scrolls the list to the newest line; an empty list is left alone.
    if (traceList_ && traceList_->count() > 0) traceList_->setCurrentRow(traceList_->count() - 1);
}
QString MainWindow::recordLimitText() const { return recordNumbers_ ? recordNumbers_->text() : QString(); }
void MainWindow::setReaderLabel(const QString& text) {
    if (readerLabel_) readerLabel_->setText(text);
}
void MainWindow::setBytesSent(const QString& text) {
    if (bytesSent_) bytesSent_->setText(text);
}
void MainWindow::setBytesReceived(const QString& text) {
    if (bytesReceived_) bytesReceived_->setText(text);
}
void MainWindow::repaintNow() { repaint(); }

// --- Connection (RS232 family)

void MainWindow::showLabel(const LabelChange& change) {
    // An empty change leaves the label untouched. A change with the Keep colour sets only the
    // text; any other colour than Blue paints it red.
    if (!change) return;
    portLabel_->setText(change->text);
    if (change->colour == LabelColour::Keep) return;
    QPalette pal = portLabel_->palette();
    pal.setColor(QPalette::WindowText,
                 change->colour == LabelColour::Blue ? QColor(0, 0, 255) : QColor(255, 0, 0));
    portLabel_->setPalette(pal);
}

void MainWindow::onOpen() {
    // The USB option opens USB; otherwise the port and rate come straight from the two combos'
    // current texts, e.g. "COM3" and "115200".
    if (usbOption_->isChecked()) showLabel(openUsb());
    else showLabel(openSerial(portCombo_->currentText(), baudCombo_->currentText(), this));
}

void MainWindow::onClose() { showLabel(closeInterface(usbOption_->isChecked())); }

void MainWindow::onAuto() {
    // AUTO works only with the RS232 option. The combos follow autoOpen only when it reported a
    // port; its label change is shown either way.
    if (!rs232Option_->isChecked()) return;
    QString port, baud;
    const LabelChange change = autoOpen(port, baud, this);
    if (!port.isEmpty()) {
        portCombo_->setCurrentText(port);
        baudCombo_->setCurrentText(baud);
    }
    showLabel(change);
}

// Hiding AUTO keeps its cell, thanks to the retained size set in buildRs232Side.
void MainWindow::onInterfaceOption() { autoBtn_->setVisible(!usbOption_->isChecked()); }

// --- Record and files (RS232 family)

void MainWindow::onRecordToFile(bool ticked) {
    // Unticking closes the log and clears the shown path.
    RecordLog& log = record_->log();
    if (!ticked) {
        log.close();
        recordFileLabel_->clear();
        return;
    }
    if (appState().IsConnected == 0) {
        // setChecked(false) emits toggled(false) again, so this method re-enters and runs the
        // unticked branch, closing the log before the caution.
        recordToFile_->setChecked(false);
        recordFileLabel_->clear();
        gateBox();
        return;
    }
    // The record box is emptied before the log opens, so box and log start at the same point.
    record_->clearRecord();
    if (!log.open(programFolder())) {
        recordToFile_->setChecked(false);
        recordFileLabel_->clear();
        messageBox(QStringLiteral("Can not create the record file ") + log.path() + QStringLiteral("\r\n") +
                       log.errorText(),
                   QStringLiteral("Caution"), Icon::Exclamation);
        return;
    }
    recordFileLabel_->setText(log.path());
}

void MainWindow::onRecordFileFailed(const QString& path, const QString& errorText) {
    // Unticking re-enters onRecordToFile(false) through toggled, which closes the log.
    recordToFile_->setChecked(false);
    recordFileLabel_->clear();
    messageBox(QStringLiteral("Can not write the record file\r\n") + path + QStringLiteral("\r\n") + errorText,
               QStringLiteral("Caution"), Icon::Exclamation);
}

void MainWindow::onOpenRecordFile() {
    // The log file cannot be opened in the editor while recording is ticked.
    if (recordToFile_->isChecked()) {
        messageBox(QStringLiteral("Please stop the record and then execute this command"), QStringLiteral("Caution"),
                   Icon::Exclamation);
        return;
    }
    const QString chosen =
        // The file-name field starts with the pattern of the record log files.
        fileChooser().openFileName(QStringLiteral("Open file"), QDir(programFolder()).filePath(QStringLiteral("ORVZ60_*.TXT")),
                                   QStringLiteral("All files (*.TXT *.txt)"));
    // An empty name means the chooser was cancelled.
    if (chosen.isEmpty()) return;
    const QString full = QFileInfo(chosen).absoluteFilePath();
    // The box comes when the opener reports its failure; the window goes on
    // meanwhile.
    editorLauncher().openInEditor(full, this, [full](const OpenFailure& f) {
        messageBox(QStringLiteral("Open the file error:") + QString::number(f.code) +
                       QStringLiteral(" The text editor could not be started on\r\n") + full +
                       QStringLiteral("\r\n") + f.reason,
                   QStringLiteral("Caution"), Icon::None);
    });
}

void MainWindow::onOpenAutoTestLog() {
    // Before the first auto test the editor opens an empty log (the next
    // auto test starts it afresh anyway); when none can be made the opener
    // tells why.
    const QString full = AutoTestLog::readyToOpenIn(programFolder());
    editorLauncher().openInEditor(full, this, [full](const OpenFailure& f) {
        messageBox(QStringLiteral("Open Files Error\r\n") + full + QStringLiteral("\r\n") + f.reason,
                   QStringLiteral("Caution"), Icon::Exclamation);
    });
}

void MainWindow::onCancelCommand() {
    const AppState& s = appState();
    // No connection (the flag alone may be set by a command-line window).
    if (s.IsConnected == 0 || (s.SerialHandle <= 0 && s.UsbHandle <= 0)) {
        gateBox();
        return;
    }
    // The serial handle wins when both are open. The cancel goes to the library, and the record
    // logs it as a sent-data line.
    if (s.SerialHandle > 0) {
        lib::CancelCommand(s.SerialHandle);
        appendRecord(QStringLiteral("SD:10 04\r\n"));
        return;
    }
    // Over USB the library's framing has no cancel sequence.
    messageBox(QStringLiteral("No cancel sequence on the USB connection: nothing was sent"),
               QStringLiteral("Caution"), Icon::Information);
}

// Trailing and leading blanks are trimmed before the save dialog; an empty record still opens it.
void MainWindow::onSaveRecord() { SaveTextAs(this, trimBlanks(recordText())); }

// --- USB family

void MainWindow::onHidConnect() { HidConnect(this); }
void MainWindow::onHidDisconnect() { HidDisconnect(this); }
// Reachable only on USB, where the clear button and traceList_ exist.
void MainWindow::onClearTrace() { traceList_->clear(); }

void MainWindow::onSaveTrace() {
    QStringList items;
    // Item texts in list order, one entry per line of the trace.
    for (int i = 0; i < traceList_->count(); ++i) items << traceList_->item(i)->text();
    SaveListAs(this, items);
}

// --- Exit

void MainWindow::onExit() {
    // The program ends: the magnetic auto test of every main window stops
    // first (its log's last line, card entry prohibited again).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<MainWindow*>(w); main && main->autoTest_) main->autoTest_->endWithProgram();
    if (profile_.family == Family::Usb) {
        // Only a HidDeviceFound of -1 triggers a disconnect, done without a trace sink. Then the
        // flag is reset to 0 whatever it was.
        if (appState().HidDeviceFound == -1) HidDisconnect(nullptr);
        appState().HidDeviceFound = 0;
    }
    // The library's connections are left as they are: the program ends.
    exitHandler()();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box behaves like Exit; the close is then accepted.
    onExit();
    event->accept();
}

MainWindow* openMainWindow(Family family) {
    // Windows have no parent, so they are kept here. The post routine, registered once through the
    // static initializer, deletes them when QCoreApplication is destroyed.
    static std::vector<MainWindow*> windows;
    static bool cleanup = [] {
        qAddPostRoutine([] {
            for (MainWindow* w : windows) delete w;
            windows.clear();
        });
        return true;
    }();
    (void)cleanup;
    // Each call makes a new window, even when one of that family is already open.
    auto* w = new MainWindow(profileFor(family));
    windows.push_back(w);
    w->show();
    return w;
}

} // namespace z60app
