#pragma once

#include "core/access/DestinationSlot.h"
#include "core/analysis/WaveformCacheStats.h"
#include "core/tracks/AlbumGroupRun.h"
#include "core/tracks/TrackIndex.h"
#include "session/analysis/CacheTrim.h"

#include <QObject>
#include <QtContainerFwd>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

class QByteArray;
class QImage;
class QUrl;
class QUuid;

namespace moravel {

enum class OpenMode;
enum class RepeatMode;
enum class TransferMode;
struct AccessRequest;
struct AnalysisPlan;
struct Command;
struct CommandMap;
struct ConvertResult;
struct ConvertSettings;
struct Destinations;
struct EditableTags;
struct FileAction;
struct HistoryEntry;
struct KeyBindings;
struct KeyStroke;
struct ListenMeter;
struct MenuDestination;
struct OutputDevice;
struct RecentFolder;
struct RenamePattern;
struct SavedPlaylist;
struct SendJobs;
struct StaleCovers;
struct TagChanges;
struct TagEntry;
struct TagFileSave;
struct TagJob;
struct TagReading;
struct TagWrites;
struct TrackFacts;
struct Track;
struct TrackMenuAction;
struct TrackRows;
struct TrackSort;
struct Waveform;
class AudioPlayer;
class DamageNotices;
class FileActions;
class FileWork;
class FolderAccess;
class HeardMarks;
class HeardTracks;
class NowPlayingSink;
class PlaylistSaver;
class SessionAnalysis;
class SessionCommands;
class SessionFileWork;
class SessionHistory;
class SessionKeys;
class SessionList;
class SessionOpening;
class SessionPlayback;
class SessionPrompts;
class SessionSlots;
class SessionTagWork;
class SessionUndo;
class ShellState;
class ToastCenter;
class UserDefaults;
class Volumes;
class WaveformCache;
class WaveformQueue;
struct SessionServices;

// The one session of a run: a façade over the parts that do its work, each with its own state,
// signals and files, built from the bottom up and each given the parts below it:
//
//   ShellState        session/shell     what only the window does: panels shown, compact mode,
//                                       the lightbox, the key guide, the empty window's message,
//                                       the request counters
//   SessionKeys       session/keys      the key bindings and the key map
//   SessionUndo       session/history   the undo history; each part takes back its own steps
//   SessionList       session/list      the playlist, the visible order, the selection, the
//                                       index, the URL sweep (the hub every part reads)
//   HeardMarks        session/playback  heard keys, the playlist's heard tracks, their store
//   SessionPlayback   session/playback  the player, transport, shuffle, skim, the ticker and
//                                       listening, the cover, loudness, volume, output, now playing
//   SessionAnalysis   session/analysis  the waveform cache and queue, the plan, the intake
//   SessionSlots      session/slots     the destination slots and their states
//   SessionTagWork    session/tagwork   tag loading, tag writes, measuring, renames, conversions
//   SessionFileWork   session/filework  remove, trash, sends, drag-out, reorder, files steps
//   SessionOpening    session/opening   opening, the recent folders, the saved playlist
//   SessionCommands   session/commands  the command dispatcher, keys, the track menu
//
// (`FileWork` in session/ is where the work on files runs, shared by the tag work and the file
// work.) A part tells the parts above it through its signals; a part never holds one above
// it. The façade keeps every name of the session: each of its properties, calls and change
// signals is the part's, handed through. Views that use one part include that part.
//
// An observable property notifies only when the assigned value differs from the stored one,
// but its effect (the settings it stores, the list it rebuilds …) runs on every assignment.
//
// Main thread only. Background work comes back to the parts by queued calls; their tasks and
// timers hold them weakly (they end with them).
class PlayerSession : public QObject {
    Q_OBJECT

public:
    using Resolution = DestinationSlot::Resolution;
    using CacheTrim = moravel::CacheTrim;
    using TagJob = moravel::TagJob;
    using TagWrites = moravel::TagWrites;

    static const float defaultVolume;
    static const std::chrono::milliseconds analysisBackgroundPause;
    // "cacheLimitMB" counts megabytes of 1,000,000 bytes and "cacheDays" days of 86,400 s.
    static constexpr std::int64_t bytesPerCacheMB = CacheTrim::bytesPerCacheMB;
    static constexpr double secondsPerCacheDay = CacheTrim::secondsPerCacheDay;
    // The position ticker's period, seconds.
    static const double tickInterval;
    // A flush of the facts runs this long after the first fact that found none pending.
    static const double factsFlushDelay;
    static const int measuresInFlight;
    static const std::size_t convertsInFlight;

    // Builds the session in the order of its start-up (see PlayerSession.cpp).
    explicit PlayerSession(SessionServices services, QObject *parent = nullptr);
    ~PlayerSession() override;
    PlayerSession(const PlayerSession &) = delete;
    PlayerSession &operator=(const PlayerSession &) = delete;

    // ---- the parts

    ShellState &shell();
    SessionKeys &keys();
    SessionUndo &sessionUndo();
    SessionList &list();
    const SessionList &list() const;
    HeardMarks &heardMarks();
    SessionPlayback &playback();
    const SessionPlayback &playback() const;
    SessionAnalysis &analysis();
    SessionSlots &destinationSlots();
    SessionTagWork &tagWork();
    SessionFileWork &fileWork();
    SessionOpening &opening();
    SessionCommands &sessionCommands();
    ToastCenter &toasts();

    // ---- list (SessionList)

    const std::vector<Track> &tracks() const;
    void setTracks(std::vector<Track> tracks);
    const TrackIndices &order() const;
    TrackRows orderRows() const;
    const std::vector<AlbumGroupRun> &groups() const;
    std::span<const TrackIndex> tracksOf(const AlbumGroupRun &group) const;
    const TrackSort &sort() const;
    void setSort(TrackSort sort);
    bool isGrouping() const;
    void setIsGrouping(bool grouping);
    const QSet<QUrl> &selectedIDs() const;
    void setSelectedIDs(QSet<QUrl> ids);
    const std::optional<QUrl> &selectedID() const;
    void setSelectedID(std::optional<QUrl> id);
    const QString &filterText() const;
    void setFilterText(QString text);
    int scrollRequest() const;
    void setScrollRequest(int request);
    const StaleCovers &staleCovers() const;
    void setStaleCovers(StaleCovers covers);
    const QSet<QUrl> &pickedAlbum() const;
    void setPickedAlbum(QSet<QUrl> urls);
    std::optional<Track> track(const QUrl &url) const;
    std::optional<TrackIndex> playlistPosition(const QUrl &url) const;
    const std::optional<TrackIndices> &mergedPositions() const;
    void rebuildIndex();
    bool groupsByAlbum() const;
    void refreshOrder();
    void toggleGrouping();
    bool sortsInsideAlbums() const;
    bool canReorder() const;
    QString statusText() const;
    void replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs);
    // Of the selection, with the loaded track standing in for none.
    std::vector<Track> selectedTracks() const;
    std::optional<Track> cursorTrack() const;
    void select(const std::optional<QUrl> &url);
    std::vector<QUrl> actionTargets() const;

    // ---- playback (SessionPlayback, HeardMarks)

    bool isShuffling() const;
    void setIsShuffling(bool shuffling);
    RepeatMode repeatMode() const;
    void setRepeatMode(RepeatMode mode);
    const std::optional<QUrl> &playingID() const;
    void setPlayingID(std::optional<QUrl> id);
    bool isPlaying() const;
    void setIsPlaying(bool playing);
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    void setDuration(double seconds);
    const QImage &artwork() const;
    void setArtwork(QImage artwork);
    const std::optional<QByteArray> &artworkData() const;
    void setArtworkData(std::optional<QByteArray> data);
    float volume() const;
    void setVolume(float volume);
    bool isMuted() const;
    void setIsMuted(bool muted);
    bool isSkimming() const;
    void setIsSkimming(bool skimming);
    const std::optional<OutputDevice> &outputDevice() const;
    void setOutputDevice(std::optional<OutputDevice> device);
    const std::vector<QUrl> &shuffledIDs() const;
    AudioPlayer &player();
    const std::optional<Waveform> &waveform() const;
    void setWaveform(std::optional<Waveform> waveform);
    const std::optional<double> &playingLoudness() const;
    void setPlayingLoudness(std::optional<double> loudness);
    void seek(double fraction);
    void play(const QUrl &url);
    void togglePlayPause();
    void playGroup(const AlbumGroupRun &group);
    void stop();
    TrackIndices playbackOrder() const;
    bool isOpeningTrack() const;
    void selectOutput(const std::optional<OutputDevice> &device);
    void toggleSkim();
    void startTicker();
    bool isTicking() const;
    void tick();
    void countListening();
    void skimStep();
    const ListenMeter &listenMeter() const;
    double skimSnippetStart() const;
    void loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox);
    void applyLoudnessGain(bool ramp);
    const QHash<QUrl, double> &loudnessByURL() const;

    const QSet<QString> &heardKeys() const;
    void setHeardKeys(QSet<QString> keys);
    const QSet<QUrl> &heardIDs() const;
    void setHeardIDs(QSet<QUrl> ids);
    HeardTracks *heardStore() const;
    void refreshHeardIDs();
    void markHeard(const std::vector<QUrl> &urls, bool heard);
    void carryHeardMark(const QString &oldKey, const QString &newKey);
    void carryHeardMarks(const std::vector<std::pair<QString, QString>> &carries);
    static std::vector<std::pair<QString, QString>> heardCarries(const std::vector<FileAction> &actions);
    void forgetHeardTracks(std::function<void(bool forgotten)> done = {});

    // ---- analysis (SessionAnalysis)

    const QSet<QUrl> &readyURLs() const;
    void setReadyURLs(QSet<QUrl> urls);
    const std::optional<QUrl> &analyzingURL() const;
    void setAnalyzingURL(std::optional<QUrl> url);
    int readyCount() const;
    WaveformQueue &waveforms();
    WaveformCache *waveformCache() const;
    bool startedSessionOnly() const;
    bool measuresMusic() const;
    void planAnalysis();
    AnalysisPlan analysisPlan() const;
    void receiveFacts(const TrackFacts &facts);
    void flushFacts();
    const QHash<QUrl, TrackFacts> &pendingFacts() const;
    void carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs);
    void clearWaveformCache(std::function<void(bool cleared)> done = {});
    void readCacheStats(std::function<void(std::optional<WaveformCacheStats>)> done);
    static CacheTrim cacheTrim(qint64 cacheLimitMB, qint64 cacheDays);
    static void cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays);

    // ---- keys (SessionKeys)

    const KeyBindings &keyBindings() const;
    void setKeyBindings(KeyBindings bindings);
    const CommandMap &commands() const;

    // ---- destination slots (SessionSlots)

    const Destinations &destinations() const;
    void setDestinations(Destinations destinations);
    const std::optional<int> &activeSlot() const;
    void setActiveSlot(std::optional<int> slot);
    const std::vector<std::optional<Resolution>> &slotStates() const;
    void setSlotStates(std::vector<std::optional<Resolution>> states);
    int volumesChanged() const;
    void setVolumesChanged(int count);
    void refreshSlotStates();
    void chooseSlotFolder(int slot);
    void assignSlot(const QUrl &folder, int slot);
    std::optional<QUrl> grantSlotAccess(int slot);
    void relabelSlot(int slot, const QString &label);
    void setSlotMode(int slot, TransferMode mode);
    void revealSlot(int slot);
    void clearSlot(int slot);
    std::vector<MenuDestination> menuDestinations() const;
    QString slotKeyText(int slot) const;
    void flashSlot(int slot);
    void drivesChanged();
    void accessChanged();

    // ---- tag work (SessionTagWork)

    int tagsSaved() const;
    void setTagsSaved(int count);
    const QSet<QUrl> &failedMeasures() const;
    void setFailedMeasures(QSet<QUrl> urls);
    void loadTags(std::vector<QUrl> urls);
    void applyTags(std::vector<TagReading> batch);
    void writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then);
    void reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title, bool canUndo);
    void rate(const std::vector<QUrl> &urls, int stars);
    void saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls,
                      std::function<void(const std::vector<TagFileSave> &)> done = {});
    void analyzeKeyAndBPM(std::vector<QUrl> urls, std::stop_token cancel = {}, std::function<void()> done = {});
    void writeKeyAndBPM(std::vector<TagJob> changes, std::function<void()> done = {});
    void undoTags(std::vector<TagEntry> entries);
    void redoTags(std::vector<TagEntry> entries);
    void renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern, const QHash<QUrl, EditableTags> &tags);
    void undoRenames(std::vector<FileAction> actions, FileActions files);
    void redoRenames(std::vector<FileAction> actions, FileActions files);
    void convert(const std::vector<QUrl> &urls, const ConvertSettings &settings);
    void applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone);

    // ---- file work (SessionFileWork, FileWork)

    const FileActions &files() const;
    int pendingFileWork() const;
    void trash(const std::vector<QUrl> &urls);
    void removeFromPlaylist(const std::vector<QUrl> &urls);
    void clearPlaylist();
    void advanceAfterRemoval(const std::vector<QUrl> &urls, bool removeFromList);
    void removeTracks(const QSet<QUrl> &urls);
    void insertBack(const std::vector<std::pair<Track, QUrl>> &items);
    static std::vector<std::pair<Track, QUrl>> restoreItems(const HistoryEntry &entry, const QUrl &url);
    bool takesAlbumWhole(const std::vector<QUrl> &urls) const;
    static SendJobs makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                                 bool wholeAlbum, const std::vector<QUrl> &standardFolders);
    void sendToSlot(int slot, bool opposite);
    void send(const std::vector<QUrl> &urls, const QUrl &folder, const QString &placeName, TransferMode mode);
    void sendToAssignedSlot(int slot, TransferMode mode, const std::optional<std::vector<QUrl>> &targets);
    bool dragOut(const QUrl &url, const QUrl &folder, bool flipsMode);
    static bool isTransientFolder(const QUrl &folder);
    void moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before);
    void undoFiles(std::vector<HistoryEntry> entries, FileActions files);
    void redoFiles(std::vector<HistoryEntry> entries, FileActions files);
    static QString undoTitle(const std::vector<HistoryEntry> &entries);
    static QString redoTitle(const std::vector<HistoryEntry> &entries);
    void forgetTrashedWaveforms();

    // ---- history (SessionUndo, StepPhrases)

    SessionHistory &history();
    const SessionHistory &history() const;
    void undo();
    void redo();
    void undoToast(const QUuid &toast);
    static QString stepCount(const std::vector<HistoryEntry> &entries);
    static std::optional<QString> stepDetail(const std::vector<HistoryEntry> &entries);
    static std::optional<QString> renameDetail(const std::vector<FileAction> &actions, bool from);

    // ---- opening and the saved playlist (SessionOpening)

    const std::optional<QString> &sourceName() const;
    void setSourceName(std::optional<QString> name);
    bool isLoading() const;
    void setIsLoading(bool loading);
    const std::vector<RecentFolder> &recentOpened() const;
    void setRecentOpened(std::vector<RecentFolder> folders);
    const std::optional<AccessRequest> &accessRequest() const;
    void setAccessRequest(std::optional<AccessRequest> request);
    void showOpenPanel();
    void open(const std::vector<QUrl> &urls, OpenMode mode);
    std::optional<OpenMode> askAddOrReplace(const QString &label);
    static QString sourceLabel(const std::vector<QUrl> &urls);
    void replacePlaylist(std::vector<Track> tracks, bool autoplay, const std::optional<QUrl> &selecting);
    void addToPlaylist(const std::vector<Track> &found, const QString &label);
    void rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount);
    void grantPlaylistAccess();
    void resumePendingPlaylist();
    void scheduleSave();
    void flushPendingSave();
    std::optional<SavedPlaylist> lastSaved() const;
    const PlaylistSaver &playlistSaver() const;
    bool isRestoringPlaylist() const;
    void loadSavedPlaylist(const std::vector<QString> &paths, const std::optional<QString> &playingPath);

    // ---- the window's state (ShellState)

    const std::optional<QString> &message() const;
    void setMessage(std::optional<QString> message);
    bool showsDestinations() const;
    void setShowsDestinations(bool shows);
    bool isKeyGuideShown() const;
    void setIsKeyGuideShown(bool shown);
    bool isCompact() const;
    void setIsCompact(bool compact);
    bool isLightboxShown() const;
    void setIsLightboxShown(bool shown);
    int filterFocusRequest() const;
    void setFilterFocusRequest(int request);
    int propertiesRequest() const;
    void setPropertiesRequest(int request);
    int renameRequest() const;
    void setRenameRequest(int request);
    int analyzeRequest() const;
    void setAnalyzeRequest(int request);
    int convertOptionsRequest() const;
    void setConvertOptionsRequest(int request);
    int convertLastRequest() const;
    void setConvertLastRequest(int request);

    // ---- commands (SessionCommands)

    void perform(const Command &command);
    bool handleKey(const KeyStroke &stroke);
    void requestAnalyze();
    void handleMenuAction(const TrackMenuAction &action);
    void revealFile(const QUrl &url);

    // ---- the run (PlayerSession.cpp)

    // Any setting changed: the three the session follows are compared with what it last saw.
    void settingsChanged();
    // Once the window has appeared: a warning toast for each of the program's own files that
    // was there but could not be read (settings, saved playlist, folder grants, heard tracks),
    // naming where the old file is kept; one found later is told when found. Each is told once.
    void tellOfDamagedFiles();
    // The folder grants the session was given; any thread may ask them.
    const FolderAccess &folderAccess() const;
    // At termination: writes a playlist save that is still waiting (`flushPendingSave`),
    // copies a session-only cache to disk when the user has since turned that off, then
    // forgets the cached analysis of files trashed in this run.
    void shutDown();

signals:
    void tracksChanged();
    void orderChanged();
    void groupsChanged();
    // At the end of every rebuild of the visible list.
    void orderRebuilt();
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
    // Each part's change signals, handed through as the session's own.
    void forwardSignals();

    UserDefaults &m_defaults;
    FolderAccess &m_folderAccess;
    Volumes *const m_volumes;

    // From the bottom up: each part is given the parts above it in this list. Ended in the
    // opposite order, after the file work, whose jobs call back into the parts.
    std::unique_ptr<ToastCenter> m_toasts;
    std::unique_ptr<DamageNotices> m_damage;
    std::unique_ptr<ShellState> m_shell;
    std::unique_ptr<SessionKeys> m_keys;
    std::unique_ptr<SessionUndo> m_undo;
    std::unique_ptr<SessionList> m_list;
    std::unique_ptr<HeardMarks> m_heard;
    std::unique_ptr<SessionPlayback> m_playback;
    std::unique_ptr<SessionAnalysis> m_analysis;
    std::unique_ptr<SessionSlots> m_slots;
    std::unique_ptr<SessionTagWork> m_tagWork;
    std::unique_ptr<SessionFileWork> m_fileWork;
    std::unique_ptr<SessionOpening> m_opening;
    std::unique_ptr<SessionCommands> m_commands;
    // Made before the tag work and the file work, ended before them: its end waits for the
    // jobs under way.
    std::unique_ptr<FileWork> m_work;
    QMetaObject::Connection m_settingsObserver;
};

} // namespace moravel
