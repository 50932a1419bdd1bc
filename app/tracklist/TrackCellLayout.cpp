/*
 * Computes where the parts of a track list cell or row sit, as pure functions of sizes with no
 * shared state. cellRect and rowShape stay in the coordinates of the rectangle they are given;
 * boxes such as textRect or iconRect are relative to the cell's top left corner, so the painter
 * must translate them.
 */
#include "app/tracklist/TrackCellLayout.h"

#include <algorithm>
#include <cmath>

namespace moravel::TrackCellLayout {

QRectF cellRect(const QRectF &columnRect)
{
    const double half = intercellSpacing / 2;
    return QRectF(columnRect.x() + half, columnRect.y(), std::max(columnRect.width() - intercellSpacing, 0.0),
                  columnRect.height());
}

QRectF textRect(QSizeF size, double lineHeight)
{
    return QRectF(2, (size.height() - lineHeight) / 2, std::max(size.width() - 4, 0.0), lineHeight);
}

QRectF chipRect(QSizeF size, double lineHeight, double chipWidth)
{
    const double h = std::max(lineHeight + 2, 16.0);
    const double w = std::min(std::max(size.width() - 4, 0.0), chipWidth);
    return QRectF(size.width() - 2 - chipWidth, (size.height() - h) / 2, w, h);
}

QRectF chipHitRect(QSizeF size, double lineHeight, double chipWidth)
{
    return chipRect(size, lineHeight, chipWidth).adjusted(-2, -2, 2, 2);
}

QRectF keyAnchorRect(QSizeF size, double lineHeight, double chipWidth)
{
    // Placed from the width left after shrinking: a chip of 40 in a cell 30 wide shows 26, so the
    // anchor spans 2 to 28.
    const QRectF chip = chipRect(size, lineHeight, chipWidth);
    return QRectF(size.width() - 2 - chip.width(), chip.y(), chip.width(), chip.height());
}

QRectF iconRect(QSizeF size, QSizeF iconSize)
{
    const double m = size.height() / 2;
    return QRectF(size.width() - iconSize.width(), m - iconSize.height() / 2, iconSize.width(), iconSize.height());
}

QRectF spinnerRect(QSizeF size)
{
    return QRectF(size.width() - 10, size.height() / 2 - 5, 10, 10);
}

QRectF starsRect(QSizeF size)
{
    return QRectF(2, size.height() / 2 - 5, std::max(size.width() - 2, 0.0), 10);
}

QRectF starRect(int i, QSizeF imageSize)
{
    return QRectF((10 - imageSize.width()) / 2 + 12.0 * i, (10 - imageSize.height()) / 2, imageSize.width(),
                  imageSize.height());
}

std::optional<int> starAt(double x)
{
    // Five boxes of 10 at steps of 12 end at 4 × 12 + 10 = 58. A gap counts for the star on its
    // left: 11 gives 1, 12 gives 2. The negated test also turns NaN away before the cast to int.
    if (!(x >= 0 && x < 58))
        return std::nullopt;
    return std::min(int(std::floor(x / 12)) + 1, 5);
}

std::optional<int> starAtColumnX(double x)
{
    return starAt(x - intercellSpacing / 2 - 2);
}

QRectF badgeFrame(QSizeF size, double textWidth)
{
    return QRectF(0, size.height() / 2 - 8, std::min(size.width(), std::ceil(textWidth) + 10), 16);
}

QRectF badgeChip(double height, double textWidth)
{
    return QRectF(0, (height - 16) / 2, std::ceil(textWidth) + 10, 16).adjusted(0.5, 0.5, -0.5, -0.5);
}

double albumHeaderWidth(double rowWidth, double cellX)
{
    return std::max(rowWidth - cellX - 8, 0.0);
}

QRectF rowShape(const QRectF &rowRect, std::optional<double> coverRight)
{
    QRectF shape = rowRect.adjusted(4, 0, -4, 0);
    if (coverRight)
        shape.setLeft(*coverRight);
    return shape;
}

QRectF coverSquare(double cellWidth, int slice, double rowHeight, bool small)
{
    // With a cell 128 wide and rows of 24, slice 2 of an album cover gets a side of 120 at y = 4 -
    // 48 = -44.
    const double inset = small ? 2 : 4;
    const double side = cellWidth - 2 * inset;
    if (!(side > 0))
        return {};
    return QRectF(inset, inset - slice * rowHeight, side, side);
}

int placeholderSlice(double cellWidth, double rowHeight)
{
    if (!(rowHeight > 0))
        return 0;
    // The 8 is twice the album cover's inset. A cell 128 wide with rows of 24 gives 60 / 24 = 2.5,
    // so row 2.
    const double side = std::max(cellWidth - 8, 0.0);
    return int(std::floor(side / 2 / rowHeight));
}

} // namespace moravel::TrackCellLayout
