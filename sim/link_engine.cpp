// The protocol side of the simulator's links (see link_engine.h).
#include "link_engine.h"

#include "frame.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace z60sim {

namespace {

// The rx log of HID reports is cut back to this many entries once it reaches twice this size.
constexpr size_t kHidRxKeep = 4096;
// Same rule for serLog, counted in bytes.
constexpr size_t kSerialRxKeep = 64 * 1024;
// Unparsed serial bytes older than this are discarded when new input arrives, so a half-sent frame
// cannot join onto the next one.
constexpr auto kStaleInput = std::chrono::milliseconds(500);

} // namespace

// Consumes one fault for this body and says whether it fired. Matched entries come first, in list
// order, and take their own two-byte code; the entry goes when its count drops to zero or below.
// Otherwise the plain counted fault is used with negCode. Each call uses up at most one
// occurrence.
bool LinkEngine::take(const std::vector<uint8_t>& body, Fault f, char* code) {
    for (auto it = matched.begin(); it != matched.end(); ++it) {
        if (it->fault != f || !it->match.matches(body)) continue;
        if (code) std::copy_n(it->code, 2, code);
        if (--it->count <= 0) matched.erase(it);
        return true;
    }
    auto it = faults.find(f);
    if (it == faults.end() || it->second <= 0) return false;
    if (code) std::copy_n(negCode, 2, code);
    if (--it->second == 0) faults.erase(it);
    return true;
}

// Runs a command through the model with the body faults applied.
std::vector<uint8_t> LinkEngine::runModel(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> reply;
    // The model only records the command here, so its state does not change. The negative reply
    // takes CM and PM from the body when those bytes exist and otherwise keeps CommandBody's
    // defaults.
    if (char code[2] = {0, 0}; take(body, Fault::NegativeNext, code)) {
        model.recordCommand(body);
        CommandBody c;
        if (body.size() >= 2) c.cm = body[1];
        if (body.size() >= 3) c.pm = body[2];
        reply = ReplyBody::negative(c, code).bytes();
    } else {
        reply = model.process(body);
    }
    // take is called first, so the fault is used up even when the reply is too short to change.
    if (take(body, Fault::NonPN) && !reply.empty()) reply[0] = 'X';
    if (take(body, Fault::NoStatus) && reply.size() > 3) reply.resize(3);
    return reply;
}

// Tag -1 marks the serial link's timers and a device index marks that HID device's timers, so each
// link can cancel only its own timers.
void LinkEngine::schedule(int tag, int ms, std::function<void()> fn) {
    timers.push_back({now() + std::chrono::milliseconds(ms), tag, std::move(fn)});
}

void LinkEngine::cancelTimers(int tag) {
    std::erase_if(timers, [tag](const Timed& t) { return t.tag == tag; });
}

void LinkEngine::serialCommand(const std::vector<uint8_t>& body) {
    // These three faults end the command without running the model, but the command is still
    // recorded.
    if (take(body, Fault::Silence)) {
        model.recordCommand(body);
        return;
    }
    if (take(body, Fault::Nak)) {
        model.recordCommand(body);
        serialSend({kNak});
        return;
    }
    if (take(body, Fault::AckThenSilence)) {
        model.recordCommand(body);
        serialSend({kAck});
        return;
    }
    std::vector<uint8_t> frame = buildFrame(runModel(body));
    // All of these take calls run, so several frame faults can stack on one reply, applied in this
    // order.
    if (take(body, Fault::BadCrc)) frame.back() ^= 0x5A;
    if (take(body, Fault::BadHeader)) frame[0] = 0xF3;
    if (take(body, Fault::ShortReply)) frame.pop_back();
    if (take(body, Fault::StrayByte)) frame.push_back(0x00);
    if (take(body, Fault::SlowReply)) {
        serialSend({kAck});
        // With a slow reply the ACK goes out at once and the frame follows later. The -1 tag lets
        // a DLE EOT cancel it.
        schedule(-1, slowMs, [this, frame] { serialSend(frame); });
        return;
    }
    // Normally the ACK and the reply frame go out in one send.
    frame.insert(frame.begin(), kAck);
    serialSend(frame);
}

void LinkEngine::serialInput(const uint8_t* p, size_t n) {
    const auto t = now();
    // Stale bytes are cleared before the new ones are appended, so only the old fragment is lost.
    if (!serIn.empty() && t - serLast > kStaleInput) serIn.clear();
    serLast = t;
    // Example: 131000 logged bytes plus 100 new ones exceed 131072, so only the last 65536 are
    // kept before the append.
    if (serLog.size() + n > 2 * kSerialRxKeep)
        serLog.erase(serLog.begin(), serLog.end() - static_cast<std::ptrdiff_t>(std::min(serLog.size(), kSerialRxKeep)));
    serLog.insert(serLog.end(), p, p + n);
    serIn.insert(serIn.end(), p, p + n);
    // At any other line speed the reader sees only garbage and stays silent.
    if (!serialSpeedOk()) {
        serIn.clear();
        return;
    }
    size_t pos = 0;
    while (pos < serIn.size()) {
        const uint8_t b = serIn[pos];
        const size_t avail = serIn.size() - pos;
        if (b == kStx) {
            if (avail < 3) break;
            // The length is big-endian and counts only the body. For example, F2 00 05 needs 5 + 5
            // = 10 bytes in all.
            const size_t len = (static_cast<size_t>(serIn[pos + 1]) << 8) | serIn[pos + 2];
            // A length outside 3..4096 means this F2 is not a frame start, so scanning resumes at
            // the next byte.
            if (len < 3 || len > 4096) {
                ++pos;
                continue;
            }
            // An incomplete frame stops the scan, and its bytes stay in serIn until more input
            // arrives.
            if (avail < len + 5) break;
            std::vector<uint8_t> frame(serIn.begin() + static_cast<std::ptrdiff_t>(pos),
                                       serIn.begin() + static_cast<std::ptrdiff_t>(pos + len + 5));
            pos += len + 5;
            // A frame with a bad CRC is answered with NAK and skipped whole.
            if (!frameCrcOk(frame)) {
                serialSend({kNak});
                continue;
            }
            // The body is the frame minus the three header bytes and the two CRC bytes.
            serialCommand(std::vector<uint8_t>(frame.begin() + 3, frame.end() - 2));
        } else if (b == kDle) {
            if (avail < 2) break;
            if (serIn[pos + 1] == kEot) {
                pos += 2;
                cancelTimers(-1);  // a cancel ends the command under way
                serialSend({kDle, kAck});
            } else {
                // A DLE followed by anything else is skipped alone; the next byte is examined
                // again.
                ++pos;
            }
        } else {
            ++pos;  // the host's ACK/NAK after a reply, or noise
        }
    }
    // Only consumed bytes are removed, so a partial frame or a lone trailing DLE waits for more
    // input.
    serIn.erase(serIn.begin(), serIn.begin() + static_cast<std::ptrdiff_t>(pos));
}

void LinkEngine::sendReports(int dev, const std::vector<std::vector<uint8_t>>& reports) {
    for (const auto& r : reports) reportSend(dev, r);
}

std::vector<uint8_t> LinkEngine::controlReport(int dev, std::initializer_list<uint8_t> head) {
    // The report is reportLength bytes with id 0, the head bytes after it, and 0xFF padding. Head
    // bytes that do not fit are dropped.
    std::vector<uint8_t> r(static_cast<size_t>(devs[dev].conf.reportLength), 0xFF);
    r[0] = 0x00;
    size_t i = 1;
    for (uint8_t b : head)
        if (i < r.size()) r[i++] = b;
    return r;
}

// Dropping the connections and this device's timers, then resetting its assembly state, means
// nothing queued for it is sent later.
void LinkEngine::vanish(int dev) {
    dropConnections(dev);
    cancelTimers(dev);
    devs[dev].mode = Dev::Mode::Idle;
    devs[dev].acc.clear();
}

void LinkEngine::deliver(int dev, std::vector<std::vector<uint8_t>> reports, bool slow) {
    if (slow) schedule(dev, slowMs, [this, dev, reports] { sendReports(dev, reports); });
    else sendReports(dev, reports);
}

// Library framing: P = LEN 'C' CM PM data; reply LEN body in reports
// whose byte 0 is 0xFF while more follow and 0x04 for the last.
void LinkEngine::libMessage(int dev) {
    Dev& d = devs[dev];
    // The moved-from vector is cleared so the next message starts empty.
    std::vector<uint8_t> p = std::move(d.acc);
    d.acc.clear();
    d.mode = Dev::Mode::Idle;
    if (p.size() < 2) return;
    const size_t len = (static_cast<size_t>(p[0]) << 8) | p[1];
    // LEN counts the body after the two length bytes; any padding past it in the last report is
    // ignored.
    if (len + 2 > p.size()) return;  // malformed: the reader ignores it
    std::vector<uint8_t> body(p.begin() + 2, p.begin() + 2 + static_cast<std::ptrdiff_t>(len));
    if (take(body, Fault::HidVanish)) {
        model.recordCommand(body);
        vanish(dev);
        return;
    }
    if (take(body, Fault::Silence)) {
        model.recordCommand(body);
        return;
    }
    const std::vector<uint8_t> reply = runModel(body);
    std::vector<uint8_t> msg{static_cast<uint8_t>(reply.size() >> 8), static_cast<uint8_t>(reply.size() & 0xFF)};
    msg.insert(msg.end(), reply.begin(), reply.end());
    const size_t chunk = static_cast<size_t>(d.conf.reportLength - 1);
    std::vector<std::vector<uint8_t>> reports;
    // Example with reportLength 64: chunk is 63, and a 100-byte message becomes one report of 63
    // bytes marked 0xFF and one of 37 bytes marked 0x04, padded with 0x00.
    for (size_t off = 0; off < msg.size(); off += chunk) {
        std::vector<uint8_t> r(chunk + 1, 0x00);
        const size_t n = std::min(chunk, msg.size() - off);
        r[0] = off + n < msg.size() ? 0xFF : 0x04;
        std::copy_n(msg.begin() + static_cast<std::ptrdiff_t>(off), n, r.begin() + 1);
        reports.push_back(std::move(r));
    }
    if (take(body, Fault::HidBadMarker)) reports[0][0] = 0x00;
    // msg always holds at least its two length bytes, so reports is never empty here. The report
    // dropped is the one marked 0x04.
    if (take(body, Fault::HidMissingReport)) reports.pop_back();
    deliver(dev, std::move(reports), take(body, Fault::SlowReply));
}

// Whole-frame framing (the library's framed transmit and the program's
// own transport): report id 0, frame bytes, 0xFF after the frame's end.
void LinkEngine::framedCommand(int dev) {
    Dev& d = devs[dev];
    // Only need bytes are taken; any report padding past the frame is discarded.
    std::vector<uint8_t> frame(d.acc.begin(), d.acc.begin() + static_cast<std::ptrdiff_t>(d.need));
    d.acc.clear();
    d.mode = Dev::Mode::Idle;
    std::vector<uint8_t> body(frame.begin() + 3, frame.end() - 2);
    // The vanish fault is checked before the CRC, so it fires even for a damaged frame.
    if (take(body, Fault::HidVanish)) {
        model.recordCommand(body);
        vanish(dev);
        return;
    }
    if (!frameCrcOk(frame)) {
        reportSend(dev, controlReport(dev, {kNak}));
        return;
    }
    if (take(body, Fault::Silence)) {
        model.recordCommand(body);
        return;
    }
    if (take(body, Fault::Nak)) {
        model.recordCommand(body);
        reportSend(dev, controlReport(dev, {kNak}));
        return;
    }
    std::vector<uint8_t> reply = buildFrame(runModel(body));
    if (take(body, Fault::BadCrc)) reply.back() ^= 0x5A;
    const size_t chunk = static_cast<size_t>(d.conf.reportLength - 1);
    std::vector<std::vector<uint8_t>> reports;
    // Each report carries id 0 and up to chunk frame bytes, with 0xFF filling the space after the
    // frame's end.
    for (size_t off = 0; off < reply.size(); off += chunk) {
        std::vector<uint8_t> r(chunk + 1, 0xFF);
        r[0] = 0x00;
        const size_t n = std::min(chunk, reply.size() - off);
        std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(off), n, r.begin() + 1);
        reports.push_back(std::move(r));
    }
    if (take(body, Fault::HidMissingReport)) reports.pop_back();
    // A garbled acknowledgement: the ACK with its top bit flipped on the way.
    const uint8_t ack = take(body, Fault::HidBadAck) ? static_cast<uint8_t>(kAck ^ 0x80) : kAck;
    // The ACK report always goes before the reply reports, whether they are sent now or later.
    reportSend(dev, controlReport(dev, {ack}));
    d.awaitingAck = true;
    deliver(dev, std::move(reports), take(body, Fault::SlowReply));
}

void LinkEngine::hidReport(int dev, const std::vector<uint8_t>& r) {
    Dev& d = devs[dev];
    // Every report is logged before any check, including short or ignored ones.
    if (d.rx.size() >= 2 * kHidRxKeep) d.rx.erase(d.rx.begin(), d.rx.end() - kHidRxKeep);
    d.rx.push_back(r);
    if (r.size() < 2) return;
    const auto t = now();
    // An assembly with no report for two seconds is abandoned, and this report is treated as a new
    // start.
    if (d.mode != Dev::Mode::Idle && t - d.last > std::chrono::seconds(2)) {
        d.mode = Dev::Mode::Idle;
        d.acc.clear();
    }
    d.last = t;
    if (d.mode == Dev::Mode::LibMessage) {
        // In a library message every report adds all its bytes after byte 0; only a 0x04 marker
        // ends the message.
        d.acc.insert(d.acc.end(), r.begin() + 1, r.end());
        if (r[0] == 0x04) libMessage(dev);
        return;
    }
    if (d.mode == Dev::Mode::Frame) {
        d.acc.insert(d.acc.end(), r.begin() + 1, r.end());
        if (d.acc.size() >= d.need) framedCommand(dev);
        return;
    }
    // With library framing, a 0xFF or 0x04 marker starts a message; 0x04 means it fits in this one
    // report.
    if (d.conf.framing == HidDeviceSpec::Framing::Library && (r[0] == 0xFF || r[0] == 0x04)) {
        d.acc.assign(r.begin() + 1, r.end());
        if (r[0] == 0x04) libMessage(dev);
        else d.mode = Dev::Mode::LibMessage;
        return;
    }
    if (r[0] != 0x00) return;
    if (r[1] == kAck) {
        d.awaitingAck = false;
        return;
    }
    // DLE EOT cancels this device's pending slow reply and is answered with an ACK report.
    if (r[1] == kDle && r.size() > 2 && r[2] == kEot) {
        cancelTimers(dev);
        d.awaitingAck = false;
        reportSend(dev, controlReport(dev, {kAck}));
        return;
    }
    if (r[1] == kStx && r.size() >= 4) {
        // need is LEN + 5, so a value below 8 means LEN < 3, too short for 'C' CM PM, and the
        // report is ignored. For example, F2 00 03 gives need 8.
        d.need = ((static_cast<size_t>(r[2]) << 8) | r[3]) + 5;
        if (d.need < 8) return;
        d.acc.assign(r.begin() + 1, r.end());
        // A frame that fits within the first report is handled at once without entering Frame
        // mode.
        if (d.acc.size() >= d.need) framedCommand(dev);
        else d.mode = Dev::Mode::Frame;
    }
}

int LinkEngine::findDev(const std::string& path) const {
    for (size_t i = 0; i < devs.size(); ++i)
        if (devs[i].conf.path == path) return static_cast<int>(i);
    return -1;
}

// Due timers are moved out before any of them run, so a callback can schedule or cancel timers
// without disturbing this loop.
void LinkEngine::runDueTimers() {
    const auto t = now();
    std::vector<Timed> due;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->due <= t) {
            due.push_back(std::move(*it));
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due) d.fn();
}

} // namespace z60sim
