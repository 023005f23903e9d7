/*
 * Holds two fixed editor profiles, one per window family, built once as function-local statics,
 * and returns one by family. Usb gets the Chinese texts, no log copy and 12450 twips of width. Any
 * other family gets the RS232 profile: English list texts, a log copy after each command and 13305
 * twips.
 */
#include "eeprom/editor_profile.h"

namespace z60app::eeprom {

const EditorProfile& editorProfile(Family family) {
    static const EditorProfile rs232{
        QStringLiteral("Rs232EEMAIN"),
        QStringLiteral("EEPROM Operation"),
        QStringLiteral("EEPROM Operation"),
        QStringLiteral("MONITOR"),
        QStringLiteral("Read EEROM"),
        QStringLiteral("Write EEROM"),
        QStringLiteral("Return"),
        QStringLiteral("Setting"),
        QStringLiteral("Save"),
        QStringLiteral("Save Para"),
        QStringLiteral("Load Para"),
        QStringLiteral("EEROM Data"),
        QStringLiteral("EEPROM Data View"),
        Lang::En,
        true,
        13305,
    };
    static const EditorProfile usb{
        QStringLiteral("USBEEMAIN"),
        QStringLiteral("Quenor读卡器EEPROM操作程序"),
        QStringLiteral("EEPROM操作"),
        QStringLiteral("通讯监视器"),
        QStringLiteral("读EEROM"),
        QStringLiteral("写EEROM"),
        QStringLiteral("返回"),
        QStringLiteral("设定参数"),
        QStringLiteral("保存到文件"),
        QStringLiteral("保存参数到文件"),
        QStringLiteral("加载参数文件"),
        QStringLiteral("EEROM数据"),
        QStringLiteral("EEPROM数据功能显示区"),
        Lang::Zh,
        false,
        12450,
    };
    return family == Family::Usb ? usb : rs232;
}

// The opener's caption is the same Chinese text whatever the family.
QString openerCaption() { return QStringLiteral("EEPROM操作"); }

} // namespace z60app::eeprom
