// Driving the IC contact station through ReaderModel::process: one command
// and its reply as text, a reader with a card of a given chip inside, and a
// script of commands with the replies they must get.
#pragma once

#include "reader_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace stationtest {

using namespace z60sim;

inline std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return b;
}

inline std::string hexOf(std::vector<uint8_t>::const_iterator from, std::vector<uint8_t>::const_iterator to) {
    std::string s;
    char buf[3];
    for (; from != to; ++from) {
        std::snprintf(buf, sizeof buf, "%02X", *from);
        s += buf;
    }
    return s;
}

// One command; the reply as "P" ST1 ST0 ":" data in hexadecimal, or "N" and the code.
inline std::string send(ReaderModel& m, uint8_t cm, uint8_t pm, const std::string& dataHex = {}) {
    std::vector<uint8_t> body{'C', cm, pm};
    const auto data = bytesOf(dataHex);
    body.insert(body.end(), data.begin(), data.end());
    const auto r = m.process(body);
    if (r.size() < 5) return "short";
    if (r[0] == 'N') return std::string("N") + char(r[3]) + char(r[4]);
    return std::string("P") + char(r[3]) + char(r[4]) + ":" + hexOf(r.begin() + 5, r.end());
}

// A reader with a card of the given chip inside (nullptr: a card without a chip).
inline std::unique_ptr<ReaderModel> readerWith(std::unique_ptr<ContactChip> chip) {
    auto m = std::make_unique<ReaderModel>();
    m->removeCard();
    Card card;
    card.kind = chip ? CardKind::ContactIc : CardKind::Blank;
    card.contact.reset(std::move(chip));
    m->insertCard(card);
    m->pushCard();
    return m;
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

} // namespace stationtest
