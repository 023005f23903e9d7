/*
 * Maps the two-character type code from the type test's reply to a display text and an SSTab2
 * page, with one page column for each window family.
 */
#include "contact/ic_type.h"

#include "exchange/helpers.h"

#include <array>

namespace z60app {

namespace {

struct IcTypeRow {
    const char* code;
    const char* text;               // nullptr: the family's "00" text
    std::array<int, 2> pages;       // main window, USB window; -1 no page change
};

// icType searches this table in order; each code appears once, so the first match is the only one.
constexpr IcTypeRow kIcTypeCodes[] = {
    {"00", nullptr, {-1, -1}},
    {"10", "T=0 CPU Card", {0, 0}},
    {"11", "T=1 CPU Card", {0, 0}},
    {"21", "24C01 Card", {3, 4}},
    {"22", "24C02 Card", {3, 4}},
    {"23", "24C04 Card", {3, 4}},
    {"24", "24C08 Card", {3, 4}},
    {"25", "24C16 Card", {3, 4}},
    {"26", "24C32 Card", {3, 4}},
    {"27", "24C64 Card", {3, 4}},
    {"28", "24C128 Card", {3, 4}},
    {"29", "24C256 Card", {3, 4}},
    {"31", "SLE4442 Card", {1, 1}},
    {"32", "SLE4428 Card", {2, 2}},
    {"41", "AT45D041 Card", {5, 5}},
    {"51", "AT88SC1608 Card", {6, 3}},
};

} // namespace

QString icTypeCode(uint8_t b5, uint8_t b6) {
    QString code;
    // Each byte becomes one character by its code value, so bytes 0x32 and 0x31 give "21".
    code += QChar(b5);
    code += QChar(b6);
    return trimBlanks(code);
}

IcType icType(const QString& code, const ContactProfile& profile) {
    for (const IcTypeRow& row : kIcTypeCodes) {
        if (code != QLatin1String(row.code)) continue;
        // "51" gives "AT88SC1608 Card" with page 6 in column 0 and page 3 in column 1; "00" takes
        // the family's unknownTypeText and leaves the page at -1.
        return {row.text ? QString::fromLatin1(row.text) : profile.unknownTypeText,
                row.pages[size_t(profile.icTypeColumn)]};
    }
    return {QStringLiteral("unknown error"), -1};
}

} // namespace z60app
