/*
 * Turns colour table text into named pairs of light and dark colours. parse takes the text line by
 * line and asks parseColour about the two colour words; a line that fails adds a problem, and
 * reading goes on with the next.
 */
#include "app/look/ColourTable.h"

#include <QRegularExpression>

namespace moravel {

QColor ColourTable::parseColour(QStringView text)
{
    // The sizes count the "#": 7 for six digits, 9 for eight.
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9))
        return {};
    // Hex digits only: the number parser would also take a sign, blanks or "0x".
    for (QChar c : text.mid(1))
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return {};
    const uint value = text.mid(1).toUInt(nullptr, 16);
    if (text.size() == 7)
        return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // Alpha is the lowest byte: "#11223380" gives red 0x11, green 0x22, blue 0x33 and alpha 0x80.
    // QColor's own eight-digit text form puts alpha first.
    return QColor::fromRgb((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

ColourTable ColourTable::parse(const QByteArray &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ColourTable table;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The index also counts skipped lines, so the number matches the text as an editor shows
        // it.
        const QString where = QStringLiteral("Line %1: ").arg(i + 1);
        const QStringList words = line.split(blanks);
        if (words.size() != 3) {
            table.problems << where + QStringLiteral("needs a name, a light and a dark colour.");
            continue;
        }
        const QColor light = parseColour(words[1]);
        const QColor dark = parseColour(words[2]);
        if (!light.isValid() || !dark.isValid()) {
            table.problems << where + QStringLiteral("“%1” has a colour that is not #RRGGBB or #RRGGBBAA.").arg(words[0]);
            continue;
        }
        if (table.colours.contains(words[0])) {
            table.problems << where + QStringLiteral("“%1” is there twice.").arg(words[0]);
            continue;
        }
        table.colours.insert(words[0], {light, dark});
    }
    return table;
}

} // namespace moravel
