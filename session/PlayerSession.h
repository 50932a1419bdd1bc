#pragma once

#include "core/access/DestinationSlot.h"
#include "core/access/Destinations.h"
#include "core/analysis/Waveform.h"
#include "core/analysis/WaveformCache.h"
#include "core/analysis/WaveformQueue.h"
#include "core/analysis/WaveformQueueReader.h"
#include "core/commands/Command.h"
#include "core/commands/CommandMap.h"
#include "core/commands/KeyBindings.h"
#include "core/files/FileActions.h"
#include "core/playback/AudioPlayer.h"
#include "core/base/Clock.h"
#include "core/playback/ListenMeter.h"
#include "core/playback/OutputDevices.h"
#include "core/tags/EditableTags.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/RepeatMode.h"
#include "core/tracks/SavedPlaylist.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "session/AccessRequest.h"
#include "session/AnalysisPlan.h"
#include "session/DamagedFiles.h"
#include "session/MenuDestination.h"
#include "session/PlaylistSaver.h"
#include "session/RecentFolder.h"
#include "session/SendJob.h"
#include "session/SessionHistory.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "session/StaleCovers.h"
#include "session/TagLoading.h"
#include "session/ToastCenter.h"
#include "session/TrackMenuAction.h"
#include "session/TrackSort.h"
#include "session/UndoStep.h"
#include "session/WorkerPool.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace moravel {

struct ConvertResult;
struct ConvertSettings;
struct RenamePattern;
class FolderAccess;
class HeardTracks;
class NowPlayingSink;
class UserDefaults;
class Volumes;
class WaveformCache;

// The one controller of the run: it owns the playlist, the visible list and the selection,
// the transport state, the heard marks, the analysis results, the destination slots, the undo
// history and every core object of the run. Every view reads its properties (each with a
// change signal) and calls its methods; nothing else changes the model.
//
// An observable property notifies only when the assigned value differs from the stored one,
// but its effect (the settings it stores, the list it rebuilds …) runs on every assignment.
//
// Main thread only. Background work comes back to it by queued calls; its tasks and timers
// hold it weakly (they end with it).
//
// The behaviour is split by seam, one source file each:
//   PlayerSession.cpp             start-up in order, the settings, drive and access observers,
//                                 shut-down, cache pruning
//   PlayerSessionState.cpp        the observable properties and their effects, the track index,
//                                 heard marks as a set, clearing the cache
//   PlayerSessionSettings.cpp     the loaders of the stored key bindings, destinations and
//                                 recent folders
//   PlayerSessionOrder.cpp        the visible order: filter, grouping, sort; the selection
//   PlayerSessionDestinations.cpp the destination slots: setting them up, their states
//   PlayerSessionRemoval.cpp      tracks leaving and coming back to the playlist: trash,
//                                 remove, clear, the jobs of a trash or send, step phrases
//   PlayerSessionSending.cpp      the slot keys, sends job by job off the main thread, their
//                                 summaries, heard marks that follow new names, the highlight
//   PlayerSessionAnalysis.cpp     analysis planning and the intake of its results
//   PlayerSessionPlayback.cpp     transport, skim, the ticker, listening, heard marks, the cover
//                                 and loudness
//   PlayerSessionSaving.cpp       the debounced playlist save (PlaylistSaver) and the launch
//                                 restore
//   PlayerSessionUndo.cpp         the undo and redo dispatcher, removals and reorders taken
//                                 back on the spot, the undo and redo of files steps
//   PlayerSessionOpening.cpp      opening folders and files, the recent list, the access prompt
//                                 of the saved playlist (asking goes through FolderAccessPrompt)
//   PlayerSessionCommands.cpp     the command dispatcher and key presses
//   PlayerSessionWriting.cpp      the tag-write job (one pass at a time), ratings, tag edits,
//                                 their toasts, the undo and redo of tags steps
//   PlayerSessionMeasuring.cpp    measuring key and BPM, writing them as one step
//   PlayerSessionRenaming.cpp     URL replacement, rename from tags, the undo and redo of
//                                 renamed steps
//   PlayerSessionConverting.cpp   convert runs, two at a time, and their results
//   PlayerSessionTagLoading.cpp   background tag reading
//   PlayerSessionMenu.cpp         the track list's context menu
//   PlayerSessionStatus.cpp       the status line, the ready count, the output device;
//                                 dragging tracks out to a folder, reordering them by hand
class PlayerSession : public QObject {
    Q_OBJECT

public:
    using Resolution = DestinationSlot::Resolution;

    static constexpr float defaultVolume = 0.8f;
    static constexpr std::chrono::milliseconds analysisBackgroundPause{30};
    // "cacheLimitMB" counts megabytes of 1,000,000 bytes and "cacheDays" days of 86,400 s.
    static constexpr std::int64_t bytesPerCacheMB = 1'000'000;
    static constexpr double secondsPerCacheDay = 86'400;

    // Builds the session in the order of its start-up (see PlayerSession.cpp).
    explicit PlayerSession(SessionServices services, QObject *parent = nullptr);
    ~PlayerSession() override;
    PlayerSession(const PlayerSession &) = delete;
    PlayerSession &operator=(const PlayerSession &) = delete;

    // ---- list: the playlist, the visible order, the selection

    // The playlist in playlist order. Assigning it restarts the debounced playlist save.
    const std::vector<Track> &tracks() const { return m_tracks; }
    void setTracks(std::vector<Track> tracks);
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
    // While `tracksChanged` and `orderChanged` tell of tags merged where the tracks stand (the
    // visible list keeps its rows), the positions in `tracks` whose tracks were merged; none
    // for every other change. A view can bring those rows up to date instead of all of them.
    const std::optional<TrackIndices> &mergedPositions() const { return m_mergedPositions; }
    // Setting it alone does not rebuild the list; `refreshOrder` follows.
    const TrackSort &sort() const { return m_sort; }
    void setSort(TrackSort sort);
    // Album grouping chosen; assigning it rebuilds the visible list.
    bool isGrouping() const { return m_isGrouping; }
    void setIsGrouping(bool grouping);
    const QSet<QUrl> &selectedIDs() const { return m_selectedIDs; }
    void setSelectedIDs(QSet<QUrl> ids);
    // The cursor track of the selection.
    const std::optional<QUrl> &selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QUrl> id);
    // The list filter; a different text rebuilds the visible list.
    const QString &filterText() const { return m_filterText; }
    void setFilterText(QString text);
    // Counter: each step asks the track list to scroll to the cursor.
    int scrollRequest() const { return m_scrollRequest; }
    void setScrollRequest(int request);
    const StaleCovers &staleCovers() const { return m_staleCovers; }
    void setStaleCovers(StaleCovers covers);
    // The URLs of the album group last picked whole in the track list (set by the list).
    const QSet<QUrl> &pickedAlbum() const { return m_pickedAlbum; }
    void setPickedAlbum(QSet<QUrl> urls) { m_pickedAlbum = std::move(urls); }

    // ---- transport

    // Assigning it stores "shuffle", rebuilds the shuffle order and replans the analysis.
    bool isShuffling() const { return m_isShuffling; }
    void setIsShuffling(bool shuffling);
    // Assigning it stores "repeatMode".
    RepeatMode repeatMode() const { return m_repeatMode; }
    void setRepeatMode(RepeatMode mode);
    // The loaded track.
    const std::optional<QUrl> &playingID() const { return m_playingID; }
    void setPlayingID(std::optional<QUrl> id);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool playing);
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double seconds);
    double duration() const { return m_duration; }
    void setDuration(double seconds);
    // The loaded track's picture; null for none.
    const QImage &artwork() const { return m_artwork; }
    void setArtwork(QImage artwork);
    // The picture's bytes, for the cover lightbox.
    const std::optional<QByteArray> &artworkData() const { return m_artworkData; }
    void setArtworkData(std::optional<QByteArray> data);
    // 0…1 as given (the player clamps). A different value unmutes; every assignment sets the
    // player's volume and stores "volume".
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // Not stored. Sets the player's volume: 0 while muted.
    bool isMuted() const { return m_isMuted; }
    void setIsMuted(bool muted);
    bool isSkimming() const { return m_isSkimming; }
    void setIsSkimming(bool skimming);
    // None is the system's default output.
    const std::optional<OutputDevice> &outputDevice() const { return m_outputDevice; }
    void setOutputDevice(std::optional<OutputDevice> device);
    // The shuffle order, by URL; empty while not shuffling.
    const std::vector<QUrl> &shuffledIDs() const { return m_shuffledIDs; }
    AudioPlayer &player() { return *m_player; }
    // Moves the loaded track to a fraction of its length (kept within 0…1; not a number is 0):
    // the position, the start of the skim excerpt and the now-playing information follow, and
    // the jump does not count as listening. Nothing when no track is loaded.
    void seek(double fraction);

    // ---- opening

    // The name of what was opened last by replacing.
    const std::optional<QString> &sourceName() const { return m_sourceName; }
    void setSourceName(std::optional<QString> name);
    // The status text of the empty window.
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    // A scan and load runs.
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);
    // Newest first, at most six.
    const std::vector<RecentFolder> &recentOpened() const { return m_recentOpened; }
    void setRecentOpened(std::vector<RecentFolder> folders);
    // Folders to grant before the saved playlist opens again.
    const std::optional<AccessRequest> &accessRequest() const { return m_accessRequest; }
    void setAccessRequest(std::optional<AccessRequest> request);

    // ---- keys

    // Assigning them rebuilds `commands` and stores them.
    const KeyBindings &keyBindings() const { return m_keyBindings; }
    void setKeyBindings(KeyBindings bindings);
    // The key map a key press is looked up in.
    const CommandMap &commands() const { return m_commands; }

    // ---- heard marks

    // Heard keys (file name and size); assigning them rebuilds `heardIDs`.
    const QSet<QString> &heardKeys() const { return m_heardKeys; }
    void setHeardKeys(QSet<QString> keys);
    // The playlist's heard tracks.
    const QSet<QUrl> &heardIDs() const { return m_heardIDs; }
    void setHeardIDs(QSet<QUrl> ids);
    // None when the store could not open: marks then live for this run only.
    HeardTracks *heardStore() const { return m_heardStore.get(); }
    // Forgets every heard mark: the store is emptied off the main thread, then `heardKeys`
    // empties. When the store cannot be emptied a warning toast says so and the marks stay.
    // Without a store the marks of this run go at once.
    void forgetHeardTracks();

    // ---- analysis

    const std::optional<Waveform> &waveform() const { return m_waveform; }
    void setWaveform(std::optional<Waveform> waveform);
    // Counter bumped after each tag write.
    int tagsSaved() const { return m_tagsSaved; }
    void setTagsSaved(int count);
    // Loudness of the loaded track, LUFS.
    const std::optional<double> &playingLoudness() const { return m_playingLoudness; }
    void setPlayingLoudness(std::optional<double> loudness);
    // Tracks whose waveform is in the cache.
    const QSet<QUrl> &readyURLs() const { return m_readyURLs; }
    void setReadyURLs(QSet<QUrl> urls);
    // The track the analysis queue works on.
    const std::optional<QUrl> &analyzingURL() const { return m_analyzingURL; }
    void setAnalyzingURL(std::optional<QUrl> url);
    // Files whose key and BPM measuring gave nothing in this run.
    const QSet<QUrl> &failedMeasures() const { return m_failedMeasures; }
    void setFailedMeasures(QSet<QUrl> urls);
    WaveformQueue &waveforms() { return *m_waveforms; }
    // On disk, in memory, or none when neither could open.
    WaveformCache *waveformCache() const { return m_waveformCache.get(); }
    // The run began with a cache in memory only ("sessionOnlyCache" at start).
    bool startedSessionOnly() const { return m_startedSessionOnly; }
    // "measureMusic" and "sortInsideAlbums" as last seen.
    bool measuresMusic() const { return m_measuresMusic; }
    bool sortsInsideAlbums() const { return m_sortsInsideAlbums; }

    // ---- files and destinations

    // Assigning them (or changing them in place and assigning the result) stores them.
    const Destinations &destinations() const { return m_destinations; }
    void setDestinations(Destinations destinations);
    // The slot highlighted after a send.
    const std::optional<int> &activeSlot() const { return m_activeSlot; }
    void setActiveSlot(std::optional<int> slot);
    // Per slot, its last resolution; none for an empty slot.
    const std::vector<std::optional<Resolution>> &slotStates() const { return m_slotStates; }
    void setSlotStates(std::vector<std::optional<Resolution>> states);
    // Counter bumped when a drive comes or goes or grants change.
    int volumesChanged() const { return m_volumesChanged; }
    void setVolumesChanged(int count);
    SessionHistory &history() { return m_history; }
    const SessionHistory &history() const { return m_history; }
    const FileActions &files() const { return m_files; }
    // The folder grants the session was given; any thread may ask them.
    const FolderAccess &folderAccess() const { return m_folderAccess; }

    // ---- interface

    // Assigning it stores "showsDestinations".
    bool showsDestinations() const { return m_showsDestinations; }
    void setShowsDestinations(bool shows);
    bool isKeyGuideShown() const { return m_isKeyGuideShown; }
    void setIsKeyGuideShown(bool shown);
    bool isCompact() const { return m_isCompact; }
    void setIsCompact(bool compact);
    bool isLightboxShown() const { return m_isLightboxShown; }
    void setIsLightboxShown(bool shown);
    // Counters asking views to act; a view reacts to the change, not the value.
    int filterFocusRequest() const { return m_filterFocusRequest; }
    void setFilterFocusRequest(int request);
    int propertiesRequest() const { return m_propertiesRequest; }
    void setPropertiesRequest(int request);
    int renameRequest() const { return m_renameRequest; }
    void setRenameRequest(int request);
    int analyzeRequest() const { return m_analyzeRequest; }
    void setAnalyzeRequest(int request);
    int convertOptionsRequest() const { return m_convertOptionsRequest; }
    void setConvertOptionsRequest(int request);
    int convertLastRequest() const { return m_convertLastRequest; }
    void setConvertLastRequest(int request);
    ToastCenter &toasts() { return *m_toasts; }

    // ---- state (PlayerSessionState.cpp)

    // The playlist track with the URL, found through the index; none when the index is stale.
    std::optional<Track> track(const QUrl &url) const;
    // The position in `tracks` of the track with the URL, through the index; none when the
    // index is stale.
    std::optional<TrackIndex> playlistPosition(const QUrl &url) const;
    // After every change of the playlist's membership or order.
    void rebuildIndex();
    void refreshHeardIDs();
    // Empties the waveform cache on a worker, then takes the ready marks it had when asked and
    // says so ("Cleared the waveform cache"); without a cache only the marks go. A cache that
    // cannot be cleared keeps its waveforms and the marks, and a warning says so. `done` gets
    // whether it was cleared, on the main thread.
    void clearWaveformCache(std::function<void(bool cleared)> done = {});
    // The cache's waveform count and the bytes they take, read on a worker; none without a
    // cache or when it cannot be read. `done` gets them on the main thread.
    void readCacheStats(std::function<void(std::optional<WaveformCache::Stats>)> done);

    // ---- visible order and selection (PlayerSessionOrder.cpp)

    // Grouping is chosen and the sort keeps albums together (folder order, album, or any key
    // with "sortInsideAlbums").
    bool groupsByAlbum() const;
    // Rebuilds `order` and `groups` from the playlist, filter, grouping and sort, then replans
    // the analysis.
    void refreshOrder();
    // The menu's "Group by Album".
    void toggleGrouping();
    // The selected tracks in visible order, else the cursor track alone.
    std::vector<Track> selectedTracks() const;
    // The `selectedID` track, else the loaded track.
    std::optional<Track> cursorTrack() const;
    void select(const std::optional<QUrl> &url);
    // Whether tracks merged where they stand (their values before the merge beside their
    // positions) now belong elsewhere in the visible list, or in or out of it.
    bool mergeMovesRows(const std::vector<std::pair<TrackIndex, Track>> &before) const;

    // ---- start-up, observers, shut-down (PlayerSession.cpp)

    // Any setting changed.
    void settingsChanged();
    // A drive was mounted, unmounted or renamed.
    void drivesChanged();
    // The folder grants changed.
    void accessChanged();
    // Once the window has appeared: a warning toast for each of the program's own files that
    // was there but could not be read (settings, saved playlist, folder grants, heard tracks),
    // naming where the old file is kept; one found later is told when found. Each is told once.
    void tellOfDamagedFiles();
    // At termination: writes a playlist save that is still waiting (`flushPendingSave`),
    // copies a session-only cache to disk when the user has since turned that off, then
    // forgets the cached analysis of files trashed in this run.
    void shutDown();
    void forgetTrashedWaveforms();

    // What the cache pruner trims to: "cacheLimitMB" in bytes and "cacheDays" in seconds.
    struct CacheTrim {
        std::int64_t byteBudget = 0;
        double maximumAge = 0;
        friend bool operator==(const CacheTrim &, const CacheTrim &) = default;
    };
    static CacheTrim cacheTrim(qint64 cacheLimitMB, qint64 cacheDays);
    // The body of the start-up pruning; failures are ignored.
    static void cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays);

    // ---- destination slots (PlayerSessionDestinations.cpp)

    // Resolves every slot into `slotStates`, storing slots whose folder was found elsewhere.
    void refreshSlotStates();
    // Asks for a folder (the folder chooser) and assigns it to the slot; a cancelled chooser
    // changes nothing.
    void chooseSlotFolder(int slot);
    // Grants the folder, points the slot at it (a new slot moves) and says so in a toast.
    void assignSlot(const QUrl &folder, int slot);
    // For a slot whose folder needs access: asks for it, re-points the slot at the folder now
    // that it may be used and returns the folder when the slot is available; none otherwise.
    std::optional<QUrl> grantSlotAccess(int slot);
    // The label as typed (blank-trimmed; blank brings the default back) and the mode of an
    // assigned slot; neither changes `slotStates`.
    void relabelSlot(int slot, const QString &label);
    void setSlotMode(int slot, TransferMode mode);
    // Shows the slot's folder in the file manager when it is available; otherwise nothing.
    void revealSlot(int slot);
    void clearSlot(int slot);
    // The assigned slots in slot order, as last resolved (nothing is resolved here).
    std::vector<MenuDestination> menuDestinations() const;
    // How texts name the key of a slot: the display text of the key bound to its send
    // ("Ctrl+3"), or "destination 3" when that send has no key.
    QString slotKeyText(int slot) const;

    // ---- tracks leaving and coming back (PlayerSessionRemoval.cpp)

    // The tracks of a files-step entry with the URLs they have when its file or folder lies at
    // `url`: the entry's track, or each album track under the album's new place.
    static std::vector<std::pair<Track, QUrl>> restoreItems(const HistoryEntry &entry, const QUrl &url);
    // What file actions work on: the selected tracks that are visible, in visible order, or
    // the loaded track when nothing is selected. A hidden selection gives nothing.
    std::vector<QUrl> actionTargets() const;
    // Takes the tracks out of the playlist, playing on, and sends their files (or whole album
    // folders) to the Trash; tracks whose files would not go come back. One undoable step.
    void trash(const std::vector<QUrl> &urls);
    // Takes the tracks out of the playlist; the files stay. One undoable step.
    void removeFromPlaylist(const std::vector<QUrl> &urls);
    // Stops playback and empties the playlist; the files stay. One undoable step.
    void clearPlaylist();
    // Before tracks leave (or, for a copy, merely stop being the thing to play): plays the
    // next track of the playback order when the playing one is among them and "autoAdvance"
    // is on, else stops for a removal; then removes them and selects the next visible track.
    void advanceAfterRemoval(const std::vector<QUrl> &urls, bool removeFromList);
    // Takes the tracks out of the playlist, the shuffle order and the selection.
    void removeTracks(const QSet<QUrl> &urls);
    // Puts tracks back at their folder-order places under the paired URLs, skipping URLs the
    // playlist already holds, and selects them.
    void insertBack(const std::vector<std::pair<Track, QUrl>> &items);
    // Whether the URLs are exactly the album picked whole in the list and album folders may
    // travel whole ("albumWithFolder").
    bool takesAlbumWhole(const std::vector<QUrl> &urls) const;
    // The jobs for the tracks: with `wholeAlbum`, one per album folder that can go whole and
    // one per loose track of the others (which then sets onlyTracksWent, unless their folder
    // is the destination); otherwise one per track. Reads the disk when `wholeAlbum` is set:
    // call it off the main thread then. No destination means the Trash.
    static SendJobs makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                                 bool wholeAlbum, const std::vector<QUrl> &standardFolders);

    // ---- history phrases (PlayerSessionRemoval.cpp)

    // " the album", " 3 albums", " 14 tracks", or empty for a single track: what follows the
    // verb in the titles of files steps.
    static QString stepCount(const std::vector<HistoryEntry> &entries);
    // For exactly one entry, the album folder's name or the track's file name without its
    // extension; none otherwise.
    static std::optional<QString> stepDetail(const std::vector<HistoryEntry> &entries);
    // For exactly one rename, the file name before (`from`) or after it; none otherwise.
    static std::optional<QString> renameDetail(const std::vector<FileAction> &actions, bool from);

    // ---- sending (PlayerSessionSending.cpp)

    // The send key of a slot: an empty slot asks for a folder (and sends nothing), one that
    // cannot be used says why, one that needs access asks for it; otherwise the action
    // targets go by the slot's mode, or the other one with `opposite`, and the slot lights up.
    void sendToSlot(int slot, bool opposite);
    // Moves or copies the tracks of the URLs to the folder: one job per track or whole album
    // folder, one after another off the main thread, with a progress toast that ends in a
    // summary. A move takes the tracks out of the playlist at once and brings back those that
    // did not go. What went is one undoable step.
    void send(const std::vector<QUrl> &urls, const QUrl &folder, const QString &placeName, TransferMode mode);
    // An assigned slot's send with the given mode: resolved now (an unusable slot says why,
    // one that needs access asks for it), then the targets, or the action targets when none
    // are given, go and the slot lights up. An empty slot does nothing.
    void sendToAssignedSlot(int slot, TransferMode mode, const std::optional<std::vector<QUrl>> &targets);
    // Highlights the slot for 1.2 s after the latest flash.
    void flashSlot(int slot);
    // The old and new heard keys of the files the actions gave a new name, by the new file's
    // size. Reads the disk: call it off the main thread.
    static std::vector<std::pair<QString, QString>> heardCarries(const std::vector<FileAction> &actions);
    // Gives each new key the heard mark of its old key, where the old one is heard.
    void carryHeardMarks(const std::vector<std::pair<QString, QString>> &carries);
    // Trashes, sends and undo or redo runs of files steps whose file work has not all come
    // back yet.
    int pendingFileWork() const { return m_pendingFileWork; }

    // ---- the track menu (PlayerSessionMenu.cpp)

    // Carries out the entry chosen in the track list's context menu on the action targets,
    // taken once before it runs. Sheets are asked for through their request counters.
    void handleMenuAction(const TrackMenuAction &action);

    // ---- status line and output device (PlayerSessionStatus.cpp)

    // The status bar's text: the summary of the visible list ("12 tracks · 104.2 MB · 48 min");
    // while the filter holds more than blanks, "3 of 12 tracks shown · " and the rest of that
    // summary (nothing after the last separator when there is no rest). Computed on each read:
    // views read it when `tracks`, `order` or `filterText` change.
    QString statusText() const;
    // The playlist's tracks whose waveform is ready, or that cannot be analysed (unplayable);
    // read when `tracks` or `readyURLs` change.
    int readyCount() const;
    // Routes playback to the device (none for the system default) and remembers the choice
    // under "outputDevice" (its uid; no value for the default). A device that cannot be
    // switched to says so and changes nothing; a failed switch to the default is not told.
    void selectOutput(const std::optional<OutputDevice> &device);

    // ---- drag-out and manual reorder (PlayerSessionStatus.cpp)

    // A track dragged out of the list and dropped in a folder: copied or moved there by a send
    // ("dragOutMode", inverted by `flipsMode`; always a copy into a transient folder). False
    // when the URL is no track of the playlist; true once the send has started.
    bool dragOut(const QUrl &url, const QUrl &folder, bool flipsMode);
    // Folders whose contents are not the user's to keep (temporary, runtime and Trash folders,
    // the Library): a drop there never takes the file away. Plain prefix and substring tests
    // on the path with links resolved, so a sibling whose name merely begins the same counts.
    static bool isTransientFolder(const QUrl &folder);
    // Reordering by hand is possible while the list is sorted by folder order, ascending.
    bool canReorder() const;
    // Moves the tracks together before the track of `before` (to the end for none), as one
    // undoable step; nothing while the list cannot be reordered or when nothing moves.
    void moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before);

    // ---- analysis (PlayerSessionAnalysis.cpp)

    // A flush of the facts runs this long after the first fact that found none pending.
    static constexpr double factsFlushDelay = 0.5;

    // Hands the analysis queue what to work on now, next and while idle (`analysisPlan`), off
    // the main thread and in the order the plans are made.
    void planAnalysis();
    // The plan of the session as it is now: the playing track; the next three playable tracks
    // of the playback order after it ("analyseAhead"), never wrapping to the start; every other
    // playable track of that order from its start ("analyseWhileIdle"); "easeOnPlayingDrive";
    // and the playlist's tracks whose loaded tags give both a tempo and a key.
    AnalysisPlan analysisPlan() const;
    // One element of the queue's facts stream: loudness at once (ramping the playing track's
    // level), ready at once, the rest into the playlist with the next flush.
    void receiveFacts(const TrackFacts &facts);
    // Merges the pending facts into the playlist's tracks; one list rebuild when any changed.
    void flushFacts();
    // Measured loudness by file URL, delivered in this run.
    const QHash<QUrl, double> &loudnessByURL() const { return m_loudnessByURL; }
    // Facts waiting for the flush, the latest per URL.
    const QHash<QUrl, TrackFacts> &pendingFacts() const { return m_pendingFacts; }
    // For files that changed their URL (renamed, replaced by a conversion; old URL first): the
    // measured loudness and the facts still waiting for the flush go to the new URL, so that
    // the track finds them there. Pairs apply all at once; an old URL given twice takes its
    // last pair; what the new URL already has is kept.
    void carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs);

    // ---- loudness (PlayerSessionPlayback.cpp)

    // Sets the player's level for the playing track: with "matchLoudness" the gain toward the
    // target loudness once `playingLoudness` is known (unchanged until then), else full level.
    void applyLoudnessGain(bool ramp);

    // ---- background tag loading (PlayerSessionTagLoading.cpp)

    // Reads the files' tags on workers and merges them into the playlist in batches; returns at
    // once. An earlier load goes on: the callers that want it stopped stop `m_tagTask` before
    // they call.
    void loadTags(std::vector<QUrl> urls);
    // Merges readings into the playlist's tracks where they stand (readings of URLs no longer in
    // it are skipped). The visible list is rebuilt once when the merged values move rows (the
    // filter, the sort or the albums see them differently); otherwise only the merged tracks
    // change (`mergedPositions`). An empty batch does nothing.
    void applyTags(std::vector<TagReading> batch);

    // ---- tag, rating and key/BPM writes (PlayerSessionWriting.cpp, PlayerSessionMeasuring.cpp)

    // One file's part of a tag write.
    struct TagJob {
        QUrl url;
        TagChanges changes;
        friend bool operator==(const TagJob &, const TagJob &) = default;
    };
    // What a write pass did, each list in the order of the jobs.
    struct TagWrites {
        // The files written: `before` holds what the file held in the changed fields, read from
        // the file itself just before the write, `after` the changes written.
        std::vector<TagEntry> written;
        // Files that already held what the changes ask: nothing was written into them.
        std::vector<QUrl> unchanged;
        // Files that could not be written (all of them when access was refused), each with
        // its tags as read just before the write failed; none when it could not be read.
        std::vector<std::pair<QUrl, std::optional<EditableTags>>> failed;
    };
    // The one tag-write job of ratings, tag edits, key and BPM and their undo: asks for access
    // to the files' folders ("to save tags in it"; refused, every job fails and nothing else
    // happens), then writes the files one after another off the main thread, each safely
    // through a temporary copy, moving its cached analysis to its new fingerprint; re-reads
    // the tags written into the playlist, stores the new sizes, carries heard marks to the
    // new sizes, reloads the playing track's picture, marks changed covers stale and bumps
    // `tagsSaved`. Passes run one at a time in the order asked, so that writes reach each
    // file in order. Records no step and shows no toast; `then` gets what was done, on the
    // main thread (at once when access was refused).
    void writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then);
    // The toasts after a tag write: the written files' success toast (with a title, or "Saved
    // the tags" and the name, or "Saved the tags in 3 tracks"), Undo offered when `canUndo`;
    // then, when files failed, the warning "Couldn’t save the tags in one file" (or N files).
    void reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title, bool canUndo);
    // Gives the tracks `stars` (1 to 5; any other count clears the rating): at once in the
    // playlist (tracks that have that rating already are left alone), then in their files by a
    // tag write. A file that could not be written shows what it holds again. What was written
    // is one undoable tags step, told by "Rated 3 tracks 4 stars", "Rating cleared" …
    void rate(const std::vector<QUrl> &urls, int stars);
    // The tag editor's save: the same changes into every file of `urls`, one undoable step of
    // the files written; `done` gets the URLs written, in the order given. Empty changes or
    // no URLs write nothing and call `done` at once.
    void saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls,
                      std::function<void(std::vector<QUrl>)> done = {});
    // Measures key and tempo of the files, at most `measuresInFlight` at a time off the main
    // thread (from the waveform cache when it has them, else analysed and stored there): each
    // result goes into its track's measured facts as it comes (a file that gives none joins
    // `failedMeasures`), the visible list is rebuilt once at the end, and `done` is called.
    // A stop of `cancel` asks the measurements under way to stop at once, and no further one
    // starts.
    void analyzeKeyAndBPM(std::vector<QUrl> urls, std::stop_token cancel = {}, std::function<void()> done = {});
    static constexpr int measuresInFlight = 4;
    // Writes the key and BPM texts chosen per file as one undoable tags step, its entries in
    // code-point order of the files' paths; "Saved the key and BPM" (in N tracks). Nothing for
    // no changes. `done` is called when the write has been reported.
    void writeKeyAndBPM(std::vector<TagJob> changes, std::function<void()> done = {});

    // ---- renames (PlayerSessionRenaming.cpp)

    // Renames the tracks' files from their tags by the pattern (`tags`: the tags loaded for
    // them), keeping each extension: asks for access ("to rename tracks in it"), renames off
    // the main thread one file after another, then points the tracks at their new files,
    // carries heard marks, records one undoable renamed step of what was renamed and says so
    // ("Renamed 3 tracks", "2 kept their names", "Nothing to rename", "Couldn’t rename one
    // file"). Returns at once; URLs not in the playlist are passed over.
    void renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern, const QHash<QUrl, EditableTags> &tags);

    // ---- convert runs (PlayerSessionConverting.cpp)

    // Converts the tracks as the settings say, two at a time off the main thread: asks for
    // access ("to convert tracks in it"), keeps the settings as the last used, shows a progress
    // toast that counts whole files, puts each converted file into the playlist as it comes,
    // and at the end records one undoable files step of the conversions that succeeded and
    // reports them ("Converted 5 to FLAC", "Couldn’t convert one track"). Returns at once;
    // URLs not in the playlist are passed over.
    void convert(const std::vector<QUrl> &urls, const ConvertSettings &settings);
    static constexpr std::size_t convertsInFlight = 2;

    // ---- saving (PlayerSessionSaving.cpp)

    // (Re)starts the debounced save of the playlist: 0.5 s after the last change the paths
    // and the playing track's path are written, unless they are what was last written. A
    // saved playlist found at start, readable or not, is not written over until a playlist
    // was opened or restored.
    void scheduleSave();
    // Writes a save that is still waiting, at once, after the write under way: for the end
    // of the program (`shutDown` calls it). Blocks on the disk.
    void flushPendingSave();
    // The playlist as last written in this run; none before the first write succeeded.
    const std::optional<SavedPlaylist> &lastSaved() const { return m_saver->lastSaved(); }
    const PlaylistSaver &playlistSaver() const { return *m_saver; }
    // The saved playlist is being read at start, or its tracks made.
    bool isRestoringPlaylist() const { return m_restoringPlaylist > 0; }
    // Turns the saved paths into the playlist in the background, when it is still empty then;
    // selects the track that was playing.
    void loadSavedPlaylist(const std::vector<QString> &paths, const std::optional<QString> &playingPath);

    // ---- opening (PlayerSessionOpening.cpp)

    // The open panel, then `open` (asking whether to add or replace when the playlist has
    // tracks).
    void showOpenPanel();
    // The one way in for folders and files: asks for folder access where it is missing, then
    // scans them in the background and replaces the playlist or adds to it once the scan is
    // done. What failed shows as the empty window's message or as a warning toast.
    void open(const std::vector<QUrl> &urls, OpenMode mode);
    // The add-or-replace alert for opened items named by `label`; none when cancelled.
    std::optional<OpenMode> askAddOrReplace(const QString &label);
    // The name of the first item, with " and N more" for the rest ("Promos and 2 more").
    static QString sourceLabel(const std::vector<QUrl> &urls);
    // A new playlist: playback stops, filter and selection are cleared, and the first
    // playable track plays (`autoplay`) or the track `selecting` is selected; tags load behind.
    void replacePlaylist(std::vector<Track> tracks, bool autoplay, const std::optional<QUrl> &selecting);
    // The found tracks not in the playlist yet go at its end, and say so in a toast.
    void addToPlaylist(const std::vector<Track> &found, const QString &label);
    // A single opened item goes to the top of the recent list (at most six).
    void rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount);
    // The access prompt's buttons: ask for the folders of the waiting saved playlist, or open
    // it with whatever access there is.
    void grantPlaylistAccess();
    void resumePendingPlaylist();

    // ---- transport (PlayerSessionPlayback.cpp)

    // Loads the track and starts it at its skim excerpt or start point, levelled. The file
    // opens in the background; a file that cannot be played is marked so and the next
    // playable track of the playback order is tried, until one plays or none is left.
    void play(const QUrl &url);
    void togglePlayPause();
    // Selects the group's tracks and plays its first playable one.
    void playGroup(const AlbumGrouping::Group &group);
    void stop();
    // What next, previous and the end of a track walk, as positions in `tracks`: the shuffle
    // order while shuffling, else the visible order.
    TrackIndices playbackOrder() const;
    // A file is opening for `play`.
    bool isOpeningTrack() const { return m_openingID.has_value(); }

    // ---- skim, the position ticker, listening, loudness (PlayerSessionPlayback.cpp)

    // The ticker's period, seconds.
    static constexpr double tickInterval = 0.1;
    void toggleSkim();
    // (Re)starts the position ticker: a tick at once, then every `tickInterval`.
    void startTicker();
    bool isTicking() const { return m_ticker && !m_ticker->isCancelled(); }
    // One beat of the ticker: the position, then `countListening` and `skimStep`.
    void tick();
    void countListening();
    void skimStep();
    const ListenMeter &listenMeter() const { return m_listenMeter; }
    // Where the current skim excerpt began, seconds.
    double skimSnippetStart() const { return m_skimSnippetStart; }
    // Marks the playlist's tracks of the URLs heard or not heard (in the store behind).
    void markHeard(const std::vector<QUrl> &urls, bool heard);
    // A heard file that got a new name or size keeps its mark under the new key.
    void carryHeardMark(const QString &oldKey, const QString &newKey);
    // Reads the cover of `file` in the background for the loaded track `id`.
    void loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox);

    // ---- commands (PlayerSessionCommands.cpp)

    // Carries out one command; one whose target is missing does nothing.
    void perform(const Command &command);
    // True when the stroke was used.
    bool handleKey(const KeyStroke &stroke);
    // "Analyze Key and BPM…": selects everything shown when nothing is, then asks for the sheet.
    void requestAnalyze();
    // Shows the one file in the file manager, selected, whether or not it is in the playlist
    // (the properties window's location); nothing for a URL that is not a local file.
    void revealFile(const QUrl &url);

    // ---- operations of other seams the commands and opening call

    // PlayerSessionUndo.cpp.
    void undo();
    void redo();
    // PlayerSessionWriting.cpp: `rate`, above.

    // ---- undo and redo (PlayerSessionUndo.cpp)

    // A toast's Undo button: undoes the toast's own step while it is still the newest of the
    // history; otherwise (another step on top, the toast gone) nothing.
    void undoToast(const QUuid &toast);
    // Takes a files step back, entries last first, one file action at a time off the main
    // thread: tracks come back where their files are again (selected), the step of what
    // succeeded goes onto the redo stack, and toasts report. Returns at once.
    void undoFiles(std::vector<HistoryEntry> entries, FileActions files);
    // Does a files step again, entries first first; the tracks that leave have left already
    // (`redo`). What failed but is still in place comes back; the step of what succeeded goes
    // onto the undo stack. Returns at once.
    void redoFiles(std::vector<HistoryEntry> entries, FileActions files);
    // The toast titles after a files step was undone ("Put back from Trash", "Moved 3 tracks
    // back from Keepers", "Nothing undone" …) and redone ("Moved to Trash" …), from the
    // entries of the step that resulted.
    static QString undoTitle(const std::vector<HistoryEntry> &entries);
    static QString redoTitle(const std::vector<HistoryEntry> &entries);

    // ---- the undo and redo of tags steps (PlayerSessionWriting.cpp)

    // Started by `undo` and `redo` once the step is off its stack: the entries' `before` (undo)
    // or `after` (redo) written again by a tag write; the entries whose files took it (or held
    // it already) go onto the other stack as one step, and toasts report ("Ratings back as
    // they were in 3 tracks", "Tags back as they were", "Saved the tags").
    void undoTags(std::vector<TagEntry> entries);
    void redoTags(std::vector<TagEntry> entries);

    // ---- URL replacement, the undo and redo of renamed steps (PlayerSessionRenaming.cpp)

    // Renames taken back (last first) or done again (first first), one file after another off
    // the main thread; the tracks follow their files, the actions that succeeded go onto the
    // other stack as one step, and toasts report ("Renamed 2 tracks back", "Couldn’t rename
    // one file back", "Renamed", "Couldn’t redo").
    void undoRenames(std::vector<FileAction> actions, FileActions files);
    void redoRenames(std::vector<FileAction> actions, FileActions files);
    // Files that changed their URL while their tracks stay (old URL first; a later pair for
    // the same old URL wins): the playlist, the index, the selection, the loaded track, the
    // shuffle order, the ready marks and the analysis results follow; the list is rebuilt and
    // saved. Nothing for no pairs.
    void replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs);

    // ---- convert results (PlayerSessionConverting.cpp)

    // A converted file into the playlist: with the original gone the track moves to the
    // output (`replaceURLs`); otherwise the output joins directly after its source (at the end
    // when the source has left) with the source's values until its own tags are read.
    void applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone);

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
    void isShufflingChanged();
    void repeatModeChanged();
    void playingIDChanged();
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void artworkChanged();
    void artworkDataChanged();
    void volumeChanged();
    void isMutedChanged();
    void isSkimmingChanged();
    void outputDeviceChanged();
    void sourceNameChanged();
    void messageChanged();
    void isLoadingChanged();
    void recentOpenedChanged();
    void accessRequestChanged();
    void keyBindingsChanged();
    void heardKeysChanged();
    void heardIDsChanged();
    void waveformChanged();
    void tagsSavedChanged();
    // A tag write rewrote these files (just before `tagsSaved` goes up): views that show what a
    // file holds read again only the files named here.
    void filesRewritten(const QList<QUrl> &urls);
    void playingLoudnessChanged();
    void readyURLsChanged();
    void analyzingURLChanged();
    void failedMeasuresChanged();
    void destinationsChanged();
    void activeSlotChanged();
    void slotStatesChanged();
    void volumesChangedChanged();
    void showsDestinationsChanged();
    void isKeyGuideShownChanged();
    void isCompactChanged();
    void isLightboxShownChanged();
    void filterFocusRequestChanged();
    void propertiesRequestChanged();
    void renameRequestChanged();
    void analyzeRequestChanged();
    void convertOptionsRequestChanged();
    void convertLastRequestChanged();
    // Either stack of `history` changed: what can be undone or redone.
    void historyChanged();
    // Files that changed their URL while their tracks stayed (a rename, a conversion that
    // replaced its source), old URL first, as `replaceURLs` took them.
    void urlsReplaced(const std::vector<std::pair<QUrl, QUrl>> &pairs);

private:
    // Stores the value; true when it differs from the one it replaces.
    template<typename T>
    static bool assign(T &field, T value)
    {
        if (field == value)
            return false;
        field = std::move(value);
        return true;
    }

    // Start-up steps (PlayerSession.cpp).
    bool startUpMayWrite() const;
    std::unique_ptr<HeardTracks> openHeardStore();
    // A file of the program's own that was there but could not be read: told at once when the
    // window tells them, else kept until it does.
    void noteDamagedFile(const DamagedFiles::Notice &notice);
    std::shared_ptr<WaveformCache> openWaveformCache(bool sessionOnly) const;
    float storedVolume() const;
    QSet<QString> readHeardKeys() const;
    void startCachePruning();
    void restoreOutputDevice(const std::function<std::optional<OutputDevice>(const QString &)> &find);
    void observeSettings();
    void observeDrives();
    void observeFolderAccess();

    // The stored values the start-up reads (PlayerSessionSettings.cpp).
    KeyBindings loadKeyBindings();
    Destinations loadDestinations() const;
    std::vector<RecentFolder> loadRecentFolders() const;

    // Analysis intake and planning (PlayerSessionAnalysis.cpp).
    class AnalysisIntake;
    // `playingID` while the playlist holds it.
    std::optional<QUrl> playingURL() const;
    // Adds a file whose analysis the queue finished to `readyURLs`.
    void markReady(const QUrl &url);
    // The playlist's tracks whose loaded tags give a tempo and a key.
    const QSet<QUrl> &knownMusic() const;
    // Tracks that came into the playlist, new or again: the queue gives their facts anew.
    void analyseArrivals(const std::vector<QUrl> &urls);

    // Steps of the start-up that their own seams fill in.
    void startWaveformAndFactsReaders(); // PlayerSessionAnalysis.cpp
    void startReadyAndActivityReaders(); // PlayerSessionAnalysis.cpp
    void restoreSavedPlaylist();         // PlayerSessionSaving.cpp
    void trackEnded();                   // PlayerSessionPlayback.cpp

    void setOrder(TrackIndices order, std::vector<AlbumGrouping::Group> groups);
    // After `tracks` changed, by assignment or in place: the visible list is due for a
    // rebuild, and observers are told.
    void tracksEdited();

    // Trash and sends (PlayerSessionRemoval.cpp, PlayerSessionSending.cpp).
    struct SendRun;
    struct SendJobResult;
    struct TrashResult;
    // The playlist positions of the URLs, found through the index; none when the index cannot
    // be trusted to find every one (a URL listed twice, or a change not yet indexed).
    std::optional<std::vector<bool>> markedPositions(const QSet<QUrl> &urls) const;
    // Whether files beside the URLs may be changed, asking for the folders that lack a grant.
    bool mayChangeFilesOf(const std::vector<QUrl> &urls, const QString &reason);
    // Makes the jobs, off the main thread when album folders are looked at, and hands them on
    // with the tracks of theirs still in the playlist.
    void makeJobsThen(std::vector<Track> tracks, std::optional<QUrl> destination, bool wholeAlbum,
                      std::function<void(SendJobs)> then);
    void runFileWork(std::function<void()> work);
    void trashJobs(std::vector<QUrl> urls, SendJobs jobs);
    void trashEnded(const TrashResult &result);
    // Undo and redo of files steps (PlayerSessionUndo.cpp).
    struct FilesRun;
    struct FileStepResult;
    void startFilesRun(std::vector<HistoryEntry> entries, FileActions files, bool undoes);
    void runNextFileStep(const std::shared_ptr<FilesRun> &run);
    void fileStepEnded(const std::shared_ptr<FilesRun> &run, const FileStepResult &result);
    void finishFilesRun(const FilesRun &run);
    // Tag-write passes, renames and conversions (PlayerSessionWriting.cpp,
    // PlayerSessionRenaming.cpp, PlayerSessionConverting.cpp).
    struct TagPass;
    struct TagPassResult;
    void startNextTagPass();
    void tagPassEnded(const std::shared_ptr<TagPass> &pass, TagPassResult result);
    // Undo and redo of tags steps share all but their texts.
    void rewriteTags(std::vector<TagEntry> entries, bool undoes);
    struct MeasureRun;
    void startMeasure(const std::shared_ptr<MeasureRun> &run);
    void measureEnded(const std::shared_ptr<MeasureRun> &run, const QUrl &url, const std::optional<MusicFacts> &facts);
    struct RenameResult;
    void renamesEnded(const RenameResult &result);
    void renamesTakenBack(const RenameResult &result);
    void renamesDoneAgain(const RenameResult &result);
    struct ConvertRun;
    struct ConvertOutcome;
    void startConvertPair(const std::shared_ptr<ConvertRun> &run);
    void convertEnded(const std::shared_ptr<ConvertRun> &run, ConvertOutcome outcome);
    void finishConvert(const ConvertRun &run);
    // The saved playlist (PlayerSessionSaving.cpp).
    std::optional<SavedPlaylist> playlistSnapshot() const;
    void savedPlaylistRead(const std::optional<SavedPlaylist> &saved, bool present, const std::vector<QUrl> &folders);
    void startSend(std::vector<QUrl> urls, std::size_t trackCount, SendJobs jobs, QUrl folder, QString placeName,
                   TransferMode mode);
    void runNextSendJob(const std::shared_ptr<SendRun> &run);
    void sendJobEnded(const std::shared_ptr<SendRun> &run, const SendJobResult &result);
    void finishSend(const SendRun &run);
    void reportSendProgress(const QUuid &toast, std::size_t job, std::size_t jobCount, double fraction);
    void rebuildShuffleOrder();
    void updateNowPlaying();
    void applyPlayerVolume();

    // What the session was given.
    UserDefaults &m_defaults;
    Clock &m_clock;
    SessionPrompts &m_prompts;
    FolderAccess &m_folderAccess;
    Volumes *const m_volumes;
    const SessionPlaces m_places;
    const std::function<void(std::function<void()>)> m_detach;

    // List.
    std::vector<Track> m_tracks;
    TrackIndices m_order;
    std::vector<AlbumGrouping::Group> m_groups;
    // The tracks changed since the visible list was last built.
    bool m_tracksChangedSinceOrder = false;
    // See `mergedPositions`.
    std::optional<TrackIndices> m_mergedPositions;
    // The tracks changed since the heard marks were last found.
    bool m_heardStale = true;
    // Each playlist position's row in `m_order` (-1 when hidden); made when first asked for
    // after the order changed.
    mutable std::vector<int> m_rowInOrder;
    mutable bool m_rowInOrderStale = true;
    TrackSort m_sort;
    bool m_isGrouping = true;
    QSet<QUrl> m_selectedIDs;
    std::optional<QUrl> m_selectedID;
    // Transport.
    bool m_isShuffling = false;
    RepeatMode m_repeatMode = RepeatMode::off;
    std::optional<QUrl> m_playingID;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    QImage m_artwork;
    std::optional<QByteArray> m_artworkData;
    std::optional<Waveform> m_waveform;
    int m_scrollRequest = 0;
    int m_tagsSaved = 0;
    StaleCovers m_staleCovers;
    float m_volume = defaultVolume;
    bool m_isMuted = false;
    // Opening.
    std::optional<QString> m_sourceName;
    std::optional<QString> m_message;
    bool m_isLoading = false;
    // Keys.
    KeyBindings m_keyBindings;
    CommandMap m_commands;
    std::unique_ptr<AudioPlayer> m_player;
    QHash<QUrl, int> m_indexByID;
    // Work on workers is stopped through its stop source; timers on the main thread through
    // their handle. Each is the newest of its kind; none at start.
    std::stop_source m_tagTask{std::nostopstate};
    TimerHandle m_ticker;
    std::stop_source m_artworkTask{std::nostopstate};
    std::unique_ptr<NowPlayingSink> m_nowPlaying;
    // Heard marks.
    std::unique_ptr<HeardTracks> m_heardStore;
    // Found while starting, before the window is there to show them (tellOfDamagedFiles).
    std::vector<DamagedFiles::Notice> m_damageNotices;
    bool m_tellsOfDamage = false;
    ListenMeter m_listenMeter;
    QSet<QString> m_heardKeys;
    QSet<QUrl> m_heardIDs;
    bool m_isSkimming = false;
    QSet<QUrl> m_pickedAlbum;
    double m_skimSnippetStart = 0;
    // Analysis results.
    QHash<QUrl, double> m_loudnessByURL;
    std::optional<double> m_playingLoudness;
    QHash<QUrl, TrackFacts> m_pendingFacts;
    TimerHandle m_factsFlush;
    std::vector<QUrl> m_shuffledIDs;
    // Observers; kept for the life of the session.
    QMetaObject::Connection m_settingsObserver;
    std::vector<QMetaObject::Connection> m_volumeObservers;
    QMetaObject::Connection m_accessObserver;
    // The cache is shared with the queue and with detached pruning and copies.
    std::shared_ptr<WaveformCache> m_waveformCache;
    std::unique_ptr<WaveformQueue> m_waveforms;
    // Analysis planning and intake (PlayerSessionAnalysis.cpp): after the queue, so that they
    // end before it. The reader hands the queue's four streams to the intake on the main
    // thread; the delivery hands plans to the queue off it, in order (made with the first plan).
    std::unique_ptr<WaveformQueueReader::Receiver> m_analysisIntake;
    std::unique_ptr<WaveformQueueReader> m_queueReader;
    std::unique_ptr<PlanDelivery> m_planDelivery;
    // In place of the queue, when given.
    const std::function<void(const AnalysisPlan &)> m_deliverPlan;
    // `knownMusic` as last built; stale after every change of `tracks`.
    mutable QSet<QUrl> m_knownMusic;
    mutable bool m_knownMusicStale = true;
    // Background tag loading (PlayerSessionTagLoading.cpp): the workers of every load, at most
    // `TagLoading::readsInFlight` reads at a time (made with the first load). Its end waits for
    // no read: the reads under way are asked to stop and hand nothing back any more.
    std::unique_ptr<ReadPool> m_tagReads;
    // Tag-write passes (PlayerSessionWriting.cpp) waiting behind the one under way, which is
    // the first; each starts when the one before has come back. And the jobs per file of the
    // passes listed: a re-read of a file that a later pass writes again is not merged.
    std::deque<std::shared_ptr<TagPass>> m_tagPasses;
    QHash<QUrl, int> m_tagJobsAhead;
    // The debounced playlist save; a saved playlist found at start is kept as it is (nothing
    // is written) until a playlist was opened or restored.
    std::unique_ptr<PlaylistSaver> m_saver;
    bool m_keepsSavedPlaylist = true;
    int m_restoringPlaylist = 0;
    std::unique_ptr<ToastCenter> m_toasts;
    // Files and destinations.
    Destinations m_destinations;
    std::optional<int> m_activeSlot;
    TimerHandle m_activeSlotTask;
    std::vector<std::optional<Resolution>> m_slotStates = std::vector<std::optional<Resolution>>(Destinations::slotCount);
    const std::function<void(const std::vector<QUrl> &)> m_reveal;
    // File work (trash and send jobs) runs through `m_runFileWork`: the given runner, else the
    // session's own pool, whose end waits for the jobs under way so that none is cut off and
    // none calls back into a session that is half gone. Jobs hold no part of the session.
    std::unique_ptr<QThreadPool> m_fileWork;
    const std::function<void(std::function<void()>)> m_runFileWork;
    int m_pendingFileWork = 0;
    // Stopped when the session goes, before the pool above waits: conversions under way end
    // early and leave their folders as they were.
    struct StopAtEnd {
        std::stop_source source;
        StopAtEnd() = default;
        StopAtEnd(const StopAtEnd &) = delete;
        StopAtEnd &operator=(const StopAtEnd &) = delete;
        ~StopAtEnd() { source.request_stop(); }
    };
    StopAtEnd m_fileWorkEnds;
    // Interface.
    bool m_isKeyGuideShown = false;
    QString m_filterText;
    int m_filterFocusRequest = 0;
    QSet<QUrl> m_readyURLs;
    std::optional<QUrl> m_analyzingURL;
    bool m_isCompact = false;
    bool m_isLightboxShown = false;
    int m_propertiesRequest = 0;
    int m_renameRequest = 0;
    int m_analyzeRequest = 0;
    QSet<QUrl> m_failedMeasures;
    int m_convertOptionsRequest = 0;
    int m_convertLastRequest = 0;
    std::optional<OutputDevice> m_outputDevice;
    std::vector<RecentFolder> m_recentOpened;
    std::optional<AccessRequest> m_accessRequest;
    std::optional<SavedPlaylist> m_pendingPlaylist;
    int m_volumesChanged = 0;
    bool m_showsDestinations = true;
    SessionHistory m_history;
    const FileActions m_files;
    bool m_startedSessionOnly = false;
    bool m_savedSessionCache = false;
    bool m_sortsInsideAlbums = false;
    bool m_measuresMusic = true;

    // ---- opening, transport and listening (PlayerSessionOpening.cpp, PlayerSessionPlayback.cpp)

    void continueOpen(const std::vector<QUrl> &urls, const QString &label, OpenMode mode, const std::vector<QUrl> &folders);
    void loadOpened(const std::vector<QUrl> &urls, const QString &label, OpenMode mode);
    void openScanned(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                     const std::optional<std::vector<Track>> &found);
    void grantInBackground(const std::vector<QUrl> &urls);
    void openTrack(const QUrl &url);
    void trackOpened(const QUrl &url);
    void trackFailed(const QUrl &url);
    void endSkipRun();
    void cancelTicker();
    void startAtSkimOrStartPoint();
    const Track *playlistTrack(const QUrl &url) const;
    void storeHeardMarks(const std::vector<QString> &keys, bool heard);
    void changeHeardKeys(const std::vector<QString> &keys, bool heard);

    // The scans of opens under way; loading lasts until the last has ended.
    int m_openScans = 0;
    // The track whose file is opening for `play`; none when no open is under way.
    std::optional<QUrl> m_openingID;
    // A run of files that could not be opened, skipped one after another: the playback order
    // as it was when the run began and the row of the file tried last. Marks are set in place
    // and told, with one rebuild of the list, when the run ends.
    struct SkipRun {
        std::vector<QUrl> order;
        size_t row = 0;
        bool marked = false;
    };
    std::optional<SkipRun> m_skipRun;
    // Whether the loaded track has been found heard, so that later ticks look no further.
    bool m_playingHeard = false;
    // Declared last, so that they are stopped and waited for first when the session goes:
    // scans, grants and cover reads; and the heard-store writes, one after another.
    WorkerPool m_workers{4};
    WorkerPool m_heardWrites{1};
    // Clears and size reads of the waveform cache, in the order asked.
    WorkerPool m_cacheWork{1};
    // Measurements of key and tempo (PlayerSessionMeasuring.cpp).
    WorkerPool m_measures{measuresInFlight};
};

} // namespace moravel
