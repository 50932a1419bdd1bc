#include "core/display/ListSummary.h"

#include "core/base/FiniteNumber.h"
#include "core/tracks/TrackFormat.h"
#include "core/tracks/TrackParts.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace moravel::ListSummary {

namespace {

// A length of more than some thirty million years sums to nothing that means anything.
constexpr double longestSummed = 1e15;

// The sums are whole numbers, so parts of a long list summed apart add up to exactly the sums
// of the whole.
template<typename List>
Totals totalsOf(const List &tracks)
{
    const size_t parts = TrackParts::partsFor(tracks.size());
    std::vector<Totals> sums(parts);
    TrackParts::run(tracks.size(), parts, [&](size_t part, size_t begin, size_t end) {
        Totals &sum = sums[part];
        for (size_t i = begin; i < end; ++i)
            sum.add(tracks[i]);
    });
    Totals totals;
    for (const Totals &sum : sums) {
        totals.count += sum.count;
        totals.bytes += sum.bytes;
        totals.microseconds += sum.microseconds;
        totals.endless += sum.endless;
    }
    return totals;
}

// A track's part of the sums: its size, and its length in whole microseconds (none for a
// length that means nothing; `endless` for one too long to sum).
struct Part {
    qint64 bytes = 0;
    qint64 microseconds = 0;
    bool endless = false;
};

Part partOf(const Track &track)
{
    Part part;
    part.bytes = track.size.value_or(0);
    if (const auto d = finiteValue(track.duration)) {
        if (std::fabs(*d) < longestSummed)
            part.microseconds = std::llround(*d * 1e6);
        else
            part.endless = true;
    }
    return part;
}

// Adds a track's part to the sums (`sign` 1) or takes it out (-1).
void takeInto(Totals &totals, const Track &track, int sign)
{
    const Part part = partOf(track);
    totals.count += std::size_t(sign);
    totals.bytes += sign * part.bytes;
    totals.microseconds += sign * part.microseconds;
    totals.endless += std::size_t(part.endless ? sign : 0);
}

} // namespace

void Totals::add(const Track &track)
{
    takeInto(*this, track, 1);
}

void Totals::remove(const Track &track)
{
    takeInto(*this, track, -1);
}

Totals totals(const TrackRows &rows)
{
    return totalsOf(rows);
}

QString text(const Totals &totals)
{
    QStringList parts;
    parts << QString::number(totals.count) + (totals.count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
    // A size beyond what a number holds shows as the most it holds.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const qint64 bytes = totals.bytes > most ? most : totals.bytes < -most ? -most : qint64(totals.bytes);
    if (bytes > 0)
        parts << TrackFormat::size(bytes);
    const double seconds = double(totals.microseconds) / 1e6;
    if (totals.endless == 0 && isPositiveFinite(seconds))
        parts << durationText(seconds);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString text(const std::vector<Track> &tracks)
{
    return text(totalsOf(tracks));
}

QString text(const TrackRows &rows)
{
    return text(totalsOf(rows));
}

QString durationText(double seconds)
{
    const double minutes = std::isfinite(seconds) ? std::trunc(seconds / 60) : 0;
    if (minutes == 0)
        return QStringLiteral("under a minute");
    if (std::fabs(minutes) < 60)
        return QString::asprintf("%.0f min", minutes);
    const double hours = std::trunc(minutes / 60);
    return QString::asprintf("%.0f h %.0f min", hours, std::fmod(minutes, 60));
}

} // namespace moravel::ListSummary
