// Reader mechanics and housekeeping commands: status and sensors, initialize,
// card movement and entry modes, shutter and anti-fishing pin, LEDs, counters,
// serial number, versions, configuration and voltages.
#include "mechanics.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace z60sim {

namespace {

std::mutex gStatesMu;
// One state per model; reset when a model registers its commands, so a model
// built at the address of an earlier one starts afresh.
std::map<const ReaderModel*, MechanicsState>& states() {
    static std::map<const ReaderModel*, MechanicsState> s;
    return s;
}

bool inReader(CardPosition p) {
    return p == CardPosition::Entrance || p == CardPosition::Inside || p == CardPosition::IcStation ||
           p == CardPosition::RfStation || p == CardPosition::Rear;
}
bool insideReader(CardPosition p) {
    return p == CardPosition::Inside || p == CardPosition::IcStation || p == CardPosition::RfStation;
}

// ST0 of every reply: '0' no card, '1' card at the entrance, '2' card inside.
uint8_t positionCode(CardPosition p) {
    switch (p) {
    case CardPosition::None:
    case CardPosition::Captured: return '0';
    case CardPosition::Entrance: return '1';
    default: return '2';
    }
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

bool pinInserted(const ReaderModel& m, const MechanicsState& s) {
    return s.pinAuto ? insideReader(m.state.position) : s.pinInserted;
}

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

class Mech {
public:
    Mech(ReaderModel& m, const CommandBody& c) : m_(m), s_(mechanics(m)), c_(c) {}

    ReplyBody ok(std::vector<uint8_t> data = {}) const {
        return ReplyBody::ok(c_, std::move(data), '0', positionCode(m_.state.position));
    }
    ReplyBody no(const char code[2]) const { return ReplyBody::negative(c_, code); }
    uint8_t data0() const { return c_.data.empty() ? 0 : c_.data[0]; }

    // Moves the card and counts what the move does to the reader.
    void moveTo(CardPosition to) {
        const CardPosition from = m_.state.position;
        if (from == to) return;
        ++s_.life[1];  // each move takes the card over the head's path
        if (from == CardPosition::Entrance || to == CardPosition::Entrance) ++s_.life[0];
        if (to == CardPosition::IcStation) ++s_.life[2];
        m_.state.position = to;
    }
    ReplyBody capture() {
        if (!inReader(m_.state.position)) return no("02");
        if (s_.captured >= 99) return no("50");
        moveTo(CardPosition::Captured);
        ++s_.captured;
        return ok();
    }

    ReplyBody status() {
        const CardPosition p = m_.state.position;
        switch (c_.pm) {
        case '1': return ok({sensorByte(p)});
        case '3': {
            const bool mag = m_.state.card.hasMagStripe && (p == CardPosition::Entrance || p == CardPosition::Inside);
            const uint8_t se1 = uint8_t((p == CardPosition::IcStation ? 0x04 : 0) | (insideReader(p) ? 0x02 : 0) |
                                        (mag ? 0x01 : 0));
            const uint8_t se2 = s_.life[1] > 1000000 ? 0x10 : 0x00;
            const uint8_t se3 = uint8_t(s_.ebl << 2);
            return ok({se1, sensorByte(p), se2, se3});
        }
        case 0x40: return ok({pathSensors(p)});
        case 'A':
            return ok({uint8_t('0' + s_.shutterType), uint8_t(p == CardPosition::Entrance ? '1' : '0'),
                       uint8_t(p == CardPosition::Entrance ? '1' : '0'), uint8_t(pinInserted(m_, s_) ? '0' : '1'),
                       uint8_t(s_.jitterEntry ? '0' : '1')});
        default: return no("01");
        }
    }

    ReplyBody initialize() {
        if (c_.pm < '4' || c_.pm > '6') return no("01");
        const CardPosition p = m_.state.position;
        if (p != CardPosition::Entrance && inReader(p)) {
            if (c_.pm == '4') moveTo(CardPosition::Entrance);
            else if (c_.pm == '5') return capture();
        }
        s_.pinInserted = false;
        return ok();
    }

    ReplyBody move() {  // CM '3'
        const CardPosition p = m_.state.position;
        if (c_.pm == '0') {
            if (!inReader(p)) return no("02");
            moveTo(CardPosition::Entrance);
            return ok();
        }
        if (c_.pm == '1') return capture();
        if (c_.pm != 0x40 || c_.data.size() != 1) return no("01");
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
        if (!inReader(p)) return no("02");
        moveTo(to);
        if (to == CardPosition::None) m_.state.card = Card{};
        return ok();
    }

    ReplyBody retrieve() {  // CM '4'
        if (c_.pm != '0') return no("01");
        if (m_.state.position != CardPosition::Entrance) return no("02");
        moveTo(CardPosition::Inside);
        return ok();
    }

    ReplyBody toRf() {  // CM 0x40
        if (c_.pm != '8') return no("01");
        if (!inReader(m_.state.position)) return no("02");
        moveTo(CardPosition::RfStation);
        return ok();
    }

    ReplyBody entry() {  // CM ':'
        if (c_.pm >= '0' && c_.pm <= '3') {
            s_.entryMode = EntryMode(c_.pm);
            return ok();
        }
        if (c_.pm == 'X' && (data0() == '0' || data0() == '1')) {
            s_.jitterEntry = data0() == '1';
            return ok();
        }
        return no("01");
    }

    ReplyBody pin() {  // CM 'c'
        switch (c_.pm) {
        case '8': {
            const bool in = pinInserted(m_, s_);
            return ok({uint8_t(in ? '2' : '1')});  // bit 1 executed, bit 0 released
        }
        case '9':
            if (data0() != '0' && data0() != '1') return no("01");
            s_.pinAuto = data0() == '1';
            return ok();
        case ':':
            if (data0() != '0' && data0() != '1') return no("01");
            if (!s_.pinFitted) return no("03");
            s_.pinInserted = data0() == '0';
            return ok();
        case '?':
            if (data0() != '0' && data0() != '1') return no("01");
            s_.pinFitted = data0() == '1';
            if (!s_.pinFitted) s_.pinInserted = false;
            return ok();
        default: return no("01");
        }
    }

    ReplyBody led() {  // CM 0x80
        if ((c_.pm != '1' && c_.pm != '2') || data0() < '0' || data0() > '2') return no("01");
        s_.leds[c_.pm - '1'] = data0();
        return ok();
    }

    ReplyBody life() {  // CM 0xA1
        const uint8_t sel = data0();
        if (sel < '0' || sel > '2') return no("01");
        if (c_.pm == '0') return ok(text(decimal(s_.life[sel - '0'], 8)));
        uint32_t v = 0;
        if (c_.pm != '1') return no("01");
        if (!digits(c_.data, 1, 8, v)) return no("04");
        s_.life[sel - '0'] = v;
        return ok();
    }

    ReplyBody captureCounter() {  // CM 'C'
        if (c_.pm == '0') return ok(text(decimal(s_.captured, 2)));
        uint32_t v = 0;
        if (c_.pm != '1') return no("01");
        if (!digits(c_.data, 0, 2, v)) return no("04");
        s_.captured = v;
        return ok();
    }

    ReplyBody serial() {  // 'e' '2' and A2 '0' / '1'
        if (c_.cm == 'e') return c_.pm == '2' ? ok(text(s_.serial)) : no("01");
        if (c_.pm == '0') return ok(text(s_.serial));
        if (c_.pm != '1') return no("01");
        const size_t n = data0();
        if (n < 1 || n > 18 || c_.data.size() != n + 1) return no("04");
        s_.serial.assign(c_.data.begin() + 1, c_.data.end());
        return ok();
    }

    ReplyBody version() {  // CM 'A'
        static const std::map<uint8_t, std::string> versions = {
            {'1', "Z60-V3.20"},     {'2', "EMV2000-V4.3"},  {'3', "EMV-AP-0123"}, {'4', "GIECB-V2.1"},
            {'5', "IFM-EMV-0456"},  {'6', "ICC7816-V1.5"},  {'A', "MEM-V1.1"},    {'B', "MF-V2.2"},
        };
        auto it = versions.find(c_.pm);
        return it == versions.end() ? no("01") : ok(text(it->second));
    }

    ReplyBody voltages() {  // CM '?'
        if (c_.pm != '5') return no("01");
        if (data0() == '0') return ok(text(s_.supply));
        if (data0() != '1') return no("01");
        // A sensor covered by the card reads low.
        const uint8_t covered = pathSensors(m_.state.position);
        std::string v;
        for (int k = 0; k < 6; ++k) v += std::string(1, char('A' + k)) + ((covered >> k) & 1 ? "0312" : "4518");
        return ok(text(v));
    }

private:
    ReaderModel& m_;
    MechanicsState& s_;
    const CommandBody& c_;
};

} // namespace

MechanicsState& mechanics(ReaderModel& m) {
    std::lock_guard<std::mutex> lock(gStatesMu);
    return states()[&m];
}

bool cardEntryPermitted(ReaderModel& m, const Card& card) {
    switch (mechanics(m).entryMode) {
    case EntryMode::All: return true;
    case EntryMode::None: return false;
    case EntryMode::MagOnly: return card.hasMagStripe;
    case EntryMode::IcOnly: return card.kind == CardKind::ContactIc || card.kind == CardKind::Combo;
    }
    return true;
}

std::optional<ReplyBody> mechanicsCommand(ReaderModel& m, const CommandBody& c) {
    Mech h(m, c);
    switch (c.cm) {
    case '0': return h.initialize();
    case '1': return h.status();
    case '2':
        if (c.pm != '2') return std::nullopt;
        mechanics(m).rearEntry = true;
        return h.ok();
    case '3': return h.move();
    case '4': return h.retrieve();
    case 0x40: return h.toRf();
    case ':': return h.entry();
    case 'c': return h.pin();
    case 0x80: return h.led();
    case 0xA1: return h.life();
    case 'C': return h.captureCounter();
    case 'e':
    case 0xA2: return h.serial();
    case 'S': return c.pm == '0' ? h.ok(text(mechanics(m).cryptoVersion)) : h.no("01");
    case 'A': return h.version();
    case 0xA3: return c.pm == '0' ? h.ok(std::vector<uint8_t>(mechanics(m).config.begin(), mechanics(m).config.end()))
                                  : h.no("01");
    case '?': return h.voltages();
    default: return std::nullopt;
    }
}

void registerMechanicsCommands(ReaderModel& m) {
    {
        std::lock_guard<std::mutex> lock(gStatesMu);
        states()[&m] = MechanicsState{};
    }
    static const uint8_t codes[] = {'0', '1', '2', '3', '4', 0x40, ':', 'c', 0x80, 0xA1, 'C', 'e', 0xA2, 'S', 'A',
                                    0xA3, '?'};
    for (uint8_t cm : codes)
        m.registerCommand(cm, [](ReaderModel& r, const CommandBody& c) {
            auto reply = mechanicsCommand(r, c);
            return reply ? *reply : ReplyBody::negative(c, "01");
        });
}

} // namespace z60sim
