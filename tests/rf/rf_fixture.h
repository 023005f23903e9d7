// Shared fixture of the RF window tests (window_fixture.h), with the RF
// page's cell arrays reached by name.
#pragma once

#include "hex_bytes.h"
#include "window_fixture.h"

#include "cards/mifare_classic.h"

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

class RfFixture : public SimWindowFixture<z60app::RfPage> {
protected:
    // Takes the reader's card out and puts an RF card of `kind` in.
    void insertRf(const std::string& kind) {
        control("remove");
        const std::string answer = control("insert rf " + kind);
        ASSERT_EQ(answer.find("usage"), std::string::npos) << answer;
    }
    size_t sentCount() { return commandLog().size(); }
    z60sim::MifareBlock cardBlock(int block) {
        z60sim::MifareBlock out{};
        model([&](z60sim::ReaderModel& m) {
            auto* chip = dynamic_cast<z60sim::MifareClassic*>(m.state.card.rf.get());
            ASSERT_NE(chip, nullptr);
            out = chip->block(block);
        });
        return out;
    }
    // Clicks `button` and gives `answer` to the question it asks first:
    // Cancel sends nothing (the question is the one box), OK sends the
    // command (its result the second box).
    void answerQuestion(const char* button, z60app::Answer answer) {
        const bool ok = answer == z60app::Answer::Ok;
        const size_t before = sentCount();
        prompter.clear();
        prompter.answers = {answer};
        click(button);
        ASSERT_EQ(prompter.boxes.size(), ok ? 2u : 1u) << button;
        EXPECT_EQ(prompter.boxes[0].icon, z60app::Icon::Question) << button;
        EXPECT_EQ(sentCount(), before + (ok ? 1u : 0u)) << button;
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
};

} // namespace z60test
