/*
 * Turns a badge's tone into colour tokens and paints a chip from them. The tokens become colours
 * only in paintChip, so a Look holds no colour of a particular scheme.
 */
#include "app/look/FormatBadgeLook.h"

#include <QPainter>

namespace moravel::FormatBadgeLook {

Look look(FormatBadge::Tone tone)
{
    switch (tone) {
    case FormatBadge::Tone::plain:
        // Plain leaves the switch for the outlined look returned at the end.
        break;
    case FormatBadge::Tone::lossless:
        return {true, ThemeColour::okSoft, ThemeColour::ok};
    case FormatBadge::Tone::low:
        return {true, ThemeColour::dangerSoft, ThemeColour::danger};
    case FormatBadge::Tone::cutShort:
        return {false, ThemeColour::danger, ThemeColour::danger};
    }
    return {false, ThemeColour::line, ThemeColour::inkMuted};
}

void paintChip(QPainter &painter, const QRectF &chip, const Look &look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::colour(look.chip));
        painter.drawRoundedRect(chip, cornerRadius, cornerRadius);
    } else {
        painter.setPen(QPen(Theme::colour(look.chip), 1));
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on its path: a left edge at 10 moves to 10.5, and the line covers
        // 10 to 11, inside the chip.
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
}

} // namespace moravel::FormatBadgeLook
