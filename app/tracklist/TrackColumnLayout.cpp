/*
 * Writes the column layout as compact JSON and reads it back, filling gaps from the standard
 * layout. decoded takes over the stored entries first and then inserts the missing columns, so a
 * layout it returns holds each column once. Widths are brought within their limits on reading, not
 * on writing. keepRowCoverNearFront is a separate step that decoded does not take.
 */
#include "app/tracklist/TrackColumnLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>

namespace moravel {

int clampedColumnWidth(TrackColumn column, double width)
{
    const TrackColumns::Definition &def = TrackColumns::definition(column);
    // NaN and infinity cannot be turned into a sensible int, so they give the column's first
    // width. For artist, 39.7 rounds to 40 and 10 is raised to 40.
    if (!std::isfinite(width))
        return def.width;
    return int(std::clamp(std::round(width), double(def.minimumWidth), double(def.maximumWidth)));
}

TrackColumnLayout TrackColumnLayout::standard()
{
    TrackColumnLayout layout;
    for (const TrackColumn column : TrackColumns::allCases()) {
        const TrackColumns::Definition &def = TrackColumns::definition(column);
        // Each column lands at the index of its enum value, and decoded looks up its fallbacks
        // that way.
        layout.columns.push_back({column, def.width, def.hiddenWhenNew});
    }
    return layout;
}

QByteArray TrackColumnLayout::encoded() const
{
    QJsonArray list;
    for (const Column &c : columns)
        list.append(QJsonObject{{QStringLiteral("id"), TrackColumns::rawValue(c.column)},
                                {QStringLiteral("width"), c.width},
                                {QStringLiteral("hidden"), c.hidden}});
    return QJsonDocument(QJsonObject{{QStringLiteral("columns"), list}}).toJson(QJsonDocument::Compact);
}

std::optional<TrackColumnLayout> TrackColumnLayout::decoded(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QStringLiteral("columns"));
    // An empty array passes this test and ends up as the standard layout.
    if (!list.isArray())
        return std::nullopt;

    const TrackColumnLayout standardLayout = standard();
    std::array<bool, TrackColumns::count> seen{};
    TrackColumnLayout layout;
    for (const QJsonValue &item : list.toArray()) {
        // An item that is no object becomes an empty one, whose missing id matches no column.
        const QJsonObject object = item.toObject();
        const auto column = TrackColumns::fromRawValue(object.value(QStringLiteral("id")).toString());
        // Of two entries for one column the first wins.
        if (!column || seen[size_t(*column)])
            continue;
        seen[size_t(*column)] = true;
        const Column &fallback = standardLayout.columns[size_t(*column)];
        const QJsonValue width = object.value(QStringLiteral("width"));
        const QJsonValue hidden = object.value(QStringLiteral("hidden"));
        // Width and hidden fall back separately, so a bad width does not lose the hidden state.
        layout.columns.push_back({*column, width.isDouble() ? clampedColumnWidth(*column, width.toDouble()) : fallback.width,
                                  hidden.isBool() ? hidden.toBool() : fallback.hidden});
    }
    // Columns the stored layout lacks take their standard place, as far as the list reaches.
    for (const TrackColumn column : TrackColumns::allCases()) {
        if (seen[size_t(column)])
            continue;
        // Going up in enum order lets earlier insertions count. A stored title, artist becomes
        // cover, index, title, artist before time goes in at 4.
        const size_t at = std::min(size_t(column), layout.columns.size());
        layout.columns.insert(layout.columns.begin() + std::ptrdiff_t(at), standardLayout.columns[size_t(column)]);
    }
    return layout;
}

void TrackColumnLayout::keepRowCoverNearFront()
{
    const int at = position(TrackColumn::rowCover);
    if (at < 2)
        return;
    // Copied first, because the erase destroys or overwrites this element. A B C R becomes A R B
    // C.
    const Column rowCover = columns[size_t(at)];
    columns.erase(columns.begin() + at);
    columns.insert(columns.begin() + 1, rowCover);
}

int TrackColumnLayout::position(TrackColumn column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column == column)
            return int(i);
    return -1;
}

} // namespace moravel
