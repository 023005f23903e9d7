/*
 * Turns reader replies into display text and builds a few data fields. Status decoders read fixed
 * byte positions of a reply from 5 upward, either bit by bit through BitText tables or through
 * Letter tables that map one byte to one line; a byte no row matches gives an empty line. Lines
 * are joined with CRLF. storeConfigBytes keeps up to ten reply data bytes, which configTexts later
 * turns into texts. The counter and serial helpers check key codes, pad counters and build ASCII
 * data fields.
 */
#include "readerctl/reader_decode.h"

#include "exchange/helpers.h"

#include <QStringList>
#include <algorithm>

namespace z60app::readerctl {

namespace {

// Bit n of b, where n 0 is the least significant bit.
bool bit(uint8_t b, int n) { return (b >> n) & 1; }

// The text of one status bit: the first when it is set, the second when clear.
struct BitText {
    int bit;
    const char* set;
    const char* clear;
};

// One line per row, in the order of the table.
template <size_t N>
QStringList bitLines(uint8_t b, const BitText (&table)[N]) {
    QStringList lines;
    // Lines follow the table order, not bit order, so readerStatusText lists PD3 (bit 0) first.
    for (const auto& row : table) lines << QString::fromUtf8(bit(b, row.bit) ? row.set : row.clear);
    return lines;
}

QString bitText(uint8_t b) {
    QString s;
    // The most significant bit comes first: 0x05 gives "00000101".
    for (int n = 7; n >= 0; --n) s += bit(b, n) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString header(const char* name, uint8_t b) {
    // Se1 with 0x05 gives "Se1=0x05=00000101B"; the hex part is upper case and padded to two
    // digits.
    return QStringLiteral("%1=0x%2=%3B")
        .arg(QLatin1String(name))
        .arg(QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')))
        .arg(bitText(b));
}

// One reply byte as a single character; the voltage decoders build their digits from it.
QString charAt(const Reply& r, size_t i) { return QString(QChar(r.at(i))); }

struct Letter {
    char letter;
    const char* text;
};

template <size_t N>
QString lookup(const Letter (&table)[N], uint8_t b) {
    // The first row whose letter equals b wins; no match gives an empty QString, shown as a blank
    // line.
    for (const auto& row : table)
        if (uint8_t(row.letter) == b) return QString::fromUtf8(row.text);
    return {};
}

} // namespace

QString joinLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

QString replyDataText(const Reply& r) {
    QString s;
    // Each data byte becomes the character of the same code, so bytes above 0x7F become Latin-1
    // characters and are not decoded as UTF-8.
    for (uint8_t b : r.data()) s += QChar(b);
    return s;
}

QString trimBlanks(const QString& text) {
    // Only spaces are removed from both ends; an all-space text gives an empty string.
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' ')) --to;
    return text.mid(from, to - from);
}

QString readerStatusText(const Reply& r) {
    static const BitText bits[] = {{0, "PD3: Card", "PD3: No Card"}, {1, "PD2: Card", "PD2: No Card"},
                                   {2, "PD1: Card", "PD1: No Card"}, {3, "SW2: Opened", "SW2: Closed"},
                                   {4, "SW1: Card", "SW1: No Card"}};
    // Reads byte 5 alone and gives five lines, for bits 0 to 4.
    return joinLines(bitLines(r.at(5), bits));
}

QString readerDetailsText(const Reply& r) {
    static const BitText se1Bits[] = {
        {2, "ICD : IC contact is active.", "ICD : IC contact is not active."},
        {1, "PDI : Card exists", "PDI : Card does not exist"},
        {0, "PHD : Magnetic flux signal is detected.", "PHD : Magnetic flux signal is not detected."},
    };
    static const BitText se0Bits[] = {
        {4, "SW1 : Card exists", "SW1 : Card does not exist"},
        {3, "SW2 : Shutter is open or card location beneath the shutter", "SW2 : Shutter is closed"},
        {2, "PD1 : Card exists,", "PD1 : Card does not exist"},
        {1, "PD2 : Card exists,", "PD2 : Card does not exist"},
        {0, "PD3 : Card exists,", "PD3 : Card does not exist"},
    };
    static const BitText se2Bits[] = {{4, "Life check : The pass counter exceeded one million.", "Life check : OK"}};
    static const BitText se3Bits[] = {{5, "MC2 : MC2 card detection", "MC2 : not MC2 card"}};
    static const char* const ebl[4] = {
        "EBL Phd = Disable mode",
        "EBL Phd = Disable mode",
        "EBL Phd = Enable mode non-Mag card (without pre-head)",
        "EBL Phd = Enable mode normal card (with pre-head)",
    };
    // Reply bytes 5 to 8 carry Se1, Se0, Se2, Se3 in that order.
    const uint8_t se1 = r.at(5), se0 = r.at(6), se2 = r.at(7), se3 = r.at(8);
    QStringList lines;
    // The empty strings between groups become blank lines; the last group gets none after it.
    lines << header("Se1", se1) << bitLines(se1, se1Bits) << QString();
    lines << header("Se0", se0) << bitLines(se0, se0Bits) << QString();
    lines << header("Se2", se2) << bitLines(se2, se2Bits) << QString();
    // The EBL line comes from bits 2 and 3 of Se3: 0x0C gives (0x0C >> 2) & 3 = 3, the normal-card
    // line. Values 0 and 1 share one text.
    lines << header("Se3", se3) << bitLines(se3, se3Bits) << QString::fromUtf8(ebl[(se3 >> 2) & 3]);
    return joinLines(lines);
}

QString sensorStatusText(const Reply& r) {
    const uint8_t b = r.at(5);
    QStringList lines;
    // Bits run from 5 down to 0, so PSS6 comes first, and a byte of 0x01 marks only PSS1 with
    // Card.
    for (int n = 5; n >= 0; --n)
        lines << QStringLiteral("PSS%1: %2").arg(n + 1).arg(bit(b, n) ? QStringLiteral("Card") : QStringLiteral("No Card"));
    return joinLines(lines);
}

QString shutterStatusText(const Reply& r, Family f) {
    // RS232 gets the English tables; every other family gets the Chinese ones.
    const bool en = f == Family::Rs232;
    static const Letter typeEn[] = {{'0', "Shutter Type: None"}, {'=', "Shutter Type: 'D'"},
                                    {'>', "Shutter Type: 'E'"}, {'?', "Shutter Type: 'F'"}};
    static const Letter typeZh[] = {{'0', "插卡口类型：无插卡口"}, {'=', "插卡口类型：'D'型口"},
                                    {'>', "插卡口类型：'E'型口"}, {'?', "插卡口类型：'F'型口"}};
    static const Letter shutEn[] = {{'0', "Shutter Status: Closed"}, {'1', "Shutter Status: Opened"}};
    static const Letter shutZh[] = {{'0', "闸门状态信息: 闸门已关闭"}, {'1', "闸门状态信息: 闸门已打开"}};
    static const Letter sw1En[] = {{'0', "SW1:No"}, {'1', "SW1:Yes"}};
    static const Letter sw1Zh[] = {{'0', "开关SW1 状态: 没有检测到卡片插入闸门信号"},
                                   {'1', "开关SW1 状态: 检测到有卡片插入闸门"}};
    static const Letter hookEn[] = {{'0', "Anti-theft hook: Enable"}, {'1', "Anti-theft hook: Disable"}};
    static const Letter hookZh[] = {{'0', "防盗钩状态: 防盗'钩'已放下，即防盗钩使能"},
                                    {'1', "防盗钩状态: 防盗\u201C钩\u201D未放下，即防盗钩禁能"}};
    static const Letter jitEn[] = {{'0', "Vibrating card insertion: Enable"},
                                   {'1', "Vibrating card insertion: Disable"}};
    static const Letter jitZh[] = {{'0', "'抖动'进卡设置: '抖动'进卡使能"}, {'1', "'抖动'进卡设置: '抖动'进卡禁能"}};
    // Bytes 5 to 9 give the type, shutter, SW1, hook and jitter lines in that order; a byte
    // outside a table leaves its line empty.
    return joinLines({en ? lookup(typeEn, r.at(5)) : lookup(typeZh, r.at(5)),
                      en ? lookup(shutEn, r.at(6)) : lookup(shutZh, r.at(6)),
                      en ? lookup(sw1En, r.at(7)) : lookup(sw1Zh, r.at(7)),
                      en ? lookup(hookEn, r.at(8)) : lookup(hookZh, r.at(8)),
                      en ? lookup(jitEn, r.at(9)) : lookup(jitZh, r.at(9))});
}

QString pinStatusText(const Reply& r, Family f) {
    static const char* const en[4] = {
        "Pin was not executed. Pin is Inserted. (Irregular)",
        "Pin was not executed. Pin is Released. (Correctly)",
        "Pin was executed. Pin is Inserted. (Correctly)",
        "Pin was executed. Pin is Released. (Irregular)",
    };
    static const char* const zh[4] = {
        "防盗钩功能末启用，防盗钩插入 (无效状态)",
        "防盗钩功能末启用，防盗钩释放 (有效状态）",
        "防盗钩功能已启用，防盗钩插入 (有效状态)",
        "防盗钩功能已启用，防盗钩释放 (无效状态)",
    };
    // Only the low two bits index the texts: byte '2' (0x32) gives 2, "Pin was executed. Pin is
    // Inserted. (Correctly)".
    const int v = r.at(5) & 3;
    return QString::fromUtf8(f == Family::Rs232 ? en[v] : zh[v]);
}

QString sensorVoltagesText(const Reply& r) {
    QString s;
    for (int n = 1; n <= 6; ++n) {
        // Sensor n starts at byte 6 + 5(n-1), and four of its five bytes are shown as d.ddd V:
        // sensor 1 uses bytes 6 to 9, sensor 6 bytes 31 to 34.
        const size_t i = 6 + 5 * size_t(n - 1);
        s += QStringLiteral("传感器%1：").arg(n) + charAt(r, i) + QLatin1Char('.') + charAt(r, i + 1) +
             charAt(r, i + 2) + charAt(r, i + 3) + QStringLiteral("V\r\n");
    }
    return s;
}

QString supplyVoltageText(const Reply& r) {
    QString s;
    const QString names[2] = {QStringLiteral("输入电压："), QStringLiteral("电源稳压：")};
    for (int k = 0; k < 2; ++k) {
        // Each reading spans six bytes from byte 6, with five shown as dd.ddd V: the input uses
        // bytes 6 to 10, the regulated supply bytes 12 to 16.
        const size_t i = 6 + 6 * size_t(k);
        s += names[k] + charAt(r, i) + charAt(r, i + 1) + QLatin1Char('.') + charAt(r, i + 2) + charAt(r, i + 3) +
             charAt(r, i + 4) + QStringLiteral("V\r\n");
    }
    return s;
}

void storeConfigBytes(const Reply& r, std::array<uint8_t, 10>& bytes) {
    const auto d = r.data();
    // Copies at most ten data bytes; slots past a shorter reply keep their earlier values.
    for (size_t i = 0; i < d.size() && i < bytes.size(); ++i) bytes[i] = d[i];
}

ConfigTexts configTexts(const std::array<uint8_t, 10>& b) {
    static const Letter cards[] = {
        {'0', "No card function"},
        {'I', "Only supports contactless IC card"},
        {'C', "Only supports RF Card"},
        {'M', "Only supports Mag-Card"},
        {'P', "Only supports Paper ticket"},
        {'E', "Supports RF and contactless IC card"},
        {'F', "Supports Mag-Card and  RF card"},
        {'G', "Supports Mag-Card and  contactless IC card"},
        {'H', "Supports Mag-Card , RF card and contactless IC card"},
    };
    static const Letter iface[] = {{'R', "RS-232 interface"}, {'U', "USB interface"}};
    static const Letter mag[] = {{'R', "Only Read"}, {'L', "Low-Co card writing"},
                                 {'H', "High-Co card writing"}, {'X', "No Mag-card function"}};
    static const Letter shutter[] = {{'0', "No SHUTTER"}, {'D', "D SHUTTER"}, {'E', "E SHUTTER"}, {'F', "F SHUTTER"}};
    static const Letter sam[] = {
        {'0', "No SAM card operation functions"},  {'1', "Support for one SAM card operation"},
        {'2', "Support two SAM card operation"},   {'3', "Support three SAM card operation"},
        {'4', "Support four SAM card operation"},  {'5', "Support five SAM card operation"},
    };
    ConfigTexts t;
    // A byte 0 (nothing delivered yet) shows as nothing.
    auto ch = [](uint8_t c) { return c ? QString(QChar(c)) : QString(); };
    // Byte 0 is the identifier and bytes 1 to 3 the software code; bytes 4 to 8 go through the
    // lookup tables, where an unknown letter gives an empty text.
    t.identifier = ch(b[0]);
    t.softwareCode = ch(b[1]) + ch(b[2]) + ch(b[3]);
    t.cardTypes = lookup(cards, b[4]);
    t.interface = lookup(iface, b[5]);
    t.magnetic = lookup(mag, b[6]);
    t.shutter = lookup(shutter, b[7]);
    t.samSlots = lookup(sam, b[8]);
    return t;
}

QString padCounter(const QString& text, int width) {
    // Left-pads with '0' to width, so "42" at width 8 gives "00000042"; text already at or over
    // width is returned unchanged.
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char('0')) + text;
}

// Digits and code 8 pass; every other key code is rejected.
bool lifeCounterKeyAccepted(int code) { return (code >= '0' && code <= '9') || code == 8; }

bool captureCounterKeyAccepted(int code) {
    // Accepts digits and upper-case A to F only.
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F');
}

std::optional<std::vector<uint8_t>> asciiBytes(const QString& text) {
    auto bytes = textToBytes(text);
    // Fails when textToBytes fails or when any byte is above 0x7F.
    if (!bytes || std::any_of(bytes->begin(), bytes->end(), [](uint8_t b) { return b > 0x7F; }))
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> serialWriteData(const QString& serial) {
    auto chars = asciiBytes(serial);
    if (!chars) return std::nullopt;
    // A length byte comes first, then the characters: "AB12" gives 4, 'A', 'B', '1', '2'.
    std::vector<uint8_t> out{uint8_t(chars->size())};
    out.insert(out.end(), chars->begin(), chars->end());
    return out;
}

std::vector<uint8_t> initializeData() {
    const char* fixed = "32400300001";
    // Returns the same eleven characters on each call, copied without the terminating null.
    return std::vector<uint8_t>(fixed, fixed + 11);
}

} // namespace z60app::readerctl
