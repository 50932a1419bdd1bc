/*
 * Colours a label through its palette: construction, setColour() and a new application palette all
 * end in applyColour(), which asks the theme afresh for the colour.
 */
#include "app/look/ThemedLabel.h"

#include <QEvent>
#include <QPalette>

namespace moravel {

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ThemeColour colour, QWidget *parent)
    : QLabel(parent)
    , m_colour(colour)
{
    // Set ahead of the text, so markup in it is never detected as rich text.
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColour();
}

void ThemedLabel::setColour(ThemeColour colour)
{
    m_colour = colour;
    applyColour();
}

void ThemedLabel::changeEvent(QEvent *event)
{
    // The scheme gives the application a new palette; the label's own colour goes with it.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColour();
    QLabel::changeEvent(event);
}

void ThemedLabel::applyColour()
{
    const QColor &colour = Theme::colour(m_colour);
    QPalette p = palette();
    // A match in one role alone still sets both.
    if (p.color(QPalette::WindowText) == colour && p.color(QPalette::Text) == colour)
        return;
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

} // namespace moravel
