/*
 * ApduEngine answers short command APDUs from a fixed set of selectable files. exchange() checks
 * the header, splits the body into data and Le with parseBody(), then hands the result to
 * select(), challenge() or getResponse(). The only state kept between commands is pending_: under
 * T=0, select() fills it, getResponse() drains it, and every other command empties it first.
 * Challenges come from a seeded minstd_rand, so a given seed always yields the same challenge
 * bytes.
 */
#include "cards/apdu_engine.h"

#include <algorithm>
#include <utility>

namespace z60sim {

namespace {
constexpr uint16_t kChallengeLength = 8;  // 4 is given too when asked for
} // namespace

// The length byte is the low byte of value.size(). For example, tag 6Fh with a 3-byte value gives
// 6F 03 then the value, and tag 9F38h gives 9F 38 first; a tag of 00xxh takes one byte.
std::vector<uint8_t> tlv(uint16_t tag, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> out;
    if (tag > 0xFF) out.push_back(uint8_t(tag >> 8));
    out.push_back(uint8_t(tag & 0xFF));
    out.push_back(uint8_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// A seed of 0 is taken as 1.
ApduEngine::ApduEngine(Protocol protocol, CardFiles files, uint32_t challengeSeed)
    : protocol_(protocol), files_(std::move(files)), random_(challengeSeed == 0 ? 1 : challengeSeed) {}

std::optional<ApduEngine::Body> ApduEngine::parseBody(const std::vector<uint8_t>& c) {
    const size_t n = c.size();
    if (n == 4) return Body{};                                 // case 1
    if (n == 5) return Body{{}, c[4] == 0 ? 256 : c[4]};      // case 2
    const size_t lc = c[4];
    if (lc == 0) return std::nullopt;                          // extended length: not taken
    // The end is clamped to the command, so a body shorter than Lc is copied short and then
    // refused below. For example, 00 A4 00 00 02 3F 00 gives data 3F 00, and with one more byte 00
    // it becomes case 4 with Ne 256.
    Body b{{c.begin() + 5, c.begin() + std::ptrdiff_t(std::min(n, 5 + lc))}, std::nullopt};
    if (n == 5 + lc) return b;                                 // case 3
    if (n == 6 + lc) {                                         // case 4
        b.ne = c[n - 1] == 0 ? 256 : c[n - 1];
        return b;
    }
    return std::nullopt;
}

ResponseApdu ApduEngine::exchange(const std::vector<uint8_t>& c) {
    if (c.size() < 4) return ResponseApdu::status(sw::kWrongLength);
    const uint8_t cla = c[0], ins = c[1], p1 = c[2], p2 = c[3];
    // This is cleared before any check, so even a refused command drops what a T=0 SELECT left.
    // Only INS C0h keeps it, whatever its own parameters.
    if (ins != 0xC0) pending_.clear();
    if (cla > 0x0F) return ResponseApdu::status(sw::kClaNotSupported);
    if (ins != 0xA4 && ins != 0x84 && ins != 0xC0) return ResponseApdu::status(sw::kInsNotSupported);
    const std::optional<Body> body = parseBody(c);
    if (!body) return ResponseApdu::status(sw::kWrongLength);
    switch (ins) {
    case 0xA4:
        return select(p1, p2, *body);
    case 0x84:
        return challenge(p1, p2, *body);
    default:
        return getResponse(p1, p2, *body);
    }
}

ResponseApdu ApduEngine::select(uint8_t p1, uint8_t p2, const Body& body) {
    if ((p1 != 0x00 && p1 != 0x04) || (p2 != 0x00 && p2 != 0x0C)) return ResponseApdu::status(sw::kWrongParameters);
    if (body.data.empty() || (p1 == 0x00 && body.data.size() != 2)) return ResponseApdu::status(sw::kWrongLength);
    const std::vector<uint8_t>* fci = nullptr;
    if (p1 == 0x00) {
        // The two data bytes form the identifier high byte first: 3F 00 looks up 3F00h.
        const auto it = files_.byId.find(uint16_t(body.data[0] << 8 | body.data[1]));
        if (it != files_.byId.end()) fci = &it->second;
    } else {
        const auto it = files_.byName.find(body.data);
        if (it != files_.byName.end()) fci = &it->second;
    }
    if (!fci) return ResponseApdu::status(sw::kFileNotFound);
    if (p2 == 0x0C || fci->empty()) return ResponseApdu::ok({});
    if (protocol_ == Protocol::T0) {
        pending_ = *fci;
        // SW2 carries the low byte of the FCI length, so a 20-byte FCI answers 6114.
        return ResponseApdu::status(uint16_t(sw::kMoreData | (pending_.size() & 0xFF)));
    }
    // A case 3 SELECT has no Le and gets the whole FCI. Otherwise the FCI is cut to Ne: a 30-byte
    // FCI with Le 10 gives its first 10 bytes.
    const size_t n = std::min(fci->size(), body.ne.value_or(fci->size()));
    return ResponseApdu::ok({fci->begin(), fci->begin() + std::ptrdiff_t(n)});
}

ResponseApdu ApduEngine::challenge(uint8_t p1, uint8_t p2, const Body& body) {
    if (p1 != 0 || p2 != 0) return ResponseApdu::status(sw::kWrongParameters);
    if (!body.data.empty() || !body.ne) return ResponseApdu::status(sw::kWrongLength);
    if (*body.ne != 4 && *body.ne != 8) {
        // T=0: P3 is Le, and a wrong one gets the procedure bytes 6Cxx with
        // the length to send again (the full challenge, 8 bytes).
        return ResponseApdu::status(protocol_ == Protocol::T0 ? uint16_t(sw::kWrongLe | kChallengeLength)
                                                              : sw::kWrongLength);
    }
    std::vector<uint8_t> bytes(*body.ne);
    for (auto& b : bytes) b = uint8_t(random_() & 0xFF);
    return ResponseApdu::ok(std::move(bytes));
}

ResponseApdu ApduEngine::getResponse(uint8_t p1, uint8_t p2, const Body& body) {
    if (p1 != 0 || p2 != 0) return ResponseApdu::status(sw::kWrongParameters);
    if (!body.data.empty() || !body.ne) return ResponseApdu::status(sw::kWrongLength);
    if (pending_.empty()) return ResponseApdu::status(sw::kConditionsNotSatisfied);
    const size_t ne = *body.ne;
    // Nothing is consumed here: with 20 bytes pending, Le 32 answers 6C14 and the 20 bytes stay
    // for the next GET RESPONSE.
    if (ne > pending_.size()) return ResponseApdu::status(uint16_t(sw::kWrongLe | (pending_.size() & 0xFF)));
    ResponseApdu r = ResponseApdu::ok({pending_.begin(), pending_.begin() + std::ptrdiff_t(ne)});
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(ne));
    // With 20 bytes pending and Le 8, eight bytes come back with 610C. A later Le of 12 empties
    // pending_ and keeps the ok status.
    if (!pending_.empty()) {
        r.sw1 = 0x61;
        r.sw2 = uint8_t(pending_.size() & 0xFF);
    }
    return r;
}

} // namespace z60sim
