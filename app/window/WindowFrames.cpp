/*
 * Converts a window frame to JSON text and back, and works out rectangles that fit the present
 * screens. Text read back passes through `decoded`, which rejects unusable numbers, before
 * `restored` can place the frame. Both placing functions settle the size first and leave the final
 * fit to `clampToScreens`; nothing is kept between calls.
 */
#include "app/window/WindowFrames.h"

#include "app/compact/WindowModeRules.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace moravel::WindowFrames {

namespace {

// A whole number of the object's, or none.
std::optional<int> wholeNumber(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    // A missing name gives an undefined value, which fails here just as a string does.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Fractions such as 12.5 are refused, not rounded, and the limit keeps the cast to int in
    // range.
    if (number != std::trunc(number) || std::abs(number) > 1e7)
        return std::nullopt;
    return int(number);
}

} // namespace

QByteArray encoded(const Frame &frame)
{
    const QJsonObject object{{QStringLiteral("x"), frame.position.x()},
                             {QStringLiteral("y"), frame.position.y()},
                             {QStringLiteral("width"), frame.size.width()},
                             {QStringLiteral("height"), frame.size.height()},
                             {QStringLiteral("maximized"), frame.isMaximized}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Frame> decoded(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<int> x = wholeNumber(object, QStringLiteral("x"));
    const std::optional<int> y = wholeNumber(object, QStringLiteral("y"));
    const std::optional<int> width = wholeNumber(object, QStringLiteral("width"));
    const std::optional<int> height = wholeNumber(object, QStringLiteral("height"));
    // Negative positions pass, since a screen may lie left of or above the primary one.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // A missing or non-boolean "maximized" reads as false and does not reject the frame.
    return Frame{{*x, *y}, {*width, *height}, object.value(QStringLiteral("maximized")).toBool()};
}

QRect restored(const Frame &frame, const QList<QRect> &screens, QSize minimum)
{
    QRect rect(frame.position, frame.size);
    // A size below the minimum (a hand-edited file) grows first, so that it still fits after.
    rect.setSize(rect.size().expandedTo(minimum));
    return WindowModeRules::clampToScreens(rect, screens);
}

QRect centred(const QRect &over, QSize size, const QList<QRect> &screens)
{
    QRect rect(QPoint(), size);
    // Moves without resizing: 400×300 over 1000×800 at (0, 0) lands at (300, 250).
    rect.moveCenter(over.center());
    return WindowModeRules::clampToScreens(rect, screens);
}

} // namespace moravel::WindowFrames
