/*
 * Turns ratings stored as bytes or text into whole stars, and stars back into those forms. Reading
 * parses a number first, then picks a scale by the frame's owner or by the number's size. Nothing
 * here keeps state, so the functions may be called in any order.
 */
#include "core/tags/TrackRating.h"

#include "core/base/Text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace moravel::TrackRating {

namespace {

// A positive value too small for one star still gives one: 20 on the 51-per-star scale is 0.39,
// rounds to 0 and is lifted to 1.
int clampedStars(double stars)
{
    // std::round rounds halves away from zero.
    return std::clamp(int(std::round(stars)), range.lowerBound, range.upperBound);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QString> text(std::optional<int> stars)
{
    if (!stars || !range.contains(*stars))
        return std::nullopt;
    return QString::number(*stars);
}

int popmValue(int stars)
{
    // Each byte above 0 reads back through stars() as the same count for owners other than
    // djOwner: 64 is below 96, so 2, and 196 is below 224, so 4.
    static constexpr int bytes[] = {0, 1, 64, 128, 196, 255};
    return bytes[std::clamp(stars, 0, 5)];
}

std::optional<QString> percentText(int stars)
{
    if (stars < range.lowerBound)
        return std::nullopt;
    return QString::number(std::min(stars, range.upperBound) * 20);
}

std::optional<int> stars(const QString &owner, qint64 value)
{
    if (value <= 0)
        return std::nullopt;
    if (owner == djOwner)
        return clampedStars(double(value) / 51.0);
    if (value < 32)
        return 1;
    if (value < 96)
        return 2;
    if (value < 160)
        return 3;
    if (value < 224)
        return 4;
    return 5;
}

std::optional<int> fromPopmList(const QString &listing)
{
    struct Entry {
        QString owner;
        qint64 value;
    };
    std::vector<Entry> entries;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= listing.size(); ++i) {
        // The index runs one past the end, so a last line without a line break is handled too.
        if (i < listing.size() && !isLineBreak(listing[i]))
            continue;
        const QString line = listing.mid(start, i - start);
        start = i + 1;
        if (line.isEmpty())
            continue;
        const QStringList columns = line.split(u'\t', Qt::KeepEmptyParts);
        if (columns.size() != 2 || columns[1].isEmpty())
            continue;
        if (const auto value = Text::plainNumber<qint64>(columns[1]))
            entries.push_back({columns[0], *value});
    }
    // A value of 0 here gives none and ends the search, even when another owner's frame holds 255.
    for (const Entry &entry : entries)
        if (entry.owner == popmOwner)
            return stars(entry.owner, entry.value);
    for (const Entry &entry : entries)
        if (entry.value > 0)
            return stars(entry.owner, entry.value);
    return std::nullopt;
}

std::optional<int> fromText(const QString &text)
{
    QString cleaned = trimmedSpacesAndTabs(text);
    cleaned.replace(u',', u'.');
    const std::optional<double> number = Text::plainNumber<double>(cleaned);
    // The negated comparisons also turn away NaN, for which every comparison is false.
    if (!number || !(*number > 0) || !(*number <= 100))
        return std::nullopt;
    // Both 0.8 and 80 become 4, while 1 stays one star and is not read as a full fraction.
    double scaled = *number;
    if (scaled < 1)
        scaled *= 5;
    else if (scaled > 5)
        scaled /= 20;
    return clampedStars(scaled);
}

int starCount(const QString &text)
{
    const std::optional<qint64> value = Text::plainNumber<qint64>(trimmedSpacesAndTabs(text));
    return int(std::clamp<qint64>(value.value_or(0), 0, range.upperBound));
}

} // namespace moravel::TrackRating
