// Reader mechanics and housekeeping commands: status and sensors, initialize,
// card movement and entry modes, shutter and anti-fishing pin, LEDs, counters,
// serial number, versions, configuration and voltages.
#include "mechanics.h"

#include <cstdio>

namespace z60sim {

namespace {

bool insideReader(CardPosition p) {
    return p == CardPosition::Inside || p == CardPosition::IcStation || p == CardPosition::RfStation;
}

// Status sensor byte: bit 4 SW1, bit 3 SW2, bits 2..0 PD1..PD3.
uint8_t sensorByte(CardPosition p) {
    switch (p) {
    case CardPosition::Entrance: return 0x1C;
    case CardPosition::Inside: return 0x07;
    case CardPosition::IcStation:
    case CardPosition::RfStation: return 0x03;
    case CardPosition::Rear: return 0x01;
    default: return 0x00;
    }
}

// The six path sensors PSS1..PSS6 (bits 0..5), front to rear.
uint8_t pathSensors(CardPosition p) {
    switch (p) {
    case CardPosition::Entrance: return 0x03;
    case CardPosition::Inside: return 0x0C;
    case CardPosition::IcStation: return 0x18;
    case CardPosition::RfStation: return 0x04;
    case CardPosition::Rear: return 0x20;
    default: return 0x00;
    }
}

bool pinInserted(const ReaderState& s) { return s.pin.automatic ? insideReader(s.position) : s.pin.inserted; }

std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string decimal(uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*u", width, v);
    return buf;
}

bool digits(const std::vector<uint8_t>& d, size_t from, size_t n, uint32_t& out) {
    if (d.size() != from + n) return false;
    out = 0;
    for (size_t i = from; i < d.size(); ++i) {
        if (d[i] < '0' || d[i] > '9') return false;
        out = out * 10 + uint32_t(d[i] - '0');
    }
    return true;
}

// One command's handling: the reader state, the command and the reply helpers.
class Mech {
public:
    Mech(ReaderModel& m, const CommandBody& c) : s_(m.state), c_(c) {}

    ReplyBody ok(std::vector<uint8_t> data = {}) const {
        return ReplyBody::ok(c_, std::move(data), '0', positionCode(s_.position));
    }
    ReplyBody no(const char code[2]) const { return ReplyBody::negative(c_, code); }
    uint8_t data0() const { return c_.data.empty() ? 0 : c_.data[0]; }

    void moveTo(CardPosition to) { moveCard(s_, to); }

    // ---- status (CM '1') ----
    ReplyBody sensorStatus() { return ok({sensorByte(s_.position)}); }
    ReplyBody detailedStatus() {
        const CardPosition p = s_.position;
        const bool mag = s_.card.stripe && (p == CardPosition::Entrance || p == CardPosition::Inside);
        const uint8_t se1 =
            uint8_t((s_.contact.engaged ? 0x04 : 0) | (insideReader(p) ? 0x02 : 0) | (mag ? 0x01 : 0));
        const uint8_t se2 = s_.counters.life[1] > 1000000 ? 0x10 : 0x00;
        const uint8_t se3 = uint8_t(s_.hardware.preHeadMode << 2);
        return ok({se1, sensorByte(p), se2, se3});
    }
    ReplyBody pathSensorStatus() { return ok({pathSensors(s_.position)}); }
    ReplyBody slotStatus() {
        const bool atEntrance = s_.position == CardPosition::Entrance;
        return ok({uint8_t('0' + s_.hardware.shutterType), uint8_t(atEntrance ? '1' : '0'),
                   uint8_t(atEntrance ? '1' : '0'), uint8_t(pinInserted(s_) ? '0' : '1'),
                   uint8_t(s_.entry.jitter ? '0' : '1')});
    }

    // ---- initialize (CM '0', PM '4' to entrance, '5' capture, '0' and '6' leave) ----
    // The data (the editor's "32400000", the main window's "32400300001") is
    // not judged. The reader takes up its stored EEPROM parameters.
    ReplyBody initialize() {
        s_.eeprom.active = s_.eeprom.stored;
        releaseContacts(s_);
        s_.sams.powerOffAll();
        s_.rf.endActivation();
        const CardPosition p = s_.position;
        if (p != CardPosition::Entrance && inReader(p)) {
            if (c_.pm == '4') moveTo(CardPosition::Entrance);
            else if (c_.pm == '5') return capture();
        }
        s_.pin.inserted = false;
        return ok();
    }

    // ---- moves ----
    ReplyBody eject() {  // '3' '0', no data or "020" (the card held at the front: where an eject leaves it anyway)
        if (!c_.data.empty() && c_.data != std::vector<uint8_t>{'0', '2', '0'}) return no("04");
        if (!inReader(s_.position)) return no("02");
        moveTo(CardPosition::Entrance);
        return ok();
    }
    ReplyBody capture() {  // '3' '1'
        if (!inReader(s_.position)) return no("02");
        if (s_.counters.captured >= 99) return no("50");
        moveTo(CardPosition::Captured);
        ++s_.counters.captured;
        return ok();
    }
    ReplyBody moveToPosition() {  // '3' '@' <position>
        if (c_.data.size() != 1) return no("01");
        CardPosition to;
        switch (data0()) {
        case '0':
        case '1': to = CardPosition::Entrance; break;
        case '2':
        case '4': to = CardPosition::Inside; break;
        case '3': to = CardPosition::IcStation; break;
        case '5':
        case '6': to = CardPosition::Rear; break;
        case '9': to = CardPosition::None; break;
        default: return no("01");
        }
        if (!inReader(s_.position)) return no("02");
        moveTo(to);
        if (to == CardPosition::None) s_.card = Card{};
        return ok();
    }
    // '4' '0': the card at the entrance, or one waiting outside the gate (the
    // host's order opens the gate, whatever the entry mode), goes inside.
    ReplyBody retrieve() {
        if (s_.position != CardPosition::Entrance && s_.position != CardPosition::Outside) return no("02");
        moveTo(CardPosition::Inside);
        return ok();
    }
    ReplyBody toRf() {  // '@' '8'
        if (!inReader(s_.position)) return no("02");
        moveTo(CardPosition::RfStation);
        return ok();
    }

    // ---- entry ----
    ReplyBody entryMode() {  // ':' '0'..'3'
        s_.entry.front = EntryMode(c_.pm);
        // A card waiting outside the gate that the new mode admits comes to
        // the entrance, as one offered now would (see ReaderModel::insertCard).
        if (s_.position == CardPosition::Outside && cardEntryPermitted(s_, s_.card))
            s_.position = CardPosition::Entrance;
        return ok();
    }
    ReplyBody jitterEntry() {  // ':' 'X'
        if (data0() != '0' && data0() != '1') return no("01");
        s_.entry.jitter = data0() == '1';
        return ok();
    }
    ReplyBody rearEntry() {  // '2' '2'
        s_.entry.rear = true;
        return ok();
    }

    // ---- anti-fishing pin (CM 'c') ----
    ReplyBody pinStatus() { return ok({uint8_t(pinInserted(s_) ? '2' : '1')}); }  // bit 1 executed, bit 0 released
    ReplyBody pinMode() {
        if (data0() != '0' && data0() != '1') return no("01");
        s_.pin.automatic = data0() == '1';
        return ok();
    }
    ReplyBody pinMove() {
        if (data0() != '0' && data0() != '1') return no("01");
        if (!s_.pin.fitted) return no("03");
        s_.pin.inserted = data0() == '0';
        return ok();
    }
    ReplyBody pinFitted() {
        if (data0() != '0' && data0() != '1') return no("01");
        s_.pin.fitted = data0() == '1';
        if (!s_.pin.fitted) s_.pin.inserted = false;
        return ok();
    }

    ReplyBody led() {  // 0x80 '1' red, '2' green
        if (data0() < '0' || data0() > '2') return no("01");
        s_.leds[c_.pm - '1'] = data0();
        return ok();
    }

    // ---- counters ----
    ReplyBody readLife() {  // 0xA1 '0' <counter>
        const uint8_t sel = data0();
        if (sel < '0' || sel > '2') return no("01");
        return ok(text(decimal(s_.counters.life[sel - '0'], 8)));
    }
    ReplyBody writeLife() {  // 0xA1 '1' <counter> <eight digits>
        const uint8_t sel = data0();
        if (sel < '0' || sel > '2') return no("01");
        uint32_t v = 0;
        if (!digits(c_.data, 1, 8, v)) return no("04");
        s_.counters.life[sel - '0'] = v;
        return ok();
    }
    ReplyBody readCaptured() { return ok(text(decimal(s_.counters.captured, 2))); }  // 'C' '0'
    ReplyBody writeCaptured() {  // 'C' '1' <two digits>
        uint32_t v = 0;
        if (!digits(c_.data, 0, 2, v)) return no("04");
        s_.counters.captured = v;
        return ok();
    }

    // ---- identity ----
    ReplyBody readSerial() { return ok(text(s_.identity.serial)); }  // 'e' '2' and 0xA2 '0'
    ReplyBody writeSerial() {  // 0xA2 '1' <length> <characters>
        const size_t n = data0();
        if (n < 1 || n > 18 || c_.data.size() != n + 1) return no("04");
        s_.identity.serial.assign(c_.data.begin() + 1, c_.data.end());
        return ok();
    }
    ReplyBody cryptoVersion() { return ok(text(s_.identity.cryptoVersion)); }  // 'S' '0'
    ReplyBody version() {  // 'A' <which>
        auto it = s_.identity.versions.find(c_.pm);
        return it == s_.identity.versions.end() ? no("01") : ok(text(it->second));
    }
    ReplyBody config() {  // 0xA3 '0'
        return ok(std::vector<uint8_t>(s_.identity.config.begin(), s_.identity.config.end()));
    }

    ReplyBody voltages() {  // '?' '5' <'0' supply, '1' sensors>
        if (data0() == '0') return ok(text(s_.hardware.supply));
        if (data0() != '1') return no("01");
        // A sensor covered by the card reads low.
        const uint8_t covered = pathSensors(s_.position);
        std::string v;
        for (int k = 0; k < 6; ++k) v += std::string(1, char('A' + k)) + ((covered >> k) & 1 ? "0312" : "4518");
        return ok(text(v));
    }

private:
    ReaderState& s_;
    const CommandBody& c_;
};

using MechFn = ReplyBody (Mech::*)();

struct MechCommand {
    uint8_t cm, pm;
    MechFn fn;
};

const MechCommand kCommands[] = {
    {'0', '0', &Mech::initialize},
    {'0', '4', &Mech::initialize},      {'0', '5', &Mech::initialize},     {'0', '6', &Mech::initialize},
    {'1', '1', &Mech::sensorStatus},    {'1', '3', &Mech::detailedStatus}, {'1', 0x40, &Mech::pathSensorStatus},
    {'1', 'A', &Mech::slotStatus},      {'2', '2', &Mech::rearEntry},      {'3', '0', &Mech::eject},
    {'3', '1', &Mech::capture},         {'3', 0x40, &Mech::moveToPosition}, {'4', '0', &Mech::retrieve},
    {0x40, '8', &Mech::toRf},           {':', '0', &Mech::entryMode},      {':', '1', &Mech::entryMode},
    {':', '2', &Mech::entryMode},       {':', '3', &Mech::entryMode},      {':', 'X', &Mech::jitterEntry},
    {'c', '8', &Mech::pinStatus},       {'c', '9', &Mech::pinMode},        {'c', ':', &Mech::pinMove},
    {'c', '?', &Mech::pinFitted},       {0x80, '1', &Mech::led},           {0x80, '2', &Mech::led},
    {0xA1, '0', &Mech::readLife},       {0xA1, '1', &Mech::writeLife},     {'C', '0', &Mech::readCaptured},
    {'C', '1', &Mech::writeCaptured},   {'e', '2', &Mech::readSerial},     {0xA2, '0', &Mech::readSerial},
    {0xA2, '1', &Mech::writeSerial},    {'S', '0', &Mech::cryptoVersion},  {0xA3, '0', &Mech::config},
    {'?', '5', &Mech::voltages},
};

// Commands that feed the card ('3', '4', '@' '8'): refused with "05" while the IC contacts rest on it.
bool feedsCard(uint8_t cm, uint8_t pm) { return cm == '3' || cm == '4' || (cm == 0x40 && pm == '8'); }

ReaderModel::Handler handler(MechFn fn) {
    return [fn](ReaderModel& m, const CommandBody& c) {
        Mech h(m, c);
        if (feedsCard(c.cm, c.pm) && m.state.contact.engaged) return h.no("05");
        return (h.*fn)();
    };
}

} // namespace

uint8_t positionCode(CardPosition p) {
    switch (p) {
    case CardPosition::None:
    case CardPosition::Outside:
    case CardPosition::Captured: return '0';
    case CardPosition::Entrance: return '1';
    default: return '2';
    }
}

void moveCard(ReaderState& s, CardPosition to) {
    const CardPosition from = s.position;
    if (from == to) return;
    auto& life = s.counters.life;
    ++life[1];  // each move takes the card over the head's path
    if (from == CardPosition::Entrance || to == CardPosition::Entrance || from == CardPosition::Outside) ++life[0];
    if (to == CardPosition::IcStation) ++life[2];
    // Out of the reader (captured, gone), the card leaves the RF field.
    if (!inReader(to)) s.rf.endActivation();
    s.position = to;
}

bool cardEntryPermitted(const ReaderState& s, const Card& card) {
    switch (s.entry.front) {
    case EntryMode::All: return true;
    case EntryMode::None: return false;
    case EntryMode::MagOnly: return card.stripe.has_value();
    case EntryMode::IcOnly: return card.kind == CardKind::ContactIc || card.kind == CardKind::Combo;
    }
    return true;
}

void registerMechanicsCommands(ReaderModel& m) {
    for (const auto& c : kCommands) m.registerCommand(c.cm, c.pm, handler(c.fn));
    m.registerCommand('A', handler(&Mech::version));  // the parameter names the version: see Identity::versions
}

} // namespace z60sim
