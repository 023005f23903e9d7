/*
 * Builds the command-line dialog for either family from its profile and wires its buttons to a
 * ScriptRun that sends lines through the family's ScriptExchange. The constructor must build both
 * pages before filling ScriptRun::Controls, since the page builder creates the buttons and boxes
 * it hands over. As the sink, the window writes the exchanges' output into its lists, reader label
 * and hidden work boxes. The files and lists buttons act on the window alone, while run buttons go
 * straight to ScriptRun. openCommandLine gates on the connection and runs the dialog modally on
 * the stack; installCommandLine adds the opener button to a main window frame.
 */
#include "script/command_line.h"

#include "exchange/helpers.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "platform/save_text.h"
#include "script/script_file.h"
#include "script/script_run.h"
#include "widgets/named_controls.h"
#include "widgets/tab_order.h"
#include "widgets/text_fit.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace z60app {

using script::ScriptRun;

namespace {

QPushButton* button(const QString& caption, const char* name) {
    return commandButton(caption, QString::fromLatin1(name));
}

QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

} // namespace

// profile_ is a reference; commandLineProfile returns function-level statics, so it stays valid
// for the window's whole life.
CommandLineWindow::CommandLineWindow(FormContext& ctx, HidTraceSink* mainTrace, QWidget* parent)
    : QDialog(parent), profile_(script::commandLineProfile(ctx.family())) {
    setObjectName(profile_.objectName);
    keepTabOrderFromLayout(this);
    setWindowTitle(profile_.caption);
    setButtonsOnlyFrame(*this);
    setModal(true);

    tabs_ = named(new QTabWidget, "SSTab1");
    tabs_->addTab(buildCommandPage(), profile_.commandPage);
    tabs_->addTab(buildMonitorPage(), profile_.monitorPage);
    tabs_->setCurrentIndex(0);
    return_ = button(profile_.returnButton, "EXITGRM");
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs_, 1);
    auto* under = new QHBoxLayout;
    under->addStretch(1);
    under->addWidget(return_);
    outer->addLayout(under);

    // The USB family uses the HID exchange, which traces discovery into mainTrace; the other uses
    // the library exchange bound to ctx. Both take this window as their sink.
    if (ctx.isUsb()) exchange_ = hidScriptExchange(*this, mainTrace);
    else exchange_ = libraryScriptExchange(ctx, *this);
    ScriptRun::Controls controls;
    controls.start = start_;
    controls.resume = resume_;
    controls.step = step_;
    controls.stop = stop_;
    controls.cancel = cancel_;
    controls.script = script_;
    controls.repeat = repeat_;
    controls.passes = passes_;
    controls.mirrors = mirrors_;
    // Parented to the window, so Qt deletes the run together with it.
    run_ = new ScriptRun(profile_, *exchange_, controls, this);

    connect(start_, &QPushButton::clicked, run_, &ScriptRun::start);
    connect(resume_, &QPushButton::clicked, run_, &ScriptRun::resume);
    connect(step_, &QPushButton::clicked, run_, &ScriptRun::step);
    connect(stop_, &QPushButton::clicked, run_, &ScriptRun::stop);
    connect(cancel_, &QPushButton::clicked, run_, &ScriptRun::cancel);
    connect(save_, &QPushButton::clicked, this, &CommandLineWindow::saveScript);
    connect(load_, &QPushButton::clicked, this, &CommandLineWindow::loadScript);
    connect(clearData_, &QPushButton::clicked, this, &CommandLineWindow::clearData);
    connect(return_, &QPushButton::clicked, this, &CommandLineWindow::leave);

    // Load: the run buttons as after loading; the program-wide run state
    // (ScriptLineIndex, StepCounter) and IsConnected are left as they are.
    run_->load();
    // Applied last, after both pages and the lower row exist.
    setFixedSize(profile_.size);
}

CommandLineWindow::~CommandLineWindow() = default;

QWidget* CommandLineWindow::buildCommandPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SSTab1Page0"));

    script_ = named(new QPlainTextEdit, "CmdStrText");
    // No label stands by the script: it is announced by its page's caption.
    script_->setAccessibleName(profile_.commandPage);
    // Tab and Backtab go on to the next and previous control, as from any
    // box of the window; they type no tab character into the script. A
    // script can still hold tabs (LOAD and paste keep them): one inside a
    // line is sent as 09h, and a line that begins with one ends a run.
    script_->setTabChangesFocus(true);
    script_->setLineWrapMode(QPlainTextEdit::NoWrap);
    script_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    script_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box opens holding one sample line.
    script_->setPlainText(QStringLiteral("C0432400300001\n"));

    auto* repeatFrame = named(new QGroupBox(profile_.repeatFrame), "ICframeComm_9");
    repeat_ = named(new QLineEdit(QStringLiteral("1")), "LianXuText");
    // Sized to fit eleven of the widest digits; passes_ below gets the same minimum width.
    fitLineEditTo(*repeat_, widestDigits(11));
    repeat_->setAccessibleName(profile_.repeatFrame);
    passes_ = named(new QLabel(QStringLiteral("0")), "Label1");
    passes_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    passes_->setMinimumWidth(passes_->fontMetrics().horizontalAdvance(widestDigits(11)));
    auto* rf = new QHBoxLayout(repeatFrame);
    rf->addWidget(repeat_);
    rf->addWidget(passes_, 1);

    start_ = button(profile_.start, "CmdExBtn");
    step_ = button(profile_.step, "CmdStepBtn");
    resume_ = button(profile_.resume, "CmdResumeBtn");
    stop_ = button(profile_.stop, "CmdStopBtn");
    cancel_ = button(profile_.cancel, "CmdCANCLEBtn");
    auto* ic = button(profile_.icTransmit, "CmdICBtn");
    auto* sam = button(profile_.samTransmit, "CmdSAMBtn");
    // These two buttons are kept neither as members nor connected, and remain disabled.
    ic->setEnabled(false);
    sam->setEnabled(false);
    save_ = button(profile_.save, "SaveCmdStrText");
    load_ = button(profile_.load, "ImportCmdStrText");
    // The design state; the window's load changes it.
    for (QPushButton* b : {start_, step_, resume_, stop_}) b->setEnabled(false);

    auto* buttons = new QGridLayout;
    buttons->addWidget(repeatFrame, 0, 0, 1, 2);
    buttons->addWidget(start_, 1, 0);
    buttons->addWidget(step_, 1, 1);
    buttons->addWidget(resume_, 2, 0);
    buttons->addWidget(stop_, 2, 1);
    buttons->addWidget(cancel_, 3, 0);
    buttons->addWidget(ic, 4, 0, 1, 2);
    buttons->addWidget(sam, 5, 0, 1, 2);
    buttons->addWidget(save_, 6, 0);
    buttons->addWidget(load_, 6, 1);
    buttons->setRowStretch(7, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(script_, 1);
    top->addLayout(buttons);

    back_ = named(new QListWidget, "CmdStrBackList");
    back_->setAccessibleName(profile_.traceList);
    QPalette grey = back_->palette();
    grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    back_->setPalette(grey);
    back_->setUniformItemSizes(true);
    clearData_ = button(profile_.clearData, "ClearCmdStrBackText");

    auto* v = new QVBoxLayout(page);
    v->addLayout(top, 1);
    v->addWidget(back_, 1);
    auto* under = new QHBoxLayout;
    under->addStretch(1);
    under->addWidget(clearData_);
    v->addLayout(under);

    // Hidden: the run's mirrors and the exchanges' work boxes.
    const char* mirrorNames[] = {"Label2", "Label3", "Label6", "Label7", "Label8"};
    // mirrors_ and mirrorNames both have five entries, in the order ScriptRun receives them.
    for (size_t i = 0; i < mirrors_.size(); ++i) {
        mirrors_[i] = named(new QLabel(page), mirrorNames[i]);
        mirrors_[i]->hide();
    }
    // Parented to the page but in no layout, and hidden: they only carry text set through the
    // sink.
    bytesSent_ = named(new QLineEdit(page), "txtBytesSended");
    bytesReceived_ = named(new QLineEdit(page), "txtBytesReceived");
    bytesSent_->hide();
    bytesReceived_->hide();
    return page;
}

QWidget* CommandLineWindow::buildMonitorPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SSTab1Page1"));
    monitor_ = named(new QListWidget, "lstResults");
    // Announced by its page's caption, as the main windows' monitor lists.
    monitor_->setAccessibleName(profile_.monitorPage);
    monitor_->setUniformItemSizes(true);
    auto* clear = button(profile_.clearMonitor, "ClearSDTDText");
    auto* save = button(profile_.saveMonitor, "SaveSDTDText");
    auto* v = new QVBoxLayout(page);
    v->addWidget(monitor_, 1);
    auto* under = new QHBoxLayout;
    // Only the USB profile sets hasReaderControls; otherwise readerLabel_ stays null, which
    // setReaderLabel checks.
    if (profile_.hasReaderControls) {
        auto* keep = named(new QCheckBox(profile_.checkRecord), "CheckRecord");
        // CheckRecord is shown disabled and not kept as a member.
        keep->setEnabled(false);
        readerLabel_ = named(new QLabel(profile_.readerLabel), "ReaderLabel");
        under->addWidget(keep);
        under->addWidget(readerLabel_);
    }
    under->addStretch(1);
    under->addWidget(clear);
    under->addWidget(save);
    v->addLayout(under);
    connect(clear, &QPushButton::clicked, this, &CommandLineWindow::clearMonitor);
    connect(save, &QPushButton::clicked, this, &CommandLineWindow::saveMonitor);
    return page;
}

// The script text goes through the run in both directions rather than straight to the box.
QString CommandLineWindow::scriptText() const { return run_->scriptText(); }
void CommandLineWindow::setScriptText(const QString& text) { run_->setScriptText(text); }
QStringList CommandLineWindow::backLines() const { return itemsOf(back_); }
QStringList CommandLineWindow::monitorLines() const { return itemsOf(monitor_); }

// ---------------------------------------------------------------- files and lists

void CommandLineWindow::saveScript() {
    // The bytes are built by the callback from the script text after trimBlanks.
    SaveBytesAs(this, [this] { return script::scriptFileBytes(trimBlanks(scriptText())); });
}

void CommandLineWindow::loadScript() {
    // Starts in the save start folder; the filter matches "txt" in any mix of cases.
    const QString path = fileChooser().openFileName(profile_.loadTitle,
                                                     QDir(saveStartFolder()).filePath(QStringLiteral("*.TXT")),
                                                     profile_.loadFilterName + QStringLiteral(" (*.[Tt][Xx][Tt])"));
    if (path.isEmpty()) return;
    QByteArray bytes;
    // On a read error the message is shown and the script box is left unchanged.
    if (const int err = script::readScriptFile(path, bytes); err != 0) {
        ShowFileError(err);
        return;
    }
    const std::optional<QString> text = script::loadedScriptText(bytes);
    // A nullopt from loadedScriptText means the bytes hold NUL characters; the message says so and
    // the script stays as it was.
    if (!text) {
        messageBox(QStringLiteral("The file ") + path +
                       QStringLiteral(" is not a script: it holds NUL characters (a binary file, or UTF-16 text "
                                      "without its byte order mark).\r\nThe script was left as it was."),
                   QStringLiteral("Caution"), Icon::Exclamation);
        return;
    }
    setScriptText(*text);
}

void CommandLineWindow::clearData() { back_->clear(); }

void CommandLineWindow::clearMonitor() { monitor_->clear(); }

void CommandLineWindow::saveMonitor() { SaveListAs(this, monitorLines()); }

void CommandLineWindow::leave() {
    // The run is abandoned before the dialog is accepted, so no pending line outlives the window.
    run_->abandon();
    accept();
}

// QDialog's close handling also goes through reject, so the title-bar close leaves the window open
// as well.
void CommandLineWindow::reject() {}

// ---------------------------------------------------------------- sinks

void CommandLineWindow::addTraceLine(const QString& line) { monitor_->addItem(line); }
void CommandLineWindow::clearTrace() { monitor_->clear(); }
int CommandLineWindow::traceLineCount() const { return monitor_->count(); }
void CommandLineWindow::selectLastTraceLine() {
    // Guarded so an empty list gets no row selected.
    if (monitor_->count() > 0) monitor_->setCurrentRow(monitor_->count() - 1);
}
void CommandLineWindow::setReaderLabel(const QString& text) {
    if (readerLabel_) readerLabel_->setText(text);
}
void CommandLineWindow::setBytesSent(const QString& text) { bytesSent_->setText(text); }
void CommandLineWindow::setBytesReceived(const QString& text) { bytesReceived_->setText(text); }
void CommandLineWindow::repaintNow() { repaint(); }

void CommandLineWindow::addBackLines(const QStringList& lines) {
    back_->addItems(lines);
    // Selects the newest line after adding; an empty list is left without a selection.
    if (back_->count() > 0) back_->setCurrentRow(back_->count() - 1);
}
int CommandLineWindow::backLineCount() const { return back_->count(); }
void CommandLineWindow::clearBackList() { back_->clear(); }
void CommandLineWindow::clearHighlight() { run_->clearHighlight(); }

// ---------------------------------------------------------------- opener

void openCommandLine(FormContext& ctx, HidTraceSink* mainTrace, QWidget* parent) {
    // The second window looks for its reader anew at every opening.
    if (ctx.isUsb()) HidRediscover(mainTrace, QStringLiteral("没有找到 ORV-Z60"));
    // Nothing opens when the gate refuses.
    if (!ctx.gate()) return;
    // Lives on the stack: runModal blocks until the dialog ends, and the window is destroyed on
    // return.
    CommandLineWindow window(ctx, mainTrace, parent);
    runModal(window);
}

QPushButton* installCommandLine(FormContext& ctx, HidTraceSink* mainTrace, QWidget* frame) {
    // A null frame gets no button.
    if (!frame) return nullptr;
    auto* b = named(new QPushButton(script::commandLineOpenerCaption(ctx.family()), frame), "OpenCmdForm");
    // A frame without a layout is given a vertical one so the button can be added.
    if (!frame->layout()) new QVBoxLayout(frame);
    frame->layout()->addWidget(b);
    // ctx is captured by reference, so it must outlive the button. b->window() is read at each
    // click, so the dialog's parent is the button's current top-level window.
    QObject::connect(b, &QPushButton::clicked, b, [&ctx, mainTrace, b] { openCommandLine(ctx, mainTrace, b->window()); });
    return b;
}

} // namespace z60app
