/*
 * Builds the frames and list codes of the 24Cxx and AT88SC1608 panels from bytes the panels have
 * already converted. Each APDU builder fills a MemoryCardApdu through the local apdu helper with
 * the chip's command and APDU parameter, a fixed CLA and INS, P1, P2 and P3, and optional data.
 * The code functions map list indexes to bytes and give 00h for items out of range.
 */
#include "contact/chip_commands.h"

#include "exchange/helpers.h"

namespace z60app {

namespace {

MemoryCardApdu apdu(uint8_t cm, uint8_t pm, uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t p3,
                    std::vector<uint8_t> data = {}) {
    return MemoryCardApdu{cm, pm, cla, ins, p1, p2, p3, std::move(data)};
}

} // namespace

namespace at24 {

std::vector<uint8_t> powerOnData(Width width) { return {'0', uint8_t(width)}; }

MemoryCardApdu read(Width width, uint8_t high, uint8_t low, uint8_t length) {
    // P1 is the high address byte, P2 the low one, and P3 the length.
    return apdu(kCommand, kApdu, 0x00, 0xB0, width == Width::One ? 0x00 : high, low, length);
}

MemoryCardApdu write(Width width, uint8_t high, uint8_t low, uint8_t length, const std::vector<uint8_t>& data) {
    return apdu(kCommand, kApdu, 0x00, 0xD0, width == Width::One ? 0x00 : high, low, length, data);
}

QString stateText(const QString& prefix, uint8_t state) {
    // Character 1 of the digits is bit 7, character 8 bit 0.
    const QString bits = ByteToBinary(state);
    // set(c) tests character c, which holds bit 8 - c. For example, 09h gives 00001001, which
    // reads as one address byte, 5V and an active supply.
    const auto set = [&](int character) { return bits.at(character - 1) == QLatin1Char('1'); };
    const QString lines[] = {
        prefix + bits + QStringLiteral(")"),
        set(4) ? QStringLiteral("The number of the word address：2bytes")
               : QStringLiteral("The number of the word address：1bytes"),
        set(7) ? QStringLiteral("VCC: 3V") : QStringLiteral("VCC：5V"),
        set(8) ? QStringLiteral("VCC: Active") : QStringLiteral("VCC: Inactive"),
    };
    // Lines are joined with CR LF, with no line ending after the last one.
    return QStringList(std::begin(lines), std::end(lines)).join(QStringLiteral("\r\n"));
}

} // namespace at24

namespace at88sc1608 {

// The code is '0' + item, so item 8, the setting zone, gives '8' (38h).
uint8_t zoneCode(int item) { return item >= 0 && item <= 8 ? uint8_t('0' + item) : 0x00; }

uint8_t passwordCode(int item) {
    if (item >= 0 && item < 8) return uint8_t(0x30 + item);
    // For example, item 11, the fourth zone's write password, gives 40h + 3 = 43h.
    if (item >= 8 && item < 16) return uint8_t(0x40 + item - 8);
    return 0x00;
}

MemoryCardApdu readZone(uint8_t zone, uint8_t address, uint8_t length) {
    return apdu(kCommand, kApdu, 0x04, 0xB0, zone, address, length);
}

MemoryCardApdu writeZone(uint8_t zone, uint8_t address, uint8_t length, const std::vector<uint8_t>& data) {
    return apdu(kCommand, kApdu, 0x04, 0xD0, zone, address, length, data);
}

MemoryCardApdu readFuses() { return apdu(kCommand, kApdu, 0x04, 0xB1, 0x00, 0x00, 0x03); }
MemoryCardApdu blowFuse() { return apdu(kCommand, kApdu, 0x04, 0xD1, 0x00, 0x00, 0x00); }

MemoryCardApdu verifyPassword(uint8_t code, const std::vector<uint8_t>& password) {
    return apdu(kCommand, kApdu, 0x04, 0x20, code, 0x00, 0x03, password);
}

MemoryCardApdu verifyAuthentication(const std::vector<uint8_t>& key) {
    return apdu(kCommand, kApdu, 0x04, 0x21, 0x00, 0x00, 0x08, key);
}

MemoryCardApdu initAuthentication(const std::vector<uint8_t>& key) {
    return apdu(kCommand, kApdu, 0x04, 0xD2, 0x00, 0x00, 0x08, key);
}

} // namespace at88sc1608

namespace at88sc102 {

ZoneChoice zoneChoice(int member) {
    static const char* const kStarts[] = {"00", "16", "5C"};
    // Members 5..7 and 8..10 share the three start texts. Member 6 and member 9 both give range 1
    // and start "16", and differ only in erasingGroup.
    if (member >= 5 && member <= 7) return {false, member - 5, kStarts[member - 5]};
    if (member >= 8 && member <= 10) return {true, member - 8, kStarts[member - 8]};
    return {};
}

} // namespace at88sc102

} // namespace z60app
