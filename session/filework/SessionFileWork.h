#pragma once

#include "core/files/FileActions.h"
#include "core/files/TransferMode.h"
#include "session/SendJob.h"
#include "session/UndoStep.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

class FileWork;
class HeardMarks;
class SessionAnalysis;
class SessionList;
class SessionPlayback;
class SessionSlots;
class SessionTagWork;
class SessionUndo;
class ToastCenter;
class UserDefaults;

// Tracks leaving the playlist and coming back, and the files they take with them: removing and
// clearing, the trash, sends to a folder (the slot keys, the track menu, a track dragged out
// of the list), the reorder by hand, and the undo and redo of the steps they record (files,
// removed and reordered steps).
//
// Tracks leave the list before any file is touched (`advanceAfterRemoval`), and the step
// recorded holds only what went. The jobs of one send run one after another as file work, each
// started when the one before has come back, so that tracks come back as their jobs fail; a
// files step is taken back (or done again) the same way, one entry at a time.
//
// Main thread only.
class SessionFileWork : public QObject {
    Q_OBJECT

public:
    SessionFileWork(SessionList &list, HeardMarks &heard, SessionPlayback &playback, SessionAnalysis &analysis,
                    SessionSlots &destinationSlots, SessionTagWork &tagWork, SessionUndo &undo, FileWork &fileWork,
                    ToastCenter &toasts, UserDefaults &defaults, std::vector<QUrl> standardFolders,
                    QObject *parent = nullptr);
    ~SessionFileWork() override;

    // ---- tracks leaving and coming back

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
    // The tracks of a files-step entry with the URLs they have when its file or folder lies at
    // `url`: the entry's track, or each album track under the album's new place.
    static std::vector<std::pair<Track, QUrl>> restoreItems(const HistoryEntry &entry, const QUrl &url);
    // Whether the URLs are exactly the album picked whole in the list and album folders may
    // travel whole ("albumWithFolder").
    bool takesAlbumWhole(const std::vector<QUrl> &urls) const;
    // The jobs for the tracks: with `wholeAlbum`, one per album folder that can go whole and
    // one per loose track of the others (which then sets onlyTracksWent, unless their folder
    // is the destination); otherwise one per track. Reads the disk when `wholeAlbum` is set:
    // call it off the main thread then. No destination means the Trash.
    static SendJobs makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                                 bool wholeAlbum, const std::vector<QUrl> &standardFolders);

    // ---- sending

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
    // A track dragged out of the list and dropped in a folder: copied or moved there by a send
    // ("dragOutMode", inverted by `flipsMode`; always a copy into a transient folder). False
    // when the URL is no track of the playlist; true once the send has started.
    bool dragOut(const QUrl &url, const QUrl &folder, bool flipsMode);
    // Folders whose contents are not the user's to keep (temporary, runtime and Trash folders,
    // the Library): a drop there never takes the file away. Plain prefix and substring tests
    // on the path with links resolved, so a sibling whose name merely begins the same counts.
    static bool isTransientFolder(const QUrl &folder);

    // ---- the reorder by hand

    // Moves the tracks together before the track of `before` (to the end for none), as one
    // undoable step; nothing while the list cannot be reordered or when nothing moves.
    void moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before);

    // ---- undo and redo of files steps

    // Takes a files step back, entries last first, one file action at a time off the main
    // thread: tracks come back where their files are again (selected), the step of what
    // succeeded goes onto the redo stack, and toasts report. Returns at once.
    void undoFiles(std::vector<HistoryEntry> entries, FileActions files);
    // Does a files step again, entries first first; the tracks that leave have left already.
    // What failed but is still in place comes back; the step of what succeeded goes onto the
    // undo stack. Returns at once.
    void redoFiles(std::vector<HistoryEntry> entries, FileActions files);
    // The toast titles after a files step was undone ("Put back from Trash", "Moved 3 tracks
    // back from Keepers", "Nothing undone" …) and redone ("Moved to Trash" …), from the
    // entries of the step that resulted.
    static QString undoTitle(const std::vector<HistoryEntry> &entries);
    static QString redoTitle(const std::vector<HistoryEntry> &entries);

    // At the end of the run: files trashed in this run whose step can still be undone leave
    // the waveform cache; those whose step was undone (on the redo stack) or fell off the
    // history keep their rows.
    void forgetTrashedWaveforms();

private:
    struct SendRun;
    struct SendJobResult;
    struct TrashResult;
    struct FilesRun;
    struct FileStepResult;
    std::vector<QUrl> actionTargets() const;
    // Makes the jobs, off the main thread when album folders are looked at, and hands them on
    // with the tracks of theirs still in the playlist.
    void makeJobsThen(std::vector<Track> tracks, std::optional<QUrl> destination, bool wholeAlbum,
                      std::function<void(SendJobs)> then);
    void trashJobs(std::vector<QUrl> urls, SendJobs jobs);
    void trashEnded(const TrashResult &result);
    void startSend(std::vector<QUrl> urls, std::size_t trackCount, SendJobs jobs, QUrl folder, QString placeName,
                   TransferMode mode);
    void runNextSendJob(const std::shared_ptr<SendRun> &run);
    void sendJobEnded(const std::shared_ptr<SendRun> &run, const SendJobResult &result);
    void finishSend(const SendRun &run);
    void reportSendProgress(const QUuid &toast, std::size_t job, std::size_t jobCount, double fraction);
    // Removed and reordered steps are taken back on the spot.
    void undoStep(UndoStep step);
    void redoStep(UndoStep step);
    void startFilesRun(std::vector<HistoryEntry> entries, FileActions files, bool undoes);
    void runNextFileStep(const std::shared_ptr<FilesRun> &run);
    void fileStepEnded(const std::shared_ptr<FilesRun> &run, const FileStepResult &result);
    void finishFilesRun(const FilesRun &run);

    SessionList &m_list;
    HeardMarks &m_heard;
    SessionPlayback &m_playback;
    SessionAnalysis &m_analysis;
    SessionSlots &m_slots;
    SessionTagWork &m_tagWork;
    SessionUndo &m_undo;
    FileWork &m_fileWork;
    ToastCenter &m_toasts;
    UserDefaults &m_defaults;
    // The home folder and its standard folders, never sent or trashed as one album folder.
    const std::vector<QUrl> m_standardFolders;
};

} // namespace moravel
