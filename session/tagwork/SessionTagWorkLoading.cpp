// Background tag reading: the tracks of an open carry only what the scan gives until their tags
// are read on workers and merged into the playlist, a batch at a time.
#include "session/tagwork/SessionTagWork.h"

#include "core/base/FreedMemory.h"
#include "core/base/LetGo.h"
#include "core/tags/TagReader.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/list/SessionList.h"

#include <algorithm>
#include <span>
#include <utility>

namespace moravel {

void SessionTagWork::loadTags(std::vector<QUrl> urls)
{
    loadTags(std::make_shared<const std::vector<QUrl>>(std::move(urls)));
}

void SessionTagWork::loadTags(std::shared_ptr<const std::vector<QUrl>> urls)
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
    // What a stopped load read is not merged, as its readings still to come are not. Slices
    // already merged that moved rows still want their rebuild.
    m_unmerged.clear();
    m_unmergedFrom = 0;
    ++m_unmergedDrops;
    if (m_nextSlice.isActive()) {
        m_nextSlice.stop();
        if (std::exchange(m_mergedSlicesMoveRows, false))
            m_list.refreshAfterMerges();
    }
}

void SessionTagWork::applyTags(std::vector<TagReading> batch)
{
    if (m_unmerged.empty() && batch.size() <= mergeSlice) {
        // A merge that moved rows rebuilt the list, and the analysis plan follows the rebuild;
        // tracks merged where they stand bring the analysis up to date themselves.
        const SessionList::TagMerge merged = m_list.mergeTags(batch);
        if (!merged.inPlace.empty())
            m_analysis.tracksMergedInPlace(merged.inPlace);
        return;
    }
    // A reader as fast as the disk hands over a whole folder in a batch or two: merged at once,
    // 50,000 readings would hold the main thread for a tenth of a second.
    const bool waiting = !m_unmerged.empty();
    if (!batch.empty())
        m_unmerged.push_back(std::move(batch));
    if (!waiting)
        mergeNextSlice();
}

void SessionTagWork::mergeNextSlice()
{
    if (m_unmerged.empty())
        return;
    // Out of the queue while it merges, so that nothing told of the merge can drop it under it.
    std::vector<TagReading> current = std::move(m_unmerged.front());
    m_unmerged.pop_front();
    const std::size_t from = std::exchange(m_unmergedFrom, 0);
    const std::size_t count = std::min(mergeSlice, current.size() - from);
    const quint64 drops = m_unmergedDrops;
    const SessionList::TagMerge merged =
        m_list.mergeTags(std::span<const TagReading>(current).subspan(from, count), SessionList::MovedRows::later);
    if (from + count < current.size() && drops == m_unmergedDrops) {
        m_unmerged.push_front(std::move(current));
        m_unmergedFrom = from + count;
    } else {
        // Thousands of readings' texts, freed elsewhere: a few milliseconds of the main thread.
        LetGo::later(std::move(current));
    }
    m_mergedSlicesMoveRows = m_mergedSlicesMoveRows || merged.movesRows;
    if (!merged.inPlace.empty())
        m_analysis.tracksMergedInPlace(merged.inPlace);
    if (!m_unmerged.empty()) {
        m_nextSlice.start();
        return;
    }
    // Regrouping a big list takes longer than a frame: the new order is made off the main
    // thread, the rows staying as they are meanwhile.
    if (std::exchange(m_mergedSlicesMoveRows, false))
        m_list.refreshAfterMerges(SessionList::Rebuild::offMainThread);
}

} // namespace moravel
