// The command side of an ISO/IEC 7816-4 microprocessor card, shared by the
// chips that speak APDUs (the contact CPU card, the SAMs, later the RF CPU
// cards). It takes short command APDUs (cases 1 to 4; no extended lengths)
// and answers SELECT, GET CHALLENGE and GET RESPONSE:
//   00 A4 00 00|0C 02 fid     select a file by identifier (3F00, ...)
//   00 A4 04 00|0C Lc name    select a DF by name (1PAY.SYS.DDF01, ...)
//   00 84 00 00 Le            Le (4 or 8) bytes of challenge
//   00 C0 00 00 Le            the answer a T=0 command left pending
// P2 00h answers the file's control information (FCI), 0Ch nothing. Under
// T=1 the data come at once with 9000. Under T=0 a command whose Le is not
// in P3 (SELECT) leaves them pending and answers 61xx; GET RESPONSE then
// gives Le of them: all that is left 9000, fewer 61 and the rest, more
// 6Cxx with what is left, nothing pending 6985. Any other command drops
// what is pending. Under T=0 a case 2 command whose P3 (Le, 00h meaning
// 256) asks for a length the card cannot give answers the procedure bytes
// 6Cxx with the length it can (GET CHALLENGE: 6C08); under T=1 6700.
// Checks in this order: CLA outside 00h-0Fh 6E00, an unknown INS 6D00, a
// body whose length does not fit its Lc (or an extended Lc of 0) 6700, then
// each command's P1 P2 6B00, data and Le 6700, an unknown file 6A82.
#pragma once

#include "cards/chip_apdu.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace z60sim {

enum class Protocol { T0, T1 };

// The files a card lets SELECT find, with the control information each answers.
struct CardFiles {
    std::map<uint16_t, std::vector<uint8_t>> byId;
    std::map<std::vector<uint8_t>, std::vector<uint8_t>> byName;
};

// One BER-TLV object: a one- or two-byte tag (a tag above FFh takes two
// bytes), the length in one byte (values up to 127 bytes), the value.
std::vector<uint8_t> tlv(uint16_t tag, const std::vector<uint8_t>& value);

class ApduEngine {
public:
    ApduEngine(Protocol protocol, CardFiles files, uint32_t challengeSeed);

    // One command APDU of at least four bytes (a shorter one is answered
    // 6700; the reader refuses those before they reach a card).
    ResponseApdu exchange(const std::vector<uint8_t>& command);
    // The card was reset or lost its supply: nothing is pending any more.
    void reset() { pending_.clear(); }

    Protocol protocol() const { return protocol_; }
    bool responsePending() const { return !pending_.empty(); }

private:
    // The body after the header as the short cases read it.
    struct Body {
        std::vector<uint8_t> data;
        std::optional<size_t> ne;  // Le present (00h meaning 256)
    };
    static std::optional<Body> parseBody(const std::vector<uint8_t>& command);
    ResponseApdu select(uint8_t p1, uint8_t p2, const Body& body);
    ResponseApdu challenge(uint8_t p1, uint8_t p2, const Body& body);
    ResponseApdu getResponse(uint8_t p1, uint8_t p2, const Body& body);

    Protocol protocol_;
    CardFiles files_;
    std::minstd_rand random_;
    std::vector<uint8_t> pending_;  // T=0: what GET RESPONSE has still to give
};

} // namespace z60sim
