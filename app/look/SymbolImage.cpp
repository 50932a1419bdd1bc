/*
 * Paints one symbol, over a tile when one is set, and keeps its colours as `ThemeColour` tokens
 * looked up at each paint, so a repaint after a scheme change shows the new ones.
 */
#include "app/look/SymbolImage.h"

#include "app/look/ControlPainting.h"
#include "app/look/Symbols.h"

#include <QPainter>

#include <cmath>

namespace moravel {

SymbolImage::SymbolImage(const QString &symbol, qreal pointSize, ThemeColour colour, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_pointSize(pointSize)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass to the widget beneath, so a symbol laid over a clickable parent doesn't
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolImage::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolImage::setColour(ThemeColour colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void SymbolImage::setTile(int side, qreal cornerRadius, ThemeColour fill)
{
    m_tileSide = side;
    m_tileRadius = cornerRadius;
    m_tileFill = fill;
    // The tile's side replaces the symbol's in `sizeHint`, so layouts must ask again; a new symbol
    // or colour leaves the size alone.
    updateGeometry();
    update();
}

QSize SymbolImage::sizeHint() const
{
    // A side of 0 means no tile; a 13-point symbol then asks for 19.5 rounded up to 20.
    const int side = m_tileSide > 0 ? m_tileSide : int(std::ceil(Symbols::extent(m_pointSize)));
    return {side, side};
}

void SymbolImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_tileSide > 0)
        ControlPainting::backdrop(painter, QRectF(rect()), m_tileRadius, Theme::colour(m_tileFill));
    Symbols::paint(painter, QRectF(rect()), m_symbol, m_pointSize, Theme::colour(m_colour));
}

} // namespace moravel
