#include "core/display/ListSummary.h"

#include "core/base/FiniteNumber.h"
#include "core/tracks/TrackFormat.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace moravel::ListSummary {

namespace {

template<typename List>
QString summary(const List &tracks)
{
    QStringList parts;
    parts << QString::number(tracks.size()) + (tracks.size() == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));

    qint64 bytes = 0;
    double seconds = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track &t = tracks[i];
        if (t.size && __builtin_add_overflow(bytes, *t.size, &bytes))
            bytes = *t.size > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        if (const auto d = finiteValue(t.duration))
            seconds += *d;
    }
    if (bytes > 0)
        parts << TrackFormat::size(bytes);
    if (isPositiveFinite(seconds))
        parts << durationText(seconds);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace

QString text(const std::vector<Track> &tracks)
{
    return summary(tracks);
}

QString text(const TrackRows &rows)
{
    return summary(rows);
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
