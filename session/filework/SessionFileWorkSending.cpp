// Sends to a destination: the slot keys, the jobs of one send run one after another off the
// main thread, their progress and summary, and the heard marks that follow renamed files.
#include "session/filework/SessionFileWork.h"

#include "core/base/FileName.h"
#include "platform/FileStatus.h"
#include "platform/UserDefaults.h"
#include "session/FileWork.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/history/SessionUndo.h"
#include "session/history/StepPhrases.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"
#include "session/slots/SessionSlots.h"

#include <QMetaObject>

#include <algorithm>

namespace moravel {

namespace K = SettingKey;

// One send from its start to its summary; lives on the main thread only.
struct SessionFileWork::SendRun {
    // Set once when the send starts and then left alone, like the fields down to onlyTracksWent;
    // the later ones collect what the jobs come to.
    QUuid toast;
    FileActions files;
    QUrl folder;
    std::vector<SendJob> jobs;
    TransferMode mode = TransferMode::move;
    NameClash clash = NameClash::keepBoth;
    QString placeName;
    bool onlyTracksWent = false;

    // Each finished job adds to exactly one of entries, alreadyThere, nameTaken or failed, so when
    // the run ends their sizes add up to the number of jobs.
    std::vector<HistoryEntry> entries;
    std::vector<std::pair<QString, QString>> heardCarries;
    int alreadyThere = 0;
    int nameTaken = 0;
    int failed = 0;
    // Index of the job now running. It moves on only in sendJobEnded, so until then jobs[next] is
    // the job whose result is awaited.
    size_t next = 0;
};

// What one job of a send came to, handed back from the file work.
struct SessionFileWork::SendJobResult {
    enum class Kind { done, alreadyThere, nameTaken, failed };
    Kind kind = Kind::failed;
    std::optional<FileAction> action;
    // Gathered while the job runs and applied on the main thread once the whole send is over.
    std::vector<std::pair<QString, QString>> heardCarries;
    // For a failed job: its tracks whose files are still where they were.
    std::vector<Track> stillAtSource;
};

// ---- the slot keys

void SessionFileWork::sendToSlot(int slot, bool opposite)
{
    if (slot < 0 || slot >= Destinations::slotCount)
        return;
    const std::optional<DestinationSlot> stored = m_slots.destinations().slot(slot);
    if (!stored) {
        m_slots.chooseSlotFolder(slot); // and nothing is sent, also not to the folder chosen
        return;
    }
    // Access is asked for before the targets are looked at.
    sendToAssignedSlot(slot, opposite ? moravel::opposite(stored->mode) : stored->mode, std::nullopt);
}

void SessionFileWork::sendToAssignedSlot(int slot, TransferMode mode, const std::optional<std::vector<QUrl>> &targets)
{
    using Resolution = SessionSlots::Resolution;
    const std::optional<Resolution> found = m_slots.resolveSlot(slot);
    if (!found)
        return;
    const Resolution resolution = *found;
    // Read after the slot was resolved; it supplies the label used as the place name and in the
    // warnings below.
    const DestinationSlot resolved = *m_slots.destinations().slot(slot);

    switch (resolution.kind) {
    case Resolution::Kind::available: {
        // An empty list is not the same as no list: given but empty targets send nothing, and only
        // a missing list falls back to the action targets.
        const std::vector<QUrl> urls = targets ? *targets : actionTargets();
        if (urls.empty())
            return;
        send(urls, resolution.url, resolved.label, mode);
        // Lights up as soon as the send has been handed over, while jobs may still be running, so
        // it says nothing about their success.
        m_slots.flashSlot(slot);
        return;
    }
    case Resolution::Kind::needsAccess: {
        // The targets and the slot are read again after access was granted, so a slot emptied in
        // the meantime sends nothing and a changed label is the one shown.
        const std::optional<QUrl> folder = m_slots.grantSlotAccess(slot);
        if (!folder)
            return;
        const std::vector<QUrl> urls = targets ? *targets : actionTargets();
        const std::optional<DestinationSlot> now = m_slots.destinations().slot(slot);
        if (urls.empty() || !now)
            return;
        send(urls, *folder, now->label, mode);
        m_slots.flashSlot(slot);
        return;
    }
    case Resolution::Kind::driveNotConnected:
        m_toasts.show(QStringLiteral("Drive not connected"),
                      resolved.label + QStringLiteral(" is on a drive that isn’t plugged in"), std::nullopt, false, true);
        return;
    case Resolution::Kind::missing:
        m_toasts.show(QStringLiteral("Folder not found"), resolved.label, std::nullopt, false, true);
        return;
    }
}

// ---- a send

void SessionFileWork::send(const std::vector<QUrl> &urls, const QUrl &folder, const QString &placeName, TransferMode mode)
{
    // URLs the playlist does not hold drop out here; the rest keep the order in which they were
    // given.
    std::vector<Track> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = m_list.track(url))
            found.push_back(std::move(*t));
    }
    if (found.empty())
        return;
    // Must be taken before the tracks are moved into makeJobsThen, which leaves the vector without
    // a dependable size.
    const size_t trackCount = found.size();
    makeJobsThen(std::move(found), folder, takesAlbumWhole(urls),
                 [this, trackCount, folder, placeName, mode](SendJobs jobs) {
                     // Built from the jobs and not from the URLs asked for, so that exactly the
                     // tracks some job carries leave the playlist.
                     std::vector<QUrl> leaving;
                     for (const SendJob &job : jobs.jobs)
                         for (const Track &t : job.tracks)
                             leaving.push_back(t.url);
                     startSend(std::move(leaving), trackCount, std::move(jobs), folder, placeName, mode);
                 });
}

void SessionFileWork::startSend(std::vector<QUrl> urls, size_t trackCount, SendJobs jobs, QUrl folder, QString placeName,
                                TransferMode mode)
{
    if (jobs.jobs.empty())
        return;
    const bool moves = mode == TransferMode::move;
    if (moves) {
        // One URL per job: the folder for an album, the file for a single track. A refusal returns
        // before the playlist or playback has changed.
        std::vector<QUrl> sources;
        for (const SendJob &job : jobs.jobs)
            sources.push_back(job.url);
        // A copy takes nothing away from its sources and asks for nothing there.
        if (!m_fileWork.mayChangeFilesOf(sources, QStringLiteral("to move tracks out of it")))
            return;
    }
    // A move takes the tracks out at once, before any file is touched; a copy only plays on.
    advanceAfterRemoval(urls, moves);

    const size_t jobCount = jobs.jobs.size();
    const bool allAlbums = std::all_of(jobs.jobs.begin(), jobs.jobs.end(), [](const SendJob &j) { return j.isAlbum(); });
    // Tracks may have dropped out while the jobs were made: 5 asked for with 3 still carried by
    // jobs gives 3 in the title.
    trackCount = std::min(trackCount, urls.size());
    // Carries its own leading space, so that an empty count still reads well: "Moving to Keepers"
    // for one track, "Moving album to Keepers" for one album, "Moving 3 albums to Keepers" for
    // three. An album of 12 sent with one loose track is a mixed send and counts tracks: "Moving
    // 13 tracks to Keepers".
    QString count;
    if (allAlbums)
        count = jobCount == 1 ? QStringLiteral(" album") : u' ' + QString::number(jobCount) + QStringLiteral(" albums");
    else if (jobCount > 1)
        count = u' ' + QString::number(trackCount) + QStringLiteral(" tracks");
    const QString title = (moves ? QStringLiteral("Moving") : QStringLiteral("Copying")) + count + QStringLiteral(" to ")
        + placeName;
    const std::optional<QString> detail = jobCount == 1 ? std::optional<QString>(jobs.jobs.front().name()) : std::nullopt;

    auto run = std::make_shared<SendRun>();
    // The id returned is kept, as both the progress and the summary go into this same toast.
    run->toast = m_toasts.show(title, detail, 0.0);
    run->files = m_fileWork.files();
    run->folder = std::move(folder);
    // Moved out only now, because the title and the detail above still read the jobs.
    run->jobs = std::move(jobs.jobs);
    run->mode = mode;
    // Every value but "skip", and none, keeps both.
    run->clash = m_defaults.string(K::nameClash) == QLatin1String("skip") ? NameClash::skip : NameClash::keepBoth;
    run->placeName = std::move(placeName);
    run->onlyTracksWent = jobs.onlyTracksWent;
    // Paired with ended() in finishSend. A job that throws still reports back as failed, so the
    // run goes on to its end and the pair stays balanced.
    m_fileWork.started();
    runNextSendJob(run);
}

// The next job of the send, off the main thread. The work holds copies only; its progress and
// its end come back as queued calls, and the next job starts when this one has come back.
void SessionFileWork::runNextSendJob(const std::shared_ptr<SendRun> &run)
{
    const size_t index = run->next;
    const size_t count = run->jobs.size();
    // The run is captured merely to be handed back to sendJobEnded. Its fields belong to the main
    // thread, so whatever the work needs is copied into the capture here.
    m_fileWork.run([this, run, files = run->files, job = run->jobs[index], folder = run->folder, clash = run->clash,
                    moves = run->mode == TransferMode::move, toast = run->toast, index, count] {
        // Called from within the file action, off the main thread, hence the queued call: toasts
        // may be touched only on the main thread.
        const ProgressCallback progress = [this, toast, index, count](double fraction) {
            QMetaObject::invokeMethod(
                this, [this, toast, index, count, fraction] { reportSendProgress(toast, index, count, fraction); },
                Qt::QueuedConnection);
        };
        SendJobResult result;
        try {
            FileActionOutcome outcome;
            if (job.isAlbum()) {
                outcome = moves ? files.moveFolder(job.url, folder, clash, progress)
                                : files.copyFolder(job.url, folder, clash, progress);
            } else {
                outcome = moves ? files.move(job.url, folder, clash, progress) : files.copy(job.url, folder, clash, progress);
            }
            switch (outcome.kind) {
            case FileActionOutcome::Kind::done:
                result.kind = SendJobResult::Kind::done;
                result.action = outcome.action;
                if (outcome.action)
                    result.heardCarries = HeardMarks::heardCarries({*outcome.action});
                break;
            case FileActionOutcome::Kind::alreadyThere:
                result.kind = SendJobResult::Kind::alreadyThere;
                break;
            case FileActionOutcome::Kind::nameTaken:
                result.kind = SendJobResult::Kind::nameTaken;
                break;
            }
        } catch (...) {
            // Whatever failed (a folder gone, a full or read-only drive, a source that would
            // not go after its copy was made and taken back), each file is whole at one end.
            result.kind = SendJobResult::Kind::failed;
            // Checked file by file, as an album may fail with some of its files no longer at the
            // source: if 7 of 10 are still found, those 7 are listed.
            for (const Track &t : job.tracks) {
                if (FileStatus::of(FileName::pathOf(t.url), false))
                    result.stillAtSource.push_back(t);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, run, result = std::move(result)] { sendJobEnded(run, result); }, Qt::QueuedConnection);
    });
}

void SessionFileWork::reportSendProgress(const QUuid &toast, size_t job, size_t jobCount, double fraction)
{
    // A toast that is gone stays gone: the update finds nothing to change.
    ToastChange change;
    // Jobs weigh the same whatever their size: halfway through the second of four, (1 + 0.5) / 4
    // gives 0.375. The clamp keeps a stray fraction from running into the next job's share, and
    // the lower bound of 1 avoids dividing by zero.
    change.progress = (double(job) + std::clamp(fraction, 0.0, 1.0)) / double(std::max<size_t>(jobCount, 1));
    m_toasts.update(toast, change);
}

void SessionFileWork::sendJobEnded(const std::shared_ptr<SendRun> &run, const SendJobResult &result)
{
    const SendJob &job = run->jobs[run->next];
    const bool moves = run->mode == TransferMode::move;
    // The tracks go back under their own URLs, since their files did not move. Needed for moves
    // only, as a copy never took them out.
    const auto putBack = [this](const std::vector<Track> &tracks) {
        std::vector<std::pair<Track, QUrl>> items;
        for (const Track &t : tracks)
            items.emplace_back(t, t.url);
        insertBack(items);
    };
    switch (result.kind) {
    case SendJobResult::Kind::done: {
        std::optional<AlbumEntry> album;
        // Keeps the folder's old URL and all its tracks, because the entry itself names just the
        // first track and a whole album must be restorable from it.
        if (job.isAlbum())
            album = AlbumEntry{job.url, job.tracks};
        run->entries.push_back({*result.action, job.tracks.front(), run->placeName, std::move(album)});
        run->heardCarries.insert(run->heardCarries.end(), result.heardCarries.begin(), result.heardCarries.end());
        break;
    }
    case SendJobResult::Kind::alreadyThere:
        ++run->alreadyThere;
        if (moves)
            putBack(job.tracks);
        break;
    case SendJobResult::Kind::nameTaken:
        ++run->nameTaken;
        if (moves)
            putBack(job.tracks);
        break;
    case SendJobResult::Kind::failed:
        ++run->failed;
        // Not all of the job's tracks, as above, but only those whose file was found at its old
        // place; the others would come back pointing at nothing.
        if (moves)
            putBack(result.stillAtSource);
        break;
    }
    // Reached after every kind of result, so a failed or skipped job does not keep the later ones
    // from running.
    if (++run->next < run->jobs.size()) {
        runNextSendJob(run);
        return;
    }
    finishSend(*run);
}

void SessionFileWork::finishSend(const SendRun &run)
{
    // The whole send becomes one step, whatever its number of jobs. When nothing went, no step is
    // recorded, so undo never meets an empty one.
    if (!run.entries.empty())
        m_undo.history().record(UndoStep::files(run.entries));
    m_heard.carryHeardMarks(run.heardCarries);

    const bool moves = run.mode == TransferMode::move;
    const size_t jobCount = run.jobs.size();
    QString title;
    // Failures come first in the title even when other jobs succeeded: 2 failures among 5 jobs
    // read "Couldn’t move 2 of 5 to Keepers", and the 3 that went can still be undone.
    if (run.failed > 0) {
        const QString what = jobCount == 1 ? QStringLiteral("it")
                                           : QString::number(run.failed) + QStringLiteral(" of ") + QString::number(jobCount);
        title = (moves ? QStringLiteral("Couldn’t move ") : QStringLiteral("Couldn’t copy ")) + what
            + QStringLiteral(" to ") + run.placeName;
    } else if (!run.entries.empty()) {
        title = (moves ? QStringLiteral("Moved") : QStringLiteral("Copied")) + StepPhrases::stepCount(run.entries)
            + QStringLiteral(" to ") + run.placeName;
    } else if (run.nameTaken > 0 && run.alreadyThere == 0) {
        title = QStringLiteral("Skipped: the name is taken in ") + run.placeName;
    } else {
        title = QStringLiteral("Already in ") + run.placeName;
    }

    std::optional<QString> detail;
    // Both kinds of skip are added together: 1 already there and 2 with a taken name give "3
    // already there, skipped". This outranks the remark about the folder's other files, and
    // neither appears after a failure.
    if (run.failed == 0 && !run.entries.empty() && run.alreadyThere + run.nameTaken > 0)
        detail = QString::number(run.alreadyThere + run.nameTaken) + QStringLiteral(" already there, skipped");
    else if (run.failed == 0 && !run.entries.empty() && run.onlyTracksWent)
        detail = QStringLiteral("Its folder holds other files, so only the tracks went");
    else if (jobCount == 1)
        detail = run.jobs.front().name();

    ToastChange change;
    change.title = title;
    change.detail = detail;
    change.progress = std::nullopt;
    // The same condition as for recording the step above, so undo is offered only when this send
    // has put a step on the history.
    change.canUndo = !run.entries.empty();
    change.isWarning = run.failed > 0;
    m_toasts.update(run.toast, change);
    m_fileWork.ended();
}

} // namespace moravel
