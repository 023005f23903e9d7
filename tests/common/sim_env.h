// Test fixtures around the reader simulator (no Qt).
//
//   z60test::SimReader reader;           // simulator running, reached as COM1
//   ORVZ60ROpenWithBaut("COM1", 115200); // ... through ORV_Z60_COM1
//
// PortEnv points every ORV_Z60_COMn (n = 1..9) at a silent pseudo-terminal so
// no test ever touches a real port, points ORV_Z60_HID_SOCKET at a socket that
// does not exist (no HID device), and restores the environment when it goes.
#pragma once

#include "simulator.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace z60test {

class PortEnv {
public:
    PortEnv();
    ~PortEnv();
    PortEnv(const PortEnv&) = delete;
    PortEnv& operator=(const PortEnv&) = delete;

    void setPort(int n, const std::string& path);  // ORV_Z60_COMn = path
    void setHidSocket(const std::string& path);    // ORV_Z60_HID_SOCKET = path
    std::string silentPath(int n) const;           // the silent port behind COMn

private:
    void set(const std::string& name, const std::string& value);
    std::map<std::string, std::optional<std::string>> saved_;
    std::vector<std::unique_ptr<z60sim::SilentPort>> silent_;
};

// A started simulator that answers as COM`com` and on the HID socket.
struct SimReader {
    explicit SimReader(z60sim::SimOptions opts = {}, int com = 1);
    z60sim::Simulator sim;
    PortEnv env;
};

} // namespace z60test
