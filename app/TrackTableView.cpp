#include "app/TrackTableView.h"

#include "app/TrackCellLayout.h"
#include "app/TrackCellPainter.h"
#include "platform/UserDefaults.h"

#include <QAccessible>
#include <QHeaderView>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr int spinnerFrameMs = 33;
constexpr double spinnerTurnMs = 900;

// Gives every row the table's row height.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    RowHeightDelegate(const TrackTableModel &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), int(m_model.state().rowHeight()));
    }

private:
    const TrackTableModel &m_model;
};

QString autosaveKey()
{
    return QString::fromLatin1(trackListAutosaveName);
}

} // namespace

TrackTableView::TrackTableView(UserDefaults &defaults, QWidget *parent)
    : QTreeView(parent)
    , m_defaults(defaults)
    , m_model(new TrackTableModel(this))
{
    setObjectName(QStringLiteral("TrackTableView"));
    setModel(m_model);
    setItemDelegate(new RowHeightDelegate(*m_model, this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);

    QHeaderView *h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setMinimumSectionSize(TrackColumns::definition(TrackColumn::rowCover).minimumWidth);
    h->setMaximumSectionSize(2000);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The first run's layout, then what was kept from the last run, then the rule for the small
    // cover column.
    const std::optional<QByteArray> stored = m_defaults.dataValue(autosaveKey());
    TrackColumnLayout layout = TrackColumnLayout::standard();
    if (stored)
        if (auto restored = TrackColumnLayout::decoded(*stored))
            layout = std::move(*restored);
    layout.keepRowCoverNearFront();
    applyLayout(layout);
    if (stored && layout.encoded() != *stored)
        saveColumnLayout();

    // A selection made by the user, or rows built anew, must be looked at by the next pass.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_isUpdating)
            m_selectionUnknown = true;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_selectionUnknown = true; });
    connect(h, &QHeaderView::sectionResized, this, &TrackTableView::sectionResized);
    connect(h, &QHeaderView::sectionMoved, this, &TrackTableView::sectionMoved);

    m_spinnerTimer.setInterval(spinnerFrameMs);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &TrackTableView::spinnerTick);
    m_spinnerClock.start();
}

TrackTableView::~TrackTableView() = default;

// ---- columns

void TrackTableView::applyLayout(const TrackColumnLayout &layout)
{
    m_restoringLayout = true;
    QHeaderView *h = header();
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const TrackColumnLayout::Column &c = layout.columns[i];
        const int logical = section(c.column);
        const int from = h->visualIndex(logical);
        if (from != int(i))
            h->moveSection(from, int(i));
        h->setSectionHidden(logical, false);
        h->resizeSection(logical, c.width);
        h->setSectionHidden(logical, c.hidden);
        m_widths[size_t(logical)] = c.width;
    }
    m_restoringLayout = false;
    m_model->setHeaderColumn(firstContentColumn());
}

TrackColumnLayout TrackTableView::columnLayout() const
{
    return columnLayout(-1);
}

TrackColumnLayout TrackTableView::columnLayout(int hiding) const
{
    TrackColumnLayout layout;
    const QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= TrackColumns::count)
            continue;
        const auto column = TrackColumn(logical);
        // A hidden section reports no width, so the one it shows with is kept here.
        layout.columns.push_back({column, m_widths[size_t(logical)], logical == hiding || h->isSectionHidden(logical)});
    }
    return layout;
}

std::optional<TrackColumn> TrackTableView::firstContentColumn() const
{
    return firstContentColumn(-1);
}

std::optional<TrackColumn> TrackTableView::firstContentColumn(int hiding) const
{
    const QHeaderView *h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= TrackColumns::count || logical == hiding || h->isSectionHidden(logical))
            continue;
        const auto column = TrackColumn(logical);
        if (!TrackColumns::isCover(column))
            return column;
    }
    return std::nullopt;
}

void TrackTableView::scheduleSave(int hiding)
{
    // The store writes its file behind, so each step of a drag only changes memory.
    if (!m_restoringLayout)
        saveColumnLayout(hiding);
}

void TrackTableView::saveColumnLayout()
{
    saveColumnLayout(-1);
}

void TrackTableView::saveColumnLayout(int hiding)
{
    const QByteArray text = columnLayout(hiding).encoded();
    if (m_defaults.dataValue(autosaveKey()) != text)
        m_defaults.setData(autosaveKey(), text);
}

void TrackTableView::sectionResized(int logical, int oldSize, int newSize)
{
    if (m_restoringLayout || logical < 0 || logical >= TrackColumns::count)
        return;
    const auto column = TrackColumn(logical);
    // Hiding a section resizes it to nothing (before it counts as hidden), and showing it
    // brings its width back.
    if (newSize == 0 || oldSize == 0) {
        const int hiding = newSize == 0 ? logical : -1;
        m_model->setHeaderColumn(firstContentColumn(hiding));
        scheduleSave(hiding);
        return;
    }
    const int allowed = clampedColumnWidth(column, newSize);
    if (allowed != newSize) {
        header()->resizeSection(logical, allowed); // comes back here with the allowed width
        return;
    }
    m_widths[size_t(logical)] = newSize;
    if (column == TrackColumn::cover && m_model->state().isGrouped()) {
        // A cover that now spans another number of rows adds or drops filler rows; the
        // selection stays on the same tracks.
        QSet<QUrl> selected;
        if (selectionModel())
            for (const QModelIndex &index : selectionModel()->selectedRows())
                if (const Track *track = m_model->state().trackAt(index.row()))
                    selected.insert(track->url);
        const bool wasUpdating = std::exchange(m_isUpdating, true);
        if (m_model->coverWidthChanged(coverWidth()))
            applySelection(selected);
        m_isUpdating = wasUpdating;
        viewport()->update();
    }
    scheduleSave();
}

void TrackTableView::sectionMoved()
{
    // The album headers' label lives in the first text column, which a move can change.
    m_model->setHeaderColumn(firstContentColumn());
    scheduleSave();
}

void TrackTableView::applyCoverColumns(bool showsCovers, bool grouped, double rowHeight)
{
    QHeaderView *h = header();
    const int cover = section(TrackColumn::cover);
    const int rowCover = section(TrackColumn::rowCover);
    const bool coverHidden = !(showsCovers && grouped);
    const bool rowCoverHidden = grouped || !showsCovers;
    // The small covers are square: their column is as wide as a row is high.
    const int rowCoverWidth = clampedColumnWidth(TrackColumn::rowCover, rowHeight);
    if (m_widths[size_t(rowCover)] != rowCoverWidth) {
        // A hidden section takes its new width silently, so it is noted here too.
        m_widths[size_t(rowCover)] = rowCoverWidth;
        h->resizeSection(rowCover, rowCoverWidth);
        scheduleSave();
    }
    if (h->isSectionHidden(cover) != coverHidden)
        h->setSectionHidden(cover, coverHidden);
    if (h->isSectionHidden(rowCover) != rowCoverHidden)
        h->setSectionHidden(rowCover, rowCoverHidden);
}

std::optional<double> TrackTableView::coverWidth() const
{
    const int cover = section(TrackColumn::cover);
    if (header()->isSectionHidden(cover))
        return std::nullopt;
    return header()->sectionSize(cover);
}

// ---- the update pass

void TrackTableView::updateTable(const TrackTableValue &value)
{
    m_isUpdating = true;
    const double rowHeight = TrackTableLayout::rowHeight(value.rowHeight, value.textSize);
    applyCoverColumns(value.showsCovers, value.groups.empty() == false, rowHeight);

    TrackTableFacts facts;
    facts.coverWidth = coverWidth();
    facts.visibleRows = visibleRows();
    m_lastReloads = m_model->update(value, facts);

    // Sort indicator of the header.
    const std::optional<TrackColumn> sorted = TrackColumns::fromSortKey(value.sort.key);
    const Qt::SortOrder order = value.sort.direction == SortDirection::ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    const int sortedSection = sorted ? section(*sorted) : -1;
    if (header()->sortIndicatorSection() != sortedSection || header()->sortIndicatorOrder() != order)
        header()->setSortIndicator(sortedSection, order);

    applySelection(value.selectedIDs);

    // Follow the cursor when it moves, and again when asked to.
    const int cursorRow = value.cursorID ? m_model->state().rows().row(*value.cursorID).value_or(-1) : -1;
    if (value.cursorID != m_cursorID) {
        m_cursorID = value.cursorID;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }
    if (value.scrollRequest != m_scrollRequest) {
        m_scrollRequest = value.scrollRequest;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }

    if (m_model->state().analyzingID() && m_model->state().rows().row(*m_model->state().analyzingID()))
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
    m_isUpdating = false;
}

void TrackTableView::applySelection(const QSet<QUrl> &ids)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    // The set applied last, with the rows and the table's selection unchanged since, needs
    // no look.
    if (!m_selectionUnknown && ids == m_appliedSelection)
        return;
    std::vector<int> wanted;
    wanted.reserve(size_t(ids.size()));
    for (const QUrl &id : ids)
        if (const auto row = m_model->state().rows().row(id))
            wanted.push_back(*row);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    std::vector<int> current;
    for (const QItemSelectionRange &range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            current.push_back(row);
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    m_appliedSelection = ids;
    if (current == wanted) {
        m_selectionUnknown = false;
        return;
    }

    QItemSelection rows;
    const int last = TrackColumns::count - 1;
    for (size_t i = 0; i < wanted.size();) {
        size_t j = i;
        while (j + 1 < wanted.size() && wanted[j + 1] == wanted[j] + 1)
            ++j;
        rows.select(m_model->index(wanted[i], 0), m_model->index(wanted[j], last));
        i = j + 1;
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    m_selectionUnknown = false;
}

int TrackTableView::rowTop(int row) const
{
    return row * int(m_model->state().rowHeight()) - verticalOffset();
}

void TrackTableView::scrollRowIntoView(int row)
{
    // Only vertically: the columns stay where the user scrolled them. Rows just loaded are laid
    // out first, so that the scroll range reaches them.
    executeDelayedItemsLayout();
    const int h = int(m_model->state().rowHeight());
    const int top = row * h;
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + h > bar->value() + viewport()->height())
        bar->setValue(top + h - viewport()->height());
}

std::optional<std::pair<int, int>> TrackTableView::visibleRows() const
{
    const int count = m_model->rowCount();
    const int h = int(m_model->state().rowHeight());
    if (count == 0 || h <= 0 || viewport()->height() <= 0)
        return std::nullopt;
    const int offset = verticalOffset();
    const int first = std::clamp(offset / h, 0, count - 1);
    const int last = std::clamp((offset + viewport()->height() - 1) / h, first, count - 1);
    return std::make_pair(first, last);
}

// ---- drawing

void TrackTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    Q_UNUSED(roles);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // A row draws its highlight and all its cells together, so a reload redraws whole rows
    // (the base class would redraw the whole list for more than one cell).
    updateRows(topLeft.row(), bottomRight.row());
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setLastRow(bottomRight.row());
        event.setFirstColumn(topLeft.column());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

void TrackTableView::updateRows(int first, int last)
{
    const int h = int(m_model->state().rowHeight());
    const QRect rows(0, rowTop(first), viewport()->width(), (last - first + 1) * h);
    const QRect shown = rows.intersected(viewport()->rect());
    if (!shown.isEmpty())
        viewport()->update(shown);
}

void TrackTableView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const TrackTableEntry *entry = m_model->entry(row);
    if (!entry)
        return;
    const QHeaderView *h = header();
    const double rowHeight = option.rect.height();
    const double left = -horizontalOffset();
    const double width = std::max<double>(h->length(), viewport()->width() + horizontalOffset());
    const QRectF rowRect(left, option.rect.top(), width, rowHeight);

    const bool grouped = m_model->state().isGrouped();
    const int coverSection = section(TrackColumn::cover);
    std::optional<double> coverRight;
    if (grouped && !h->isSectionHidden(coverSection))
        coverRight = h->sectionViewportPosition(coverSection) + h->sectionSize(coverSection);
    const bool playing = m_model->isPlayingRow(row);
    const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
    TrackCellPainter::paintRowBackground(*painter, rowRect, TrackCellLayout::rowShape(rowRect, coverRight), playing,
                                         selected, row == m_hoveredRow, entry->kind == TrackTableEntry::Kind::track);

    const QRect exposed = viewport()->rect();
    const double spinnerTurn =
        m_reducesMotion ? 0 : std::fmod(double(m_spinnerClock.elapsed()), spinnerTurnMs) / spinnerTurnMs;
    const std::optional<TrackColumn> headerColumn = m_model->headerColumn();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= TrackColumns::count || h->isSectionHidden(logical))
            continue;
        const auto column = TrackColumn(logical);
        const double x = h->sectionViewportPosition(logical);
        const double w = h->sectionSize(logical);
        const bool isHeaderLabel = entry->kind == TrackTableEntry::Kind::header && column == headerColumn;
        // The album header's label runs on past its column, so its column draws it even when
        // scrolled off to the left.
        if (!isHeaderLabel && (x >= exposed.right() + 1 || x + w <= exposed.left()))
            continue;
        const QRectF cell = TrackCellLayout::cellRect(QRectF(x, option.rect.top(), w, rowHeight));
        switch (entry->kind) {
        case TrackTableEntry::Kind::track:
            if (column == TrackColumn::cover) {
                if (entry->group >= 0)
                    TrackCellPainter::paintCoverSlice(*painter, cell, entry->slice, rowHeight, false, nullptr);
            } else if (column == TrackColumn::rowCover) {
                TrackCellPainter::paintCoverSlice(*painter, cell, 0, rowHeight, true, nullptr);
            } else if (const auto content = m_model->cell(row, column)) {
                TrackCellPainter::paintTrackCell(*painter, cell, *content, row == m_hoveredRow, spinnerTurn);
            }
            break;
        case TrackTableEntry::Kind::header:
            if (column == TrackColumn::cover) {
                TrackCellPainter::paintCoverSlice(*painter, cell, 0, rowHeight, false, nullptr);
            } else if (isHeaderLabel) {
                const double right =
                    rowRect.left() + TrackCellLayout::albumHeaderWidth(rowRect.width(), cell.left() - rowRect.left()) +
                    (cell.left() - rowRect.left());
                TrackCellPainter::paintAlbumHeader(*painter, cell, right, *m_model->albumHeader(row));
            }
            break;
        case TrackTableEntry::Kind::filler:
            if (column == TrackColumn::cover)
                TrackCellPainter::paintCoverSlice(*painter, cell, entry->slice, rowHeight, false, nullptr);
            break;
        }
    }
}

void TrackTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    const int h = int(m_model->state().rowHeight());
    const int y = int(event->position().y()) + verticalOffset();
    const int row = h > 0 && y >= 0 ? y / h : -1;
    setHoveredRow(row < m_model->rowCount() ? row : -1);
}

void TrackTableView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    setHoveredRow(-1);
}

void TrackTableView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = std::exchange(m_hoveredRow, row);
    if (old >= 0)
        updateRows(old, old);
    if (row >= 0)
        updateRows(row, row);
}

void TrackTableView::paintEvent(QPaintEvent *event)
{
    // Below the last row the list shows its surface, in the scheme of the moment.
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), Theme::surface());
    }
    QTreeView::paintEvent(event);
}

void TrackTableView::setReducesMotion(bool reduces)
{
    m_reducesMotion = reduces;
}

void TrackTableView::spinnerTick()
{
    const auto &id = m_model->state().analyzingID();
    if (!id || m_reducesMotion)
        return;
    if (const auto row = m_model->state().rows().row(*id)) {
        const auto visible = visibleRows();
        if (visible && *row >= visible->first && *row <= visible->second)
            updateRows(*row, *row);
    }
}

} // namespace moravel
