// Background tag reading: the tracks of an open carry only what the scan gives until their tags
// are read on workers and merged into the playlist, a batch at a time.
#include "session/PlayerSession.h"

#include "core/tags/TagReader.h"

#include <utility>

namespace moravel {

void PlayerSession::loadTags(std::vector<QUrl> urls)
{
    if (!m_tagReads)
        m_tagReads = std::make_unique<ReadPool>(TagLoading::readsInFlight);
    // The handle it replaces is not stopped: a load for a converted file runs beside the
    // load of an open, and both merge their readings.
    m_tagTask = std::stop_source();
    TagLoading::start(
        std::move(urls),
        {
            .read = &TagReader::read,
            .run = [pool = m_tagReads.get()](ReadPool::Work read) { pool->start(std::move(read)); },
            .clock = m_clock,
            .context = this,
        },
        [this](std::vector<TagReading> batch) { applyTags(std::move(batch)); }, m_tagTask.get_token());
}

void PlayerSession::applyTags(std::vector<TagReading> batch)
{
    if (batch.empty())
        return;
    // The merged tracks, written back into the playlist together: one change of `tracks` for
    // the batch, not one copy of the whole playlist per reading.
    // A URL read twice in one batch takes its readings in turn.
    QHash<TrackIndex, Track> merged;
    merged.reserve(qsizetype(batch.size()));
    for (const TagReading &reading : batch) {
        const std::optional<TrackIndex> position = playlistPosition(reading.url);
        if (!position)
            continue; // removed while its tags were read
        auto slot = merged.find(*position);
        if (slot == merged.end())
            slot = merged.insert(*position, m_tracks[*position]);
        slot->applyTags(reading.tags);
    }
    bool changed = false;
    for (auto it = merged.cbegin(); it != merged.cend() && !changed; ++it)
        changed = it.value() != m_tracks[it.key()];
    if (changed) {
        std::vector<Track> tracks = std::exchange(m_tracks, {});
        for (auto it = merged.begin(); it != merged.end(); ++it)
            tracks[it.key()] = std::move(it.value());
        setTracks(std::move(tracks));
    } else if (!merged.isEmpty()) {
        // Readings that changed nothing still count as a change of the playlist for its save.
        scheduleSave();
    }
    refreshOrder();
}

} // namespace moravel
