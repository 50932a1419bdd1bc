#pragma once

#include <optional>

namespace moravel {

// Adds up how long the playing track has been listened to going forward. It is fed playback
// positions, not clock time: a jump, a step back or standing still adds nothing, so skipping
// through a track does not count as hearing it.
//
// The session makes a new meter when a track starts, interrupts it after every seek or jump
// and when playback resumes, and advances it on each position tick with a largest step of
// one second.
struct ListenMeter {
    // Listening a track needs before it counts as heard.
    static constexpr double heardAfter = 8.0;

    double seconds = 0.0;
    // The position seen at the previous tick; none at the start and after an interruption.
    std::optional<double> last;

    // Counts the step from the previous position to `position` when it goes forward by at
    // most `largestStep` seconds; the next step counts from `position` in any case.
    void advance(double position, double largestStep)
    {
        if (last && position > *last && position - *last <= largestStep)
            seconds += position - *last;
        last = position;
    }

    // The next tick only sets the position; what was counted stays.
    void interrupt() { last.reset(); }

    bool isHeard() const { return seconds >= heardAfter; }

    friend bool operator==(const ListenMeter &, const ListenMeter &) = default;
};

} // namespace moravel
