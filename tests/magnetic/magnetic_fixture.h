// Shared fixture of the magnetic window tests: fake seams, a fresh program
// state, the program's folder in a temporary folder, and a simulated reader
// holding the demonstration card inside. open() makes a main window of either
// family, connected to the reader, and finds its magnetic read panel.
#pragma once

#include "controls.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include "exchange/hid_transport.h"
#include "magnetic/magnetic_read_panel.h"
#include "main/main_window.h"
#include "main/program_variables.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace z60test {

using Bytes = std::vector<uint8_t>;

inline const z60app::Family kFamilies[] = {z60app::Family::Rs232, z60app::Family::Usb};

// The body of a command: 'C', CM, PM and its data.
inline Bytes command(char cm, char pm, const std::string& data = {}) {
    const std::string body = std::string{'C', cm, pm} + data;
    return Bytes(body.begin(), body.end());
}

class MagneticFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(folder));
        reader = std::make_unique<SimReader>();
        placeDemoCard();
    }
    void TearDown() override {
        closeWindow();
        reader.reset();
        endProgram();
    }

    void placeDemoCard() {
        model([](z60sim::ReaderModel& m) {
            m.state.card = z60sim::ReaderModel::demoMagCard();
            m.state.position = z60sim::CardPosition::Inside;
        });
    }
    void closeWindow() {
        window.reset();
        panel = nullptr;
        resetProgramState();
    }
    // Opens a fresh window of the family, connects it to the simulator unless
    // told not to, and forgets the messages of the connection.
    z60app::MainWindow& openWindow(z60app::Family family, bool connect = true) {
        closeWindow();
        z60app::resetProgramVariables();
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(family));
        panel = window->findChild<z60app::MagneticReadPanel*>();
        EXPECT_NE(panel, nullptr);
        if (connect) {
            clickIn(window.get(), "IROpencom");
            EXPECT_TRUE(window->connected());
        }
        prompter.clear();
        return *window;
    }

    void model(const std::function<void(z60sim::ReaderModel&)>& f) { reader->sim.withModel(f); }
    Bytes lastCommand() {
        auto log = reader->sim.commandLog();
        return log.empty() ? Bytes{} : log.back();
    }

    void tick(bool t1, bool t2, bool t3) {
        panel->trackCheck(1)->setChecked(t1);
        panel->trackCheck(2)->setChecked(t2);
        panel->trackCheck(3)->setChecked(t3);
    }
    void fillTracks(const QString& t1, const QString& t2, const QString& t3) {
        panel->trackBox(1)->setText(t1);
        panel->trackBox(2)->setText(t2);
        panel->trackBox(3)->setText(t3);
    }
    QString box(int t) { return panel->trackBox(t)->text(); }
    // Moves the fake clock on until the display timer of a read has fired;
    // false if it is still pending.
    bool waitForDisplay() {
        for (int i = 0; i < 300 && panel->displayPending(); ++i) clock.advance(5);
        return !panel->displayPending();
    }

    FakePrompter prompter;
    FakeClock clock;
    QTemporaryDir folder;
    std::unique_ptr<SimReader> reader;
    std::unique_ptr<z60app::MainWindow> window;
    z60app::MagneticReadPanel* panel = nullptr;
};

} // namespace z60test
