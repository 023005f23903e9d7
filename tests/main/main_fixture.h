// Shared fixture of the main-window tests: fake seams, a fresh program state,
// every COMn on a silent pseudo-terminal, the program's folder in a temporary
// folder, and helpers to find and press controls by their names.
#pragma once

#include "controls.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include "exchange/hid_transport.h"
#include "exchange/library.h"
#include "exchange/app_state.h"
#include "main/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace z60test {

class MainFixture : public ::testing::Test, protected Controls {
protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(folder));
        z60app::MainWindow::setExitHandler([this] { ++exits; });
    }
    void TearDown() override {
        window.reset();
        endProgram();
        z60app::MainWindow::setExitHandler({});
    }

    z60app::MainWindow& open(z60app::Family family = z60app::Family::Rs232) {
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(family));
        return *window;
    }
    QWidget* controlsRoot() const override { return window.get(); }
    // The main-window tests say "press" for a click.
    void press(QAnyStringView name, Here at = Here::current()) { click(name, at); }
    QString labelText() { return text("CommPortLabel"); }
    QColor labelColour() {
        auto* l = child<QLabel>("CommPortLabel");
        return l ? l->palette().color(QPalette::WindowText) : QColor();
    }
    void setPort(const QString& port, const QString& baud) {
        set("PortCombo", port);
        set("Combo1", baud);
    }
    QString record() { return window->recordText(); }

    FakePrompter prompter;
    FakeFileChooser chooser;
    FakeEditorLauncher editor;
    QTemporaryDir folder;
    int exits = 0;
    std::unique_ptr<z60app::MainWindow> window;
};

inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);

} // namespace z60test
