// How every bench judges the figures it prints: each figure's line carries
// its target and the verdict judge() gives ("met" or "MISSED"), or says
// "reported" (kReported) when it is printed for information only. The
// bench ends with finish(), which names the targets missed and gives the
// exit code. No Qt here: the driver bench and the soaks use it too.
//
//   bench::Targets targets;
//   std::printf("median %.3f ms (target <= %.3f ms): %s\n", median, limit,
//               targets.judge(median <= limit, "median status exchange"));
//   std::printf("90th percentile %.3f ms: %s\n", p90, bench::kReported);
//   return targets.finish();
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The verdict of a figure that has no target.
inline constexpr const char* kReported = "reported";

// One figure as printf's `format` shows it, for a table's cell.
inline std::string fmt(const char* format, double v) {
    char b[96];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

class Targets {
public:
    // Notes one target as met or missed; the verdict for its line.
    const char* judge(bool met, const std::string& name) {
        ++judged_;
        if (!met) missed_.push_back(name);
        return met ? "met" : "MISSED";
    }

    bool allMet() const { return missed_.empty(); }

    // Prints the targets missed, or that every one was met; the bench's exit
    // code: 1 when a target was missed, or when none was judged at all (a
    // bench that judged nothing has shown nothing).
    int finish() const {
        if (judged_ == 0) {
            std::printf("no target was judged\n");
            return 1;
        }
        if (missed_.empty()) {
            std::printf("every target met (%d)\n", judged_);
            return 0;
        }
        std::printf("targets missed:");
        for (size_t i = 0; i < missed_.size(); ++i) std::printf("%s %s", i ? ";" : "", missed_[i].c_str());
        std::printf("\n");
        return 1;
    }

private:
    std::vector<std::string> missed_;
    int judged_ = 0;
};

} // namespace bench
