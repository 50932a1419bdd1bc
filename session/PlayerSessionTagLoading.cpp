// Background tag reading: the tracks of an open carry only what the scan gives until their tags
// are read on workers and merged into the playlist, a batch at a time.
#include "session/PlayerSession.h"

#include "core/tags/TagReader.h"

#include <algorithm>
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
            .run = m_tagReads->starter(),
            .clock = m_clock,
            .context = this,
        },
        [this](std::vector<TagReading> batch) { applyTags(std::move(batch)); }, m_tagTask.get_token());
}

void PlayerSession::applyTags(std::vector<TagReading> batch)
{
    if (batch.empty())
        return;
    // Merged where the tracks stand; each merged track's value before the merge is kept aside,
    // once, to tell whether the merge moves it in the visible list.
    // A URL read twice in one batch takes its readings in turn.
    std::vector<std::pair<TrackIndex, Track>> before;
    QHash<TrackIndex, size_t> seen;
    bool found = false;
    for (const TagReading &reading : batch) {
        const std::optional<TrackIndex> position = playlistPosition(reading.url);
        if (!position)
            continue; // removed while its tags were read
        found = true;
        Track &track = m_tracks[*position];
        if (!seen.contains(*position)) {
            Track merged = track;
            merged.applyTags(reading.tags);
            if (merged == track)
                continue;
            seen.insert(*position, before.size());
            before.emplace_back(*position, std::exchange(track, std::move(merged)));
        } else {
            track.applyTags(reading.tags);
        }
    }
    // A URL read twice may end as it began.
    std::erase_if(before, [this](const std::pair<TrackIndex, Track> &b) { return b.second == m_tracks[b.first]; });
    if (before.empty()) {
        // Readings that changed nothing still count as a change of the playlist for its save.
        if (found)
            scheduleSave();
        return;
    }
    scheduleSave();
    if (mergeMovesRows(before)) {
        tracksEdited();
        refreshOrder();
        return;
    }

    // The rows stay: only what follows the merged tracks' values is brought up to date.
    bool replan = false;
    const bool knownKept = !m_knownMusicStale;
    const auto known = [](const Track &track) { return track.tagsLoaded && track.bpm && track.key; };
    TrackIndices positions;
    positions.reserve(before.size());
    for (const auto &[position, old] : before) {
        const Track &now = m_tracks[position];
        positions.push_back(position);
        if (old.isUnplayable != now.isUnplayable)
            replan = true;
        if (known(old) != known(now)) {
            replan = true;
            if (knownKept) {
                if (known(now))
                    m_knownMusic.insert(now.url);
                else
                    m_knownMusic.remove(now.url);
            }
        }
    }
    std::sort(positions.begin(), positions.end());
    m_mergedPositions = std::move(positions);
    emit tracksChanged();
    emit orderChanged();
    m_mergedPositions.reset();
    if (replan)
        planAnalysis();
}

} // namespace moravel
