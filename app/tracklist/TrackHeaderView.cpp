/*
 * Paints the column header and decides what each mouse gesture on it may do, leaving sorting,
 * moving and resizing themselves to QHeaderView. Painting runs from paintEvent through the base
 * class into paintSection for single columns, then back to paintEvent for the finishing strokes. A
 * press sets m_dragging or m_holdsColumns, moves read m_dragging, and the release clears both.
 * Edge tests go through edgeColumn, so the cursor, the press and the double click agree on where
 * an edge is.
 */
#include "app/tracklist/TrackHeaderView.h"

#include "app/tracklist/ListFonts.h"
#include "app/tracklist/TrackColumnFit.h"
#include "app/tracklist/TrackHeaderLayout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <vector>

namespace moravel {

namespace {

const QFont &arrowFont()
{
    static const QFont font = Theme::systemFont(8);
    return font;
}

} // namespace

TrackHeaderView::TrackHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("TrackHeaderView"));
    // The titles show the sort themselves; the header's own indicator would also turn it round
    // on every click.
    setSortIndicatorShown(false);
    setSectionsClickable(true);
    // Without tracking, moves arrive only while a button is down, and the edge cursor could not
    // follow a hovering pointer.
    setMouseTracking(true);
}

void TrackHeaderView::setSort(const TrackSort &sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    viewport()->update();
}

std::optional<int> TrackHeaderView::edgeColumn(double x) const
{
    // Columns are gathered in visual order, with their logical indexes alongside at the same
    // positions. The layout rule returns a position in that order, which logical turns back into
    // the index callers expect. When two edges are both in reach, the one further left in visual
    // order wins.
    std::vector<TrackHeaderLayout::Column> columns;
    std::vector<int> logical;
    columns.reserve(size_t(count()));
    for (int v = 0; v < count(); ++v) {
        const int l = logicalIndex(v);
        logical.push_back(l);
        columns.push_back({isSectionHidden(l), sectionResizeMode(l) == Interactive,
                           double(sectionViewportPosition(l) + sectionSize(l))});
    }
    if (const auto found = TrackHeaderLayout::edgeColumn(x, columns))
        return logical[*found];
    return std::nullopt;
}

void TrackHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // This painter must be gone before the base class opens its own on the viewport, as a
        // paint device takes one active painter at a time; hence the inner scope.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Theme::surface());
    }
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    // Past the last column the header is bare surface (the style would paint its own there).
    const int end = length() - offset();
    if (end < viewport()->width())
        painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), Theme::surface());
    // Drawn last, since the sections fill their whole frame and would cover it.
    painter.fillRect(TrackHeaderLayout::bottomLine(viewport()->rect()), Theme::line());
}

void TrackHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The index is cast to a TrackColumn below, so one outside the known columns must stop here.
    if (!rect.isValid() || logicalIndex < 0 || logicalIndex >= TrackColumns::count)
        return;
    const auto column = TrackColumn(logicalIndex);
    const QRectF frame(rect);
    painter->save();
    painter->fillRect(frame, Theme::surface());
    painter->fillRect(TrackHeaderLayout::separatorRect(frame), Theme::line());

    const bool sorted = TrackColumns::showsSort(column, m_sort.key);
    const ListFont titleFont = TrackColumnFit::headerFont();
    const QString title = TrackColumns::title(column);
    const QFontMetricsF &titleMetrics = titleFont.metrics();
    // Title and arrow use different fonts, so each is measured with its own metrics and the widths
    // are added. The sum goes into titleRect, which keeps the arrow inside a right-aligned title's
    // box.
    const QFontMetricsF arrowMetrics(arrowFont());
    const QString arrow = sorted ? TrackHeaderLayout::sortArrow(m_sort.direction == SortDirection::ascending) : QString();
    const double titleWidth = titleMetrics.horizontalAdvance(title);
    const double arrowWidth = arrow.isEmpty() ? 0 : arrowMetrics.horizontalAdvance(arrow);
    const QSizeF textSize(titleWidth + arrowWidth, titleMetrics.height());
    const QRectF box = TrackHeaderLayout::titleRect(frame, textSize, TrackColumns::definition(column).headerAlignsRight);
    // A text too long for its box is cut at the box's edge, not shortened with an ellipsis; the
    // arrow, coming last, is lost first.
    painter->setClipRect(box.intersected(frame.adjusted(0, 0, -1, 0)), Qt::IntersectClip);
    // drawText at a point takes the baseline, not the top of the text.
    const double baseline = box.top() + titleMetrics.ascent();
    painter->setFont(titleFont.font());
    painter->setPen(Theme::colour(TrackHeaderLayout::titleColour(sorted)));
    painter->drawText(QPointF(box.left(), baseline), title);
    if (!arrow.isEmpty()) {
        painter->setFont(arrowFont());
        painter->setPen(Theme::accentInk());
        painter->drawText(QPointF(box.left() + titleWidth, baseline - 1), arrow);
    }
    painter->restore();
}

// Called after the base class has handled a move, so the cursor chosen here is the one that stays.
void TrackHeaderView::followPointer(double x)
{
    m_isOverEdge = edgeColumn(x).has_value();
    if (m_isOverEdge)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
}

void TrackHeaderView::mousePressEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    const int logical = logicalIndexAt(int(x));
    // The cover columns stay where they are; their edges still resize them.
    m_dragging = -1;
    // A press on an edge starts a resize, so it neither picks up a column nor holds the columns,
    // even on a cover column.
    const bool onColumn = event->button() == Qt::LeftButton && logical >= 0 && logical < TrackColumns::count;
    if (onColumn && !edgeColumn(x) && sectionsMovable()) {
        if (TrackColumns::isCover(TrackColumn(logical))) {
            // Moving is switched off before the base class sees the press, so it cannot begin a
            // move, while the click still reaches it. The flag records that the switch was made
            // here: a header that was already immovable is not made movable on release.
            m_holdsColumns = true;
            setSectionsMovable(false);
        } else {
            m_dragging = logical;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TrackHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes its click or drop first; only then is the gesture's state cleared
    // and moving allowed again.
    QHeaderView::mouseReleaseEvent(event);
    m_dragging = -1;
    if (m_holdsColumns) {
        m_holdsColumns = false;
        setSectionsMovable(true);
    }
}

void TrackHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging >= 0 && (event->buttons() & Qt::LeftButton)) {
        // A column being dragged never points at a cover column's place, so the header shows
        // no drop there: the pointer counts as just beside the cover columns.
        const double x = event->position().x();
        const double allowed = outsideCoverColumns(x, visualIndex(m_dragging));
        if (allowed != x) {
            // Only the local x is changed. The scene and global positions, buttons and device are
            // passed on as they came.
            QMouseEvent moved(event->type(), QPointF(allowed, event->position().y()), event->scenePosition(),
                              event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                              event->pointingDevice());
            QHeaderView::mouseMoveEvent(&moved);
            return;
        }
    }
    QHeaderView::mouseMoveEvent(event);
    // The cursor is left alone while a button is down, so it does not change in the middle of a
    // drag or resize.
    if (event->buttons() == Qt::NoButton)
        followPointer(event->position().x());
}

double TrackHeaderView::outsideCoverColumns(double x, int draggedVisual) const
{
    // Two passes, because stepping off one cover column can land on the other beside it. With
    // covers at 0 to 80 and 80 to 110 and a column dragged from the right, 40 becomes 81 and then
    // 111.
    for (int step = 0; step < 2; ++step) {
        const int logical = logicalIndexAt(int(std::floor(x)));
        if (logical < 0 || logical >= TrackColumns::count || !TrackColumns::isCover(TrackColumn(logical)))
            return x;
        const int left = sectionViewportPosition(logical);
        // A cover column before the dragged one pushes the pointer out past its right side, one
        // after it out past its left side.
        x = visualIndex(logical) < draggedVisual ? left + sectionSize(logical) + 1 : left - 1;
    }
    return x;
}

void TrackHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A double click on an edge is consumed even when no callback is set, so it never falls
        // through to a press.
        if (const auto column = edgeColumn(event->position().x())) {
            if (onFitColumn)
                onFitColumn(*column);
            event->accept();
            return;
        }
    }
    // Elsewhere the second click is a click like the first (the header's own double click would
    // fit a column by its own measure).
    mousePressEvent(event);
}

void TrackHeaderView::leaveEvent(QEvent *event)
{
    QHeaderView::leaveEvent(event);
    if (m_isOverEdge)
        unsetCursor();
    m_isOverEdge = false;
}

} // namespace moravel
