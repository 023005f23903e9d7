/*
 * Builds and checks the simulator's frames. crc16 folds each byte into a 16-bit register one bit
 * at a time. buildFrame wraps a body in STX, a two-byte length and that CRC. buildCommandFrame
 * puts 'C', CM and PM before the data and then frames it. frameCrcOk recomputes the CRC over all
 * bytes except the last two and compares them.
 */
#include "frame.h"

#include <algorithm>

namespace z60sim {

uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte is xored into the high half of the register, so its bits are shifted out most
        // significant first.
        crc ^= static_cast<uint16_t>(p[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> buildFrame(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f;
    f.reserve(body.size() + 5);
    f.push_back(kStx);
    f.push_back(static_cast<uint8_t>(body.size() >> 8));
    f.push_back(static_cast<uint8_t>(body.size() & 0xFF));
    f.insert(f.end(), body.begin(), body.end());
    // The CRC covers the STX and length bytes as well as the body.
    const uint16_t c = crc16(f);
    f.push_back(static_cast<uint8_t>(c >> 8));
    f.push_back(static_cast<uint8_t>(c & 0xFF));
    return f;
}

std::vector<uint8_t> buildCommandFrame(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body(3 + data.size());
    body[0] = 'C';
    body[1] = cm;
    body[2] = pm;
    std::copy(data.begin(), data.end(), body.begin() + 3);
    return buildFrame(body);
}

bool frameCrcOk(const std::vector<uint8_t>& frame) {
    // Five bytes is the smallest frame: a three-byte header and a two-byte CRC around an empty
    // body.
    if (frame.size() < 5) return false;
    const size_t n = frame.size() - 2;
    const uint16_t c = crc16(frame.data(), n);
    return frame[n] == static_cast<uint8_t>(c >> 8) && frame[n + 1] == static_cast<uint8_t>(c & 0xFF);
}

} // namespace z60sim
