// USBMainForm: connect and disconnect through the program's own HID
// transport, the refusal while a failed read's result is kept, and the
// trace list's clear and save buttons.
#include "main_fixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

using namespace z60test;
using z60app::appState;
using z60app::Family;

namespace {
// Reads the reader status label through textIn; only the USB window has a widget named
// ReaderLabel.
QString readerLabel(z60app::MainWindow& w) { return textIn(w, "ReaderLabel"); }
} // namespace

// With a simulated reader present, each connect runs discovery again, and both times the found
// flag reads -1, the open result is positive and the trace list gains lines. The serial
// IsConnected flag stays 0, and closing zeroes both HID values without a message box.
TEST_F(MainFixture, UsbConnectTwiceFindsTheReaderAfresh) {
    SimReader reader;
    auto& w = open(Family::Usb);
    auto* list = child<QListWidget>("lstResults");
    for (int i = 0; i < 2; ++i) {
        // Cleared first, so a nonzero count proves that this pass wrote its own trace rather than
        // showing the first pass's.
        list->clear();
        press("IROpencom");
        EXPECT_EQ(readerLabel(w), "ORV-Z60连接成功");
        EXPECT_EQ(appState().HidDeviceFound, -1);
        EXPECT_GT(appState().HidOpenResult, 0);
        EXPECT_GT(list->count(), 0);  // the discovery's trace
    }
    EXPECT_EQ(appState().IsConnected, 0);
    press("IRCLOSECOM");
    EXPECT_EQ(readerLabel(w), "ORV-Z60 己经断开");
    EXPECT_EQ(appState().HidDeviceFound, 0);
    EXPECT_EQ(appState().HidOpenResult, 0);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainFixture, UsbDisconnectWithoutAConnectionOnlyClearsTheFlag) {
    // There is no SimReader here. Closing with nothing open only sets the not-connected label, and
    // the connect below finds no device and leaves both HID values at 0.
    PortEnv env;
    auto& w = open(Family::Usb);
    press("IRCLOSECOM");
    EXPECT_EQ(readerLabel(w), "设备没有连接");
    EXPECT_EQ(appState().HidDeviceFound, 0);
    // Connect without a reader.
    press("IROpencom");
    EXPECT_EQ(readerLabel(w), "没有找到 ORV-Z60");
    EXPECT_EQ(appState().HidDeviceFound, 0);
    EXPECT_EQ(appState().HidOpenResult, 0);
}

TEST_F(MainFixture, UsbConnectRefusesWhileAFailedReadsResultIsKept) {
    PortEnv env;
    auto& w = open(Family::Usb);
    appState().HidOpenResult = 0x100;  // left by a failed report read
    // The kept nonzero open result makes connect stop at a single warning box and leave the label
    // at its start text; closing afterwards zeroes the result.
    press("IROpencom");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "请先关闭设备 ");
    EXPECT_EQ(prompter.last().title, "警告");
    EXPECT_EQ(prompter.last().icon, z60app::Icon::Exclamation);
    EXPECT_EQ(readerLabel(w), "设备没有连接");
    press("IRCLOSECOM");
    EXPECT_EQ(appState().HidOpenResult, 0);
    EXPECT_EQ(readerLabel(w), "ORV-Z60 己经断开");
}

TEST_F(MainFixture, UsbTraceListClearsAndSavesOneLinePerItem) {
    open(Family::Usb);
    auto* list = child<QListWidget>("lstResults");
    const QString empty = QDir(folder.path()).filePath("empty.txt");
    // Each save takes its path from the next queued chooser answer; an empty list still writes a
    // file, with no bytes in it.
    chooser.answers.push_back(empty);
    press("SaveSDTDText");
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_EQ(e.readAll(), QByteArray());

    list->addItems({"one", "", "三"});
    const QString three = QDir(folder.path()).filePath("three.txt");
    chooser.answers.push_back(three);
    press("SaveSDTDText");
    QFile t(three);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // Each item becomes one line ending in CRLF, the empty item a bare CRLF, and the text is
    // written as UTF-8; saving leaves the items in the list.
    EXPECT_EQ(t.readAll(), QString("one\r\n\r\n三\r\n").toUtf8());
    EXPECT_EQ(list->count(), 3);

    press("ClearSDTDText");
    EXPECT_EQ(list->count(), 0);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.last().title, "Save As...");
}
