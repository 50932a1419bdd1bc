#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace moravel {

// A flow layout: its items left to right (right to left in a right-to-left layout) at their
// ideal sizes, a new row whenever the next item would pass the available width, `spacing`
// between neighbours and between rows. Each row is as tall as its tallest item, whose tops line
// up. The first item of a row stays there however wide it is (it then reaches past the edge),
// and an item whose edge lands exactly on the width stays in its row. Nothing is cached: every
// measuring and placing pass asks the items again.
//
// The geometry is the plain functions below; the layout only feeds them its items' size hints.
class WrappingStack : public QLayout {
public:
    explicit WrappingStack(qreal spacing, QWidget *parent = nullptr);
    ~WrappingStack() override;

    qreal itemSpacing() const { return m_spacing; }

    // One frame per size, in order, in leading-edge coordinates (x from the leading edge).
    static std::vector<QRectF> frames(const std::vector<QSizeF> &sizes, qreal maxWidth, qreal spacing);
    // The size wanted under a proposed width (none: unbounded, so nothing wraps): the proposed
    // width itself when given, else the widest row; as tall as the rows need.
    static QSizeF sizeThatFits(const std::vector<QSizeF> &sizes, std::optional<qreal> proposedWidth, qreal spacing);
    // Where each item goes inside `bounds`: the frames for the bounds' width, from the bounds'
    // top-leading corner (the right edge in a right-to-left layout), at exactly the frame's size.
    static std::vector<QRectF> placed(const std::vector<QSizeF> &sizes, const QRectF &bounds, qreal spacing,
                                      Qt::LayoutDirection direction);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The ideal sizes of the items that show.
    std::vector<QSizeF> idealSizes() const;
    std::vector<QLayoutItem *> shownItems() const;

    qreal m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace moravel
