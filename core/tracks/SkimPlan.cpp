#include "core/tracks/SkimPlan.h"

#include <cmath>

namespace moravel {

SkimPlan::SkimPlan(double duration, double length)
    : length(length)
{
    if (!std::isfinite(duration) || duration < 8 * length)
        return;
    for (double fraction : fractions)
        starts.push_back(duration * fraction);
}

SkimPlan::Step SkimPlan::step(double position, double excerptStart) const
{
    // Written so that a position or start that is not a number keeps playing.
    if (!(position >= excerptStart + length))
        return Step::keepPlaying();
    if (starts.empty())
        return Step::keepPlaying();
    for (double start : starts) {
        if (start > position)
            return Step::jump(start);
    }
    return Step::nextTrack();
}

} // namespace moravel
