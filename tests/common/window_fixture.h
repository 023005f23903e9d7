// The fixture of the window tests of a feature page: fake seams, a fresh
// program state, the program's folder in a temporary folder and a simulated
// reader. openWindow() makes a main window of either family, connected to
// the reader unless told not to, and finds the page of type Page in it.
// SimReaderFixture is the same start and end for tests that keep the
// program's own clock and settings.
#pragma once

#include "controls.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include "main/main_window.h"
#include "main/program_variables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace z60test {

// A fresh program state in a temporary folder, a fake prompter, a simulated
// reader, and the main window a test opens on it; the clock and the settings
// are the program's own.
class SimReaderFixture : public ::testing::Test, protected Controls {
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override {
        ASSERT_TRUE(startProgram(folder));
        reader = std::make_unique<SimReader>();
    }
    void TearDown() override {
        closeWindow();
        reader.reset();
        endProgram();
    }

    virtual void closeWindow() {
        window.reset();
        resetProgramState();
    }
    QWidget* controlsRoot() const override { return window.get(); }

    std::string control(const std::string& line) { return reader->sim.control(line); }
    void model(const std::function<void(z60sim::ReaderModel&)>& f) { reader->sim.withModel(f); }
    std::vector<Bytes> commandLog() { return reader->sim.commandLog(); }
    Bytes lastCommand() {
        auto log = commandLog();
        return log.empty() ? Bytes{} : log.back();
    }

    FakePrompter prompter;
    QTemporaryDir folder;
    std::unique_ptr<SimReader> reader;
    std::unique_ptr<z60app::MainWindow> window;
};

// The same with every seam fake: the clock and the settings too.
class SimProgramFixture : public SimReaderFixture {
protected:
    FakeClock clock;
    MemorySettings settings;
};

template <class Page>
class SimWindowFixture : public SimProgramFixture {
protected:
    void closeWindow() override {
        window.reset();
        page = nullptr;
        resetProgramState();
    }
    z60app::MainWindow& openWindow(z60app::Family family, bool connect = true) {
        closeWindow();
        z60app::resetProgramVariables();
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(family));
        page = window->findChild<Page*>();
        EXPECT_NE(page, nullptr);
        if (connect) {
            click("IROpencom");
            EXPECT_TRUE(window->connected());
        }
        prompter.clear();
        return *window;
    }

    // The one box the last click showed.
    const ShownBox& onlyBox() {
        EXPECT_EQ(prompter.boxes.size(), 1u);
        static const ShownBox none{};
        return prompter.boxes.empty() ? none : prompter.boxes.back();
    }

    Page* page = nullptr;
};

} // namespace z60test
