/*
 * At88sc1608 keeps the user zones and the configuration zone in zones_, with the configuration
 * zone at index kConfigZone. command() dispatches on INS. Reads and writes go through readWrite(),
 * which consults userZoneAllowed() for user zones and configWriteAllowed() or secretReadable() for
 * configuration bytes. VERIFY and AUTHENTICATE go through present(). These checks read access
 * registers, password sets and fuses_, together with the session flags verified_ and
 * authenticated_, which endSession() clears on reset and power-off.
 */
#include "cards/at88sc1608.h"

#include "cards/attempt_counter.h"

#include <algorithm>

namespace z60sim {

namespace {

// What an access register's mode bits (password or authentication, 0-3)
// ask of a read and of a write: nothing, the set's read or write password
// (or the authentication), or the write password (or the authentication).
enum class Need { Nothing, ToRead, ToWrite };
// Rows are the two mode bits, and columns are read then write. Mode 10 opens reads; mode 11 opens
// both reads and writes.
constexpr Need kModeNeeds[4][2] = {
    /* 00 */ {Need::ToRead, Need::ToWrite},
    /* 01 */ {Need::ToRead, Need::ToWrite},
    /* 10 */ {Need::Nothing, Need::ToWrite},
    /* 11 */ {Need::Nothing, Need::Nothing},
};

// The parts of the configuration zone: the fuse whose blowing fixes each
// (0: never fixed) and whether it holds secrets that do not read back.
struct Region {
    size_t first, last;
    uint8_t fixedBy;
    bool secret;
    bool free;  // read and written by anyone
};
// Entries run in ascending address order with no gap, which regionOf() relies on.
constexpr Region kRegions[] = {
    {0x00, 0x09, At88sc1608::kFab, false, false},  // answer to reset, fab code
    {0x0A, 0x0B, 0, false, true},                  // memory test zone
    {0x0C, 0x0F, At88sc1608::kCma, false, false},  // card manufacturer code
    {0x10, 0x17, At88sc1608::kFab, false, false},  // lot history code
    {0x18, 0x37, At88sc1608::kPer, false, false},  // identification, access registers, AAC, cryptogram
    {0x38, 0x3F, At88sc1608::kPer, true, false},   // secret seed
    {0x40, 0x7F, At88sc1608::kPer, false, false},  // password sets (the password bytes are secret, below)
};

const Region& regionOf(size_t address) {
    // This takes the first region whose last address is at or above address: 3Ah falls in 38h-3Fh,
    // the secret seed.
    return *std::find_if(std::begin(kRegions), std::end(kRegions), [&](const Region& r) { return address <= r.last; });
}

constexpr uint8_t kFullCounter = 0xFF;

} // namespace

// A fresh card gets user zones and configuration all FFh, then the answer to reset, identity
// bytes, open access registers, and default passwords and authentication value with full counters.
At88sc1608::At88sc1608() {
    for (int z = 0; z < kUserZones; ++z) zones_[size_t(z)].assign(kUserZoneSize, 0xFF);
    std::vector<uint8_t>& c = config();
    c.assign(kConfigZoneSize, 0xFF);
    std::copy(kAnswerToReset.begin(), kAnswerToReset.end(), c.begin());  // 04-07 stay FFh
    const uint8_t identity[] = {0x16, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,   // fab code, test zone, maker
                                0x00, 0x41, 0x2A, 0x07, 0x19, 0x35, 0x00, 0x01};  // lot history
    std::copy(std::begin(identity), std::end(identity), c.begin() + 8);
    // Every AR and PR FFh: open zones, each guarded by password set 7.
    for (int z = 0; z < kUserZones; ++z) setAccess(z, 0xFF, 7);
    for (int s = 0; s < kUserZones; ++s) {
        setPassword(PasswordKind::Write, s, kDefaultPassword);
        setPassword(PasswordKind::Read, s, kDefaultPassword);
    }
    setAuthValue(kDefaultAuth);
}

void At88sc1608::endSession() {
    verified_.fill(false);
    authenticated_ = false;
}

void At88sc1608::powerOff() {
    powered_ = false;
    endSession();
}

std::vector<uint8_t> At88sc1608::reset() {
    endSession();
    powered_ = true;
    // The answer is read from the configuration bytes, so writing them changes what the next reset
    // returns.
    return {config().begin(), config().begin() + std::ptrdiff_t(kAnswerToReset.size())};
}

void At88sc1608::setAccess(int zone, uint8_t accessRegister, int passwordSet) {
    config()[kAccessRegisters + 2 * size_t(zone)] = accessRegister;
    // The password register keeps its top five bits set; only its low three bits name the set.
    config()[kAccessRegisters + 2 * size_t(zone) + 1] = uint8_t(0xF8 | (passwordSet & 7));
}

void At88sc1608::setPassword(PasswordKind kind, int set, const Password& value) {
    const size_t at = passwordAt(kind, set);
    // The attempt counter byte comes first, reset to full, followed by the password bytes.
    config()[at] = kFullCounter;
    std::copy(value.begin(), value.end(), config().begin() + std::ptrdiff_t(at + 1));
}

int At88sc1608::passwordTriesLeft(PasswordKind kind, int set) const {
    return AttemptCounter::triesLeft(config()[passwordAt(kind, set)]);
}

bool At88sc1608::passwordVerified(PasswordKind kind, int set) const { return verified_[verifiedIndex(kind, set)]; }

void At88sc1608::setAuthValue(const AuthValue& value) {
    config()[kAuthCounter] = kFullCounter;
    std::copy(value.begin(), value.end(), config().begin() + kSecretSeed);
}

int At88sc1608::authTriesLeft() const { return AttemptCounter::triesLeft(config()[kAuthCounter]); }

bool At88sc1608::userZoneAllowed(int zone, Access access) const {
    const uint8_t ar = config()[kAccessRegisters + 2 * size_t(zone)];
    const int set = config()[kAccessRegisters + 2 * size_t(zone) + 1] & 7;
    const size_t op = access == Access::Write ? 1 : 0;
    // Bits 7-6 of the access register pick the password mode and bits 5-4 the authentication mode.
    // With AR 7Fh the password mode is 01, so a read needs the read or the write password of the
    // set. AR FFh needs nothing.
    const Need password = kModeNeeds[ar >> 6][op];
    const Need auth = kModeNeeds[(ar >> 4) & 3][op];
    // A verified write password also satisfies a read-password need.
    const bool write = passwordVerified(PasswordKind::Write, set);
    const bool passwordOk = password == Need::Nothing ||
                            (password == Need::ToRead && (write || passwordVerified(PasswordKind::Read, set))) ||
                            (password == Need::ToWrite && write);
    // A clear bit 1 forbids writes, whatever the passwords.
    const bool modifyForbidden = !(ar & 0x02);
    return passwordOk && (auth == Need::Nothing || authenticated_) && !(access == Access::Write && modifyForbidden);
}

bool At88sc1608::configWriteAllowed(size_t address) const {
    const Region& r = regionOf(address);
    if (r.free) return true;
    // A cleared fuse bit fixes the region. From then on, only password-set bytes take writes, each
    // under its own set's write password, with eight bytes per set. Before that, the secure code
    // set's write password allows any write.
    if (!(fuses_ & r.fixedBy)) {
        // Personalized: a password set still takes writes under its own write password.
        if (address < kPasswordSets) return false;
        return passwordVerified(PasswordKind::Write, int((address - kPasswordSets) / 8));
    }
    return passwordVerified(PasswordKind::Write, kSecureCodeSet);
}

bool At88sc1608::secretReadable(size_t address) const {
    const bool personalized = !(fuses_ & kPer);
    if (regionOf(address).secret) return !personalized && passwordVerified(PasswordKind::Write, kSecureCodeSet);
    // Inside the password sets, offsets 0 and 4 of each eight bytes are counters and always read
    // back; the other bytes are password bytes.
    if (address < kPasswordSets || (address - kPasswordSets) % 4 == 0) return true;  // not a password byte
    const int set = int((address - kPasswordSets) / 8);
    // Before personalization, only the secure code set's write password reveals them; after it,
    // each set's own write password does.
    return passwordVerified(PasswordKind::Write, personalized ? set : kSecureCodeSet);
}

ResponseApdu At88sc1608::readWrite(const MemoryApdu& a, Access access) {
    // P1 is an ASCII digit: '0' is user zone 0, and the digit for kConfigZone is the configuration
    // zone.
    const int zone = a.p1 - '0';
    if (zone < 0 || zone > kConfigZone) return ResponseApdu::status(sw::kWrongParameters);
    std::vector<uint8_t>& mem = zones_[size_t(zone)];
    const size_t address = a.p2, count = a.p3;
    const bool write = access == Access::Write;
    if (auto refusal = rangeRefusal(a, address, mem.size(), write)) return *refusal;

    const auto first = mem.begin() + std::ptrdiff_t(address);
    if (zone == kConfigZone) {
        if (!write) {
            // Secrets read as 00h to whoever may not see them.
            std::vector<uint8_t> out(first, first + std::ptrdiff_t(count));
            for (size_t i = 0; i < count; ++i)
                if (!secretReadable(address + i)) out[i] = 0x00;
            return ResponseApdu::ok(std::move(out));
        }
        // Every byte is checked before any is copied, so a refused write changes nothing.
        for (size_t i = 0; i < count; ++i)
            if (!configWriteAllowed(address + i)) return ResponseApdu::status(sw::kExecuteError);
        std::copy(a.data.begin(), a.data.end(), first);
        return ResponseApdu::ok({});
    }
    if (!userZoneAllowed(zone, access)) return ResponseApdu::status(sw::kExecuteError);
    if (!write) return ResponseApdu::ok({first, first + std::ptrdiff_t(count)});
    const bool programOnly = !(config()[kAccessRegisters + 2 * size_t(zone)] & 0x01);
    // Program-only zones (AR bit 0 clear) can only clear bits, so stored F0h written with 3Ch
    // becomes 30h.
    for (size_t i = 0; i < count; ++i) first[std::ptrdiff_t(i)] = programOnly ? first[std::ptrdiff_t(i)] & a.data[i] : a.data[i];
    return ResponseApdu::ok({});
}

ResponseApdu At88sc1608::present(size_t counterAt, bool right, bool& verified) {
    // The counter byte lives in the configuration zone, and the flag passed in is handed on with
    // the result of the comparison.
    return AttemptCounter(kFullCounter, config()[counterAt]).present(right, verified);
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
        // P1 30h plus the set asks for a read password, and 40h plus the set for a write password.
        // For example, 42h is write set 2 and 35h is read set 5; below 30h the set goes negative
        // and is refused.
        const auto kind = a.p1 >= 0x40 ? PasswordKind::Write : PasswordKind::Read;
        const int set = a.p1 - (kind == PasswordKind::Write ? 0x40 : 0x30);
        if (set < 0 || set >= kUserZones || a.p2 != 0) return ResponseApdu::status(sw::kWrongParameters);
        if (a.p3 != 3 || a.data.size() != 3) return ResponseApdu::status(sw::kWrongLength);
        const size_t at = passwordAt(kind, set);
        const bool right = std::equal(a.data.begin(), a.data.end(), config().begin() + std::ptrdiff_t(at + 1));
        return present(at, right, verified_[verifiedIndex(kind, set)]);
    }
    case 0x21:
        if (auto bad = fixed(8, 8)) return *bad;
        // Authentication compares the eight data bytes with the stored secret seed.
        return present(kAuthCounter, std::equal(a.data.begin(), a.data.end(), config().begin() + kSecretSeed),
                       authenticated_);
    case 0xD2:
        if (auto bad = fixed(8, 8)) return *bad;
        // The simulator's choice, not the data sheet's: D2 writes the secret seed, so a personalized card refuses it.
        if (!configWriteAllowed(kSecretSeed)) return ResponseApdu::status(sw::kExecuteError);
        std::copy(a.data.begin(), a.data.end(), config().begin() + kSecretSeed);
        return ResponseApdu::ok({});
    case 0xB1:
        if (auto bad = fixed(3, 0)) return *bad;
        return ResponseApdu::ok({fuses_, 0x00, 0x00});
    case 0xD1: {
        if (auto bad = fixed(0, 0)) return *bad;
        if (!passwordVerified(PasswordKind::Write, kSecureCodeSet)) return ResponseApdu::status(sw::kExecuteError);
        // Each D1 clears the first fuse bit still set, in the order kFab, kCma, kPer. Once all are
        // clear, it fails.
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
