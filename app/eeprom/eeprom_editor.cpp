/*
 * Builds and runs the modal EEPROM parameter editor: a 32-cell hex grid, eighteen choice lists
 * made from the codec's table, a monitor log and file buttons. Reading sends A0h '0' for 20h bytes
 * from address 00h, fills the grid and decodes the image into the lists. Setting encodes the lists
 * into the grid. Writing sends the grid's bytes with A0h '1' and then offers a reader reset. The
 * grid's text is kept in the shared eeprom state between openings: openEepromEditor applies it
 * before the dialog runs and stores it afterwards, and loading or saving a Para file also stores
 * it.
 */
#include "eeprom/eeprom_editor.h"

#include "eeprom/eeprom_state.h"
#include "eeprom/para_file.h"
#include "exchange/helpers.h"
#include "platform/busy_cursor.h"
#include "platform/modal.h"
#include "platform/platform.h"
#include "platform/save_text.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/named_controls.h"
#include "widgets/tab_order.h"
#include "widgets/typed_list.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace z60app::eeprom {

namespace {

// The log clears itself once its text, counted with CR LF line ends, grows past this many
// characters.
constexpr int kLogLimit = 1500;
// Design sizes are in twips at 15 per pixel, so 13305 twips is 887 pixels, 12450 is 830 and 8835
// is 589.
constexpr int kTwipsPerPixel = 15;

const QString& warningTitle() {
    static const QString t = QStringLiteral("警告");
    return t;
}

QString paramErrorText() { return QStringLiteral("参数错误"); }

QPushButton* button(const QString& caption, const char* name) {
    return commandButton(caption, QString::fromLatin1(name));
}

// The read and write images' data: from address 00h, 20h bytes.
const std::vector<uint8_t> kBlock{0x00, 0x20};

// openEepromEditor already checks the gate once before the dialog opens.
FormContext::Steps editorSteps() {
    FormContext::Steps steps;
    steps.gate = false;    // the exchange routine refuses without a connection
    steps.record = false;  // the editor never empties the record
    return steps;
}

} // namespace

// The context's family chooses the profile for the dialog's whole life. profile_ refers into the
// static built by editorProfile.
EepromEditor::EepromEditor(FormContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), profile_(editorProfile(ctx.family())) {
    setObjectName(profile_.objectName);
    keepTabOrderFromLayout(this);
    setWindowTitle(profile_.caption);
    setButtonsOnlyFrame(*this);
    setModal(true);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* read = button(profile_.readButton, "REECommand");
    auto* write = button(profile_.writeButton, "WEECommand");
    auto* ret = button(profile_.returnButton, "EXITGRM");
    left->addWidget(read);
    left->addWidget(write);
    left->addWidget(ret);
    left->addStretch(1);
    top->addLayout(left);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->addTab(buildEditPage(), profile_.editTab);
    tabs_->addTab(buildMonitorPage(), profile_.monitorTab);
    auto* right = new QVBoxLayout;
    right->addWidget(tabs_, 1);
    auto* files = new QHBoxLayout;
    auto* saveParaBtn = button(profile_.saveParaButton, "Command1");
    auto* loadParaBtn = button(profile_.loadParaButton, "Command2");
    fileLabel_ = new QLabel;
    fileLabel_->setObjectName(QStringLiteral("OpenFileNameLabel"));
    fileLabel_->setAlignment(Qt::AlignCenter);
    fileLabel_->setWordWrap(true);
    QPalette red = fileLabel_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    fileLabel_->setPalette(red);
    QFont bold = fileLabel_->font();
    bold.setBold(true);
    fileLabel_->setFont(bold);
    files->addWidget(saveParaBtn);
    files->addWidget(loadParaBtn);
    files->addWidget(fileLabel_, 1);
    right->addLayout(files);
    top->addLayout(right, 1);
    setLayout(top);

    connect(read, &QPushButton::clicked, this, [this] { readImage(); });
    connect(write, &QPushButton::clicked, this, [this] { writeImage(); });
    connect(ret, &QPushButton::clicked, this, [this] { accept(); });
    connect(saveParaBtn, &QPushButton::clicked, this, [this] { savePara(); });
    connect(loadParaBtn, &QPushButton::clicked, this, [this] { loadPara(); });
    connect(tabs_, &QTabWidget::tabBarClicked, this,
            [this] { view_->setText(QStringLiteral("EEPROM数据功能显示区")); });

    // Defaults are set before sizing. The window is then fixed at the larger of its layout hint
    // and the design size: 887 or 830 pixels wide, and 589 high.
    loadDefaults();
    const QSize hint = sizeHint();
    setFixedSize(std::max(hint.width(), profile_.widthTwips / kTwipsPerPixel),
                 std::max(hint.height(), 8835 / kTwipsPerPixel));
}

QWidget* EepromEditor::buildEditPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    dataFrame_ = new QGroupBox(profile_.dataFrame);
    dataFrame_->setObjectName(QStringLiteral("Frame5"));
    dataFrame_->setMouseTracking(true);
    // The filter lets mouse moves over the frame restore the view label's text (see eventFilter).
    dataFrame_->installEventFilter(this);
    auto* fv = new QVBoxLayout(dataFrame_);
    HexCellGrid::Style style;
    style.heads = true;
    style.borderless = true;
    style.equalTextMovesOn = false;
    grid_ = new HexCellGrid(kImageBytes, 16, style);
    grid_->setObjectName(QStringLiteral("EETextLIST"));
    grid_->setObjectNamePrefix(QStringLiteral("EETextLIST"));
    grid_->setDesignText(QStringLiteral("30"));
    fv->addWidget(grid_, 0, Qt::AlignLeft);
    view_ = new QLabel(profile_.viewText);
    view_->setObjectName(QStringLiteral("Eepromdisp"));
    fv->addWidget(view_);
    v->addWidget(dataFrame_);

    auto* g = new QGridLayout;
    const auto& table = parameters();
    // Two columns of label and list pairs: three would make the window
    // wider than its design width.
    constexpr int kColumns = 2;
    // Rounded up, 18 lists in 2 columns give 9 rows. List i goes to row i % 9 and column pair 2 *
    // (i / 9), so Combo1 to Combo9 fill the left pair and Combo10 to Combo17 plus Combo32 fill the
    // right.
    const int perColumn = (kLists + kColumns - 1) / kColumns;
    for (int i = 0; i < kLists; ++i) {
        const Parameter& p = table[size_t(i)];
        const QStringList items = itemTexts(i, profile_.lang);
        // Combo1 and Combo2 are typed lists that start with their first item's text. The other
        // lists are fixed and are filled just below.
        QComboBox* list = p.editable ? typedList(QLatin1String(p.list), items, items.value(0))
                                     : named(new QComboBox, QLatin1String(p.list));
        if (!p.editable) list->addItems(items);
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* label = new QLabel(p.label(profile_.lang));
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setBuddy(list);
        const int row = i % perColumn;
        const int col = 2 * (i / perColumn);
        g->addWidget(label, row, col);
        g->addWidget(list, row, col + 1);
        lists_[size_t(i)] = list;
    }
    v->addLayout(g);
    auto* set = button(profile_.settingButton, "ToDoIn");
    v->addWidget(set, 0, Qt::AlignRight);
    v->addStretch(1);
    connect(set, &QPushButton::clicked, this, [this] { setting(); });
    return page;
}

QWidget* EepromEditor::buildMonitorPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    log_ = new QPlainTextEdit;
    log_->setObjectName(QStringLiteral("SDTDText"));
    // No label stands by the log: it is announced by its tab's caption.
    log_->setAccessibleName(profile_.monitorTab);
    // Tab goes on to the next control, as from any box of the window; it
    // puts no tab character into the log.
    log_->setTabChangesFocus(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* save = button(profile_.saveLogButton, "SaveSDTDText");
    v->addWidget(log_, 1);
    v->addWidget(save, 0, Qt::AlignRight);
    // The log empties itself when a change makes it longer than the limit.
    connect(log_, &QPlainTextEdit::textChanged, this, [this] {
        // The size is measured with CR LF line ends, so each line break counts as two characters
        // toward the 1500 limit.
        if (logText().size() > kLogLimit) log_->clear();
    });
    connect(save, &QPushButton::clicked, this, [this] { saveLog(); });
    return page;
}

void EepromEditor::loadDefaults() {
    const auto& defaults = defaultChoices();
    // On the editable Combo1 and Combo2, setCurrentIndex also puts the chosen item's text into the
    // box.
    for (int i = 0; i < kLists; ++i) lists_[size_t(i)]->setCurrentIndex(defaults[size_t(i)]);
}

QString EepromEditor::logText() const {
    QString t = log_->toPlainText();
    // CR LF line ends are used for both the size check and the saved log.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

Choices EepromEditor::choices() const {
    Choices c;
    // currentIndex is -1 when a list has no choice, which encode refuses. The typed texts of
    // Combo1 and Combo2 travel separately.
    for (int i = 0; i < kLists; ++i) c.index[size_t(i)] = lists_[size_t(i)]->currentIndex();
    c.text0 = lists_[0]->currentText();
    c.text1 = lists_[1]->currentText();
    return c;
}

// Only lists whose value the decode changed are touched. For Combo1 the index is set first, so the
// decoded text, not the item's, ends up in the box.
void EepromEditor::showChoices(const Choices& before, const Choices& after) {
    if (after.index[0] != before.index[0] || after.text0 != before.text0) {
        lists_[0]->setCurrentIndex(after.index[0]);
        lists_[0]->setEditText(after.text0);
    }
    if (after.text1 != before.text1) lists_[1]->setEditText(after.text1);
    for (int i = 2; i < kLists; ++i)
        if (after.index[size_t(i)] != before.index[size_t(i)]) lists_[size_t(i)]->setCurrentIndex(after.index[size_t(i)]);
}

void EepromEditor::decodeImage(const Image& image) {
    const Choices before = choices();
    Choices after = before;
    const Decoded result = decode(image, after, profile_.lang);
    // A rejected image leaves every list as it was. An out-of-range voltage still shows the other
    // lists, but it marks the parameters invalid and warns.
    if (result != Decoded::Rejected) showChoices(before, after);
    paramsValid_ = result == Decoded::Ok;
    if (!paramsValid_) messageBox(decodeErrorText(), warningTitle(), Icon::Exclamation);
}

void EepromEditor::applyKeptImage() {
    // Nothing is applied unless the kept text is exactly 64 hex digits.
    const std::optional<Image> image = parseImageText(eepromState().EepromImageHex);
    if (!image) return;
    grid_->fill(std::vector<uint8_t>(image->begin(), image->end()));
    decodeImage(*image);
}

void EepromEditor::keepImage() const {
    QString text;
    // The cells' texts are kept as they stand, unchecked; applyKeptImage later ignores them unless
    // they parse.
    for (int i = 0; i < grid_->count(); ++i) text += grid_->text(i);
    eepromState().EepromImageHex = text;
}

int EepromEditor::firstBadCell(bool whole) const {
    for (int i = 0; i < grid_->count(); ++i) {
        const QString t = grid_->text(i);
        // With whole set, each cell needs exactly two hex digits; otherwise a single digit also
        // passes. An empty cell or any non-hex character fails. Returns the first failing cell's
        // position, or -1 when all cells pass.
        const bool ok = (t.size() == 2 || (!whole && t.size() == 1)) && std::all_of(t.begin(), t.end(), isHexDigit);
        if (!ok) return i;
    }
    return -1;
}

void EepromEditor::refuseAt(QWidget* focus) {
    messageBox(paramErrorText(), warningTitle(), Icon::Exclamation);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void EepromEditor::afterCommand() {
    // Only the profile with logCopy set copies the record, and it replaces the log's whole text.
    if (profile_.logCopy) log_->setPlainText(ctx_.recordText());
}

void EepromEditor::readImage() {
    ctx_.run(
        0xA0, '0', [] { return kBlock; },
        [this](const Reply& reply) {
            const ReadImage read = readImageReply(reply);
            // A reply with fewer than 32 data bytes updates only that many cells; the rest keep
            // their old text. The image is still taken from reply bytes 5 to 36.
            for (int i = 0; i < read.cells.size(); ++i) grid_->setCellText(i, read.cells[i]);
            decodeImage(read.image);
            // The success box appears only when decode returned Ok; otherwise decodeImage has
            // already warned.
            if (paramsValid_) messageBox(QStringLiteral("读数据成功"), QStringLiteral("读数据"), Icon::Information);
        },
        editorSteps());
    afterCommand();
}

void EepromEditor::writeImage() {
    // Single-digit cells pass here. The frame is 00h 20h followed by the grid's 32 bytes.
    if (const int bad = firstBadCell(false); bad >= 0) {
        refuseAt(grid_->cell(bad));
        // A refused write still closes the record and updates the log, just as a sent command
        // would.
        ctx_.closeRecord();
        afterCommand();
        return;
    }
    std::vector<uint8_t> data = kBlock;
    const std::vector<uint8_t> image = grid_->bytes(kImageBytes);
    data.insert(data.end(), image.begin(), image.end());
    ctx_.run(
        0xA0, '1', [&data] { return data; },
        [this](const Reply&) {
            messageBox(QStringLiteral("写EEPROM数据成功"), QStringLiteral("写EEPROM数据"), Icon::Information);
            const Answer a = messageBox(QStringLiteral("修改EEPROM必须复位读卡器才能有效！现在就复位读卡器吗？"),
                                        QStringLiteral("信息"), Icon::Question, Buttons::YesNo);
            // The reset runs inside the write's reply handler, before writeImage's own
            // afterCommand.
            if (a == Answer::Yes) resetReader();
        },
        editorSteps());
    afterCommand();
}

void EepromEditor::resetReader() {
    // Command '0' '0' with eight fixed ASCII data bytes; its reply is ignored.
    ctx_.run(
        '0', '0', [] { return std::vector<uint8_t>{'3', '2', '4', '0', '0', '0', '0', '0'}; },
        [](const Reply&) {}, editorSteps());
    afterCommand();
}

void EepromEditor::setting() {
    const Encoded encoded = encode(choices());
    // On a refusal the grid is left unchanged and focus moves to the first list that could not be
    // encoded.
    if (encoded.refusedList) {
        refuseAt(lists_[size_t(*encoded.refusedList)]);
        return;
    }
    for (int i = 0; i < kImageBytes; ++i) grid_->setCellText(i, encoded.cells[size_t(i)]);
    messageBox(QStringLiteral("设定EEPROM参数成功\r\n请单击'写EEROM'按钮以写入EEPROM"),
               QStringLiteral("设定EEPROM参数"), Icon::Information);
}

void EepromEditor::savePara() {
    // Saving needs two hex digits in every cell, unlike writing, which accepts single digits.
    if (const int bad = firstBadCell(true); bad >= 0) {
        refuseAt(grid_->cell(bad));
        return;
    }
    const std::optional<Image> image = parseImageText([this] {
        QString t;
        for (int i = 0; i < kImageBytes; ++i) t += grid_->text(i);
        return t;
    }());
    if (!image) return;
    // The image is copied into the callback, which stores it as the kept text and returns the
    // file's text.
    SaveTextAs(this, std::function<QString()>([image = *image] {
                   eepromState().EepromImageHex = imageText(image);
                   return paraFileText(image);
               }));
}

void EepromEditor::loadPara() {
    EepromState& state = eepromState();
    // The chooser starts in the last Para folder, or in the program's folder before any load.
    const QString start = state.ParaFileFolder.isEmpty() ? programFolder() : state.ParaFileFolder;
    QString chosen =
        fileChooser().openFileName(QStringLiteral("打开文件..."), start, QStringLiteral("Text Files (*.TXT)"));
    if (chosen.isEmpty()) return;
    QFileInfo info(chosen);
    // A name typed without an extension is the .TXT file of that name.
    if (info.suffix().isEmpty() && !info.exists()) info = QFileInfo(chosen + QStringLiteral(".TXT"));
    const QString full = info.absoluteFilePath();
    // The folder is kept with a trailing slash. A root folder would come out as "//", so it is
    // reduced to "/".
    state.ParaFileFolder = QDir::cleanPath(info.absolutePath()) + QLatin1Char('/');
    if (state.ParaFileFolder == QStringLiteral("//")) state.ParaFileFolder = QStringLiteral("/");

    // The busy cursor is dropped before each error box. On success it stays until the function
    // returns, through decoding and any warning that decoding shows.
    std::optional<BusyCursor> busy;
    busy.emplace();
    const ParaFileRead read = readParaFile(full);
    if (read.error != 0) {
        busy.reset();
        ShowFileError(read.error);
        return;
    }
    // Only the file's last line is taken as the image.
    const std::optional<Image> image = parseImageText(read.lastLine);
    if (!image) {
        busy.reset();
        messageBox(QStringLiteral("文件内容非法"), warningTitle(), Icon::Exclamation);
        return;
    }
    // The loaded image becomes the kept text, in upper case, before it fills the grid and the
    // lists.
    state.EepromImageHex = imageText(*image);
    grid_->fill(std::vector<uint8_t>(image->begin(), image->end()));
    decodeImage(*image);
    // The label shows the full path even when decoding warned.
    fileLabel_->setText(full);
}

void EepromEditor::saveLog() { SaveTextAs(this, trimBlanks(logText())); }

// Escape, Return and Enter are swallowed, so they neither close the dialog nor press a default
// button; its buttons close it instead.
void EepromEditor::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: e->accept(); return;
    default: QDialog::keyPressEvent(e);
    }
}

bool EepromEditor::eventFilter(QObject* watched, QEvent* e) {
    // Entering or moving over the data frame puts the fixed text back into the view label, as
    // clicking the tab bar does.
    if (watched == dataFrame_ && (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter))
        view_->setText(QStringLiteral("EEPROM数据功能显示区"));
    return QDialog::eventFilter(watched, e);
}

void openEepromEditor(FormContext& ctx) {
    // The gate is checked only here; commands inside the editor skip it through editorSteps.
    if (!ctx.gate()) return;
    EepromEditor editor(ctx, ctx.window());
    editor.applyKeptImage();
    runModal(editor);
    // The image is kept however the dialog was closed, so the next opening restores the grid.
    editor.keepImage();
}

QPushButton* installEepromEditor(FormContext& ctx, QWidget* extendFrame) {
    // Without a frame, no opener is made and null is returned.
    if (!extendFrame) return nullptr;
    auto* b = new QPushButton(openerCaption(), extendFrame);
    b->setObjectName(QStringLiteral("EECmd"));
    // A frame without a layout gets a vertical one so the button can be added.
    if (!extendFrame->layout()) new QVBoxLayout(extendFrame);
    extendFrame->layout()->addWidget(b);
    // ctx is captured by reference, so it must outlive the button.
    QObject::connect(b, &QPushButton::clicked, b, [&ctx] { openEepromEditor(ctx); });
    return b;
}

} // namespace z60app::eeprom
