// A main window of either family connected to the in-process simulator:
// RS232MainForm through the library over a pseudo-terminal ("Open" on COM1),
// USBMainForm through the program's own HID transport ("连接读写器").
// Dialogs are driven by a queue of actions instead of exec(). The clock and
// the settings are the program's own (window_fixture.h's SimReaderFixture).
#pragma once

#include "window_fixture.h"

#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "main/main_window.h"
#include "readerctl/reader_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>

namespace z60test {

using Bytes = std::vector<uint8_t>;

inline Bytes body(std::initializer_list<uint8_t> b) { return Bytes(b); }
inline Bytes body(const char* s) { return Bytes(s, s + std::strlen(s)); }

class ReaderCtlFixture : public SimReaderFixture, public ::testing::WithParamInterface<z60app::Family> {
protected:
    using Action = std::function<void(QDialog&)>;

    void SetUp() override {
        SimReaderFixture::SetUp();
        if (HasFatalFailure()) return;
        z60app::MainWindow::setExitHandler([] {});
        z60app::setModalHook([this](QDialog& d) {
            dialogs.push_back(d.objectName());
            if (actions.empty()) {
                d.reject();  // nothing planned: the operator cancels
                return;
            }
            auto a = std::move(actions.front());
            actions.pop_front();
            a(d);
        });
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(GetParam()));
    }
    void TearDown() override {
        SimReaderFixture::TearDown();
        z60app::setModalHook({});
        z60app::MainWindow::setExitHandler({});
    }

    bool usb() const { return GetParam() == z60app::Family::Usb; }
    z60sim::Simulator& sim() { return reader->sim; }

    // Opens the connection of the window's family, then forgets its traffic.
    void connectReader() {
        press("IROpencom");
        if (usb())
            ASSERT_EQ(z60app::appState().HidDeviceFound, -1);
        else
            ASSERT_EQ(z60app::appState().IsConnected, -1);
        sim().clearCommandLog();
        prompter.clear();
    }

    // These tests say "press" for a click on the main window.
    void press(QAnyStringView name, Here at = Here::current()) { click(name, at); }
    void plan(Action a) { actions.push_back(std::move(a)); }
    void planClick(const char* name) {
        plan([name](QDialog& d) { clickIn(d, name); });
    }

    FakeFileChooser chooser;
    std::deque<Action> actions;
    QStringList dialogs;  // objectNames of the dialogs opened, in order
};

} // namespace z60test
