// The parameter table and its decoder and encoder.
#include "eeprom/eeprom_codec.h"

#include "exchange/helpers.h"

#include <algorithm>

namespace z60app::eeprom {

namespace {

// Items "1s" .. "9s" style lists: `count` items whose code is `first` + i.
std::vector<Item> numbered(int count, char first, const char* const* en, const char* const* zh) {
    // Reads en[i] and zh[i] for each i below count, so both arrays must hold at least count
    // strings. An item's code is first + i; for example, first '1' and count 9 give codes '1' to
    // '9'.
    std::vector<Item> items;
    for (int i = 0; i < count; ++i) items.push_back({en[i], zh[i], char(first + i)});
    return items;
}

const char* const kSamEn[] = {"No SAM", "1 SAM", "2 SAM", "3 SAM", "4 SAM", "5 SAM", "6 SAM"};
const char* const kSamZh[] = {"无SAM卡模块",  "1个SAM卡模块", "2个SAM卡模块", "3个SAM卡模块",
                              "4个SAM卡模块", "5个SAM卡模块", "6个SAM卡模块"};
const char* const kSecondsEn[] = {"1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s"};
const char* const kSecondsZh[] = {"1秒", "2秒", "3秒", "4秒", "5秒", "6秒", "7秒", "8秒", "9秒"};
const char* const kTimesEn[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kTimesZh[] = {"0次", "1次", "2次", "3次", "4次", "5次", "6次", "7次", "8次", "9次"};

// Rows are in list order with their first image byte: Combo1 at byte 0, Combo2 over bytes 1 to 3,
// Combo3 to Combo17 at bytes 4 to 18, and Combo32 at byte 31. All three Combo2 items carry code 0,
// because that list is read and written through its text, not through codes.
std::array<Parameter, kLists> makeTable() {
    // Combo15 to Combo17 share this ten-item list of counts, with codes '0' to '9'.
    const std::vector<Item> times = numbered(10, '0', kTimesEn, kTimesZh);
    return {{
        {0, 1, "Reader structure", "读卡器结构", "Combo1", true,
         {{"M Type & M-V2XF", "M 外型兼容M-V2XF", 'M'},
          {"S Type & S-260", "S 外型兼容S-260", 'S'},
          {"A Type & S-171", "A 外型兼容S-171", 'A'},
          {"K Type & K-49XX", "K 外型兼容K-49XX", 'K'},
          {"W ", "W 特殊外形或结构", 'W'}}},
        {1, 3, "Software Code", "软件代码", "Combo2", true,
         {{"V20", "V20", 0}, {"V21", "V21", 0}, {"V30", "V30", 0}}},
        {4, 1, "Support Card Type", "支持卡操作类型", "Combo3", false,
         {{"IC", "IC卡", 'I'},
          {"RF", "RF 卡", 'C'},
          {"Mag-Card", "磁卡", 'M'},
          {"IC+RF", "IC卡+RF卡", 'E'},
          {"Mag+RF", "磁卡+RF卡", 'F'},
          {"Mag+IC", "磁卡+IC卡", 'G'},
          {"Mag+IC+RF", "磁卡+IC卡+RF卡", 'H'},
          {"Paper Mag-Card", "纸质磁卡", 'P'},
          {"Special circuit board", "特殊电路板", 'W'}}},
        {5, 1, "Communication", "通讯接口类型", "Combo4", false, {{"RS232C", "RS232C", 'R'}, {"USB", "USB", 'U'}}},
        {6, 1, "Mag-Card Type", "磁卡操作支持类型", "Combo5", false,
         {{"Mag only", "磁卡只读", 'R'},
          {"Low-Co", "低抗磁读写", 'L'},
          {"High-Co", "高抗磁读写", 'H'},
          {"No Mag", "无磁卡功能", 'X'}}},
        {7, 1, "Electric Gate Type", "插卡口电控闸门类型", "Combo6", false,
         {{"No", "无电控闸门", '0'}, {"D", "D型电控闸门", 'D'}, {"E", "E型电控闸门", 'E'}, {"F", "F型电控闸门", 'F'}}},
        {8, 1, "SAM Card Mode", "SAM卡读写模块", "Combo7", false, numbered(7, '0', kSamEn, kSamZh)},
        {9, 1, "The longest Time of Open Gate ", "开闸门最大时间设定", "Combo8", false,
         numbered(9, '1', kSecondsEn, kSecondsZh)},
        {10, 1, "Long Card Type", "长卡处理类型", "Combo9", false,
         {{"No check long Card", "不检测长卡", '0'}, {"Check long card", "检测并处理长卡", '1'}}},
        {11, 1, "Card Stop Position Setting", "进卡后停卡位设置", "Combo10", false,
         {{"Front", "停前端不持卡位", '0'},
          {"Front and Hold", "停前端持卡位", '1'},
          {"Front of Mag", "停磁头前位", '2'},
          {"IC ", "停IC卡操作位", '3'},
          {"After the Mag", "停磁头后位", '4'},
          {"After and hold", "停后端持卡位", '5'},
          {"After", "停后端不持卡", '6'}}},
        {12, 1, "Trembled Input", "抖动进卡", "Combo11", false,
         {{"No", "抖动进卡无效", '0'}, {"Yes", "抖动进卡有效", '1'}}},
        {13, 1, "Steal Hook Mode", "盗钩模块", "Combo12", false,
         {{"No", "无防盗钩模块", '0'}, {"Yew", "有防盗钩模块", '1'}}},
        {14, 1, "Steal Hook Work mode", "防盗钩工作模式", "Combo13", false,
         {{"CMD", "防盗钩不自动工作", '0'}, {"AUTO", "防盗钩自动工作", '1'}}},
        {15, 1, "Mag-Card Channel", "磁卡通道选择", "Combo14", false,
         {{"AUTO", "自动切换选择解码通道", '0'}, {"ORV818", "ORV818 解码通道", '1'}, {"TZ900", "TZ900解码通道", '2'}}},
        {16, 1, "Read Mag-Card fault-tolerant", "读磁卡容错次数", "Combo15", false, times},
        {17, 1, "Write Mag-Card fault-tolerant", "写磁卡容错次数", "Combo16", false, times},
        {18, 1, "Write Mag-Card and Read fault-tolerant", "写磁卡读容错次数", "Combo17", false, times},
        {31, 1, "Voltage", "光感门限电压", "Combo32", false, {}},
    }};
}

} // namespace

// Both item texts are stored as UTF-8, so either language is converted with fromUtf8.
QString Item::text(Lang lang) const { return QString::fromUtf8(lang == Lang::En ? en : zh); }

QString Parameter::label(Lang lang) const { return QString::fromUtf8(lang == Lang::En ? labelEn : labelZh); }

// Built on the first call and kept for the program's life, so callers may hold references into it.
const std::array<Parameter, kLists>& parameters() {
    static const std::array<Parameter, kLists> table = makeTable();
    return table;
}

QStringList itemTexts(int list, Lang lang) {
    QStringList texts;
    // Combo32 has no items in the table. Its texts are the numbers 20 to 200 (181 entries), so
    // position p stands for the voltage p + 20.
    if (list == kVoltageList) {
        for (int v = kVoltageMin; v <= kVoltageMax; ++v) texts << QString::number(v);
    } else if (list >= 0 && list < kLists) {
        for (const Item& item : parameters()[size_t(list)].items) texts << item.text(lang);
    }
    return texts;
}

const std::array<int, kLists>& defaultChoices() {
    // These are positions, not codes. Combo3's 6 is "Mag+IC+RF" (code 'H'), Combo1's 1 is the S
    // type, and Combo32's 50 - 20 = 30 is the item "50".
    static const std::array<int, kLists> defaults{1, 0, 6, 0, 1, 1, 0, 2, 1, 4, 1, 0, 0, 0, 5, 2, 0,
                                                  50 - kVoltageMin};
    return defaults;
}

QString decodeErrorText() { return QStringLiteral("读数据错误：请检查数据是否合法"); }

Decoded decode(const Image& image, Choices& choices, Lang lang) {
    // Any 00h byte anywhere rejects the whole image before a single choice is touched.
    for (uint8_t b : image)
        if (b == 0x00) return Decoded::Rejected;
    const auto& table = parameters();
    // Byte 0: a known code chooses its item, whose text fills the box.
    const std::vector<Item>& structures = table[0].items;
    // There is no break, so if two items shared a code the last one would win. A byte matching no
    // item leaves index 0 and text0 as they were.
    for (size_t k = 0; k < structures.size(); ++k) {
        if (uint8_t(structures[k].code) == image[0]) {
            choices.index[0] = int(k);
            choices.text0 = structures[k].text(lang);
        }
    }
    // Bytes 1 to 3: the text as it stands, item or not.
    choices.text1 = bytesToText({image[1], image[2], image[3]});
    // Lists 2 to 16 each read the single byte named in their row. An unknown code keeps the list's
    // previous position.
    for (int list = 2; list < kVoltageList; ++list) {
        const Parameter& p = table[size_t(list)];
        for (size_t k = 0; k < p.items.size(); ++k)
            if (uint8_t(p.items[k].code) == image[size_t(p.byte)]) choices.index[size_t(list)] = int(k);
    }
    // Byte 31 holds the voltage itself: 32h = 50 gives position 30. 13h = 19 passes the range
    // check and gives -1 (no choice). Any other value below 19 or above 200 is out of range, but
    // by then the other lists are already set.
    const int v = image[kImageBytes - 1];
    if (v < kVoltageMin - 1 || v > kVoltageMax) return Decoded::VoltageOutOfRange;
    choices.index[kVoltageList] = v - kVoltageMin;  // 13h: -1, no choice
    return Decoded::Ok;
}

// All checks come before any cell text is made, so a refusal returns no cells and names only the
// first failing list.
Encoded encode(const Choices& choices) {
    Encoded out;
    const auto& table = parameters();
    // Combo1: the first character typed or chosen; Combo2: its first three.
    const auto codes = [](const QString& text, int need) -> std::optional<std::vector<uint8_t>> {
        // A text shorter than need refuses. textToBytes can refuse too, for a character without a
        // byte, and that refuses the same list.
        if (text.size() < need) return std::nullopt;
        return textToBytes(text.left(need));
    };
    const auto structure = codes(choices.text0, 1);
    if (!structure) {
        out.refusedList = 0;
        return out;
    }
    const auto software = codes(choices.text1, 3);
    if (!software) {
        out.refusedList = 1;
        return out;
    }
    for (int list = 2; list < kLists; ++list) {
        const int i = choices.index[size_t(list)];
        // Combo32 counts its 181 voltage positions; every other list counts its items. A -1 (no
        // choice) or a position past the end refuses that list.
        const int count = list == kVoltageList ? kVoltageMax - kVoltageMin + 1 : int(table[size_t(list)].items.size());
        if (i < 0 || i >= count) {
            out.refusedList = list;
            return out;
        }
    }
    // Only the first character of Combo1's text and the first three of Combo2's are written.
    out.cells[0] = hexByte((*structure)[0]);
    for (int k = 0; k < 3; ++k) out.cells[size_t(1 + k)] = hexByte((*software)[size_t(k)]);
    for (int list = 2; list < kVoltageList; ++list) {
        const Parameter& p = table[size_t(list)];
        out.cells[size_t(p.byte)] = hexByte(uint8_t(p.items[size_t(choices.index[size_t(list)])].code));
    }
    // Bytes 19 to 30 belong to no list and are always written as 30h.
    for (int b = 19; b <= 30; ++b) out.cells[size_t(b)] = QStringLiteral("30");
    // The position turns back into volts, then into hexadecimal. Position 30 gives 50, written
    // "32". The range 20 to 200 maps to 14h to C8h, always two digits.
    const int volts = choices.index[kVoltageList] + kVoltageMin;
    out.cells[kImageBytes - 1] = PadHexByte(QString::number(volts, 16).toUpper());
    return out;
}

ReadImage readImageReply(const Reply& reply) {
    ReadImage out;
    // Cells come from the reply's data bytes, at most 32. The image is read separately, by
    // position, from reply bytes 5 to 36. A short reply therefore leaves 00h bytes, which decode
    // rejects.
    const std::vector<uint8_t> data = reply.data();
    const size_t cells = std::min(data.size(), size_t(kImageBytes));
    for (size_t i = 0; i < cells; ++i) out.cells << hexByte(data[i]);
    for (int k = 0; k < kImageBytes; ++k) out.image[size_t(k)] = reply.at(size_t(5 + k));
    return out;
}

// Two digits, zero-padded and upper-cased: 10 gives "0A".
QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

QString imageText(const Image& image) {
    QString s;
    for (uint8_t b : image) s += hexByte(b);
    return s;
}

std::optional<Image> parseImageText(const QString& text) {
    // Only text of exactly 64 characters, each pair two hex digits, is accepted. Anything else
    // gives nullopt, so a partial image is never returned.
    if (text.size() != 2 * kImageBytes) return std::nullopt;
    Image image{};
    for (int k = 0; k < kImageBytes; ++k) {
        const QString pair = text.mid(2 * k, 2);
        if (!isHexDigit(pair.at(0)) || !isHexDigit(pair.at(1))) return std::nullopt;
        image[size_t(k)] = uint8_t(pair.toUInt(nullptr, 16));
    }
    return image;
}

} // namespace z60app::eeprom
