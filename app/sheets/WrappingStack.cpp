/*
 * Flows items into rows with plain geometry that knows nothing of widgets, then applies the result
 * to the layout's items. `frames` does the wrapping, and both measuring and placing go through it,
 * so the height promised for a width is the one that placing uses. Hidden items are filtered out
 * before any measuring and take up no room or spacing.
 */
#include "app/sheets/WrappingStack.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel {

WrappingStack::WrappingStack(qreal spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrappingStack::~WrappingStack()
{
    // The layout owns its items, though deleting one leaves its widget alone. `takeAt` returns
    // null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

std::vector<QRectF> WrappingStack::frames(const std::vector<QSizeF> &sizes, qreal maxWidth, qreal spacing)
{
    std::vector<QRectF> result;
    result.reserve(sizes.size());
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF &size : sizes) {
        // With a width of 100, spacing 10 and items 40, 30 and 50 wide, the second ends at 50 + 30
        // = 80 and stays, while the third would end at 90 + 50 = 140 and starts a new row. The `x
        // > 0` test keeps an item that is too wide from leaving an empty row above itself.
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.emplace_back(x, y, size.width(), size.height());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return result;
}

QSizeF WrappingStack::sizeThatFits(const std::vector<QSizeF> &sizes, std::optional<qreal> proposedWidth, qreal spacing)
{
    const qreal maxWidth = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    qreal right = 0, bottom = 0;
    for (const QRectF &frame : frames(sizes, maxWidth, spacing)) {
        // Measured from the frames' edges, so the spacing after a row's last item is not counted.
        right = std::max(right, frame.right());
        bottom = std::max(bottom, frame.bottom());
    }
    return {proposedWidth.value_or(right), bottom};
}

std::vector<QRectF> WrappingStack::placed(const std::vector<QSizeF> &sizes, const QRectF &bounds, qreal spacing,
                                          Qt::LayoutDirection direction)
{
    std::vector<QRectF> result = frames(sizes, bounds.width(), spacing);
    for (QRectF &frame : result) {
        // Right to left mirrors the frame: in bounds from 0 to 100, a frame at 50 that is 30 wide
        // goes to 100 - 50 - 30 = 20.
        const qreal x = direction == Qt::RightToLeft ? bounds.right() - frame.x() - frame.width()
                                                     : bounds.left() + frame.x();
        frame.moveTo(x, bounds.top() + frame.y());
    }
    return result;
}

void WrappingStack::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *WrappingStack::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *WrappingStack::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

std::vector<QLayoutItem *> WrappingStack::shownItems() const
{
    std::vector<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.push_back(item);
    }
    return shown;
}

std::vector<QSizeF> WrappingStack::idealSizes() const
{
    std::vector<QSizeF> sizes;
    for (QLayoutItem *item : shownItems())
        sizes.emplace_back(item->sizeHint());
    return sizes;
}

int WrappingStack::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    // Rounded up, since a fraction cut off would clip the last row.
    return int(std::ceil(sizeThatFits(idealSizes(), inner, m_spacing).height())) + margins.top() + margins.bottom();
}

QSize WrappingStack::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSizeF size = sizeThatFits(idealSizes(), std::nullopt, m_spacing);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())))
        .grownBy(margins);
}

QSize WrappingStack::minimumSize() const
{
    // Room for the widest item; a narrower layout would have it reach past the edge.
    qreal widest = 0;
    for (const QSizeF &size : idealSizes())
        widest = std::max(widest, size.width());
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(widest)) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void WrappingStack::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QLayoutItem *> items = shownItems();
    const std::vector<QRectF> frames =
        placed(idealSizes(), QRectF(rect.marginsRemoved(contentsMargins())), m_spacing, parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight);
    // Sizes and items both come from `shownItems`, in the same order, so one index serves both.
    for (size_t i = 0; i < std::min(items.size(), frames.size()); ++i)
        items[i]->setGeometry(frames[i].toRect());
}

} // namespace moravel
