// Tag writes: the one job that writes ratings, tag edits and key and BPM into files, one pass
// at a time off the main thread; ratings and tag edits as undoable steps; their toasts; the
// undo and redo of tags steps.
#include "session/PlayerSession.h"

#include "core/analysis/WaveformCache.h"
#include "core/base/FileName.h"
#include "core/files/Fingerprint.h"
#include "core/tags/TagFile.h"
#include "core/tags/TagReader.h"
#include "core/tags/TrackRating.h"
#include "core/tracks/HeardTracks.h"
#include "platform/FileStatus.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace moravel {

// One call of `writeTags` waiting or under way; main thread only.
struct PlayerSession::TagPass {
    std::vector<TagJob> jobs;
    std::function<void(const TagWrites &)> then;
    // The heard keys of the files' tracks as the pass starts, after the passes before it.
    QHash<QUrl, QString> heardKeysBefore;
};

// What the file work of a pass hands back.
struct PlayerSession::TagPassResult {
    TagWrites writes;
    // The tags of the files written or found as asked, read again after the writes.
    std::vector<TagReading> readings;
    // The sizes of the files written.
    std::vector<std::pair<QUrl, qint64>> sizes;
};

namespace {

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

// ---- the tag-write job

void PlayerSession::writeTags(std::vector<TagJob> jobs, std::function<void(const TagWrites &)> then)
{
    std::vector<QUrl> urls;
    urls.reserve(jobs.size());
    for (const TagJob &job : jobs)
        urls.push_back(job.url);
    if (!mayChangeFilesOf(urls, QStringLiteral("to save tags in it"))) {
        TagWrites refused;
        for (const QUrl &url : urls)
            refused.failed.emplace_back(url, std::nullopt);
        if (then)
            then(refused);
        return;
    }
    auto pass = std::make_shared<TagPass>();
    pass->jobs = std::move(jobs);
    pass->then = std::move(then);
    for (const TagJob &job : pass->jobs)
        ++m_tagJobsAhead[job.url];
    ++m_pendingFileWork;
    m_tagPasses.push_back(std::move(pass));
    // The pass under way stays first until it has come back.
    if (m_tagPasses.size() == 1)
        startNextTagPass();
}

void PlayerSession::startNextTagPass()
{
    const std::shared_ptr<TagPass> pass = m_tagPasses.front();
    for (const TagJob &job : pass->jobs) {
        if (const std::optional<Track> t = track(job.url)) {
            if (const std::optional<QString> key = HeardTracks::trackKey(*t))
                pass->heardKeysBefore.insert(job.url, *key);
        }
    }
    // The work holds copies only: the jobs and the cache, which it shares.
    runFileWork([this, pass, jobs = pass->jobs, cache = m_waveformCache] {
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
                writes.failed.emplace_back(job.url, std::nullopt);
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
                writes.failed.emplace_back(job.url, std::move(held));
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

void PlayerSession::tagPassEnded(const std::shared_ptr<TagPass> &pass, TagPassResult result)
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
        if (const std::optional<TrackIndex> position = playlistPosition(url); position && m_tracks[*position].size != size)
            sizes.insert(*position, size);
    }
    if (!sizes.isEmpty()) {
        std::vector<Track> tracks = std::exchange(m_tracks, {});
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            Track &t = tracks[it.key()];
            t.size = it.value();
            const auto before = pass->heardKeysBefore.constFind(t.url);
            const std::optional<QString> after = HeardTracks::trackKey(t);
            if (before != pass->heardKeysBefore.cend() && after)
                carries.emplace_back(*before, *after);
        }
        setTracks(std::move(tracks));
    }
    applyTags(std::move(result.readings));
    carryHeardMarks(carries);

    QSet<QUrl> written;
    QSet<QUrl> covers;
    for (const TagEntry &entry : result.writes.written) {
        written.insert(entry.url);
        if (entry.after.artwork)
            covers.insert(entry.url);
    }
    if (const std::optional<QUrl> playing = playingURL(); playing && written.contains(*playing))
        loadArtwork(*playing, *playing, true);
    if (!covers.isEmpty())
        setStaleCovers({m_staleCovers.count + 1, std::move(covers)});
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
    --m_pendingFileWork;
    if (!m_tagPasses.empty())
        startNextTagPass();
}

void PlayerSession::reportTagWrites(const std::vector<QUrl> &written, int failed, const std::optional<QString> &title,
                                    bool canUndo)
{
    if (!written.empty()) {
        const std::optional<QString> name =
            written.size() == 1 ? std::optional<QString>(FileName::stem(FileName::pathOf(written.front()))) : std::nullopt;
        if (title)
            m_toasts->show(*title, name, std::nullopt, canUndo);
        else if (written.size() == 1)
            m_toasts->show(QStringLiteral("Saved the tags"), name, std::nullopt, canUndo);
        else
            m_toasts->show(QStringLiteral("Saved the tags in ") + QString::number(written.size()) + QStringLiteral(" tracks"),
                           std::nullopt, std::nullopt, canUndo);
    }
    if (failed > 0) {
        m_toasts->show(QStringLiteral("Couldn’t save the tags in ") + countOf(size_t(failed), QStringLiteral("one file"),
                                                                              QStringLiteral("files")),
                       QStringLiteral("The file can’t be written, or isn’t one Moravel can tag"), std::nullopt, false, true);
    }
}

// ---- ratings

void PlayerSession::rate(const std::vector<QUrl> &urls, int stars)
{
    const std::optional<int> rating = TrackRating::range.contains(stars) ? std::optional<int>(stars) : std::nullopt;
    // The tracks to change, in the order given, each once, with the rating each had.
    std::vector<std::pair<QUrl, std::optional<int>>> changing;
    std::vector<TrackIndex> positions;
    QSet<QUrl> seen;
    for (const QUrl &url : urls) {
        const std::optional<TrackIndex> position = playlistPosition(url);
        if (!position || seen.contains(url) || m_tracks[*position].rating == rating)
            continue;
        seen.insert(url);
        changing.emplace_back(url, m_tracks[*position].rating);
        positions.push_back(*position);
    }
    if (changing.empty())
        return;
    // One change of the playlist for all of them, without copying it.
    std::vector<Track> tracks = std::exchange(m_tracks, {});
    for (const TrackIndex position : positions)
        tracks[position].rating = rating;
    setTracks(std::move(tracks));
    refreshOrder();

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
        for (const auto &[url, held] : writes.failed) {
            const std::optional<TrackIndex> position = playlistPosition(url);
            if (!position || m_tagJobsAhead.contains(url))
                continue;
            std::optional<int> stars = old.value(url);
            if (held) {
                const std::optional<QString> text = held->value(TagField::rating);
                stars = text ? TrackRating::fromText(*text) : std::nullopt;
            }
            if (m_tracks[*position].rating != stars)
                back.insert(*position, stars);
        }
        if (!back.isEmpty()) {
            std::vector<Track> tracks = std::exchange(m_tracks, {});
            for (auto it = back.cbegin(); it != back.cend(); ++it)
                tracks[it.key()].rating = it.value();
            setTracks(std::move(tracks));
        }

        const std::vector<TagEntry> &entries = writes.written;
        if (!entries.empty())
            m_history.record(UndoStep::tags(entries));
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
            refreshOrder();
    });
}

// ---- tag edits

void PlayerSession::saveTagEdits(const TagChanges &changes, const std::vector<QUrl> &urls,
                                 std::function<void(std::vector<QUrl>)> done)
{
    if (changes.isEmpty() || urls.empty()) {
        if (done)
            done({});
        return;
    }
    std::vector<TagJob> jobs;
    jobs.reserve(urls.size());
    for (const QUrl &url : urls)
        jobs.push_back({url, changes});
    writeTags(std::move(jobs), [this, done = std::move(done)](const TagWrites &writes) {
        const std::vector<TagEntry> &entries = writes.written;
        if (!entries.empty())
            m_history.record(UndoStep::tags(entries));
        std::vector<QUrl> written = urlsOf(entries);
        reportTagWrites(written, int(writes.failed.size()), std::nullopt, !entries.empty());
        if (done)
            done(std::move(written));
    });
}

// ---- undo and redo of tags steps

void PlayerSession::undoTags(std::vector<TagEntry> entries)
{
    rewriteTags(std::move(entries), true);
}

void PlayerSession::redoTags(std::vector<TagEntry> entries)
{
    rewriteTags(std::move(entries), false);
}

void PlayerSession::rewriteTags(std::vector<TagEntry> entries, bool undoes)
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
                m_history.pushUndo(UndoStep::tags(kept));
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
            m_history.pushRedo(UndoStep::tags(std::move(kept)));
        reportTagWrites(urls, failed, title, false);
    });
}

} // namespace moravel
