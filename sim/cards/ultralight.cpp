/*
 * Holds the Ultralight memory as sixteen four-byte pages, with pages 0-2 built from the UID at
 * construction. read copies four pages in a row with wraparound. write applies the page rules, and
 * locked takes its answer from the lock bytes in page 2, so each write of page 2 can narrow which
 * pages later writes may change.
 */
#include "cards/ultralight.h"

namespace z60sim {

namespace {
constexpr uint8_t kCascadeTag = 0x88;
} // namespace

// BCC0 folds the cascade tag in with SN0-SN2, while BCC1 covers SN3-SN6 alone. The lock bytes
// start at zero, so every page from 3 on begins writable.
Ultralight::Ultralight(const Uid& uid) : TypeAChip({uid.begin(), uid.end()}, 0x0004, 0x00) {
    pages_[0] = {uid[0], uid[1], uid[2], bcc(uid.data(), 3, kCascadeTag)};
    pages_[1] = {uid[3], uid[4], uid[5], uid[6]};
    pages_[2] = {bcc(uid.data() + 3, 4), 0x48, 0x00, 0x00};
}

bool Ultralight::locked(int page) const {
    const uint8_t lock0 = pages_[2][2], lock1 = pages_[2][3];
    if (page == 3) return lock0 & 0x08;
    // Page n in 4-7 is locked by bit n of lock byte 0; for example, page 6 checks 40h.
    if (page >= 4 && page <= 7) return lock0 & (1 << (page - 4 + 4));
    if (page >= 8 && page <= 15) return lock1 & (1 << (page - 8));
    return false;
}

RfResult Ultralight::read(int page, std::array<uint8_t, 16>& out) const {
    if (page < 0 || page >= kPages) return RfResult::NoSuchBlock;
    // The page index wraps modulo 16, so a read of page 14 returns pages 14, 15, 0 and 1.
    for (size_t i = 0; i < 16; ++i) out[i] = pages_[size_t((page + int(i / 4)) % kPages)][i % 4];
    return RfResult::Ok;
}

RfResult Ultralight::write(int page, const Page& data) {
    if (page < 0 || page >= kPages) return RfResult::NoSuchBlock;
    if (page < 2 || locked(page)) return RfResult::Denied;
    Page& p = pages_[size_t(page)];
    if (page == 2) {
        // Lock bits may be set where their block-locking bit has not frozen them.
        const uint8_t lock0 = p[2];
        // Bits 0-2 can always be set. For example, with lock byte 0 at 02h, free0 is 0Fh and free1
        // is FCh, so bits 4-7 and the bits for pages 8-9 stay as they are.
        const uint8_t free0 = uint8_t(0x07 | ((lock0 & 0x01) ? 0 : 0x08) | ((lock0 & 0x02) ? 0 : 0xF0));
        const uint8_t free1 = uint8_t(((lock0 & 0x02) ? 0 : 0x03) | ((lock0 & 0x04) ? 0 : 0xFC));
        p[2] |= data[2] & free0;
        p[3] |= data[3] & free1;
    } else if (page == 3) {
        for (size_t i = 0; i < 4; ++i) p[i] |= data[i];
    } else {
        p = data;
    }
    return RfResult::Ok;
}

} // namespace z60sim
