#include "app/tracklist/TrackTableState.h"

#include <algorithm>

namespace moravel {

namespace {

void sortUnique(std::vector<int> &rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

std::vector<int> rowRange(const std::optional<std::pair<int, int>> &range, int rowCount)
{
    std::vector<int> rows;
    if (!range)
        return rows;
    const int first = std::max(range->first, 0);
    const int last = std::min(range->second, rowCount - 1);
    for (int row = first; row <= last; ++row)
        rows.push_back(row);
    return rows;
}

// A playlist position the visible list shows in more than one place.
constexpr int shownTwice = -2;

// Whether the visible list holds only positions inside the playlist.
bool orderFits(const TrackTableValue &value)
{
    const size_t count = value.playlist.size();
    return std::all_of(value.order.begin(), value.order.end(), [count](TrackIndex i) { return i < count; });
}

} // namespace

int TrackTableReloads::rowCount(int tableRows) const
{
    if (all)
        return tableRows;
    std::vector<int> touched = rows;
    touched.insert(touched.end(), keyRows.begin(), keyRows.end());
    touched.insert(touched.end(), indexRows.begin(), indexRows.end());
    touched.insert(touched.end(), coverRows.begin(), coverRows.end());
    sortUnique(touched);
    return int(touched.size());
}

TrackTableState::Plan TrackTableState::plan(const TrackTableValue &value, const TrackTableFacts &facts) const
{
    Plan plan;
    plan.rowHeight = TrackTableLayout::rowHeight(value.rowHeight, value.textSize);
    plan.rowsPerCover = TrackTableLayout::rowsPerCover(facts.coverWidth, plan.rowHeight);

    // A new row height or text size draws every row again.
    if (plan.rowHeight != m_rowHeight || value.textSize != m_fonts.size) {
        plan.rows = Plan::Rows::full;
        return plan;
    }
    // A cover that spans another number of rows changes the fillers of a grouped list.
    if (!m_groups.empty() && plan.rowsPerCover != m_rows.rowsPerCover) {
        plan.rows = Plan::Rows::full;
        return plan;
    }
    if (!orderFits(value) || value.size() != m_tracks.size() || value.groups.size() != m_groups.size()) {
        plan.rows = Plan::Rows::full;
        return plan;
    }
    // Told which tracks may have changed, and with the list and its albums as they were: only
    // those are looked at. The order is compared as integers, which costs next to nothing.
    if (value.changedPositions && value.playlist.size() == m_placeOfPosition.size()
        && std::equal(value.order.begin(), value.order.end(), m_order.begin(), m_order.end())
        && std::equal(value.groups.begin(), value.groups.end(), m_groups.begin(), m_groups.end())) {
        bool walk = false;
        for (const TrackIndex position : *value.changedPositions) {
            if (position >= m_placeOfPosition.size())
                continue;
            const int i = m_placeOfPosition[position];
            if (i == shownTwice) {
                walk = true;
                break;
            }
            if (i < 0 || m_tracks[size_t(i)] == value.track(size_t(i)))
                continue;
            plan.changed.push_back(i);
        }
        if (!walk) {
            sortUnique(plan.changed);
            plan.rows = plan.changed.empty() ? Plan::Rows::unchanged : Plan::Rows::inPlace;
            return plan;
        }
        plan.changed.clear();
    }
    // One walk finds both whether the rows keep their tracks and which tracks changed.
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        const Track &stored = m_tracks[i];
        const Track &now = value.track(i);
        if (stored == now)
            continue;
        if (stored.url != now.url) {
            plan.rows = Plan::Rows::full;
            plan.changed.clear();
            return plan;
        }
        plan.changed.push_back(int(i));
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const AlbumGrouping::Group &a = m_groups[g];
        const AlbumGrouping::Group &b = value.groups[g];
        if (a.id != b.id || a.title != b.title || a.artist != b.artist || a.first != b.first || a.count != b.count) {
            plan.rows = Plan::Rows::full;
            plan.changed.clear();
            return plan;
        }
        if (a.folderRelease != b.folderRelease)
            plan.changedGroups.push_back(int(g));
    }
    plan.rows = plan.changed.empty() && plan.changedGroups.empty() ? Plan::Rows::unchanged : Plan::Rows::inPlace;
    return plan;
}

void TrackTableState::storeVisible(const TrackTableValue &value)
{
    m_tracks.clear();
    m_groups.clear();
    m_order.clear();
    m_placeOfPosition.clear();
    m_placeByURL.clear();
    m_placeByURLMade = false;
    if (!orderFits(value))
        return; // a list that points past the playlist shows nothing rather than garbage
    m_tracks.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
        m_tracks.push_back(value.track(i));
    m_order.assign(value.order.begin(), value.order.end());
    m_placeOfPosition.assign(value.playlist.size(), -1);
    for (size_t i = 0; i < m_order.size(); ++i) {
        int &place = m_placeOfPosition[m_order[i]];
        place = place == -1 ? int(i) : shownTwice;
    }
    // Albums that are not runs of the list leave it ungrouped.
    const size_t count = m_tracks.size();
    if (std::all_of(value.groups.begin(), value.groups.end(), [count](const AlbumGrouping::Group &g) {
            return g.first <= count && g.count <= count - g.first;
        }))
        m_groups.assign(value.groups.begin(), value.groups.end());
}

TrackTableReloads TrackTableState::apply(const TrackTableValue &value, const TrackTableFacts &facts, Plan plan)
{
    TrackTableReloads reloads;
    m_rowHeight = plan.rowHeight;
    m_fonts.size = value.textSize;
    m_positionOf = value.positionOf;

    const int rowCountBefore = int(m_rows.entries.size());
    if (value.staleCovers != m_staleCovers) {
        m_staleCovers = value.staleCovers;
        reloads.staleCovers = value.staleCovers;
        reloads.coverRows = rowRange(facts.visibleRows, rowCountBefore);
    }

    const bool keyStyleChanged = value.keyStyle != m_keyStyle;
    m_keyStyle = value.keyStyle;
    // The tracks whose heard state changed; the same set (usually the very same data) spares
    // the walk.
    QSet<QUrl> heardChanged;
    if (value.heard != m_heardIDs) {
        heardChanged = value.heard;
        for (const QUrl &url : std::as_const(m_heardIDs))
            if (!heardChanged.remove(url))
                heardChanged.insert(url);
        m_heardIDs = value.heard;
    }

    switch (plan.rows) {
    case Plan::Rows::full:
        storeVisible(value);
        m_playingID = value.playingID;
        m_analyzingID = value.analyzing;
        m_rows = TrackTableRows::build(m_tracks, m_groups, plan.rowsPerCover);
        ++m_revision;
        reloads.all = true;
        reloads.coverRows.clear();
        return reloads;
    case Plan::Rows::unchanged:
        break;
    case Plan::Rows::inPlace: {
        // The rows stay as they are: only the changed tracks (and the albums' release names)
        // are taken over, and their rows drawn again where they are on screen.
        for (const int i : plan.changed)
            m_tracks[size_t(i)] = value.track(size_t(i));
        for (const int g : plan.changedGroups)
            m_groups[size_t(g)] = value.groups[size_t(g)];
        ++m_revision;
        const auto visible = facts.visibleRows;
        for (const int i : plan.changed) {
            if (const auto row = m_rows.rowOfPlace(i))
                if (visible && *row >= visible->first && *row <= visible->second)
                    reloads.rows.push_back(*row);
        }
        break;
    }
    }

    // The playing track: its old and its new row.
    if (value.playingID != m_playingID) {
        for (const auto &id : {m_playingID, value.playingID})
            if (id)
                if (const auto found = this->row(*id)) {
                    reloads.rows.push_back(*found);
                    reloads.playingRows.push_back(*found);
                }
        m_playingID = value.playingID;
    }
    for (const QUrl &url : std::as_const(heardChanged))
        if (const auto found = this->row(url))
            reloads.rows.push_back(*found);
    sortUnique(reloads.rows);

    if (keyStyleChanged)
        reloads.keyRows = rowRange(facts.visibleRows, int(m_rows.entries.size()));

    if (value.analyzing != m_analyzingID) {
        for (const auto &id : {m_analyzingID, value.analyzing})
            if (id)
                if (const auto found = this->row(*id))
                    reloads.indexRows.push_back(*found);
        m_analyzingID = value.analyzing;
    }
    return reloads;
}

bool TrackTableState::rebuildForCoverWidth(std::optional<double> coverWidth)
{
    if (m_groups.empty())
        return false;
    const int r = TrackTableLayout::rowsPerCover(coverWidth, m_rowHeight);
    if (r == m_rows.rowsPerCover)
        return false;
    m_rows = TrackTableRows::build(m_tracks, m_groups, r);
    ++m_revision;
    return true;
}

int TrackTableState::placeOf(const QUrl &url) const
{
    if (m_positionOf) {
        const std::optional<TrackIndex> position = m_positionOf(url);
        if (position && *position < m_placeOfPosition.size()) {
            const int place = m_placeOfPosition[*position];
            if (place == -1)
                return -1;
            if (place >= 0 && m_tracks[size_t(place)].url == url)
                return place;
        }
        // Not in the playlist, the playlist moved on since this list was stored, or the URL is
        // shown twice: the walk below answers for the list as stored.
    }
    if (!m_placeByURLMade) {
        m_placeByURL.clear();
        m_placeByURL.reserve(qsizetype(m_tracks.size()));
        for (size_t i = 0; i < m_tracks.size(); ++i)
            m_placeByURL.insert(m_tracks[i].url, int(i));
        m_placeByURLMade = true;
    }
    return m_placeByURL.value(url, -1);
}

std::optional<int> TrackTableState::row(const QUrl &url) const
{
    return m_rows.rowOfPlace(placeOf(url));
}

const Track *TrackTableState::trackAt(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.entries.size())
        return nullptr;
    const TrackTableEntry &entry = m_rows.entries[size_t(row)];
    return entry.kind == TrackTableEntry::Kind::track ? &m_tracks[size_t(entry.track)] : nullptr;
}

const AlbumGrouping::Group *TrackTableState::groupAt(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.entries.size())
        return nullptr;
    const int g = m_rows.entries[size_t(row)].group;
    return g >= 0 && size_t(g) < m_groups.size() ? &m_groups[size_t(g)] : nullptr;
}

AlbumGroup::HeaderTitle TrackTableState::headerTitle(int group) const
{
    if (group < 0 || size_t(group) >= m_groups.size())
        return AlbumGroup::headerTitleOf(std::nullopt, std::nullopt, nullptr, false);
    const AlbumGrouping::Group &g = m_groups[size_t(group)];
    const auto begin = m_tracks.begin() + std::ptrdiff_t(g.first);
    const auto end = begin + std::ptrdiff_t(g.count);
    const bool loading = std::any_of(begin, end, [](const Track &t) { return !t.tagsLoaded; });
    return AlbumGroup::headerTitleOf(g.title, g.folderRelease, g.count ? &*begin : nullptr, loading);
}

} // namespace moravel
