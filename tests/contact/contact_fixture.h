// Shared fixture of the contact window tests: fake seams, a fresh program
// state, the program's folder in a temporary folder and a simulated reader.
// openWindow() makes a main window of either family, connected to the
// reader unless told not to, and finds its contact page.
#pragma once

#include "layout_check.h"
#include "qt_fakes.h"
#include "sim_env.h"

#include "contact/contact_page.h"
#include "exchange/app_state.h"
#include "exchange/hid_transport.h"
#include "main/main_window.h"
#include "widgets/hex_cell_grid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace z60test {

using Bytes = std::vector<uint8_t>;

inline const z60app::Family kFamilies[] = {z60app::Family::Rs232, z60app::Family::Usb};

// The body of a command as the simulator logs it: 'C', CM, PM and the data.
inline Bytes commandBody(uint8_t cm, uint8_t pm, const Bytes& data = {}) {
    Bytes b{'C', cm, pm};
    for (uint8_t d : data) b.push_back(d);
    return b;
}

class ContactFixture : public ::testing::Test {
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
        page = window->findChild<z60app::ContactPage*>();
        EXPECT_NE(page, nullptr);
        if (connect) {
            window->findChild<QPushButton*>(QStringLiteral("IROpencom"))->click();
            EXPECT_TRUE(window->connected());
        }
        prompter.clear();
        return *window;
    }

    // Takes whatever card the reader holds out and puts a contact card of
    // `kind` (as the simulator's "insert ic" takes it) inside.
    void insertIc(const std::string& kind) {
        reader->sim.control("remove");
        const std::string answer = reader->sim.control("insert ic " + kind);
        ASSERT_EQ(answer.find("usage"), std::string::npos) << answer;
        model([](z60sim::ReaderModel& m) { m.state.position = z60sim::CardPosition::Inside; });
    }
    void model(const std::function<void(z60sim::ReaderModel&)>& f) { reader->sim.withModel(f); }
    std::vector<Bytes> commandLog() { return reader->sim.commandLog(); }
    Bytes lastCommand() {
        auto log = commandLog();
        return log.empty() ? Bytes{} : log.back();
    }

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
    QString cell(int i) { return page->grid()->text(i); }
    void cells(const QStringList& texts) {
        for (int i = 0; i < texts.size(); ++i) page->grid()->cell(i)->setText(texts[i]);
    }
    QStringList gridTexts(int n = 128) {
        QStringList t;
        for (int i = 0; i < n; ++i) t << cell(i);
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
    z60app::ContactPage* page = nullptr;
};

} // namespace z60test
