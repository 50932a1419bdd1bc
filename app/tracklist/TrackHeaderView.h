#pragma once

#include "app/tracklist/TrackColumn.h"
#include "session/TrackSort.h"

#include <QHeaderView>

#include <functional>
#include <optional>

namespace moravel {

// The track list's header in the program's own flat look: each column's title in the header
// font, muted unless the list is sorted by it, then with an arrow after it; a short separator
// at each column's right edge and a line along the bottom. No system sort triangle.
//
// A double click on a column's right edge (within 3 points) fits the column to its content
// through `onFitColumn`; everywhere else clicks sort and drags move and resize columns as
// usual, except that the two cover columns cannot be picked up.
//
// Main thread.
class TrackHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit TrackHeaderView(QWidget *parent = nullptr);

    // Called with the logical index of a column whose edge was double-clicked.
    std::function<void(int)> onFitColumn;

    // The sort the titles show.
    void setSort(const TrackSort &sort);
    const TrackSort &sort() const { return m_sort; }
    // Whether the pointer was last seen over a column's edge.
    bool isOverEdge() const { return m_isOverEdge; }

    // The logical index of the column whose edge lies under `x` (in the header's coordinates).
    std::optional<int> edgeColumn(double x) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void followPointer(double x);
    // `x`, or the nearest place beside the cover columns when it lies on one, on the side the
    // dragged column comes from.
    double outsideCoverColumns(double x, int draggedVisual) const;

    TrackSort m_sort;
    bool m_isOverEdge = false;
    // A press on a cover column keeps every column in place until the button comes up.
    bool m_holdsColumns = false;
    // The column a press picked up, which a drag may move; -1 for none.
    int m_dragging = -1;
};

} // namespace moravel
