// The trace of a script run: time stamps, data rows, monitor lines and the
// Command/Reply blocks.
#include "script/script_trace.h"

#include "hex_bytes.h"

#include <gtest/gtest.h>

using namespace z60app;
using namespace z60app::script;
using z60test::Bytes;
using z60test::counting;
using z60test::hex;

namespace {

// A fixed instant whose stamp, kStamp, is the expected text: the date, six blanks, then the time
// with the milliseconds unpadded (45 gives "45").
const QDateTime kWhen(QDate(2016, 10, 19), QTime(9, 5, 7, 45));
const QString kStamp = "[2016/10/19      09:05:07:45]";
// The reply header has 41 dashes on each side of " Reply "; the command header below has 39 on
// each side of " Command ".
const QString kReplyHeader = QString(41, '-') + " Reply " + QString(41, '-');

} // namespace

TEST(ScriptTrace, TimeStamps) {
    const struct {
        QDateTime when;
        QString text;
    } cases[] = {
        {kWhen, kStamp},
        {QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 5)), "[2024/01/02      00:00:00:5]"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 123)), "[2024/12/31      23:59:59:123]"},
        {QDateTime(QDate(999, 3, 4), QTime(13, 1, 2, 0)), "[999/03/04      13:01:02:0]"},
    };
    // The cases show that neither the milliseconds nor the year are padded: 5 ms gives ":5" and
    // year 999 stays three digits.
    for (const auto& c : cases) EXPECT_EQ(traceTimeStamp(c.when), c.text);
}

TEST(ScriptTrace, DataRows) {
    // The bytes count up from 01, so each row's expected hex can be read off directly.
    const Bytes b = counting(33, 1);
    const QString first16 = "Data(Hex):01 02 03 04 05 06 07 08  - 09 0A 0B 0C 0D 0E 0F 10 ";
    const struct {
        int count;
        int indent;
        QStringList rows;
    } cases[] = {
        {0, 7, {"Data(Hex):<No data>"}},
        {1, 7, {"Data(Hex):01 "}},
        {8, 7, {"Data(Hex):01 02 03 04 05 06 07 08  - "}},
        {16, 7, {first16}},
        {17, 7, {first16, "       11 "}},
        {17, 10, {first16, "          11 "}},
        {33, 10, {first16, "          11 12 13 14 15 16 17 18  - 19 1A 1B 1C 1D 1E 1F 20 ", "          21 "}},
    };
    // A row holds 16 bytes, with "  - " after the eighth; continuation rows are indented by the
    // given count. For example, 17 bytes put "11 " alone on a second row after 7 or 10 blanks.
    for (const auto& c : cases) EXPECT_EQ(dataRows(b.data(), c.count, c.indent), c.rows) << c.count;
    EXPECT_EQ(dataRows(nullptr, 0, 7), QStringList{"Data(Hex):<No data>"});
}

TEST(ScriptTrace, MonitorLines) {
    // sendLine skips F2 and the two length bytes and drops the two CRC bytes, so this ten-byte
    // image shows its five body bytes.
    EXPECT_EQ(sendLine(hex("F2 00 05 43 A0 30 00 20 00 00")), "SD:43 A0 30 00 20 ");
    EXPECT_EQ(sendLine(hex("F2 00 00 00 00")), "SD:");
    // receiveLine shows every byte of the reply body, with nothing stripped.
    EXPECT_EQ(receiveLine(Reply{hex("50 31 31 30 30 FF")}), "RD:50 31 31 30 30 FF ");
    EXPECT_EQ(receiveLine(Reply{}), "RD:");
    EXPECT_EQ(separatorLine(), QString(52, '='));
}

TEST(ScriptTrace, CommandPart) {
    const QString header = QString(39, '-') + " Command " + QString(39, '-');
    // C0432400300001: command 30h, parameter 34h, eleven data bytes.
    EXPECT_EQ(commandPart(hex("F2 00 0E 43 30 34 33 32 34 30 30 33 30 30 30 30 31 00 00"), kWhen),
              (QStringList{header, kStamp, "Command:30h,  Parameter:34h",
                           "Data(Hex):33 32 34 30 30 33 30 30  - 30 30 31 ", ""}));
    // C11: no data; one data byte shows it.
    EXPECT_EQ(commandPart(hex("F2 00 03 43 31 31 00 00"), kWhen),
              (QStringList{header, kStamp, "Command:31h,  Parameter:31h", "Data(Hex):<No data>", ""}));
    // Bytes after 43, the command and the parameter are data; a single one shows as one byte.
    EXPECT_EQ(commandPart(hex("F2 00 04 43 A0 0B FF 00 00"), kWhen)[3], "Data(Hex):FF ");
    // Command rows after the first are indented by seven.
    Bytes long_ = hex("F2 00 14 43 3F 35");
    const Bytes data = counting(17, 0xE0);
    long_.insert(long_.end(), data.begin(), data.end());
    long_.insert(long_.end(), {0, 0});
    EXPECT_EQ(commandPart(long_, kWhen)[4], "       F0 ");
}

TEST(ScriptTrace, ReplyPart) {
    // Positive, with data on two rows indented by ten.
    Bytes body = hex("50 3F 35 30 30");
    const Bytes data = counting(17, 0x10);
    body.insert(body.end(), data.begin(), data.end());
    // Reply data starts after 'P', the command, the parameter and the two status characters; rows
    // after the first are indented by ten.
    EXPECT_EQ(replyPart(Reply{body}, kWhen),
              (QStringList{kReplyHeader, kStamp, "Reply type=<Positive reply>",
                           "Command:3Fh,  Parameter:35h Status code:00",
                           "Data(Hex):10 11 12 13 14 15 16 17  - 18 19 1A 1B 1C 1D 1E 1F ", "          20 ", ""}));
    // A bare negative reply: its code as characters, no data.
    EXPECT_EQ(replyPart(Reply{hex("4E 5A 39 30 30")}, kWhen),
              (QStringList{kReplyHeader, kStamp, "Reply type=<Negative reply>",
                           "Command:5Ah,  Parameter:39h Status code:00", "Data(Hex):<No data>", ""}));
    // Any first byte other than 'P' is negative; status bytes go through the code page.
    const QStringList odd = replyPart(Reply{hex("51 31 31 80 E9 AB")}, kWhen);
    EXPECT_EQ(odd[2], "Reply type=<Negative reply>");
    EXPECT_EQ(odd[3], QString::fromUtf8("Command:31h,  Parameter:31h Status code:\u20ac\u00e9"));
    EXPECT_EQ(odd[4], "Data(Hex):AB ");
}

TEST(ScriptTrace, TimeoutAndStopParts) {
    const QStringList timeoutHead{kReplyHeader, kStamp, "Reply type='ReplyTimeout'", "", "ExecuteCommand failed: 6h"};
    // The second argument sets how many empty lines follow "ExecuteCommand failed: 6h": 2 gives
    // two, 1 gives one.
    EXPECT_EQ(timeoutPart(kWhen, 2), timeoutHead + QStringList({"", ""}));
    EXPECT_EQ(timeoutPart(kWhen, 1), timeoutHead + QStringList{""});
    EXPECT_EQ(userStopPart(kWhen), (QStringList{kReplyHeader, kStamp, "Reply type='User Stop'", "", ""}));
}
