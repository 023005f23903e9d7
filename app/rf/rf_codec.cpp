#include "rf/rf_codec.h"

#include "exchange/helpers.h"

#include <algorithm>

namespace z60app {

namespace {

// Bytes from .. to of the body (inclusive) as hexadecimal text; the range
// stops at the body's end and an empty range gives "".
QString hexRange(const std::vector<uint8_t>& body, long from, long to) {
    to = std::min(to, long(body.size()) - 1);
    if (from < 0 || from > to) return QString();
    QString out;
    for (long i = from; i <= to; ++i) out += QStringLiteral("%1").arg(body[size_t(i)], 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

struct RfTypeRow {
    const char* code;
    std::array<const char*, 2> texts;      // main window, second window
    std::array<int, 2> protocolPages;      // SSTab5 / SSTab3
    std::array<int, 2> cardPages;          // SSTab6 / SSTab4
};

const RfTypeRow kRfTypeCodes[] = {
    {"00", {"Unknow Type", "末知卡类型"}, {-1, -1}, {-1, -1}},
    {"10", {"S50 card", "S50 card"}, {0, 0}, {0, 0}},
    {"11", {"S70 card", "S70 card"}, {0, 0}, {0, 0}},
    {"12", {"Ultralight card", "Ultralight card"}, {0, 0}, {1, 1}},
    {"20", {"Type A CPU", "Type A CPU"}, {1, 1}, {-1, -1}},
    {"30", {"Type B CPU", "Type B CPU"}, {1, 2}, {-1, -1}},
};
const std::array<const char*, 2> kRfTypeOther = {"Unknow Error", "未知卡类型错误"};

struct StatusRow {
    const char* code;
    const char* text;
};

const StatusRow kRfStatusTexts[] = {
    {"00", "OK"},
    {"FF", "No card or no-response"},
    {"FE", "CRC error"},
    {"FC", "No card to Verification "},
    {"FB", "Verification error"},
    {"FA", "NAK"},
    {"F6", "Sector have not Verification"},
    {"F5", "receive data error"},
    {"F4", "receive data error"},
    {"F1", " receive NAK"},
    {"ED", "FIFO"},
    {"EB", "ERROR"},
    {"E8", "ERROR"},
    {"E5", "ERROR"},
    {"E1", "ERROR"},
    {"90", "ERROR"},
    {"84", "ERROR"},
};

std::vector<uint8_t> operation(uint8_t letter, std::initializer_list<uint8_t> operands) {
    std::vector<uint8_t> data{letter};
    data.insert(data.end(), operands.begin(), operands.end());
    return data;
}

} // namespace

const std::array<ZActivationOrder, 6>& zActivationOrders() {
    static const std::array<ZActivationOrder, 6> orders = [] {
        std::array<ZActivationOrder, 6> o;
        const std::array<std::array<uint8_t, 3>, 6> letters = {{
            {'A', 'B', 'M'}, {'A', 'M', 'B'}, {'B', 'A', 'M'}, {'B', 'M', 'A'}, {'M', 'A', 'B'}, {'M', 'B', 'A'},
        }};
        for (size_t i = 0; i < o.size(); ++i) {
            QStringList words;
            for (uint8_t l : letters[i])
                words << (l == 'A' ? QStringLiteral("Type A") : l == 'B' ? QStringLiteral("Type B") : QStringLiteral("Mifare"));
            o[i] = {words.join(QLatin1Char(',')), letters[i]};
        }
        return o;
    }();
    return orders;
}

QStringList zActivationOrderTexts() {
    QStringList texts;
    for (const ZActivationOrder& o : zActivationOrders()) texts << o.text;
    return texts;
}

RfActivation decodeActivation(const Reply& reply) {
    const std::vector<uint8_t>& b = reply.body;
    const long n = long(b.size());
    RfActivation out;
    switch (reply.at(5)) {
    case 'A': {
        const uint8_t sizeBits = reply.at(6);
        const long u = (sizeBits & 0x80) ? 10 : (sizeBits & 0x40) ? 7 : 4;
        out.shown = true;
        out.serialLabel = RfSerialLabel::TypeA;
        out.serial = hexRange(b, 8, 7 + u);
        out.answer = hexRange(b, u + 10, n - 4);
        out.protocolPage = 1;
        out.boxText = QStringLiteral("activate at \r\n ISO/IEC 14443 Type A protocol");
        break;
    }
    case 'B':
        out.shown = true;
        out.answer = hexRange(b, 6, n - 4);
        out.protocolPage = 1;
        out.boxText = QStringLiteral("activate at\r\nISO/IEC 14443 Type B protocol");
        break;
    case 'M': {
        out.shown = true;
        const uint8_t sak = b[size_t(n - 1)];
        if (sak == 0x00) {
            out.serialLabel = RfSerialLabel::Ultralight;
            out.cardPage = 1;
            out.boxText = QStringLiteral("Mifare one UL");
        } else if (sak == 0x08 || sak == 0x18) {
            out.serialLabel = RfSerialLabel::Mifare;
            out.cardPage = 0;
            out.boxText = sak == 0x08 ? QStringLiteral("Mifare one S50") : QStringLiteral("Mifare one S70");
        } else {
            break;   // an empty box, nothing else
        }
        out.serial = hexRange(b, 8, n - 2);
        out.protocolPage = 0;
        break;
    }
    default:
        break;
    }
    return out;
}

QString rfStatusText(uint8_t status) {
    if (status == 0x40) return QStringLiteral("Deactivate");
    if (status == 0x43) return QStringLiteral("activated");
    return QString();
}

QString rfTypeCode(uint8_t b5, uint8_t b6) {
    QString code;
    code += byteToChar(b5);
    code += byteToChar(b6);
    return trimBlanks(code);
}

RfType rfType(const QString& code, Family family) {
    const size_t f = family == Family::Usb ? 1 : 0;
    for (const RfTypeRow& row : kRfTypeCodes)
        if (code == QLatin1String(row.code))
            return {QString::fromUtf8(row.texts[f]), row.protocolPages[f], row.cardPages[f]};
    return {QString::fromUtf8(kRfTypeOther[f]), -1, -1};
}

RfCardStatus rfCardStatus(uint8_t status) {
    const QString code = hexByte(status);
    for (const StatusRow& row : kRfStatusTexts)
        if (code == QLatin1String(row.code)) return {code, QString::fromLatin1(row.text)};
    return {code, QStringLiteral("unknown error")};
}

RfCardStatus rfCardStatus(const Reply& reply) {
    if (reply.body.size() <= 5) return {QString(), QStringLiteral("unknown error")};
    return rfCardStatus(reply.body[5]);
}

QString rfStatusBoxText(const RfCardStatus& status) { return status.text + QStringLiteral("\r\n") + status.code; }

int absoluteBlockNumber(int sector, int block) {
    return sector <= 32 ? sector * 4 + block : 128 + (sector - 32) * 16 + block;
}

bool isTrailerBlock(int absoluteBlock) {
    return absoluteBlock < 128 ? absoluteBlock % 4 == 3 : (absoluteBlock - 128) % 16 == 15;
}

std::optional<std::array<uint8_t, 4>> encodeAmount(const QString& text) {
    const QString digits = trimBlanks(text);
    if (digits.isEmpty()) return std::nullopt;
    uint64_t value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + uint64_t(c.unicode() - '0');
        if (value > 2147483647u) return std::nullopt;
    }
    return std::array<uint8_t, 4>{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

uint8_t cellByte(const QString& text) {
    if (text.isEmpty() || text.size() > 2) throw DataError{};
    int value = 0;
    for (QChar c : text) {
        const int d = hexDigitValue(c);
        if (d < 0) throw DataError{};
        value = value * 16 + d;
    }
    return uint8_t(value);
}

namespace rfop {

std::vector<uint8_t> loadKey(KeyType type, uint8_t sector, const std::array<uint8_t, 6>& key) {
    std::vector<uint8_t> data = operation('L', {uint8_t(type), sector});
    data.insert(data.end(), key.begin(), key.end());
    return data;
}

std::vector<uint8_t> checkSector(KeyType type, uint8_t sector) { return operation('A', {uint8_t(type), sector}); }

std::vector<uint8_t> read(uint8_t block) { return operation('R', {block}); }

std::vector<uint8_t> write(uint8_t block, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> data = operation('W', {block});
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

std::vector<uint8_t> value(bool increment, uint8_t block1, uint8_t block2, const std::array<uint8_t, 4>& amount) {
    std::vector<uint8_t> data = operation(increment ? 'I' : 'D', {block1, block2});
    data.insert(data.end(), amount.begin(), amount.end());
    return data;
}

} // namespace rfop

QStringList sectorKeyCells(const QString& settingValue) {
    const bool valid = settingValue.size() == 12 &&
                       std::all_of(settingValue.begin(), settingValue.end(), [](QChar c) { return hexDigitValue(c) >= 0; });
    const QString key = valid ? settingValue.toUpper() : QString::fromLatin1(kTransportKey);
    QStringList cells;
    for (int i = 0; i < 6; ++i) cells << key.mid(2 * i, 2);
    return cells;
}

QStringList replyCells(const Reply& reply, int count) {
    QStringList cells;
    for (int i = 0; i < count; ++i) {
        const size_t at = size_t(6 + i);
        cells << (at < reply.body.size() ? hexByte(reply.body[at]) : QString());
    }
    return cells;
}

} // namespace z60app
