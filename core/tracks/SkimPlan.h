#pragma once

#include <vector>

namespace moravel {

// Where skim mode plays: a few seconds from four places spread over a track, then the next
// track. The session builds a plan when a track starts in skim mode and asks it what to do as
// the position advances.
struct SkimPlan {
    // The excerpts start at these fractions of the duration.
    static constexpr double fractions[] = {0.2, 0.4, 0.6, 0.8};
    // The excerpt lengths the settings offer, in seconds.
    static constexpr double lengthChoices[] = {5, 8, 12};
    // Used when the stored length is not greater than 0.
    static constexpr double defaultLength = 8;

    // What to do at a position.
    struct Step {
        enum class Kind { jump, keepPlaying, nextTrack };
        Kind kind = Kind::keepPlaying;
        double to = 0; // seconds, for `jump` only

        static Step jump(double to) { return {Kind::jump, to}; }
        static Step keepPlaying() { return {Kind::keepPlaying, 0}; }
        static Step nextTrack() { return {Kind::nextTrack, 0}; }

        friend bool operator==(const Step &, const Step &) = default;
    };

    std::vector<double> starts; // in playing order; empty for a track too short to skim
    double length = defaultLength;

    SkimPlan() = default;
    // Four starts when the duration is finite and at least eight excerpts long, else none.
    SkimPlan(double duration, double length);

    // At position `position` of an excerpt that started at `excerptStart` (both seconds): keep
    // playing until the excerpt has played `length` seconds, then jump to the next start after
    // the position, or go to the next track after the last one.
    Step step(double position, double excerptStart) const;

    friend bool operator==(const SkimPlan &, const SkimPlan &) = default;
};

} // namespace moravel
