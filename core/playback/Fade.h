#pragma once

#include "core/base/Clock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace moravel {

// Fade durations, the equal-power fade curve, and the stepped tasks that run fades and ramps
// on the main thread against a monotonic clock.
namespace Fade {

// The fade-out of the old node on load and seek; the fade-in of a node that starts after
// the first frame of the file.
inline constexpr double quick = 0.04;
// The fade-out on pause, on play/pause and before an output-device switch.
inline constexpr double pause = 0.1;
// The length of a level ramp.
inline constexpr double ramp = 0.3;
// How often a fade and a level ramp take a step.
inline constexpr double fadeStep = 0.003;
inline constexpr double rampStep = 0.01;

// The gain at fraction `t` (clamped to 0…1) of a fade from `from` to `to`: sin for a rise,
// 1 − cos for a fall, so a fade-in follows sin and a fade-out v·cos (equal power).
float gain(double t, float from, float to);

// A running fade or ramp: cancelling it stops it before its next step, and it then does
// nothing more.
using TaskHandle = TimerHandle;

// Starts a task on `context`'s thread: from the next turn of the event loop on, it calls
// `step` with the seconds elapsed since that first step, then waits `interval` and repeats,
// until `step` returns true; then it calls `done`. A late step catches up on the clock
// instead of stretching the task. Nothing runs once the task is cancelled or `context` is
// gone.
TaskHandle repeat(Clock &clock, QObject *context, double interval, std::function<bool(double elapsed)> step,
                  std::function<void()> done = {});

// Steps a volume along the fade curve from `from` to `to` over `duration` seconds, every
// `fadeStep`; `done` follows the last step.
TaskHandle run(Clock &clock, QObject *context, std::function<void(float)> setVolume, float from, float to,
               double duration, std::function<void()> done = {});

} // namespace Fade
} // namespace moravel
