#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace moravel {

// The program's own symbols: small line drawings in resources/symbols/, one per symbol name the
// views use ("play.fill", "folder", "speaker.wave.2"), drawn in one colour at a point size the
// way text is. A symbol of `size` points fills a square of `Symbols::extent(size)` points, a
// little larger than the text of that size, as symbols beside text are.
//
// Main thread only (pixmaps).
namespace Symbols {

// Every symbol there is, by name, sorted.
QStringList names();
bool has(const QString &name);

// The side of the square a symbol of `pointSize` fills.
qreal extent(qreal pointSize);

// The symbol in `colour`, for a screen of `devicePixelRatio`; a null pixmap for an unknown
// name. Kept in the pixmap cache, so drawing code may ask on every paint.
QPixmap pixmap(const QString &name, qreal pointSize, const QColor &colour, qreal devicePixelRatio);

// Draws the symbol centred in `rect`; an unknown name draws nothing.
void paint(QPainter &painter, const QRectF &rect, const QString &name, qreal pointSize, const QColor &colour);

// An icon for menus and standard buttons that follows the colour scheme: `Theme::ink` (its
// muted and faint forms when inactive or disabled) and `Theme::onAccent` on a selected row.
QIcon icon(const QString &name);

} // namespace Symbols

} // namespace moravel
