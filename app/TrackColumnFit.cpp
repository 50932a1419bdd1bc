/*
 * Works out how wide a table column must be for its header and its widest cell. fittedWidth()
 * measures every given track through contentWidth(), takes the larger of that and the header's
 * title, and passes the rounded result to clampedColumnWidth(). Cover columns get no fitted width.
 */
#include "app/TrackColumnFit.h"

#include "app/TrackCellLayout.h"
#include "app/TrackCells.h"
#include "app/TrackColumnLayout.h"
#include "core/display/FormatBadge.h"
#include "core/tracks/TrackFormat.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace moravel::TrackColumnFit {

namespace {

// The title's room beside its text: the header's insets and the sort arrow.
constexpr double titleRoom = 8 + 12;
constexpr double slack = 4;

} // namespace

ListFont headerFont()
{
    return {ListFont::Face::system, 11, QFont::DemiBold};
}

double contentWidth(TrackColumn column, const Track &track, bool playing, const ListFonts &fonts,
                    const TextMetrics &metrics, const KeyChipWidths &chipWidths)
{
    const ListFont base = fonts.forColumn(column, playing);
    switch (column) {
    case TrackColumn::cover:
    case TrackColumn::rowCover:
        return 0;
    case TrackColumn::index:
        return std::max(metrics.width(TrackCells::text(column, track), base), 12.0);
    case TrackColumn::title: {
        const TrackFormat::TitleParts parts = TrackFormat::titleParts(track.displayTitle().trimmed());
        // The space is measured with the main title so that the version part keeps its gap. The
        // version is measured at normal weight even in a playing row, where the base font is
        // heavier.
        double width = metrics.width(QString(parts.mainTitle + QLatin1Char(' ')), base);
        if (parts.version)
            width += metrics.width(*parts.version, base.weighted(QFont::Normal));
        return width;
    }
    case TrackColumn::key:
        if (track.camelotKey())
            return chipWidths.width(base);
        // A track without a key falls through to the plain text measurement at the end.
        break;
    case TrackColumn::format:
        // The notice replaces the badge, so it is measured in its own font and without the badge's
        // extra 11 points.
        if (track.isUnplayable)
            return metrics.width(u"Can't play", fonts.cantPlay());
        return TrackCells::badgeTextWidth(metrics, FormatBadge(track).text, fonts.badge()) + 10 + 1;
    case TrackColumn::rating:
        return TrackCellLayout::starsWidth;
    default:
        break;
    }
    return metrics.width(TrackCells::text(column, track), base);
}

std::optional<int> fittedWidth(TrackColumn column, std::span<const Track> tracks, const std::optional<QUrl> &playingID,
                               const ListFonts &fonts, const TextMetrics &metrics)
{
    if (TrackColumns::isCover(column))
        return std::nullopt;
    // Shared by the whole pass, so the key chip is measured once per font size and not once per
    // track.
    const KeyChipWidths chipWidths(metrics);
    double widest = 0;
    for (const Track &track : tracks) {
        const bool playing = playingID && track.url == *playingID;
        widest = std::max(widest, contentWidth(column, track, playing, fonts, metrics, chipWidths));
    }
    const double title = metrics.width(TrackColumns::title(column), headerFont()) + titleRoom;
    // A column's width here holds the space between it and its neighbours as well.
    const double content = tracks.empty() ? 0 : widest + TrackCellLayout::intercellSpacing;
    // With no tracks the header decides: a 52.3 title plus 20 of room and 4 of slack is 76.3,
    // rounded up to 77 before clamping.
    return clampedColumnWidth(column, std::ceil(std::max(title, content) + slack));
}

} // namespace moravel::TrackColumnFit
