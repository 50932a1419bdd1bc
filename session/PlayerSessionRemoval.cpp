// Tracks leaving the playlist and coming back to it: what file actions work on, the trash,
// remove and clear, playing on and selecting on when tracks leave, putting tracks back, the
// jobs of a trash or send, and the phrases that name the steps of the history.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/Playlist.h"
#include "platform/UserDefaults.h"
#include "session/FolderAccessPrompt.h"
#include "session/SettingsDefaults.h"

#include <algorithm>
#include <exception>

namespace moravel {

namespace K = SettingKey;

// What a trash job list came to, handed back from the file work.
struct PlayerSession::TrashResult {
    // One entry for each job that reached the Trash, in job order; together they become a single
    // undo step.
    std::vector<HistoryEntry> entries;
    // Jobs whose move threw, kept whole because trashEnded puts their tracks back into the
    // playlist.
    std::vector<SendJob> failed;
    bool onlyTracksWent = false;
};

namespace {

const QString trashPlace = QStringLiteral("Trash");

// One URL for each job: an album job gives its folder, not its tracks, so this is what access is
// asked for.
std::vector<QUrl> jobURLs(const SendJobs &jobs)
{
    std::vector<QUrl> urls;
    urls.reserve(jobs.jobs.size());
    for (const SendJob &job : jobs.jobs)
        urls.push_back(job.url);
    return urls;
}

// Each track of each job, so an album of 12 gives 12 URLs here where jobURLs gives one. These are
// the tracks that leave the playlist.
std::vector<QUrl> trackURLs(const SendJobs &jobs)
{
    std::vector<QUrl> urls;
    for (const SendJob &job : jobs.jobs)
        for (const Track &t : job.tracks)
            urls.push_back(t.url);
    return urls;
}

} // namespace

// ---- history phrases

QString PlayerSession::stepCount(const std::vector<HistoryEntry> &entries)
{
    // all_of is true for an empty list, so without the first test no entries at all would read " 0
    // albums".
    const bool allAlbums = !entries.empty()
        && std::all_of(entries.begin(), entries.end(), [](const HistoryEntry &e) { return e.album.has_value(); });
    if (allAlbums) {
        if (entries.size() == 1)
            return QStringLiteral(" the album");
        return u' ' + QString::number(entries.size()) + QStringLiteral(" albums");
    }
    // In a mixed list an album counts with all its tracks: an album of 10 and two single tracks
    // give " 12 tracks".
    size_t total = 0;
    for (const HistoryEntry &e : entries)
        total += e.album ? e.album->tracks.size() : 1;
    // A single track adds nothing, so the title reads "Moved to Trash" and stepDetail supplies the
    // name. The other phrases begin with a space because they are set in mid-sentence.
    if (total < 2)
        return {};
    return u' ' + QString::number(total) + QStringLiteral(" tracks");
}

// Only a step of one entry has a name to show: the folder name of an album, or the file stem of a
// track.
std::optional<QString> PlayerSession::stepDetail(const std::vector<HistoryEntry> &entries)
{
    if (entries.size() != 1)
        return std::nullopt;
    const HistoryEntry &entry = entries.front();
    if (entry.album)
        return FileName::lastComponent(FileName::pathOf(entry.album->root));
    return entry.track.fileStem();
}

// Gives nothing unless the step is exactly one action and that action is a rename; `from` picks
// the old name over the new one.
std::optional<QString> PlayerSession::renameDetail(const std::vector<FileAction> &actions, bool from)
{
    if (actions.size() != 1)
        return std::nullopt;
    const auto *renamed = actions.front().as<FileAction::Renamed>();
    if (!renamed)
        return std::nullopt;
    return FileName::lastComponent(FileName::pathOf(from ? renamed->from : renamed->to));
}

// ---- putting back

std::vector<std::pair<Track, QUrl>> PlayerSession::restoreItems(const HistoryEntry &entry, const QUrl &url)
{
    // For an album, url is the place of its folder, so each track's own URL is derived from its
    // old one, the old root and url.
    if (!entry.album)
        return {{entry.track, url}};
    std::vector<std::pair<Track, QUrl>> items;
    items.reserve(entry.album->tracks.size());
    for (const Track &t : entry.album->tracks)
        items.emplace_back(t, AlbumFolder::rebase(t.url, entry.album->root, url));
    return items;
}

void PlayerSession::insertBack(const std::vector<std::pair<Track, QUrl>> &items)
{
    // Serves twice: it drops a URL that comes up again in items, and at the end it is the new
    // selection. URLs still in the playlist are skipped, so putting the same tracks back twice
    // adds nothing.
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
        return;
    std::vector<QUrl> urls;
    urls.reserve(back.size());
    for (const Track &t : back)
        urls.push_back(t.url);
    // Tracks that come back can shift the positions of the others, so the index is rebuilt before
    // anything below looks a track up by URL.
    setTracks(Playlist::restore(back, m_tracks));
    rebuildIndex();
    analyseArrivals(urls);
    // removeTracks took these URLs out of the shuffled order, and playbackOrder reads nothing else
    // while shuffling. They join at its end; without this they would not be played until the
    // shuffle changed.
    if (m_isShuffling) {
        for (const Track &t : back)
            m_shuffledIDs.push_back(t.url);
    }
    refreshOrder();
    setSelectedIDs(taken);
    setSelectedID(back.front().url);
    // A count rather than a flag, so that two restores in a row give two different values.
    setScrollRequest(m_scrollRequest + 1);
}

// ---- leaving

std::vector<QUrl> PlayerSession::actionTargets() const
{
    // With nothing selected the action works on the playing track. Otherwise the targets come in
    // the order of m_order, and a selected track that is not in it is left out.
    if (m_selectedIDs.isEmpty()) {
        if (m_playingID)
            return {*m_playingID};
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
    // The index could not be relied on: the same result, found by looking up the URL of each
    // track.
    for (const TrackIndex i : m_order) {
        if (m_selectedIDs.contains(m_tracks[i].url))
            targets.push_back(m_tracks[i].url);
    }
    return targets;
}

// One flag for each position in m_tracks, at the cost of one lookup for each URL given instead of
// one for each track. Without a value the index does not fit the tracks, and callers compare URLs
// instead.
std::optional<std::vector<bool>> PlayerSession::markedPositions(const QSet<QUrl> &urls) const
{
    // Only an index with one entry per track finds every track of a URL.
    if (size_t(m_indexByID.size()) != m_tracks.size())
        return std::nullopt;
    std::vector<bool> marked(m_tracks.size(), false);
    for (const QUrl &url : urls) {
        const auto found = m_indexByID.constFind(url);
        // A URL that is not in the playlist marks nothing and is no error.
        if (found == m_indexByID.cend())
            continue;
        const size_t i = size_t(*found);
        if (i >= m_tracks.size() || m_tracks[i].url != url)
            return std::nullopt; // stale
        marked[i] = true;
    }
    return marked;
}

// Must run while the leaving tracks are still in the list: the next track and the next selection
// are both found from their positions. Only then does playback move on, and the removal comes
// last. With removeFromList false only playback may change.
void PlayerSession::advanceAfterRemoval(const std::vector<QUrl> &urls, bool removeFromList)
{
    const QSet<QUrl> removing(urls.begin(), urls.end());
    const bool playingRemoved = m_playingID && removing.contains(*m_playingID);

    // The track to play next: the next one of the playback order that does not leave too.
    // Repeat one does not hold on to a track that leaves; repeat all comes round.
    std::optional<QUrl> next;
    if (playingRemoved) {
        const TrackIndices order = playbackOrder();
        const RepeatMode repeat = m_repeatMode == RepeatMode::one ? RepeatMode::off : m_repeatMode;
        std::optional<QUrl> from = m_playingID;
        // The count ends the walk when repeat all would circle for ever. With A, B and C all
        // leaving and A playing, the candidates are B, C and A; the third one reaches the size of
        // the order and next stays empty.
        for (size_t skipped = 0;;) {
            const std::optional<TrackIndex> candidate = Playlist::adjacentTrack(from, m_tracks, order, 1, repeat, false);
            if (!candidate)
                break;
            const QUrl &url = m_tracks[*candidate].url;
            if (!removing.contains(url)) {
                next = url;
                break;
            }
            if (++skipped >= order.size())
                break;
            from = url;
        }
    }

    // The next selection: the first visible track after the last one that leaves, else the
    // nearest before it.
    std::optional<QUrl> nextSelection;
    {
        const std::optional<std::vector<bool>> marked = markedPositions(removing);
        const auto leaves = [&](TrackIndex i) { return marked ? bool((*marked)[i]) : removing.contains(m_tracks[i].url); };
        const size_t count = m_order.size();
        // count stands for "none of them is visible"; the forward search then has nothing to look
        // at and the backward one takes the last visible track.
        size_t last = count;
        for (size_t r = count; r-- > 0;) {
            if (leaves(m_order[r])) {
                last = r;
                break;
            }
        }
        // With five rows, of which 1 and 3 leave, last is 3 and row 4 is chosen. If 3 and 4 leave,
        // nothing follows, and the search back from 4 passes row 3 and takes row 2.
        for (size_t r = std::min(count, last + 1); r < count && !nextSelection; ++r) {
            if (!leaves(m_order[r]))
                nextSelection = m_tracks[m_order[r]].url;
        }
        for (size_t r = std::min(count, last); r-- > 0 && !nextSelection;) {
            if (!leaves(m_order[r]))
                nextSelection = m_tracks[m_order[r]].url;
        }
    }

    bool startedNext = false;
    if (playingRemoved) {
        if (!m_defaults.boolean(K::autoAdvance) || !next) {
            if (!removeFromList)
                return; // a copy: the track plays on
            stop();
        } else {
            // This only asks for the file to be opened: m_playingID stays on the leaving track
            // until trackOpened, which also selects the new one. The track must therefore be one
            // that stays in the list.
            play(*next);
            startedNext = true;
        }
    }
    if (!removeFromList)
        return;
    removeTracks(removing);
    // Playing on already chose the selection.
    if (playingRemoved && startedNext && m_defaults.boolean(K::autoAdvance))
        return;
    select(nextSelection);
}

// Takes the tracks out of the list, the index, the shuffled order and the selection, but leaves
// playback alone; callers stop or move on first.
void PlayerSession::removeTracks(const QSet<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // In place: the tracks that stay move up, none is copied, and the index follows them
    // without hashing every URL again.
    const std::optional<std::vector<bool>> marked = markedPositions(urls);
    const size_t before = m_tracks.size();
    // removedBefore[i] is how many tracks before position i leave. With five tracks, of which 1
    // and 3 leave, it holds 0, 0, 1, 1, 2, 2, so positions 0, 2 and 4 become 0, 1 and 2.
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
        // Until the first track leaves, both positions are the same, and a track must not be moved
        // onto itself.
        if (kept != i)
            m_tracks[kept] = std::move(m_tracks[i]);
        ++kept;
    }
    m_tracks.erase(m_tracks.begin() + std::ptrdiff_t(kept), m_tracks.end());
    // As assigning the tracks does.
    if (kept != before)
        tracksEdited();
    scheduleSave();
    if (marked) {
        for (auto it = m_indexByID.begin(); it != m_indexByID.end();) {
            if ((*marked)[size_t(*it)]) {
                // erase returns the entry after the erased one, so only the other branch steps on.
                it = m_indexByID.erase(it);
            } else {
                *it -= int(removedBefore[size_t(*it)]);
                ++it;
            }
        }
    } else {
        rebuildIndex();
    }
    std::erase_if(m_shuffledIDs, [&](const QUrl &url) { return urls.contains(url); });
    if (m_selectedIDs.intersects(urls)) {
        QSet<QUrl> selected = m_selectedIDs;
        selected.subtract(urls);
        setSelectedIDs(std::move(selected));
    }
    if (m_selectedID && urls.contains(*m_selectedID))
        setSelectedID(std::nullopt);
    // m_order holds positions in m_tracks, and those have moved, so this waits until the tracks,
    // the index and the selection agree.
    refreshOrder();
}

void PlayerSession::removeFromPlaylist(const std::vector<QUrl> &urls)
{
    // Copies taken before the removal, since the undo step needs the whole tracks. URLs not in the
    // playlist are passed over, and if none is found no step is recorded.
    std::vector<Track> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = track(url))
            found.push_back(std::move(*t));
    }
    if (found.empty())
        return;
    advanceAfterRemoval(urls, true);
    // The count and the name are read before found is moved into the history.
    const qsizetype count = qsizetype(found.size());
    const QString name = found.front().fileStem();
    m_history.record(UndoStep::removed(std::move(found)));
    if (count == 1)
        m_toasts->show(QStringLiteral("Removed from the playlist"), name, std::nullopt, true);
    else
        m_toasts->show(QStringLiteral("Removed ") + QString::number(count) + QStringLiteral(" tracks from the playlist"),
                       QStringLiteral("The files stay where they are"), std::nullopt, true);
}

void PlayerSession::clearPlaylist()
{
    if (m_tracks.empty())
        return;
    std::vector<Track> all = m_tracks;
    // Everything goes, so there is no next track or selection to look for: playback stops and
    // removeTracks is called directly, without advanceAfterRemoval.
    stop();
    QSet<QUrl> urls;
    urls.reserve(qsizetype(all.size()));
    for (const Track &t : all)
        urls.insert(t.url);
    removeTracks(urls);
    const size_t count = all.size();
    m_history.record(UndoStep::removed(std::move(all)));
    // Also for one track: "1 tracks".
    m_toasts->show(QStringLiteral("Cleared the playlist"),
                   QString::number(count) + QStringLiteral(" tracks. The files stay where they are"), std::nullopt, true);
}

// ---- jobs

bool PlayerSession::takesAlbumWhole(const std::vector<QUrl> &urls) const
{
    // The URLs must be exactly the picked album, in any order; one track more or less and each
    // track becomes a job of its own.
    if (urls.empty() || m_pickedAlbum.isEmpty())
        return false;
    return QSet<QUrl>(urls.begin(), urls.end()) == m_pickedAlbum && m_defaults.boolean(K::albumWithFolder);
}

// Uses no member of the session, because makeJobsThen also calls it from the file work, off the
// main thread.
SendJobs PlayerSession::makeSendJobs(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                                     bool wholeAlbum, const std::vector<QUrl> &standardFolders)
{
    SendJobs made;
    if (!wholeAlbum) {
        made.jobs.reserve(tracks.size());
        for (const Track &t : tracks)
            made.jobs.push_back(SendJob::track(t));
        return made;
    }
    // Both sides are standardized before they are compared, so two spellings of one folder count
    // as the same.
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

// `then` runs before this returns when no whole album is asked for, and otherwise later on the
// main thread, so callers must not count on either. It may be handed an empty list.
void PlayerSession::makeJobsThen(std::vector<Track> tracks, std::optional<QUrl> destination, bool wholeAlbum,
                                 std::function<void(SendJobs)> then)
{
    if (!wholeAlbum) {
        then(makeSendJobs(tracks, destination, false, {}));
        return;
    }
    // Whether a folder can go whole is read from the disk: off the main thread. What changed
    // meanwhile wins: a job whose tracks are no longer all in the playlist is dropped.
    ++m_pendingFileWork;
    // The work gets its own copy of the standard folders and owns the tracks, so it does not read
    // the session's state from another thread.
    runFileWork([this, tracks = std::move(tracks), destination = std::move(destination),
                 standard = m_places.standardFolders, then = std::move(then)]() mutable {
        SendJobs made;
        try {
            made = makeSendJobs(tracks, destination, true, standard);
        } catch (const std::exception &) {
            // If the folders cannot be examined, the tracks go one by one rather than not at all.
            // They were passed by reference above, so they are still here to use.
            made = makeSendJobs(tracks, destination, false, standard);
        }
        QMetaObject::invokeMethod(
            this,
            [this, made = std::move(made), then = std::move(then)]() mutable {
                --m_pendingFileWork;
                // One missing track drops the whole job: an album of 10 that lost a track
                // meanwhile does not go as a folder.
                std::erase_if(made.jobs, [this](const SendJob &job) {
                    return std::any_of(job.tracks.begin(), job.tracks.end(),
                                       [this](const Track &t) { return !track(t.url); });
                });
                then(std::move(made));
            },
            Qt::QueuedConnection);
    });
}

bool PlayerSession::mayChangeFilesOf(const std::vector<QUrl> &urls, const QString &reason)
{
    const std::vector<QUrl> folders = m_folderAccess.foldersToAskForChanges(urls);
    if (folders.empty())
        return true;
    if (!FolderAccessPrompt::request(m_prompts, m_folderAccess, folders, reason))
        return false;
    // Asked again after the prompt, since what was granted may not cover all the folders; one
    // still lacking access is a no.
    return m_folderAccess.foldersToAskForChanges(urls).empty();
}

// ---- trash

void PlayerSession::trash(const std::vector<QUrl> &urls)
{
    std::vector<Track> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = track(url))
            found.push_back(std::move(*t));
    }
    if (found.empty())
        return;
    makeJobsThen(std::move(found), std::nullopt, takesAlbumWhole(urls),
                 [this](SendJobs jobs) {
                     // Taken from the jobs and not from urls, because some jobs may have been
                     // dropped. It is a statement of its own so that jobs is read before it is
                     // moved.
                     std::vector<QUrl> leaving = trackURLs(jobs);
                     trashJobs(std::move(leaving), std::move(jobs));
                 });
}

void PlayerSession::trashJobs(std::vector<QUrl> urls, SendJobs jobs)
{
    if (jobs.jobs.empty())
        return;
    // Asked before anything leaves the playlist, so a refusal changes nothing.
    if (!mayChangeFilesOf(jobURLs(jobs), QStringLiteral("to move tracks in it to the Trash")))
        return;
    // From here on the tracks are out of the playlist; those whose files stay come back.
    advanceAfterRemoval(urls, true);
    ++m_pendingFileWork;
    runFileWork([this, files = m_files, jobs = std::move(jobs)] {
        TrashResult result;
        result.onlyTracksWent = jobs.onlyTracksWent;
        for (const SendJob &job : jobs.jobs) {
            try {
                FileAction action = files.trash(job.url);
                std::optional<AlbumEntry> album;
                if (job.isAlbum())
                    album = AlbumEntry{job.url, job.tracks};
                // Needs a job with at least one track. For an album the first track fills the
                // track field, while the album entry keeps the folder and all the tracks for
                // putting back.
                result.entries.push_back({std::move(action), job.tracks.front(), trashPlace, std::move(album)});
            } catch (...) {
                // Why does not matter to the message: the job goes on the failed list.
                result.failed.push_back(job);
            }
        }
        QMetaObject::invokeMethod(this, [this, result = std::move(result)] { trashEnded(result); }, Qt::QueuedConnection);
    });
}

void PlayerSession::trashEnded(const TrashResult &result)
{
    --m_pendingFileWork;
    std::vector<std::pair<Track, QUrl>> back;
    size_t failedTracks = 0;
    for (const SendJob &job : result.failed) {
        failedTracks += job.tracks.size();
        // These files did not move, so each track comes back under the URL it had.
        for (const Track &t : job.tracks)
            back.emplace_back(t, t.url);
    }
    insertBack(back);

    // When some jobs went and others failed, both this message and the one below are shown, and
    // only what went can be undone.
    if (!result.entries.empty()) {
        const QString title = QStringLiteral("Moved") + stepCount(result.entries) + QStringLiteral(" to Trash");
        const std::optional<QString> detail = result.onlyTracksWent
            ? std::optional<QString>(QStringLiteral("Its folder holds other files, so only the tracks went"))
            : stepDetail(result.entries);
        m_history.record(UndoStep::files(result.entries));
        m_toasts->show(title, detail, std::nullopt, true);
    }
    if (!result.failed.empty()) {
        // One failed job is named; several are counted in tracks, so failed albums of 10 and 8
        // read "18 tracks".
        const QString name = result.failed.size() == 1 ? result.failed.front().name()
                                                       : QString::number(failedTracks) + QStringLiteral(" tracks");
        m_toasts->show(QStringLiteral("Couldn’t move ") + name + QStringLiteral(" to Trash"), std::nullopt, std::nullopt,
                       false, true);
    }
}

} // namespace moravel
