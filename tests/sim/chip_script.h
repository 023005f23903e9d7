// Driving a chip model with a script of commands written in hexadecimal:
// each step gives the command and what the chip must answer (data and
// status word), '?' standing for any digit.
#pragma once

#include "cards/chip_apdu.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chiptest {

inline std::vector<uint8_t> bytes(const std::string& hex) { return simtest::bytesOf(hex); }
inline std::string hex(const std::vector<uint8_t>& b) { return simtest::hexOf(b); }

inline bool matches(const std::string& pattern, const std::string& actual) {
    if (pattern.size() != actual.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != actual[i]) return false;
    return true;
}

struct Step {
    std::string command;  // hexadecimal
    std::string answer;   // data and status word in hexadecimal, '?' any digit
};

// Sends each command through `send` and checks the answer; a step whose
// command is "" calls `action` instead (a reset, a power cut) with its answer as the label.
inline void runScript(const std::vector<Step>& steps,
                      const std::function<z60sim::ResponseApdu(const std::vector<uint8_t>&)>& send,
                      const std::function<void(const std::string&)>& action = {}) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + (s.command.empty() ? s.answer : s.command));
        if (s.command.empty()) {
            ASSERT_TRUE(action);
            action(s.answer);
            continue;
        }
        const std::string got = hex(send(bytes(s.command)).bytes());
        EXPECT_TRUE(matches(s.answer, got)) << "expected " << s.answer << "\n     got " << got;
    }
}

} // namespace chiptest
