// Shared fixture of the magnetic window tests (window_fixture.h), with the
// simulated reader holding the demonstration card inside; openWindow() finds
// the window's magnetic read panel.
#pragma once

#include "window_fixture.h"

#include "exchange/hid_transport.h"
#include "magnetic/magnetic_read_panel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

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

class MagneticFixture : public SimWindowFixture<z60app::MagneticReadPanel> {
protected:
    void SetUp() override {
        SimWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        placeDemoCard();
    }

    void placeDemoCard() {
        model([](z60sim::ReaderModel& m) {
            m.state.card = z60sim::ReaderModel::demoMagCard();
            m.state.position = z60sim::CardPosition::Inside;
        });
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

    // The page the window fixture finds is the magnetic read panel.
    z60app::MagneticReadPanel*& panel = page;
};

} // namespace z60test
