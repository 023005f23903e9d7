// Helpers shared by the driver tests.
#pragma once

#include "orv_z60n.h"
#include "sim_env.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace drvtest {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

inline long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Outputs of one exchange, pre-filled with sentinels so a test sees what the
// library wrote and what it left alone.
struct Outputs {
    uint8_t reType = 0xEE, reCM = 0xEE, rePM = 0xEE, st1 = 0xEE, st0 = 0xEE;
    int32_t recLen = -77;
    uint8_t recData[1025];
    Outputs() { std::fill(std::begin(recData), std::end(recData), 0xEE); }
    Bytes data() const { return recLen > 0 ? Bytes(recData, recData + recLen) : Bytes{}; }
};

// A reader command that answers with its own data ('e', positive), so a test
// chooses the length of the reply body: 5 + DataLen.
constexpr uint8_t kEchoCm = 'e';
inline void addEchoCommand(z60sim::Simulator& sim) {
    sim.withModel([](z60sim::ReaderModel& m) {
        m.registerCommand(kEchoCm, [](z60sim::ReaderModel&, const z60sim::CommandBody& c) {
            return z60sim::ReplyBody::ok(c, c.data);
        });
    });
}

inline Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

inline int32_t serialExe(int32_t h, uint8_t cm, uint8_t pm, const Bytes& data, Outputs& o) {
    return RS232_ExeCommand(h, cm, pm, static_cast<int32_t>(data.size()), data.data(), &o.reType, &o.st1,
                            &o.st0, &o.recLen, o.recData);
}

inline int32_t serialIc(int32_t h, uint8_t cm, uint8_t pm, const Bytes& data, Outputs& o) {
    return RS232_ICCardTransmit(h, 0, cm, pm, static_cast<int32_t>(data.size()), data.data(), &o.reType,
                                &o.reCM, &o.rePM, &o.st1, &o.st0, &o.recLen, o.recData);
}

inline int32_t usbExe(int32_t h, uint8_t cm, uint8_t pm, const Bytes& data, Outputs& o) {
    return USB_ExeCommand(h, cm, pm, static_cast<int32_t>(data.size()), data.data(), &o.reType, &o.st1,
                          &o.st0, &o.recLen, o.recData);
}

inline int32_t usbIc(int32_t h, uint8_t cm, uint8_t pm, const Bytes& data, Outputs& o) {
    return USB_ICCardTransmit(h, 0, cm, pm, static_cast<int32_t>(data.size()), data.data(), &o.reType,
                              &o.reCM, &o.rePM, &o.st1, &o.st0, &o.recLen, o.recData);
}

} // namespace drvtest
