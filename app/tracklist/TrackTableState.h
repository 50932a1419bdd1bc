#pragma once

#include "app/look/KeyChipStyle.h"
#include "app/tracklist/ListFonts.h"
#include "app/tracklist/TrackTableRows.h"
#include "app/tracklist/TrackTableValue.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// What the table is like when an update pass begins, as far as the pass needs to know.
struct TrackTableFacts {
    // The cover column's width while it shows; none while it is hidden.
    std::optional<double> coverWidth;
    // The rows on screen, first to last; none when none is.
    std::optional<std::pair<int, int>> visibleRows;
};

// The rows an update pass reloads, by the columns they are reloaded in.
struct TrackTableReloads {
    // The whole table; no other reload is listed then.
    bool all = false;
    // Rows reloaded in every column, ascending: changed tracks (every row on screen when any
    // track may have changed), the old and the new playing track, tracks whose heard state
    // changed.
    std::vector<int> rows;
    // Rows whose playing flag (the row's own highlight) is refreshed.
    std::vector<int> playingRows;
    // Rows reloaded in the key column only: the visible rows after a change of key style.
    std::vector<int> keyRows;
    // Rows reloaded in the "#" column only: the old and the new track under analysis.
    std::vector<int> indexRows;
    // Rows reloaded in the two cover columns only: the visible rows when covers went stale.
    std::vector<int> coverRows;
    // A new request to load covers again, for the cover cache.
    std::optional<StaleCovers> staleCovers;

    bool isEmpty() const
    {
        return !all && rows.empty() && keyRows.empty() && indexRows.empty() && coverRows.empty();
    }
    // How many rows any reload touches; every row for `all`.
    int rowCount(int tableRows) const;
};

// The track table's row model without the toolkit: the visible list and albums the rows were
// built from, the state they were last drawn for, and the update pass that brings them in
// line with a new value while reloading as little as possible.
//
// It holds no tracks: each row's track is read from the playlist the last value named, through
// the positions stored with it (see TrackTableValue for what that asks of the playlist). Only
// the URLs are kept, one per place, so that a pass can tell a new list from tracks changed
// where they stand, and rows are found for the list as it was drawn.
//
// The pass runs in two steps, so that a model can announce a full reload before the rows
// change: `plan` compares (it changes nothing), `apply` stores and says what to reload.
class TrackTableState {
public:
    struct Plan {
        enum class Rows { full, unchanged, inPlace };
        Rows rows = Rows::full;
        // For an in-place refresh: the places in the visible list whose track changed, or
        // `anyPlace` when any may have (the value did not say which); and the albums whose
        // folder release name changed.
        std::vector<int> changed;
        bool anyPlace = false;
        std::vector<int> changedGroups;
        double rowHeight = 24;
        int rowsPerCover = 1;
    };

    Plan plan(const TrackTableValue &value, const TrackTableFacts &facts) const;
    TrackTableReloads apply(const TrackTableValue &value, const TrackTableFacts &facts, Plan plan);

    // Both at once, for callers that announce nothing.
    TrackTableReloads update(const TrackTableValue &value, const TrackTableFacts &facts)
    {
        return apply(value, facts, plan(value, facts));
    }

    // Rows again after the cover column changed width: when the cover now spans another number
    // of rows, the entries are built anew (true); otherwise nothing changes (false).
    bool rebuildForCoverWidth(std::optional<double> coverWidth);

    // The visible list: its length, each place's playlist position and the URL of its track
    // as of the last pass.
    size_t trackCount() const { return m_order.size(); }
    const TrackIndices &order() const { return m_order; }
    const std::vector<QUrl> &urls() const { return m_urls; }
    // The track at a place in the visible list, read from the playlist; none out of range.
    const Track *trackOfPlace(size_t place) const;
    // The visible list read as tracks, for what walks all of it (a column's fit, the small
    // covers' files); empty while the playlist is too short for a stored position, which
    // only a pass can mend.
    TrackRows visibleTracks() const;

    const std::vector<AlbumGrouping::Group> &groups() const { return m_groups; }
    // Raised each time the visible list is stored anew: only then do its URLs and its albums'
    // runs change.
    quint64 listGeneration() const { return m_listGeneration; }
    const TrackTableRows &rows() const { return m_rows; }
    const std::vector<TrackTableEntry> &entries() const { return m_rows.entries; }
    bool isGrouped() const { return !m_groups.empty(); }
    double rowHeight() const { return m_rowHeight; }
    const ListFonts &fonts() const { return m_fonts; }
    const std::optional<QUrl> &playingID() const { return m_playingID; }
    const std::optional<QUrl> &analyzingID() const { return m_analyzingID; }
    const QSet<QUrl> &heardIDs() const { return m_heardIDs; }
    const KeyChipStyle &keyStyle() const { return m_keyStyle; }
    const StaleCovers &staleCovers() const { return m_staleCovers; }

    // The places whose tracks changed since the last take, for what is derived from the tracks
    // and brought up to date rather than made again: every place after rows built anew or a
    // refresh that did not say which.
    struct TrackChanges {
        bool all = true;
        std::vector<int> places;
    };
    TrackChanges takeTrackChanges() { return std::exchange(m_trackChanges, TrackChanges{.all = false, .places = {}}); }

    // The row of the track with the URL; none when the list does not show it. Should a URL occur
    // twice, the later row is found.
    std::optional<int> row(const QUrl &url) const;
    // The track of a row; none for header and filler rows and rows out of range.
    const Track *trackAt(int row) const;
    // The album of a header, filler or track row; none without one.
    const AlbumGrouping::Group *groupAt(int row) const;
    // The header title of album `group`: its title, else its folder's release name, else its
    // folder's name while tags load, else "No album".
    AlbumGroup::HeaderTitle headerTitle(int group) const;

private:
    void storeVisible(const TrackTableValue &value);

    // The place in the visible list of the track with the URL, by the lookup the value gave or
    // by a walk of the URLs made once per list; -1 when not shown.
    int placeOf(const QUrl &url) const;

    // The playlist the rows read their tracks from; none before the first pass.
    const std::vector<Track> *m_playlist = nullptr;
    std::vector<AlbumGrouping::Group> m_groups;
    quint64 m_listGeneration = 0;
    // The visible list as positions in the playlist, the URL at each place, and the inverse:
    // each playlist position's place in the visible list (-1 when hidden; the later place of a
    // position shown twice).
    TrackIndices m_order;
    std::vector<QUrl> m_urls;
    std::vector<int> m_placeOfPosition;
    // One past the highest stored position: a playlist shorter than this lacks a row's track.
    size_t m_positionsEnd = 0;
    std::function<std::optional<TrackIndex>(const QUrl &)> m_positionOf;
    // Without a lookup: each URL's place, made when first asked for after the list changed.
    mutable QHash<QUrl, int> m_placeByURL;
    mutable bool m_placeByURLMade = false;
    TrackTableRows m_rows;
    std::optional<QUrl> m_playingID;
    std::optional<QUrl> m_analyzingID;
    QSet<QUrl> m_heardIDs;
    KeyChipStyle m_keyStyle;
    ListFonts m_fonts;
    double m_rowHeight = 24;
    StaleCovers m_staleCovers;
    TrackChanges m_trackChanges;
};

} // namespace moravel
