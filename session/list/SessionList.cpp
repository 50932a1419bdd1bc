// The playlist and its index, the visible order rebuilt in full by one operation after any of
// its inputs changes, the selection, and the URL sweep.
#include "session/list/SessionList.h"

#include "core/base/LetGo.h"
#include "core/base/Text.h"
#include "core/display/ListSummary.h"
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackSorter.h"
#include "platform/UserDefaults.h"
#include "session/Property.h"
#include "session/SettingsDefaults.h"

#include <QStringList>

#include <algorithm>

namespace moravel {

namespace K = SettingKey;

SessionList::SessionList(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_isGrouping(defaults.boolean(K::groupByAlbum))
    , m_sortsInsideAlbums(defaults.boolean(K::sortInsideAlbums))
{
}

SessionList::~SessionList()
{
    // The build reads the playlist: it ends before the playlist goes.
    if (m_orderBuild)
        m_orderBuild->done.wait();
}

// Properties whose callers do what else is needed themselves: no effect here.
#define MORAVEL_LIST_SETTER(Type, name, Name)                                                                          \
    void SessionList::set##Name(Type value)                                                                            \
    {                                                                                                                  \
        if (assignProperty(m_##name, std::move(value)))                                                                \
            emit name##Changed();                                                                                      \
    }

MORAVEL_LIST_SETTER(TrackSort, sort, Sort)
MORAVEL_LIST_SETTER(QSet<QUrl>, selectedIDs, SelectedIDs)
MORAVEL_LIST_SETTER(std::optional<QUrl>, selectedID, SelectedID)
MORAVEL_LIST_SETTER(int, scrollRequest, ScrollRequest)
MORAVEL_LIST_SETTER(StaleCovers, staleCovers, StaleCovers)

#undef MORAVEL_LIST_SETTER

// ---- the playlist

void SessionList::setTracks(std::vector<Track> tracks)
{
    assignTracks(std::move(tracks), std::nullopt, std::nullopt);
}

void SessionList::setTracks(Indexed indexed)
{
    assignTracks(std::move(indexed.tracks), std::move(indexed.index), std::move(indexed.order), std::move(indexed.urls));
}

void SessionList::assignTracks(std::vector<Track> tracks, std::optional<QHash<QUrl, int>> index,
                               std::optional<PreparedOrder> order, std::shared_ptr<const std::vector<QUrl>> urls)
{
    settleOrderBuild();
    m_sharedTexts.clear();
    const bool changed = assignProperty(m_tracks, std::move(tracks));
    // The URLs of the playlist before may be their last copies: freed elsewhere.
    LetGo::later(std::exchange(m_sharedURLs, urls && urls->size() == m_tracks.size() ? std::move(urls) : nullptr));
    // Indexed before anyone hears of the new playlist.
    if (index)
        m_indexByID = std::move(*index);
    if (changed)
        tracksEdited();
    if (order) {
        m_keptOrders.push_back({{QString(), order->madeFor.groupsByAlbum, order->madeFor.sort},
                                std::move(order->order),
                                std::move(order->groups),
                                std::nullopt});
        if (order->groupingFacts)
            m_groupingFacts = std::move(order->groupingFacts);
    }
    emit playlistAssigned();
}

void SessionList::editTracks(const std::function<void(std::vector<Track> &)> &edit)
{
    settleOrderBuild();
    // Taken out and assigned back: compared with an empty list, so any playlist counts as
    // changed, without a copy of it.
    std::vector<Track> tracks = std::exchange(m_tracks, {});
    edit(tracks);
    setTracks(std::move(tracks));
}

void SessionList::markUnplayable(TrackIndex position)
{
    settleOrderBuild();
    m_tracks[position].isUnplayable = true;
    m_tracksChangedSinceOrder = true;
}

void SessionList::tellTracksEdited()
{
    emit tracksChanged();
    emit playlistAssigned();
}

void SessionList::tracksEdited()
{
    m_tracksChangedSinceOrder = true;
    forgetWhatWasRead();
    m_rowInOrderStale = true;
    m_shownTotals.reset();
    // A shorter playlist would leave positions pointing past its end until the rebuild
    // that follows: the visible list is empty until then instead.
    const TrackIndex count = TrackIndex(m_tracks.size());
    if (std::any_of(m_order.begin(), m_order.end(), [&](TrackIndex i) { return i >= count; })) {
        m_order.clear();
        m_groups.clear();
    }
    emit tracksChanged();
}

SessionList::TagMerge SessionList::mergeTags(std::span<const TagReading> batch, MovedRows moved)
{
    if (batch.empty())
        return {};
    settleOrderBuild();
    // Merged where the tracks stand; each merged track's value before the merge is kept aside,
    // once, to tell whether the merge moves it in the visible list.
    // A URL read twice in one batch takes its readings in turn.
    std::vector<std::pair<TrackIndex, Track>> before;
    QSet<TrackIndex> seen;
    bool found = false;
    for (const TagReading &reading : batch) {
        const std::optional<TrackIndex> position = playlistPosition(reading.url);
        if (!position)
            continue; // removed while its tags were read
        found = true;
        Track &track = m_tracks[*position];
        if (!seen.contains(*position)) {
            Track merged = track;
            merged.applyTags(reading.tags);
            shareRepeatedTexts(merged);
            if (merged == track)
                continue;
            seen.insert(*position);
            before.emplace_back(*position, std::exchange(track, std::move(merged)));
        } else {
            track.applyTags(reading.tags);
            shareRepeatedTexts(track);
        }
    }
    // A URL read twice may end as it began.
    std::erase_if(before, [this](const std::pair<TrackIndex, Track> &b) { return b.second == m_tracks[b.first]; });
    // Readings that changed nothing still count as a change of the playlist for its save.
    if (found)
        emit playlistAssigned();
    return tellMerged(std::move(before), moved);
}

SessionList::TagMerge SessionList::changeInPlace(std::vector<std::pair<TrackIndex, Track>> changes)
{
    settleOrderBuild();
    std::vector<std::pair<TrackIndex, Track>> before;
    before.reserve(changes.size());
    for (auto &[position, track] : changes) {
        if (position >= m_tracks.size() || track == m_tracks[position])
            continue;
        if (track.url != m_tracks[position].url)
            m_sharedURLs.reset();
        before.emplace_back(position, std::exchange(m_tracks[position], std::move(track)));
    }
    if (before.empty())
        return {};
    emit playlistAssigned();
    return tellMerged(std::move(before), MovedRows::rebuild);
}

SessionList::TagMerge SessionList::tellMerged(std::vector<std::pair<TrackIndex, Track>> before, MovedRows moved)
{
    if (before.empty())
        return {};
    forgetWhatWasRead();
    const bool movesRows = mergeMovesRows(before);
    if (movesRows && moved == MovedRows::rebuild) {
        refreshAfterMerges();
        return {};
    }

    // The rows stay: the views bring the merged rows up to date alone, and the status text's
    // sums take the merged tracks' differences.
    if (m_shownTotals) {
        for (const auto &[position, old] : before) {
            if (rowInOrder(position) < 0)
                continue;
            m_shownTotals->remove(old);
            m_shownTotals->add(m_tracks[position]);
        }
    }
    TrackIndices positions;
    positions.reserve(before.size());
    for (const auto &[position, old] : before)
        positions.push_back(position);
    std::sort(positions.begin(), positions.end());
    m_mergedPositions = std::move(positions);
    emit tracksChanged();
    emit orderChanged();
    m_mergedPositions.reset();
    return {std::move(before), movesRows};
}

void SessionList::refreshAfterMerges(Rebuild rebuild)
{
    if (rebuild == Rebuild::now) {
        tracksEdited();
        refreshOrder();
        return;
    }
    settleOrderBuild();
    // Grouping 50,000 tracks takes longer than a frame. Nothing changes the playlist while the
    // worker reads it: every change waits for the build first.
    const quint64 number = ++m_orderBuilds;
    auto result = std::make_shared<Ordered>();
    std::future<void> done = std::async(std::launch::async, [this, number, result, inputs = orderInputs()] {
        *result = ordered(m_tracks, inputs);
        QMetaObject::invokeMethod(this, [this, number] { orderBuilt(number); }, Qt::QueuedConnection);
    });
    m_orderBuild = OrderBuild{number, std::move(done), std::move(result)};
}

void SessionList::orderBuilt(quint64 build)
{
    if (m_orderBuild && m_orderBuild->number == build)
        settleOrderBuild();
}

void SessionList::settleOrderBuild()
{
    if (!m_orderBuild)
        return;
    m_orderBuild->done.wait();
    OrderBuild build = std::move(*m_orderBuild);
    m_orderBuild.reset();
    if (build.wanted)
        takeOrder(std::move(*build.result));
}

void SessionList::takeOrder(Ordered ordered)
{
    tracksEdited();
    emit orderRebuilding();
    m_groupingFacts = std::move(ordered.groupingFacts);
    setOrder(std::move(ordered.order), std::move(ordered.groups));
    m_shownMatches.reset();
    emit orderRebuilt();
}

void SessionList::forgetWhatWasRead()
{
    m_groupingFacts.reset();
    m_narrowing.forget();
    m_orderMadeFor.reset();
    m_shownMatches.reset();
    if (!m_keptOrders.empty())
        LetGo::later(std::exchange(m_keptOrders, {}));
}

void SessionList::shareRepeatedTexts(Track &track)
{
    // The tracks of an album, an artist or a genre hold one copy of its name, not one each: at
    // 50,000 tracks that is megabytes.
    for (std::optional<QString> *text : {&track.artist, &track.album, &track.genre, &track.year, &track.key, &track.comment}) {
        if (!*text)
            continue;
        const auto held = m_sharedTexts.constFind(**text);
        if (held != m_sharedTexts.cend())
            **text = *held;
        else
            m_sharedTexts.insert(**text);
    }
}

std::shared_ptr<const std::vector<QUrl>> SessionList::sharedURLs() const
{
    if (!m_sharedURLs)
        m_sharedURLs = std::make_shared<const std::vector<QUrl>>(Playlist::urls(m_tracks));
    return m_sharedURLs;
}

std::optional<TrackIndex> SessionList::playlistPosition(const QUrl &url) const
{
    const auto found = m_indexByID.constFind(url);
    if (found == m_indexByID.cend())
        return std::nullopt;
    const int i = *found;
    if (i < 0 || size_t(i) >= m_tracks.size() || m_tracks[size_t(i)].url != url)
        return std::nullopt;
    return TrackIndex(i);
}

std::optional<Track> SessionList::track(const QUrl &url) const
{
    if (const std::optional<TrackIndex> position = playlistPosition(url))
        return m_tracks[*position];
    return std::nullopt;
}

const Track *SessionList::playlistTrack(const QUrl &url) const
{
    const std::optional<TrackIndex> position = playlistPosition(url);
    return position ? &m_tracks[*position] : nullptr;
}

std::optional<std::vector<bool>> SessionList::markedPositions(const QSet<QUrl> &urls) const
{
    // Only an index with one entry per track finds every track of a URL.
    if (size_t(m_indexByID.size()) != m_tracks.size())
        return std::nullopt;
    std::vector<bool> marked(m_tracks.size(), false);
    for (const QUrl &url : urls) {
        const auto found = m_indexByID.constFind(url);
        if (found == m_indexByID.cend())
            continue;
        const size_t i = size_t(*found);
        if (i >= m_tracks.size() || m_tracks[i].url != url)
            return std::nullopt; // stale
        marked[i] = true;
    }
    return marked;
}

QHash<QUrl, int> SessionList::indexOf(const std::vector<Track> &tracks)
{
    QHash<QUrl, int> index;
    index.reserve(qsizetype(tracks.size()));
    // Last to first, so that a URL listed twice keeps its first position.
    for (size_t i = tracks.size(); i-- > 0;)
        index.insert(tracks[i].url, int(i));
    return index;
}

SessionList::Indexed SessionList::indexed(std::vector<Track> tracks, std::optional<OrderRequest> order)
{
    QHash<QUrl, int> index = indexOf(tracks);
    std::optional<PreparedOrder> prepared;
    if (order) {
        Ordered o = ordered(tracks, {QString(), order->groupsByAlbum, order->sort, nullptr});
        prepared = PreparedOrder{*order, std::move(o.order), std::move(o.groups), std::move(o.groupingFacts)};
    }
    auto urls = std::make_shared<const std::vector<QUrl>>(Playlist::urls(tracks));
    return {std::move(tracks), std::move(index), std::move(prepared), std::move(urls)};
}

void SessionList::eraseTracks(const QSet<QUrl> &urls)
{
    settleOrderBuild();
    // In place: the tracks that stay move up, none is copied, and the index follows them
    // without hashing every URL again.
    const std::optional<std::vector<bool>> marked = markedPositions(urls);
    const size_t before = m_tracks.size();
    std::vector<TrackIndex> removedBefore;
    if (marked)
        removedBefore.resize(before + 1, 0);
    size_t kept = 0;
    for (size_t i = 0; i < before; ++i) {
        const bool leaves = marked ? bool((*marked)[i]) : urls.contains(m_tracks[i].url);
        if (marked)
            removedBefore[i + 1] = removedBefore[i] + (leaves ? 1 : 0);
        if (leaves)
            continue;
        if (kept != i)
            m_tracks[kept] = std::move(m_tracks[i]);
        ++kept;
    }
    m_tracks.erase(m_tracks.begin() + std::ptrdiff_t(kept), m_tracks.end());
    LetGo::later(std::exchange(m_sharedURLs, nullptr));
    // As assigning the tracks does.
    if (kept != before)
        tracksEdited();
    emit playlistAssigned();
    if (marked) {
        for (auto it = m_indexByID.begin(); it != m_indexByID.end();) {
            if ((*marked)[size_t(*it)]) {
                it = m_indexByID.erase(it);
            } else {
                *it -= int(removedBefore[size_t(*it)]);
                ++it;
            }
        }
    } else {
        rebuildIndex();
    }
    if (m_selectedIDs.intersects(urls)) {
        QSet<QUrl> selected = m_selectedIDs;
        selected.subtract(urls);
        setSelectedIDs(std::move(selected));
    }
    if (m_selectedID && urls.contains(*m_selectedID))
        setSelectedID(std::nullopt);
}

std::vector<QUrl> SessionList::restoreTracks(const std::vector<std::pair<Track, QUrl>> &items)
{
    QSet<QUrl> taken;
    std::vector<Track> back;
    for (const auto &[track, url] : items) {
        if (m_indexByID.contains(url) || taken.contains(url))
            continue;
        Track t = track;
        t.url = url;
        taken.insert(url);
        back.push_back(std::move(t));
    }
    if (back.empty())
        return {};
    std::vector<QUrl> urls;
    urls.reserve(back.size());
    for (const Track &t : back)
        urls.push_back(t.url);
    setTracks(Playlist::restore(back, m_tracks));
    rebuildIndex();
    return urls;
}

void SessionList::replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    if (pairs.empty())
        return;
    QHash<QUrl, QUrl> map;
    map.reserve(qsizetype(pairs.size()));
    for (const auto &[from, to] : pairs)
        map.insert(from, to); // a later pair wins
    const auto mapped = [&](const QUrl &url) { return map.value(url, url); };

    // Only the URL changes: each track keeps its place and everything known about it.
    editTracks([&](std::vector<Track> &tracks) {
        for (Track &t : tracks) {
            if (const auto found = map.constFind(t.url); found != map.cend())
                t.url = *found;
        }
    });
    rebuildIndex();

    QSet<QUrl> selected;
    selected.reserve(m_selectedIDs.size());
    for (const QUrl &url : std::as_const(m_selectedIDs))
        selected.insert(mapped(url));
    setSelectedIDs(std::move(selected));
    if (m_selectedID)
        setSelectedID(mapped(*m_selectedID));
    emit urlsReplaced(map, pairs);
    refreshOrder();
    emit playlistAssigned();
    emit urlsReplacedDone(pairs);
}

// ---- the visible order

bool SessionList::groupsByAlbum(bool grouping) const
{
    return grouping
        && (m_sort.key == TrackSortKey::folderOrder || m_sort.key == TrackSortKey::album || m_sortsInsideAlbums);
}

void SessionList::refreshOrder()
{
    // A build off the main thread is made for inputs this rebuild replaces.
    if (m_orderBuild)
        m_orderBuild->wanted = false;
    emit orderRebuilding();
    const OrderInputs inputs = orderInputs();
    const OrderMadeFor made = madeFor(inputs);
    if (std::optional<KeptOrder> kept = takeKeptOrder(made)) {
        setOrder(std::move(kept->order), std::move(kept->groups), made);
        m_shownTotals = kept->totals;
        m_shownMatches.reset();
    } else {
        TrackIndices matches = m_narrowing.matching(m_tracks, inputs.filterText);
        const bool sameAsShown = m_orderMadeFor && !m_tracksChangedSinceOrder && m_shownMatches == matches
                                 && m_orderMadeFor->groupsByAlbum == made.groupsByAlbum && m_orderMadeFor->sort == made.sort;
        if (sameAsShown) {
            // The text keeps the very tracks the list shows (a letter typed on a word they all
            // hold): the list as it is shows it.
            m_orderMadeFor = made;
        } else {
            ++m_ordersWorkedOut;
            Ordered o = ordered(m_tracks, inputs, matches);
            if (o.groupingFacts)
                m_groupingFacts = std::move(o.groupingFacts);
            setOrder(std::move(o.order), std::move(o.groups), made);
            m_shownMatches = std::move(matches);
        }
    }
    emit orderRebuilt();
}

SessionList::OrderMadeFor SessionList::madeFor(const OrderInputs &inputs)
{
    // Blank texts all show the whole list.
    return {Text::isBlank(inputs.filterText) ? QString() : inputs.filterText, inputs.groupsByAlbum, inputs.sort};
}

std::optional<SessionList::KeptOrder> SessionList::takeKeptOrder(const OrderMadeFor &madeFor)
{
    for (auto kept = m_keptOrders.begin(); kept != m_keptOrders.end(); ++kept) {
        if (kept->madeFor == madeFor) {
            KeptOrder taken = std::move(*kept);
            m_keptOrders.erase(kept);
            return taken;
        }
    }
    return std::nullopt;
}

SessionList::OrderInputs SessionList::orderInputs() const
{
    return {m_filterText, groupsByAlbum(), m_sort, m_groupingFacts};
}

SessionList::Ordered SessionList::ordered(const std::vector<Track> &tracks, const OrderInputs &inputs)
{
    return ordered(tracks, inputs, TrackFilter::matching(tracks, inputs.filterText));
}

SessionList::Ordered SessionList::ordered(const std::vector<Track> &tracks, const OrderInputs &inputs,
                                          TrackIndices positions)
{
    const TrackSort &sort = inputs.sort;
    // Positions in the playlist throughout: no track is copied.
    if (!inputs.groupsByAlbum) {
        TrackSorter::sort(tracks, positions, sort.key, sort.direction);
        return {std::move(positions), {}, {}};
    }
    // Facts about the whole playlist serve every filter text typed after. They are worked out
    // while at least half the playlist is shown, when they cost at most twice what grouping
    // those tracks alone reads.
    std::shared_ptr<const AlbumGrouper::Facts> facts = inputs.groupingFacts;
    if (!facts && positions.size() * 2 >= tracks.size())
        facts = AlbumGrouper::facts(tracks);
    AlbumGrouping grouping;
    if (sort.key == TrackSortKey::album) {
        grouping = AlbumGrouper::groupingByAlbum(tracks, positions, sort.direction, facts.get());
    } else {
        // Folder order descending and every other key sort inside the albums and order the
        // albums by their first tracks; plain folder order keeps the playlist's order.
        const bool plain = sort.key == TrackSortKey::folderOrder && sort.direction == SortDirection::ascending;
        grouping = AlbumGrouper::grouping(tracks, positions, plain ? std::nullopt : std::optional(sort.key),
                                          sort.direction, facts.get());
    }
    return {std::move(grouping.order), std::move(grouping.groups), std::move(facts)};
}

void SessionList::setOrder(TrackIndices order, std::vector<AlbumGrouping::Group> groups,
                           std::optional<OrderMadeFor> madeFor)
{
    // The same positions show other tracks when the playlist changed since the last build.
    const bool tracksChanged = std::exchange(m_tracksChangedSinceOrder, false);
    m_rowInOrderStale = true;
    std::optional<ListSummary::Totals> totals = std::exchange(m_shownTotals, std::nullopt);
    const bool groupsDiffer = m_groups != groups;
    const bool orderDiffers = m_order != order;
    m_groups.swap(groups);
    m_order.swap(order);
    // The order replaced is kept for its inputs while the playlist stays as it was made for,
    // unless it is the very one now shown. What is let go of (albums' names, mostly the last
    // copies of their text) is freed on another thread, not between a key and its paint.
    std::optional<OrderMadeFor> replaced = std::exchange(m_orderMadeFor, madeFor);
    if (replaced && !tracksChanged && replaced != madeFor) {
        m_keptOrders.push_back({std::move(*replaced), std::move(order), std::move(groups), totals});
        // The whole list, which every text taken back in full returns to, is kept apart from
        // the bound; the oldest of the others go first.
        const auto filtered = [](const KeptOrder &kept) { return !kept.madeFor.filterText.isEmpty(); };
        size_t positions = 0;
        for (const KeptOrder &kept : m_keptOrders)
            positions += filtered(kept) ? kept.order.size() : 0;
        while (positions > 2 * m_tracks.size() || m_keptOrders.size() > maxKeptOrders) {
            const auto oldest = std::find_if(m_keptOrders.begin(), m_keptOrders.end(), filtered);
            if (oldest == m_keptOrders.end())
                break;
            positions -= oldest->order.size();
            LetGo::later(std::move(*oldest));
            m_keptOrders.erase(oldest);
        }
    } else {
        LetGo::later(std::move(groups));
    }
    if (groupsDiffer)
        emit groupsChanged();
    if (orderDiffers || tracksChanged)
        emit orderChanged();
}

int SessionList::rowInOrder(TrackIndex position) const
{
    if (m_rowInOrderStale) {
        m_rowInOrder.assign(m_tracks.size(), -1);
        for (size_t row = 0; row < m_order.size(); ++row)
            if (m_order[row] < m_tracks.size())
                m_rowInOrder[m_order[row]] = int(row);
        m_rowInOrderStale = false;
    }
    return position < m_rowInOrder.size() ? m_rowInOrder[position] : -1;
}

bool SessionList::mergeMovesRows(const std::vector<std::pair<TrackIndex, Track>> &before) const
{
    const bool filtered = !m_filterText.isEmpty();
    const bool grouped = groupsByAlbum();
    const bool sorted = m_sort.key != TrackSortKey::folderOrder;
    for (const auto &[position, old] : before) {
        const Track &now = m_tracks[position];
        if (filtered && TrackFilter::matches(old, m_filterText) != TrackFilter::matches(now, m_filterText))
            return true;
        // What the albums are made of: the album and artist tags, the loading state, the size.
        if (grouped
            && (old.album != now.album || old.artist != now.artist || old.tagsLoaded != now.tagsLoaded
                || old.size != now.size))
            return true;
    }
    if (!sorted)
        return false;
    // A track whose sort value changed stays in its row while it still falls between its
    // neighbours: the sort is strict (ties go by position, as the stable sort of ascending
    // positions leaves them), so a list whose neighbours are all in order is the one a rebuild
    // would make.
    const auto inOrder = [&](TrackIndex a, TrackIndex b) {
        const Track &x = m_tracks[a];
        const Track &y = m_tracks[b];
        if (TrackSorter::precedes(x, y, m_sort.key, m_sort.direction))
            return true;
        return !TrackSorter::precedes(y, x, m_sort.key, m_sort.direction) && a < b;
    };
    for (const auto &[position, old] : before) {
        if (TrackSorter::sortValue(old, m_sort.key) == TrackSorter::sortValue(m_tracks[position], m_sort.key))
            continue;
        // Inside albums, a track's neighbours may lie in another album: rebuilt.
        if (grouped)
            return true;
        const int row = rowInOrder(position);
        if (row < 0)
            continue; // filtered out, and the filter still says so
        if (row > 0 && !inOrder(m_order[size_t(row) - 1], position))
            return true;
        if (size_t(row) + 1 < m_order.size() && !inOrder(position, m_order[size_t(row) + 1]))
            return true;
    }
    return false;
}

void SessionList::setIsGrouping(bool grouping)
{
    if (assignProperty(m_isGrouping, grouping))
        emit isGroupingChanged();
    refreshOrder();
}

void SessionList::setFilterText(QString text)
{
    if (assignProperty(m_filterText, std::move(text))) {
        emit filterTextChanged();
        refreshOrder();
    }
}

void SessionList::setSortsInsideAlbums(bool inside)
{
    if (assignProperty(m_sortsInsideAlbums, inside))
        refreshOrder();
}

void SessionList::toggleGrouping()
{
    if (groupsByAlbum()) {
        setIsGrouping(false); // the sort stays
        return;
    }
    setIsGrouping(true);
    // A sort that splits albums gives way to the album sort, so the groups show.
    if (!groupsByAlbum()) {
        setSort({TrackSortKey::album, SortDirection::ascending});
        refreshOrder();
    }
}

bool SessionList::canReorder() const
{
    // Filtering and grouping leave folder order in place; any other sort does not.
    return m_sort.key == TrackSortKey::folderOrder && m_sort.direction == SortDirection::ascending;
}

QString SessionList::statusText() const
{
    // Asked after every merge: the sums are made once per visible list, not per ask.
    if (!m_shownTotals)
        m_shownTotals = ListSummary::totals(orderRows());
    const QString summary = ListSummary::text(*m_shownTotals);
    if (m_filterText.trimmed().isEmpty())
        return summary;
    // The summary's count gives way to the filter's; its size and length follow. With nothing
    // to follow, the text still ends in the separator, as the bar shows it.
    QStringList rest;
    for (const QString &piece : summary.split(QChar(0x00B7), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            rest << trimmed;
    }
    if (!rest.isEmpty())
        rest.removeFirst();
    return QString::number(m_order.size()) + QStringLiteral(" of ") + QString::number(m_tracks.size())
        + QStringLiteral(" tracks shown \u00B7 ") + rest.join(QStringLiteral(" \u00B7 "));
}

// ---- the selection

void SessionList::select(const std::optional<QUrl> &url)
{
    setSelectedID(url);
    setSelectedIDs(url ? QSet<QUrl>{*url} : QSet<QUrl>{});
}

std::optional<Track> SessionList::cursorTrack(const std::optional<QUrl> &loaded) const
{
    if (m_selectedID)
        return track(*m_selectedID);
    if (loaded)
        return track(*loaded);
    return std::nullopt;
}

std::vector<Track> SessionList::selectedTracks(const std::optional<QUrl> &loaded) const
{
    std::vector<Track> selected;
    if (!m_selectedIDs.isEmpty()) {
        for (const TrackIndex i : m_order)
            if (m_selectedIDs.contains(m_tracks[i].url))
                selected.push_back(m_tracks[i]);
    }
    // A selection the filter hides falls back to the cursor track.
    if (selected.empty()) {
        if (std::optional<Track> cursor = cursorTrack(loaded))
            selected.push_back(std::move(*cursor));
    }
    return selected;
}

std::vector<QUrl> SessionList::actionTargets(const std::optional<QUrl> &loaded) const
{
    if (m_selectedIDs.isEmpty()) {
        if (loaded)
            return {*loaded};
        return {};
    }
    std::vector<QUrl> targets;
    // The order is walked by position: hashing every URL of a long list would cost more than
    // the whole send.
    if (const std::optional<std::vector<bool>> selected = markedPositions(m_selectedIDs)) {
        for (const TrackIndex i : m_order) {
            if ((*selected)[i])
                targets.push_back(m_tracks[i].url);
        }
        return targets;
    }
    for (const TrackIndex i : m_order) {
        if (m_selectedIDs.contains(m_tracks[i].url))
            targets.push_back(m_tracks[i].url);
    }
    return targets;
}

} // namespace moravel
