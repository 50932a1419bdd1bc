#pragma once

#include <QString>

namespace moravel {

// How far into a long track playback begins (setting "startPoint", a whole percentage).
struct StartPoint {
    // The start points the settings offer, in this order.
    static constexpr int choices[] = {0, 10, 20, 25, 33, 50};
    static constexpr int beginning = 0;
    // Shorter tracks always start at the beginning.
    static constexpr double minimumDuration = 60;

    int percent = beginning; // 0 to 90

    StartPoint() = default;
    // Keeps 0 to 90; anything else means the beginning.
    explicit StartPoint(int percent);

    // Seconds into a track of this duration.
    double startTime(double duration) const;
    // "The beginning", else the percentage as "25 %".
    QString label() const;

    friend bool operator==(const StartPoint &, const StartPoint &) = default;
};

} // namespace moravel
