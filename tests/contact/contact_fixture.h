// Shared fixture of the contact window tests (window_fixture.h), with a
// contact card put into the reader and the page's grid.
#pragma once

#include "layout_check.h"
#include "window_fixture.h"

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

class ContactFixture : public SimWindowFixture<z60app::ContactPage> {
protected:
    // Takes whatever card the reader holds out and puts a contact card of
    // `kind` (as the simulator's "insert ic" takes it) inside.
    void insertIc(const std::string& kind) {
        reader->sim.control("remove");
        const std::string answer = reader->sim.control("insert ic " + kind);
        ASSERT_EQ(answer.find("usage"), std::string::npos) << answer;
        model([](z60sim::ReaderModel& m) { m.state.position = z60sim::CardPosition::Inside; });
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
};

} // namespace z60test
