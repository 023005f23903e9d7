// Open, Close and AUTO on RS232MainForm against the simulator over a
// pseudo-terminal; every other COMn is a silent port.
#include "main_fixture.h"

#include "main/connection.h"

#include <QTest>

using namespace z60test;
using z60app::appState;

namespace {

int countLines(const QString& text, const QString& prefix) {
    int n = 0;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(prefix)) ++n;
    return n;
}

const QString kEquals(60, QLatin1Char('='));

} // namespace

TEST(BaudFromText, TakesTheLeadingNumberRounded) {
    const struct {
        const char* text;
        int32_t baud;
    } cases[] = {{"115200", 115200}, {" 9600 ", 9600}, {"38400bps", 38400}, {"19200.5", 19200},
                 {"19201.5", 19202}, {"abc", 0},        {"", 0},              {"-9600", -9600},
                 {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(z60app::baudFromText(QString::fromUtf8(c.text)), c.baud) << c.text;
}

TEST_F(MainFixture, OpenProbesTheReaderAndCloseEndsTheConnection) {
    SimReader reader;
    open();
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_EQ(labelColour(), kBlue);
    auto& s = appState();
    EXPECT_EQ(s.IsConnected, -1);
    EXPECT_EQ(s.SerialPortOpened, -1);
    EXPECT_GT(s.SerialHandle, 0);
    // The probe's record: status command C 1 1 and a positive reply.
    const QStringList lines = record().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "SD: 43 31 31 ");
    EXPECT_TRUE(lines[1].startsWith("RD: 50 31 31 ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], kEquals);
    EXPECT_TRUE(prompter.boxes.empty());

    // A second Open is refused and changes nothing.
    const int32_t handle = s.SerialHandle;
    press("IROpencom");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "have been opened");
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
    EXPECT_EQ(z60app::MsgResult(), int(z60app::Answer::Ok));
    EXPECT_EQ(s.SerialHandle, handle);
    EXPECT_EQ(labelText(), "Open Seccess");

    press("IRCLOSECOM");
    EXPECT_EQ(labelText(), "have been closed");
    EXPECT_EQ(labelColour(), kBlue);  // the colour stays
    EXPECT_EQ(s.IsConnected, 0);
    EXPECT_EQ(s.SerialHandle, 0);
    EXPECT_EQ(s.SerialPortOpened, 0);
    uint8_t reType = 0, st1 = 0, st0 = 0, buf[1025] = {};
    int32_t recLen = 0;
    EXPECT_EQ(z60app::lib::RS232_ExeCommand(handle, '1', '1', 0, nullptr, &reType, &st1, &st0, &recLen, buf), -1);

    // Close with nothing open: the label stays, IsConnected stays 0.
    press("IRCLOSECOM");
    EXPECT_EQ(labelText(), "have been closed");
    EXPECT_EQ(s.IsConnected, 0);
}

TEST_F(MainFixture, OpenFailuresShowTheirLabels) {
    SimReader reader;
    open();
    const struct {
        const char* port;
        const char* baud;
        const char* label;
    } cases[] = {
        {"COM1", "4800", "Open Fail"},  // not one of the five rates
        {"COM1", "abc", "Open Fail"},
        {"COM12", "115200", "Open Fail"},  // passed as typed; no such device
        {"COM2", "115200", "打开失败"},     // opens, but nobody answers
    };
    for (const auto& c : cases) {
        setPort(QString::fromUtf8(c.port), QString::fromUtf8(c.baud));
        press("IROpencom");
        EXPECT_EQ(labelText(), QString::fromUtf8(c.label)) << c.port << " " << c.baud;
        EXPECT_EQ(labelColour(), kRed);
        EXPECT_EQ(appState().IsConnected, 0);
        EXPECT_EQ(appState().SerialHandle, 0);
        EXPECT_EQ(appState().SerialPortOpened, 0);
    }
    // The unanswered probe is recorded with an empty RD line.
    EXPECT_EQ(record(), "SD: 43 31 31 \r\nRD: \r\n" + kEquals + "\r\n");
    EXPECT_TRUE(prompter.boxes.empty());
    // The port closed again: a normal Open on the reader works at once.
    setPort("COM1", "115200");
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
}

// Typed keys, not set text: the beginning of a listed port or rate is
// opened as typed, never completed to the item it starts.
TEST_F(MainFixture, TypedPortAndRateAreOpenedAsTyped) {
    SimReader reader;
    open();
    ASSERT_TRUE(showActive(*window));
    const struct {
        const char* port;
        const char* baud;
    } cases[] = {{"COM", "115200"}, {"COM1", "1152"}};
    for (const auto& c : cases) {
        for (const auto& [list, text] : {std::pair{"PortCombo", c.port}, std::pair{"Combo1", c.baud}}) {
            auto* box = child<QComboBox>(list);
            box->setFocus();
            box->clearEditText();
            QTest::keyClicks(box, QString::fromLatin1(text));
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(box->currentText(), QString::fromLatin1(text));
        }
        press("IROpencom");
        EXPECT_EQ(labelText(), "Open Fail") << c.port << " " << c.baud;
        EXPECT_EQ(appState().IsConnected, 0);
    }
}

TEST_F(MainFixture, NegativeAnswerToTheProbeStillConfirmsThePort) {
    SimReader reader;
    reader.sim.armNegative("10");
    open();
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_EQ(appState().SerialPortOpened, -1);
    EXPECT_TRUE(record().contains("RD: 4E 31 31 31 30 "));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainFixture, AutoFindsTheReaderOnCom3At38400) {
    z60sim::SimOptions opts;
    opts.baud = 38400;
    SimReader reader(opts, 3);
    open();
    press("Command8");
    EXPECT_EQ(child<QComboBox>("PortCombo")->currentText(), "COM3");
    EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "38400");
    EXPECT_EQ(labelText(), "Open Success");
    EXPECT_EQ(labelColour(), kBlue);
    auto& s = appState();
    EXPECT_EQ(s.IsConnected, -1);
    EXPECT_EQ(s.SerialPortOpened, -1);
    EXPECT_GT(s.SerialHandle, 0);
    // COM1 and COM2 at all five rates, COM3 at 115200 and 57600, then 38400.
    const QString rec = record();
    EXPECT_EQ(countLines(rec, "SD: 43 31 31 "), 13);
    EXPECT_EQ(countLines(rec, "RD: 50 "), 1);
    EXPECT_EQ(rec.count(QStringLiteral("RD: \r\n")), 12);
    EXPECT_TRUE(rec.endsWith(kEquals + "\r\n"));

    // The found connection carries commands.
    bool positive = false;
    EXPECT_EQ(window->run('1', '1', {}, [&](const z60app::Reply&) { positive = true; }), 0);
    EXPECT_TRUE(positive);

    // AUTO again while the serial side is open.
    press("Command8");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "have been Opened");
    EXPECT_EQ(prompter.last().title, "Caution");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
}

TEST_F(MainFixture, AutoWithoutAReaderFailsAndLeavesNoHandle) {
    PortEnv env;
    for (int n = 1; n <= 9; ++n) env.setPort(n, "/nonexistent/z60-port-" + std::to_string(n));
    open();
    press("Command8");
    EXPECT_EQ(labelText(), "Open Fail");
    EXPECT_EQ(labelColour(), kRed);
    EXPECT_EQ(appState().SerialHandle, 0);
    EXPECT_EQ(appState().IsConnected, 0);
    EXPECT_EQ(record(), "");
    // With "USB" selected AUTO is hidden and does nothing.
    press("InterfaceOption1");
    child<QLabel>("CommPortLabel")->clear();
    child<QPushButton>("Command8")->click();
    EXPECT_EQ(labelText(), "");
}

TEST_F(MainFixture, UsbAndSerialConnectionsLiveSideBySide) {
    SimReader reader;
    open();
    press("InterfaceOption1");
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_EQ(labelColour(), kBlue);
    auto& s = appState();
    EXPECT_GT(s.UsbHandle, 0);
    EXPECT_EQ(s.UsbPortOpened, -1);
    EXPECT_EQ(s.IsConnected, -1);

    // While USB is open, the probe of a serial Open goes to the port being
    // probed: the silent COM2 is not confirmed.
    press("InterfaceOption2");
    setPort("COM2", "115200");
    press("IROpencom");
    EXPECT_EQ(labelText(), "打开失败");
    EXPECT_EQ(s.SerialHandle, 0);
    EXPECT_GT(s.UsbHandle, 0);
    EXPECT_EQ(s.IsConnected, 0);

    // COM1 answers: both open.
    setPort("COM1", "115200");
    reader.sim.clearSerialRx();
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_GT(s.SerialHandle, 0);
    EXPECT_FALSE(reader.sim.serialRx().empty());

    // Closing the serial side refuses commands although USB is still open.
    press("IRCLOSECOM");
    EXPECT_EQ(s.IsConnected, 0);
    EXPECT_GT(s.UsbHandle, 0);
    prompter.clear();
    EXPECT_EQ(window->run('1', '1', {}, nullptr), -1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");

    press("InterfaceOption1");
    prompter.clear();
    press("IROpencom");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "have been opened");
    press("IRCLOSECOM");
    EXPECT_EQ(labelText(), "have been closed");
    EXPECT_EQ(s.UsbHandle, 0);
    EXPECT_EQ(s.UsbPortOpened, 0);
}

TEST_F(MainFixture, UsbReaderThatWentAwayIsNoticedAndOpenWorksAgain) {
    const std::string device = "sim-hid-0";  // the library's reader
    SimReader reader;
    open();
    press("InterfaceOption1");
    press("IROpencom");
    ASSERT_EQ(labelText(), "Open Seccess");
    auto& s = appState();

    // A failure that leaves the reader served changes nothing.
    reader.sim.armFault(z60sim::Fault::NonPN);
    EXPECT_EQ(window->run('1', '1', {}, nullptr), -1);
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_GT(s.UsbHandle, 0);
    EXPECT_EQ(window->run('1', '1', {}, nullptr), 0);

    // The reader goes away: the failed command tells the window.
    reader.sim.setHidPresent(device, false);
    EXPECT_EQ(window->run('1', '1', {}, nullptr), -1);
    EXPECT_EQ(labelText(), "Open Fail");
    EXPECT_EQ(labelColour(), kRed);
    EXPECT_EQ(s.UsbHandle, 0);
    EXPECT_EQ(s.UsbPortOpened, 0);
    EXPECT_EQ(s.IsConnected, 0);
    EXPECT_TRUE(record().endsWith("SD: 43 31 31 \r\nRD: \r\n" + kEquals + "\r\n\r\n"));
    EXPECT_TRUE(prompter.boxes.empty());
    // Later commands are refused openly.
    EXPECT_EQ(window->run('1', '1', {}, nullptr), -1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");

    // "Open" tries again instead of answering "have been opened".
    prompter.clear();
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Fail");
    EXPECT_TRUE(prompter.boxes.empty());
    reader.sim.setHidPresent(device, true);
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Seccess");
    EXPECT_EQ(labelColour(), kBlue);
    EXPECT_EQ(s.UsbPortOpened, -1);
    EXPECT_EQ(s.IsConnected, -1);
    bool positive = false;
    EXPECT_EQ(window->run('1', '1', {}, [&](const z60app::Reply&) { positive = true; }), 0);
    EXPECT_TRUE(positive);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainFixture, UsbOpenWithoutAReaderFails) {
    PortEnv env;   // the HID socket does not exist
    open();
    press("InterfaceOption1");
    press("IROpencom");
    EXPECT_EQ(labelText(), "Open Fail");
    EXPECT_EQ(labelColour(), kRed);
    EXPECT_EQ(appState().UsbHandle <= 0, true);
    EXPECT_EQ(appState().UsbPortOpened, 0);
    EXPECT_EQ(appState().IsConnected, 0);
}

TEST_F(MainFixture, AutoWithoutTheLibraryStopsAfterOneMessage) {
    PortEnv env;
    const QByteArray savedDir = qgetenv("Z60_LIB_DIR");
    QTemporaryDir empty;
    z60app::lib::unloadLibrary();
    qputenv("Z60_LIB_DIR", empty.path().toLocal8Bit());
    open();
    press("Command8");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Critical);
    EXPECT_TRUE(prompter.last().text.contains("libORV_Z60N.so"));
    EXPECT_EQ(labelText(), "Open Fail");
    EXPECT_EQ(labelColour(), kRed);
    EXPECT_EQ(appState().SerialHandle, 0);
    EXPECT_EQ(appState().IsConnected, 0);
    z60app::lib::unloadLibrary();
    if (savedDir.isNull()) qunsetenv("Z60_LIB_DIR");
    else qputenv("Z60_LIB_DIR", savedDir);
    EXPECT_TRUE(z60app::lib::lastCallBound());
}
