// Rating writes: the playlist changes at once, the files one after another in the background.
#include "session/PlayerSession.h"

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

} // namespace moravel
