/*
 * Turns contactless replies into display data and builds the byte strings sent to the reader.
 * decodeActivation and decodeActivation93 read the reply body at fixed offsets and fill a result
 * with the serial, answer text, tab page indexes and message box text. The status and card type
 * lookups match two-character hex or character codes against static tables. The rfop builders
 * produce letter-prefixed operand vectors, while MifareInstruction produces 00, ins, p1, p2,
 * optional p3 and data frames for the 93h '3' exchange, whose reply mifareReply splits into data
 * and status word. Nothing is kept between calls except static tables built on first use.
 */
#include "rf/rf_codec.h"

#include "exchange/helpers.h"

#include <algorithm>

namespace z60app {

namespace {

// Bytes from .. to of the body (inclusive) as hexadecimal text; the range
// stops at the body's end and an empty range gives "".
QString hexRange(const std::vector<uint8_t>& body, long from, long to) {
    // Clamps the end to the last body index, e.g. a 10-byte body with to = 20 stops at 9; an empty
    // body makes to -1, so the next check returns "".
    to = std::min(to, long(body.size()) - 1);
    if (from < 0 || from > to) return QString();
    QString out;
    // Each byte becomes two uppercase digits with no separator, e.g. 0x0A gives "0A".
    for (long i = from; i <= to; ++i) out += QStringLiteral("%1").arg(body[size_t(i)], 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// One card type code with a text and page indexes per window; index 0 is the main window, index 1
// the second.
struct RfTypeRow {
    const char* code;
    std::array<const char*, 2> texts;      // main window, second window
    std::array<int, 2> protocolPages;      // SSTab5 / SSTab3
    std::array<int, 2> cardPages;          // SSTab6 / SSTab4
};

// rfType passes the page columns through unchanged, -1 included; the columns can differ, as for
// "30", which gives protocol page 1 or 2.
const RfTypeRow kRfTypeCodes[] = {
    {"00", {"Unknow Type", "末知卡类型"}, {-1, -1}, {-1, -1}},
    {"10", {"S50 card", "S50 card"}, {0, 0}, {0, 0}},
    {"11", {"S70 card", "S70 card"}, {0, 0}, {0, 0}},
    {"12", {"Ultralight card", "Ultralight card"}, {0, 0}, {1, 1}},
    {"20", {"Type A CPU", "Type A CPU"}, {1, 1}, {-1, -1}},
    {"30", {"Type B CPU", "Type B CPU"}, {1, 2}, {-1, -1}},
};
// Returned by rfType when no row's code matches.
const std::array<const char*, 2> kRfTypeOther = {"Unknow Error", "未知卡类型错误"};

struct StatusRow {
    const char* code;
    const char* text;
};

// rfCardStatus compares against uppercase hex from hexByte, so codes here must be uppercase; texts
// are returned with their spaces as written.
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

// Letter first, then the operands in order, e.g. operation('R', {5}) gives {'R', 5}.
std::vector<uint8_t> operation(uint8_t letter, std::initializer_list<uint8_t> operands) {
    std::vector<uint8_t> data{letter};
    data.insert(data.end(), operands.begin(), operands.end());
    return data;
}

} // namespace

// Built once on the first call; the six entries are every ordering of A, B and M, e.g. entry 0 has
// text "Type A,Type B,Mifare" and letters A, B, M.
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

// Same order as zActivationOrders, so a combo box index filled from this list indexes that array
// directly.
QStringList zActivationOrderTexts() {
    QStringList texts;
    for (const ZActivationOrder& o : zActivationOrders()) texts << o.text;
    return texts;
}

// Byte 5 selects the protocol; any other value returns the default result.
RfActivation decodeActivation(const Reply& reply) {
    const std::vector<uint8_t>& b = reply.body;
    const long n = long(b.size());
    RfActivation out;
    switch (reply.at(5)) {
    case 'A': {
        const uint8_t sizeBits = reply.at(6);
        // UID length comes from byte 6: 0x80 gives 10, 0x40 gives 7, otherwise 4; 0x80 is tested
        // first, so both bits set gives 10.
        const long u = (sizeBits & 0x80) ? 10 : (sizeBits & 0x40) ? 7 : 4;
        out.shown = true;
        out.serialLabel = RfSerialLabel::TypeA;
        // With u = 4 the serial is bytes 8..11 and the answer runs from byte 14 to n-4, skipping
        // bytes 12 and 13 and the last three bytes.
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
        // The final body byte selects the card: 0x00 Ultralight, 0x08 S50, 0x18 S70.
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
        // The serial runs from byte 8 to the next-to-last byte, so the selecting byte is left out.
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
    // Only 0x40 and 0x43 have text; any other status gives an empty string.
    if (status == 0x40) return QStringLiteral("Deactivate");
    if (status == 0x43) return QStringLiteral("activated");
    return QString();
}

// The result is the key compared with the code columns of kRfTypeCodes and cardStatusText93.
QString rfTypeCode(uint8_t b5, uint8_t b6) {
    QString code;
    code += byteToChar(b5);
    code += byteToChar(b6);
    return trimBlanks(code);
}

RfType rfType(const QString& code, Family family) {
    // Family::Usb selects column 1 of each row, every other family column 0.
    const size_t f = family == Family::Usb ? 1 : 0;
    for (const RfTypeRow& row : kRfTypeCodes)
        if (code == QLatin1String(row.code))
            return {QString::fromUtf8(row.texts[f]), row.protocolPages[f], row.cardPages[f]};
    return {QString::fromUtf8(kRfTypeOther[f]), -1, -1};
}

RfCardStatus rfCardStatus(uint8_t status) {
    // E.g. 0xfb becomes "FB" and yields "Verification error"; an unlisted byte such as 0x12 keeps
    // code "12" with "unknown error".
    const QString code = hexByte(status);
    for (const StatusRow& row : kRfStatusTexts)
        if (code == QLatin1String(row.code)) return {code, QString::fromLatin1(row.text)};
    return {code, QStringLiteral("unknown error")};
}

RfCardStatus rfCardStatus(const Reply& reply) {
    // A body of five bytes or fewer has no status at index 5, so the code is empty.
    if (reply.body.size() <= 5) return {QString(), QStringLiteral("unknown error")};
    return rfCardStatus(reply.body[5]);
}

// E.g. "CRC error\r\nFE".
QString rfStatusBoxText(const RfCardStatus& status) { return status.text + QStringLiteral("\r\n") + status.code; }

int absoluteBlockNumber(int sector, int block) {
    // Sectors up to 32 hold 4 blocks, later ones 16 starting at 128: sector 5 block 2 gives 22,
    // sector 34 block 1 gives 161; sector 32 gives 128 + block in either branch.
    return sector <= 32 ? sector * 4 + block : 128 + (sector - 32) * 16 + block;
}

bool isTrailerBlock(int absoluteBlock) {
    // True for the last block of each sector: every fourth below 128, every sixteenth from 128,
    // e.g. 143 is a trailer.
    return absoluteBlock < 128 ? absoluteBlock % 4 == 3 : (absoluteBlock - 128) % 16 == 15;
}

std::optional<std::array<uint8_t, 4>> encodeAmount(const QString& text) {
    // Blanks are trimmed, then only decimal digits are accepted; the limit is checked after each
    // digit in 64 bits, so "2147483648" is rejected before anything wraps.
    const QString digits = trimBlanks(text);
    if (digits.isEmpty()) return std::nullopt;
    uint64_t value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + uint64_t(c.unicode() - '0');
        if (value > 2147483647u) return std::nullopt;
    }
    // Big-endian, e.g. 258 gives 00 00 01 02.
    return std::array<uint8_t, 4>{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

uint8_t cellByte(const QString& text) {
    // A cell holds one or two hex digits: "A" gives 0x0A, "1F" gives 0x1F; empty, longer or
    // non-hex text throws DataError.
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

// 'L', key type, sector, then the six key bytes: nine bytes in all.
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

// 'I' or 'D', the two block numbers, then four amount bytes: seven bytes in all.
std::vector<uint8_t> value(bool increment, uint8_t block1, uint8_t block2, const std::array<uint8_t, 4>& amount) {
    std::vector<uint8_t> data = operation(increment ? 'I' : 'D', {block1, block2});
    data.insert(data.end(), amount.begin(), amount.end());
    return data;
}

} // namespace rfop

QStringList sectorKeyCells(const QString& settingValue) {
    // The setting is used only when it is exactly 12 hex digits; otherwise kTransportKey supplies
    // the six two-character cells.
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
        // Data starts at body index 6; cells past the body's end are blank, so the list always has
        // count entries.
        const size_t at = size_t(6 + i);
        cells << (at < reply.body.size() ? hexByte(reply.body[at]) : QString());
    }
    return cells;
}

// --- 93h

const std::array<ActivationOrder93, 4>& activationOrders93() {
    // The second letter '0' marks the activate-only orders, which name just one protocol.
    static const std::array<ActivationOrder93, 4> orders = {{
        {QStringLiteral("Type A协议,Type B协议"), {'A', 'B'}},
        {QStringLiteral("Type B协议,Type A协议"), {'B', 'A'}},
        {QStringLiteral("Type A协议(只激活)"), {'A', '0'}},
        {QStringLiteral("Type B协议(只激活)"), {'B', '0'}},
    }};
    return orders;
}

QStringList activationOrder93Texts() {
    QStringList texts;
    for (const ActivationOrder93& o : activationOrders93()) texts << o.text;
    return texts;
}

Activation93 decodeActivation93(const Reply& reply) {
    const std::vector<uint8_t>& b = reply.body;
    // Answers run up to and including this index.
    const long last = long(b.size()) - 1;   // r[len-3]
    Activation93 out;
    switch (reply.at(5)) {
    case 'A': {
        // The UID length is byte 8; with l = 4 the serial is bytes 10..13, byte 14 is skipped and
        // the answer runs from 15 to the end.
        const long l = reply.at(8);
        out.shown = true;
        out.serialLabel = RfSerialLabel::TypeA;
        out.serial = hexRange(b, 10, 9 + l);
        out.answerBox = Activation93::AnswerBox::TypeA;
        out.answer = hexRange(b, l + 11, last);
        out.protocolPage = 1;
        out.boxText = QStringLiteral("activate at \r\n ISO/IEC 14443 Type A protocol");
        break;
    }
    case 'B':
        out.shown = true;
        out.answerBox = Activation93::AnswerBox::TypeB;
        out.answer = hexRange(b, 7, last);
        // Type B uses protocol page 2 here, unlike page 1 in decodeActivation.
        out.protocolPage = 2;
        out.boxText = QStringLiteral("activate at\r\nISO/IEC 14443 Type B protocol");
        break;
    case 'M': {
        out.shown = true;
        // Byte 7 selects: 0x44 Ultralight with length at byte 9 and serial from 10; 0x04 S50 or
        // 0x02 S70 with length at byte 8 and serial from 9.
        const uint8_t atqa = reply.at(7);
        if (atqa == 0x44) {
            const long l = reply.at(9);
            out.serialLabel = RfSerialLabel::Ultralight;
            out.serial = hexRange(b, 10, 9 + l);
            out.cardPage = 1;
            out.boxText = QStringLiteral("Mifare one UL");
        } else if (atqa == 0x04 || atqa == 0x02) {
            const long l = reply.at(8);
            out.serialLabel = RfSerialLabel::Mifare;
            out.serial = hexRange(b, 9, 8 + l);
            out.cardPage = 0;
            out.boxText = atqa == 0x04 ? QStringLiteral("Mifare one S50") : QStringLiteral("Mifare one S70");
        } else {
            break;   // an empty box, nothing else
        }
        out.protocolPage = 0;
        break;
    }
    default:
        break;
    }
    return out;
}

QString cardStatusText93(const QString& code) {
    // Keyed by the rfTypeCode text; an unmatched code returns empty, so cardStatusBoxText93 then
    // ends after its line break.
    static const StatusRow rows[] = {
        {"00", "Non_card"},      {"10", "Mifare one S50"}, {"11", "Mifare one S70"},
        {"12", "Mifare one UL"}, {"20", "Type A CPU"},     {"30", "Type B CPU"},
    };
    for (const StatusRow& row : rows)
        if (code == QLatin1String(row.code)) return QString::fromLatin1(row.text);
    return QString();
}

QString cardStatusBoxText93(const Reply& reply) {
    return QStringLiteral("The RF Card is activated\r\n") + cardStatusText93(rfTypeCode(reply.at(5), reply.at(6)));
}

std::vector<uint8_t> MifareInstruction::bytes() const {
    // Class byte 00, then ins, p1, p2, p3 only when set, then data; loadKey and readValue
    // therefore give four-byte frames.
    std::vector<uint8_t> out{0x00, ins, p1, p2};
    if (p3) out.push_back(*p3);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

MifareInstruction MifareInstruction::storeKey(uint8_t keyType, uint8_t sector, const std::array<uint8_t, 6>& key) {
    // P3 0x06 is the length of the six key bytes that follow.
    return {StoreKey, keyType, sector, 0x06, {key.begin(), key.end()}};
}

MifareInstruction MifareInstruction::loadKey(uint8_t keyType, uint8_t sector) {
    return {LoadKey, keyType, sector, std::nullopt, {}};
}

MifareInstruction MifareInstruction::verifyKey(uint8_t keyType, uint8_t sector, const std::array<uint8_t, 6>& key) {
    return {VerifyKey, keyType, sector, 0x06, {key.begin(), key.end()}};
}

MifareInstruction MifareInstruction::changeKey(uint8_t sector, const std::array<uint8_t, 6>& key) {
    // P1 is fixed at 0x00 where the other key instructions carry the key type.
    return {ChangeKey, 0x00, sector, 0x06, {key.begin(), key.end()}};
}

// Sector in p1, first block in p2, block count in p3, no data.
MifareInstruction MifareInstruction::readBlocks(uint8_t sector, uint8_t block, uint8_t count) {
    return {Read, sector, block, count, {}};
}

MifareInstruction MifareInstruction::writeBlocks(uint8_t sector, uint8_t block, uint8_t count,
                                                 const std::vector<uint8_t>& data) {
    return {Write, sector, block, count, data};
}

// Ultralight page in p1, p2 zero and a count of one.
MifareInstruction MifareInstruction::readPage(uint8_t page) { return {Read, page, 0x00, 0x01, {}}; }

MifareInstruction MifareInstruction::writePage(uint8_t page, const std::array<uint8_t, 4>& data) {
    return {Write, page, 0x00, 0x01, {data.begin(), data.end()}};
}

MifareInstruction MifareInstruction::value(Ins ins, uint8_t sector, uint8_t block, const std::array<uint8_t, 4>& value) {
    // P3 0x04 is the length of the four value bytes; ins chooses among the value operations.
    return {ins, sector, block, 0x04, {value.begin(), value.end()}};
}

MifareInstruction MifareInstruction::readValue(uint8_t sector, uint8_t block) {
    return {ReadValue, sector, block, std::nullopt, {}};
}

MifareReply mifareReply(const Reply& reply) {
    // Under two data bytes the default reply is returned; otherwise the last two bytes become text
    // such as "9000" and the rest is the data.
    const std::vector<uint8_t> data = reply.data();
    MifareReply out;
    if (data.size() < 2) return out;
    out.statusWord = hexByte(data[data.size() - 2]) + hexByte(data[data.size() - 1]);
    out.data.assign(data.begin(), data.end() - 2);
    return out;
}

QString mifareResultText(const QString& operation, const QString& statusWord) {
    // Only "9000" and "6F00" get a result word; others leave the middle line blank, e.g.
    // "Read\r\nExecute OK\r\n9000".
    const QString result = statusWord == QLatin1String("9000")   ? QStringLiteral("Execute OK")
                           : statusWord == QLatin1String("6F00") ? QStringLiteral("Execute Error")
                                                                 : QString();
    return operation + QStringLiteral("\r\n") + result + QStringLiteral("\r\n") + statusWord;
}

QStringList mifareCells(const MifareReply& reply, int count) {
    QStringList cells;
    // Cells past the reply data are blank.
    for (int i = 0; i < count; ++i) cells << (size_t(i) < reply.data.size() ? hexByte(reply.data[size_t(i)]) : QString());
    return cells;
}

std::optional<std::array<uint8_t, 4>> encodeValue93(const QString& text) {
    // Unlike encodeAmount, blanks are rejected instead of trimmed; the bytes are then reversed to
    // little-endian, so 258 gives 02 01 00 00.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    auto bytes = encodeAmount(text);
    if (bytes) std::reverse(bytes->begin(), bytes->end());
    return bytes;
}

std::optional<uint32_t> decodeValue93(const MifareReply& reply) {
    // Under four data bytes gives nullopt; the first four are read little-endian, the order
    // encodeValue93 writes, so 02 01 00 00 gives 258.
    if (reply.data.size() < 4) return std::nullopt;
    const auto& d = reply.data;
    return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

} // namespace z60app
