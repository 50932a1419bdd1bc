// Background tag reading: the tracks of an open carry only what the scan gives until their tags
// are read on workers and merged into the playlist, a batch at a time.
#include "session/tagwork/SessionTagWork.h"

#include "core/tags/TagReader.h"
#include "session/list/SessionList.h"

#include <utility>

namespace moravel {

void SessionTagWork::loadTags(std::vector<QUrl> urls)
{
    if (!m_tagReads) {
        m_tagReads = std::make_unique<QThreadPool>();
        m_tagReads->setMaxThreadCount(TagLoading::readsInFlight);
    }
    // The handle it replaces is not stopped: a load for a converted file runs beside the
    // load of an open, and both merge their readings.
    m_tagTask = std::stop_source();
    TagLoading::start(
        std::move(urls),
        {
            .read = &TagReader::read,
            .run = [pool = m_tagReads.get()](std::function<void()> read) { pool->start(std::move(read)); },
            .clock = m_clock,
            .context = this,
        },
        [this](std::vector<TagReading> batch) { applyTags(std::move(batch)); }, m_tagTask.get_token());
}

void SessionTagWork::stopTagLoads()
{
    if (m_tagTask.stop_possible())
        m_tagTask.request_stop();
}

void SessionTagWork::applyTags(std::vector<TagReading> batch)
{
    if (batch.empty())
        return;
    const std::vector<Track> &tracks = m_list.tracks();
    // The merged tracks, written back into the playlist together: one change of `tracks` for
    // the batch, not one copy of the whole playlist per reading.
    // A URL read twice in one batch takes its readings in turn.
    QHash<TrackIndex, Track> merged;
    merged.reserve(qsizetype(batch.size()));
    for (const TagReading &reading : batch) {
        const std::optional<TrackIndex> position = m_list.playlistPosition(reading.url);
        if (!position)
            continue; // removed while its tags were read
        auto slot = merged.find(*position);
        if (slot == merged.end())
            slot = merged.insert(*position, tracks[*position]);
        slot->applyTags(reading.tags);
    }
    bool changed = false;
    for (auto it = merged.cbegin(); it != merged.cend() && !changed; ++it)
        changed = it.value() != tracks[it.key()];
    if (changed) {
        m_list.editTracks([&](std::vector<Track> &edited) {
            for (auto it = merged.begin(); it != merged.end(); ++it)
                edited[it.key()] = std::move(it.value());
        });
    } else if (!merged.isEmpty()) {
        // Readings that changed nothing still count as a change of the playlist for its save.
        m_list.touch();
    }
    m_list.refreshOrder();
}

} // namespace moravel
