// Texts of the reader's negative-reply codes, and the box of a failed
// exchange.
#include "exchange/exchange.h"

#include "exchange/helpers.h"
#include "platform/platform.h"

namespace z60app {

namespace {

// One table row: a two-character code and its English text.
struct CodeText {
    const char* code;
    const char* text;
};

// Text for a listed code that has no description; such a code still finds a text, so its box shows
// the dashes.
constexpr const char* kPlaceholder = "--------";

// Looked up in this order.
constexpr CodeText kNegativeReplyTexts[] = {
    {"00", "A given command code is unidentified"},
    {"01", "Parameter is not correct"},
    {"02", "Command execution is impossible"},
    {"03", "Hardware does not support the command"},
    {"04", "Command data error"},
    {"05", "Tried to card feed commands before the IC contact release command"},
    {"06", kPlaceholder},
    {"07", kPlaceholder},
    {"08", kPlaceholder},
    {"09", kPlaceholder},
    {"10", "Card jam"},
    {"11", "Shutter failure"},
    {"12", "Sensor failure of PD1, PD2, PD3, PDI / Card remains inside"},
    {"13", "Irregular card length (LONG)"},
    {"14", "Irregular card length (SHORT)"},
    {"15", "F-ROM error / EEPROM error"},
    {"16", "The card was moved forcibly"},
    {"17", "Jam error at retrieve"},
    {"18", "SW1 or SW2 error"},
    {"19", "Card was not inserted from the rear"},
    {"20", "Read Error (Parity error)"},
    {"21", "Read Error"},
    {"22", "Write Error"},
    {"23", "Read Error (Only SS-ES-LRC)"},
    {"24", "Read Error (no encode and/or no magnetic stripe)"},
    {"25", "Write Verify Error (Quality error)"},
    {"26", "Read Error (No SS)"},
    {"27", "Read Error (No ES)"},
    {"28", "Read Error (LRC error)"},
    {"29", "Write Verify Error (Data discordance)"},
    {"30", "Power Down"},
    {"31", "DSR signal was turned to OFF"},
    {"32", kPlaceholder},
    {"33", kPlaceholder},
    {"34", kPlaceholder},
    {"35", kPlaceholder},
    {"36", kPlaceholder},
    {"37", kPlaceholder},
    {"38", kPlaceholder},
    {"39", kPlaceholder},
    {"40", "Card was pulled out during capture"},
    {"41", "Failure at IC contact solenoid or sensor ICD"},
    {"42", kPlaceholder},
    {"43", "Card could not be set to IC contact position"},
    {"44", kPlaceholder},
    {"45", "ICRW ejected the card forcibly"},
    {"46", "The ejected card has not been withdrawn until the specified time"},
    {"47", kPlaceholder},
    {"48", kPlaceholder},
    {"49", kPlaceholder},
    {"50", "Retract counter overflow"},
    {"51", "Motor error"},
    {"52", kPlaceholder},
    {"53", "Digital decode read error"},
    {"54", "Anti-fishing pin moving error"},
    {"55", "The command cannot be executed since the pin is down"},
    {"56", kPlaceholder},
    {"57", kPlaceholder},
    {"58", "Anti-fishing pin is during the movement"},
    {"59", kPlaceholder},
    {"60", "Abnormal condition was found on the power-line (Vcc) of IC card"},
    {"61", "Receiving error of ATR"},
    {"62", "The specified protocol does not agree with that of IC card"},
    {"63", "IC card communication error (IC card does not respond)."},
    {"64", "IC card communication error (Other than \u201c63\u201d)"},
    {"65", "HOST sends command for IC card communication before receiving ATR"},
    {"66", "Tried to communicate with IC card not supported in ICRW."},
    {"67", kPlaceholder},
    {"68", kPlaceholder},
    {"69", "Tried to communicate with IC card not supported in Protocol EMV2000."},
    {"80", "Write Error (No '1')"},
    {"81", "Write Verify Error"},
    {"B0", "Not received Initialize command"},
};
// Guards the row count, so an entry added or dropped without updating this count stops the build.
static_assert(std::size(kNegativeReplyTexts) == 73);

} // namespace

// Linear search with an exact, case-sensitive match ("b0" does not find "B0"). A code not in the
// table, such as "70", gives a null QString, which the caller tells apart from a text.
QString negativeReplyText(const QString& code) {
    for (const auto& entry : kNegativeReplyTexts)
        if (code == QLatin1String(entry.code)) return QString::fromUtf8(entry.text);
    return QString();
}

// Each byte becomes one character of the code; e1 '1' and e0 '0' give "10", found as "Card jam",
// in a box titled "Negative response:10".
int ShowNegativeReply(uint8_t e1, uint8_t e0) {
    const QString chars = QString(QChar(char16_t(e1))) + QChar(char16_t(e0));
    // The lookup uses the code after trimBlanks, while the box title keeps both characters as
    // received.
    const QString text = negativeReplyText(trimBlanks(chars));
    // An unknown code shows no box at all.
    if (!text.isNull())
        messageBox(text, QStringLiteral("Negative response:") + chars, Icon::Information);
    // Returns 1 whether or not a box was shown.
    return 1;
}

// The USB family gets the USB cause wording and the title "警告", every other family the serial
// wording and "Caution"; causes 3 and 4 are the same for both.
void ShowCommunicationError(Family family) {
    const bool usb = family == Family::Usb;
    const QString causes = usb ? QStringLiteral("1)USB Setup Error\r\n2)Wrong Model\r\n")
                               : QStringLiteral("1)Communication Setup Error\r\n2)Wrong Model Selected\r\n");
    messageBox(QStringLiteral("Communication Error\r\nPossible Causes:\r\n") + causes +
                   QStringLiteral("3)No connected\r\n4)No Power On Unit"),
               usb ? QStringLiteral("警告") : QStringLiteral("Caution"), Icon::Exclamation);
}

} // namespace z60app
