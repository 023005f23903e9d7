// The editor window of both families on a scripted exchange: its first
// opening, Setting, read, write and reset with their frames, boxes and
// record, the kept image, the parameter file, and the keys of a modal
// dialog.
#include "editor_fixture.h"
#include "eeprom/eeprom_state.h"
#include "layout_check.h"

#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace z60app;
using namespace z60app::eeprom;
using namespace z60test;

namespace {

const Bytes kReadFrame = hex("F2 00 05 43 A0 30 00 20 00 00");
const Bytes kResetFrame = hex("F2 00 0B 43 30 30 33 32 34 30 30 30 30 30 00 00");

Bytes writeFrame(const Image& image) {
    Bytes f = hex("F2 00 25 43 A0 31 00 20");
    f.insert(f.end(), image.begin(), image.end());
    f.push_back(0);
    f.push_back(0);
    return f;
}

Reply readReply(const Bytes& data) { return reply(0xA0, '0', 'P', "00", data); }

QString digitsOf(const Image& im) { return imageText(im); }

const ShownBox kReadOk = infoBox("读数据成功", "读数据");
const ShownBox kBadImage = warnBox("读数据错误：请检查数据是否合法");
const ShownBox kParamError = warnBox("参数错误");
const ShownBox kWriteOk = infoBox("写EEPROM数据成功", "写EEPROM数据");
const ShownBox kResetQuestion{QString::fromUtf8("修改EEPROM必须复位读卡器才能有效！现在就复位读卡器吗？"),
                              QStringLiteral("信息"), Icon::Question, Buttons::YesNo};

} // namespace

TEST_F(EditorFixture, FirstOpening) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        EepromEditor& e = open(f);
        const bool usb = f == Family::Usb;
        EXPECT_EQ(e.objectName(), usb ? "USBEEMAIN" : "Rs232EEMAIN") << where;
        EXPECT_EQ(e.windowTitle(), usb ? QString::fromUtf8("Quenor读卡器EEPROM操作程序") : QString("EEPROM Operation"));
        EXPECT_FALSE(e.windowFlags() & Qt::WindowCloseButtonHint) << where;
        EXPECT_EQ(e.minimumSize(), e.maximumSize()) << where;
        EXPECT_GE(e.width(), usb ? 830 : 887) << where;
        const std::pair<const char*, const char*> buttons[] = {
            {"REECommand", usb ? "读EEROM" : "Read EEROM"},   {"WEECommand", usb ? "写EEROM" : "Write EEROM"},
            {"EXITGRM", usb ? "返回" : "Return"},             {"ToDoIn", usb ? "设定参数" : "Setting"},
            {"SaveSDTDText", usb ? "保存到文件" : "Save"},    {"Command1", usb ? "保存参数到文件" : "Save Para"},
            {"Command2", usb ? "加载参数文件" : "Load Para"}};
        for (const auto& [name, caption] : buttons) {
            auto* b = child<QPushButton>(name);
            EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << where;
            EXPECT_FALSE(b->autoDefault() || b->isDefault()) << name;
        }
        EXPECT_EQ(e.tabs()->tabText(0), usb ? QString::fromUtf8("EEPROM操作") : QString("EEPROM Operation"));
        EXPECT_EQ(e.tabs()->tabText(1), usb ? QString::fromUtf8("通讯监视器") : QString("MONITOR"));
        EXPECT_EQ(e.viewLabel()->text(), usb ? QString::fromUtf8("EEPROM数据功能显示区") : QString("EEPROM Data View"));
        EXPECT_EQ(cells(), QString("30").repeated(32)) << where;
        EXPECT_EQ(e.list(kVoltageList)->count(), 181);
        EXPECT_EQ(e.list(kVoltageList)->currentText(), "50");
        const Lang lang = usb ? Lang::Zh : Lang::En;
        for (int i = 0; i < kLists; ++i) {
            EXPECT_EQ(e.list(i)->currentText(), itemTexts(i, lang).at(defaultChoices()[size_t(i)])) << where << i;
            EXPECT_EQ(e.list(i)->isEditable(), i < 2) << i;
        }
        EXPECT_EQ(e.fileLabel()->text(), "");
        EXPECT_EQ(e.logText(), "");
        EXPECT_FALSE(e.paramsValid());
        // The heads: "00" to "0F" above, "00" and "10" before the rows, disabled.
        EXPECT_EQ(e.grid()->columnHead(15)->text(), "0F");
        EXPECT_EQ(e.grid()->rowHead(1)->text(), "10");
        EXPECT_FALSE(e.grid()->rowHead(1)->isEnabled());
        EXPECT_EQ(e.grid()->cornerHead()->text(), "");
        EXPECT_FALSE(cell(0)->hasFrame());
        EXPECT_EQ(cell(0)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_TRUE(prompter.boxes.empty());
        // The operator's typed text never becomes an item.
        e.list(0)->setEditText("Q");
        QTest::keyClick(e.list(0), Qt::Key_Return);
        EXPECT_EQ(e.list(0)->count(), 5);
    }
}

// Setting on the defaults, then Write, Yes and the reset; the record of the
// first window and its log copy in the order of the two appends.
TEST_F(EditorFixture, SettingWriteAndReset) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        open(f);
        ctx.record = QStringLiteral("before\r\n");
        click("ToDoIn");
        const Encoded defaults = [] {
            Choices c;
            c.index = defaultChoices();
            c.text0 = "S";
            c.text1 = "V20";
            return encode(c);
        }();
        QString expected;
        for (const QString& s : defaults.cells) expected += s;
        EXPECT_EQ(cells(), expected) << where;
        expectBoxes({infoBox("设定EEPROM参数成功\r\n请单击'写EEROM'按钮以写入EEPROM", "设定EEPROM参数")}, where);
        prompter.clear();

        ctx.replies = {reply(0xA0, '1', 'P', "00"), reply('0', '0', 'P', "00")};
        prompter.answers = {Answer::Ok, Answer::Yes};
        click("WEECommand");
        ASSERT_EQ(ctx.sent.size(), 2u) << where;
        EXPECT_EQ(hexText(ctx.sent[0]), hexText(writeFrame(*parseImageText(expected)))) << where;
        EXPECT_EQ(hexText(ctx.sent[1]), hexText(kResetFrame)) << where;
        expectBoxes({kWriteOk, kResetQuestion}, where);
        if (f == Family::Rs232) {
            // Both exchanges' lines, the reset's CR LF, then the write's.
            EXPECT_TRUE(ctx.record.startsWith("before\r\nSD: 43 A0 31 00 20 53 56")) << where;
            EXPECT_TRUE(ctx.record.endsWith(QString(60, '=') + "\r\n\r\n\r\n")) << where;
            EXPECT_EQ(editor->logText(), ctx.record);
        } else {
            EXPECT_EQ(editor->logText(), "");
        }
    }
}

TEST_F(EditorFixture, WriteRepliesAndAnswers) {
    struct Case {
        const char* what;
        std::deque<Reply> replies;
        Answer answer;
        size_t frames;
        std::vector<ShownBox> boxes;
    };
    const ShownBox negative04{QStringLiteral("Command data error"), QStringLiteral("Negative response:04"),
                              Icon::Information, Buttons::Ok};
    const Case cases[] = {
        {"No sends nothing more", {reply(0xA0, '1', 'P', "00")}, Answer::No, 1, {kWriteOk, kResetQuestion}},
        {"negative write asks nothing", {reply(0xA0, '1', 'N', "04")}, Answer::Yes, 1, {negative04}},
        {"negative reset shows its code", {reply(0xA0, '1', 'P', "00"), reply('0', '0', 'N', "04")}, Answer::Yes, 2,
         {kWriteOk, kResetQuestion, negative04}},
        {"no reply: nothing", {}, Answer::Yes, 1, {}},
        {"neither P nor N: nothing", {reply(0xA0, '1', 'X', "00")}, Answer::Yes, 1, {}},
    };
    for (const Case& c : cases) {
        open(Family::Usb);
        ctx.replies = c.replies;
        prompter.answers = {Answer::Ok, c.answer};
        click("WEECommand");
        EXPECT_EQ(ctx.sent.size(), c.frames) << c.what;
        expectBoxes(c.boxes, c.what);
    }
}

// Cells that give no byte refuse the write; a single digit is its value.
TEST_F(EditorFixture, WriteChecksTheCells) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        open(f, /*show*/ true);
        ctx.record = QStringLiteral("kept");
        cell(20)->setText("");
        cell(7)->setText("zz");  // pasted
        click("WEECommand");
        EXPECT_TRUE(ctx.sent.empty()) << where;
        expectBoxes({kParamError}, where);
        EXPECT_EQ(QApplication::focusWidget(), cell(7)) << where;
        EXPECT_EQ(ctx.record, f == Family::Usb ? QString("kept") : QString("kept\r\n")) << where;
        EXPECT_EQ(editor->logText(), f == Family::Usb ? QString() : QString("kept\r\n")) << where;

        cell(7)->setText("A");
        cell(20)->setText("5");
        // A list changed without Setting leaves its cell (byte 6) as it is.
        editor->list(4)->setCurrentIndex(2);
        prompter.clear();
        click("WEECommand");
        ASSERT_EQ(ctx.sent.size(), 1u) << where;
        EXPECT_EQ(ctx.sent[0][8 + 7], 0x0A) << where;
        EXPECT_EQ(ctx.sent[0][8 + 20], 0x05) << where;
        EXPECT_EQ(ctx.sent[0][8 + 6], 0x30) << where;
    }
}

TEST_F(EditorFixture, SettingRefusesBeforeAnyCell) {
    struct Case {
        const char* what;
        int list;
        std::function<void(EepromEditor&)> change;
    };
    const Case cases[] = {
        {"empty Combo1", 0, [](EepromEditor& e) { e.list(0)->setEditText(""); }},
        {"Combo2 under three characters", 1, [](EepromEditor& e) { e.list(1)->setEditText("V2"); }},
        {"Combo2 with a character without a byte", 1,
         [](EepromEditor& e) { e.list(1)->setEditText(QString::fromUtf8("V中0")); }},
        {"Combo32 without a choice", kVoltageList, [](EepromEditor& e) { e.list(kVoltageList)->setCurrentIndex(-1); }},
        {"Combo9 without a choice", 8, [](EepromEditor& e) { e.list(8)->setCurrentIndex(-1); }},
    };
    for (const Case& c : cases) {
        open(Family::Rs232, /*show*/ true);
        c.change(*editor);
        click("ToDoIn");
        EXPECT_EQ(cells(), QString("30").repeated(32)) << c.what;
        expectBoxes({kParamError}, c.what);
        EXPECT_TRUE(editor->list(c.list)->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == editor->list(c.list))
            << c.what;
    }
    // A typed structure letter goes into cell 0; a longer Combo2 gives three.
    open(Family::Usb);
    editor->list(0)->setEditText("Quick");
    editor->list(1)->setEditText("V31x");
    click("ToDoIn");
    EXPECT_EQ(cells().left(8), "51563331");
}

// Typed keys, not set text: "V2" stays "V2" (not the listed "V20") and is
// refused as too short.
TEST_F(EditorFixture, TypedComboTextIsTakenAsTyped) {
    open(Family::Rs232, /*show*/ true);
    QComboBox* combo2 = editor->list(1);
    combo2->setFocus();
    combo2->clearEditText();
    QTest::keyClicks(combo2, "V2");
    EXPECT_EQ(combo2->currentText(), "V2");
    click("ToDoIn");
    EXPECT_EQ(cells(), QString("30").repeated(32));
    expectBoxes({kParamError});
}

TEST_F(EditorFixture, ReadFillsCellsAndLists) {
    const Image image = sampleImage();
    const Bytes full(image.begin(), image.end());
    Bytes withZero = full;
    withZero[0] = 0x00;
    Bytes longer = full;
    longer.insert(longer.end(), {0x11, 0x22, 0x33});
    Bytes badVolts = full;
    badVolts[31] = 0xC9;
    struct Case {
        const char* what;
        std::deque<Reply> replies;
        QString cells;               // expected; the design texts where shorter
        bool listsFollow;            // the lists show the sample (En)
        std::vector<ShownBox> boxes;
    };
    const QString sample = digitsOf(sampleImage());
    const Case cases[] = {
        {"full", {readReply(full)}, sample, true, {kReadOk}},
        {"long: the rest ignored", {readReply(longer)}, sample, true, {kReadOk}},
        {"short: the decoder refuses", {readReply(Bytes(full.begin(), full.begin() + 10))},
         sample.left(20) + QString("30").repeated(22), false, {kBadImage}},
        {"00h in byte 0", {readReply(withZero)}, "00" + sample.mid(2), false, {kBadImage}},
        {"C9h voltage: lists set, then the box", {readReply(badVolts)}, sample.left(62) + "C9", true, {kBadImage}},
        {"negative", {reply(0xA0, '0', 'N', "01")}, QString("30").repeated(32), false,
         {{QStringLiteral("Parameter is not correct"), QStringLiteral("Negative response:01"), Icon::Information,
           Buttons::Ok}}},
        {"no reply", {}, QString("30").repeated(32), false, {}},
    };
    for (const Case& c : cases) {
        for (const Family f : kFamilies) {
            const std::string where = std::string(c.what) + (f == Family::Usb ? " usb" : " rs232");
            open(f);
            ctx.replies = c.replies;
            click("REECommand");
            ASSERT_EQ(ctx.sent.size(), 1u) << where;
            EXPECT_EQ(hexText(ctx.sent[0]), hexText(kReadFrame)) << where;
            EXPECT_EQ(cells(), c.cells) << where;
            const Lang lang = f == Family::Usb ? Lang::Zh : Lang::En;
            EXPECT_EQ(editor->list(0)->currentText(), itemTexts(0, lang).at(c.listsFollow ? 3 : 1)) << where;
            EXPECT_EQ(editor->list(2)->currentText(), itemTexts(2, lang).at(c.listsFollow ? 3 : 6)) << where;
            EXPECT_EQ(editor->list(1)->currentText(), c.listsFollow ? "V30" : "V20") << where;
            expectBoxes(c.boxes, where);
            EXPECT_EQ(editor->logText(), f == Family::Usb ? QString() : ctx.record) << where;
            if (f == Family::Rs232) {
                EXPECT_TRUE(ctx.record.endsWith("\r\n\r\n")) << where;
            }
        }
    }
}

// With no reader the exchange refuses; the first window still closes the
// record and copies it.
TEST_F(EditorFixture, SilentReaderRecordAndLogCopy) {
    open(Family::Rs232);
    ctx.online = false;
    ctx.record = QStringLiteral("SD: 43 31 30 \r\n");
    click("REECommand");
    expectBoxes({{QStringLiteral("Comm. Port Setup First"), QStringLiteral("Caution"), Icon::Exclamation, Buttons::Ok}});
    EXPECT_EQ(ctx.record, "SD: 43 31 30 \r\n\r\n");
    EXPECT_EQ(editor->logText(), ctx.record);
    // A copy longer than 1500 characters empties the log box.
    ctx.record = QString(1499, 'x');
    click("REECommand");
    EXPECT_EQ(editor->logText(), "");
    ctx.record = QString(1498, 'x');
    click("REECommand");
    EXPECT_EQ(editor->logText().size(), 1500);
}

// The image kept from one opening to the next, through either family.
TEST_F(EditorFixture, KeptImageAcrossOpenings) {
    ScriptedContext usb;
    usb.fam = Family::Usb;
    int openings = 0;
    std::function<void(EepromEditor&)> step;
    setModalHook([&](QDialog& d) {
        ++openings;
        step(static_cast<EepromEditor&>(d));
    });
    const QString sample = digitsOf(sampleImage());
    // Read, then Return.
    const Image image = sampleImage();
    ctx.replies = {readReply(Bytes(image.begin(), image.end()))};
    step = [](EepromEditor& e) { clickIn(e, "REECommand"); clickIn(e, "EXITGRM"); };
    openEepromEditor(ctx);
    EXPECT_EQ(eepromState().EepromImageHex, sample);
    // The twin shows it with nothing sent.
    QString shown;
    QStringList lists;
    step = [&](EepromEditor& e) {
        for (int i = 0; i < 32; ++i) shown += e.grid()->text(i);
        for (int i = 0; i < kLists; ++i) lists << e.list(i)->currentText();
        e.grid()->cell(9)->clear();  // Esc in a cell
    };
    prompter.clear();
    openEepromEditor(usb);
    EXPECT_EQ(shown, sample);
    EXPECT_EQ(lists.at(0), QString::fromUtf8("K 外型兼容K-49XX"));
    EXPECT_EQ(lists.at(kVoltageList), "100");
    EXPECT_TRUE(usb.sent.empty());
    EXPECT_TRUE(prompter.boxes.empty());
    // An emptied cell gave 62 characters: the defaults next time.
    EXPECT_EQ(eepromState().EepromImageHex.size(), 62);
    shown.clear();
    lists.clear();
    step = [&](EepromEditor& e) {
        for (int i = 0; i < 32; ++i) shown += e.grid()->text(i);
        for (int i = 0; i < kLists; ++i) lists << e.list(i)->currentText();
    };
    openEepromEditor(ctx);
    EXPECT_EQ(shown, QString("30").repeated(32));
    EXPECT_EQ(lists.at(0), "S Type & S-260");
    // A kept byte below 16 shows two digits; 64 characters that are not all
    // hexadecimal are ignored; a bad image shows the decoder's box.
    const std::pair<QString, QString> kept[] = {
        {sample.left(62) + "05", ""},  // 05h in byte 31 decodes badly
        {sample.left(62) + "x5", ""},
    };
    eepromState().EepromImageHex = kept[0].first;
    shown.clear();
    prompter.clear();
    openEepromEditor(ctx);
    EXPECT_EQ(shown, kept[0].first);
    expectBoxes({kBadImage});
    eepromState().EepromImageHex = kept[1].first;
    shown.clear();
    prompter.clear();
    openEepromEditor(usb);
    EXPECT_EQ(shown, QString("30").repeated(32));
    EXPECT_TRUE(prompter.boxes.empty());
    // The gate: no editor without a connection.
    usb.online = false;
    openEepromEditor(usb);
    EXPECT_EQ(openings, 5);
    expectBoxes({warnBox("请先连接读写器")});
}

TEST_F(EditorFixture, SaveAndLoadPara) {
    const QString sample = digitsOf(sampleImage());
    open(Family::Usb);
    for (int i = 0; i < 32; ++i) editor->grid()->setCellText(i, sample.mid(2 * i, 2));
    const QString saved = folder.filePath("para.TXT");
    // Cancel writes nothing; OK writes 64 digits and CR LF and keeps the image.
    chooser.answers = {QString(), saved};
    click("Command1");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(QFile::exists(saved));
    click("Command1");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sample.toLatin1() + "\r\n");
    EXPECT_EQ(eepromState().EepromImageHex, sample);
    expectBoxes({{"File Name is para.TXT\r\nFull path and file is " + saved, "Save As...", Icon::None, Buttons::Ok}});

    // Load into a fresh window of the other family.
    eepromState().EepromImageHex.clear();
    open(Family::Rs232);
    chooser.answers = {QString(), saved};
    chooser.startDirs.clear();
    click("Command2");  // Cancel
    EXPECT_EQ(cells(), QString("30").repeated(32));
    EXPECT_TRUE(eepromState().ParaFileFolder.isEmpty());
    click("Command2");
    EXPECT_EQ(chooser.startDirs, QStringList({programFolder(), programFolder()}));
    EXPECT_EQ(cells(), sample);
    EXPECT_EQ(editor->list(0)->currentText(), "K Type & K-49XX");
    EXPECT_EQ(editor->fileLabel()->text(), saved);
    EXPECT_EQ(eepromState().ParaFileFolder, folder.path() + "/");
    EXPECT_TRUE(prompter.boxes.empty());

    // Bad files change nothing; the second dialog starts in the first's folder.
    struct Bad {
        const char* what;
        QByteArray content;
        ShownBox box;
    };
    const Bad bad[] = {
        {"62 characters", sample.left(62).toLatin1() + "\r\n", warnBox("文件内容非法")},
        {"a bad pair", sample.left(30).toLatin1() + "G0" + sample.mid(32).toLatin1(), warnBox("文件内容非法")},
        {"empty", "", warnBox("文件内容非法")},
    };
    eepromState().EepromImageHex.clear();
    open(Family::Usb);
    for (const Bad& b : bad) {
        const QString path = folder.filePath(QStringLiteral("bad.TXT"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(b.content);
        out.close();
        prompter.clear();
        chooser.startDirs.clear();
        chooser.answers = {path};
        click("Command2");
        EXPECT_EQ(chooser.startDirs, QStringList({folder.path() + "/"})) << b.what;
        EXPECT_EQ(cells(), QString("30").repeated(32)) << b.what;
        EXPECT_EQ(editor->fileLabel()->text(), "") << b.what;
        EXPECT_EQ(editor->list(0)->currentIndex(), 1) << b.what;
        expectBoxes({b.box}, b.what);
    }
    prompter.clear();
    chooser.answers = {folder.filePath("missing.TXT")};
    click("Command2");
    expectBoxes({{"Error: 2 No such file or directory", "mnuFileSaveAsDialog_Click", Icon::None, Buttons::Ok}});
    EXPECT_EQ(cells(), QString("30").repeated(32));
}

// Save Para refuses a cell without two digits before the dialog.
TEST_F(EditorFixture, SaveParaRefusesAShortImage) {
    open(Family::Rs232, /*show*/ true);
    cell(4)->setText("7");
    cell(12)->clear();
    chooser.answers = {folder.filePath("x.TXT")};
    click("Command1");
    expectBoxes({kParamError});
    EXPECT_EQ(chooser.answers.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), cell(4));
}

// The log tab's Save writes the log trimmed of blanks.
TEST_F(EditorFixture, SaveLog) {
    open(Family::Rs232);
    editor->logBox()->setPlainText("  SD: 43 A0 \r\n  ");
    const QString path = folder.filePath("log.TXT");
    chooser.answers = {path};
    click("SaveSDTDText");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "SD: 43 A0 \r\n");
}

// Esc and Enter in the cells and lists of a shown, active dialog: the cells'
// own rules only; 64 typed digits fill the grid and wrap to cell 0.
TEST_F(EditorFixture, KeysInAShownDialog) {
    EepromEditor& e = open(Family::Rs232, /*show*/ true);
    int clicks = 0;
    for (QPushButton* b : e.findChildren<QPushButton*>())
        QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    cell(0)->setFocus();
    QString typed;
    for (int i = 0; i < 32; ++i) typed += hexByte(uint8_t(0xA0 + i)).toLower();
    for (QChar c : typed) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    EXPECT_EQ(cells(), typed.toUpper());
    EXPECT_EQ(QApplication::focusWidget(), cell(0));
    for (const auto mods : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier},
                            Qt::KeyboardModifiers{Qt::ShiftModifier | Qt::AltModifier}}) {
        cell(3)->setFocus();
        QTest::keyClick(cell(3), Qt::Key_Escape, mods);
        EXPECT_EQ(cell(3)->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), cell(3));
        QTest::keyClick(cell(3), Qt::Key_Return, mods);
        EXPECT_EQ(QApplication::focusWidget(), cell(4));
        QTest::keyClick(cell(4), Qt::Key_Right, mods);
        EXPECT_EQ(QApplication::focusWidget(), cell(5));
        // A dialog that closed leaves no focus: the keys then go to it.
        const auto focused = [&e]() -> QWidget* {
            QWidget* w = QApplication::focusWidget();
            return w ? w : &e;
        };
        e.list(1)->setFocus();
        QTest::keyClick(focused(), Qt::Key_Escape, mods);
        QTest::keyClick(focused(), Qt::Key_Enter, mods);
        if (auto* write = childOf<QPushButton>(e, "WEECommand")) write->setFocus();
        QTest::keyClick(focused(), Qt::Key_Return, mods);
        QTest::keyClick(focused(), Qt::Key_Escape, mods);
    }
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ctx.sent.empty());
    // Moving the mouse over the data frame names it.
    if (auto* frame = childOf(e, "Frame5")) QTest::mouseMove(frame, QPoint(2, 2));
    EXPECT_EQ(e.viewLabel()->text(), QString::fromUtf8("EEPROM数据功能显示区"));
}

// A message box closed by the press of Esc or Enter: the box took the press,
// and the key's release reaches the cell the focus came back to. The cells
// keep their texts and the focus stays. Real boxes, so the focus leaves the
// cells and comes back as it does for the operator.
TEST_F(EditorFixture, KeyThatClosesABoxLeavesTheCells) {
    EepromEditor& e = open(Family::Rs232, /*show*/ true);
    setPrompter(nullptr);
    const Image sample = sampleImage();
    const Bytes image(sample.begin(), sample.end());
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"Setting", [&] { click("ToDoIn"); }},
        {"Read EEROM",
         [&] {
             ctx.replies.push_back(readReply(image));
             click("REECommand");
         }},
    };
    for (const auto& [what, showBox] : boxes) {
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            const std::string where = std::string(what) + (key == Qt::Key_Escape ? " Esc" : " Enter");
            cell(5)->setFocus();
            bool closed = false;
            QTimer::singleShot(0, [key, &closed] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                QTest::keyPress(box->focusWidget() ? box->focusWidget() : box, key);
                closed = !box->isVisible();
            });
            showBox();
            ASSERT_TRUE(closed) << where;
            // The window manager gives the editor back its activation.
            e.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&e)) << where;
            QWidget* back = QApplication::focusWidget();
            ASSERT_TRUE(back && back->parentWidget() == e.grid()) << where;
            const QString before = cells();
            QTest::keyRelease(back, key);
            EXPECT_EQ(cells(), before) << where;
            EXPECT_EQ(QApplication::focusWidget(), back) << where;
        }
    }
    EXPECT_TRUE(e.isVisible());
    setPrompter(&prompter);
}

// The window opens at its design size, 887 x 589 (the second window 830 x
// 589), and every control on both tabs stands whole and apart in it.
TEST_F(EditorFixture, WindowSizeAndLayout) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        EepromEditor& e = open(f, /*show*/ true);
        EXPECT_EQ(e.size(), QSize(f == Family::Usb ? 830 : 887, 589)) << where;
        for (int tab : {0, 1}) {
            e.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            expectControlsWholeAndApart(&e, where + " tab " + std::to_string(tab));
        }
    }
}
