/*
 * Builds the contact panels' one-byte boxes and turns a byte setting into their texts, with FFh
 * bytes as the default.
 */
#include "contact/panel_parts.h"

#include "contact/memory_card.h"
#include "platform/platform.h"
#include "widgets/hex_cell_grid.h"
#include "widgets/text_fit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

namespace z60app {

QLineEdit* byteBox(const QString& name, const QString& text, bool hexKeys) {
    auto* box = named(new QLineEdit(text), name);
    box->setMaxLength(2);
    if (hexKeys) installHexCellKeyFilter(box);
    const QFontMetrics fm(box->font());
    QChar widest = QLatin1Char('0');
    for (QChar c : QStringLiteral("0123456789ABCDEF"))
        if (fm.horizontalAdvance(c) > fm.horizontalAdvance(widest)) widest = c;
    // The box is sized to two copies of the widest hexadecimal digit in its font, so any two-digit
    // value fits.
    fitLineEditTo(*box, QString(2, widest));
    return box;
}

QStringList byteSettingBoxes(const char* key, int bytes) {
    // For 3 bytes this is "FFFFFF", used both when the key is absent and, through pscBoxes, when
    // the stored value is invalid.
    const QString factory(2 * bytes, QLatin1Char('F'));
    const QString value = settings().value(QString::fromLatin1(key), factory).toString();
    return pscBoxes(value, bytes, factory);
}

} // namespace z60app
