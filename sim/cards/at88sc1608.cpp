#include "cards/at88sc1608.h"

#include <algorithm>

namespace z60sim {

namespace {

// What an access to a zone needs.
enum class Need { Nothing, ReadOrWritePassword, WritePassword, PerIntact };

struct Rule {
    bool settingsZone;
    bool write;
    Need need;
};

constexpr Rule kRules[] = {
    {false, false, Need::ReadOrWritePassword},
    {false, true, Need::WritePassword},
    {true, false, Need::Nothing},
    {true, true, Need::PerIntact},
};

} // namespace

At88sc1608::At88sc1608() {
    for (int z = 0; z < kUserZones; ++z) zones_[size_t(z)].assign(kUserZoneSize, 0xFF);
    zones_[kSettingsZone].assign(kSettingsZoneSize, 0xFF);
    for (auto& p : passwords_) p.value = kDefaultPassword;
    auth_.value = kDefaultAuth;
}

const std::vector<uint8_t>& At88sc1608::answerToReset() {
    static const std::vector<uint8_t> atr{0x3B, 0xB2, 0x11, 0x00};
    return atr;
}

void At88sc1608::endSession() {
    for (auto& p : passwords_) p.verified = false;
    auth_.verified = false;
}

void At88sc1608::powerOff() {
    powered_ = false;
    endSession();
}

std::vector<uint8_t> At88sc1608::reset() {
    endSession();
    powered_ = true;
    return answerToReset();
}

void At88sc1608::setPassword(PasswordKind kind, int zone, const Password& value) {
    password(kind, zone) = Secret<3>{value};
}

int At88sc1608::passwordTriesLeft(PasswordKind kind, int zone) const { return password(kind, zone).triesLeft; }

bool At88sc1608::passwordVerified(PasswordKind kind, int zone) const { return password(kind, zone).verified; }

void At88sc1608::setAuthValue(const AuthValue& value) { auth_ = Secret<8>{value}; }

bool At88sc1608::allowed(int zone, Access access) const {
    const bool settings = zone == kSettingsZone;
    const bool write = access == Access::Write;
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [&](const Rule& r) { return r.settingsZone == settings && r.write == write; });
    switch (rule->need) {
    case Need::Nothing:
        return true;
    case Need::ReadOrWritePassword:
        return passwordVerified(PasswordKind::Read, zone) || passwordVerified(PasswordKind::Write, zone);
    case Need::WritePassword:
        return passwordVerified(PasswordKind::Write, zone);
    case Need::PerIntact:
        return (fuses_ & kPer) != 0;
    }
    return false;
}

ResponseApdu At88sc1608::readWrite(const MemoryApdu& a, Access access) {
    const int zone = a.p1 - '0';
    if (zone < 0 || zone > kSettingsZone) return ResponseApdu::status(sw::kWrongParameters);
    std::vector<uint8_t>& mem = zones_[size_t(zone)];
    const size_t address = a.p2, count = a.p3;
    if (address >= mem.size()) return ResponseApdu::status(sw::kWrongParameters);
    const bool write = access == Access::Write;
    if (count == 0 || a.data.size() != (write ? count : 0)) return ResponseApdu::status(sw::kWrongLength);
    if (address + count > mem.size()) return ResponseApdu::status(sw::kWrongParameters);
    if (!allowed(zone, access)) return ResponseApdu::status(sw::kExecuteError);

    const auto first = mem.begin() + std::ptrdiff_t(address);
    if (write) {
        std::copy(a.data.begin(), a.data.end(), first);
        return ResponseApdu::ok({});
    }
    return ResponseApdu::ok({first, first + std::ptrdiff_t(count)});
}

template <size_t N>
ResponseApdu At88sc1608::present(Secret<N>& s, const std::vector<uint8_t>& value) {
    if (s.triesLeft == 0) return ResponseApdu::status(sw::kPasswordLocked);
    if (std::equal(value.begin(), value.end(), s.value.begin(), s.value.end())) {
        s.triesLeft = kTries;
        s.verified = true;
        return ResponseApdu::ok({});
    }
    --s.triesLeft;
    s.verified = false;
    return ResponseApdu::status(sw::kPasswordWrong);
}

ResponseApdu At88sc1608::command(const MemoryApdu& a) {
    if (a.cla != 0x04) return ResponseApdu::status(sw::kClaNotSupported);
    // Header of the commands with fixed P1 P2 00 00 and a fixed P3.
    const auto fixed = [&](uint8_t p3, size_t dataCount) -> std::optional<ResponseApdu> {
        if (a.p1 != 0 || a.p2 != 0) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != p3 || a.data.size() != dataCount) return ResponseApdu::status(sw::kWrongLength);
        return std::nullopt;
    };
    switch (a.ins) {
    case 0xB0:
        return readWrite(a, Access::Read);
    case 0xD0:
        return readWrite(a, Access::Write);
    case 0x20: {
        const bool write = a.p1 >= 0x40;
        const int zone = a.p1 - (write ? 0x40 : 0x30);
        if (zone < 0 || zone >= kUserZones || a.p2 != 0) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != 3 || a.data.size() != 3) return ResponseApdu::status(sw::kWrongLength);
        return present(password(write ? PasswordKind::Write : PasswordKind::Read, zone), a.data);
    }
    case 0x21:
        if (auto bad = fixed(8, 8)) return *bad;
        return present(auth_, a.data);
    case 0xD2:
        if (auto bad = fixed(8, 8)) return *bad;
        if (!(fuses_ & kPer) && !auth_.verified) return ResponseApdu::status(sw::kExecuteError);
        std::copy(a.data.begin(), a.data.end(), auth_.value.begin());
        auth_.triesLeft = kTries;
        return ResponseApdu::ok({});
    case 0xB1:
        if (auto bad = fixed(3, 0)) return *bad;
        return ResponseApdu::ok({fuses_, 0x00, 0x00});
    case 0xD1: {
        if (auto bad = fixed(0, 0)) return *bad;
        for (uint8_t bit : {kFab, kCma, kPer}) {
            if (fuses_ & bit) {
                fuses_ = uint8_t(fuses_ & ~bit);
                return ResponseApdu::ok({});
            }
        }
        return ResponseApdu::status(sw::kExecuteError);
    }
    default:
        return ResponseApdu::status(sw::kInsNotSupported);
    }
}

} // namespace z60sim
