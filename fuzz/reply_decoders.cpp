// Every decoder of reader replies that the windows use, fed one reply body.
//
// Input: byte 0 picks the decoder (its row in the table below, modulo the
// number of rows); every byte after it is the reply body as the exchange
// hands it to the window: 'P'/'N', CM, PM, ST1, ST0, then the data. The
// magnetic decoders, which take the body with a separate reply length, get
// it with the lengths their callers can pass (the body's length + 2, + 1 and
// + 3; 0 and 2 as a read without reply stores them). The character read
// takes its tracks from the reply's PM, which echoes the read's selector.
// Whatever else differs per window family, ticked track or display option
// is run for each value in turn, so one input always takes the same path.
//
// Rows (the selector byte of each seed; new decoders are added at the end):
//   0  reader status 'C' '1' '1'                readerctl::readerStatusText
//   1  reader details 'C' '1' '3'               readerctl::readerDetailsText
//   2  sensor status 'C' '1' 40h                readerctl::sensorStatusText
//   3  shutter status 'C' '1' 'A'               readerctl::shutterStatusText (both families)
//   4  anti-fishing pin status 'c' '8'          readerctl::pinStatusText (both families)
//   5  sensor voltages '?' '5' '1'              readerctl::sensorVoltagesText
//   6  supply voltages '?' '5' '0'              readerctl::supplyVoltageText
//   7  configuration A3h '0'                    readerctl::storeConfigBytes, configTexts
//   8  versions, counters, serial number        readerctl::replyDataText
//   9  magnetic character read '6' '1'..'7'     parseTrackReadReply, sectionStarts, showAsciiRead,
//                                               readCycleHasResults (the tracks of the PM byte)
//  10  magnetic binary read '6' ...             binaryReplyDigits, trackErrorText, binaryErrorKind
//  11  magnetic write result '7' '9'            decodeWriteResult, countWriteResult,
//                                               withOwnWrites, evaluateAutoTestWrite (every
//                                               ticking, own writes, both families)
//  12  magnetic auto test status poll           StatusBook::onStatus (ST0)
//  13  memory-card reply with status word       decideStatusWord, cardData, statusWordText
//  14  card power / 24Cxx state ('R'/'U' '2')   cardPowerStatusText, at24::stateText
//  15  IC type test 90h '0'                     icTypeCode, icType (both families)
//  16  CPU card / SAM / RF APDU replies         hexRun of the data, parseApduText of that text
//                                               and of the body read as typed text
//  17  RF activation 'Z' '0'                    decodeActivation
//  18  RF status and card operation 'Z' '2'/'3' rfStatusText, rfCardStatus, rfStatusBoxText, replyCells
//  19  RF type test 90h '2'                     rfTypeCode, rfType (both families)
//  20  second window's RF activation 93h '0'    decodeActivation93
//  21  second window's RF status 93h '2'        cardStatusBoxText93
//  22  second window's Mifare 93h '3'           mifareReply, mifareResultText, mifareCells, decodeValue93
//  23  EEPROM read A0h '0'                      eeprom::readImageReply, decode (both languages), encode
//  24  script trace of a reply                  script::receiveLine, replyPart (its data rows)
//  25  negative reply (ST1 ST0)                 negativeReplyText, ShowNegativeReply
//  26  IC auto-move step                        automove::judge
//
// A decoder's promise that its caller relies on (a length it reports, a
// text it can read back) is checked here too; a broken one stops the run.
#include "fuzz_input.h"

#include "contact/chip_commands.h"
#include "contact/ic_type.h"
#include "contact/memory_card.h"
#include "eeprom/eeprom_codec.h"
#include "exchange/apdu_text.h"
#include "exchange/command_window.h"
#include "exchange/exchange.h"
#include "exchange/helpers.h"
#include "magnetic/auto_test_logic.h"
#include "magnetic/track_reply.h"
#include "magnetic/track_statistics.h"
#include "magnetic/write_result.h"
#include "platform/platform.h"
#include "readerctl/reader_decode.h"
#include "rf/rf_codec.h"
#include "script/auto_move_logic.h"
#include "script/script_trace.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace z60app;

namespace {

void check(bool promise) {
    if (!promise) __builtin_trap();
}

// Answers every box with OK and keeps nothing: the texts are the decoders'.
class SilentPrompter : public Prompter {
public:
    Answer show(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
};

// The three track boxes of a read panel, without widgets.
class Boxes : public TrackBoxes {
public:
    QString text(int track) const override { return texts_[index(track)]; }
    void setText(int track, const QString& text) override { texts_[index(track)] = text; }
    void setFontSize(int, int) override {}

private:
    static size_t index(int track) {
        check(track >= 1 && track <= 3);
        return size_t(track - 1);
    }
    std::array<QString, 3> texts_;
};

constexpr Family kFamilies[] = {Family::Rs232, Family::Usb};

// The reply lengths a magnetic decoder can be handed with this body.
std::vector<int> replyLengths(const Reply& r) {
    const int n = int(r.body.size());
    std::vector<int> lens{n + 2, n + 1, n + 3};
    if (r.body.empty()) lens = {0, 2};
    return lens;
}

void readerStatus(const Reply& r) { readerctl::readerStatusText(r); }
void readerDetails(const Reply& r) { readerctl::readerDetailsText(r); }
void sensorStatus(const Reply& r) { readerctl::sensorStatusText(r); }
void shutterStatus(const Reply& r) {
    for (Family f : kFamilies) readerctl::shutterStatusText(r, f);
}
void pinStatus(const Reply& r) {
    for (Family f : kFamilies) check(!readerctl::pinStatusText(r, f).isEmpty());
}
void sensorVoltages(const Reply& r) { readerctl::sensorVoltagesText(r); }
void supplyVoltage(const Reply& r) { readerctl::supplyVoltageText(r); }

void configuration(const Reply& r) {
    std::array<uint8_t, 10> bytes{};
    readerctl::storeConfigBytes(r, bytes);
    readerctl::configTexts(bytes);
}

void dataText(const Reply& r) {
    const QString text = readerctl::replyDataText(r);
    check(size_t(text.size()) == r.data().size());
}

// The tracks a character read asked for, as its reply's PM echoes the
// selector ('1' .. '7'); any other PM stands for the tracks of its low bits
// (all three when none is set).
std::vector<int> tracksOfReply(const Reply& r) {
    static const int kMasks[] = {1, 2, 4, 3, 5, 6, 7};
    const uint8_t pm = r.at(2);
    const int mask = pm >= '1' && pm <= '7' ? kMasks[pm - '1'] : (pm & 7 ? pm & 7 : 7);
    return tickedTracks(mask & 1, mask & 2, mask & 4);
}

void characterRead(const Reply& r) {
    const std::vector<int> tracks = tracksOfReply(r);
    const std::vector<int> lens = replyLengths(r);
    for (size_t k = 0; k < lens.size(); ++k) {
        const int len = lens[k];
        check(parseTrackReadReply(r.body, len, tracks).size() == tracks.size());
        sectionStarts(r.body, len, 3);
        readCycleHasResults(true, r.body, len, tracks);
        // Each display of the read panel (binary digits only with the
        // reply's own length: the conversion is the costly part), and a
        // reply not marked valid.
        for (int opt = 0; opt < 5; ++opt) {
            const bool valid = opt < 4;
            const AsciiDisplayOptions options{bool(opt & 1), bool(opt & 2)};
            if (options.binary && k != 0) continue;
            Boxes boxes;
            TrackStatistics stats(QStringLiteral("0Bit"));
            Flag readError = 0;
            showAsciiRead(tracks, r.body, len, valid, options, boxes, stats, readError);
        }
    }
}

void binaryRead(const Reply& r) {
    for (int len : replyLengths(r)) {
        const QString digits = binaryReplyDigits(r.body, len);
        check(digits.size() <= qsizetype(r.body.size()));
    }
    // A negative reply: the code of bytes 3 and 4, as the read panel takes it.
    const QString code = QString(QChar(char16_t(r.at(3)))) + QChar(char16_t(r.at(4)));
    trackErrorText(code);
    if (const auto kind = binaryErrorKind(code)) {
        TrackStatistics stats(QStringLiteral("0位"));
        stats.countErrorKind(1, *kind);
    }
}

void writeResult(const Reply& r) {
    for (int len : replyLengths(r)) {
        const WriteResult result = decodeWriteResult(r.body, len);
        for (const TrackWriteResult& t : result.tracks) check(t.label.size() <= 2);
        TrackStatistics stats(QStringLiteral("0Bit"));
        countWriteResult(result, stats);
        // Each track's own write acknowledged, refused with the reply's code, or lost.
        using Kind = TrackWriteReply::Kind;
        const QString code = QString(byteToChar(r.at(3))) + byteToChar(r.at(4));
        for (Kind kind : {Kind::Acknowledged, Kind::Refused, Kind::Lost})
            for (int ticks = 0; ticks < 8; ++ticks) {
                TrackWriteReplies own{};
                for (size_t t = 0; t < own.size(); ++t)
                    if (ticks & (1 << t)) own[t] = {kind, kind == Kind::Refused ? code : QString()};
                for (const TrackWriteResult& t : withOwnWrites(result, own).tracks) check(t.label.size() <= 2);
                for (Family f : kFamilies)
                    autoTestWriteError(
                        evaluateAutoTestWrite(result, own, {bool(ticks & 1), bool(ticks & 2), bool(ticks & 4)}, f));
            }
    }
    // The write panel's return characters.
    check((QString(byteToChar(r.at(3))) + byteToChar(r.at(4))).size() == 2);
}

void statusPoll(const Reply& r) {
    StatusBook book;
    book.reset();
    book.onStatus(r.at(4));
    book.onStatus(r.at(4));
    book.onStop();
}

void statusWord(const Reply& r) {
    for (int opt = 0; opt < 4; ++opt) {
        StatusWordOptions options;
        options.fill = opt & 1;
        options.showData = opt & 2;
        const StatusWordOutcome out = decideStatusWord(r, options);
        if (!out.noStatusWord) check(out.word.size() == 4);
        if (out.fill) check(out.fill->size() == cardData(r).size());
    }
    check(cardData(r).size() <= r.data().size());
}

void cardPower(const Reply& r) {
    cardPowerStatusText(r.at(5));
    for (Family f : kFamilies) at24::stateText(contactProfile(f).at24.statusPrefix, r.at(5));
}

void icTypeTest(const Reply& r) {
    for (Family f : kFamilies) icType(icTypeCode(r.at(5), r.at(6)), contactProfile(f));
}

void apduReply(const Reply& r) {
    const std::vector<uint8_t> data = r.data();
    const QString text = hexRun(data);
    check(size_t(text.size()) == 2 * data.size());
    if (data.size() <= size_t(kMaxApduBytes)) {
        const ApduText back = parseApduText(text);
        check(back.fault == ApduText::Fault::None && back.bytes == data);
    }
    parseApduText(QString::fromLatin1(reinterpret_cast<const char*>(r.body.data()), qsizetype(r.body.size())));
}

void rfActivation(const Reply& r) { decodeActivation(r); }

void rfStatus(const Reply& r) {
    rfStatusText(r.at(5));
    const RfCardStatus status = rfCardStatus(r);
    rfStatusBoxText(status);
    for (int count : {4, 16}) check(replyCells(r, count).size() == count);
}

void rfTypeTest(const Reply& r) {
    for (Family f : kFamilies) rfType(rfTypeCode(r.at(5), r.at(6)), f);
}

void rfActivation93(const Reply& r) { decodeActivation93(r); }
void rfStatus93(const Reply& r) { cardStatusBoxText93(r); }

void mifare93(const Reply& r) {
    const MifareReply reply = mifareReply(r);
    check(reply.statusWord.isEmpty() || reply.statusWord.size() == 4);
    mifareResultText(QStringLiteral("Read"), reply.statusWord);
    for (int count : {4, 16, 48}) check(mifareCells(reply, count).size() == count);
    decodeValue93(reply);
}

void eepromRead(const Reply& r) {
    const eeprom::ReadImage read = eeprom::readImageReply(r);
    check(read.cells.size() <= eeprom::kImageBytes);
    for (eeprom::Lang lang : {eeprom::Lang::En, eeprom::Lang::Zh}) {
        eeprom::Choices choices;
        choices.index = eeprom::defaultChoices();
        choices.text0 = eeprom::itemTexts(0, lang).at(choices.index[0]);
        choices.text1 = eeprom::itemTexts(1, lang).at(choices.index[1]);
        eeprom::decode(read.image, choices, lang);
        eeprom::encode(choices);
    }
}

void scriptTrace(const Reply& r) {
    const QDateTime when(QDate(2016, 10, 19), QTime(9, 5, 7, 45));
    script::receiveLine(r);
    script::replyPart(r, when);
}

void negativeReply(const Reply& r) {
    negativeReplyText(QString(QChar(char16_t(r.at(3)))) + QChar(char16_t(r.at(4))));
    check(ShowNegativeReply(r.at(3), r.at(4)) == 1);
}

void autoMoveStep(const Reply& r) {
    automove::judge(0, r);
    check(automove::judge(-1, r) == automove::Outcome::NoReply);
}

using Decoder = void (*)(const Reply&);
constexpr Decoder kDecoders[] = {
    readerStatus,  readerDetails, sensorStatus,  shutterStatus, pinStatus,    sensorVoltages, supplyVoltage,
    configuration, dataText,      characterRead, binaryRead,    writeResult,  statusPoll,     statusWord,
    cardPower,     icTypeTest,    apduReply,     rfActivation,  rfStatus,     rfTypeTest,     rfActivation93,
    rfStatus93,    mifare93,      eepromRead,    scriptTrace,   negativeReply, autoMoveStep,
};
constexpr size_t kDecoderCount = sizeof(kDecoders) / sizeof(kDecoders[0]);

SilentPrompter& silentPrompter() {
    static SilentPrompter p;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    z60fuzz::FuzzInput in(data, size);
    const Decoder decode = kDecoders[in.pick(kDecoderCount)];
    Reply reply;
    reply.body = in.rest();
    MsgResult() = 0;
    decode(reply);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    setPrompter(&silentPrompter());
    // Every table and profile the decoders build on first use, built once.
    for (size_t i = 0; i < kDecoderCount; ++i) {
        const uint8_t warm[] = {uint8_t(i), 'P', 0, 0, '0', '0', 'A', 0x08};
        LLVMFuzzerTestOneInput(warm, sizeof warm);
    }
    return 0;
}
