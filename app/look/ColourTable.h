#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

namespace moravel {

// One named colour with its value in each colour scheme.
struct SchemeColours {
    QColor light;
    QColor dark;
};

// The colour table of resources/colours.txt: lines of a name, a light and a dark value
// ("#RRGGBB" or "#RRGGBBAA"); blank lines and lines beginning with "#" are skipped.
struct ColourTable {
    QHash<QString, SchemeColours> colours;
    // One sentence per line that could not be read, with its line number; such a line adds
    // nothing, and a second line of a name that is already there is refused.
    QStringList problems;

    static ColourTable parse(const QByteArray &text);
    // "#RRGGBB" or "#RRGGBBAA" (alpha last), upper or lower case; an invalid colour otherwise.
    static QColor parseColour(QStringView text);
};

} // namespace moravel
