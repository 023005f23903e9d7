// Shared fixture of the RF window tests: fake seams, a fresh program state,
// the program's folder in a temporary folder and a simulated reader.
// openWindow() makes a main window of either family, connected to the reader
// unless told not to, and finds its RF area.
#pragma once

#include "hex_bytes.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include "exchange/app_state.h"
#include "main/main_window.h"
#include "rf/rf_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace z60test {

class RfFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startProgram(folder));
        reader = std::make_unique<SimReader>();
    }
    void TearDown() override {
        closeWindow();
        reader.reset();
        endProgram();
    }

    void closeWindow() {
        window.reset();
        page = nullptr;
        resetProgramState();
    }
    z60app::MainWindow& openWindow(z60app::Family family, bool connect = true) {
        closeWindow();
        z60app::resetAppState();
        window = std::make_unique<z60app::MainWindow>(z60app::profileFor(family));
        page = window->findChild<z60app::RfPage*>();
        EXPECT_NE(page, nullptr);
        if (connect) {
            window->findChild<QPushButton*>(QStringLiteral("IROpencom"))->click();
            EXPECT_TRUE(window->connected());
        }
        prompter.clear();
        return *window;
    }

    std::string control(const std::string& line) { return reader->sim.control(line); }
    void model(const std::function<void(z60sim::ReaderModel&)>& f) { reader->sim.withModel(f); }
    std::vector<Bytes> commandLog() { return reader->sim.commandLog(); }

    template <class W = QWidget>
    W* child(const char* name) {
        W* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) {
        if (auto* b = child<QPushButton>(name)) b->click();
    }
    void set(const char* name, const QString& text) {
        if (auto* b = child<QLineEdit>(name)) b->setText(text);
    }
    void choose(const char* list, int index) {
        if (auto* c = child<QComboBox>(list)) c->setCurrentIndex(index);
    }
    QLineEdit* cell(const char* array, int i) {
        return child<QLineEdit>(QStringLiteral("%1%2").arg(QLatin1String(array)).arg(i).toLatin1().constData());
    }
    void cells(const char* array, const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) cell(array, i)->setText(texts[i]);
    }
    QStringList cellTexts(const char* array, int n) {
        QStringList t;
        for (int i = 0; i < n; ++i) t << cell(array, i)->text();
        return t;
    }
    // The one box the last click showed.
    const ShownBox& onlyBox() {
        EXPECT_EQ(prompter.boxes.size(), 1u);
        static const ShownBox none{};
        return prompter.boxes.empty() ? none : prompter.boxes.back();
    }

    FakePrompter prompter;
    FakeClock clock;
    MemorySettings settings;
    QTemporaryDir folder;
    std::unique_ptr<SimReader> reader;
    std::unique_ptr<z60app::MainWindow> window;
    z60app::RfPage* page = nullptr;
};

} // namespace z60test
