// Tracks leaving the playlist and coming back to it: the trash, remove and clear, playing on
// and selecting on when tracks leave, putting tracks back, the jobs of a trash or send, the
// reorder by hand, and what a dragged-out track does.
#include "session/filework/SessionFileWork.h"

#include "core/access/DestinationSlot.h"
#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformCache.h"
#include "core/base/FileName.h"
#include "core/files/Fingerprint.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/Playlist.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "session/FileWork.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/history/SessionUndo.h"
#include "session/history/StepPhrases.h"
#include "session/list/SessionList.h"
#include "session/playback/SessionPlayback.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <exception>

#include <unistd.h>

namespace moravel {

namespace K = SettingKey;

// What a trash job list came to, handed back from the file work.
struct SessionFileWork::TrashResult {
    // One entry for each job that reached the Trash, in job order; they become a single undo step.
    std::vector<HistoryEntry> entries;
    // Jobs whose move threw. Their tracks have already left the playlist and are put back from
    // here.
    std::vector<SendJob> failed;
    // Carried over from the jobs, for the message: an album was to go whole, but some of its
    // tracks went singly.
    bool onlyTracksWent = false;
};

namespace {

const QString trashPlace = QStringLiteral("Trash");

// One URL per job, which for an album is its folder. An album of 12 tracks gives one URL here and
// 12 from `trackURLs`. This one is for asking about access to the files, the other for taking
// tracks out of the playlist.
std::vector<QUrl> jobURLs(const SendJobs &jobs)
{
    std::vector<QUrl> urls;
    urls.reserve(jobs.jobs.size());
    for (const SendJob &job : jobs.jobs)
        urls.push_back(job.url);
    return urls;
}

std::vector<QUrl> trackURLs(const SendJobs &jobs)
{
    std::vector<QUrl> urls;
    for (const SendJob &job : jobs.jobs)
        for (const Track &t : job.tracks)
            urls.push_back(t.url);
    return urls;
}

// The path with its symbolic links resolved; a path that does not exist (yet) as it is written.
QString resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // `canonicalFilePath` gives an empty string for a path that does not exist, which is what the
    // fallback below tests for.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

SessionFileWork::SessionFileWork(SessionList &list, HeardMarks &heard, SessionPlayback &playback,
                                 SessionAnalysis &analysis, SessionSlots &destinationSlots, SessionTagWork &tagWork,
                                 SessionUndo &undo, FileWork &fileWork, ToastCenter &toasts, UserDefaults &defaults,
                                 std::vector<QUrl> standardFolders, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_heard(heard)
    , m_playback(playback)
    , m_analysis(analysis)
    , m_slots(destinationSlots)
    , m_tagWork(tagWork)
    , m_undo(undo)
    , m_fileWork(fileWork)
    , m_toasts(toasts)
    , m_defaults(defaults)
    , m_standardFolders(std::move(standardFolders))
{
    // Both handlers capture `this` and are registered for three kinds of step, so an undo or redo
    // of files, removals or reorders comes back to this object, which then sorts out the kind.
    const SessionUndo::Taker taker{
        .undo = [this](UndoStep step) { undoStep(std::move(step)); },
        .redo = [this](UndoStep step) { redoStep(std::move(step)); },
    };
    for (const UndoStep::Kind kind : {UndoStep::Kind::files, UndoStep::Kind::removed, UndoStep::Kind::reordered})
        m_undo.take(kind, taker);
}

SessionFileWork::~SessionFileWork() = default;

std::vector<QUrl> SessionFileWork::actionTargets() const
{
    return m_list.actionTargets(m_playback.playingID());
}

// ---- putting back

std::vector<std::pair<Track, QUrl>> SessionFileWork::restoreItems(const HistoryEntry &entry, const QUrl &url)
{
    // An entry without an album is one track that now lies at `url` itself.
    if (!entry.album)
        return {{entry.track, url}};
    std::vector<std::pair<Track, QUrl>> items;
    items.reserve(entry.album->tracks.size());
    // For an album, `url` is where its folder now lies. Each track keeps its place below the
    // folder: with root /m/A and `url` /t/A, the track /m/A/01.flac is paired with /t/A/01.flac.
    for (const Track &t : entry.album->tracks)
        items.emplace_back(t, AlbumFolder::rebase(t.url, entry.album->root, url));
    return items;
}

void SessionFileWork::insertBack(const std::vector<std::pair<Track, QUrl>> &items)
{
    // Only the tracks that really came back are handled from here on. An empty result, as after a
    // trash in which nothing failed, leaves selection and scroll position alone.
    const std::vector<QUrl> back = m_list.restoreTracks(items);
    if (back.empty())
        return;
    m_analysis.analyseArrivals(back);
    // The playback side learns of the tracks before the order is refreshed, just as `removeTracks`
    // drops them from it before its own refresh.
    m_playback.appendShuffled(back);
    m_list.refreshOrder();
    // All returned tracks become the selection and the first of them the cursor; the new scroll
    // request then brings the list to it.
    m_list.setSelectedIDs(QSet<QUrl>(back.begin(), back.end()));
    m_list.setSelectedID(back.front());
    m_list.setScrollRequest(m_list.scrollRequest() + 1);
}

// ---- leaving

void SessionFileWork::advanceAfterRemoval(const std::vector<QUrl> &urls, bool removeFromList)
{
    const QSet<QUrl> removing(urls.begin(), urls.end());
    const std::optional<QUrl> &playingID = m_playback.playingID();
    // Only a leaving track that is the loaded one affects playback. In all other cases playback
    // goes on untouched and just the selection moves.
    const bool playingRemoved = playingID && removing.contains(*playingID);
    const std::vector<Track> &tracks = m_list.tracks();

    // The track to play next: the next one of the playback order that does not leave too.
    // Repeat one does not hold on to a track that leaves; repeat all comes round.
    std::optional<QUrl> next;
    if (playingRemoved) {
        const TrackIndices order = m_playback.playbackOrder();
        const RepeatMode repeat = m_playback.repeatMode() == RepeatMode::one ? RepeatMode::off : m_playback.repeatMode();
        std::optional<QUrl> from = playingID;
        // Walks along the playback order from the loaded track. With A playing in A, B, C and both
        // A and B leaving, B is passed over and C is chosen.
        for (size_t skipped = 0;;) {
            const std::optional<TrackIndex> candidate = Playlist::adjacentTrack(from, tracks, order, 1, repeat, false);
            if (!candidate)
                break;
            const QUrl &url = tracks[*candidate].url;
            if (!removing.contains(url)) {
                next = url;
                break;
            }
            // Under repeat all the walk has no end of its own, so it gives up after as many
            // skipped tracks as the order holds. With three tracks that all leave, it stops at the
            // third skip and `next` stays empty.
            if (++skipped >= order.size())
                break;
            from = url;
        }
    }

    // The next selection: the first visible track after the last one that leaves, else the
    // nearest before it.
    std::optional<QUrl> nextSelection;
    {
        const TrackIndices &order = m_list.order();
        // Marks by position spare a hash lookup per row when the list can give them; without them
        // each row's URL is looked up in `removing`.
        const std::optional<std::vector<bool>> marked = m_list.markedPositions(removing);
        const auto leaves = [&](TrackIndex i) { return marked ? bool((*marked)[i]) : removing.contains(tracks[i].url); };
        const size_t count = order.size();
        // `count` stands for "no leaving track is visible". The forward search then has nothing to
        // look at, and the backward one starts at the last row.
        size_t last = count;
        for (size_t r = count; r-- > 0;) {
            if (leaves(order[r])) {
                last = r;
                break;
            }
        }
        // In the visible order A, B, C, D with B and C leaving, `last` is 2 and D is taken.
        for (size_t r = std::min(count, last + 1); r < count && !nextSelection; ++r) {
            if (!leaves(order[r]))
                nextSelection = tracks[order[r]].url;
        }
        // Reached with nothing chosen when no row follows. With C and D leaving from A, B, C, D,
        // `last` is 3; the walk back passes C and settles on B.
        for (size_t r = std::min(count, last); r-- > 0 && !nextSelection;) {
            if (!leaves(order[r]))
                nextSelection = tracks[order[r]].url;
        }
    }

    bool startedNext = false;
    if (playingRemoved) {
        // Without "autoAdvance", or with no track left to go on to, nothing new is started. A
        // loaded track that is leaving is stopped before it is erased.
        if (!m_defaults.boolean(K::autoAdvance) || !next) {
            if (!removeFromList)
                return; // a copy: the track plays on
            m_playback.stop();
        } else {
            m_playback.play(*next);
            startedNext = true;
        }
    }
    if (!removeFromList)
        return;
    // Erased only now, since the searches above need the leaving tracks still in place to know
    // what comes after them.
    removeTracks(removing);
    // Playing on already chose the selection.
    if (playingRemoved && startedNext && m_defaults.boolean(K::autoAdvance))
        return;
    m_list.select(nextSelection);
}

void SessionFileWork::removeTracks(const QSet<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // The order of the three calls counts: the tracks go from the list, then from the shuffle
    // order, and only then is the visible order made again from what is left.
    m_list.eraseTracks(urls);
    m_playback.dropShuffled(urls);
    m_list.refreshOrder();
}

void SessionFileWork::removeFromPlaylist(const std::vector<QUrl> &urls)
{
    // Full copies of the tracks, taken while they are still in the list, because the undo step
    // must be able to put them back. URLs that are not in the playlist are passed over.
    std::vector<Track> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = m_list.track(url))
            found.push_back(std::move(*t));
    }
    if (found.empty())
        return;
    advanceAfterRemoval(urls, true);
    // The count and the name are read before `found` is moved into the history.
    const qsizetype count = qsizetype(found.size());
    const QString name = found.front().fileStem();
    m_undo.history().record(UndoStep::removed(std::move(found)));
    if (count == 1)
        m_toasts.show(QStringLiteral("Removed from the playlist"), name, std::nullopt, true);
    else
        m_toasts.show(QStringLiteral("Removed ") + QString::number(count) + QStringLiteral(" tracks from the playlist"),
                      QStringLiteral("The files stay where they are"), std::nullopt, true);
}

void SessionFileWork::clearPlaylist()
{
    if (m_list.tracks().empty())
        return;
    // A copy, since the list's own vector is emptied below while the undo step still needs every
    // track.
    std::vector<Track> all = m_list.tracks();
    // Stopped outright and without looking for a next track, as none will be left.
    m_playback.stop();
    QSet<QUrl> urls;
    urls.reserve(qsizetype(all.size()));
    for (const Track &t : all)
        urls.insert(t.url);
    removeTracks(urls);
    const size_t count = all.size();
    m_undo.history().record(UndoStep::removed(std::move(all)));
    // Also for one track: "1 tracks".
    m_toasts.show(QStringLiteral("Cleared the playlist"),
                  QString::number(count) + QStringLiteral(" tracks. The files stay where they are"), std::nullopt, true);
}

// ---- jobs

bool SessionFileWork::takesAlbumWhole(const std::vector<QUrl> &urls) const
{
    if (urls.empty() || m_list.pickedAlbum().isEmpty())
        return false;
    // The targets must be exactly the picked album, compared as sets, so their order does not
    // matter. One track more or fewer and they go singly. The setting "albumWithFolder" must be on
    // too.
    return QSet<QUrl>(urls.begin(), urls.end()) == m_list.pickedAlbum() && m_defaults.boolean(K::albumWithFolder);
}

// With `wholeAlbum` off this is one job per track and the disk is not touched. With it on,
// `AlbumFolder::split` decides which tracks go as a folder and which singly, so one call can give
// jobs of both sorts.
SendJobs SessionFileWork::makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                                       bool wholeAlbum, const std::vector<QUrl> &standardFolders)
{
    SendJobs made;
    if (!wholeAlbum) {
        made.jobs.reserve(tracks.size());
        for (const Track &t : tracks)
            made.jobs.push_back(SendJob::track(t));
        return made;
    }
    // Standardized on both sides of the comparison below, so two spellings of the same folder
    // count as equal.
    const QString destinationPath = destination ? FileName::standardizedPath(FileName::pathOf(*destination)) : QString();
    for (AlbumFolder::Part &part : AlbumFolder::split(tracks, destination, standardFolders)) {
        if (part.kind == AlbumFolder::Part::Kind::folder) {
            made.jobs.push_back(SendJob::album(std::move(part.url), std::move(part.tracks)));
            continue;
        }
        // Tracks sent into their own folder went nowhere else: that is no album left behind.
        if (!destination || FileName::standardizedPath(FileName::pathOf(part.url)) != destinationPath)
            made.onlyTracksWent = true;
        for (Track &t : part.tracks)
            made.jobs.push_back(SendJob::track(std::move(t)));
    }
    return made;
}

// Calls `then` with the jobs, at once for single tracks but only on a later turn of the event loop
// for an album. A caller must not count on either, and `then` must cope with an empty list.
void SessionFileWork::makeJobsThen(std::vector<Track> tracks, std::optional<QUrl> destination, bool wholeAlbum,
                                   std::function<void(SendJobs)> then)
{
    if (!wholeAlbum) {
        then(makeSendJobs(tracks, destination, false, {}));
        return;
    }
    // Whether a folder can go whole is read from the disk: off the main thread. What changed
    // meanwhile wins: a job whose tracks are no longer all in the playlist is dropped.
    m_fileWork.started();
    m_fileWork.run([this, tracks = std::move(tracks), destination = std::move(destination),
                    standard = m_standardFolders, then = std::move(then)]() mutable {
        SendJobs made;
        try {
            made = makeSendJobs(tracks, destination, true, standard);
        } catch (const std::exception &) {
            // When looking at the folder fails, the tracks still go, as single jobs. That path
            // leaves `onlyTracksWent` false, so no message speaks of other files in the folder.
            made = makeSendJobs(tracks, destination, false, standard);
        }
        QMetaObject::invokeMethod(
            this,
            [this, made = std::move(made), then = std::move(then)]() mutable {
                // Closes the `started` above before `then` runs, because `then` may begin file
                // work of its own.
                m_fileWork.ended();
                // The list may have changed while the worker read the disk. One missing track is
                // enough to drop an album job, as its folder would otherwise go with a track the
                // user has already taken out.
                std::erase_if(made.jobs, [this](const SendJob &job) {
                    return std::any_of(job.tracks.begin(), job.tracks.end(),
                                       [this](const Track &t) { return !m_list.playlistTrack(t.url); });
                });
                then(std::move(made));
            },
            Qt::QueuedConnection);
    });
}

// ---- trash

void SessionFileWork::trash(const std::vector<QUrl> &urls)
{
    std::vector<Track> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = m_list.track(url))
            found.push_back(std::move(*t));
    }
    if (found.empty())
        return;
    // Whether the album goes whole is settled here, from the targets and the picked album as they
    // are now, before any work moves off the main thread.
    makeJobsThen(std::move(found), std::nullopt, takesAlbumWhole(urls), [this](SendJobs jobs) {
        // Taken from the finished jobs and not from `urls`, so the tracks of a dropped job stay in
        // the playlist. It must come before `jobs` is moved away.
        std::vector<QUrl> leaving = trackURLs(jobs);
        trashJobs(std::move(leaving), std::move(jobs));
    });
}

void SessionFileWork::trashJobs(std::vector<QUrl> urls, SendJobs jobs)
{
    if (jobs.jobs.empty())
        return;
    // Asked before anything changes: a refusal leaves playlist, playback and selection as they
    // were. For an album the question is about its folder.
    if (!m_fileWork.mayChangeFilesOf(jobURLs(jobs), QStringLiteral("to move tracks in it to the Trash")))
        return;
    // From here on the tracks are out of the playlist; those whose files stay come back.
    advanceAfterRemoval(urls, true);
    m_fileWork.started();
    // The worker gets its own copy of the file operations and the jobs. It touches neither the
    // list nor the history; both wait for `trashEnded` on the main thread.
    m_fileWork.run([this, files = m_fileWork.files(), jobs = std::move(jobs)] {
        TrashResult result;
        result.onlyTracksWent = jobs.onlyTracksWent;
        for (const SendJob &job : jobs.jobs) {
            // The try is inside the loop so that one job that fails does not keep the later ones
            // from being moved.
            try {
                FileAction action = files.trash(job.url);
                std::optional<AlbumEntry> album;
                if (job.isAlbum())
                    album = AlbumEntry{job.url, job.tracks};
                // The first track stands for the job in the history. For an album the entry also
                // carries the folder and all its tracks, which `restoreItems` needs to bring each
                // one back.
                result.entries.push_back({std::move(action), job.tracks.front(), trashPlace, std::move(album)});
            } catch (...) {
                // Why does not matter to the message: the job goes on the failed list.
                result.failed.push_back(job);
            }
        }
        QMetaObject::invokeMethod(this, [this, result = std::move(result)] { trashEnded(result); }, Qt::QueuedConnection);
    });
}

void SessionFileWork::trashEnded(const TrashResult &result)
{
    m_fileWork.ended();
    std::vector<std::pair<Track, QUrl>> back;
    size_t failedTracks = 0;
    for (const SendJob &job : result.failed) {
        failedTracks += job.tracks.size();
        for (const Track &t : job.tracks)
            back.emplace_back(t, t.url);
    }
    // Failed tracks return under their old URLs, as their files did not move. With no failures the
    // list is empty and this does nothing.
    insertBack(back);

    if (!result.entries.empty()) {
        const QString title = QStringLiteral("Moved") + StepPhrases::stepCount(result.entries) + QStringLiteral(" to Trash");
        const std::optional<QString> detail = result.onlyTracksWent
            ? std::optional<QString>(QStringLiteral("Its folder holds other files, so only the tracks went"))
            : StepPhrases::stepDetail(result.entries);
        // All jobs that went form one step, so a single undo brings the whole action back. Failed
        // jobs are not in it.
        m_undo.history().record(UndoStep::files(result.entries));
        m_toasts.show(title, detail, std::nullopt, true);
    }
    // Independent of the message above: when some jobs went and others failed, both are shown.
    if (!result.failed.empty()) {
        // One failed job is called by its name, even an album. With several, tracks are counted
        // and not jobs: an album of 12 and a single track make "13 tracks".
        const QString name = result.failed.size() == 1 ? result.failed.front().name()
                                                       : QString::number(failedTracks) + QStringLiteral(" tracks");
        m_toasts.show(QStringLiteral("Couldn’t move ") + name + QStringLiteral(" to Trash"), std::nullopt, std::nullopt,
                      false, true);
    }
}

// ---- drag-out

bool SessionFileWork::dragOut(const QUrl &url, const QUrl &folder, bool flipsMode)
{
    // Only tracks of the playlist are sent; for any other URL the result is false and no file is
    // touched.
    if (!m_list.track(url))
        return false;
    // Anything but "move", stored or not, copies.
    TransferMode mode = m_defaults.string(K::dragOutMode) == QLatin1String("move") ? TransferMode::move : TransferMode::copy;
    if (flipsMode)
        mode = opposite(mode);
    // Tested after the flip, so neither the setting nor the flip can turn a drop on a transient
    // folder into a move.
    if (isTransientFolder(folder))
        mode = TransferMode::copy;
    send({url}, folder, DestinationSlot::defaultLabel(folder), mode);
    return true;
}

bool SessionFileWork::isTransientFolder(const QUrl &folder)
{
    // Resolved like the prefixes below, so a folder reached through a symbolic link is still
    // recognised.
    const QString path = resolvedPath(FileName::pathOf(folder));
    if (path.isEmpty())
        return false;

    // Plain string tests, not by path component: they err toward copying.
    const QStringList prefixes{
        resolvedPath(QDir::tempPath()),
        resolvedPath(FileName::pathOf(FolderAccess::homeFolder()) + QStringLiteral("/Library")),
        QStringLiteral("/private/var/folders"),
        resolvedPath(qEnvironmentVariable("XDG_RUNTIME_DIR")),
        // The home Trash where this program's own Trash puts files, and where it usually is.
        resolvedPath(Trash::homeTrashPath()),
        resolvedPath(FileName::pathOf(FolderAccess::homeFolder()) + QStringLiteral("/.local/share/Trash")),
    };
    for (const QString &prefix : prefixes) {
        // An empty prefix must be skipped because every path starts with the empty string; the one
        // from XDG_RUNTIME_DIR is empty when the variable is not set. A plain prefix also takes in
        // neighbours: /tmp matches /tmpfiles as well.
        if (!prefix.isEmpty() && path.startsWith(prefix))
            return true;
    }

    // A drive's Trash: the other system's, and the per-user ones of the desktop (the shared
    // ".Trash/<uid>" and ".Trash-<uid>"), the folder itself included.
    const QString uid = QString::number(::getuid());
    // The added slash lets the folder itself match. For user 1000, /mnt/d/.Trash-1000 becomes
    // /mnt/d/.Trash-1000/ and is found, while /mnt/d/.Trash-10001 is not.
    const QString within = path + u'/';
    return path.contains(QStringLiteral("/.Trashes/")) || path.contains(QStringLiteral("TemporaryItems"))
        || within.contains(QStringLiteral("/.Trash-") + uid + u'/')
        || within.contains(QStringLiteral("/.Trash/") + uid + u'/');
}

// ---- manual reorder

void SessionFileWork::moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before)
{
    // A drop does nothing while the list does not allow reordering, or when no tracks were given.
    if (!m_list.canReorder() || urls.empty())
        return;
    std::vector<QUrl> oldOrder = Playlist::orderedURLs(m_list.tracks());
    // Works out a new list and leaves the current one alone, so the two orders can be compared
    // before anything is set.
    std::vector<Track> moved = Playlist::move(QSet<QUrl>(urls.begin(), urls.end()), before, m_list.tracks());
    std::vector<QUrl> newOrder = Playlist::orderedURLs(moved);
    // Rows dropped back onto their own place.
    if (newOrder == oldOrder)
        return;
    // The tracks now stand at other positions, so the index is rebuilt and the visible order
    // refreshed straight after.
    m_list.setTracks(std::move(moved));
    m_list.rebuildIndex();
    m_list.refreshOrder();
    // Keeps the full order before and after, which lets undo and redo each set a complete order
    // without working the move out again.
    m_undo.history().record(UndoStep::reordered(std::move(oldOrder), std::move(newOrder)));
}

// ---- the end of the run

void SessionFileWork::forgetTrashedWaveforms()
{
    WaveformCache *cache = m_analysis.waveformCache();
    if (!cache)
        return;
    // Only steps still on the undo stack are looked at. A trash already undone is not among them,
    // so its files keep their waveforms.
    for (const UndoStep &step : m_undo.history().undoStack()) {
        const auto *files = step.as<UndoStep::Files>();
        if (!files)
            continue;
        for (const HistoryEntry &entry : files->entries) {
            const auto *trashed = entry.action.as<FileAction::Trashed>();
            // A files step can hold other actions than a trash; those entries are left alone.
            if (!trashed)
                continue;
            // Pairs each track with its file's place in the Trash, one per track for an album. The
            // fingerprint is taken there, as the file no longer lies at the track's own URL.
            for (const auto &[track, url] : restoreItems(entry, trashed->trashed)) {
                try {
                    cache->remove(Fingerprint::of(url));
                } catch (const std::exception &) {
                    // A file that cannot be read or a row that will not go is skipped.
                }
            }
        }
    }
}

} // namespace moravel
