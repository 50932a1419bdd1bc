/*
 * Draws one-point separators, fixed in thickness and expanding along their length. The colour is
 * asked for at each paint and not stored, so a change of scheme needs only a repaint.
 */
#include "app/look/Hairline.h"

#include "app/look/Theme.h"

#include <QPainter>

namespace moravel {

Hairline::Hairline(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::line());
}

VerticalHairline::VerticalHairline(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalHairline::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::line());
}

} // namespace moravel
