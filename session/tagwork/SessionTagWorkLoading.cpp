// Background tag reading: the tracks of an open carry only what the scan gives until their tags
// are read on workers and merged into the playlist, a batch at a time.
#include "session/tagwork/SessionTagWork.h"

#include "core/base/FreedMemory.h"
#include "core/tags/TagReader.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/list/SessionList.h"

#include <utility>

namespace moravel {

void SessionTagWork::loadTags(std::vector<QUrl> urls)
{
    if (!m_tagReads)
        m_tagReads = std::make_unique<ReadPool>(TagLoading::readsInFlight, "tag reader");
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
            // The readers' allocator pools keep what the reads freed.
            .ended = [] { FreedMemory::giveBack(); },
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
    // A merge that moved rows rebuilt the list, and the analysis plan follows the rebuild; tracks
    // merged where they stand bring the analysis up to date themselves.
    const std::vector<std::pair<TrackIndex, Track>> merged = m_list.mergeTags(batch);
    if (!merged.empty())
        m_analysis.tracksMergedInPlace(merged);
}

} // namespace moravel
