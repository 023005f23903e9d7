// How a bench judges the targets it prints: each figure's line carries its
// target and the verdict judge() gives ("met" or "MISSED"); the bench ends
// with finish(), which names the targets missed and gives the exit code.
// No Qt here: the driver bench uses it too.
//
//   bench::Targets targets;
//   std::printf("median %.3f ms (target <= %.3f ms): %s\n", median, limit,
//               targets.judge(median <= limit, "median status exchange"));
//   return targets.finish();
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class Targets {
public:
    // Notes one target as met or missed; the verdict for its line.
    const char* judge(bool met, const std::string& name) {
        if (!met) missed_.push_back(name);
        return met ? "met" : "MISSED";
    }

    // Prints the targets missed, or that every one was met; the bench's exit
    // code: 1 when a target was missed.
    int finish() const {
        if (missed_.empty()) {
            std::printf("every target met\n");
            return 0;
        }
        std::printf("targets missed:");
        for (size_t i = 0; i < missed_.size(); ++i) std::printf("%s %s", i ? ";" : "", missed_[i].c_str());
        std::printf("\n");
        return 1;
    }

private:
    std::vector<std::string> missed_;
};

} // namespace bench
