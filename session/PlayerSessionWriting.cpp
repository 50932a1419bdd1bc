// Rating writes: the playlist changes at once, the files one after another in the background.
// The undo and redo of tags and renamed steps (stand-ins until those writes come), URL
// replacement and convert results.
#include "session/PlayerSession.h"

#include "core/convert/TrackConverter.h"
#include "core/tags/TagChanges.h"
#include "core/tags/TagFile.h"
#include "core/tags/TrackRating.h"

#include <QMetaObject>

#include <utility>

namespace moravel {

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
    if (!m_ratingWriter) {
        m_ratingWriter = std::make_unique<QThreadPool>();
        m_ratingWriter->setMaxThreadCount(1);
    }
    // The pool ends before the rest of the session and waits for the write under way, so the
    // write may call back into it.
    m_ratingWriter->start([this, change, changing] {
        std::vector<std::pair<QUrl, std::optional<int>>> failed;
        for (const auto &[url, before] : changing) {
            try {
                TagFile::write(change, url);
            } catch (const std::exception &) {
                failed.emplace_back(url, before);
            }
        }
        if (failed.empty())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, failed = std::move(failed)] {
                // What the file did not take goes back to what it was, where the track still is.
                std::vector<TrackIndex> positions;
                std::vector<std::optional<int>> ratings;
                for (const auto &[url, before] : failed) {
                    if (const auto position = playlistPosition(url)) {
                        positions.push_back(*position);
                        ratings.push_back(before);
                    }
                }
                if (positions.empty())
                    return;
                std::vector<Track> tracks = std::exchange(m_tracks, {});
                for (size_t i = 0; i < positions.size(); ++i)
                    tracks[positions[i]].rating = ratings[i];
                setTracks(std::move(tracks));
                refreshOrder();
            },
            Qt::QueuedConnection);
    });
}

// ---- tags and renamed steps

// Nothing writes tags or renames with an undo step yet; a step that comes here is kept, on
// the stack it came from, rather than lost.
void PlayerSession::undoTags(std::vector<TagEntry> entries)
{
    m_history.pushUndo(UndoStep::tags(std::move(entries)));
}

void PlayerSession::redoTags(std::vector<TagEntry> entries)
{
    m_history.pushRedo(UndoStep::tags(std::move(entries)));
}

void PlayerSession::undoRenames(std::vector<FileAction> actions, FileActions)
{
    m_history.pushUndo(UndoStep::renamed(std::move(actions)));
}

void PlayerSession::redoRenames(std::vector<FileAction> actions, FileActions)
{
    m_history.pushRedo(UndoStep::renamed(std::move(actions)));
}

// ---- URL replacement

void PlayerSession::replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    if (pairs.empty())
        return;
    QHash<QUrl, QUrl> map;
    map.reserve(qsizetype(pairs.size()));
    for (const auto &[from, to] : pairs)
        map.insert(from, to); // a later pair wins
    const auto mapped = [&](const QUrl &url) { return map.value(url, url); };

    // Only the URL changes: each track keeps its place and everything known about it.
    std::vector<Track> tracks = std::exchange(m_tracks, {});
    for (Track &t : tracks) {
        if (const auto found = map.constFind(t.url); found != map.cend())
            t.url = *found;
    }
    setTracks(std::move(tracks));
    rebuildIndex();

    QSet<QUrl> selected;
    selected.reserve(m_selectedIDs.size());
    for (const QUrl &url : std::as_const(m_selectedIDs))
        selected.insert(mapped(url));
    setSelectedIDs(std::move(selected));
    if (m_selectedID)
        setSelectedID(mapped(*m_selectedID));
    // The player goes on with the file it has open.
    if (m_playingID)
        setPlayingID(mapped(*m_playingID));
    for (QUrl &url : m_shuffledIDs)
        url = mapped(url);
    // Ready under the new URL as well; the old one stays.
    QSet<QUrl> ready = m_readyURLs;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (m_readyURLs.contains(it.key()))
            ready.insert(it.value());
    }
    setReadyURLs(std::move(ready));
    carryAnalysisResults(pairs);
    refreshOrder();
    scheduleSave();
}

// ---- convert results

void PlayerSession::applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone)
{
    if (originalGone) {
        replaceURLs({{result.source, result.output}});
        return;
    }
    if (m_indexByID.contains(result.output))
        return;
    Track output = source;
    output.url = result.output;
    output.tagsLoaded = false;
    int highest = -1;
    for (const Track &t : m_tracks)
        highest = std::max(highest, t.folderIndex);
    output.folderIndex = highest + 1;

    std::vector<Track> tracks = m_tracks;
    const auto at = std::find_if(tracks.begin(), tracks.end(), [&](const Track &t) { return t.url == result.source; });
    tracks.insert(at == tracks.end() ? tracks.end() : at + 1, std::move(output));
    setTracks(std::move(tracks));
    rebuildIndex();
    if (m_isShuffling)
        m_shuffledIDs.push_back(result.output);
    refreshOrder();
    loadTags({result.output});
}

} // namespace moravel
