// The magnetic read panel on both main windows against the simulator:
// character reads of every track combination, bit reads of each track, the
// error texts and counters of every code, the clear-buffer command.
#include "magnetic_fixture.h"

#include "exchange/helpers.h"
#include "exchange/library.h"
#include "cards/magnetic_encoding.h"
#include "magnetic/magnetic_state.h"

#include <QLabel>
#include <QRadioButton>

using namespace z60app;
using z60sim::CardPosition;
using z60sim::ReaderModel;
using z60test::kFamilies;

namespace {

// Three track strings that replace the demo card's stripe in SetUp; the character tests expect
// these exact texts in the boxes, and the bit tests derive their expected bits from them through
// trackHexDigits.
const std::array<std::string, 3> kTracks = {"B6222600000000001^TEST/CARD^2512101", "6222600000000001=2512101",
                                            "996222600000000001=15615600000000000000030000001140000"};

class MagneticPanelTest : public z60test::MagneticFixture {
protected:
    void SetUp() override {
        MagneticFixture::SetUp();
        if (HasFatalFailure()) return;
        // Runs after the fixture has placed the demo card inside, so the stripe exists here; the
        // stripe's tracks are overwritten with kTracks so every expected box text is known.
        model([](ReaderModel& m) { m.state.card.stripe->tracks = kTracks; });
    }

    // Opens the window of the family and connects it to the simulator.
    MagneticReadPanel& open(Family family, bool connect = true) {
        // Each call goes through openWindow again. In the error-code test the counters are back at
        // 1 after every reopen, so statistics start fresh each time.
        openWindow(family, connect);
        // panel is a reference to the fixture's page, so it points at the panel that openWindow
        // just found.
        return *panel;
    }
    // Clicks "Mag-Track Read" and lets the display timer tick.
    void read() {
        panel->readButton()->click();
        // waitForDisplay steps the fake clock up to 300 times by 5 and fails the expectation if
        // the display timer is still pending after that.
        EXPECT_TRUE(waitForDisplay());
    }
    // Counter labels come in threes per track: index 3*(t-1) is the read count, +1 the error count
    // and +2 the error rate. For example, label(5) is track 2's rate.
    QString label(int index) { return panel->errorNumLabel(index)->text(); }
    // Kind labels are addressed as 10*t+k, with track t from 1 to 3 and error kind k from 0 to 5;
    // kind(14) is track 1's kind 4.
    QString kind(int index) { return panel->kindLabel(index)->text(); }
};

} // namespace

TEST_F(MagneticPanelTest, StartCaptionsOfBothWindows) {
    for (Family f : kFamilies) {
        // Not connected, so only the start captions are checked. The USB window shows Chinese
        // texts, the RS232 window English ones.
        auto& p = open(f, false);
        const bool usb = f == Family::Usb;
        EXPECT_EQ(p.readButton()->text(), usb ? "读磁卡" : "Mag-Track Read");
        EXPECT_EQ(p.clearBufferButton()->text(), usb ? "清卡机缓冲" : "Clear Buffer");
        EXPECT_EQ(p.binOption()->text(), usb ? "二进制" : "BIN");
        EXPECT_EQ(p.trackCheck(2)->text(), usb ? "二磁道" : "Track 2");
        EXPECT_TRUE(p.asciiOption()->isChecked());
        for (int t = 1; t <= 3; ++t) {
            EXPECT_TRUE(p.trackCheck(t)->isChecked());
            EXPECT_EQ(p.lengthLabel(t)->text(), usb ? "0位" : "0Bit");
            EXPECT_EQ(p.trackBox(t)->fontSize(), 12);
        }
        // Nine counter labels (three per track) all start at "0".
        for (int i = 0; i < 9; ++i) EXPECT_EQ(label(i), "0");
        EXPECT_EQ(kind(35), "0");
    }
}

// One window per family reads every nonempty tick pattern in turn. Each pattern maps to the
// selector byte that must appear as the third command byte and in TrackSelect; for example, tracks
// 1 and 2 give '4'.
TEST_F(MagneticPanelTest, CharacterReadOfEveryCombinationOnBothWindows) {
    const struct {
        bool t1, t2, t3;
        uint8_t sel;
    } combos[] = {{1, 1, 1, '7'}, {1, 1, 0, '4'}, {1, 0, 1, '5'}, {0, 1, 1, '6'},
                  {1, 0, 0, '1'}, {0, 1, 0, '2'}, {0, 0, 1, '3'}};
    for (Family f : kFamilies) {
        open(f);
        // Counts grow only for ticked tracks and are never reset inside a family, because the
        // window stays open across all seven combos. Track 1 is ticked in four of them, so its
        // count ends at 4.
        int counts[3] = {0, 0, 0};
        for (const auto& c : combos) {
            tick(c.t1, c.t2, c.t3);
            read();
            EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{'C', 'V', c.sel})) << c.sel;
            EXPECT_EQ(magneticState().TrackSelect, c.sel);
            const bool on[3] = {c.t1, c.t2, c.t3};
            for (int t = 1; t <= 3; ++t) {
                const size_t i = size_t(t - 1);
                counts[i] += on[i];
                // Unticked tracks come back empty.
                EXPECT_EQ(box(t), on[i] ? QString::fromStdString(kTracks[i]) : QString()) << c.sel << t;
                // In character mode a read track shows at size 12 and an unread one drops to 9.
                EXPECT_EQ(panel->trackBox(t)->fontSize(), on[i] ? 12 : 9);
                EXPECT_EQ(label(3 * int(i)), QString::number(counts[i]));
                if (on[i]) {
                    // The length label counts characters and has a leading space and lowercase
                    // "bit", unlike the start caption "0Bit".
                    EXPECT_EQ(panel->lengthLabel(t)->text(), QStringLiteral(" %1bit").arg(kTracks[i].size()));
                }
            }
            // Track 1's rate stays "0.00" because no read here has an error.
            EXPECT_EQ(label(2), "0.00");
            EXPECT_EQ(magneticState().AutoTestReadError, 0);
        }
        EXPECT_TRUE(prompter.boxes.empty());
        // No track ticked: the read goes out with the last selector and nothing is shown.
        tick(false, false, false);
        read();
        // The last combo sent '3', and with nothing ticked that selector goes out again while no
        // count moves.
        EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{'C', 'V', '3'}));
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(box(t), "");
            EXPECT_EQ(label(3 * (t - 1)), QString::number(counts[t - 1]));
        }
        if (f == Family::Rs232) {
            // The record holds this read's exchange and its closing empty line.
            EXPECT_TRUE(window->recordText().startsWith("SD: 43 56 33 \r\nRD: 50 56 33 ")) << window->recordText().toStdString();
            EXPECT_TRUE(window->recordText().endsWith("=\r\n\r\n"));
        }
    }
}

TEST_F(MagneticPanelTest, BitsOfEachTrackOnBothWindows) {
    for (Family f : kFamilies) {
        open(f);
        panel->binOption()->click();
        EXPECT_EQ(magneticState().MagReadBinary, -1);
        for (int t = 1; t <= 3; ++t) {
            tick(t == 1, t == 2, t == 3);
            clock.delays.clear();
            read();
            // A bit read is expected to record exactly two 200 delays on the fake clock; clearing
            // the list first keeps only this read's delays.
            EXPECT_EQ(clock.delays, (std::vector<int>{200, 200}));
            // Bit reads use CM '6', and the PM picks the track: 'Q', 'R' or 'S' for tracks 1, 2 or
            // 3.
            EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{'C', '6', uint8_t("QRS"[t - 1])}));
            const auto hex = z60sim::trackHexDigits(t, kTracks[size_t(t - 1)]);
            ASSERT_TRUE(hex);
            EXPECT_EQ(panel->trackBinHex(t), QString::fromStdString(*hex));
            // The box shows the hex digits expanded to binary. decodeTrackBits must turn those
            // bits back into the original track text.
            EXPECT_EQ(box(t), HexToBinary(QString::fromStdString(*hex)));
            EXPECT_EQ(z60sim::decodeTrackBits(t, box(t).toStdString()),
                      std::optional<std::string>(kTracks[size_t(t - 1)]));
            // Each hex digit is 4 bits, so the length is the digit count times 4.
            EXPECT_EQ(panel->lengthLabel(t)->text(), QStringLiteral(" %1bit").arg(hex->size() * 4));
            EXPECT_EQ(label(3 * (t - 1)), "1");
            EXPECT_EQ(label(3 * (t - 1) + 2), "0.00");
            EXPECT_EQ(magneticState().TrackBinReadOk[size_t(t - 1)], -1);
            for (int o = 1; o <= 3; ++o) {
                // Unlike character mode, all three boxes stay at size 12 after a bit read, even
                // the empty ones.
                EXPECT_EQ(panel->trackBox(o)->fontSize(), 12);
                if (o != t) {
                    EXPECT_EQ(box(o), "");
                }
            }
        }
        // Back to characters.
        panel->asciiOption()->click();
        EXPECT_EQ(magneticState().MagReadBinary, 0);
    }
}

// A read shows its tracks when the clock's display timer fires, a delay after
// the read, and not before however long real time runs. A second read before
// that replaces the first one's display: one timer stays pending.
TEST_F(MagneticPanelTest, ReadDisplayRunsOnTheClocksTimer) {
    const auto hex = z60sim::trackHexDigits(1, kTracks[0]);
    ASSERT_TRUE(hex);
    const QString bits = HexToBinary(QString::fromStdString(*hex));
    // Single reads and back-to-back pairs in every mode order; the shown text must follow the last
    // read's mode.
    const std::vector<bool> reads[] = {{false}, {true}, {false, true}, {true, false}, {false, false}, {true, true}};
    for (Family f : kFamilies) {
        open(f);
        tick(true, false, false);
        for (const auto& binary : reads) {
            const std::string what = std::to_string(int(f)) + (binary.front() ? " bin" : " ascii") +
                                     std::to_string(binary.size());
            for (bool bin : binary) {
                (bin ? panel->binOption() : panel->asciiOption())->click();
                panel->readButton()->click();
            }
            // Real time passing does not show anything, because only the fake clock drives the
            // display timer.
            QTest::qWait(150);
            // At 99 the single armed timer is still pending. The step of 1 that follows reaches
            // 100, it fires, and no timer is left armed.
            clock.advance(99);
            EXPECT_EQ(box(1), "") << what;
            EXPECT_EQ(clock.armedTimers(), 1) << what;
            clock.advance(1);
            EXPECT_EQ(box(1), binary.back() ? bits : QString::fromStdString(kTracks[0])) << what;
            EXPECT_EQ(clock.armedTimers(), 0) << what;
        }
    }
}

// Each injected bit-read error code must give its text in the track box and light at most one kind
// label. Kind -1 means none lights, and code "10" leaves the box empty.
TEST_F(MagneticPanelTest, BitReadErrorCodesShowTheirTextsAndKinds) {
    const struct {
        const char* code;
        const char* text;
        int kind;
    } codes[] = {{"20", "Read Error (Parity error)", 2},
                 {"21", "Read Error", -1},
                 {"22", "Write Error", -1},
                 {"23", "Read Error (Only SS-ES-LRC)", 5},
                 {"24", "Read Error (no encode and/or no magnetic stripe)", 4},
                 {"25", "Write Verify Error (Quality error)", -1},
                 {"26", "Read Error (No SS)", 0},
                 {"27", "Read Error (No ES)", 1},
                 {"28", "Read Error (LRC error)", 3},
                 {"29", "Write Verify Error (Data discordance)", -1},
                 {"53", "Digital decode read error", -1},
                 {"10", "", -1}};
    int n = 0;
    for (const auto& c : codes) {
        // The track cycles 1, 2, 3 over the codes. n is raised after t is taken, so the first code
        // uses track 1 with n=1 and the RS232 window, and the windows alternate.
        const int t = 1 + n % 3;
        ++n;
        open(n % 2 ? Family::Rs232 : Family::Usb);
        panel->binOption()->click();
        // The error is injected only around this read and cleared right after, so later reads are
        // not affected.
        model([&](ReaderModel& m) { m.state.card.stripe->injectedErrors[size_t(t - 1)] = c.code; });
        read();
        model([&](ReaderModel& m) { m.state.card.stripe->injectedErrors[size_t(t - 1)].clear(); });
        EXPECT_EQ(box(t), QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(label(3 * (t - 1)), "1") << c.code;
        EXPECT_EQ(label(3 * (t - 1) + 1), "1") << c.code;
        // One read with one error gives a rate of 1/1, shown as "100.00".
        EXPECT_EQ(label(3 * (t - 1) + 2), "100.00") << c.code;
        for (int k = 0; k < 6; ++k) EXPECT_EQ(kind(10 * t + k), k == c.kind ? "1" : "0") << c.code << k;
        // A failed bit read leaves the length at its start caption, "0Bit" or "0位" depending on
        // the window.
        EXPECT_EQ(panel->lengthLabel(t)->text(), n % 2 ? "0Bit" : "0位") << c.code;
        // TrackBinReadOk stays 0 for the failed track, against -1 after a good bit read.
        EXPECT_EQ(magneticState().TrackBinReadOk[size_t(t - 1)], 0);
        // The other tracks read.
        for (int o = 1; o <= 3; ++o) {
            if (o != t) {
                EXPECT_EQ(label(3 * (o - 1) + 1), "0");
            }
        }
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

TEST_F(MagneticPanelTest, CharacterReadErrorsOnBothWindows) {
    for (Family f : kFamilies) {
        open(f);
        const struct {
            const char* codes[3];
            const char* texts[3];
            int kinds[3];
        } rounds[] = {
            {{"26", "27", "20"},
             {"No start bits (STX)", "No stop bits (ETX)", "Byte Parity Error(Parity)"},
             {0, 1, 2}},
            {{"28", "24", "23"}, {"Parity Bit Error(LRC)", "Card Track Data is Blank", "Only(SS-ES-LRC)"}, {3, 4, 5}},
        };
        for (const auto& r : rounds) {
            model([&](ReaderModel& m) {
                // All three tracks fail in the same read, each with its own code, over two rounds
                // that cover kinds 0 to 5.
                for (int i = 0; i < 3; ++i) m.state.card.stripe->injectedErrors[size_t(i)] = r.codes[i];
            });
            read();
            for (int t = 1; t <= 3; ++t) {
                QString expected = QStringLiteral("Read/Parity Error\r\n") + QString::fromLatin1(r.texts[t - 1]);
                // Only the RS232 window shows the blank-track text alone, without the "Read/Parity
                // Error" first line.
                if (r.kinds[t - 1] == 4 && f == Family::Rs232) expected = QStringLiteral("Card Track Data is Blank");
                EXPECT_EQ(box(t), expected);
                EXPECT_EQ(panel->trackBox(t)->fontSize(), 9);
                EXPECT_EQ(kind(10 * t + r.kinds[t - 1]), "1");
            }
            EXPECT_EQ(magneticState().AutoTestReadError, -1);
        }
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(label(3 * (t - 1)), "2");
            EXPECT_EQ(label(3 * (t - 1) + 1), "2");
            EXPECT_EQ(label(3 * (t - 1) + 2), "100.00");
            EXPECT_EQ(panel->lengthLabel(t)->text(), f == Family::Usb ? "0位" : "0Bit");
        }
        model([](ReaderModel& m) { m.state.card.stripe->injectedErrors = {}; });
        read();  // a good read lowers the rates
        // Two failed reads and one good one on track 1 give 2/3, shown as "66.67".
        EXPECT_EQ(label(2), "66.67");
        EXPECT_EQ(magneticState().AutoTestReadError, 0);
        EXPECT_TRUE(prompter.boxes.empty());
    }
}

TEST_F(MagneticPanelTest, NoCardIsAFailedReadOfEveryTrack) {
    for (Family f : kFamilies) {
        open(f);
        read();
        // The first read is good, and the second has no card. The negative reply is shown once and
        // is counted on every track: 2 reads, 1 error, 50.00.
        model([](ReaderModel& m) { m.state.position = CardPosition::None; });
        read();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().title, "Negative response:02");
        EXPECT_EQ(prompter.last().text, "Command execution is impossible");
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(label(3 * (t - 1)), "2");
            EXPECT_EQ(label(3 * (t - 1) + 1), "1");  // counted as an error: the rate rises
            EXPECT_EQ(label(3 * (t - 1) + 2), "50.00");
            EXPECT_EQ(panel->lengthLabel(t)->text(), " 0bit");
            EXPECT_EQ(box(t), "");
        }
        // Fewer tracks ticked: the failed read changes nothing on the panel.
        tick(true, true, false);
        prompter.clear();
        read();
        EXPECT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(label(0), "2");
        // A card without a stripe: its negative reply per track read in bits.
        model([](ReaderModel& m) {
            m.state.position = CardPosition::Inside;
            // Removing the stripe makes each ticked track's bit read fail with the kind 4 text,
            // shown here for tracks 1 and 2 and without any message box.
            m.state.card.stripe.reset();
        });
        panel->binOption()->click();
        prompter.clear();
        read();
        EXPECT_EQ(box(1), "Read Error (no encode and/or no magnetic stripe)");
        EXPECT_EQ(kind(14), "1");
        EXPECT_EQ(kind(24), "1");
        EXPECT_EQ(label(6), "2");  // track 3 not ticked: not read
        EXPECT_TRUE(prompter.boxes.empty());
        // A stripe with the test tracks is put back so the next family's pass starts with a
        // readable card.
        model([](ReaderModel& m) { m.state.card.stripe = z60sim::MagneticStripe(kTracks); });
    }
}

TEST_F(MagneticPanelTest, ReadAfterWriteStartsFromZero) {
    for (Family f : kFamilies) {
        open(f);
        read();
        read();
        EXPECT_EQ(label(0), "2");
        // This calls the statistics the way the write button does. Afterwards the label at index 1
        // reads "1", and the following read restarts every counter at 1 read and 0 errors.
        panel->statistics().beginWrite();  // what the write button does
        panel->statistics().countResult(1, true);
        EXPECT_EQ(label(1), "1");
        read();
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(label(3 * (t - 1)), "1");
            EXPECT_EQ(label(3 * (t - 1) + 1), "0");
        }
        // After that read the last-operation flags mark a read (-1) and clear the write flag (0).
        EXPECT_EQ(magneticState().LastMagOpRead, -1);
        EXPECT_EQ(magneticState().LastMagOpWrite, 0);
        // A read in bits after a write resets too; the untouched length shows "0位".
        panel->statistics().beginWrite();
        panel->binOption()->click();
        tick(false, true, false);
        read();
        // Track 1 is not ticked for this bit read, so its length label is expected to read "0位" on
        // both windows.
        EXPECT_EQ(panel->lengthLabel(1)->text(), "0位");
        EXPECT_EQ(label(0), "0");
        EXPECT_EQ(label(3), "1");
    }
}

TEST_F(MagneticPanelTest, GateAndClearBufferOnBothWindows) {
    for (Family f : kFamilies) {
        const bool usb = f == Family::Usb;
        open(f, false);
        // The write flag is forced on to check that the gated clicks below leave both flags
        // untouched.
        magneticState().LastMagOpWrite = -1;
        panel->readButton()->click();
        panel->clearBufferButton()->click();
        // Without a connection, both buttons show the same caution box. No read is started and no
        // display timer is armed.
        ASSERT_EQ(prompter.boxes.size(), 2u);
        for (const auto& b : prompter.boxes) {
            EXPECT_EQ(b.text, usb ? "请先连接读写器" : "Comm. Port Setup First");
            EXPECT_EQ(b.title, usb ? "警告" : "Caution");
            EXPECT_EQ(b.icon, Icon::Exclamation);
        }
        EXPECT_EQ(magneticState().LastMagOpWrite, -1);
        EXPECT_EQ(magneticState().LastMagOpRead, 0);
        EXPECT_EQ(clock.armedTimers(), 0);

        open(f);
        panel->clearBufferButton()->click();
        // Clear Buffer sends C 6 6 and confirms success in an information box.
        EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{'C', '6', '6'}));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().text, usb ? "清卡机缓冲成功" : "Success");
        EXPECT_EQ(prompter.last().title, usb ? "清卡机缓冲" : "OK");
        EXPECT_EQ(prompter.last().icon, Icon::Information);
        prompter.clear();
        // A negative reply armed on the simulator is shown with its code in the title.
        reader->sim.armNegative("00");
        panel->clearBufferButton()->click();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.last().title, "Negative response:00");
    }
}

TEST_F(MagneticPanelTest, CommandsWhoseRepliesAreIgnored) {
    // Four commands whose replies the panel does not act on, each paired with the PM byte expected
    // after CM '6'.
    const std::pair<std::function<void(MagneticReadPanel&)>, uint8_t> cases[] = {
        {[](MagneticReadPanel& p) { p.sendMagCmd69(); }, '9'},
        {[](MagneticReadPanel& p) { p.sendMagCmd6Colon(); }, ':'},
        {[](MagneticReadPanel& p) { p.sendMagCmd6Semicolon(); }, ';'},
        {[](MagneticReadPanel& p) { p.sendMagCmd65(); }, '5'},
    };
    for (Family f : kFamilies) {
        open(f);
        for (const auto& [send, pm] : cases) {
            reader->sim.armNegative("01");  // a negative reply is ignored as well
            send(*panel);
            EXPECT_EQ(lastCommand(), (std::vector<uint8_t>{'C', '6', pm}));
        }
        EXPECT_TRUE(prompter.boxes.empty());
    }
    // Without a connection the exchange's own gate answers.
    open(Family::Rs232, false);
    // Not connected: the refusal comes from the exchange layer's own check, with the same English
    // text as the panel's gate.
    panel->sendMagCmd65();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.last().text, "Comm. Port Setup First");
}
