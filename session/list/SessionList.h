#pragma once

#include "core/display/ListSummary.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackIndices.h"
#include "session/StaleCovers.h"
#include "session/TagLoading.h"
#include "session/TrackSort.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace moravel {

namespace AlbumGrouper {
struct Facts;
}

class UserDefaults;

// The list of the session, the part every other part reads: the playlist in folder order, the
// visible order (the playlist filtered, grouped into albums and sorted, as positions in it),
// the selection, the index that finds a track by its URL, and the sweep that points the list
// at files that changed their URL.
//
// Each observable property notifies only when the assigned value differs from the stored one.
// Parts above follow the list through its signals: `playlistAssigned` after every assignment
// of the playlist (its save waits again), `orderRebuilding` and `orderRebuilt` around every
// rebuild of the visible order (the heard marks follow a changed playlist before, the
// analysis plan after), and `urlsReplaced` while `replaceURLs` runs (the loaded track, the shuffle order,
// the ready marks and the analysis results follow). Tags merged where the tracks stand rebuild
// nothing: `tracksChanged` and `orderChanged` tell of them while `mergedPositions` is set, and
// the parts that follow the tracks leave their state be then.
//
// Main thread only.
class SessionList : public QObject {
    Q_OBJECT

public:
    // Empty, folder order ascending, grouping as "groupByAlbum" says, no selection.
    explicit SessionList(UserDefaults &defaults, QObject *parent = nullptr);
    ~SessionList() override;

    // ---- the playlist

    // In playlist order. Every assignment tells `playlistAssigned`.
    const std::vector<Track> &tracks() const { return m_tracks; }
    // The tracks' URLs in playlist order, shared and never changed: made once for a playlist
    // and again after an edit, so that work for another thread can name tracks by position
    // (an analysis plan at every rebuild) without copying 50,000 URLs each time.
    std::shared_ptr<const std::vector<QUrl>> sharedURLs() const;
    void setTracks(std::vector<Track> tracks);
    // A playlist to be, made where its tracks are made (a worker), with the index that finds
    // them by URL and, when asked for, its visible order: hashing 50,000 URLs and grouping them
    // held the main thread for some 35 ms as a folder opened.
    struct OrderRequest {
        bool groupsByAlbum = false;
        TrackSort sort;
    };
    // The order a playlist that replaces this one shows, the filter cleared and grouping as
    // given; asked for on the main thread before the work starts.
    OrderRequest freshOrderRequest(bool grouping) const { return {groupsByAlbum(grouping), m_sort}; }
    struct PreparedOrder {
        OrderRequest madeFor;
        TrackIndices order;
        std::vector<AlbumGrouping::Group> groups;
        std::shared_ptr<const AlbumGrouper::Facts> groupingFacts;
    };
    struct Indexed {
        std::vector<Track> tracks;
        QHash<QUrl, int> index;
        std::optional<PreparedOrder> order;
        // The tracks' URLs in playlist order, shared with the work an arrival starts on every
        // track (its tags, its analysis); `setTracks` takes them as `sharedURLs`.
        std::shared_ptr<const std::vector<QUrl>> urls;
    };
    static Indexed indexed(std::vector<Track> tracks, std::optional<OrderRequest> order = std::nullopt);
    // Assigns the playlist as `setTracks` does, and its index with it. Its prepared order is
    // what the next rebuild shows when the list still asks for that order then (the filter
    // empty, the grouping and the sort as asked); any change of the tracks drops it.
    void setTracks(Indexed indexed);
    // Changes tracks in place, then assigns the playlist as `setTracks` does: one change of
    // `tracks` for the whole edit, and the playlist is not copied. The index stays as it was:
    // an edit that moves tracks or changes URLs rebuilds it.
    void editTracks(const std::function<void(std::vector<Track> &)> &edit);
    // Marks the track at the position unplayable in place, telling no one yet: the visible
    // list is due for a rebuild, and `tellTracksEdited` tells the views.
    void markUnplayable(TrackIndex position);
    // After changes in place (`markUnplayable`): `tracksChanged`, and the save waits again.
    void tellTracksEdited();
    // Counts as an assignment of the playlist for its save, which waits again, though nothing
    // changed.
    void touch() { emit playlistAssigned(); }
    // What a merge of tag readings does when the merged values move rows (the filter, the sort
    // or the albums see them differently): rebuild the visible list at once, or merge where the
    // tracks stand all the same and say so, for a caller that merges a big load in slices and
    // rebuilds once after the last (`refreshAfterMerges`).
    enum class MovedRows { rebuild, later };
    struct TagMerge {
        // The tracks merged where they stand, each position beside its track's value before the
        // merge; none when the list was rebuilt or nothing changed.
        std::vector<std::pair<TrackIndex, Track>> inPlace;
        // With `MovedRows::later`: some merged track now belongs elsewhere in the visible list.
        bool movesRows = false;
    };
    // Merges tag readings into the playlist's tracks where they stand (readings of URLs no
    // longer in it are skipped; a URL read twice in one batch takes its readings in turn); the
    // save waits again when any reading found its track. With `MovedRows::rebuild` the visible
    // list is rebuilt once when the merged values move rows; otherwise only the merged tracks
    // change: `tracksChanged` and `orderChanged` are told while `mergedPositions` names them.
    TagMerge mergeTags(std::span<const TagReading> batch, MovedRows moved = MovedRows::rebuild);
    // Tracks changed where they stand, each position beside its track's new value (facts
    // measured for them, say), told as merged tag readings are: the visible list is rebuilt
    // once when the new values move rows, otherwise only the changed tracks are told of
    // (`mergedPositions`). The save waits again when any track changed.
    TagMerge changeInPlace(std::vector<std::pair<TrackIndex, Track>> changes);
    // After merges that moved rows with `MovedRows::later`: the visible list rebuilt as a
    // merge that moved rows rebuilds it. `Rebuild::offMainThread` builds the new order on a
    // worker from the playlist as it stands and takes it on the main thread when done, while
    // the rows stay as they are; a change of the playlist meanwhile waits for the build and
    // takes its order first, and `refreshOrder` meanwhile makes the build's order unneeded.
    enum class Rebuild { now, offMainThread };
    void refreshAfterMerges(Rebuild rebuild = Rebuild::now);
    // While `tracksChanged` and `orderChanged` tell of tags merged where the tracks stand (the
    // visible list keeps its rows), the positions in `tracks` whose tracks were merged; none
    // for every other change. A view can bring those rows up to date instead of all of them.
    const std::optional<TrackIndices> &mergedPositions() const { return m_mergedPositions; }
    // How many times the whole visible list was sorted or grouped here, on the calling thread:
    // not taken from a kept or a prepared order, nor built on a worker. A new playlist that
    // arrives prepared needs none.
    quint64 ordersWorkedOut() const { return m_ordersWorkedOut; }

    // The playlist track with the URL, found through the index; none when the index is stale.
    std::optional<Track> track(const QUrl &url) const;
    // Its position in `tracks`, likewise.
    std::optional<TrackIndex> playlistPosition(const QUrl &url) const;
    // The track itself, likewise; null when not found.
    const Track *playlistTrack(const QUrl &url) const;
    // Whether the index has an entry for the URL (stale or not).
    bool indexes(const QUrl &url) const { return m_indexByID.contains(url); }
    // The playlist positions of the URLs, found through the index; none when the index cannot
    // be trusted to find every one (a URL listed twice, or a change not yet indexed).
    std::optional<std::vector<bool>> markedPositions(const QSet<QUrl> &urls) const;
    // After every change of the playlist's membership or order.
    void rebuildIndex() { m_indexByID = indexOf(m_tracks); }

    // Takes the tracks of the URLs out of the playlist in place, the tracks that stay moving
    // up, with the index and the selection following; the visible list is not rebuilt.
    void eraseTracks(const QSet<QUrl> &urls);
    // Puts tracks back at their folder-order places under the paired URLs, skipping URLs the
    // index already holds and URLs given twice; returns the URLs put back, in the order given.
    // The index follows; the visible list is not rebuilt.
    std::vector<QUrl> restoreTracks(const std::vector<std::pair<Track, QUrl>> &items);
    // Files that changed their URL while their tracks stay (old URL first; a later pair for the
    // same old URL wins): the playlist, the index and the selection follow, then everything
    // above that holds URLs (`urlsReplaced`); the list is rebuilt and saved. Nothing for no
    // pairs.
    void replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs);

    // ---- the visible order

    // The visible list after filter, grouping and sort, as positions in `tracks` (a track is
    // never copied for it); rebuilt only by `refreshOrder`, which also tells when a track in
    // it changed. Between a change of the playlist and the rebuild that follows it may lag
    // behind, but never points past the end of `tracks`.
    const TrackIndices &order() const { return m_order; }
    // The visible list read as tracks: row r is tracks()[order()[r]].
    TrackRows orderRows() const { return {m_tracks, m_order}; }
    // The album groups of the visible list, each a run of `order`; empty when not grouping.
    const std::vector<AlbumGrouping::Group> &groups() const { return m_groups; }
    // The positions in `tracks` of one group's tracks.
    std::span<const TrackIndex> tracksOf(const AlbumGrouping::Group &group) const
    {
        return std::span<const TrackIndex>(m_order).subspan(group.first, group.count);
    }
    // Setting it alone does not rebuild the list; `refreshOrder` follows.
    const TrackSort &sort() const { return m_sort; }
    void setSort(TrackSort sort);
    // Album grouping chosen; assigning it rebuilds the visible list.
    bool isGrouping() const { return m_isGrouping; }
    void setIsGrouping(bool grouping);
    // The list filter; a different text rebuilds the visible list.
    const QString &filterText() const { return m_filterText; }
    void setFilterText(QString text);
    // "sortInsideAlbums" as last seen; a different value rebuilds the visible list.
    bool sortsInsideAlbums() const { return m_sortsInsideAlbums; }
    void setSortsInsideAlbums(bool inside);
    // Grouping is chosen and the sort keeps albums together (folder order, album, or any key
    // with "sortInsideAlbums").
    bool groupsByAlbum() const { return groupsByAlbum(m_isGrouping); }
    // Whether tracks merged where they stand (their values before the merge beside their
    // positions) now belong elsewhere in the visible list, or in or out of it.
    bool mergeMovesRows(const std::vector<std::pair<TrackIndex, Track>> &before) const;
    // Rebuilds `order` and `groups` from the playlist, filter, grouping and sort, between
    // `orderRebuilding` and `orderRebuilt`.
    void refreshOrder();
    // The menu's "Group by Album".
    void toggleGrouping();
    // Reordering by hand is possible while the list is sorted by folder order, ascending.
    bool canReorder() const;
    // The status bar's text: the summary of the visible list ("12 tracks · 104.2 MB · 48 min");
    // while the filter holds more than blanks, "3 of 12 tracks shown · " and the rest of that
    // summary (nothing after the last separator when there is no rest). Computed on each read.
    QString statusText() const;

    // ---- the selection

    const QSet<QUrl> &selectedIDs() const { return m_selectedIDs; }
    void setSelectedIDs(QSet<QUrl> ids);
    // The cursor track of the selection.
    const std::optional<QUrl> &selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QUrl> id);
    void select(const std::optional<QUrl> &url);
    // The `selectedID` track, else the `loaded` track.
    std::optional<Track> cursorTrack(const std::optional<QUrl> &loaded) const;
    // The selected tracks in visible order, else the cursor track alone.
    std::vector<Track> selectedTracks(const std::optional<QUrl> &loaded) const;
    // What actions work on: the selected tracks that are visible, in visible order, or the
    // `loaded` track when nothing is selected. A hidden selection gives nothing.
    std::vector<QUrl> actionTargets(const std::optional<QUrl> &loaded) const;
    // The URLs of the album group last picked whole in the track list (set by the list).
    const QSet<QUrl> &pickedAlbum() const { return m_pickedAlbum; }
    void setPickedAlbum(QSet<QUrl> urls) { m_pickedAlbum = std::move(urls); }

    // ---- requests to the track list

    // Counter: each step asks the track list to scroll to the cursor.
    int scrollRequest() const { return m_scrollRequest; }
    void setScrollRequest(int request);
    const StaleCovers &staleCovers() const { return m_staleCovers; }
    void setStaleCovers(StaleCovers covers);

signals:
    void tracksChanged();
    void orderChanged();
    void groupsChanged();
    void sortChanged();
    void isGroupingChanged();
    void selectedIDsChanged();
    void selectedIDChanged();
    void filterTextChanged();
    void scrollRequestChanged();
    void staleCoversChanged();

    // Every assignment of the playlist, and every change in place that is told, changed or not.
    void playlistAssigned();
    // At the start and at the end of every `refreshOrder`.
    void orderRebuilding();
    void orderRebuilt();
    // Inside `replaceURLs`, once the playlist, the index and the selection follow the new URLs
    // and before the list is rebuilt: the same pairs, a later pair of one old URL winning.
    void urlsReplaced(const QHash<QUrl, QUrl> &map, const std::vector<std::pair<QUrl, QUrl>> &pairs);
    // At the end of `replaceURLs`, the list rebuilt and its save asked for: the pairs as given.
    void urlsReplacedDone(const std::vector<std::pair<QUrl, QUrl>> &pairs);

private:
    // The visible order and its albums, as `refreshOrder` makes them.
    struct Ordered {
        TrackIndices order;
        std::vector<AlbumGrouping::Group> groups;
        // What the grouping read of the playlist, for the next build while it stays unchanged.
        std::shared_ptr<const AlbumGrouper::Facts> groupingFacts;
    };
    struct OrderInputs {
        QString filterText;
        bool groupsByAlbum = false;
        TrackSort sort;
        std::shared_ptr<const AlbumGrouper::Facts> groupingFacts;
    };
    OrderInputs orderInputs() const;
    // What an order was made for, besides the playlist as it stood.
    struct OrderMadeFor {
        QString filterText;
        bool groupsByAlbum = false;
        TrackSort sort;
        bool operator==(const OrderMadeFor &) const = default;
    };
    static OrderMadeFor madeFor(const OrderInputs &inputs);
    // The visible order for these inputs, the filter's matching made afresh (for a build off
    // the main thread, which the narrowing does not serve).
    static Ordered ordered(const std::vector<Track> &tracks, const OrderInputs &inputs);
    // The same for the positions the filter text matches, in playlist order.
    static Ordered ordered(const std::vector<Track> &tracks, const OrderInputs &inputs, TrackIndices positions);
    // The visible list rebuilt from an order made for the playlist as it stands.
    void takeOrder(Ordered ordered);
    // Before the playlist changes: a build off the main thread reads it, so it is waited for,
    // and its order taken while still wanted.
    void settleOrderBuild();
    void orderBuilt(quint64 build);

    // `madeFor` names what the new order was made for, so that it may be kept once replaced.
    void setOrder(TrackIndices order, std::vector<AlbumGrouping::Group> groups,
                  std::optional<OrderMadeFor> madeFor = std::nullopt);
    struct KeptOrder;
    // Takes the order kept for these inputs, if any.
    std::optional<KeptOrder> takeKeptOrder(const OrderMadeFor &madeFor);
    // After `tracks` changed, by assignment or in place: the visible list is due for a
    // rebuild, and observers are told.
    void tracksEdited();
    // Both assignments of the playlist: the index replaced when one is given, the prepared order
    // kept for the next rebuild.
    void assignTracks(std::vector<Track> tracks, std::optional<QHash<QUrl, int>> index,
                      std::optional<PreparedOrder> order, std::shared_ptr<const std::vector<QUrl>> urls = {});
    bool groupsByAlbum(bool grouping) const;
    // The end of a merge where the tracks stand, once the merged values are in place.
    TagMerge tellMerged(std::vector<std::pair<TrackIndex, Track>> before, MovedRows moved);
    static QHash<QUrl, int> indexOf(const std::vector<Track> &tracks);
    // After any change to the tracks: what was read of them for the last builds is stale.
    void forgetWhatWasRead();
    void shareRepeatedTexts(Track &track);
    // The row in `m_order` of a playlist position; -1 when hidden.
    int rowInOrder(TrackIndex position) const;

    std::vector<Track> m_tracks;
    TrackIndices m_order;
    std::vector<AlbumGrouping::Group> m_groups;
    // The tracks changed since the visible list was last built.
    bool m_tracksChangedSinceOrder = false;
    // What grouping read of the playlist as it stands, if it was grouped since it last changed:
    // typing into the filter groups again without reading every track's path and tags.
    std::shared_ptr<const AlbumGrouper::Facts> m_groupingFacts;
    // The filter's last results, for the next text typed.
    TrackFilter::Narrowing m_narrowing;
    // What the visible order was made for, while the playlist stays as it was then; and the
    // orders it replaced, newest last, while the playlist stays as well: a filter text typed
    // again (a letter taken back) shows its list without matching and grouping again. Besides
    // the whole list's, they hold at most twice as many positions as the playlist has tracks.
    std::optional<OrderMadeFor> m_orderMadeFor;
    struct KeptOrder {
        OrderMadeFor madeFor;
        TrackIndices order;
        std::vector<AlbumGrouping::Group> groups;
        // Its status sums, when they were made.
        std::optional<ListSummary::Totals> totals;
    };
    std::vector<KeptOrder> m_keptOrders;
    // The positions the filter text matched when the visible order was made from them.
    std::optional<TrackIndices> m_shownMatches;
    static constexpr size_t maxKeptOrders = 16;
    // The build of the visible order under way off the main thread, if any. Its worker writes
    // `result` before `done` is ready; `wanted` ends when the order is rebuilt meanwhile.
    struct OrderBuild {
        quint64 number = 0;
        std::future<void> done;
        std::shared_ptr<Ordered> result;
        bool wanted = true;
    };
    std::optional<OrderBuild> m_orderBuild;
    quint64 m_orderBuilds = 0;
    quint64 m_ordersWorkedOut = 0;
    // See `mergedPositions`.
    std::optional<TrackIndices> m_mergedPositions;
    // Each playlist position's row in `m_order` (-1 when hidden); made when first asked for
    // after the order changed.
    mutable std::vector<int> m_rowInOrder;
    mutable bool m_rowInOrderStale = true;
    // The visible list's sums for the status text: made when first asked for after the list
    // changed, and brought up to date by merges where the tracks stand.
    mutable std::optional<ListSummary::Totals> m_shownTotals;
    TrackSort m_sort;
    bool m_isGrouping = true;
    bool m_sortsInsideAlbums = false;
    QString m_filterText;
    QSet<QUrl> m_selectedIDs;
    std::optional<QUrl> m_selectedID;
    QSet<QUrl> m_pickedAlbum;
    int m_scrollRequest = 0;
    StaleCovers m_staleCovers;
    QHash<QUrl, int> m_indexByID;
    mutable std::shared_ptr<const std::vector<QUrl>> m_sharedURLs;
    // The artists, albums, genres … of the tags merged since the playlist was last assigned.
    QSet<QString> m_sharedTexts;
};

} // namespace moravel
