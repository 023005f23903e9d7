// ExecuteCommand through the driver library against the simulator, and the
// library binding itself.
#include "exchange/exchange.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "main/program_variables.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace z60app;

namespace {

// Sink for the exchange record. `usbConnectionLost` appends a marker, so a test can see that the
// news of a lost reader arrives after the record text.
struct RecordText : RecordSink {
    QString text;
    int lost = 0;
    void appendRecord(const QString& t) override { text += t; }
    void usbConnectionLost() override {
        ++lost;
        text += QStringLiteral("<lost>");
    }
};

const std::string kLibraryDevice = "sim-hid-0";

// The shape of the override cursor, or -1 when none is set.
int overrideShape() {
    // Reads the application-wide override cursor; -1 means none is set, so a leftover wait cursor
    // would show up.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

// Separator of 60 '=' and CR LF that ends every record, whether the exchange succeeded or failed.
const QString kEquals = QString(60, QLatin1Char('=')) + QStringLiteral("\r\n");

class ExecuteCommandTest : public ::testing::Test {
protected:
    // Each test starts with the card position set to None and a serial handle opened through the
    // library. `IsConnected` -1 is the connected value; the gate test uses 0 for closed.
    void SetUp() override {
        resetProgramVariables();
        reader.sim.withModel([](z60sim::ReaderModel& m) { m.state.position = z60sim::CardPosition::None; });
        AppState& st = appState();
        st.SerialHandle = lib::ORVZ60ROpenWithBaut(QStringLiteral("COM1"), 115200);
        ASSERT_GT(st.SerialHandle, 0);
        st.IsConnected = -1;
    }
    // Closes only handles still above zero, because tests that drop USB have already set its
    // handle to 0.
    void TearDown() override {
        AppState& st = appState();
        if (st.SerialHandle > 0) lib::ORVZ60RClose(st.SerialHandle);
        if (st.UsbHandle > 0) lib::ORVZ60UClose(st.UsbHandle);
        resetProgramVariables();
    }
    z60test::SimReader reader;
    z60test::FakePrompter prompter;
    RecordText record;
};

} // namespace

// The record shows the sent bytes from 'C' on, then the reply body, in hex with a trailing space
// each, then the separator. The six-byte body gives length 8.
TEST_F(ExecuteCommandTest, PositiveReplyAndItsRecord) {
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(ExecuteCommand(image, reply, &record), 0);
    EXPECT_EQ(reply.body, (std::vector<uint8_t>{'P', '1', '1', '0', '0', 0x00}));
    EXPECT_EQ(reply.len(), 8);
    EXPECT_EQ(record.text, QStringLiteral("SD: 43 31 31 \r\nRD: 50 31 31 30 30 00 \r\n") + kEquals);
    EXPECT_TRUE(prompter.boxes.empty());
}

// The two images differ only in byte 2, the low length byte, yet the reader receives the same six
// bytes for both. The length field has no effect on what is sent.
TEST_F(ExecuteCommandTest, TheLengthByteOfTheImageIsNotRead) {
    std::vector<uint8_t> good = buildFrameImage('z', '1', {'A', 'B', 'C'});
    std::vector<uint8_t> wrong = good;
    wrong[2] = 0x33;
    Reply r1, r2;
    reader.sim.clearCommandLog();
    ExecuteCommand(good, r1, &record);
    ExecuteCommand(wrong, r2, &record);
    const auto log = reader.sim.commandLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (std::vector<uint8_t>{'C', 'z', '1', 'A', 'B', 'C'}));
    EXPECT_EQ(log[1], log[0]);
    EXPECT_EQ(r1.body, r2.body);
    EXPECT_TRUE(record.text.startsWith(QStringLiteral("SD: 43 7A 31 41 42 43 \r\n")));
}

// A negative reply still counts as a completed exchange (0), with its code in bytes 3 and 4.
TEST_F(ExecuteCommandTest, NegativeAndFailedExchanges) {
    reader.sim.armNegative("10");
    std::vector<uint8_t> image = buildFrameImage('3', '0');
    Reply reply;
    EXPECT_EQ(ExecuteCommand(image, reply, &record), 0);
    EXPECT_TRUE(reply.negative());
    EXPECT_EQ(reply.at(3), '1');
    EXPECT_EQ(reply.at(4), '0');

    record.text.clear();
    reader.sim.armFault(z60sim::Fault::Nak);
    Reply failed;
    failed.body = {1, 2, 3};
    // After a refused command the body is emptied (length 2 = 0 + 2), and the record still gets an
    // empty RD line and the separator. No box is shown in either case.
    EXPECT_EQ(ExecuteCommand(image, failed, &record), -1);
    EXPECT_EQ(failed.len(), 2);
    EXPECT_EQ(record.text, QStringLiteral("SD: 43 33 30 \r\nRD: \r\n") + kEquals);
    EXPECT_TRUE(prompter.boxes.empty());
}

// Two closed states: the flag cleared while the serial handle is open, and the flag set with both
// handles 0. Either way the gate shows the box, returns -1 and leaves the reply and record
// untouched.
TEST_F(ExecuteCommandTest, GateLeavesReplyAndRecordAlone) {
    const struct {
        int16_t connected;
        int32_t usb, serial;
    } closedStates[] = {{0, 0, 1}, {-1, 0, 0}};
    const int32_t serial = appState().SerialHandle;
    for (const auto& c : closedStates) {
        prompter.clear();
        appState().IsConnected = c.connected;
        appState().UsbHandle = c.usb;
        appState().SerialHandle = c.serial == 1 ? serial : 0;
        std::vector<uint8_t> image = buildFrameImage('1', '1');
        Reply reply;
        reply.body = {9, 9};
        EXPECT_EQ(ExecuteCommand(image, reply, &record), -1);
        EXPECT_EQ(reply.body, (std::vector<uint8_t>{9, 9}));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, QStringLiteral("Comm. Port Setup First"));
        EXPECT_EQ(prompter.last().title, QStringLiteral("Caution"));
        EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
    }
    EXPECT_TRUE(record.text.isEmpty());
    // Puts the real handle back so `TearDown` closes it.
    appState().SerialHandle = serial;
}

// With both handles open the command goes over USB only; the serial receive buffer stays empty.
TEST_F(ExecuteCommandTest, BothHandlesOpenGoesToUsb) {
    appState().UsbHandle = lib::ORVZ60UOpen();
    ASSERT_GT(appState().UsbHandle, 0);
    reader.sim.clearSerialRx();
    reader.sim.clearHidRx();
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(ExecuteCommand(image, reply, &record), 0);
    EXPECT_TRUE(reply.positive());
    EXPECT_TRUE(reader.sim.serialRx().empty());
    EXPECT_FALSE(reader.sim.hidRx("sim-hid-0").empty());
}

// When the library gives the device up, the handle and `UsbPortOpened` become 0, the lost marker
// follows the record, and the old handle is refused with -105. A line error keeps USB open. The
// serial port keeps `IsConnected` at -1.
TEST_F(ExecuteCommandTest, FailedUsbExchangeDropsTheConnectionOnlyWhenTheReaderIsGone) {
    AppState& st = appState();
    const struct {
        const char* name;
        z60sim::Fault fault;
        bool gone;
    } cases[] = {
        {"vanishes", z60sim::Fault::HidVanish, true},
        {"bad report marker", z60sim::Fault::HidBadMarker, true},  // the library gives the device up
        {"reply neither P nor N", z60sim::Fault::NonPN, false},    // a line error: still served
    };
    for (const auto& c : cases) {
        // Reopens USB after a case that dropped it. -1 in `UsbPortOpened` marks the port as
        // opened.
        if (st.UsbHandle == 0) {
            st.UsbHandle = lib::ORVZ60UOpen();
            st.UsbPortOpened = -1;
        }
        ASSERT_GT(st.UsbHandle, 0) << c.name;
        const int32_t handle = st.UsbHandle;
        record.text.clear();
        record.lost = 0;
        reader.sim.armFault(c.fault);
        std::vector<uint8_t> image = buildFrameImage('1', '1');
        Reply reply;
        EXPECT_EQ(ExecuteCommand(image, reply, &record), -1) << c.name;
        // The record first, then the news.
        EXPECT_EQ(record.text, QStringLiteral("SD: 43 31 31 \r\nRD: \r\n") + kEquals +
                                   (c.gone ? QStringLiteral("<lost>") : QString()))
            << c.name;
        EXPECT_EQ(st.UsbHandle, c.gone ? 0 : handle) << c.name;
        EXPECT_EQ(st.UsbPortOpened, c.gone ? 0 : -1) << c.name;
        EXPECT_EQ(st.IsConnected, -1) << c.name;  // the serial port stays open and connected
        if (c.gone) {
            EXPECT_EQ(lib::ORVZ60UClose(handle), -105) << c.name;  // a handle no longer served
        }

        // The next command goes to the serial port when USB was dropped, else still to USB.
        reader.sim.clearSerialRx();
        reader.sim.clearHidRx();
        EXPECT_EQ(ExecuteCommand(image, reply, &record), 0) << c.name;
        EXPECT_EQ(reader.sim.serialRx().empty(), !c.gone) << c.name;
        EXPECT_EQ(reader.sim.hidRx(kLibraryDevice).empty(), c.gone) << c.name;
    }
    EXPECT_TRUE(prompter.boxes.empty());

    // Without a serial handle the connection flag goes too, and the gate
    // answers the next command.
    lib::ORVZ60RClose(st.SerialHandle);
    // With no serial handle and the HID device absent, a failed exchange clears both the USB
    // handle and `IsConnected`. The next command is then refused by the gate with its box.
    st.SerialHandle = 0;
    reader.sim.setHidPresent(kLibraryDevice, false);
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    EXPECT_EQ(ExecuteCommand(image, reply, &record), -1);
    EXPECT_EQ(st.UsbHandle, 0);
    EXPECT_EQ(st.IsConnected, 0);
    EXPECT_EQ(ExecuteCommand(image, reply, &record), -1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, QStringLiteral("Comm. Port Setup First"));
    // Makes the device present again for later tests.
    reader.sim.setHidPresent(kLibraryDevice, true);
}

// The watcher polls the command log every 10 ms for up to 300 rounds (about 3 s). With the 400 ms
// delay the cursor is read while `ExecuteCommand` is still waiting, and it must be gone once the
// call returns.
TEST_F(ExecuteCommandTest, WaitCursorWhileTheLibraryWaits) {
    // The cursor is read on another thread once the reader has the command:
    // the simulator holds the reply back while the exchange waits for it.
    reader.sim.setSlowMs(400);
    for (const bool usb : {false, true}) {
        if (usb) appState().UsbHandle = lib::ORVZ60UOpen();
        reader.sim.clearCommandLog();
        reader.sim.armFault(z60sim::Fault::SlowReply);
        // -2 is neither a cursor shape nor the -1 for no cursor, so a watcher that never stored a
        // value fails the check.
        std::atomic<int> during{-2};
        std::thread watcher([&] {
            for (int i = 0; i < 300 && reader.sim.commandLog().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            during = overrideShape();
        });
        std::vector<uint8_t> image = buildFrameImage('1', '1');
        Reply reply;
        EXPECT_EQ(ExecuteCommand(image, reply, &record), 0) << usb;
        watcher.join();
        EXPECT_EQ(during.load(), int(Qt::WaitCursor)) << usb;
        EXPECT_EQ(overrideShape(), -1) << usb;
    }
    // Failed exchanges leave none behind either: a refused command on the
    // serial port, a reader gone on USB.
    reader.sim.armFault(z60sim::Fault::HidVanish);
    std::vector<uint8_t> image = buildFrameImage('1', '1');
    Reply reply;
    // Both failures, a reader gone on USB and a refused command on serial, must restore the cursor
    // before returning -1.
    EXPECT_EQ(ExecuteCommand(image, reply, &record), -1);
    EXPECT_EQ(overrideShape(), -1);
    reader.sim.armFault(z60sim::Fault::Nak);
    EXPECT_EQ(ExecuteCommand(image, reply, &record), -1);
    EXPECT_EQ(overrideShape(), -1);
}

// A five-byte image, header plus 'C' and one command byte, throws `DataError` before anything is
// written to the record.
TEST_F(ExecuteCommandTest, ShortImageIsADataError) {
    std::vector<uint8_t> image = {0xF2, 0x00, 0x03, 'C', '1'};
    Reply reply;
    EXPECT_THROW(ExecuteCommand(image, reply, &record), DataError);
    EXPECT_TRUE(record.text.isEmpty());
}

// After unloading, the library directory points at an empty folder. Each of the three calls shows
// its own Critical box naming the library file and returns its failure value (0 or -1) instead of
// crashing.
TEST(LibraryBinding, MissingLibraryOrFunctionIsAMessageNotACrash) {
    z60test::FakePrompter prompter;
    const QByteArray savedDir = qgetenv("Z60_LIB_DIR");
    QTemporaryDir empty;
    lib::unloadLibrary();
    qputenv("Z60_LIB_DIR", empty.path().toLocal8Bit());

    EXPECT_EQ(lib::ORVZ60UOpen(), 0);
    EXPECT_EQ(lib::ORVZ60RClose(3), -1);
    uint8_t rt = 0, s1 = 0, s0 = 0, data[1025];
    int32_t len = 0;
    EXPECT_EQ(lib::RS232_ExeCommand(1, '1', '1', 0, nullptr, &rt, &s1, &s0, &len, data), -1);
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(prompter.last().icon, Icon::Critical);
    EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("libORV_Z60N.so")));

    // A library without the functions: every missing name is reported.
    const QString stand = empty.filePath(QStringLiteral("libORV_Z60N.so"));
    // Copies a shared library that loads but exports none of the reader functions under the
    // expected file name. If none of the paths exist, the part that reports a missing function is
    // skipped.
    bool copied = false;
    for (const char* candidate : {"/lib/x86_64-linux-gnu/libdl.so.2", "/usr/lib/x86_64-linux-gnu/libdl.so.2",
                                  "/lib/aarch64-linux-gnu/libdl.so.2", "/usr/lib/aarch64-linux-gnu/libdl.so.2"})
        if (QFile::copy(QString::fromLatin1(candidate), stand)) {
            copied = true;
            break;
        }
    if (copied) {
        prompter.clear();
        EXPECT_EQ(lib::CancelCommand(1), -1);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().icon, Icon::Critical);
        EXPECT_TRUE(prompter.last().text.contains(QStringLiteral("CancelCommand")));
    }

    // Unloads again and restores the variable so later tests load the library from its usual
    // place.
    lib::unloadLibrary();
    if (savedDir.isNull()) qunsetenv("Z60_LIB_DIR");
    else qputenv("Z60_LIB_DIR", savedDir);
}
