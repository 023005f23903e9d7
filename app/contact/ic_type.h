// IcTypeCodes: what the type test (90h '0') shows for the card's type code,
// and which page of SSTab2 it brings to the front in each window family.
#pragma once

#include "contact/contact_profile.h"

#include <QString>

namespace z60app {

struct IcType {
    QString text;     // after "Test IC Type Complete" CR LF
    int page = -1;    // SSTab2's page; -1: the pages stay as they are
};

// The type code of a positive reply: bytes 5 and 6 as two characters, blanks
// at both ends removed.
QString icTypeCode(uint8_t b5, uint8_t b6);
// The row of `code` in the family's column; a code outside the table gives
// "unknown error" and no page.
IcType icType(const QString& code, const ContactProfile& profile);

} // namespace z60app
