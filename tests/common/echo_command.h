// A test-side command of the simulated reader: 'z' '1' echoes the
// command's data in a positive reply (reply frame = data + 10 bytes), so a
// test can send and receive frames of any length it likes.
#pragma once

#include "exchange/command_window.h"
#include "simulator.h"

#include <cstdint>
#include <vector>

namespace z60test {

inline void installEcho(z60sim::Simulator& sim) {
    sim.withModel([](z60sim::ReaderModel& m) {
        m.registerCommand('z', [](z60sim::ReaderModel&, const z60sim::CommandBody& c) {
            return z60sim::ReplyBody::ok(c, c.data);
        });
    });
}

// The echo command's image of `frameBytes` bytes (at least 8): data bytes
// 01 08 0F ..., seven apart.
inline std::vector<uint8_t> echoImage(size_t frameBytes) {
    std::vector<uint8_t> data(frameBytes - 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    return z60app::buildFrameImage('z', '1', data);
}

} // namespace z60test
