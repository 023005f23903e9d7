// The control commands (see controlHelp()). Each answers with a line of text
// for the operator; a command that cannot be carried out says why and
// changes nothing.
#include "control.h"

#include "cards/at24cxx.h"
#include "cards/at45d041.h"
#include "cards/at88sc1608.h"
#include "cards/bare_chip.h"
#include "cards/cpu_card.h"
#include "cards/mifare_classic.h"
#include "cards/rf_cpu_card.h"
#include "cards/ultralight.h"
#include "cards/sle4428.h"
#include "cards/sle4442.h"
#include "contact.h"
#include "rf.h"
#include "simulator.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace z60sim {

namespace {

// A function-local static, so the table is built on first use and shared by the parsing of `fault
// NAME`, the status line and the help text; being a std::map, it keeps the names in sorted order,
// and that is the order help lists them in.
const std::map<std::string, Fault>& faultNames() {
    static const std::map<std::string, Fault> names{
        {"silence", Fault::Silence},         {"nak", Fault::Nak},
        {"ack-silence", Fault::AckThenSilence}, {"stray", Fault::StrayByte},
        {"short", Fault::ShortReply},        {"badcrc", Fault::BadCrc},
        {"nonpn", Fault::NonPN},             {"negative", Fault::NegativeNext},
        {"slow", Fault::SlowReply},          {"badheader", Fault::BadHeader},
        {"vanish", Fault::HidVanish},        {"missing", Fault::HidMissingReport},
        {"badmarker", Fault::HidBadMarker},  {"nostatus", Fault::NoStatus},
        {"badack", Fault::HidBadAck},
    };
    return names;
}

// Any kind not listed here reads as "none" in the operator's lines.
const char* cardKindName(CardKind k) {
    switch (k) {
    case CardKind::MagStripe: return "magnetic";
    case CardKind::ContactIc: return "contact IC";
    case CardKind::Rf: return "RF";
    case CardKind::Combo: return "combo";
    case CardKind::Blank: return "blank";
    default: return "none";
    }
}

const char* positionName(CardPosition p) {
    switch (p) {
    case CardPosition::Outside: return "outside the gate";
    case CardPosition::Entrance: return "entrance";
    case CardPosition::Inside: return "inside";
    case CardPosition::IcStation: return "IC station";
    case CardPosition::RfStation: return "RF station";
    case CardPosition::Rear: return "rear";
    case CardPosition::Captured: return "captured";
    default: return "none";
    }
}

// Each byte goes to std::tolower as unsigned char, so bytes above 7Fh never reach it as negative
// values; upper() below does the same.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// A count or number of milliseconds: dflt when absent, -1 when not a number in range.
int number(const std::string& s, int dflt) {
    // An empty argument gives the default, so a missing N means "use dflt". Trailing characters
    // ("12x"), a minus sign, or a value over 1000000 all give -1, which every caller treats as a
    // usage error. For example, number("250", 1) is 250 and number("", 1) is 1.
    if (s.empty()) return dflt;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return (*end || v < 0 || v > 1000000) ? -1 : static_cast<int>(v);
}

// The MATCH of "fault NAME [N] on MATCH": one or two characters, the command
// code and then the parameter code as typed ("I9", "@2", "4"), or 0x and two
// or four hexadecimal digits for codes that are no printable characters
// ("0xA0", "0xA030"). nullopt for anything else.
std::optional<CommandMatch> commandMatch(const std::string& s) {
    // Accepts only two or four hex digits, one or two bytes: "A030" gives {A0h, 30h}, while "A" or
    // "A03" give nullopt.
    const auto hex = [](const std::string& t) -> std::optional<std::vector<uint8_t>> {
        if (t.empty() || t.size() % 2 || t.size() > 4) return std::nullopt;
        std::vector<uint8_t> out;
        for (size_t i = 0; i < t.size(); i += 2) {
            const std::string byte = t.substr(i, 2);
            if (!std::isxdigit(static_cast<unsigned char>(byte[0])) ||
                !std::isxdigit(static_cast<unsigned char>(byte[1])))
                return std::nullopt;
            out.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
        }
        return out;
    };
    std::vector<uint8_t> codes;
    // The 0x form needs at least one character after the prefix. "0x" alone is two characters, so
    // it falls into the next branch and is taken as the codes '0' and 'x'.
    if (s.size() > 2 && (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)) {
        const auto h = hex(s.substr(2));
        if (!h) return std::nullopt;
        codes = *h;
    } else if (s.size() == 1 || s.size() == 2) {
        codes.assign(s.begin(), s.end());
    } else {
        return std::nullopt;
    }
    CommandMatch m;
    // Every branch that reaches here has filled codes with one or two bytes, so codes[0] exists.
    m.cm = codes[0];
    if (codes.size() == 2) m.pm = codes[1];
    return m;
}

// The match as the operator reads it back: "I9", "@", "0xA030".
std::string matchText(const CommandMatch& m) {
    // Printable excludes the space (20h) and DEL. The short form is used only if both codes are
    // printable: 'I','9' gives "I9", but A0h with 30h gives "0xA030", and so does a printable code
    // paired with an unprintable one.
    const auto printable = [](uint8_t c) { return c > 0x20 && c < 0x7F; };
    if (printable(m.cm) && (!m.pm || printable(*m.pm)))
        return std::string(1, char(m.cm)) + (m.pm ? std::string(1, char(*m.pm)) : std::string());
    // "0x" plus four digits plus the terminator needs 7 bytes, so 8 is enough.
    char buf[8];
    if (m.pm) std::snprintf(buf, sizeof buf, "0x%02X%02X", m.cm, *m.pm);
    else std::snprintf(buf, sizeof buf, "0x%02X", m.cm);
    return buf;
}

// Splits a trailing "on MATCH" off the words of a fault command. False when
// "on" comes without a valid match (or with more after it).
bool splitMatch(std::vector<std::string>& words, std::optional<CommandMatch>& match) {
    match.reset();
    // Only the first "on" counts, and it is found case-insensitively.
    const auto on = std::find_if(words.begin(), words.end(), [](const std::string& w) { return lower(w) == "on"; });
    if (on == words.end()) return true;
    // Exactly one word must follow "on". "nak 2 on I9" passes; a trailing "on" or "on I9 x" is
    // refused.
    if (words.end() - on != 2) return false;
    match = commandMatch(*(on + 1));
    // "on" and its match are removed even when the match is invalid. The false return tells the
    // caller to reject the line, so the remaining words are NAME [N] only on success.
    words.erase(on, words.end());
    return match.has_value();
}

// The chip `insert ic CHIP` puts on the card: sle4442 (also for no CHIP),
// sle4428, 24c01 ... 24c256, at88sc1608, at45d041, cpu-t0, cpu-t1, cpu-iso,
// or a type code of two (hexadecimal) digits that only answers the type test;
// nullptr for anything else.
std::unique_ptr<ContactChip> contactChipOf(const std::string& chip) {
    // No chip name gives the SLE4442, the same default applyIcOptions assumes for its option
    // table.
    if (chip.empty() || chip == "sle4442") return std::make_unique<Sle4442>();
    if (chip == "sle4428") return std::make_unique<Sle4428>();
    // At24cxx::modelForName decides which names are 24Cxx models; only the remaining names reach
    // the later tests.
    if (const auto model = At24cxx::modelForName(chip)) return std::make_unique<At24cxx>(*model);
    if (chip == "at88sc1608") return std::make_unique<At88sc1608>();
    if (chip == "at45d041") return std::make_unique<At45d041>();
    if (chip == "cpu-t0") return std::make_unique<CpuCard>(CpuCard::Kind::T0);
    if (chip == "cpu-t1") return std::make_unique<CpuCard>(CpuCard::Kind::T1);
    if (chip == "cpu-iso") return std::make_unique<CpuCard>(CpuCard::Kind::IsoOnly);
    // Any two hex digits make a bare chip that carries the code upper-cased: "a5" (the words
    // arrive lower-cased) becomes "A5".
    if (chip.size() == 2 && std::isxdigit(static_cast<unsigned char>(chip[0])) &&
        std::isxdigit(static_cast<unsigned char>(chip[1])))
        return std::make_unique<BareChip>(upper(chip));
    return nullptr;
}

// Bytes written as hexadecimal digits, two per byte; nullopt for anything else.
std::optional<std::vector<uint8_t>> hexBytes(const std::string& s) {
    // Odd lengths are refused, but an empty string gives an empty vector, not nullopt; rfChipOf
    // reads that empty vector as "no UID given".
    if (s.size() % 2) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < s.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i])) || !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
            return std::nullopt;
        // Both characters were checked as hex digits, so std::stoul cannot throw here.
        out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// An RF chip's name and serial number ("S50 UID 5A2B7C91").
std::string rfChipLine(const RfChip& chip) {
    std::string uid;
    char hex[3];
    // Each UID byte becomes two upper-case digits; hex[3] holds the two digits and the terminator.
    for (uint8_t b : chip.uid()) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        uid += hex;
    }
    return chip.name() + " UID " + uid;
}

// The chip `insert rf CHIP [UID]` puts on the card: s50 (also for no CHIP),
// s70, ul, cpua, cpub, with the UID in hexadecimal (4 bytes; 7 for ul; 4, 7
// or 10 for cpua) or the chip's own; nullptr for anything else.
std::unique_ptr<RfChip> rfChipOf(const std::string& chip, const std::string& uidText) {
    // Bad hex (odd length or a non-digit) refuses the chip outright; an empty UID text sets `own`
    // and keeps the chip's default UID.
    const auto uid = hexBytes(uidText);
    if (!uid) return nullptr;
    const bool own = uid->empty();
    // A generic lambda, so it works for each chip's own std::array type. It copies only on an
    // exact size match, so a 7-byte UID for an s50 is refused.
    auto fixed = [&](auto& out) {
        if (uid->size() != out.size()) return false;
        std::copy(uid->begin(), uid->end(), out.begin());
        return true;
    };
    // An empty chip name and "s50" both give the S50; only "s70" picks the other model.
    if (chip.empty() || chip == "s50" || chip == "s70") {
        const auto model = chip == "s70" ? MifareClassic::Model::S70 : MifareClassic::Model::S50;
        std::array<uint8_t, 4> u = MifareClassic::defaultUid(model);
        if (!own && !fixed(u)) return nullptr;
        return std::make_unique<MifareClassic>(model, u);
    }
    if (chip == "ul") {
        Ultralight::Uid u = Ultralight::defaultUid();
        if (!own && !fixed(u)) return nullptr;
        return std::make_unique<Ultralight>(u);
    }
    if (chip == "cpua") {
        if (own) return std::make_unique<TypeACpuCard>();
        // The Type A CPU card takes a UID of whatever length TypeAChip::validUidLength accepts,
        // not a fixed array size.
        if (!TypeAChip::validUidLength(uid->size())) return nullptr;
        return std::make_unique<TypeACpuCard>(*uid);
    }
    if (chip == "cpub") {
        // For a Type B card the UID typed is its PUPI, which must match the fixed Pupi size.
        TypeBCpuCard::Pupi u = TypeBCpuCard::defaultPupi();
        if (!own && !fixed(u)) return nullptr;
        return std::make_unique<TypeBCpuCard>(u);
    }
    return nullptr;
}

// ---- the state of a used card: `insert ic|rf CHIP ... NAME=VALUE` ----

// A hexadecimal number of at most `digits` digits; nullopt for anything else.
std::optional<size_t> hexNumber(const std::string& s, size_t digits) {
    // Limiting the number of digits also bounds the value: with 4 digits the largest is FFFFh, so
    // std::stoul cannot overflow.
    if (s.empty() || s.size() > digits ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return size_t(std::stoul(s, nullptr, 16));
}

// Exactly `n` bytes in hexadecimal; nullopt for anything else.
std::optional<std::vector<uint8_t>> hexBytesOf(const std::string& s, size_t n) {
    auto b = hexBytes(s);
    if (!b || b->size() != n) return std::nullopt;
    return b;
}

// The addresses of "A[-B][,A[-B]...]" (hexadecimal), all below `limit`; nullopt for anything else.
std::optional<std::vector<size_t>> addressList(const std::string& s, size_t limit) {
    // Items are separated by commas, and an item without '-' is a single address. "0-3,10" gives
    // 0, 1, 2, 3 and 16 (10h). Duplicates are kept, so an overlapping list protects some addresses
    // twice.
    std::vector<size_t> out;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        const auto first = hexNumber(item.substr(0, dash), 4);
        const auto last = dash == std::string::npos ? first : hexNumber(item.substr(dash + 1), 4);
        // A reversed range ("5-3"), an empty item ("1,,2") or any address at or above the limit
        // refuses the whole list.
        if (!first || !last || *first > *last || *last >= limit) return std::nullopt;
        for (size_t a = *first; a <= *last; ++a) out.push_back(a);
    }
    // An empty string yields no item from getline, so it ends here as nullopt rather than an empty
    // list.
    if (out.empty()) return std::nullopt;
    return out;
}

// The part before and after the first ':' of "X:Y"; nullopt without one.
std::optional<std::pair<std::string, std::string>> splitColon(const std::string& s) {
    // Only the first colon splits, so "all:AA:BB" gives "all" and "AA:BB"; the later hex parse
    // then refuses the second part.
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::make_pair(s.substr(0, colon), s.substr(colon + 1));
}

// Returned as the refusal text whenever an IC option's value has the wrong form or the option does
// not belong to the chip.
const char kIcOptionUsage[] =
    "usage: insert ic sle4442|sle4428 [psc=HEX] [counter=HH] [protect=A[-B][,...]] | "
    "insert ic at88sc1608 [config=AA:HEX ...] [fuses=HH] (hexadecimal)";
const char kRfOptionUsage[] =
    "usage: insert rf s50|s70 [UID] [keya=S:HEX12] [keyb=S:HEX12] [access=S:HEX6|HEX8] (S: a sector or all)";

// An option's setter answers "" when the chip took the value, else why not:
// the usage for a value of the wrong form, a reason for a chip that cannot exist.

// The SLE chips: psc=HEX (3 or 2 bytes), counter=HH (the error counter's bits), protect=LIST.
template <class Chip>
std::string setPsc(ContactChip& c, const std::string& v) {
    // The number of bytes comes from the chip's own Psc array size, so the same template serves
    // both SLE chips. The static_cast holds because kIcOptions pairs this setter only with the
    // chip name that contactChipOf turns into that class.
    typename Chip::Psc psc{};
    const auto b = hexBytesOf(v, psc.size());
    if (!b) return kIcOptionUsage;
    std::copy(b->begin(), b->end(), psc.begin());
    static_cast<Chip&>(c).setPsc(psc);
    return {};
}

template <class Chip>
std::string setCounter(ContactChip& c, const std::string& v) {
    const auto b = hexBytesOf(v, 1);
    if (!b) return kIcOptionUsage;
    // Any bit outside kFullCounter is refused. With a kFullCounter of 07h, counter=0F is refused
    // and the text reads "has 3 bits (00 to 07)", the count coming from std::popcount.
    if ((*b)[0] & ~Chip::kFullCounter) {
        // "00 to FF" plus the terminator fits in 16 bytes.
        char range[16];
        std::snprintf(range, sizeof range, "00 to %02X", Chip::kFullCounter);
        return "counter=" + v + ": the " + c.name() + "'s error counter has " +
               std::to_string(std::popcount(Chip::kFullCounter)) + " bits (" + range + ")";
    }
    static_cast<Chip&>(c).setErrorCounter((*b)[0]);
    return {};
}

template <class Chip, size_t kProtectable>
std::string setProtected(ContactChip& c, const std::string& v) {
    const auto addresses = addressList(v, kProtectable);
    if (!addresses) return kIcOptionUsage;
    // Each address of the list is protected on its own; a range is already expanded into single
    // addresses.
    for (size_t a : *addresses) static_cast<Chip&>(c).protect(a);
    return {};
}

// The AT88SC1608: config=AA:HEX (bytes into the configuration zone from AA), fuses=HH.
std::string setConfig(ContactChip& c, const std::string& v) {
    auto& chip = static_cast<At88sc1608&>(c);
    const auto parts = splitColon(v);
    const auto at = parts ? hexNumber(parts->first, 2) : std::nullopt;
    const auto bytes = parts ? hexBytes(parts->second) : std::nullopt;
    // The bytes must fit in the configuration zone from the start address. "10:AABB" writes AAh at
    // 10h and BBh at 11h. An empty byte string, or one that would run past the zone's end, gets
    // the usage text.
    if (!at || !bytes || bytes->empty() || *at + bytes->size() > chip.config().size()) return kIcOptionUsage;
    std::copy(bytes->begin(), bytes->end(), chip.config().begin() + std::ptrdiff_t(*at));
    return {};
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The fuse byte (bit 0 FAB, bit 1 CMA, bit 2 PER, 1 while intact) of a card
// whose fuses were blown in their order: FAB, then CMA, then PER.
std::string setFuses(ContactChip& c, const std::string& v) {
    const auto b = hexBytesOf(v, 1);
    if (!b) return kIcOptionUsage;
    const uint8_t fuses = (*b)[0];
    // A set bit means the fuse is intact, so bits outside kFreshFuses name no fuse at all.
    if (fuses & ~At88sc1608::kFreshFuses) return "fuses=" + v + ": no such fuse (bit 0 FAB, bit 1 CMA, bit 2 PER)";
    // At88sc1608::reachableFuses decides which patterns can arise from blowing the fuses in order;
    // only a refused pattern gets the explanation built below.
    if (!At88sc1608::reachableFuses(fuses)) {
        // The fuses blown after one still intact, and the intact ones before the last blown.
        const struct {
            uint8_t bit;
            const char* name;
        } order[] = {{At88sc1608::kFab, "FAB"}, {At88sc1608::kCma, "CMA"}, {At88sc1608::kPer, "PER"}};
        std::vector<std::string> early, intact;
        bool intactSeen = false;
        // Walks the fuses in blowing order, and every blown fuse met after an intact one goes into
        // `early`. For 05h (FAB and PER intact, CMA blown), `early` ends as {CMA}.
        for (const auto& f : order) {
            if (fuses & f.bit) intactSeen = true;
            else if (intactSeen) early.push_back(f.name);
        }
        // Collects the intact fuses that come before the last early one. For 05h it takes FAB and
        // stops at CMA, giving "CMA blown while FAB is intact".
        for (const auto& f : order) {
            if (f.name == early.back()) break;
            if (fuses & f.bit) intact.push_back(f.name);
        }
        return "fuses=" + v + ": " + listed(early) + " blown while " + listed(intact) +
               (intact.size() == 1 ? " is" : " are") +
               " intact (fuses are blown FAB, then CMA, then PER: 07, 06, 04, 00)";
    }
    // The setter is reached only once the byte names real fuses and forms a pattern reachableFuses
    // accepts.
    static_cast<At88sc1608&>(c).setFuses(fuses);
    return {};
}

// One row per chip and option name; `set` answers "" or the reason for refusing the value.
struct IcOption {
    const char* chip;  // as `insert ic` names it
    const char* name;
    std::string (*set)(ContactChip&, const std::string& value);
};

// The chip names here are those contactChipOf accepts, which keeps the static_casts in the setters
// pointing at the right class. 24Cxx, AT45D041, CPU and bare chips have no rows, so any option
// given for them gets the usage text.
const IcOption kIcOptions[] = {
    {"sle4442", "psc", setPsc<Sle4442>},
    {"sle4442", "counter", setCounter<Sle4442>},
    {"sle4442", "protect", setProtected<Sle4442, Sle4442::kProtected>},
    {"sle4428", "psc", setPsc<Sle4428>},
    {"sle4428", "counter", setCounter<Sle4428>},
    {"sle4428", "protect", setProtected<Sle4428, Sle4428::kMemory>},
    {"at88sc1608", "config", setConfig},
    {"at88sc1608", "fuses", setFuses},
};

// Applies NAME=VALUE options to a fresh contact chip; "" when it took them
// all, else why the first one was refused.
std::string applyIcOptions(ContactChip& chip, std::string name,
                           const std::vector<std::pair<std::string, std::string>>& options) {
    // An empty chip name is looked up as sle4442, matching the chip contactChipOf builds for it.
    if (name.empty()) name = "sle4442";
    for (const auto& opt : options) {
        const auto it = std::find_if(std::begin(kIcOptions), std::end(kIcOptions),
                                     [&](const IcOption& o) { return name == o.chip && opt.first == o.name; });
        // Options are applied in the order typed, and the first refusal ends the loop. Earlier
        // options are already set on the chip, but insert returns before the card reaches the
        // reader.
        if (it == std::end(kIcOptions)) return kIcOptionUsage;
        if (std::string refusal = it->set(chip, opt.second); !refusal.empty()) return refusal;
    }
    return {};
}

// keya=S:HEX12, keyb=S:HEX12, access=S:HEX6|HEX8 (bytes 6-8 of the trailer, or 6-9 with the
// general-purpose byte) for sector S or every sector; false for anything else.
bool applyMifareOption(MifareClassic& chip, const std::string& option, const std::string& value) {
    const auto parts = splitColon(value);
    if (!parts) return false;
    const auto bytes = hexBytes(parts->second);
    size_t offset = 0;
    // Trailer layout used here: key A in bytes 0-5, the access bytes from byte 6 (three, or four
    // with the general-purpose byte), and key B from byte 10.
    if (option == "keya" && bytes && bytes->size() == 6) offset = 0;
    else if (option == "keyb" && bytes && bytes->size() == 6) offset = 10;
    else if (option == "access" && bytes && (bytes->size() == 3 || bytes->size() == 4)) offset = 6;
    else return false;
    const bool all = parts->first == "all";
    // The sector is "all" or a decimal number; hasSector then decides whether this chip model has
    // it.
    const int sector = all ? 0 : number(parts->first, -1);
    if (!all && !chip.hasSector(sector)) return false;
    // With "all" the loop covers every sector from 0 to sectors()-1; otherwise it runs once for
    // the named sector.
    for (int s = all ? 0 : sector; s <= (all ? chip.sectors() - 1 : sector); ++s) {
        MifareBlock trailer = chip.block(MifareClassic::trailerOf(s));
        std::copy(bytes->begin(), bytes->end(), trailer.begin() + std::ptrdiff_t(offset));
        // The trailer is rewritten through setBlock rather than the keyed write the card commands
        // use. This sets up a used card before insertion; later options can overwrite earlier ones
        // in the same trailer.
        chip.setBlock(MifareClassic::trailerOf(s), trailer);
    }
    return true;
}

// The card `insert KIND` offers; nullopt for a kind it does not know.
std::optional<Card> cardOfKind(const std::string& kind) {
    Card card;
    // "mag", "magnetic" and a missing kind all give the demo magnetic card unchanged.
    if (kind == "mag" || kind == "magnetic" || kind.empty()) return ReaderModel::demoMagCard();
    if (kind == "ic") card.kind = CardKind::ContactIc;
    else if (kind == "rf") card.kind = CardKind::Rf;
    else if (kind == "combo") {
        // A combo card starts from the demo magnetic card, so it keeps the stripe; ic, rf and
        // blank start from a default Card.
        card = ReaderModel::demoMagCard();
        card.kind = CardKind::Combo;
    } else if (kind == "blank") card.kind = CardKind::Blank;
    else return std::nullopt;
    return card;
}

// insert KIND [CHIP|hico] [UID] [NAME=VALUE ...], the words lower-cased.
std::string insert(Simulator& sim, const std::vector<std::string>& words) {
    std::vector<std::string> plain;
    std::vector<std::pair<std::string, std::string>> options;
    for (const std::string& w : words) {
        const size_t eq = w.find('=');
        // Words holding '=' become NAME=VALUE options, split at the first '='; all the other words
        // are positional.
        if (eq == std::string::npos) plain.push_back(w);
        else options.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
    // Pads the positional words to three so the three references below always bind. resize only
    // grows here, so extra words survive to be refused next.
    plain.resize(std::max<size_t>(plain.size(), 3));
    const std::string &kind = plain[0], &option = plain[1], &uid = plain[2];
    auto card = cardOfKind(kind);
    if (!card) return "unknown card kind: " + kind;
    if (plain.size() > 3) return "usage: insert mag|ic|rf|combo|blank [hico]";
    if (kind == "rf") {
        // For rf, the second word is the chip and the third its UID; rfChipOf returns nullptr for
        // either being wrong.
        card->rf.reset(rfChipOf(option, uid));
        if (!card->rf)
            return "usage: insert rf [s50|s70|ul|cpua|cpub] [UID] (UID in hexadecimal: 4 bytes, 7 for ul, 4/7/10 for "
                   "cpua)";
        auto* mifare = dynamic_cast<MifareClassic*>(card->rf.get());
        // Options apply only to a Mifare Classic chip: an ul, cpua or cpub chip given any option
        // gets the Mifare usage text.
        for (const auto& [name, value] : options)
            if (!mifare || !applyMifareOption(*mifare, name, value)) return kRfOptionUsage;
    } else if (!uid.empty()) {
        return "usage: insert mag|ic|rf|combo|blank [hico]";
    } else if (kind == "ic" && option != "hico") {
        card->contact.reset(contactChipOf(option));
        if (!card->contact)
            return "usage: insert ic [sle4442|sle4428|24c01..24c256|at88sc1608|at45d041|cpu-t0|cpu-t1|cpu-iso|CC]"
                   " (CC: a two-digit type code)";
        if (std::string refusal = applyIcOptions(*card->contact, option, options); !refusal.empty()) return refusal;
    } else if (!option.empty() && option != "hico")
        return "usage: insert mag|ic|rf|combo|blank [hico]";
    // Options after mag, combo or blank are refused even when everything else is valid.
    if (!options.empty() && kind != "ic" && kind != "rf") return "usage: insert mag|ic|rf|combo|blank [hico]";
    const bool hico = option == "hico";
    if (hico) {
        if (!card->stripe) return "hico needs a card with a magnetic stripe (mag or combo)";
        card->stripe->coercivity = Coercivity::High;
    }
    std::string answer;
    // The position checks and insertCard run in one withModel call, so the state checked is the
    // state changed.
    sim.withModel([&](ReaderModel& m) {
        if (inReader(m.state.position)) {
            answer = std::string("a card is already in the reader (") + positionName(m.state.position) +
                     "); remove it first";
            return;
        }
        if (m.state.position == CardPosition::Outside) {
            answer = "a card waits outside the gate; remove it first";
            return;
        }
        m.insertCard(*card);
        // insertCard may leave the card outside the gate when entry is prohibited, so the position
        // is read again afterwards to pick the answer.
        if (m.state.position == CardPosition::Outside)
            answer = "entry prohibited: the card waits outside the gate (a retrieve takes it in)";
        else
            answer = std::string(cardKindName(m.state.card.kind)) + " card" + (hico ? " (high coercivity)" : "") +
                     (m.state.card.contact ? " (" + m.state.card.contact->name() + ")" : "") +
                     (m.state.card.rf ? " (" + rfChipLine(*m.state.card.rf) + ")" : "") + " at " +
                     positionName(m.state.position);
    });
    return answer;
}

// Only a card at the entrance can be pushed; when pushCard refuses, the card stays where it is and
// the answer says so.
std::string push(Simulator& sim) {
    std::string answer;
    sim.withModel([&](ReaderModel& m) {
        if (m.state.position != CardPosition::Entrance) answer = "no card at the entrance";
        else if (!m.pushCard()) answer = "entry prohibited: the card stays at the entrance";
        else answer = std::string(cardKindName(m.state.card.kind)) + " card " + positionName(m.state.position);
    });
    return answer;
}

// trackerror (reads) and writeerror (writes): T CC|none [N].
std::string trackError(Simulator& sim, bool writes, const std::string& track, const std::string& codeArg,
                       const std::string& countArg) {
    const int t = number(track, -1);
    const std::string code = upper(codeArg);
    const int count = number(countArg, 0);
    const char* verb = writes ? "writes" : "reads";
    // T must be 1 to kTracks, and CC must be "none" or any two characters. A given N must be at
    // least 1 and cannot come with "none"; without N the count stays 0, which help describes as
    // lasting until "none".
    if (t < 1 || t > MagneticStripe::kTracks || (code != "NONE" && code.size() != 2) || count < 0 ||
        (!countArg.empty() && (count == 0 || code == "NONE")))
        return std::string("usage: ") + (writes ? "writeerror" : "trackerror") + " T CC|none [N]";
    std::string answer;
    sim.withModel([&](ReaderModel& m) {
        auto& stripe = m.state.card.stripe;
        if (!stripe) {
            answer = "the card in the reader has no magnetic stripe";
            return;
        }
        // Tracks are numbered from 1 on the command line but indexed from 0: "trackerror 2 E3 5"
        // sets entry 1 of the read error and read count arrays.
        const size_t i = size_t(t - 1);
        (writes ? stripe->injectedWriteErrors : stripe->injectedErrors)[i] = code == "NONE" ? std::string() : code;
        (writes ? stripe->injectedWritesLeft : stripe->injectedReadsLeft)[i] = count;
        answer = "track " + std::to_string(t) + " " + verb;
        if (code == "NONE") answer += " cleanly";
        else answer += " with error " + code;
        if (count > 0) answer += " for the next " + std::to_string(count) + (writes ? " write(s)" : " read(s)");
    });
    return answer;
}

// sam N t0|t1|none: a fresh SAM of that protocol in slot N (1-14), or the slot emptied.
std::string sam(Simulator& sim, const std::string& slotArg, const std::string& kind) {
    const int n = number(slotArg, -1);
    // Slots are 1 to kSlots, and slot(n) is indexed from 1 as well.
    if (n < 1 || n > SamSlots::kSlots || (kind != "t0" && kind != "t1" && kind != "none"))
        return "usage: sam N t0|t1|none (N: 1-14)";
    sim.withModel([&](ReaderModel& m) {
        auto& slot = m.state.sams.slot(n);
        // "none" empties the slot; otherwise a new SAM is emplaced, replacing any SAM already
        // there with a fresh one.
        if (kind == "none") slot.reset();
        else slot.emplace(kind == "t1" ? Protocol::T1 : Protocol::T0, n);
    });
    return "SAM slot " + std::to_string(n) + (kind == "none" ? " empty" : kind == "t1" ? ": T=1 SAM" : ": T=0 SAM");
}

// rf glitch CC [N]: the next N card operations (default 1; 0 disarms) answer status CC.
std::string rfGlitch(Simulator& sim, const std::string& what, const std::string& codeArg, const std::string& countArg) {
    const auto code = hexBytes(codeArg);
    const int n = number(countArg, 1);
    // CC must be exactly one hex byte. N defaults to 1, and 0 is accepted, which disarms. "rf
    // glitch 6f 3" stores 6Fh with three to go and answers with "6F".
    if (what != "glitch" || !code || code->size() != 1 || n < 0) return "usage: rf glitch CC [N]";
    sim.withModel([&](ReaderModel& m) {
        m.state.rf.glitchStatus = (*code)[0];
        m.state.rf.glitchesLeft = n;
    });
    return "the next " + std::to_string(n) + " card operation(s) answer status " + upper(codeArg);
}

// The RF station in one line: the chip in the field, its activation and
// checked sector, the keys loaded and stored, an injected status.
std::string rfLine(ReaderModel& m) {
    const RfStation& rf = m.state.rf;
    const RfChip* chip = m.state.card.rf.get();
    std::string line = "rf: " + (chip ? rfChipLine(*chip) : std::string("no chip"));
    // activatedChip decides whether the station counts as activated; only then are the activation
    // letter and checked sector shown.
    if (activatedChip(m.state)) {
        // The activation is stored as the kind byte of the activation reply ('A', 'B' or 'M') and
        // shown back as that letter.
        line += ", activated (" + std::string(1, char(*rf.activated)) + ")";
        if (rf.checked)
            line += ", sector " + std::to_string(rf.checked->sector) + " checked with key " +
                    (rf.checked->keyType == MifareKeyType::A ? "A" : "B");
    } else if (chip) {
        line += ", not activated";
    }
    // Two separate counts: rf.keys and the key store filled by 93h D0.
    line += "; keys loaded: " + std::to_string(rf.keys.size());
    if (!rf.storedKeys.empty()) line += ", stored: " + std::to_string(rf.storedKeys.size());
    if (rf.glitchesLeft > 0) {
        char g[32];
        // For example "; glitch 6Fx3"; the buffer easily holds the two digits and the count.
        std::snprintf(g, sizeof g, "; glitch %02Xx%d", rf.glitchStatus, rf.glitchesLeft);
        line += g;
    }
    return line;
}

// The SAM slots in one line: the chosen one, then each slot holding a SAM.
std::string samLine(ReaderModel& m) {
    SamSlots& sams = m.state.sams;
    std::string line = "sam: slot " + std::to_string(sams.selected()) + " chosen;";
    bool any = false;
    for (int n = 1; n <= SamSlots::kSlots; ++n) {
        const auto& sam = sams.slot(n);
        if (!sam) continue;
        // Only filled slots are listed, comma-separated after the first: "sam: slot 1 chosen; 2
        // T=0 off, 5 T=1 on".
        line += std::string(any ? "," : "") + " " + std::to_string(n) + " T=" +
                (sam->protocol() == Protocol::T1 ? "1" : "0") + (sam->powered() ? " on" : " off");
        any = true;
    }
    if (!any) line += " every slot empty";
    return line;
}

// eeprom short N | long N | normal: the data count of the next read of the
// parameter block (short: its first N bytes; long: N bytes more).
std::string eeprom(Simulator& sim, const std::string& how, const std::string& countArg) {
    constexpr int kSize = int(EepromParameters::kSize);
    const int n = number(countArg, -1);
    // short takes N from 0 to kSize-1, and long takes 1 to 64. "normal" must come without N;
    // anything else gets the usage text.
    const bool shortRead = how == "short" && n >= 0 && n < kSize, longRead = how == "long" && n >= 1 && n <= 64;
    if (!shortRead && !longRead && !(how == "normal" && countArg.empty()))
        return "usage: eeprom short N|long N|normal (short: N 0-31, long: N 1-64)";
    sim.withModel([&](ReaderModel& m) {
        auto& next = m.state.eeprom.nextReadLength;
        if (how == "normal") next.reset();
        else next = size_t(shortRead ? n : kSize + n);
    });
    if (how == "normal") return "the next EEPROM read answers 32 bytes";
    return "the next EEPROM read answers " + std::to_string(shortRead ? n : kSize + n) + " bytes";
}

// The parameter images as "eeprom stored: ..." and "eeprom active: ..."
// lines of 64 hexadecimal digits, and the read knob when it is set.
std::string eepromLines(const EepromParameters& ee) {
    const auto hex = [](const EepromParameters::Image& image) {
        std::string out;
        char buf[3];
        for (uint8_t b : image) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            out += buf;
        }
        return out;
    };
    // Both parameter images are always shown; the read knob is shown only while it is set.
    std::string lines = "eeprom stored: " + hex(ee.stored) + "\neeprom active: " + hex(ee.active);
    if (ee.nextReadLength) lines += "\neeprom next read: " + std::to_string(*ee.nextReadLength) + " bytes";
    return lines;
}

std::string status(Simulator& sim) {
    std::ostringstream o;
    // Link details are read outside withModel; the card, chip, RF and SAM state is read in one
    // withModel call, so those lines agree with each other.
    const std::string serial = sim.serialPath(), socket = sim.socketPath();
    o << "serial: " << (serial.empty() ? "-" : serial) << " at " << sim.baud() << " baud\n";
    o << "hid: " << (socket.empty() ? "-" : socket) << "\n";
    for (const auto& d : sim.hidDevices()) {
        char ids[32];
        std::snprintf(ids, sizeof ids, "%04X:%04X", d.vendorId, d.productId);
        o << "  " << d.path << " " << ids << " " << d.reportLength << "-byte reports, "
          << (d.framing == HidDeviceSpec::Framing::Library ? "library" : "own") << " framing"
          << (d.present ? "" : ", absent") << (d.refuseOpen ? ", refuses open" : "") << "\n";
    }
    sim.withModel([&](ReaderModel& m) {
        o << "card: " << cardKindName(m.state.card.kind) << " at " << positionName(m.state.position) << "\n";
        const ContactChip* chip = m.state.card.contact.get();
        o << "ic: " << (chip ? chip->name() : "no chip") << ", contacts "
          << (m.state.contact.engaged ? "engaged" : "released");
        if (chip) o << ", power " << (chip->powered() ? "on" : "off");
        o << "\n" << rfLine(m) << "\n" << samLine(m) << "\n";
    });
    // The EEPROM images are read in a second withModel call, separate from the card lines above.
    sim.withModel([&](ReaderModel& m) { o << eepromLines(m.state.eeprom) << "\n"; });
    const auto faults = sim.armedFaults();
    o << "faults:";
    // Reverse lookup from a fault to its name; a fault with no entry in faultNames prints "?".
    const auto named = [](Fault f) {
        for (const auto& [name, ff] : faultNames())
            if (ff == f) return name;
        return std::string("?");
    };
    const auto matched = sim.matchedFaults();
    if (faults.empty() && matched.empty()) o << " none";
    // Counted faults print as "nakx2", matched ones as "nak(I9)x2".
    for (const auto& [f, n] : faults) o << " " << named(f) << "x" << n;
    for (const ArmedFault& a : matched) o << " " << named(a.fault) << "(" << matchText(a.match) << ")x" << a.count;
    o << "\nslow reply: " << sim.slowMs() << " ms";
    return o.str();
}

} // namespace

std::string controlHelp() {
    std::string faults;
    // The fault names are taken from the same table that parses them, so help lists every name
    // `fault` accepts, in the map's sorted order.
    for (const auto& [name, f] : faultNames()) faults += " " + name;
    return "insert mag|ic|rf|combo|blank    put a card at the entrance, outside the gate while entry is prohibited\n"
           "insert KIND hico                the same with a high-coercivity stripe (mag or combo)\n"
           "insert ic [CHIP]                an IC card with that chip: sle4442 (default), sle4428, 24c01...24c256,\n"
           "                                at88sc1608, at45d041, cpu-t0, cpu-t1, cpu-iso (T=0, EMV reset refused),\n"
           "                                or CC (a two-digit type code that only answers the type test)\n"
           "insert ic CHIP NAME=VALUE ...   a used card, values in hexadecimal: sle4442 and sle4428 take psc=HEX\n"
           "                                (3 or 2 bytes), counter=HH (the error counter's bits, 00-07 or 00-FF;\n"
           "                                00 locked) and protect=A[-B][,...] (bytes to protect); at88sc1608\n"
           "                                config=AA:HEX (bytes into the configuration zone from AA; again for\n"
           "                                more) and fuses=HH (07 intact, 06 FAB blown, 04 CMA too, 00 all)\n"
           "insert rf [CHIP] [UID]          an RF card with a fresh chip: s50 (default), s70, ul (Ultralight),\n"
           "                                cpua (Type A CPU), cpub (Type B CPU); UID in hexadecimal (4 bytes,\n"
           "                                7 for ul, 4/7/10 for cpua; default: the chip's own)\n"
           "insert rf s50|s70 NAME=VALUE... a used Mifare card (after a UID too): keya=S:HEX12, keyb=S:HEX12\n"
           "                                and access=S:HEX6|HEX8 (trailer bytes 6-8, or 6-9) for sector S (a\n"
           "                                decimal number) or for all sectors (S: all)\n"
           "rf glitch CC [N]                the next N RF card operations (default 1; 0 disarms) answer status CC\n"
           "sam N t0|t1|none                put a fresh T=0 or T=1 SAM in slot N (1-14), or empty the slot\n"
           "push                            push the card at the entrance in, when the entry mode admits it\n"
           "remove                          take the card out of the reader, wherever it is in it\n"
           "fault NAME [N]                  arm a fault for the next N commands (default 1); names:" +
           faults +
           "\n"
           "fault NAME [N] on MATCH         the same for the next N commands that match: MATCH is the command\n"
           "                                code and the parameter code as typed (I9, @2; one character: any\n"
           "                                parameter) or 0x and their hexadecimal codes (0xA0, 0xA030)\n"
           "negative CC [N] [on MATCH]      answer the next N commands (that match) negatively with code CC\n"
           "slow MS                         delay of the slow-reply fault\n"
           "clear                           disarm every fault\n"
           "baud N                          the line speed the serial link answers at\n"
           "hid PATH on|off                 plug or unplug a HID device\n"
           "trackerror T CC|none [N]        reads of track T (1-3) fail with code CC (the next N; default: until none)\n"
           "writeerror T CC|none [N]        writes of track T (1-3) fail with code CC (the next N; default: until none)\n"
           "eeprom short N|long N|normal    the next EEPROM parameter read answers its first N bytes only (0-31),\n"
           "                                or N bytes FFh (1-64) past the 32; normal: 32 again (status: both images)\n"
           "status                          show the simulator's state (links, card, IC chip, contacts and power,\n"
           "                                RF chip, activation and keys, SAMs, faults)\n"
           "help                            this list\n"
           "quit                            end z60sim";
}

std::string Simulator::control(const std::string& line) {
    std::istringstream in(line);
    std::string cmd, arg, arg2, arg3;
    in >> cmd >> arg >> arg2 >> arg3;
    // Only the command word is lower-cased here; each branch lowers its arguments as it needs, so
    // a hid path keeps its case.
    cmd = lower(cmd);
    if (cmd.empty()) return "";
    if (cmd == "help" || cmd == "?") return controlHelp();
    if (cmd == "status") return status(*this);
    if (cmd == "insert") {
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(lower(w));
        // The three words already read go in front of the rest. Missing ones are empty strings,
        // and they can only trail, so popping empty words from the back leaves "insert rf" as
        // {"rf"}.
        words.insert(words.begin(), {lower(arg), lower(arg2), lower(arg3)});
        while (!words.empty() && words.back().empty()) words.pop_back();
        return insert(*this, words);
    }
    if (cmd == "rf") return rfGlitch(*this, lower(arg), arg2, arg3);
    if (cmd == "push") return push(*this);
    if (cmd == "sam") return sam(*this, arg, lower(arg2));
    if (cmd == "remove") {
        std::string answer = "no card";
        withModel([&](ReaderModel& m) {
            // removeCard runs whatever the position; the answer then tells apart a captured card
            // from no card at all.
            m.removeCard();
            if (m.state.position == CardPosition::Captured) answer = "no card in the reader (one is in the capture bin)";
        });
        return answer;
    }
    if (cmd == "fault" || cmd == "negative") {
        // NAME|CC [N] [on MATCH]
        std::vector<std::string> words;
        {
            // The whole line is parsed again, because "fault NAME N on MATCH" has more words than
            // the four read above.
            std::istringstream rest(line);
            std::string w;
            rest >> w;
            while (rest >> w) words.push_back(w);
        }
        std::optional<CommandMatch> match;
        const bool matchOk = splitMatch(words, match);
        // After the match is split off, a third word makes n -1 and gives the usage text; a
        // missing N gives 1. "fault nak 3 on I9" leaves {nak, 3}, so n is 3.
        const int n = words.size() > 2 ? -1 : number(words.size() > 1 ? words[1] : "", 1);
        const std::string what = words.empty() ? "" : words[0];
        const std::string on = match ? " matching " + matchText(*match) : "";
        if (cmd == "fault") {
            auto it = faultNames().find(lower(what));
            if (!matchOk || it == faultNames().end() || n < 0) return "usage: fault NAME [N] [on MATCH] (see help)";
            if (match) armFault(it->second, *match, n);
            else armFault(it->second, n);
            return "fault " + lower(what) + " armed for " + std::to_string(n) + " command(s)" + on;
        }
        const std::string code = upper(what);
        // The negative code is upper-cased and must be two characters; its digits are not checked
        // as hex here.
        if (!matchOk || code.size() != 2 || n < 0) return "usage: negative CC [N] [on MATCH]";
        if (match) armNegative(code.c_str(), *match, n);
        else armNegative(code.c_str(), n);
        return "negative " + code + " armed for " + std::to_string(n) + " command(s)" + on;
    }
    if (cmd == "slow") {
        const int ms = number(arg, -1);
        if (ms < 0) return "usage: slow MS";
        setSlowMs(ms);
        return "slow reply " + std::to_string(ms) + " ms";
    }
    if (cmd == "clear") {
        clearFaults();
        return "faults cleared";
    }
    if (cmd == "baud") {
        const int b = number(arg, -1);
        // number() turns a missing or malformed rate into -1, and baudSupported decides which
        // rates pass.
        if (!baudSupported(b)) return "usage: baud 9600|19200|38400|57600|115200";
        setBaud(b);
        return "serial link answers at " + std::to_string(b) + " baud";
    }
    if (cmd == "hid") {
        // The path keeps its case.
        const std::string state = lower(arg2);
        if (state != "on" && state != "off") return "usage: hid PATH on|off";
        // setHidPresent answers false for a path that names no configured device.
        if (!setHidPresent(arg, state == "on")) return "no such device: " + arg;
        return arg + (state == "on" ? " plugged in" : " unplugged");
    }
    if (cmd == "eeprom") return eeprom(*this, lower(arg), arg2);
    if (cmd == "trackerror") return trackError(*this, false, arg, arg2, arg3);
    if (cmd == "writeerror") return trackError(*this, true, arg, arg2, arg3);
    return "unknown command: " + cmd + " (try help)";
}

} // namespace z60sim
