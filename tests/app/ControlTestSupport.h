#pragma once

#include "app/look/Theme.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace moravel::test {

// Puts the pointer over a widget, as far as the widget can tell.
inline void hoverOver(QWidget &widget)
{
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent enter(inside, inside, widget.mapToGlobal(inside));
    QApplication::sendEvent(&widget, &enter);
}

// The background `drawn` lays widgets on.
inline QColor windowBackground()
{
    return Theme::colour(ThemeColour::surface, ColourScheme::light);
}

// What the widget draws in the light scheme, over `windowBackground`, at one scale.
inline QImage drawn(QWidget &widget)
{
    Theme::applyScheme(ColourScheme::light);
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(windowBackground());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `over` painted on `under` (both without transparency in the result).
inline QColor composed(const QColor &over, const QColor &under, qreal opacity = 1.0)
{
    const qreal a = over.alphaF() * opacity;
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)), float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

inline ::testing::AssertionResult closeColours(const QColor &actual, const QColor &expected, int tolerance = 2)
{
    if (qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// How opaque a widget is drawn: its opacity effect's, or whole without one.
inline qreal opacityOf(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace moravel::test
