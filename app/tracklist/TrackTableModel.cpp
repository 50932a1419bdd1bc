/*
 * Presents a TrackTableState to Qt's views as a flat table and turns each change of it into the
 * model signals they need. An update is planned, applied and announced in that order, either as
 * one reset or as dataChanged over the rows the state reports. Reads go the other way: data finds
 * the entry first, answers header rows from albumHeader, and takes track rows from the state's
 * track and from cell. A change of cover width or header column has its own entry point and its
 * own signals.
 */
#include "app/tracklist/TrackTableModel.h"

#include "app/look/PlainToolTip.h"

#include <algorithm>

namespace moravel {

// The chip widths are built from *m_metrics, so m_metrics must stay declared before m_chipWidths
// in the class: members are initialised in declaration order.
TrackTableModel::TrackTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_metrics(&FontTextMetrics::shared())
    , m_chipWidths(std::make_unique<KeyChipWidths>(*m_metrics))
{
}

// The metrics are kept by pointer and must outlive their use here. The chip widths are made anew
// because the old ones were built on the previous metrics. No signal is sent.
void TrackTableModel::setTextMetrics(const TextMetrics &metrics)
{
    m_metrics = &metrics;
    m_chipWidths = std::make_unique<KeyChipWidths>(metrics);
}

TrackTableReloads TrackTableModel::update(const TrackTableValue &value, const TrackTableFacts &facts)
{
    // Planned before anything changes, because Qt wants beginResetModel called while the old rows
    // are still in place, and only the plan tells whether a reset is coming.
    TrackTableState::Plan plan = m_state.plan(value, facts);
    const bool full = plan.rows == TrackTableState::Plan::Rows::full;
    if (full)
        beginResetModel();
    TrackTableReloads reloads = m_state.apply(value, facts, std::move(plan));
    // A reset makes views read everything again, so the row lists need no signals of their own.
    if (full) {
        endResetModel();
        return reloads;
    }
    // Sent after apply, so a view that reads back at once gets the new values. The narrower lists
    // touch only their own column, which spares the rest of the row a repaint.
    const int last = TrackColumns::count - 1;
    reloadRows(reloads.rows, 0, last);
    const int key = int(TrackColumn::key);
    reloadRows(reloads.keyRows, key, key);
    const int index = int(TrackColumn::index);
    reloadRows(reloads.indexRows, index, index);
    for (const TrackColumn column : {TrackColumn::cover, TrackColumn::rowCover})
        reloadRows(reloads.coverRows, int(column), int(column));
    return reloads;
}

// Rows 2, 3, 4 and 9 give two signals, 2 to 4 and 9 to 9. Unsorted rows would still be announced,
// but in more pieces.
void TrackTableModel::reloadRows(const std::vector<int> &rows, int firstColumn, int lastColumn)
{
    // Rows come ascending; each run of neighbouring rows is announced once.
    const int count = rowCount();
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        // Each run is cut to the rows that exist: with 10 rows, a run from 8 to 11 is announced as
        // 8 to 9, and one wholly outside sends nothing.
        const int first = std::max(rows[i], 0);
        const int last = std::min(rows[j], count - 1);
        if (first <= last)
            emit dataChanged(index(first, firstColumn), index(last, lastColumn));
        i = j + 1;
    }
}

void TrackTableModel::reloadColumn(const std::vector<int> &rows, TrackColumn column)
{
    reloadRows(rows, int(column), int(column));
}

bool TrackTableModel::coverWidthChanged(std::optional<double> coverWidth)
{
    // Only the number of rows matters, not the width: at a row height of 20, going from 90 to 100
    // stays at 5 rows and changes nothing, while 101 needs 6 and resets. An ungrouped list has no
    // album blocks to lengthen, so it is left alone.
    const int r = TrackTableLayout::rowsPerCover(coverWidth, m_state.rowHeight());
    if (!m_state.isGrouped() || r == m_state.rows().rowsPerCover)
        return false;
    beginResetModel();
    m_state.rebuildForCoverWidth(coverWidth);
    endResetModel();
    return true;
}

void TrackTableModel::setHeaderColumn(std::optional<TrackColumn> column)
{
    if (column == m_headerColumn)
        return;
    // Stored even for an ungrouped list, which has no header rows to announce, so the label is in
    // the right column once albums appear.
    m_headerColumn = column;
    if (!m_state.isGrouped())
        return;
    const auto &entries = m_state.entries();
    for (int row = 0; row < int(entries.size()); ++row) {
        if (entries[size_t(row)].kind != TrackTableEntry::Kind::header)
            continue;
        // The whole row is announced, since the label leaves one column and turns up in another.
        emit dataChanged(index(row, 0), index(row, TrackColumns::count - 1));
    }
}

// The pointer leads into the state's entries and must not be kept across an update or a rebuild.
const TrackTableEntry *TrackTableModel::entry(int row) const
{
    const auto &entries = m_state.entries();
    return row >= 0 && size_t(row) < entries.size() ? &entries[size_t(row)] : nullptr;
}

std::optional<TrackCell> TrackTableModel::cell(int row, TrackColumn column) const
{
    const Track *track = m_state.trackAt(row);
    if (!track || TrackColumns::isCover(column))
        return std::nullopt;
    TrackRowState state;
    // Either id may be none, so each is tested before it is dereferenced.
    state.playing = m_state.playingID() && track->url == *m_state.playingID();
    state.analysing = m_state.analyzingID() && track->url == *m_state.analyzingID();
    state.heard = m_state.heardIDs().contains(track->url);
    return TrackCells::cell(column, *track, state, m_state.keyStyle(), m_state.fonts(), *m_chipWidths);
}

std::optional<AlbumHeaderText> TrackTableModel::albumHeader(int row) const
{
    const TrackTableEntry *e = entry(row);
    if (!e || e->kind != TrackTableEntry::Kind::header)
        return std::nullopt;
    const AlbumGrouping::Group *group = m_state.groupAt(row);
    return TrackCells::albumHeader(m_state.headerTitle(e->group), group ? group->artist : std::nullopt,
                                   m_state.fonts());
}

bool TrackTableModel::isPlayingRow(int row) const
{
    const Track *track = m_state.trackAt(row);
    return track && m_state.playingID() && track->url == *m_state.playingID();
}

QModelIndex TrackTableModel::index(int row, int column, const QModelIndex &parent) const
{
    // The view asks for every row's index when it lays out new rows: bounds checked here, not
    // through the virtual counts, which at tens of thousands of rows shows.
    if (parent.isValid() || row < 0 || column < 0 || size_t(row) >= m_state.entries().size() || column >= TrackColumns::count)
        return {};
    return createIndex(row, column);
}

int TrackTableModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so any valid parent must report zero rows, and likewise
    // zero columns.
    return parent.isValid() ? 0 : int(m_state.entries().size());
}

int TrackTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TrackColumns::count;
}

QVariant TrackTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= TrackColumns::count)
        return {};
    const TrackTableEntry *e = entry(index.row());
    if (!e)
        return {};
    const auto column = TrackColumn(index.column());
    // Answered ahead of the header and track branches, so it works in every column of every kind
    // of row, fillers included.
    if (role == EntryKindRole)
        return int(e->kind);
    if (e->kind == TrackTableEntry::Kind::header) {
        // With no header column set this comparison fails for every column, which is how the
        // labels are hidden.
        if (column != m_headerColumn)
            return {};
        // Dereferenced without a test because albumHeader gives none only for rows that are not
        // headers, and this one is.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return albumHeader(index.row())->plainText();
        return {};
    }
    const Track *track = m_state.trackAt(index.row());
    if (!track)
        return {};
    switch (role) {
    case UrlRole:
        return track->url;
    case Qt::DisplayRole:
        return TrackCells::text(column, *track);
    case Qt::ToolTipRole:
        if (const auto tip = TrackCells::toolTip(column, *track))
            return PlainToolTip::of(*tip);
        return {};
    case Qt::AccessibleTextRole: {
        if (TrackColumns::isCover(column))
            return {};
        // cell gives none only without a track or in a cover column, and both have been ruled out
        // by now. Code that moves this must keep those two checks ahead of it.
        const TrackCell c = *cell(index.row(), column);
        return c.accessibleValue.isEmpty() ? c.symbolDescription : c.accessibleValue;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (TrackColumns::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= TrackColumns::count)
        return {};
    const auto column = TrackColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return TrackColumns::title(column);
    case Qt::ToolTipRole:
        if (const auto tip = TrackColumns::headerToolTip(column))
            return *tip;
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (TrackColumns::definition(column).headerAlignsRight ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

Qt::ItemFlags TrackTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Header and filler rows get the same flags as tracks; TrackSelection::resolve is what
    // replaces them with their album's tracks.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace moravel
