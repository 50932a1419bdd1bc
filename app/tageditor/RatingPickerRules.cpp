/*
 * Turns the rating's text into a number of stars and a click back into text. Filling, picking and
 * the symbol all go through shownStars, so they agree on how a text reads.
 */
#include "app/tageditor/RatingPickerRules.h"

namespace moravel::RatingPickerRules {

qint64 shownStars(const QString &text, bool isMixed)
{
    if (isMixed || text.isEmpty())
        return 0;
    qsizetype i = 0;
    if (text.front() == u'+' || text.front() == u'-')
        i = 1;
    if (i == text.size())
        return 0;
    // toLongLong alone would accept surrounding spaces; this loop makes " 3" show no stars.
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return 0;
    bool ok = false;
    // toLongLong takes the sign and refuses what does not fit 64 bits.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

bool isFilled(int star, const QString &text, bool isMixed)
{
    // "7" fills all five stars, "-2" none.
    return star <= shownStars(text, isMixed);
}

QString pick(int star, const QString &text, bool isMixed)
{
    // Mixed ratings count as 0, which no star equals, so a click then always writes a number.
    return star == shownStars(text, isMixed) ? QString() : QString::number(star);
}

QString starLabel(int star)
{
    return star == 1 ? QStringLiteral("1 star") : QStringLiteral("%1 stars").arg(star);
}

QString symbol(int star, const QString &text, bool isMixed)
{
    return isFilled(star, text, isMixed) ? QStringLiteral("star.fill") : QStringLiteral("star");
}

} // namespace moravel::RatingPickerRules
