#include "app/tracklist/TrackTableView.h"

#include "app/tracklist/KeyWheelPopover.h"
#include "app/tracklist/TrackCellLayout.h"
#include "app/tracklist/TrackCellPainter.h"
#include "app/tracklist/TrackColumnFit.h"
#include "app/tracklist/TrackCovers.h"
#include "app/tracklist/TrackDragDrop.h"
#include "app/tracklist/TrackHeaderView.h"
#include "app/tracklist/TrackMenuBuilder.h"
#include "app/tracklist/TrackMenus.h"
#include "core/convert/ConvertSettings.h"
#include "core/tracks/AlbumGrouper.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr int spinnerFrameMs = 33;
constexpr int dragScrollIntervalMs = 40;
// A drag of rows held this close to the top or bottom edge scrolls the list.
constexpr int dragScrollMargin = 24;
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

// Closes the key wheel on Escape and swallows the key; every other key goes on as it came.
class EscapeMonitor final : public QObject {
public:
    EscapeMonitor(std::function<bool()> isOpen, std::function<void()> close)
        : m_isOpen(std::move(isOpen))
        , m_close(std::move(close))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::ShortcutOverride)
            return false;
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !m_isOpen())
            return false;
        // No shortcut takes Escape first; the press itself closes the wheel and goes no further.
        event->accept();
        if (press)
            m_close();
        return true;
    }

private:
    std::function<bool()> m_isOpen;
    std::function<void()> m_close;
};

} // namespace

TrackTableView::TrackTableView(UserDefaults &defaults, QWidget *parent)
    : QTreeView(parent)
    , m_defaults(defaults)
    , m_model(new TrackTableModel(this))
    , m_header(new TrackHeaderView(this))
    , m_covers(std::make_unique<CoverCache>(Clock::steady(), &CoverCache::standardLoad))
{
    setObjectName(QStringLiteral("TrackTableView"));
    setHeader(m_header);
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
    // The list paints every pixel of its viewport itself (paintEvent): the window need not
    // paint its own background beneath first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Drops of the list's own rows reorder it; every other drag passes on to the window.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // The list's own drag scrolling, which knows where a drag of rows is held.
    setAutoScroll(false);
    m_dragScroll.setInterval(dragScrollIntervalMs);
    connect(&m_dragScroll, &QTimer::timeout, this, &TrackTableView::dragScrollTick);

    QHeaderView *h = header();
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setMinimumSectionSize(TrackColumns::definition(TrackColumn::rowCover).minimumWidth);
    h->setMaximumSectionSize(2000);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The first run's layout, then what was kept from the last run, then the rule for the small
    // cover column.
    const std::optional<QByteArray> stored = m_defaults.dataValue(autosaveKey());
    TrackColumnLayout layout = TrackColumnLayout::standard();
    // The Format column as wide as its widest badge in the fonts the cells are drawn in.
    const double textSize = m_defaults.number(SettingKey::listTextSize);
    layout.columns[size_t(layout.position(TrackColumn::format))].width = TrackColumnFit::standardFormatWidth(
        ListFonts{textSize > 0 ? textSize : ListFonts{}.size}, FontTextMetrics::shared());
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
    // Clicks sort; the header's own double click on an edge fits a column by another measure.
    connect(h, &QHeaderView::sectionClicked, this, &TrackTableView::headerClicked);
    disconnect(h, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
    m_header->onFitColumn = [this](int logical) { fitColumn(logical); };
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showMenu(headerMenu(), m_header->mapToGlobal(at)); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TrackTableView::updateHoverFromPointer);

    m_spinnerTimer.setInterval(spinnerFrameMs);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &TrackTableView::spinnerTick);
    m_spinnerClock.start();
}

TrackTableView::~TrackTableView()
{
    closeKeyPopover();
    delete m_openMenu;
}

void TrackTableView::setCallbacks(TrackTableCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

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

void TrackTableView::sectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_revertingMove)
        return;
    if (!m_restoringLayout) {
        // The cover columns stay where they are, and nothing lands on their places: a drag
        // that would is taken back before anything is drawn.
        QHeaderView *h = header();
        const auto before = [&](TrackColumn column) {
            const int now = h->visualIndex(section(column));
            return now < 0 ? -1 : TrackColumns::positionBeforeMove(now, oldVisual, newVisual);
        };
        if (!TrackColumns::mayReorder(oldVisual, newVisual, before(TrackColumn::cover), before(TrackColumn::rowCover))) {
            m_revertingMove = true;
            h->moveSection(newVisual, oldVisual);
            m_revertingMove = false;
            return;
        }
    }
    Q_UNUSED(logical);
    // The album headers' label lives in the first text column, which a move can change.
    m_model->setHeaderColumn(firstContentColumn());
    scheduleSave();
}

void TrackTableView::headerClicked(int logical)
{
    if (m_isUpdating || logical < 0 || logical >= TrackColumns::count)
        return;
    if (m_callbacks.onSort)
        m_callbacks.onSort(TrackColumns::headerClickSort(TrackColumn(logical), m_sort));
}

void TrackTableView::fitColumn(int logical)
{
    if (logical < 0 || logical >= TrackColumns::count)
        return;
    const TrackTableState &state = m_model->state();
    const std::optional<int> width = TrackColumnFit::fittedWidth(TrackColumn(logical), state.visibleTracks(), state.playingID(),
                                                                 state.fonts(), FontTextMetrics::shared());
    if (width)
        header()->resizeSection(logical, *width);
}

void TrackTableView::toggleColumn(TrackColumn column)
{
    if (column == TrackColumn::cover) {
        // The column follows the setting at the next update pass.
        m_defaults.set(SettingKey::showsCovers, !m_defaults.boolValue(SettingKey::showsCovers).value_or(true));
        return;
    }
    const int logical = section(column);
    header()->setSectionHidden(logical, !header()->isSectionHidden(logical));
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
    // Tracks changed where they stand move to their small covers' albums now, a few at a time:
    // left to the next paint, the changes of a whole load outnumbered the tracks and made that
    // paint look at every track again.
    if (!m_lastReloads.all && !header()->isSectionHidden(section(TrackColumn::rowCover)))
        m_rowCoverFiles.update(m_model->state(), m_model->takeTrackChanges());
    // New rows are laid out in this pass, not at the view's own timer: a change the window
    // repaints at once (a filter text, with its field and the status text) then shows the list
    // in the same repaint, rather than in one of its own after whatever else waits for the
    // event loop (the analysis plan, at tens of thousands of tracks several milliseconds).
    if (m_lastReloads.all)
        executeDelayedItemsLayout();
    // Covers that changed on disk are loaded again when their cells are next drawn; until then
    // the old pictures show.
    if (const auto &stale = m_lastReloads.staleCovers) {
        if (stale->urls)
            m_covers->invalidate(*stale->urls);
        else
            m_covers->invalidateAll();
    }

    m_canReorder = value.canReorder;
    // The titles show the sort; a click on one turns it from here.
    m_sort = value.sort;
    m_header->setSort(value.sort);

    applySelection(value.selectedIDs);

    // Follow the cursor when it moves, and again when asked to.
    const int cursorRow = value.cursorID ? m_model->state().row(*value.cursorID).value_or(-1) : -1;
    if (value.cursorID != m_cursorID) {
        // The session moved the cursor (by keys): shift ranges start there now.
        m_cursorID = value.cursorID;
        m_anchorID = value.cursorID;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }
    if (value.scrollRequest != m_scrollRequest) {
        m_scrollRequest = value.scrollRequest;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }

    if (m_model->state().analyzingID() && m_model->state().row(*m_model->state().analyzingID()))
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
        if (const auto row = m_model->state().row(id))
            wanted.push_back(*row);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    const std::vector<int> current = selectedRows();
    m_appliedSelection = ids;
    if (current == wanted) {
        m_selectionUnknown = false;
        return;
    }

    selectRows(wanted);
    m_selectionUnknown = false;
}

void TrackTableView::selectRows(const std::vector<int> &wanted)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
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
}

QRegion TrackTableView::visualRegionForSelection(const QItemSelection &selection) const
{
    // A row's highlight runs across the whole row, past the last column.
    QRegion region;
    const int h = int(m_model->state().rowHeight());
    for (const QItemSelectionRange &range : selection)
        region += QRect(0, rowTop(range.top()), viewport()->width(), (range.bottom() - range.top() + 1) * h);
    return region.intersected(viewport()->rect());
}

std::vector<int> TrackTableView::selectedRows() const
{
    std::vector<int> rows;
    if (const QItemSelectionModel *selection = selectionModel())
        for (const QItemSelectionRange &range : selection->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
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
                if (entry->group >= 0) {
                    const std::optional<QImage> image = albumCoverImage(entry->group);
                    TrackCellPainter::paintCoverSlice(*painter, cell, entry->slice, rowHeight, false,
                                                      image ? &*image : nullptr);
                }
            } else if (column == TrackColumn::rowCover) {
                const std::optional<QImage> image = rowCoverImage(entry->track);
                TrackCellPainter::paintCoverSlice(*painter, cell, 0, rowHeight, true, image ? &*image : nullptr);
            } else if (const auto content = m_model->cell(row, column)) {
                TrackCellPainter::paintTrackCell(*painter, cell, *content, row == m_hoveredRow, spinnerTurn);
            }
            break;
        case TrackTableEntry::Kind::header:
            if (column == TrackColumn::cover) {
                const std::optional<QImage> image = albumCoverImage(entry->group);
                TrackCellPainter::paintCoverSlice(*painter, cell, 0, rowHeight, false, image ? &*image : nullptr);
            } else if (isHeaderLabel) {
                const double right =
                    rowRect.left() + TrackCellLayout::albumHeaderWidth(rowRect.width(), cell.left() - rowRect.left()) +
                    (cell.left() - rowRect.left());
                TrackCellPainter::paintAlbumHeader(*painter, cell, right, *m_model->albumHeader(row));
            }
            break;
        case TrackTableEntry::Kind::filler:
            if (column == TrackColumn::cover) {
                const std::optional<QImage> image = albumCoverImage(entry->group);
                TrackCellPainter::paintCoverSlice(*painter, cell, entry->slice, rowHeight, false,
                                                  image ? &*image : nullptr);
            }
            break;
        }
    }
}

// ---- covers

void TrackTableView::setCoverSource(CoverCache::Loader loader, Clock &clock)
{
    m_covers = std::make_unique<CoverCache>(clock, std::move(loader));
    viewport()->update();
}

int TrackTableView::coverPixels() const
{
    const TrackColumn column = m_model->state().isGrouped() ? TrackColumn::cover : TrackColumn::rowCover;
    // A table in no window yet asks for a sharp screen's size.
    const QWidget *top = window();
    const double scale = top && top->windowHandle() ? devicePixelRatioF() : 2.0;
    return TrackCovers::pixels(double(m_widths[size_t(section(column))]), scale);
}

std::optional<QImage> TrackTableView::albumCoverImage(int group) const
{
    const TrackTableState &state = m_model->state();
    const std::optional<QString> key = TrackCovers::albumKey(state, group);
    if (!key)
        return std::nullopt;
    QPointer<TrackTableView> self(const_cast<TrackTableView *>(this));
    return m_covers->request(*key, m_albumSources.of(state, group), coverPixels(), [self, key = *key] {
        if (self)
            self->reloadAlbumCovers(key);
    });
}

std::optional<QImage> TrackTableView::rowCoverImage(int place) const
{
    // Brought up to date where the small covers are drawn and as their column shows changes
    // (`updateTable`): a grouped list never asks, and its changes are dropped once they
    // outnumber its tracks.
    m_rowCoverFiles.update(m_model->state(), m_model->takeTrackChanges());
    const QString key = TrackCovers::rowKeyOfAlbum(m_rowCoverFiles.keyOf(m_model->state(), size_t(place)));
    const CoverLoads::Sources sources = m_rowCoverFiles.files(m_model->state(), size_t(place));
    if (sources.urls().empty())
        return std::nullopt;
    QPointer<TrackTableView> self(const_cast<TrackTableView *>(this));
    return m_covers->request(key, sources, coverPixels(), [self, key] {
        if (self)
            self->reloadRowCovers(key);
    });
}

void TrackTableView::reloadAlbumCovers(const QString &key)
{
    m_model->reloadColumn(TrackCovers::albumCoverRows(m_model->state(), key, visibleRows()), TrackColumn::cover);
}

void TrackTableView::reloadRowCovers(const QString &key)
{
    m_model->reloadColumn(TrackCovers::rowCoverRows(m_model->state(), key, visibleRows()), TrackColumn::rowCover);
}

// ---- the user's clicks

int TrackTableView::rowAt(double y) const
{
    const int h = int(m_model->state().rowHeight());
    const double top = y + verticalOffset();
    if (h <= 0 || top < 0)
        return -1;
    const int row = int(top) / h;
    return row < m_model->rowCount() ? row : -1;
}

int TrackTableView::columnAt(double x) const
{
    const int logical = header()->logicalIndexAt(int(std::floor(x)));
    return logical >= 0 && logical < TrackColumns::count ? logical : -1;
}

QRectF TrackTableView::columnRect(int row, TrackColumn column) const
{
    const int logical = section(column);
    const double h = m_model->state().rowHeight();
    return QRectF(header()->sectionViewportPosition(logical), rowTop(row), header()->sectionSize(logical), h);
}

bool TrackTableView::isCoverColumn(int logical) const
{
    return logical == section(TrackColumn::cover);
}

bool TrackTableView::clickedStar(int row, int logical, double x)
{
    if (logical != section(TrackColumn::rating))
        return false;
    const std::optional<TrackCell> cell = m_model->cell(row, TrackColumn::rating);
    if (!cell || !cell->stars)
        return false;
    const std::optional<int> stars = TrackCellLayout::starAtColumnX(x - columnRect(row, TrackColumn::rating).left());
    if (!stars)
        return false;
    if (const auto click = TrackSelection::starClick(m_model->state(), row, *stars); click && m_callbacks.onRate)
        m_callbacks.onRate(click->track, click->stars);
    return true;
}

bool TrackTableView::clickedKeyChip(int row, int logical, QPointF point)
{
    if (logical != section(TrackColumn::key))
        return false;
    const std::optional<TrackCell> cell = m_model->cell(row, TrackColumn::key);
    if (!cell || !cell->key)
        return false;
    const QRectF box = TrackCellLayout::cellRect(columnRect(row, TrackColumn::key));
    const double lineHeight = FontTextMetrics::shared().lineHeight(cell->font);
    if (!TrackCellLayout::chipHitRect(box.size(), lineHeight, cell->chipWidth).contains(point - box.topLeft()))
        return false;
    showKeyPopover(row);
    return true;
}

void TrackTableView::mousePressEvent(QMouseEvent *event)
{
    // Every change of the selection goes through the rules below, and is reported.
    setFocus(Qt::MouseFocusReason);
    m_settling.reset();
    m_dragBegan = false;
    m_pressRow = -1;
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPointF point = event->position();
    const int row = rowAt(point.y());
    const int logical = row >= 0 ? columnAt(point.x()) : -1;
    const SelectionClick click = TrackSelection::clickKind(event->modifiers());
    if (click == SelectionClick::plain && row >= 0 && logical >= 0) {
        // Stars and key chips take a plain click for themselves: no selection, no drag.
        if (clickedStar(row, logical, point.x()) || clickedKeyChip(row, logical, point)) {
            event->accept();
            return;
        }
    }
    clickRows(click, row, logical, true);
    // Moving far enough with the button down drags the rows.
    m_pressRow = row;
    m_pressPoint = point;
    event->accept();
}

void TrackTableView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressRow = -1;
    const std::optional<Settling> settling = std::exchange(m_settling, std::nullopt);
    if (event->button() != Qt::LeftButton || !settling || m_dragBegan)
        return;
    // A plain click on a selected row, released without a drag: the selection settles on it.
    const int row = settling->row;
    const TrackSelection::Resolved resolved =
        TrackSelection::resolve(m_model->state().rows(), std::vector<int>{row}, isCoverColumn(settling->logical));
    if (resolved.rows.empty())
        return;
    selectByUser(resolved, row);
}

void TrackTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    m_settling.reset();
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    const int row = rowAt(point.y());
    const int logical = row >= 0 ? columnAt(point.x()) : -1;
    // The second click selects as any click does, never settling or rating, then plays.
    clickRows(TrackSelection::clickKind(event->modifiers()), row, logical, false);
    if (row < 0)
        return;
    const TrackSelection::DoubleClick play = TrackSelection::doubleClick(m_model->state(), row, isCoverColumn(logical));
    if (play.group) {
        const auto &groups = m_model->state().groups();
        if (m_callbacks.onPlayGroup && size_t(*play.group) < groups.size())
            m_callbacks.onPlayGroup(groups[size_t(*play.group)]);
    } else if (play.track && m_callbacks.onPlay) {
        m_callbacks.onPlay(*play.track);
    }
}

void TrackTableView::clickRows(SelectionClick click, int row, int logical, bool settles)
{
    const TrackTableState &state = m_model->state();
    const std::vector<int> selected = selectedRows();
    const bool rowSelected = std::binary_search(selected.begin(), selected.end(), row);
    if (settles && TrackSelection::settlesOnRelease(click, row, rowSelected)) {
        // The selection stays as it is while the press may still become a drag of it.
        m_settling = Settling{row, logical};
        m_anchorID = TrackSelection::anchorAfterClick(state, click, row, selected, m_anchorID);
        return;
    }
    const std::optional<int> anchor = m_anchorID ? state.row(*m_anchorID) : std::nullopt;
    const std::vector<int> proposed = TrackSelection::proposal(click, row, anchor, selected, m_model->rowCount());
    const TrackSelection::Resolved resolved = TrackSelection::resolve(state.rows(), proposed, isCoverColumn(logical));
    m_anchorID = TrackSelection::anchorAfterClick(state, click, row, resolved.rows, m_anchorID);
    selectByUser(resolved, row >= 0 ? std::optional<int>(row) : std::nullopt);
}

void TrackTableView::selectByUser(const TrackSelection::Resolved &resolved, std::optional<int> clickedRow)
{
    if (resolved.rows == selectedRows())
        return;
    selectRows(resolved.rows);
    if (!resolved.rows.empty())
        selectionModel()->setCurrentIndex(m_model->index(clickedRow.value_or(resolved.rows.front()), 0),
                                          QItemSelectionModel::NoUpdate);
    const TrackTableState &state = m_model->state();
    const QSet<QUrl> urls = TrackSelection::trackURLs(state, resolved.rows);
    if (m_callbacks.onPickAlbum)
        m_callbacks.onPickAlbum(resolved.pickedAlbum ? urls : QSet<QUrl>());
    m_cursorID = TrackSelection::cursor(state, clickedRow, resolved.rows);
    if (m_callbacks.onSelect)
        m_callbacks.onSelect(urls, m_cursorID);
}

void TrackTableView::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

// ---- the key wheel

void TrackTableView::showKeyPopover(int row)
{
    closeKeyPopover();
    const std::optional<TrackCell> cell = m_model->cell(row, TrackColumn::key);
    if (!cell || !cell->key)
        return;
    const QRectF box = TrackCellLayout::cellRect(columnRect(row, TrackColumn::key));
    const double lineHeight = FontTextMetrics::shared().lineHeight(cell->font);
    const QRectF anchor =
        TrackCellLayout::keyAnchorRect(box.size(), lineHeight, cell->chipWidth).translated(box.topLeft());
    const QRect global(viewport()->mapToGlobal(anchor.topLeft().toPoint()), anchor.size().toSize());

    auto *popover = new KeyWheelPopover(*cell->key, m_defaults, this);
    m_keyPopover = popover;
    connect(popover, &KeyWheelPopover::closed, this, [this, popover] { keyPopoverClosed(popover); });
    if (!m_escapeMonitor) {
        m_escapeMonitor = std::make_unique<EscapeMonitor>(
            [this] { return m_keyPopover && m_keyPopover->isVisible(); }, [this] { m_keyPopover->close(); });
        qApp->installEventFilter(m_escapeMonitor.get());
    }
    popover->showAt(global);
}

void TrackTableView::closeKeyPopover()
{
    if (m_keyPopover)
        m_keyPopover->close();
}

void TrackTableView::keyPopoverClosed(KeyWheelPopover *popover)
{
    // Only the wheel that is open now takes the Escape monitor with it.
    if (popover != m_keyPopover)
        return;
    m_keyPopover = nullptr;
    if (m_escapeMonitor) {
        qApp->removeEventFilter(m_escapeMonitor.get());
        m_escapeMonitor.reset();
    }
}

// ---- menus

std::unique_ptr<QMenu> TrackTableView::rowMenu(int row, int logical)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const std::vector<int> selected = selectedRows();
    if (!std::binary_search(selected.begin(), selected.end(), row))
        selectByUser(TrackSelection::resolve(m_model->state().rows(), std::vector<int>{row}, isCoverColumn(logical)), row);

    const TrackMenuContext context = m_callbacks.menuContext ? m_callbacks.menuContext() : TrackMenuContext{};
    TrackMenus::RowMenuFacts facts = TrackMenus::selectionFacts(
        m_model->state(), selectedRows(), m_callbacks.menuContext ? context.heard : m_model->state().heardIDs());
    facts.destinations = context.destinations;
    facts.bindings = context.bindings;
    facts.convertSummary = ConvertSettings::load(m_defaults).summary();

    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("TrackRowMenu"));
    QPointer<TrackTableView> self(this);
    TrackMenuBuilder::fill(*menu, TrackMenus::rowMenu(facts), [self](const TrackMenuAction &action) {
        if (self && self->m_callbacks.onMenu)
            self->m_callbacks.onMenu(action);
    });
    return menu;
}

std::unique_ptr<QMenu> TrackTableView::headerMenu()
{
    std::vector<TrackColumn> hidden;
    for (const TrackColumnLayout::Column &c : columnLayout().columns)
        if (c.hidden)
            hidden.push_back(c.column);
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("TrackHeaderMenu"));
    QPointer<TrackTableView> self(this);
    for (const TrackMenus::HeaderItem &item :
         TrackMenus::headerMenu(hidden, m_defaults.boolValue(SettingKey::showsCovers).value_or(true))) {
        QAction *action = menu->addAction(TrackMenus::itemText(item.title));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setData(TrackColumns::rawValue(item.column));
        connect(action, &QAction::triggered, menu.get(), [self, column = item.column] {
            if (self)
                self->toggleColumn(column);
        });
    }
    return menu;
}

void TrackTableView::showMenu(std::unique_ptr<QMenu> menu, const QPoint &global)
{
    if (!menu)
        return;
    delete m_openMenu;
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = shown;
    shown->popup(global);
}

void TrackTableView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    int row = -1;
    int logical = -1;
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = rowAt(event->pos().y());
        logical = row >= 0 ? columnAt(event->pos().x()) : -1;
    } else if (m_cursorID) {
        // The menu key: the menu of the cursor track, at its row.
        row = m_model->state().row(*m_cursorID).value_or(-1);
        if (row >= 0) {
            scrollRowIntoView(row);
            global = viewport()->mapToGlobal(QPoint(viewport()->width() / 3, rowTop(row) + int(m_model->state().rowHeight())));
        }
    }
    // Below the last row there is no menu.
    showMenu(rowMenu(row, logical), global);
}

// ---- drag and drop

QMimeData *TrackTableView::beginRowDrag(int pressedRow)
{
    m_draggedIDs = TrackDragDrop::draggedTracks(m_model->state(), pressedRow, selectedRows());
    if (m_draggedIDs.empty())
        return nullptr;
    noteDragBegan();
    m_settling.reset();
    return TrackDragDrop::mimeData(m_draggedIDs);
}

void TrackTableView::endRowDrag()
{
    stopDragScroll();
    m_draggedIDs.clear();
    m_pressRow = -1;
    if (m_dropIndicator) {
        m_dropIndicator.reset();
        viewport()->update();
    }
}

std::optional<int> TrackTableView::dropTarget(const QObject *source, int place) const
{
    if (!m_canReorder || source != this || m_draggedIDs.empty())
        return std::nullopt;
    const int clamped = std::clamp(place, 0, m_model->rowCount());
    return TrackDragDrop::dropRow(m_model->state(), clamped, m_draggedIDs);
}

bool TrackTableView::dropRows(const QObject *source, int place)
{
    const std::optional<int> row = dropTarget(source, place);
    if (!row)
        return false;
    if (m_callbacks.onReorder)
        m_callbacks.onReorder(m_draggedIDs, TrackDragDrop::insertionTrack(m_model->state(), *row));
    return true;
}

void TrackTableView::startRowDrag()
{
    const int pressed = std::exchange(m_pressRow, -1);
    QMimeData *data = beginRowDrag(pressed);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // A small label of what goes: the first title, and how many more.
    const TrackTableState &state = m_model->state();
    const Track *first = state.trackAt(state.row(m_draggedIDs.front()).value_or(-1));
    QString label = first ? first->displayTitle() : QString();
    if (m_draggedIDs.size() > 1)
        label += QStringLiteral(" and %1 more").arg(m_draggedIDs.size() - 1);
    const QFont font = state.fonts().text().font();
    const QFontMetricsF metrics(font);
    const double ratio = devicePixelRatioF();
    const QSizeF size(std::min(metrics.horizontalAdvance(label), 320.0) + 16, metrics.height() + 8);
    QPixmap image((size * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::rowSelected());
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
        p.setPen(Theme::ink());
        p.setFont(font);
        p.drawText(QRectF(8, 4, size.width() - 16, size.height() - 8), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(label, Qt::ElideRight, size.width() - 16));
    }
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(-8, -8));
    // Outside the program only a copy is offered: the file manager copies the files, and never
    // takes them away from the list.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    endRowDrag();
}

int TrackTableView::dropPlaceAt(QPointF point) const
{
    return TrackDragDrop::dropPlace(point.y() + verticalOffset(), m_model->state().rowHeight(), m_model->rowCount());
}

bool TrackTableView::followDrag(QDropEvent *event)
{
    const std::optional<int> row = dropTarget(event->source(), dropPlaceAt(event->position()));
    if (row != m_dropIndicator) {
        m_dropIndicator = row;
        viewport()->update();
    }
    if (!row) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    m_dragPoint = event->position();
    const QRect inner = viewport()->rect().adjusted(0, dragScrollMargin, 0, -dragScrollMargin);
    if (inner.contains(m_dragPoint.toPoint()))
        stopDragScroll();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start();
    return true;
}

void TrackTableView::dragScrollTick()
{
    const double y = m_dragPoint.y();
    const double h = viewport()->height();
    // Faster the nearer the edge: up to two rows a beat.
    double step = 0;
    if (y < dragScrollMargin)
        step = -(dragScrollMargin - std::max(y, 0.0));
    else if (y > h - dragScrollMargin)
        step = std::min(y, h) - (h - dragScrollMargin);
    QScrollBar *bar = verticalScrollBar();
    const int before = bar->value();
    const double rowHeight = m_model->state().rowHeight();
    bar->setValue(before + int(std::round(step / dragScrollMargin * 2 * rowHeight)));
    if (step == 0 || bar->value() == before || m_draggedIDs.empty()) {
        stopDragScroll();
        return;
    }
    const std::optional<int> row = dropTarget(this, dropPlaceAt(m_dragPoint));
    if (row != m_dropIndicator) {
        m_dropIndicator = row;
        viewport()->update();
    }
}

void TrackTableView::stopDragScroll()
{
    m_dragScroll.stop();
}

void TrackTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Anything but the list's own rows goes on to the window, which opens files and folders.
    followDrag(event);
}

void TrackTableView::dragMoveEvent(QDragMoveEvent *event)
{
    followDrag(event);
}

void TrackTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    stopDragScroll();
    if (m_dropIndicator) {
        m_dropIndicator.reset();
        viewport()->update();
    }
    event->accept();
}

void TrackTableView::dropEvent(QDropEvent *event)
{
    stopDragScroll();
    const bool taken = dropRows(event->source(), dropPlaceAt(event->position()));
    m_dropIndicator.reset();
    viewport()->update();
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- hover

void TrackTableView::mouseMoveEvent(QMouseEvent *event)
{
    // A held button selects nothing by moving: rows move only by dragging them.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
    const QPointF p = event->position();
    if ((event->buttons() & Qt::LeftButton) && m_pressRow >= 0 &&
        (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        startRowDrag();
        return;
    }
    setHoveredRow(TrackSelection::hoverRow(isActiveWindow(), viewport()->rect().contains(p.toPoint()), rowAt(p.y())));
}

void TrackTableView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    setHoveredRow(-1);
}

void TrackTableView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        updateHoverFromPointer();
}

void TrackTableView::updateHoverFromPointer()
{
    // The list scrolled or the window came or went without the pointer moving.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    setHoveredRow(TrackSelection::hoverRow(isActiveWindow(), viewport()->rect().contains(p), rowAt(p.y())));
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
    if (m_dropIndicator) {
        // The drop line between rows, with a ring at its start.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        // At the very top or bottom the ring stays whole.
        const double y = std::clamp<double>(rowTop(*m_dropIndicator), 3, std::max(3, viewport()->height() - 3));
        const double left = 6 - horizontalOffset();
        const double right = std::max<double>(header()->length() - horizontalOffset(), viewport()->width()) - 4;
        QPen pen(Theme::accent(), 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(left, y), 3, 3);
        painter.drawLine(QPointF(left + 3, y), QPointF(right, y));
    }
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
    if (const auto row = m_model->state().row(*id)) {
        const auto visible = visibleRows();
        if (visible && *row >= visible->first && *row <= visible->second)
            updateRows(*row, *row);
    }
}

} // namespace moravel
