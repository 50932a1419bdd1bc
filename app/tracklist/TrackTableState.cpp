#include "app/tracklist/TrackTableState.h"

#include "core/base/LetGo.h"
#include "core/base/SameURL.h"
#include "core/tracks/TrackParts.h"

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

// Copying a URL touches its shared data, which for a long list is mostly memory the cache does
// not hold: a long list's URLs are taken in parts, on several threads.
std::vector<QUrl> urlsOf(const std::vector<Track> &playlist, std::span<const TrackIndex> order)
{
    std::vector<QUrl> urls(order.size());
    TrackParts::run(order.size(), TrackParts::partsFor(order.size()), [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            urls[i] = playlist[order[i]].url;
    });
    return urls;
}

// A playlist position the visible list shows in more than one place.
constexpr int shownTwice = -2;

// Whether the visible list holds only positions inside the playlist.
bool orderFits(const TrackTableValue &value)
{
    const size_t count = value.playlistSize();
    return std::all_of(value.order.begin(), value.order.end(), [count](TrackIndex i) { return i < count; });
}

std::span<const Track> playlistOf(const TrackTableValue &value)
{
    return value.playlist ? std::span<const Track>(*value.playlist) : std::span<const Track>();
}

// The albums whose folder release name differs, of albums that are otherwise the same.
std::vector<int> releaseChanges(std::span<const AlbumGrouping::Group> stored, std::span<const AlbumGrouping::Group> now)
{
    std::vector<int> changed;
    for (size_t g = 0; g < stored.size() && g < now.size(); ++g)
        if (stored[g].folderRelease != now[g].folderRelease)
            changed.push_back(int(g));
    return changed;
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
    if (value.playlist != m_playlist || !orderFits(value) || value.size() != m_order.size()
        || value.groups.size() != m_groups.size()) {
        plan.rows = Plan::Rows::full;
        return plan;
    }
    // Told which tracks may have changed, and with the list and its albums as they were: only
    // those are looked at. The order is compared as integers, which costs next to nothing.
    if (value.changedPositions && value.playlistSize() == m_placeOfPosition.size()
        && std::equal(value.order.begin(), value.order.end(), m_order.begin(), m_order.end())
        && std::equal(value.groups.begin(), value.groups.end(), m_groups.begin(), m_groups.end(),
                      TrackTableLayout::sameAlbumRows)) {
        bool walk = false;
        for (const TrackIndex position : *value.changedPositions) {
            if (position >= m_placeOfPosition.size())
                continue;
            const int i = m_placeOfPosition[position];
            // A track shown twice, or one that is another file now: the whole list is looked at.
            if (i == shownTwice || (i >= 0 && !sameURL((*value.playlist)[position].url, m_urls[size_t(i)]))) {
                walk = true;
                break;
            }
            if (i >= 0)
                plan.changed.push_back(i);
        }
        if (!walk) {
            sortUnique(plan.changed);
            plan.changedGroups = releaseChanges(m_groups, value.groups);
            plan.rows = plan.changed.empty() && plan.changedGroups.empty() ? Plan::Rows::unchanged : Plan::Rows::inPlace;
            return plan;
        }
        plan.changed.clear();
    }
    // Anything may have changed. The rows stay when they show the same files in the same albums;
    // which of their tracks changed cannot be told without a copy of them, so every row on
    // screen is drawn again (the rows off screen read their tracks when they come on).
    if (!TrackTableLayout::hasSameLayout(m_urls, m_groups, playlistOf(value), value.order, value.groups)) {
        plan.rows = Plan::Rows::full;
        return plan;
    }
    plan.changedGroups = releaseChanges(m_groups, value.groups);
    plan.anyPlace = true;
    plan.rows = Plan::Rows::inPlace;
    return plan;
}

void TrackTableState::storeVisible(const TrackTableValue &value)
{
    m_playlist = value.playlist;
    ++m_listGeneration;
    // The list stored before is let go of on another thread: its albums' names and its URLs
    // are mostly the last copies of their text, and freeing them took longer than the rest of
    // a new list's pass.
    LetGo::later(std::exchange(m_groups, {}));
    LetGo::later(std::exchange(m_urls, {}));
    m_order.clear();
    m_placeOfPosition.clear();
    m_positionsEnd = 0;
    m_placeByURL.clear();
    m_placeByURLMade = false;
    if (!orderFits(value))
        return; // a list that points past the playlist shows nothing rather than garbage
    const std::vector<Track> &playlist = *value.playlist;
    m_order.assign(value.order.begin(), value.order.end());
    m_urls = urlsOf(playlist, m_order);
    m_placeOfPosition.assign(playlist.size(), -1);
    for (size_t i = 0; i < m_order.size(); ++i) {
        const TrackIndex position = m_order[i];
        int &place = m_placeOfPosition[position];
        place = place == -1 ? int(i) : shownTwice;
        m_positionsEnd = std::max(m_positionsEnd, size_t(position) + 1);
    }
    // Albums that are not runs of the list leave it ungrouped.
    const size_t count = m_order.size();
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
        m_rows.rebuild(m_order.size(), m_groups, plan.rowsPerCover);
        m_trackChanges = {};
        reloads.all = true;
        reloads.coverRows.clear();
        return reloads;
    case Plan::Rows::unchanged:
        break;
    case Plan::Rows::inPlace: {
        // The rows stay as they are: the tracks are read where they stand, the albums' release
        // names taken over, and the changed rows drawn again where they are on screen.
        for (const int g : plan.changedGroups)
            m_groups[size_t(g)] = value.groups[size_t(g)];
        if (plan.anyPlace) {
            m_trackChanges = {};
            reloads.rows = rowRange(facts.visibleRows, int(m_rows.entries.size()));
            break;
        }
        // Changes nobody takes are kept no longer than a list's worth.
        if (!m_trackChanges.all) {
            m_trackChanges.places.insert(m_trackChanges.places.end(), plan.changed.begin(), plan.changed.end());
            if (m_trackChanges.places.size() > m_order.size())
                m_trackChanges = {};
        }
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
    m_rows.rebuild(m_order.size(), m_groups, r);
    return true;
}

const Track *TrackTableState::trackOfPlace(size_t place) const
{
    if (!m_playlist || place >= m_order.size() || m_order[place] >= m_playlist->size())
        return nullptr;
    return &(*m_playlist)[m_order[place]];
}

TrackRows TrackTableState::visibleTracks() const
{
    static const std::vector<Track> noTracks;
    static const TrackIndices noRows;
    if (!m_playlist || m_positionsEnd > m_playlist->size())
        return {noTracks, noRows};
    return {*m_playlist, m_order};
}

int TrackTableState::placeOf(const QUrl &url) const
{
    if (m_positionOf) {
        const std::optional<TrackIndex> position = m_positionOf(url);
        if (position && *position < m_placeOfPosition.size()) {
            const int place = m_placeOfPosition[*position];
            if (place == -1)
                return -1;
            if (place >= 0 && sameURL(m_urls[size_t(place)], url))
                return place;
        }
        // Not in the playlist, the playlist moved on since this list was stored, or the URL is
        // shown twice: the walk below answers for the list as stored.
    }
    if (!m_placeByURLMade) {
        m_placeByURL.clear();
        m_placeByURL.reserve(qsizetype(m_urls.size()));
        for (size_t i = 0; i < m_urls.size(); ++i)
            m_placeByURL.insert(m_urls[i], int(i));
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
    return entry.kind == TrackTableEntry::Kind::track && entry.track >= 0 ? trackOfPlace(size_t(entry.track)) : nullptr;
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
    bool loading = false;
    for (size_t place = g.first; place < g.first + g.count && !loading; ++place)
        if (const Track *track = trackOfPlace(place))
            loading = !track->tagsLoaded;
    return AlbumGroup::headerTitleOf(g.title, g.folderRelease, g.count ? trackOfPlace(g.first) : nullptr, loading);
}

} // namespace moravel
