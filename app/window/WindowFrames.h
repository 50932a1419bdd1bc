#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace moravel {

// Where windows go, as plain functions: the main window's frame kept from one run to the next,
// and the other windows centred over it. Rectangles are in Qt's screen coordinates.
namespace WindowFrames {

// The setting the main window's frame is kept under.
inline const QString settingKey = QStringLiteral("mainWindowFrame");

// The main window as it was closed: the top left corner of its frame, the size of its area
// inside the frame (both of the window as it is when not maximised), and whether it was
// maximised.
struct Frame {
    QPoint position;
    QSize size;
    bool isMaximized = false;

    friend bool operator==(const Frame &, const Frame &) = default;
};

// {"x":…,"y":…,"width":…,"height":…,"maximized":…} as compact JSON text.
QByteArray encoded(const Frame &frame);
// None for text that is not that, or a size without area.
std::optional<Frame> decoded(const QByteArray &text);

// Where a kept frame goes now: brought onto the screens there are now (moved and, where it must
// be, shrunk into the one it overlaps most), no smaller than `minimum` where a screen has room.
QRect restored(const Frame &frame, const QList<QRect> &screens, QSize minimum);

// A window of `size` centred over `over` (the main window's frame), brought onto the screens.
QRect centred(const QRect &over, QSize size, const QList<QRect> &screens);

} // namespace WindowFrames

} // namespace moravel
