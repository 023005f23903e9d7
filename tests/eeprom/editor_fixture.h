// Shared fixture of the editor tests: fake seams, a fresh program state and
// a scripted FormContext that records the frames sent and keeps a record as
// the first window's exchange writes it.
#pragma once

#include "controls.h"
#include "qt_fakes.h"
#include "qstring_print.h"

#include "eeprom/eeprom_codec.h"
#include "eeprom/eeprom_editor.h"
#include "exchange/app_state.h"
#include "platform/modal.h"
#include "widgets/hex_cell_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace z60test {

using Bytes = std::vector<uint8_t>;

// Each byte becomes two hex digits followed by a space, so the text always ends in a space, as the
// record lines expect.
inline QString hexText(const Bytes& bytes) {
    QString s;
    for (uint8_t b : bytes) s += z60app::eeprom::hexByte(b) + QLatin1Char(' ');
    return s;
}

// "F2 00 05" -> F2h 00h 05h.
inline Bytes hex(const QString& text) {
    // Splits on single spaces and skips empty pieces; a piece that is not hex makes toUInt return
    // 0, so it becomes 00h, and values above FFh are cut to their low byte.
    Bytes out;
    for (const QString& b : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back(uint8_t(b.toUInt(nullptr, 16)));
    return out;
}

// Known codes in bytes 0 to 18, "0" in 19 to 30, 100 in byte 31.
inline z60app::eeprom::Image sampleImage() {
    const char* params = "KV30EUHF39061112987";
    z60app::eeprom::Image im{};
    for (int k = 0; k < 19; ++k) im[size_t(k)] = uint8_t(params[k]);
    for (int k = 19; k <= 30; ++k) im[size_t(k)] = '0';
    im[31] = 100;
    return im;
}

// Hands out replies in queue order; every online call is recorded in sent, even one that fails
// because the queue is empty.
class ScriptedContext : public z60app::FormContext {
public:
    z60app::Family fam = z60app::Family::Rs232;
    bool online = true;
    std::vector<Bytes> sent;
    std::deque<z60app::Reply> replies;  // empty: the exchange fails (-1)
    QString record;

    z60app::Family family() const override { return fam; }
    QWidget* window() const override { return nullptr; }
    bool connected() const override { return online; }
    // When offline it calls gate() and returns −1 without recording the frame or touching the
    // reply.
    int exchange(std::vector<uint8_t>& image, z60app::Reply& reply) override {
        if (!online) {
            gate();
            return -1;
        }
        sent.push_back(image);
        int result = -1;
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
            result = 0;
        }
        // RS232 only: the SD line drops the frame's first three and last two bytes, and on a
        // failed exchange the RD line shows whatever reply the caller passed in.
        if (!isUsb())
            record += QStringLiteral("SD: ") + hexText(Bytes(image.begin() + 3, image.end() - 2)) +
                      QStringLiteral("\r\nRD: ") + hexText(reply.body) + QStringLiteral("\r\n") + QString(60, '=') +
                      QStringLiteral("\r\n");
        return result;
    }
    // Clears the record unconditionally, whatever the family.
    void clearRecordUnlessKept() override { record.clear(); }
    void closeRecord() override {
        if (!isUsb()) record += QStringLiteral("\r\n");
    }
    QString recordText() const override { return record; }
};

// code must hold at least two characters; the body is kind, CM, PM, code[0], code[1], then the
// data.
inline z60app::Reply reply(uint8_t cm, uint8_t pm, char kind, const char* code, const Bytes& data = {}) {
    z60app::Reply r;
    r.body.reserve(5 + data.size());
    for (uint8_t b : {uint8_t(kind), cm, pm, uint8_t(code[0]), uint8_t(code[1])}) r.body.push_back(b);
    for (uint8_t b : data) r.body.push_back(b);
    return r;
}

inline const z60app::Family kFamilies[] = {z60app::Family::Rs232, z60app::Family::Usb};

class EditorFixture : public ::testing::Test, protected Controls {
protected:
    void SetUp() override { ASSERT_TRUE(startProgram(folder)); }
    // The editor is destroyed first, while the modal hook and the program state it may use still
    // exist.
    void TearDown() override {
        editor.reset();
        z60app::setModalHook({});
        endProgram();
    }

    // The record is cleared before the editor is built, but the frames sent and the boxes shown
    // are cleared after construction and applyKeptImage, so that tests see only what they
    // themselves cause.
    z60app::eeprom::EepromEditor& open(z60app::Family family, bool show = false) {
        ctx.fam = family;
        ctx.record.clear();
        editor = std::make_unique<z60app::eeprom::EepromEditor>(ctx);
        editor->applyKeptImage();
        if (show) {
            EXPECT_TRUE(showActive(*editor));
        }
        prompter.clear();
        ctx.sent.clear();
        return *editor;
    }
    QWidget* controlsRoot() const override { return editor.get(); }
    QString cells() const {
        QString s;
        for (int i = 0; i < editor->grid()->count(); ++i) s += editor->grid()->text(i);
        return s;
    }
    QLineEdit* cell(int i) const { return editor->grid()->cell(i); }
    // The count is asserted first so that a mismatch stops before indexing past the boxes that
    // were shown.
    void expectBoxes(const std::vector<ShownBox>& boxes, const std::string& where = {}) {
        ASSERT_EQ(prompter.boxes.size(), boxes.size()) << where;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(prompter.boxes[i].text, boxes[i].text) << where << " box " << i;
            EXPECT_EQ(prompter.boxes[i].title, boxes[i].title) << where << " box " << i;
            EXPECT_EQ(prompter.boxes[i].icon, boxes[i].icon) << where << " box " << i;
            EXPECT_EQ(prompter.boxes[i].buttons, boxes[i].buttons) << where << " box " << i;
        }
    }
    // The lists' texts in list order.
    QStringList listTexts() const {
        QStringList t;
        for (int i = 0; i < z60app::eeprom::kLists; ++i) t << editor->list(i)->currentText();
        return t;
    }

    FakePrompter prompter;
    FakeFileChooser chooser;
    QTemporaryDir folder;
    ScriptedContext ctx;
    std::unique_ptr<z60app::eeprom::EepromEditor> editor;
};

// Boxes of the editor.
inline ShownBox warnBox(const char* text) {
    // Warnings carry the exclamation icon and a single OK button.
    return {QString::fromUtf8(text), QStringLiteral("警告"), z60app::Icon::Exclamation, z60app::Buttons::Ok};
}
inline ShownBox infoBox(const char* text, const char* title) {
    return {QString::fromUtf8(text), QString::fromUtf8(title), z60app::Icon::Information, z60app::Buttons::Ok};
}

} // namespace z60test
