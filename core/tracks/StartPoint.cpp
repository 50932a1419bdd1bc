/*
 * Turns a percentage into a start time in seconds and a label for it.
 */
#include "core/tracks/StartPoint.h"

#include <cmath>

namespace moravel {

StartPoint::StartPoint(int percent)
    : percent(percent >= 0 && percent <= 90 ? percent : beginning)
{
}

double StartPoint::startTime(double duration) const
{
    if (percent <= 0 || !std::isfinite(duration) || duration < minimumDuration)
        return 0;
    // At 25 percent, a track of 200 seconds starts at 50.
    return duration * percent / 100;
}

QString StartPoint::label() const
{
    if (percent == beginning)
        return QStringLiteral("The beginning");
    return QString::number(percent) + QStringLiteral(" %");
}

} // namespace moravel
