// The simulator's control commands: the one help text that both "help" and
// "z60sim --help" show.
#include "control.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace z60sim;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

} // namespace

TEST(SimControl, HelpAndCommandLineHelpShowTheSameList) {
    Simulator sim;
    const std::string help = controlHelp();
    EXPECT_EQ(sim.control("help"), help);
    // Every control command the list names is one the control input knows.
    size_t from = 0;
    while (from < help.size()) {
        const size_t eol = help.find('\n', from);
        const std::string line = help.substr(from, eol == std::string::npos ? std::string::npos : eol - from);
        from = eol == std::string::npos ? help.size() : eol + 1;
        const std::string word = line.substr(0, line.find(' '));
        if (word == "quit") continue;  // z60sim's own input loop ends there
        EXPECT_EQ(sim.control(word).rfind("unknown command", 0), std::string::npos) << word;
    }

    const std::string out = run(std::string("'") + Z60SIM_BIN + "' --help");
    EXPECT_EQ(out.rfind("usage: z60sim", 0), 0u) << out;
    ASSERT_GE(out.size(), help.size() + 1);
    EXPECT_EQ(out.substr(out.size() - help.size() - 1), help + "\n");
}
