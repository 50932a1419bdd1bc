// Tag writes: the one job that writes ratings, tag edits and key and BPM into files, one pass
// at a time off the main thread; ratings and tag edits as undoable steps; their toasts; the
// undo and redo of tags steps.
#include "session/tagwork/SessionTagWork.h"

#include "core/analysis/WaveformCache.h"
#include "core/base/FileName.h"
#include "core/files/Fingerprint.h"
#include "core/tags/TagFile.h"
#include "core/tags/TagReader.h"
#include "core/tags/TrackRating.h"
#include "core/tracks/HeardTracks.h"
#include "platform/FileStatus.h"
#include "session/FileWork.h"
#include "session/Property.h"
#include "session/ToastCenter.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/history/SessionUndo.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"
#include "session/playback/SessionPlayback.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace moravel {

// One call of `writeTags` waiting or under way; main thread only.
struct SessionTagWork::TagPass {
    std::vector<TagJob> jobs;
    std::function<void(const TagWrites &)> then;
    // The heard keys of the files' tracks as the pass starts, after the passes before it.
    QHash<QUrl, QString> heardKeysBefore;
};

// What the file work of a pass hands back.
struct SessionTagWork::TagPassResult {
    TagWrites writes;
    // The tags of the files written or found as asked, read again after the writes.
    std::vector<TagReading> readings;
    // The sizes of the files written.
    std::vector<std::pair<QUrl, qint64>> sizes;
};

namespace {

// Why a file did not take a tag write, as the warning and each file's outcome tell it.
QString notWritten()
{
    return QStringLiteral("The file can’t be written, or isn’t one Moravel can tag");
}

QString countOf(size_t count, const QString &one, const QString &many)
{
    return count == 1 ? one : QString::number(count) + u' ' + many;
}

std::vector<QUrl> urlsOf(const std::vector<TagEntry> &entries)
{
    std::vector<QUrl> urls;
    urls.reserve(entries.size());
    for (const TagEntry &entry : entries)
        urls.push_back(entry.url);
    return urls;
}

// A change of exactly the rating, and no cover.
bool changesRatingOnly(const TagChanges &changes)
{
    return !changes.artwork && changes.fields.size() == 1 && changes.fields.begin()->first == TagField::rating;
}

} // namespace

SessionTagWork::SessionTagWork(SessionList &list, HeardMarks &heard, SessionPlayback &playback, SessionAnalysis &analysis,
                               SessionUndo &undo, FileWork &fileWork, ToastCenter &toasts, UserDefaults &defaults,
                               Clock &clock, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_heard(heard)
    , m_playback(playback)
    , m_analysis(analysis)
    , m_undo(undo)
    , m_fileWork(fileWork)
    , m_toasts(toasts)
    , m_defaults(defaults)
    , m_clock(clock)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &SessionTagWork::mergeNextSlice);
    m_undo.take(UndoStep::Kind::tags, {
                                          .undo = [this](UndoStep step) { undoTags(std::move(std::get<UndoStep::Tags>(step.value).entries)); },
                                          .redo = [this](UndoStep step) { redoTags(std::move(std::get<UndoStep::Tags>(step.value).entries)); },
                                      });
    m_undo.take(UndoStep::Kind::renamed,
                {
                    .undo = [this](UndoStep step) {
                        undoRenames(std::move(std::get<UndoStep::Renamed>(step.value).actions), m_fileWork.files());
                    },
                    .redo = [this](UndoStep step) {
                        redoRenames(std::move(std::get<UndoStep::Renamed>(step.value).actions), m_fileWork.files());
                    },
                });
}

SessionTagWork::~SessionTagWork() = default;

void SessionTagWork::setTagsSaved(int count)
{
    if (assignProperty(m_tagsSaved, count))
        emit tagsSavedChanged();
}

void SessionTagWork::setFailedMeasures(QSet<QUrl> urls)
{
    if (assignProperty(m_failedMeasures, std::move(urls)))
        emit failedMeasuresChanged();
}

// ---- the tag-write job

void SessionTagWork::writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then)
{
    std::vector<QUrl> urls;
    urls.reserve(jobs.size());
    for (const TagJob &job : jobs)
        urls.push_back(job.url);
    if (!m_fileWork.mayChangeFilesOf(urls, QStringLiteral("to save tags in it"))) {
        TagWrites refused;
        for (const QUrl &url : urls)
            refused.failed.push_back({url, std::nullopt, TagWriteFailure::noAccess});
        if (then)
            then(refused);
        return;
    }
    auto pass = std::make_shared<TagPass>();
    pass->jobs = std::move(jobs);
    pass->then = std::move(then);
    for (const TagJob &job : pass->jobs)
        ++m_tagJobsAhead[job.url];
    m_fileWork.started();
    m_tagPasses.push_back(std::move(pass));
    // The pass under way stays first until it has come back.
    if (m_tagPasses.size() == 1)
        startNextTagPass();
}

void SessionTagWork::startNextTagPass()
{
    const std::shared_ptr<TagPass> pass = m_tagPasses.front();
    for (const TagJob &job : pass->jobs) {
        if (const Track *t = m_list.playlistTrack(job.url)) {
            if (const std::optional<QString> key = HeardTracks::trackKey(*t))
                pass->heardKeysBefore.insert(job.url, *key);
        }
    }
    // The work holds copies only: the jobs and the cache, which it shares.
    m_fileWork.run([this, pass, jobs = pass->jobs, cache = m_analysis.sharedCache()] {
        TagPassResult result;
        TagWrites &writes = result.writes;
        for (const TagJob &job : jobs) {
            std::optional<QString> fingerprint;
            try {
                fingerprint = Fingerprint::of(job.url);
            } catch (const std::exception &) {
                // The cached analysis then stays under the old key; the write goes on.
            }
            // What the file holds is read from the file itself, so that its undo puts back
            // what was there even when the list had not read the tags yet.
            std::optional<EditableTags> held;
            try {
                held = TagFile::read(job.url, job.changes.artwork.has_value());
            } catch (const std::exception &) {
                writes.failed.push_back({job.url, std::nullopt, TagWriteFailure::unreadable});
                continue;
            }
            if (held->applying(job.changes) == *held) {
                writes.unchanged.push_back(job.url);
                continue;
            }
            try {
                TagFile::write(job.changes, job.url);
            } catch (const std::exception &) {
                // A missing, read-only or untaggable file: left as it was.
                writes.failed.push_back({job.url, std::move(held), TagWriteFailure::notSaved});
                continue;
            }
            writes.written.push_back({job.url, held->changes(job.changes), job.changes});
            if (fingerprint && cache) {
                try {
                    cache->rekey(*fingerprint, Fingerprint::of(job.url));
                } catch (const std::exception &) {
                }
            }
        }
        for (const TagEntry &entry : writes.written) {
            result.readings.push_back({entry.url, TagReader::read(entry.url)});
            if (const std::optional<FileStatus> status = FileStatus::of(FileName::pathOf(entry.url)))
                result.sizes.emplace_back(entry.url, status->size);
        }
        for (const QUrl &url : writes.unchanged)
            result.readings.push_back({url, TagReader::read(url)});
        QMetaObject::invokeMethod(
            this, [this, pass, result = std::move(result)]() mutable { tagPassEnded(pass, std::move(result)); },
            Qt::QueuedConnection);
    });
}

void SessionTagWork::tagPassEnded(const std::shared_ptr<TagPass> &pass, TagPassResult result)
{
    for (const TagJob &job : pass->jobs) {
        if (const auto ahead = m_tagJobsAhead.find(job.url); ahead != m_tagJobsAhead.end() && --*ahead <= 0)
            m_tagJobsAhead.erase(ahead);
    }
    // A file that a later pass writes again is read again by that pass: merging this reading
    // now would show an older value for a moment.
    std::erase_if(result.readings, [this](const TagReading &reading) { return m_tagJobsAhead.contains(reading.url); });

    // The new sizes first, so that the list rebuilt by the merge shows them and the heard
    // marks find the tracks under their new keys.
    std::vector<std::pair<QString, QString>> carries;
    QHash<TrackIndex, qint64> sizes;
    for (const auto &[url, size] : result.sizes) {
        if (const std::optional<TrackIndex> position = m_list.playlistPosition(url);
            position && m_list.tracks()[*position].size != size)
            sizes.insert(*position, size);
    }
    if (!sizes.isEmpty()) {
        m_list.editTracks([&](std::vector<Track> &tracks) {
            for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
                Track &t = tracks[it.key()];
                t.size = it.value();
                const auto before = pass->heardKeysBefore.constFind(t.url);
                const std::optional<QString> after = HeardTracks::trackKey(t);
                if (before != pass->heardKeysBefore.cend() && after)
                    carries.emplace_back(*before, *after);
            }
        });
    }
    applyTags(std::move(result.readings));
    m_heard.carryHeardMarks(carries);

    QSet<QUrl> written;
    QSet<QUrl> covers;
    for (const TagEntry &entry : result.writes.written) {
        written.insert(entry.url);
        if (entry.after.artwork)
            covers.insert(entry.url);
    }
    if (const std::optional<QUrl> playing = m_playback.playingURL(); playing && written.contains(*playing))
        m_playback.loadArtwork(*playing, *playing, true);
    if (!covers.isEmpty())
        m_list.setStaleCovers({m_list.staleCovers().count + 1, std::move(covers)});
    if (!written.isEmpty()) {
        QList<QUrl> rewritten;
        for (const TagEntry &entry : result.writes.written)
            rewritten.append(entry.url);
        emit filesRewritten(rewritten);
    }
    setTagsSaved(m_tagsSaved + 1);

    // The pass stays first while its caller goes on, so that a pass asked for meanwhile waits.
    if (pass->then)
        pass->then(result.writes);
    m_tagPasses.pop_front();
    m_fileWork.ended();
    if (!m_tagPasses.empty())
        startNextTagPass();
}

void SessionTagWork::reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title,
                                     bool canUndo)
{
    if (!written.empty()) {
        const std::optional<QString> name =
            written.size() == 1 ? std::optional<QString>(FileName::stem(FileName::pathOf(written.front()))) : std::nullopt;
        if (title)
            m_toasts.show(*title, name, std::nullopt, canUndo);
        else if (written.size() == 1)
            m_toasts.show(QStringLiteral("Saved the tags"), name, std::nullopt, canUndo);
        else
            m_toasts.show(QStringLiteral("Saved the tags in ") + QString::number(written.size()) + QStringLiteral(" tracks"),
                          std::nullopt, std::nullopt, canUndo);
    }
    if (failed > 0) {
        m_toasts.show(QStringLiteral("Couldn’t save the tags in ") + countOf(size_t(failed), QStringLiteral("one file"),
                                                                             QStringLiteral("files")),
                      notWritten(), std::nullopt, false, true);
    }
}

// ---- ratings

void SessionTagWork::rate(const std::vector<QUrl> &urls, int stars)
{
    const std::optional<int> rating = TrackRating::range.contains(stars) ? std::optional<int>(stars) : std::nullopt;
    // The tracks to change, in the order given, each once, with the rating each had.
    std::vector<std::pair<QUrl, std::optional<int>>> changing;
    std::vector<TrackIndex> positions;
    QSet<QUrl> seen;
    for (const QUrl &url : urls) {
        const std::optional<TrackIndex> position = m_list.playlistPosition(url);
        if (!position || seen.contains(url) || m_list.tracks()[*position].rating == rating)
            continue;
        seen.insert(url);
        changing.emplace_back(url, m_list.tracks()[*position].rating);
        positions.push_back(*position);
    }
    if (changing.empty())
        return;
    // One change of the playlist for all of them, without copying it.
    m_list.editTracks([&](std::vector<Track> &tracks) {
        for (const TrackIndex position : positions)
            tracks[position].rating = rating;
    });
    m_list.refreshOrder();

    TagChanges change;
    change.fields[TagField::rating] = TrackRating::text(rating).value_or(QString());
    std::vector<TagJob> jobs;
    jobs.reserve(changing.size());
    for (const auto &[url, before] : changing)
        jobs.push_back({url, change});
    writeTags(std::move(jobs), [this, changing, rating](const TagWrites &writes) {
        // A file that did not take the rating shows what it holds: as read just before the
        // write, else the rating the list had. A later write of the same file decides itself.
        QHash<QUrl, std::optional<int>> old;
        for (const auto &[url, before] : changing)
            old.insert(url, before);
        QHash<TrackIndex, std::optional<int>> back;
        for (const TagWrites::Failed &failed : writes.failed) {
            const std::optional<TrackIndex> position = m_list.playlistPosition(failed.url);
            if (!position || m_tagJobsAhead.contains(failed.url))
                continue;
            std::optional<int> stars = old.value(failed.url);
            if (failed.held) {
                const std::optional<QString> text = failed.held->value(TagField::rating);
                stars = text ? TrackRating::fromText(*text) : std::nullopt;
            }
            if (m_list.tracks()[*position].rating != stars)
                back.insert(*position, stars);
        }
        if (!back.isEmpty()) {
            m_list.editTracks([&](std::vector<Track> &tracks) {
                for (auto it = back.cbegin(); it != back.cend(); ++it)
                    tracks[it.key()].rating = it.value();
            });
        }

        const std::vector<TagEntry> &entries = writes.written;
        if (!entries.empty())
            m_undo.history().record(UndoStep::tags(entries));
        const size_t count = entries.size();
        QString title;
        if (rating) {
            const QString starsText = *rating == 1 ? QStringLiteral("1 star") : QString::number(*rating) + QStringLiteral(" stars");
            title = count == 1 ? QStringLiteral("Rated ") + starsText
                               : QStringLiteral("Rated ") + QString::number(count) + QStringLiteral(" tracks ") + starsText;
        } else {
            title = count == 1 ? QStringLiteral("Rating cleared")
                               : QStringLiteral("Rating cleared in ") + QString::number(count) + QStringLiteral(" tracks");
        }
        reportTagWrites(urlsOf(entries), int(writes.failed.size()), title, !entries.empty());
        if (!back.isEmpty())
            m_list.refreshOrder();
    });
}

// ---- tag edits

void SessionTagWork::saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls,
                                  std::function<void(const std::vector<TagFileSave> &)> done)
{
    if (changes.isEmpty() || urls.empty()) {
        if (done) {
            std::vector<TagFileSave> held;
            for (const QUrl &url : urls)
                held.push_back({url, TagFileSave::Outcome::alreadyHeld, {}, std::nullopt});
            done(held);
        }
        return;
    }
    std::vector<TagJob> jobs;
    jobs.reserve(urls.size());
    for (const QUrl &url : urls)
        jobs.push_back({url, changes});
    writeTags(std::move(jobs), [this, urls, done = std::move(done)](const TagWrites &writes) {
        const std::vector<TagEntry> &entries = writes.written;
        if (!entries.empty())
            m_undo.history().record(UndoStep::tags(entries));
        reportTagWrites(urlsOf(entries), int(writes.failed.size()), std::nullopt, !entries.empty());
        if (!done)
            return;
        // Each file's outcome in the order given; a file given twice takes its outcomes in turn.
        QHash<QUrl, std::deque<TagFileSave>> outcomes;
        for (const TagEntry &entry : writes.written)
            outcomes[entry.url].push_back({entry.url, TagFileSave::Outcome::written, {}, std::nullopt});
        for (const QUrl &url : writes.unchanged)
            outcomes[url].push_back({url, TagFileSave::Outcome::alreadyHeld, {}, std::nullopt});
        for (const TagWrites::Failed &failed : writes.failed)
            outcomes[failed.url].push_back({failed.url, TagFileSave::Outcome::failed, notWritten(), failed.why});
        std::vector<TagFileSave> saved;
        saved.reserve(urls.size());
        for (const QUrl &url : urls) {
            std::deque<TagFileSave> &mine = outcomes[url];
            if (mine.empty())
                continue;
            saved.push_back(std::move(mine.front()));
            mine.pop_front();
        }
        done(saved);
    });
}

// ---- undo and redo of tags steps

void SessionTagWork::undoTags(std::vector<TagEntry> entries)
{
    rewriteTags(std::move(entries), true);
}

void SessionTagWork::redoTags(std::vector<TagEntry> entries)
{
    rewriteTags(std::move(entries), false);
}

void SessionTagWork::rewriteTags(std::vector<TagEntry> entries, bool undoes)
{
    std::vector<TagJob> jobs;
    jobs.reserve(entries.size());
    for (const TagEntry &entry : entries)
        jobs.push_back({entry.url, undoes ? entry.before : entry.after});
    writeTags(std::move(jobs), [this, entries = std::move(entries), undoes](const TagWrites &writes) {
        // An entry holds when its file took the values again or held them already.
        QHash<QUrl, int> took;
        for (const TagEntry &entry : writes.written)
            ++took[entry.url];
        for (const QUrl &url : writes.unchanged)
            ++took[url];
        std::vector<TagEntry> kept;
        for (const TagEntry &entry : entries) {
            if (auto it = took.find(entry.url); it != took.end() && *it > 0) {
                --*it;
                kept.push_back(entry);
            }
        }
        const int failed = int(entries.size() - kept.size());
        const std::vector<QUrl> urls = urlsOf(kept);
        if (!undoes) {
            // On the stack before the toast, so that the toast's Undo belongs to it.
            if (!kept.empty())
                m_undo.history().pushUndo(UndoStep::tags(kept));
            reportTagWrites(urls, failed, std::nullopt, !kept.empty());
            return;
        }
        const bool ratings = !entries.empty() && std::all_of(entries.begin(), entries.end(), [](const TagEntry &entry) {
            return changesRatingOnly(entry.before);
        });
        const size_t count = kept.size();
        QString title;
        if (ratings)
            title = count == 1 ? QStringLiteral("Rating back as it was")
                               : QStringLiteral("Ratings back as they were in ") + QString::number(count) + QStringLiteral(" tracks");
        else
            title = count == 1 ? QStringLiteral("Tags back as they were")
                               : QStringLiteral("Tags back as they were in ") + QString::number(count) + QStringLiteral(" tracks");
        if (!kept.empty())
            m_undo.history().pushRedo(UndoStep::tags(std::move(kept)));
        reportTagWrites(urls, failed, title, false);
    });
}

} // namespace moravel
