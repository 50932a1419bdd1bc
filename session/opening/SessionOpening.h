#pragma once

#include "core/tracks/SavedPlaylist.h"
#include "core/tracks/Track.h"
#include "session/AccessRequest.h"
#include "session/PlaylistSaver.h"
#include "session/RecentFolder.h"
#include "session/SessionPrompts.h"
#include "session/WorkerPool.h"
#include "session/list/SessionList.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace moravel {

class Clock;
class DamageNotices;
class FolderAccess;
class SessionAnalysis;
class SessionPlayback;
class SessionTagWork;
class ShellState;
class ToastCenter;
class UserDefaults;

// Opening folders and files and the playlist as it outlives the run: the open panel and the
// add-or-replace question, folder access, the scan in the background, replacing the playlist
// or adding to it, the recent folders, the playlist saved behind every change (`PlaylistSaver`)
// and restored at start, and the access request of a saved playlist whose folders need a grant.
//
// Main thread only; scans, grants and the reads of the saved playlist run on workers of its own
// and come back by queued calls.
class SessionOpening : public QObject {
    Q_OBJECT

public:
    // The recent folders as stored; the save of the playlist at `savedPlaylist`, which waits
    // again after every assignment of the playlist and every track loaded.
    SessionOpening(SessionList &list, SessionPlayback &playback, SessionAnalysis &analysis, SessionTagWork &tagWork,
                   ShellState &shell, ToastCenter &toasts, DamageNotices &damage, SessionPrompts &prompts, FolderAccess &folderAccess, UserDefaults &defaults,
                   Clock &clock, QUrl savedPlaylist, QObject *parent = nullptr);
    ~SessionOpening() override;

    // The name of what was opened last by replacing.
    const std::optional<QString> &sourceName() const { return m_sourceName; }
    void setSourceName(std::optional<QString> name);
    // A scan and load runs.
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);
    // Newest first, at most six.
    const std::vector<RecentFolder> &recentOpened() const { return m_recentOpened; }
    void setRecentOpened(std::vector<RecentFolder> folders);
    // Folders to grant before the saved playlist opens again.
    const std::optional<AccessRequest> &accessRequest() const { return m_accessRequest; }
    void setAccessRequest(std::optional<AccessRequest> request);

    // ---- opening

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
    void replacePlaylist(SessionList::Indexed tracks, bool autoplay, const std::optional<QUrl> &selecting);
    // The found tracks not in the playlist yet go at its end, and say so in a toast.
    void addToPlaylist(const std::vector<Track> &found, const QString &label);
    // A single opened item goes to the top of the recent list (at most six).
    void rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount);
    // The access prompt's buttons: ask for the folders of the waiting saved playlist, or open
    // it with whatever access there is.
    void grantPlaylistAccess();
    void resumePendingPlaylist();

    // ---- the saved playlist

    // (Re)starts the debounced save of the playlist: 0.5 s after the last change the paths
    // and the playing track's path are written, unless they are what was last written. A
    // saved playlist found at start, readable or not, is not written over until a playlist
    // was opened or restored.
    void scheduleSave();
    // Writes a save that is still waiting, at once, after the write under way: for the end
    // of the program. Blocks on the disk.
    void flushPendingSave();
    // The playlist as last written in this run; none before the first write succeeded.
    // As last written in this run, made into paths; none before.
    std::optional<SavedPlaylist> lastSaved() const;
    const PlaylistSaver &playlistSaver() const { return *m_saver; }
    // The saved playlist is being read at start, or its tracks made.
    bool isRestoringPlaylist() const { return m_restoringPlaylist > 0; }
    // Reads the saved playlist off the main thread and opens it when every folder in it may
    // still be read, else asks for access (`accessRequest`). Whatever was opened meanwhile wins.
    void restoreSavedPlaylist();
    // Turns the saved paths into the playlist in the background, when it is still empty then;
    // selects the track that was playing.
    void loadSavedPlaylist(const std::vector<QString> &paths, const std::optional<QString> &playingPath);

signals:
    void sourceNameChanged();
    void isLoadingChanged();
    void recentOpenedChanged();
    void accessRequestChanged();

private:
    void grantInBackground(const std::vector<QUrl> &urls);
    void continueOpen(const std::vector<QUrl> &urls, const QString &label, OpenMode mode, const std::vector<QUrl> &folders);
    void loadOpened(const std::vector<QUrl> &urls, const QString &label, OpenMode mode);
    // Opened tracks join the playlist, rather than replace it: added to a playlist that has tracks.
    bool joinsPlaylist(OpenMode mode) const;
    void openScanned(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                     std::optional<SessionList::Indexed> found);
    std::optional<PlaylistCapture> playlistSnapshot() const;
    void savedPlaylistRead(const std::optional<SavedPlaylist> &saved, bool present, const std::vector<QUrl> &folders);

    SessionList &m_list;
    SessionPlayback &m_playback;
    SessionAnalysis &m_analysis;
    DamageNotices &m_damage;
    SessionTagWork &m_tagWork;
    ShellState &m_shell;
    ToastCenter &m_toasts;
    SessionPrompts &m_prompts;
    FolderAccess &m_folderAccess;
    UserDefaults &m_defaults;
    const QUrl m_savedPlaylist;

    std::optional<QString> m_sourceName;
    bool m_isLoading = false;
    std::vector<RecentFolder> m_recentOpened;
    std::optional<AccessRequest> m_accessRequest;
    std::optional<SavedPlaylist> m_pendingPlaylist;
    // The scans of opens under way; loading lasts until the last has ended.
    int m_openScans = 0;
    // The debounced playlist save; a saved playlist found at start is kept as it is (nothing
    // is written) until a playlist was opened or restored.
    std::unique_ptr<PlaylistSaver> m_saver;
    bool m_keepsSavedPlaylist = true;
    int m_restoringPlaylist = 0;
    // Scans, grants and the reads of the saved playlist; last, so that they are stopped and
    // waited for first.
    WorkerPool m_workers{4};
};

} // namespace moravel
