/*
 * Finds how wide a column must be for its title and its widest cell. fittedWidth passes over the
 * rows with upper bounds first and then measures exactly only those rows that can still win; two
 * wrappers around the caller's metrics let contentWidth serve both passes unchanged.
 * standardFormatWidth sends made-up tracks down the same path. Remembered widths last for one
 * fittedWidth call.
 */
#include "app/tracklist/TrackColumnFit.h"

#include "app/tracklist/TrackCellLayout.h"
#include "app/tracklist/TrackCells.h"
#include "app/tracklist/TrackColumnLayout.h"
#include "core/display/FormatBadge.h"
#include "core/tracks/AudioFormats.h"
#include "core/tracks/TrackFormat.h"

#include <QFont>
#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>

namespace moravel::TrackColumnFit {

namespace {

// The title's room beside its text: the header's insets and the sort arrow.
constexpr double titleRoom = 8 + 12;
// Added after the larger of title and content is chosen, so either one gets it.
constexpr double slack = 4;

// Measures with the bounds of another measure.
class BoundMetrics final : public TextMetrics {
public:
    // Keeps a reference, so the wrapped metrics must outlive this object.
    explicit BoundMetrics(const TextMetrics &metrics) : m_metrics(metrics) {}
    // The early stop in fittedWidth relies on this being no smaller than the exact width.
    double width(QStringView text, const ListFont &font) const override { return m_metrics.widthBound(text, font); }
    double lineHeight(const ListFont &font) const override { return m_metrics.lineHeight(font); }

private:
    const TextMetrics &m_metrics;
};

// Measures each text once: a list holds many cells of the same text (genres, formats, years).
class RememberingMetrics final : public TextMetrics {
public:
    explicit RememberingMetrics(const TextMetrics &metrics) : m_metrics(metrics) {}
    double width(QStringView text, const ListFont &font) const override
    {
        const QString key = text.toString();
        // The font is part of the key, because the playing row may show the same text in another
        // weight.
        auto found = m_widths.constFind(qMakePair(key, font));
        if (found == m_widths.cend())
            found = m_widths.insert(qMakePair(key, font), m_metrics.width(text, font));
        return *found;
    }
    double lineHeight(const ListFont &font) const override { return m_metrics.lineHeight(font); }

private:
    const TextMetrics &m_metrics;
    // Filled from the const width method, so one object must not be used by several threads at
    // once.
    mutable QHash<QPair<QString, ListFont>, double> m_widths;
};

} // namespace

ListFont headerFont()
{
    return {ListFont::Face::system, 11, QFont::DemiBold};
}

double contentWidth(TrackColumn column, const Track &track, bool playing, const ListFonts &fonts,
                    const TextMetrics &metrics, const KeyChipWidths &chipWidths)
{
    // The playing flag acts through this font alone; covers, stars and both format cases do not
    // depend on it.
    const ListFont base = fonts.forColumn(column, playing);
    switch (column) {
    case TrackColumn::cover:
    case TrackColumn::rowCover:
        return 0;
    case TrackColumn::index:
        return std::max(metrics.width(TrackCells::text(column, track), base), 12.0);
    case TrackColumn::title: {
        const TrackFormat::TitleParts parts = TrackFormat::titleParts(track.displayTitle().trimmed());
        // Main title and version are measured apart because their weights differ. The joining
        // space is counted even when no version follows.
        double width = metrics.width(QString(parts.mainTitle + QLatin1Char(' ')), base);
        if (parts.version)
            width += metrics.width(*parts.version, base.weighted(QFont::Normal));
        return width;
    }
    case TrackColumn::key:
        // A track without a Camelot key leaves the switch and is measured as plain text below.
        if (track.camelotKey())
            return chipWidths.width(base);
        break;
    case TrackColumn::format:
        // Tested before the badge, since the message takes the badge's place in the cell.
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

std::optional<int> fittedWidth(TrackColumn column, const TrackRows &tracks, const std::optional<QUrl> &playingID,
                               const ListFonts &fonts, const TextMetrics &metrics)
{
    // Cells of a cover column count as 0 wide, so going on would fit the column to its title
    // alone.
    if (TrackColumns::isCover(column))
        return std::nullopt;
    // Remembers exact widths only; the bounds below are asked of the metrics directly.
    const RememberingMetrics exact(metrics);
    const KeyChipWidths chipWidths(exact);
    // Every cell's bound first, then exact widths from the largest bound down, until no bound
    // left can beat the widest cell found: only the few widest texts are measured exactly.
    const BoundMetrics bounds(metrics);
    // Chips need a set of their own for each pass, so that they too are bounded first and measured
    // later.
    const KeyChipWidths boundChipWidths(bounds);
    const auto isPlaying = [&](const Track &track) { return playingID && track.url == *playingID; };
    // Each bound is paired with its place in tracks, which finds the track again after the sort.
    std::vector<std::pair<double, size_t>> order;
    order.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
        order.emplace_back(contentWidth(column, tracks[i], isPlaying(tracks[i]), fonts, bounds, boundChipWidths), i);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    double widest = 0;
    for (const auto &[bound, i] : order) {
        // The bounds fall, so the first one that cannot win ends the search. With bounds 120, 100
        // and 90 and exact widths 95 and 98 for the first two, the third is never measured.
        if (bound <= widest)
            break;
        widest = std::max(widest, contentWidth(column, tracks[i], isPlaying(tracks[i]), fonts, exact, chipWidths));
    }
    const double title = metrics.width(TrackColumns::title(column), headerFont()) + titleRoom;
    // A column's width here holds the space between it and its neighbours as well.
    const double content = tracks.size() == 0 ? 0 : widest + TrackCellLayout::intercellSpacing;
    // A title 40 wide and a widest cell of 70.2 give max(60, 78.2) + 4 = 82.2, so 83 before the
    // limits apply. In an empty list the title alone decides.
    return clampedColumnWidth(column, std::ceil(std::max(title, content) + slack));
}

std::vector<Track> widestFormatCells()
{
    std::vector<Track> tracks;
    // Each extension gives two tracks and the unplayable one comes last, so 10 extensions make 21
    // cells.
    for (const QString &extension : AudioFormats::extensions()) {
        Track lossless(QUrl::fromLocalFile(QStringLiteral("/format.") + extension), 0);
        lossless.isLossless = true;
        lossless.bitDepth = 32;
        lossless.sampleRate = 384000;
        tracks.push_back(lossless);
        Track lossy(lossless.url, 0);
        lossy.isLossless = false;
        lossy.bitrate = 320;
        lossy.isVariableBitrate = true;
        tracks.push_back(lossy);
    }
    Track unplayable(QUrl::fromLocalFile(QStringLiteral("/format.mp3")), 0);
    unplayable.isUnplayable = true;
    tracks.push_back(unplayable);
    return tracks;
}

int standardFormatWidth(const ListFonts &fonts, const TextMetrics &metrics)
{
    const std::vector<Track> widest = widestFormatCells();
    const TrackIndices all = allTrackIndices(widest.size());
    // No row counts as playing here. The fallback only unwraps the optional, since fittedWidth
    // gives none for cover columns alone.
    return fittedWidth(TrackColumn::format, TrackRows{widest, all}, std::nullopt, fonts, metrics)
        .value_or(TrackColumns::definition(TrackColumn::format).width);
}

} // namespace moravel::TrackColumnFit
