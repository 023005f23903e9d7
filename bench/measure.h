// What every bench measures with, one copy each: the ms between two ticks,
// processor time (the calling thread's, or the process's), the process's
// resident memory and open descriptors (counted, or listed with what each
// refers to), and the median, quantiles and slow share of a set of times.
// No Qt here: the driver bench and the soaks use it too.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

using Steady = std::chrono::steady_clock;

inline double msBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Processor time of the calling thread, in ms: what that thread spent,
// without the time a busy machine gives to other work.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Processor time (user and system) of the whole process, every thread, in ms.
inline double processorMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Room for `n` entries, its pages written now: the times a run keeps then
// take no new memory as it goes, so that resident memory read during the run
// shows what the program grows, not the bench's own records.
template <class T>
void reserveResident(std::vector<T>& v, size_t n) {
    v.resize(n);
    v.clear();
}

// The process's resident memory, in kB.
inline long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Resident memory of what is live: the heap's free pages given back first.
inline long liveResidentKb() {
    malloc_trim(0);
    return residentKb();
}

// What the heap has given out and not had back, every arena, in kB: the
// memory the program holds, without the pages the allocator keeps after a
// free, which a long run of churn leaves scattered with live blocks.
inline long liveHeapKb() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// Descriptors this process holds open.
inline int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        --n;  // the directory's own
    }
    return n;
}

// The descriptors this process holds open, each with what it refers to
// (a path, "socket:[inode]", "pipe:[inode]", ...).
inline std::map<int, std::string> descriptorTargets() {
    std::map<int, std::string> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
            char target[256] = {};
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
            fds[std::atoi(e->d_name)] = n > 0 ? std::string(target, size_t(n)) : std::string("?");
        }
        closedir(d);
    }
    return fds;
}

// The descriptors of `before` and `after` that differ, as " -fd:target"
// (gone or changed) and " +fd:target" (new or changed); a number that now
// refers to a thing of the same kind (the first six characters: "socket",
// "pipe:[", a path's start) counts as the same.
inline std::string descriptorDifference(const std::map<int, std::string>& before,
                                        const std::map<int, std::string>& after) {
    std::string out;
    const auto same = [](const std::map<int, std::string>& in, int fd, const std::string& target) {
        const auto it = in.find(fd);
        return it != in.end() && it->second.substr(0, 6) == target.substr(0, 6);
    };
    for (const auto& [fd, target] : before)
        if (!same(after, fd, target)) out += " -" + std::to_string(fd) + ":" + target;
    for (const auto& [fd, target] : after)
        if (!same(before, fd, target)) out += " +" + std::to_string(fd) + ":" + target;
    return out;
}

// The in-process simulator closes its side of a connection a moment later:
// the count is read once it stops moving.
inline int settledOpenDescriptors() {
    int last = openDescriptors();
    for (int stable = 0, i = 0; stable < 3 && i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = openDescriptors();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return last;
}

// The value of `v` below which the fraction `q` (0 to 1) of its values lie:
// the element at index q * size of the sorted values (0 when `v` is empty).
inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

inline double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// The median of the `n` values of `v` from `from` on.
inline double medianOf(const std::vector<double>& v, size_t from, size_t n) {
    std::vector<double> slice(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(from + n));
    return quantile(std::move(slice), 0.5);
}

// The lowest of the medians of `blocks` blocks of `size` values of `v`, one
// after the other from `from`. The time per unit of a run moves in levels
// for thousands of units at a time (the scheduler moving threads between
// one core and two, another thread on the same core's other half), which
// moves the median of a block with it; of several blocks one sits at the
// low level, while a cost that grew with the run raises every block.
inline double lowestBlockMedian(const std::vector<double>& v, size_t from, size_t blocks, size_t size) {
    double lowest = 0;
    for (size_t b = 0; b < blocks && from + (b + 1) * size <= v.size(); ++b) {
        const double m = medianOf(v, from + b * size, size);
        lowest = b == 0 ? m : std::min(lowest, m);
    }
    return lowest;
}

// The median of the slowest 1/`share` of `v` (at least one value): a cost
// that lands on one unit in `share` shows here when the median of all
// units does not move.
inline double slowShareMedian(std::vector<double> v, size_t share) {
    if (v.empty()) return 0;
    const size_t n = std::max<size_t>(1, v.size() / share);
    std::partial_sort(v.begin(), v.begin() + std::ptrdiff_t(n), v.end(), std::greater<double>());
    v.resize(n);
    return median(std::move(v));
}

inline double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}

} // namespace bench
