// An AT88SC1608 secure memory card (type code "51"): eight user zones of
// 256 bytes ('0' to '7') and a settings zone of 128 bytes ('8'), sixteen
// 3-byte passwords (a read and a write password per user zone), an 8-byte
// authentication value and three one-way fuses. The reader resets it with
// 91h '0' '4' and sends it CLA 04h blocks:
//   B0 zone addr len      read           D0 zone addr len d..  write
//   20 30h+z/40h+z 00 03 p1 p2 p3  verify the read/write password of zone z
//   21 00 00 08 k1..k8    verify the authentication value
//   D2 00 00 08 k1..k8    replace the authentication value
//   B1 00 00 03           read the fuses: the fuse byte, 00h, 00h
//   D1 00 00 00           blow the next intact fuse
// A fresh card holds FFh everywhere, the default passwords and
// authentication value below, every fuse intact.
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
    static constexpr int kSettingsZone = 8;  // zone code '8'
    static constexpr size_t kUserZoneSize = 256;
    static constexpr size_t kSettingsZoneSize = 128;
    static constexpr int kTries = 8;  // per password and for the authentication

    using Password = std::array<uint8_t, 3>;
    using AuthValue = std::array<uint8_t, 8>;
    // What a fresh card holds; the program's built-in password and
    // authentication bytes default to the same.
    static constexpr Password kDefaultPassword{{0xFF, 0xFF, 0xFF}};
    static constexpr AuthValue kDefaultAuth{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

    // Bits of the fuse byte, 1 while the fuse is intact, blown in this order.
    static constexpr uint8_t kFab = 0x01;
    static constexpr uint8_t kCma = 0x02;
    static constexpr uint8_t kPer = 0x04;  // blown: the settings zone is read-only
    static constexpr uint8_t kFreshFuses = kFab | kCma | kPer;

    enum class PasswordKind { Read, Write };

    At88sc1608();

    std::unique_ptr<ContactChip> clone() const override { return std::make_unique<At88sc1608>(*this); }
    std::string typeCode() const override { return "51"; }
    // Ends the power session: every verification and the authentication.
    void powerOff() override;

    // Powers (or resets) the card, ending the verifications of the session
    // before, and gives its answer to reset.
    std::vector<uint8_t> reset();
    bool powered() const { return powered_; }
    static const std::vector<uint8_t>& answerToReset();

    // One block; the station answers "not powered" itself. CLA other than
    // 04h 6E00, unknown INS 6D00; then per INS: P1/P2 (zone, password
    // number, address, fixed 00h) 6B00, P3 and data count 6700, a range
    // past the zone's end 6B00, access not granted 6F00, a wrong password
    // or value 6F01, no tries left 6F02. Who may do what is one table (see
    // the .cpp): reading a user zone needs its read or write password,
    // writing it its write password, verified since the last reset; the
    // settings zone is read freely and written while PER is intact.
    ResponseApdu command(const MemoryApdu& apdu);

    // The card's state, for tests and the control input. Zone 0..8.
    std::vector<uint8_t>& zone(int z) { return zones_[size_t(z)]; }
    const std::vector<uint8_t>& zone(int z) const { return zones_[size_t(z)]; }
    void setPassword(PasswordKind kind, int zone, const Password& value);
    int passwordTriesLeft(PasswordKind kind, int zone) const;
    bool passwordVerified(PasswordKind kind, int zone) const;
    void setAuthValue(const AuthValue& value);
    int authTriesLeft() const { return auth_.triesLeft; }
    bool authenticated() const { return auth_.verified; }
    uint8_t fuses() const { return fuses_; }

private:
    template <size_t N>
    struct Secret {
        std::array<uint8_t, N> value{};
        int triesLeft = kTries;
        bool verified = false;  // in this power session
    };
    enum class Access { Read, Write };

    bool allowed(int zone, Access access) const;
    ResponseApdu readWrite(const MemoryApdu& a, Access access);
    template <size_t N>
    static ResponseApdu present(Secret<N>& s, const std::vector<uint8_t>& value);
    static size_t passwordIndex(PasswordKind kind, int zone) {
        return size_t(kind == PasswordKind::Write) * kUserZones + size_t(zone);
    }
    Secret<3>& password(PasswordKind kind, int zone) { return passwords_[passwordIndex(kind, zone)]; }
    const Secret<3>& password(PasswordKind kind, int zone) const { return passwords_[passwordIndex(kind, zone)]; }
    void endSession();

    std::array<std::vector<uint8_t>, kUserZones + 1> zones_;
    std::array<Secret<3>, 2 * kUserZones> passwords_;  // read passwords of zones 0..7, then the write passwords
    Secret<8> auth_;
    uint8_t fuses_ = kFreshFuses;
    bool powered_ = false;
};

} // namespace z60sim
