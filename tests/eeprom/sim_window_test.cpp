// The editor of both main windows against the simulated reader: the first
// window over the pseudo-terminal, the second over its own HID socket.
// Setting and Write, Read, the reset and the active image, negative
// replies, short and long reads, the image kept across openings and twins,
// the parameter file, and the first window's record and log copy.
#include "editor_fixture.h"
#include "sim_env.h"

#include "eeprom/eeprom_state.h"
#include "main/family_profile.h"
#include "main/main_window.h"

#include <QFile>

using namespace z60app;
using namespace z60app::eeprom;
using namespace z60test;

namespace {

class EeSimFixture : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        reader = std::make_unique<SimReader>();
    }
    void TearDown() override {
        window.reset();
        resetProgramState();
        reader.reset();
        EditorFixture::TearDown();
    }

    // A connected main window of the family; the kept image stays as it is.
    MainWindow& openWindow(Family family) {
        window.reset();
        const QString kept = eepromState().EepromImageHex;
        resetProgramState();
        eepromState().EepromImageHex = kept;
        window = std::make_unique<MainWindow>(profileFor(family));
        clickIn(window.get(), "IROpencom");
        EXPECT_TRUE(window->connected());
        prompter.clear();
        return *window;
    }
    // Opens the window's editor and runs `steps` on it while it is shown modally.
    void withEditor(const std::function<void(EepromEditor&)>& steps) {
        bool ran = false;
        setModalHook([&](QDialog& d) {
            ran = true;
            steps(static_cast<EepromEditor&>(d));
        });
        clickIn(window.get(), "EECmd");
        setModalHook({});
        EXPECT_TRUE(ran);
    }
    static QString cellsOf(EepromEditor& e) {
        QString s;
        for (int i = 0; i < kImageBytes; ++i) s += e.grid()->text(i);
        return s;
    }
    Image stored() {
        Image im{};
        reader->sim.withModel([&](z60sim::ReaderModel& m) { std::copy_n(m.state.eeprom.stored.begin(), 32, im.begin()); });
        return im;
    }
    Image active() {
        Image im{};
        reader->sim.withModel([&](z60sim::ReaderModel& m) { std::copy_n(m.state.eeprom.active.begin(), 32, im.begin()); });
        return im;
    }
    std::vector<Bytes> commands() { return reader->sim.commandLog(); }

    std::unique_ptr<SimReader> reader;
    std::unique_ptr<MainWindow> window;
};

Bytes body(uint8_t cm, uint8_t pm, Bytes data = {}) {
    Bytes b;
    b.reserve(3 + data.size());
    for (uint8_t x : {uint8_t('C'), cm, pm}) b.push_back(x);
    for (uint8_t x : data) b.push_back(x);
    return b;
}

const ShownBox kWriteOk = infoBox("写EEPROM数据成功", "写EEPROM数据");
const ShownBox kResetQuestion{QString::fromUtf8("修改EEPROM必须复位读卡器才能有效！现在就复位读卡器吗？"),
                              QStringLiteral("信息"), Icon::Question, Buttons::YesNo};
const ShownBox kSettingOk = infoBox("设定EEPROM参数成功\r\n请单击'写EEROM'按钮以写入EEPROM", "设定EEPROM参数");

} // namespace

// The first opening, Setting on the defaults and Write: the exact frame;
// No sends nothing more and leaves the active image.
TEST_F(EeSimFixture, SettingAndWriteOnTheDefaults) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        eepromState().EepromImageHex.clear();
        openWindow(f);
        const Image before = active();
        const size_t sentBefore = commands().size();
        QString shown;
        withEditor([&](EepromEditor& e) {
            shown = cellsOf(e);
            EXPECT_EQ(e.list(kVoltageList)->currentText(), "50");
            clickIn(e, "ToDoIn");
            prompter.answers = {Answer::Ok, Answer::Ok, Answer::No};
            clickIn(e, "WEECommand");
        });
        EXPECT_EQ(shown, QString("30").repeated(32)) << where;
        const QString defaults = "5356323048524C44303331343130303035323030303030303030303030303032";
        EXPECT_EQ(imageText(stored()), defaults) << where;
        const std::vector<Bytes> sent = commands();
        ASSERT_EQ(sent.size(), sentBefore + 1) << where;
        Bytes data{0x00, 0x20};
        const Image image = *parseImageText(defaults);
        data.insert(data.end(), image.begin(), image.end());
        EXPECT_EQ(sent.back(), body(0xA0, '1', data)) << where;
        EXPECT_EQ(active(), before) << where;
        expectBoxes({kSettingOk, kWriteOk, kResetQuestion}, where);
        EXPECT_EQ(eepromState().EepromImageHex, defaults) << where;
    }
}

// Read fills the cells and lists from the reader; a changed list, Setting,
// Write and Yes reset the reader once, which takes up the new image.
TEST_F(EeSimFixture, ReadWriteAndReset) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        openWindow(f);
        const Image start = stored();
        const size_t sentBefore = commands().size();
        QStringList lists;
        QString read;
        withEditor([&](EepromEditor& e) {
            clickIn(e, "REECommand");
            read = cellsOf(e);
            for (int i = 0; i < kLists; ++i) lists << e.list(i)->currentText();
            EXPECT_TRUE(e.paramsValid());
            e.list(5)->setCurrentIndex(3);  // Combo6: shutter F
            clickIn(e, "ToDoIn");
            prompter.clear();
            prompter.answers = {Answer::Ok, Answer::Yes};
            clickIn(e, "WEECommand");
        });
        EXPECT_EQ(read, imageText(start)) << where;
        const Lang lang = f == Family::Usb ? Lang::Zh : Lang::En;
        Choices decoded;
        decoded.index = defaultChoices();
        ASSERT_EQ(decode(start, decoded, lang), Decoded::Ok);
        for (int i = 2; i < kLists; ++i)
            EXPECT_EQ(lists.at(i), itemTexts(i, lang).value(decoded.index[size_t(i)])) << where << " list " << i;
        EXPECT_EQ(lists.at(0), decoded.text0) << where;
        EXPECT_EQ(lists.at(1), decoded.text1) << where;

        Image changed = start;
        changed[7] = 'F';
        EXPECT_EQ(stored(), changed) << where;
        EXPECT_EQ(active(), changed) << where;
        // Read, write and exactly one reset.
        const std::vector<Bytes> sent = commands();
        ASSERT_EQ(sent.size(), sentBefore + 3) << where;
        EXPECT_EQ(sent.back(), body('0', '0', {'3', '2', '4', '0', '0', '0', '0', '0'})) << where;
        EXPECT_EQ(sent[sent.size() - 2][1], 0xA0) << where;
        expectBoxes({kWriteOk, kResetQuestion}, where);
        // Back to the start image for the other family.
        reader->sim.withModel([&](z60sim::ReaderModel& m) { std::copy(start.begin(), start.end(), m.state.eeprom.stored.begin()); });
    }
}

TEST_F(EeSimFixture, NegativeWriteAndReadLengths) {
    for (const Family f : kFamilies) {
        const std::string where = f == Family::Usb ? "usb" : "rs232";
        eepromState().EepromImageHex.clear();
        openWindow(f);
        const Image image = stored();
        const QString digits = imageText(image);
        withEditor([&](EepromEditor& e) {
            // A negative write: its text and no question.
            reader->sim.control("negative 04");
            clickIn(e, "WEECommand");
            expectBoxes({{"Command data error", "Negative response:04", Icon::Information, Buttons::Ok}}, where);
            // A short read fills the cells it covers and fails in the decoder.
            prompter.clear();
            reader->sim.control("eeprom short 10");
            clickIn(e, "REECommand");
            EXPECT_EQ(cellsOf(e), digits.left(20) + QString("30").repeated(22)) << where;
            expectBoxes({warnBox("读数据错误：请检查数据是否合法")}, where);
            EXPECT_FALSE(e.paramsValid()) << where;
            // A long one fills the 32 cells and ignores the rest.
            prompter.clear();
            reader->sim.control("eeprom long 20");
            clickIn(e, "REECommand");
            EXPECT_EQ(cellsOf(e), digits) << where;
            expectBoxes({infoBox("读数据成功", "读数据")}, where);
        });
        EXPECT_EQ(stored(), image) << where;
    }
}

// The image read is kept across closing and shown by the twin window
// without a command; an emptied cell gives the defaults next time.
TEST_F(EeSimFixture, ImageKeptAcrossOpeningsAndTwins) {
    openWindow(Family::Rs232);
    withEditor([&](EepromEditor& e) {
        clickIn(e, "REECommand");
        clickIn(e, "EXITGRM");
    });
    const QString digits = imageText(stored());
    EXPECT_EQ(eepromState().EepromImageHex, digits);
    openWindow(Family::Usb);
    const size_t sent = commands().size();
    QString shown;
    QString structure;
    withEditor([&](EepromEditor& e) {
        shown = cellsOf(e);
        structure = e.list(0)->currentText();
        e.grid()->cell(4)->clear();
        clickIn(e, "EXITGRM");
    });
    EXPECT_EQ(shown, digits);
    EXPECT_EQ(structure, QString::fromUtf8("M 外型兼容M-V2XF"));
    EXPECT_EQ(commands().size(), sent);
    EXPECT_EQ(eepromState().EepromImageHex.size(), 62);
    openWindow(Family::Rs232);
    withEditor([&](EepromEditor& e) {
        shown = cellsOf(e);
        structure = e.list(0)->currentText();
    });
    EXPECT_EQ(shown, QString("30").repeated(32));
    EXPECT_EQ(structure, "S Type & S-260");
}

// Save Para of an image read, Load Para into the twin: the same cells and
// lists; Cancel changes nothing; the second Open starts in the first's folder.
TEST_F(EeSimFixture, ParameterFileRoundTrip) {
    const QString path = folder.filePath("reader.TXT");
    openWindow(Family::Usb);
    withEditor([&](EepromEditor& e) {
        clickIn(e, "REECommand");
        chooser.answers = {path};
        clickIn(e, "Command1");
        e.grid()->cell(0)->clear();
        clickIn(e, "EXITGRM");
    });
    const QString digits = imageText(stored());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), digits.toLatin1() + "\r\n");
    openWindow(Family::Rs232);
    chooser.startDirs.clear();
    withEditor([&](EepromEditor& e) {
        chooser.answers = {QString()};
        clickIn(e, "Command2");
        EXPECT_EQ(cellsOf(e), QString("30").repeated(32));
        EXPECT_EQ(e.fileLabel()->text(), "");
        chooser.answers = {path};
        clickIn(e, "Command2");
        EXPECT_EQ(cellsOf(e), digits);
        EXPECT_EQ(e.list(0)->currentText(), "M Type & M-V2XF");
        EXPECT_EQ(e.fileLabel()->text(), path);
        chooser.answers = {path};
        clickIn(e, "Command2");
    });
    EXPECT_EQ(chooser.startDirs, QStringList({programFolder(), programFolder(), folder.path() + "/"}));
}

// The first window with a silent reader and with no reader: the record
// still ends in CR LF, copied into the log tab.
TEST_F(EeSimFixture, FirstWindowRecordAndLogCopy) {
    openWindow(Family::Rs232);
    QString log;
    QString afterRead;
    QString record;
    QString silent;
    withEditor([&](EepromEditor& e) {
        clickIn(e, "REECommand");
        afterRead = e.logText();
        record = window->recordText();
        // A reader that does not answer: the exchange's empty reply line,
        // then CR LF; no box and no cell changes.
        const QString cells = cellsOf(e);
        prompter.clear();
        reader->sim.armFault(z60sim::Fault::Silence);
        clickIn(e, "REECommand");
        silent = e.logText();
        EXPECT_EQ(cellsOf(e), cells);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(silent, window->recordText());
        appState().IsConnected = 0;
        prompter.clear();
        clickIn(e, "REECommand");
        log = e.logText();
    });
    EXPECT_EQ(afterRead, record);
    EXPECT_TRUE(afterRead.contains("SD: 43 A0 30 00 20 \r\nRD: 50 A0 30 ")) << afterRead.toStdString();
    EXPECT_TRUE(afterRead.endsWith(QString(60, '=') + "\r\n\r\n"));
    EXPECT_EQ(silent, afterRead + "SD: 43 A0 30 00 20 \r\nRD: \r\n" + QString(60, '=') + "\r\n\r\n");
    expectBoxes({{"Comm. Port Setup First", "Caution", Icon::Exclamation, Buttons::Ok}});
    EXPECT_EQ(log, silent + "\r\n");
    EXPECT_EQ(window->recordText(), log);
}
