// Driving the IC contact station through ReaderModel::process: one command
// and its reply as text, a reader with a card of a given chip inside, and a
// script of commands with the replies they must get.
#pragma once

#include "hex_text.h"
#include "reader_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stationtest {

using namespace z60sim;

using simtest::bytesOf;
using simtest::hexOf;

// One command; the reply as "P" ST1 ST0 ":" data in hexadecimal, or "N" and the code.
inline std::string send(ReaderModel& m, uint8_t cm, uint8_t pm, const std::string& dataHex = {}) {
    std::vector<uint8_t> body{'C', cm, pm};
    const auto data = bytesOf(dataHex);
    body.insert(body.end(), data.begin(), data.end());
    const auto r = m.process(body);
    if (r.size() < 5) return "short";
    if (r[0] == 'N') return std::string("N") + char(r[3]) + char(r[4]);
    return std::string("P") + char(r[3]) + char(r[4]) + ":" + hexOf({r.begin() + 5, r.end()});
}

// A reader with `card` pushed inside.
inline std::unique_ptr<ReaderModel> readerWithCard(const Card& card) {
    auto m = std::make_unique<ReaderModel>();
    m->removeCard();
    m->insertCard(card);
    m->pushCard();
    return m;
}

// A reader with a card of the given chip inside (nullptr: a card without a chip).
inline std::unique_ptr<ReaderModel> readerWith(std::unique_ptr<ContactChip> chip) {
    Card card;
    card.kind = chip ? CardKind::ContactIc : CardKind::Blank;
    card.contact.reset(std::move(chip));
    return readerWithCard(card);
}

// The same with an RF chip.
inline std::unique_ptr<ReaderModel> readerWith(std::unique_ptr<RfChip> chip) {
    Card card;
    card.kind = chip ? CardKind::Rf : CardKind::Blank;
    card.rf.reset(std::move(chip));
    return readerWithCard(card);
}

struct Step {
    uint8_t cm, pm;
    const char* data;
    const char* reply;
};

inline void run(ReaderModel& m, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(send(m, s.cm, s.pm, s.data), s.reply)
            << "step " << i << ": " << char(s.cm) << " " << char(s.pm) << " " << s.data;
    }
}

constexpr uint8_t kType = 0x90;
constexpr uint8_t kAtmel = 0x91;  // the AT88SC1608 and AT45D041 commands

// The line of a control answer that starts with `start` (not its first line).
inline std::string lineOf(const std::string& text, const std::string& start) {
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos) return "";
    const size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

} // namespace stationtest
