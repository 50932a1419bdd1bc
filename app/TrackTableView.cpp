/*
 * Joins the track table's model, header and painters into one view. State comes in through
 * updateTable(), which sets the cover columns, updates the model, and then brings selection,
 * cursor, scrolling and spinner in step. The user's clicks go out through callbacks, and the
 * column layout is kept in the defaults store. m_isUpdating and m_restoringLayout mark changes
 * that the code makes itself, so that they are not taken for the user's. Rows are found by
 * arithmetic on one whole-number height, while cursor and anchor are remembered by URL, so that a
 * new row order does not lose them.
 */
#include "app/TrackTableView.h"

#include "app/KeyWheelPopover.h"
#include "app/TrackCellLayout.h"
#include "app/TrackCellPainter.h"
#include "app/TrackColumnFit.h"
#include "app/TrackHeaderView.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

// One turn takes 900 ms, so at this interval the spinner shows about 27 steps a turn.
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

    // The height is cut to a whole number, so 24.5 gives 24. rowTop(), rowAt(), visibleRows() and
    // the scrolling make the same cut; if one of them rounded otherwise, clicks and repaints would
    // drift further from the drawn rows with each row down.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), int(m_model.state().rowHeight()));
    }

private:
    // Read at each call, so the delegate holds no height of its own that could fall behind the
    // model's.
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

    // Installed on the application, so it sees key events before the object they are meant for.
    // Returning false lets an event go on; returning true ends it here.
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        // Both types that pass this test are QKeyEvents, which the cast below relies on.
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

// The order matters: setModel() creates the header's sections and the selection model, so the
// layout and the connections come after it. The layout is applied before the header's signals are
// connected, so restoring it here calls none of the slots.
TrackTableView::TrackTableView(UserDefaults &defaults, QWidget *parent)
    : QTreeView(parent)
    , m_defaults(defaults)
    , m_model(new TrackTableModel(this))
    , m_header(new TrackHeaderView(this))
{
    setObjectName(QStringLiteral("TrackTableView"));
    setHeader(m_header);
    setModel(m_model);
    setItemDelegate(new RowHeightDelegate(*m_model, this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    // Qt then measures one row and uses its height for all, which the row arithmetic in this class
    // depends on.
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
    // paintEvent() fills the surface itself.
    viewport()->setAutoFillBackground(false);

    QHeaderView *h = header();
    // A stretched last column would change its width with the window, and that width would then be
    // stored as if the user had chosen it.
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setFirstSectionMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // The header knows a single minimum for all its sections, so the small cover column's is set
    // here; sectionResized() applies the bounds of the column at hand.
    h->setMinimumSectionSize(TrackColumns::definition(TrackColumn::rowCover).minimumWidth);
    h->setMaximumSectionSize(2000);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The first run's layout, then what was kept from the last run, then the rule for the small
    // cover column.
    const std::optional<QByteArray> stored = m_defaults.dataValue(autosaveKey());
    // A stored value that cannot be decoded leaves the standard layout in place.
    TrackColumnLayout layout = TrackColumnLayout::standard();
    if (stored)
        if (auto restored = TrackColumnLayout::decoded(*stored))
            layout = std::move(*restored);
    layout.keepRowCoverNearFront();
    applyLayout(layout);
    // Written back only when something was stored and the layout in use encodes differently, for
    // instance after the cover column was moved. A first run stores nothing here.
    if (stored && layout.encoded() != *stored)
        saveColumnLayout();

    // A selection made by the user, or rows built anew, must be looked at by the next pass.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Changes made during an update pass come from applySelection(), which keeps its own
        // record, so only changes from outside a pass make that record doubtful.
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
    // Scrolling puts another row under a pointer that has not moved.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TrackTableView::updateHoverFromPointer);

    m_spinnerTimer.setInterval(spinnerFrameMs);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &TrackTableView::spinnerTick);
    // Started once and never reset here: the spinner's angle comes from elapsed time, so late or
    // skipped ticks do not slow its turn.
    m_spinnerClock.start();
}

// The wheel is closed while the view is still whole, because its closed signal leads to a handler
// that uses the view's members.
TrackTableView::~TrackTableView()
{
    closeKeyPopover();
}

// A callback may be left empty; each place that calls one tests it first.
void TrackTableView::setCallbacks(TrackTableCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

// ---- columns

void TrackTableView::applyLayout(const TrackColumnLayout &layout)
{
    // While this is set, sectionResized() returns at once and scheduleSave() writes nothing, so
    // half-applied layouts are not stored.
    m_restoringLayout = true;
    QHeaderView *h = header();
    // Columns are placed from left to right. Each move brings a section from further right, so the
    // places already filled stay as they are: from C, A, B to A, B, C, the first step gives A, C,
    // B and the second A, B, C.
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const TrackColumnLayout::Column &c = layout.columns[i];
        const int logical = section(c.column);
        const int from = h->visualIndex(logical);
        if (from != int(i))
            h->moveSection(from, int(i));
        // The section is visible while it takes its width, and the wanted hidden state is put on
        // last.
        h->setSectionHidden(logical, false);
        h->resizeSection(logical, c.width);
        h->setSectionHidden(logical, c.hidden);
        // sectionResized() is shut off here, so the width is noted by hand; for a hidden column
        // this is the record that columnLayout() reads.
        m_widths[size_t(logical)] = c.width;
    }
    m_restoringLayout = false;
    // Done after the loop, since the answer depends on the final order and on which columns ended
    // up hidden.
    m_model->setHeaderColumn(firstContentColumn());
}

TrackColumnLayout TrackTableView::columnLayout() const
{
    return columnLayout(-1);
}

// Walks the sections in the order they are seen, so the list's order is the column order. The
// argument names a section that is about to be hidden but does not yet report it; -1 means there
// is none.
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

// Looks from left to right for the first visible column that is not a cover, and treats the
// section given as hidden already. The result is empty when only covers, or nothing, would be
// left.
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
    // An unchanged layout is not written again. A missing value also compares as different, so the
    // first save goes through.
    if (m_defaults.dataValue(autosaveKey()) != text)
        m_defaults.setData(autosaveKey(), text);
}

// Handles three cases: a section being hidden or shown, a width outside the column's bounds, and
// an accepted width. Only the last one changes m_widths, so a hidden column keeps the width it
// will come back with.
void TrackTableView::sectionResized(int logical, int oldSize, int newSize)
{
    if (m_restoringLayout || logical < 0 || logical >= TrackColumns::count)
        return;
    const auto column = TrackColumn(logical);
    // Hiding a section resizes it to nothing (before it counts as hidden), and showing it
    // brings its width back.
    if (newSize == 0 || oldSize == 0) {
        // While a section is being hidden it still counts as visible, so its number is passed on;
        // otherwise the layout would be saved with the column shown.
        const int hiding = newSize == 0 ? logical : -1;
        m_model->setHeaderColumn(firstContentColumn(hiding));
        scheduleSave(hiding);
        return;
    }
    // If a column's least width were 60 and a drag asked for 40, the call below would set 60 and
    // enter this method again, where 60 is accepted and stored.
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
        // Tracks are noted by URL before the model changes, because added or dropped filler rows
        // shift the row numbers below them.
        if (selectionModel())
            for (const QModelIndex &index : selectionModel()->selectedRows())
                if (const Track *track = m_model->state().trackAt(index.row()))
                    selected.insert(track->url);
        // The old value is put back afterwards rather than false, since a resize can also happen
        // inside an update pass that is still running.
        const bool wasUpdating = std::exchange(m_isUpdating, true);
        if (m_model->coverWidthChanged(coverWidth()))
            applySelection(selected);
        m_isUpdating = wasUpdating;
        viewport()->update();
    }
    scheduleSave();
}

// Called once the header has already moved the section, so a forbidden move has to be undone
// rather than prevented.
void TrackTableView::sectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_revertingMove)
        return;
    if (!m_restoringLayout) {
        // The cover columns stay where they are, and nothing lands on their places: a drag
        // that would is taken back before anything is drawn.
        QHeaderView *h = header();
        // The header now reports places after the move, while the rule needs those before it, so
        // they are worked back from the two positions. A column without a place gives -1.
        const auto before = [&](TrackColumn column) {
            const int now = h->visualIndex(section(column));
            return now < 0 ? -1 : TrackColumns::positionBeforeMove(now, oldVisual, newVisual);
        };
        if (!TrackColumns::mayReorder(oldVisual, newVisual, before(TrackColumn::cover), before(TrackColumn::rowCover))) {
            // Moving the section back sends this signal again; the flag stops that second call
            // from being judged as a move of its own.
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

// Only asks for a new sort. The mark in the header and m_sort change when updateTable() brings the
// sort back.
void TrackTableView::headerClicked(int logical)
{
    if (m_isUpdating || logical < 0 || logical >= TrackColumns::count)
        return;
    if (m_callbacks.onSort)
        m_callbacks.onSort(TrackColumns::headerClickSort(TrackColumn(logical), m_sort));
}

// The width goes through resizeSection(), so sectionResized() clamps and stores it just like a
// drag. Without a fitted width the column stays as it is.
void TrackTableView::fitColumn(int logical)
{
    if (logical < 0 || logical >= TrackColumns::count)
        return;
    const TrackTableState &state = m_model->state();
    const std::optional<int> width = TrackColumnFit::fittedWidth(TrackColumn(logical), state.tracks(), state.playingID(),
                                                                 state.fonts(), FontTextMetrics::shared());
    if (width)
        header()->resizeSection(logical, *width);
}

void TrackTableView::toggleColumn(TrackColumn column)
{
    // An unset value counts as shown, so the first toggle turns covers off. The other columns are
    // hidden directly in the header, whose signal then saves the layout.
    if (column == TrackColumn::cover) {
        // The column follows the setting at the next update pass.
        m_defaults.set(SettingKey::showsCovers, !m_defaults.boolValue(SettingKey::showsCovers).value_or(true));
        return;
    }
    const int logical = section(column);
    header()->setSectionHidden(logical, !header()->isSectionHidden(logical));
}

// At most one of the two cover columns is visible: with covers on, a grouped list shows the large
// one and a flat list the small one; with covers off, both are hidden.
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
    // Hiding and showing send resize signals that save the layout, so the state is set only when
    // it differs.
    if (h->isSectionHidden(cover) != coverHidden)
        h->setSectionHidden(cover, coverHidden);
    if (h->isSectionHidden(rowCover) != rowCoverHidden)
        h->setSectionHidden(rowCover, rowCoverHidden);
}

// Empty when the column is hidden, so that the model can tell this from a width.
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
    // Raised for the whole pass, so that selection changes made here are not marked as the user's
    // and header clicks are ignored.
    m_isUpdating = true;
    const double rowHeight = TrackTableLayout::rowHeight(value.rowHeight, value.textSize);
    // Must come before the facts are gathered: showing or hiding the cover column decides what
    // coverWidth() returns.
    applyCoverColumns(value.showsCovers, value.groups.empty() == false, rowHeight);

    TrackTableFacts facts;
    facts.coverWidth = coverWidth();
    // Taken before the model is updated, so these are the rows on screen under the old row count
    // and height.
    facts.visibleRows = visibleRows();
    m_lastReloads = m_model->update(value, facts);

    // The titles show the sort; a click on one turns it from here.
    m_sort = value.sort;
    m_header->setSort(value.sort);

    // Follows the model's update, because URLs are turned into row numbers of the new rows.
    applySelection(value.selectedIDs);

    // Follow the cursor when it moves, and again when asked to.
    const int cursorRow = value.cursorID ? m_model->state().rows().row(*value.cursorID).value_or(-1) : -1;
    if (value.cursorID != m_cursorID) {
        // The session moved the cursor (by keys): shift ranges start there now.
        m_cursorID = value.cursorID;
        m_anchorID = value.cursorID;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }
    // Any value other than the last one counts as a new request, so a list can be scrolled back to
    // a cursor that has not changed.
    if (value.scrollRequest != m_scrollRequest) {
        m_scrollRequest = value.scrollRequest;
        if (cursorRow >= 0)
            scrollRowIntoView(cursorRow);
    }

    // The timer runs only while the track being analyzed has a row in this list.
    if (m_model->state().analyzingID() && m_model->state().rows().row(*m_model->state().analyzingID()))
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
    m_isUpdating = false;
}

// Makes the table's selection match a set of URLs, touching it only when the rows differ. URLs
// without a row are passed over; since a model reset marks the selection as unknown, they are
// looked up again once the rows are rebuilt.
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
    // Sorted and without duplicates, the form selectedRows() returns, so that the two lists can be
    // compared directly.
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

// Expects sorted rows without duplicates and joins neighbours into ranges: 2, 3, 4, 7 becomes 2 to
// 4 and 7 to 7. An empty list clears the selection.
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
        // Ranges run from the first column to the last, because drawRow() asks whether the whole
        // row is selected.
        rows.select(m_model->index(wanted[i], 0), m_model->index(wanted[j], last));
        i = j + 1;
    }
    // Replaces the old selection in a single call, without an emptied state in between.
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
}

// Reads the ranges rather than single cells. The result is sorted and free of duplicates, which
// the comparison in selectByUser() and the binary search in clickRows() need.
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

// Gives a place in the viewport, negative for rows scrolled off the top: at height 24 and offset
// 50, row 5 starts at 120 - 50 = 70.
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
    // Moves by the least amount and leaves a fully visible row alone. With height 24, a viewport
    // of 100 and the bar at 100, row 10 ends at 264, past 200, so the bar goes to 164.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + h > bar->value() + viewport()->height())
        bar->setValue(top + h - viewport()->height());
}

// First and last row on screen, partly visible ones included; empty when there are no rows or
// there is no height to show them in.
std::optional<std::pair<int, int>> TrackTableView::visibleRows() const
{
    const int count = m_model->rowCount();
    const int h = int(m_model->state().rowHeight());
    if (count == 0 || h <= 0 || viewport()->height() <= 0)
        return std::nullopt;
    const int offset = verticalOffset();
    const int first = std::clamp(offset / h, 0, count - 1);
    // The last visible pixel is one less than offset plus height: at row height 24 and offset 0, a
    // viewport of 96 ends in row 95 / 24 = 3, where 96 would wrongly give 4.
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
    // The base class's handler is not called, so assistive tools learn of the change from here.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setLastRow(bottomRight.row());
        event.setFirstColumn(topLeft.column());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

// Both rows are included, so rows 3 to 5 at height 24 cover 72 pixels. Rows outside the viewport
// cause no repaint.
void TrackTableView::updateRows(int first, int last)
{
    const int h = int(m_model->state().rowHeight());
    const QRect rows(0, rowTop(first), viewport()->width(), (last - first + 1) * h);
    const QRect shown = rows.intersected(viewport()->rect());
    if (!shown.isEmpty())
        viewport()->update(shown);
}

// Draws the whole row without calling the base class, so the delegate only supplies the height.
// The background comes first, then the visible cells from left to right, each painted according to
// the entry's kind.
void TrackTableView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const TrackTableEntry *entry = m_model->entry(row);
    if (!entry)
        return;
    const QHeaderView *h = header();
    const double rowHeight = option.rect.height();
    const double left = -horizontalOffset();
    // The row reaches at least the viewport's right edge, even when the columns end before it:
    // with columns of 600 in a viewport of 800 and no scrolling, it is 800 wide.
    const double width = std::max<double>(h->length(), viewport()->width() + horizontalOffset());
    const QRectF rowRect(left, option.rect.top(), width, rowHeight);

    const bool grouped = m_model->state().isGrouped();
    const int coverSection = section(TrackColumn::cover);
    // Stays empty for a flat list or a hidden cover column, so the row's shape takes no account of
    // a cover.
    std::optional<double> coverRight;
    if (grouped && !h->isSectionHidden(coverSection))
        coverRight = h->sectionViewportPosition(coverSection) + h->sectionSize(coverSection);
    const bool playing = m_model->isPlayingRow(row);
    const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
    TrackCellPainter::paintRowBackground(*painter, rowRect, TrackCellLayout::rowShape(rowRect, coverRight), playing,
                                         selected, row == m_hoveredRow, entry->kind == TrackTableEntry::Kind::track);

    const QRect exposed = viewport()->rect();
    // The part of a turn done so far, from 0 up to but not including 1: after 1125 ms the rest is
    // 225, which gives 0.25. With reduced motion it stays at 0.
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
                // An entry with a negative group number gets no slice of a large cover.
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
                // This comes to the cell's left edge plus the header's width: with the row at -50,
                // the cell at 10 and a width of 300, it is -50 + 300 + 60 = 310.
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

// ---- the user's clicks

int TrackTableView::rowAt(double y) const
{
    const int h = int(m_model->state().rowHeight());
    // Positions above the first row are turned away before the cast, which cuts toward zero and
    // would make row 0 of them.
    const double top = y + verticalOffset();
    if (h <= 0 || top < 0)
        return -1;
    const int row = int(top) / h;
    return row < m_model->rowCount() ? row : -1;
}

int TrackTableView::columnAt(double x) const
{
    // Rounded down, so that -0.5 becomes -1 and does not count as the first pixel.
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

// True means the click is used up and must not select. A click in the rating column that hits no
// star returns false and selects the row as usual.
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
    // Returned even when no rating was sent, so a click on a star never falls through to the
    // selection.
    return true;
}

bool TrackTableView::clickedKeyChip(int row, int logical, QPointF point)
{
    if (logical != section(TrackColumn::key))
        return false;
    const std::optional<TrackCell> cell = m_model->cell(row, TrackColumn::key);
    if (!cell || !cell->key)
        return false;
    // Both the hit area and the click are taken relative to the cell's inner box. showKeyPopover()
    // builds the same box, so the wheel is placed by the chip that was hit.
    const QRectF box = TrackCellLayout::cellRect(columnRect(row, TrackColumn::key));
    const double lineHeight = FontTextMetrics::shared().lineHeight(cell->font);
    if (!TrackCellLayout::chipHitRect(box.size(), lineHeight, cell->chipWidth).contains(point - box.topLeft()))
        return false;
    showKeyPopover(row);
    return true;
}

// Does not call the base class, whose own selection handling would compete with clickRows().
void TrackTableView::mousePressEvent(QMouseEvent *event)
{
    // Every change of the selection goes through the rules below, and is reported.
    setFocus(Qt::MouseFocusReason);
    // Cleared at every press, so that a release only settles what its own press left open.
    m_settling.reset();
    m_dragBegan = false;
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
    event->accept();
}

void TrackTableView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Taken and cleared in one step, so the pending click is gone whichever way this method ends.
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
    // Qt sends a double click in place of the second press, and a release still follows; with
    // nothing pending, that release leaves the selection alone.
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
        // Once cast to an unsigned type, a negative number is larger than any list, so this one
        // test guards both ends.
        if (m_callbacks.onPlayGroup && size_t(*play.group) < groups.size())
            m_callbacks.onPlayGroup(groups[size_t(*play.group)]);
    } else if (play.track && m_callbacks.onPlay) {
        m_callbacks.onPlay(*play.track);
    }
}

// Turns a click into a selection: the kind of click, the anchor and the rows selected now give a
// proposal, which is then resolved against the table's rows. With settles set, a press may instead
// be left for mouseReleaseEvent() to finish.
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
    // The anchor is kept as a URL and looked up at each click, so it follows its track after a new
    // sort. If the track has no row, there is no anchor.
    const std::optional<int> anchor = m_anchorID ? state.rows().row(*m_anchorID) : std::nullopt;
    const std::vector<int> proposed = TrackSelection::proposal(click, row, anchor, selected, m_model->rowCount());
    const TrackSelection::Resolved resolved = TrackSelection::resolve(state.rows(), proposed, isCoverColumn(logical));
    m_anchorID = TrackSelection::anchorAfterClick(state, click, row, resolved.rows, m_anchorID);
    selectByUser(resolved, row >= 0 ? std::optional<int>(row) : std::nullopt);
}

// Applies the selection and reports it. When the rows are the same as now, nothing is reported.
void TrackTableView::selectByUser(const TrackSelection::Resolved &resolved, std::optional<int> clickedRow)
{
    if (resolved.rows == selectedRows())
        return;
    selectRows(resolved.rows);
    // NoUpdate moves Qt's current index without touching the selection just made. If no row was
    // clicked, the first selected one is used.
    if (!resolved.rows.empty())
        selectionModel()->setCurrentIndex(m_model->index(clickedRow.value_or(resolved.rows.front()), 0),
                                          QItemSelectionModel::NoUpdate);
    const TrackTableState &state = m_model->state();
    const QSet<QUrl> urls = TrackSelection::trackURLs(state, resolved.rows);
    // Called for every changed selection, with an empty set when no album was picked, so that an
    // earlier pick can be dropped.
    if (m_callbacks.onPickAlbum)
        m_callbacks.onPickAlbum(resolved.pickedAlbum ? urls : QSet<QUrl>());
    // Recorded before it is reported: when updateTable() brings the same cursor back, it neither
    // scrolls nor moves the anchor.
    m_cursorID = TrackSelection::cursor(state, clickedRow, resolved.rows);
    if (m_callbacks.onSelect)
        m_callbacks.onSelect(urls, m_cursorID);
}

// Ignored keys go on to the parent widget, and the tree view's own arrow keys and type-to-search
// do not act.
void TrackTableView::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

// ---- the key wheel

void TrackTableView::showKeyPopover(int row)
{
    // An open wheel is closed first, so that m_keyPopover stands for one wheel at a time.
    closeKeyPopover();
    const std::optional<TrackCell> cell = m_model->cell(row, TrackColumn::key);
    if (!cell || !cell->key)
        return;
    const QRectF box = TrackCellLayout::cellRect(columnRect(row, TrackColumn::key));
    const double lineHeight = FontTextMetrics::shared().lineHeight(cell->font);
    const QRectF anchor =
        TrackCellLayout::keyAnchorRect(box.size(), lineHeight, cell->chipWidth).translated(box.topLeft());
    // The wheel is placed in screen coordinates, so the chip's box is moved out of the viewport's.
    const QRect global(viewport()->mapToGlobal(anchor.topLeft().toPoint()), anchor.size().toSize());

    auto *popover = new KeyWheelPopover(*cell->key, m_defaults, this);
    m_keyPopover = popover;
    connect(popover, &KeyWheelPopover::closed, this, [this, popover] { keyPopoverClosed(popover); });
    // One monitor serves whichever wheel is open, since it asks for m_keyPopover at each key. It
    // may still be there if the previous wheel has not yet reported that it closed.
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

// The popover comes along as an argument so that a late signal from an earlier wheel can be told
// from the present one's.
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

// ---- hover

void TrackTableView::mouseMoveEvent(QMouseEvent *event)
{
    // A held button selects nothing by moving: rows move only by dragging them.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
    const QPointF p = event->position();
    // The row is worked out even with a button held, so the hover follows the pointer during a
    // press.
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
    // Hovering depends on the window being active, so it is worked out again when that changes.
    if (event->type() == QEvent::ActivationChange)
        updateHoverFromPointer();
}

void TrackTableView::updateHoverFromPointer()
{
    // The list scrolled or the window came or went without the pointer moving.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    setHoveredRow(TrackSelection::hoverRow(isActiveWindow(), viewport()->rect().contains(p), rowAt(p.y())));
}

// Takes -1 for no row. Only the row left and the row entered are repainted: going from 3 to 5
// leaves row 4 alone.
void TrackTableView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    // The new row is stored before the repaints are asked for, because drawRow() compares against
    // it.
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
        // The inner block ends this painter before the base class opens its own; a widget takes
        // only one active painter at a time.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), Theme::surface());
    }
    QTreeView::paintEvent(event);
}

// Takes effect at the next drawing: the angle is then fixed at 0, and spinnerTick() asks for no
// more repaints.
void TrackTableView::setReducesMotion(bool reduces)
{
    m_reducesMotion = reduces;
}

// Repaints the row of the track being analyzed, and only while it is on screen; the angle itself
// is worked out in drawRow().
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
