// An AT88SC1608 secure memory card (type code "51"): eight user zones of
// 256 bytes ('0' to '7'), the configuration zone of 128 bytes ('8'), three
// one-way fuses. The configuration zone, as the chip lays it out:
//   00-07  answer to reset area (the reset sends 00-03)   08-09  fab code
//   0A-0B  memory test zone (free)    0C-0F  card manufacturer code
//   10-17  lot history code           18-1F  identification number
//   20-2F  access registers: AR z at 20h+2z, PR z at 21h+2z (zone z)
//   30     authentication attempts counter (AAC)
//   31-37  cryptogram                 38-3F  secret seed (the authentication value)
//   40-7F  password sets 0-7, 8 bytes each at 40h+8s: the write password's
//          attempt counter and its 3 bytes, the read password's counter and
//          its 3 bytes. Write password 7 is the secure code.
// An access register's bits are active low (FFh: no protection): bits 7-6
// the password mode (11 none, 10 the write password to write, 0x also the
// read or write password to read), bits 5-4 the authentication mode (the
// same, for the authentication), bit 1 clear: modify forbidden (read-only),
// bit 0 clear: program only (a write clears bits, never sets them). PR z
// bits 2-0 name the password set that guards zone z. An attempt counter
// holds one set bit per try left (8 when full).
//
// The answer to reset is synchronous (ISO/IEC 7816-10): 32 clock pulses
// carry the four bytes 2C AA 55 A0 from configuration bytes 00-03, each
// least significant bit first. The data sheet fixes no value for 04-07, the
// rest of the area; the model leaves them FFh, as it does every other byte
// the factory is not known to write.
//
// The reader resets the card with 91h '0' '4' and sends it CLA 04h blocks:
//   B0 zone addr len      read           D0 zone addr len d..  write
//   20 30h+s/40h+s 00 03 p1 p2 p3  verify the read/write password of set s
//   21 00 00 08 k1..k8    verify the authentication value (compared as sent)
//   D2 00 00 08 k1..k8    write the authentication value (secret seed)
//   B1 00 00 03           read the fuses: the fuse byte, 00h, 00h
//   D1 00 00 00           blow the next intact fuse (needs the secure code)
// The program names the passwords by zone; the reader verifies set s for
// "zone s+1", which guards that zone only once its PR names set s.
// A fresh card holds FFh in the user zones and the free bytes of the
// configuration zone, FFh in every access and password register (open
// zones, each guarded by set 7), every password FF FF FF, the
// authentication value eight FFh, full counters and every fuse intact.
#pragma once

#include "cards/chip_apdu.h"
#include "cards/contact_chip.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace z60sim {

class At88sc1608 : public ContactChip {
public:
    static constexpr int kUserZones = 8;
    static constexpr int kConfigZone = 8;  // zone code '8'
    static constexpr size_t kUserZoneSize = 256;
    static constexpr size_t kConfigZoneSize = 128;
    static constexpr int kTries = 8;  // per password and for the authentication
    static constexpr int kSecureCodeSet = 7;

    // Where the configuration zone keeps what the chip works by.
    static constexpr size_t kAccessRegisters = 0x20;
    static constexpr size_t kAuthCounter = 0x30;
    static constexpr size_t kSecretSeed = 0x38;
    static constexpr size_t kPasswordSets = 0x40;

    using Password = std::array<uint8_t, 3>;
    using AuthValue = std::array<uint8_t, 8>;
    // What a fresh card holds; the program's built-in password and
    // authentication bytes default to the same.
    static constexpr Password kDefaultPassword{{0xFF, 0xFF, 0xFF}};
    static constexpr AuthValue kDefaultAuth{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

    // Bits of the fuse byte, 1 while the fuse is intact, blown in this order.
    static constexpr uint8_t kFab = 0x01;  // blown: ATR, fab code and lot history fixed
    static constexpr uint8_t kCma = 0x02;  // blown: the card manufacturer code fixed
    static constexpr uint8_t kPer = 0x04;  // blown: personalized, the rest of the zone fixed but the passwords
    static constexpr uint8_t kFreshFuses = kFab | kCma | kPer;
    // Whether a fuse byte (bits 0-2) is one the blowing order can leave:
    // 07h, 06h (FAB blown), 04h (FAB and CMA) or 00h.
    static constexpr bool reachableFuses(uint8_t fuses) {
        return fuses == kFreshFuses || fuses == (kCma | kPer) || fuses == kPer || fuses == 0;
    }

    enum class PasswordKind { Read, Write };

    At88sc1608();

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<At88sc1608>(*this); }
    std::string typeCode() const override { return "51"; }
    std::string name() const override { return "AT88SC1608"; }
    // Ends the power session: every verification and the authentication.
    void powerOff() override;

    // Powers (or resets) the card, ending the verifications of the session
    // before, and gives its answer to reset (configuration bytes 00-03).
    std::vector<uint8_t> reset();
    bool powered() const override { return powered_; }
    // The fresh card's answer to reset, as bytes 00-03 of its configuration zone hold it.
    static constexpr std::array<uint8_t, 4> kAnswerToReset{{0x2C, 0xAA, 0x55, 0xA0}};

    // One block; the station answers "not powered" itself. CLA other than
    // 04h 6E00, unknown INS 6D00; then per INS: P1/P2 (zone, password set,
    // address, fixed 00h) 6B00, P3 and data count 6700, a range past the
    // zone's end 6B00, access not granted 6F00, a wrong password or value
    // 6F01, the try that empties its counter and any try after 6F02.
    ResponseApdu command(const MemoryApdu& apdu);

    // The card's state, for tests and the control input. Zone 0..8.
    std::vector<uint8_t>& zone(int z) { return zones_[size_t(z)]; }
    const std::vector<uint8_t>& zone(int z) const { return zones_[size_t(z)]; }
    std::vector<uint8_t>& config() { return zones_[kConfigZone]; }
    const std::vector<uint8_t>& config() const { return zones_[kConfigZone]; }
    // Zone z's access register and the password set that guards it (its PR
    // keeps FFh in bits 7-3, as a fresh card has them).
    void setAccess(int zone, uint8_t accessRegister, int passwordSet);
    void setPassword(PasswordKind kind, int set, const Password& value);
    int passwordTriesLeft(PasswordKind kind, int set) const;
    bool passwordVerified(PasswordKind kind, int set) const;
    void setAuthValue(const AuthValue& value);
    int authTriesLeft() const;
    bool authenticated() const { return authenticated_; }
    uint8_t fuses() const { return fuses_; }
    void setFuses(uint8_t fuses) { fuses_ = uint8_t(fuses & kFreshFuses); }

private:
    enum class Access { Read, Write };
    // Where the attempt counter of a password is; its 3 bytes follow it.
    static size_t passwordAt(PasswordKind kind, int set) {
        return kPasswordSets + size_t(set) * 8 + (kind == PasswordKind::Read ? 4 : 0);
    }
    static size_t verifiedIndex(PasswordKind kind, int set) {
        return size_t(kind == PasswordKind::Write) * kUserZones + size_t(set);
    }

    bool userZoneAllowed(int zone, Access access) const;
    bool configWriteAllowed(size_t address) const;
    bool secretReadable(size_t address) const;
    ResponseApdu readWrite(const MemoryApdu& a, Access access);
    // A password or the authentication value presented: `right` the comparison's outcome.
    ResponseApdu present(size_t counterAt, bool right, bool& verified);
    void endSession();

    std::array<std::vector<uint8_t>, kUserZones + 1> zones_;
    std::array<bool, 2 * kUserZones> verified_{};  // read passwords of sets 0..7, then the write passwords
    bool authenticated_ = false;
    uint8_t fuses_ = kFreshFuses;
    bool powered_ = false;
};

} // namespace z60sim
