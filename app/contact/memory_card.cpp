/*
 * Builds the SLE4442 and SLE4428 memory card commands as MemoryCardApdu values, turns them into
 * frame images, parses the hex boxes that feed them, and reads replies back. Every command carries
 * kSleCommand with parameter code '3' for SLE4442 or '4' for SLE4428, and image() hands the header
 * and data to buildFrameImage. decideStatusWord takes the status word from the last two body bytes
 * and builds the message box text, with the card data taken from between the header and the status
 * word.
 */
#include "contact/memory_card.h"

#include "exchange/helpers.h"

namespace z60app {

namespace {

// The byte after pm is CLA, which is 0x00 for every command built here.
MemoryCardApdu apdu(uint8_t pm, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t p3, std::vector<uint8_t> data = {}) {
    return MemoryCardApdu{kSleCommand, pm, 0x00, ins, p1, p2, p3, std::move(data)};
}

// Two upper-case hex digits with a leading zero: 0x0A gives "0A".
QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

std::vector<uint8_t> MemoryCardApdu::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(5 + data.size());
    for (uint8_t b : {cla, ins, p1, p2, p3}) out.push_back(b);
    for (uint8_t b : data) out.push_back(b);
    return out;
}

std::vector<uint8_t> MemoryCardApdu::image() const {
    // LEN is one byte in these frames: 8 + data must fit it.
    if (data.size() + 8 > 0xFF) throw DataError{};
    return buildFrameImage(cm, pm, bytes());
}

uint8_t boxByte(const QString& text) {
    // Takes one or two hex digits only: "A" gives 0x0A, while "", "123" and "G1" throw DataError.
    if (text.isEmpty() || text.size() > 2) throw DataError{};
    for (QChar c : text)
        if (!isHexDigit(c)) throw DataError{};
    return uint8_t(text.toUInt(nullptr, 16));
}

QStringList pscBoxes(const QString& value, int bytes, const QString& fallback) {
    QString v = value;
    // Needs exactly two hex digits per byte, or fallback is used as it stands. With bytes 3,
    // "a1b2c3" gives "A1", "B2", "C3".
    bool ok = v.size() == 2 * bytes;
    for (QChar c : v) ok = ok && isHexDigit(c);
    if (!ok) v = fallback;
    v = v.toUpper();
    QStringList boxes;
    for (int i = 0; i < bytes; ++i) boxes << v.mid(2 * i, 2);
    return boxes;
}

QString cardPowerStatusText(uint8_t status) {
    // Character 7 of ByteToBinary's text decides the VCC line, and character 6 decides the card
    // type line.
    const QString bits = ByteToBinary(status);
    return QStringLiteral("Inquire Status Success\r\n") +
           (bits.at(7) == QLatin1Char('1') ? QStringLiteral("VCC: Active") : QStringLiteral("VCC: Inactive")) +
           QStringLiteral("\r\n") +
           (bits.at(6) == QLatin1Char('1') ? QStringLiteral("Card Type:SLE4428") : QStringLiteral("Card Type:SLE4442"));
}

namespace sle4442 {
MemoryCardApdu readMain(uint8_t address, uint8_t length) { return apdu('3', 0xB0, 0x00, address, length); }
MemoryCardApdu readProtection() { return apdu('3', 0xB0, 0x01, 0x00, 0x04); }
MemoryCardApdu readSecurity() { return apdu('3', 0xB0, 0x02, 0x00, 0x04); }
MemoryCardApdu verify(const std::vector<uint8_t>& psc) { return apdu('3', 0x20, 0x03, 0x01, 0x03, psc); }
MemoryCardApdu change(const std::vector<uint8_t>& psc) { return apdu('3', 0xD0, 0x02, 0x01, 0x03, psc); }
MemoryCardApdu writeMain(uint8_t address, uint8_t length, const std::vector<uint8_t>& data) {
    return apdu('3', 0xD0, 0x00, address, length, data);
}
MemoryCardApdu writeProtection(const std::vector<uint8_t>& data) { return apdu('3', 0xD0, 0x01, 0x00, 0x04, data); }
} // namespace sle4442

namespace sle4428 {
MemoryCardApdu readMain(uint8_t high, uint8_t low, uint8_t length) { return apdu('4', 0xB0, high, low, length); }
MemoryCardApdu readProtection() { return apdu('4', 0xB0, 0x10, 0x00, 0x80); }
MemoryCardApdu verify(const std::vector<uint8_t>& psc) { return apdu('4', 0x20, 0x00, 0x00, 0x02, psc); }
MemoryCardApdu change(const std::vector<uint8_t>& psc) { return apdu('4', 0x24, 0x01, 0x00, 0x02, psc); }
MemoryCardApdu write(int mode, uint8_t addressDigit, uint8_t low, uint8_t length, const std::vector<uint8_t>& data) {
    // The write mode fills the high digit of P1 and the address digit fills the low one: mode 1
    // with digit 2 gives P1 0x12.
    return apdu('4', 0xD0, uint8_t((mode & 0x0F) << 4 | (addressDigit & 0x0F)), low, length, data);
}
HighAddress checkHighAddress(uint8_t value) {
    // 0 to 3 pass, 4 to 0x0F warn but still send, and anything higher warns and stops: 5 sends,
    // 0x20 stops.
    if (value <= 3) return HighAddress::InRange;
    return value <= 0x0F ? HighAddress::WarnAndSend : HighAddress::WarnAndStop;
}
} // namespace sle4428

std::optional<QString> statusWordText(const QString& word) {
    static const struct {
        const char* word;
        const char* text;
    } kTexts[] = {
        {"9000", "Execute OK"},
        {"6700", "The lenth of Lc is overflow and Command Cannot be Executed"},
        {"6B00", "Parameter(P1/P2) is error and  Command Cannot be Executed"},
        {"6F00", "Execute Error"},
        {"6F01", "Verification Password Error"},
        {"6F02", "Card has been scrapped (password validation error over the number of cards permit error)"},
        {"6D00", "INS error  Command Cannot be Executed"},
        {"6E00", "CLA error  Command Cannot be Executed"},
    };
    // Compares exactly against the four upper-case digits that statusWord produces; an unlisted
    // word gives nullopt.
    for (const auto& t : kTexts)
        if (word == QLatin1String(t.word)) return QString::fromLatin1(t.text);
    return std::nullopt;
}

QString statusWord(uint8_t sw1, uint8_t sw2) { return hexByte(sw1) + hexByte(sw2); }

std::vector<uint8_t> cardData(const Reply& reply) {
    // Bytes 5 .. r-5 with r = body + 2: the body without its header and status word.
    if (reply.body.size() <= 7) return {};
    // A 9-byte body gives bytes 5 and 6, two data bytes, and a body of seven or fewer bytes gives
    // none.
    return std::vector<uint8_t>(reply.body.begin() + 5, reply.body.end() - 2);
}

StatusWordOutcome decideStatusWord(const Reply& reply, const StatusWordOptions& options) {
    StatusWordOutcome out;
    // The status word stands at r-4 and r-3, read before the body: a reply
    // shorter than its header has none (a header alone gives bytes 3 and 4).
    if (reply.body.size() < 5) {
        out.noStatusWord = true;
        return out;
    }
    const size_t n = reply.body.size();
    out.word = statusWord(reply.body[n - 2], reply.body[n - 1]);
    QString text;
    // A 9-byte body ending 90 00 gives "Execute OK", then the two data bytes as hex when showData
    // is set, then "9000" on the last line.
    if (out.word == QLatin1String("9000")) {
        const std::vector<uint8_t> data = cardData(reply);
        text = QStringLiteral("Execute OK");
        if (options.showData) {
            QString digits;
            for (uint8_t b : data) digits += hexByte(b);
            text += QStringLiteral("\r\n") + digits;
        }
        if (options.fill) out.fill = data;
    } else {
        // Any other word takes its table text, or options.defaultText when it has none.
        text = statusWordText(out.word).value_or(options.defaultText);
    }
    out.boxText = text + QStringLiteral("\r\n") + out.word;
    return out;
}

} // namespace z60app
