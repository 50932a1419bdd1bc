#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace moravel {

// The window's geometry in its two modes, as plain functions: the compact player's frame and
// the frame a window gets back. Rectangles are in Qt's screen coordinates (y grows downwards).
namespace WindowModeRules {

// Sizes in points.
inline constexpr int compactWidth = 560;
inline constexpr int compactRowHeight = 64;
inline constexpr int compactWaveformHeight = 48;
inline constexpr QSize fullMinimumSize{900, 560};

// The compact window's height: what lies above the content (menu bar, toolbar) and the two
// bands of the compact player.
int compactHeight(int chrome);

// The window's area when compact mode begins with the window at `window` (the area inside its
// frame) and `chrome` points above the content: 560 wide and `compactHeight` high, its top
// right corner where the window's was. The right edge is x + width.
QRect compactGeometry(const QRect &window, int chrome);

// A frame moved and, where it must be, shrunk into the screens there are now: a frame that lies
// within them is kept exactly; otherwise it goes into the screen it overlaps most (the nearest
// one when it overlaps none), no larger than that screen. No screens: the frame as it is.
QRect clampToScreens(const QRect &frame, const QList<QRect> &screens);

} // namespace WindowModeRules

} // namespace moravel
