// Test fixtures.
#include "sim_env.h"

#include <cstdlib>

namespace z60test {

// Nine silent ports are kept alive in silent_ so that each path stays valid while its variable
// points at it; COMn maps to silent_[n - 1].
PortEnv::PortEnv() {
    for (int n = 1; n <= 9; ++n) {
        silent_.push_back(std::make_unique<z60sim::SilentPort>());
        set("ORV_Z60_COM" + std::to_string(n), silent_.back()->path());
    }
    set("ORV_Z60_HID_SOCKET", "/nonexistent/z60-no-reader.sock");
}

// Each variable goes back to what it was before its first set: one that was absent is removed
// rather than left set.
PortEnv::~PortEnv() {
    for (const auto& [name, value] : saved_) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
}

void PortEnv::set(const std::string& name, const std::string& value) {
    // Only the first change of a name saves its old value, so a later setPort on the same COMn
    // restores the original value and not the silent path.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
}

void PortEnv::setPort(int n, const std::string& path) { set("ORV_Z60_COM" + std::to_string(n), path); }

void PortEnv::setHidSocket(const std::string& path) { set("ORV_Z60_HID_SOCKET", path); }

std::string PortEnv::silentPath(int n) const {
    return n >= 1 && n <= static_cast<int>(silent_.size()) ? silent_[n - 1]->path() : std::string();
}

// env follows sim, so it is built before this body runs; the simulator's paths then replace its
// silent ones, and an empty path leaves the silent port in place.
SimReader::SimReader(z60sim::SimOptions opts, int com) : sim(std::move(opts)) {
    sim.start();
    if (!sim.serialPath().empty()) env.setPort(com, sim.serialPath());
    if (!sim.socketPath().empty()) env.setHidSocket(sim.socketPath());
}

} // namespace z60test
