// Frame helpers shared by the simulator's links: CRC-16/XMODEM and the
// reply frame F2 RLEN body CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z60sim {

constexpr uint8_t kStx = 0xF2;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEot = 0x04;

// CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final xor.
uint16_t crc16(const uint8_t* p, size_t n);
inline uint16_t crc16(const std::vector<uint8_t>& v) { return crc16(v.data(), v.size()); }

// F2, length (high first), body, CRC (high first).
std::vector<uint8_t> buildFrame(const std::vector<uint8_t>& body);

// The command frame of 'C' CM PM data.
std::vector<uint8_t> buildCommandFrame(uint8_t cm, uint8_t pm, const std::vector<uint8_t>& data = {});

// True when `frame` (F2 LEN body CRC, exactly LEN + 5 bytes) carries a matching CRC.
bool frameCrcOk(const std::vector<uint8_t>& frame);

} // namespace z60sim
