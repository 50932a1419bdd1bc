// Key and BPM: measuring chosen tracks a few at a time off the main thread, and writing the
// chosen texts into their files as one undoable step.
#include "session/tagwork/SessionTagWork.h"

#include "core/analysis/WaveformCache.h"
#include "core/analysis/WaveformQueue.h"
#include "core/base/FileName.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/history/SessionUndo.h"
#include "session/list/SessionList.h"

#include <QMetaObject>

#include <algorithm>
#include <optional>
#include <utility>

namespace moravel {

// One call of `analyzeKeyAndBPM`; main thread only.
struct SessionTagWork::MeasureRun {
    std::vector<QUrl> urls;
    // The next URL to start, and the measurements under way.
    size_t next = 0;
    int running = 0;
    std::stop_token cancel;
    // Asks the measurements under way to stop, once `cancel` was seen.
    std::stop_source stop;
    // Passes a stop of `cancel` on to the measurements under way at once, so that a closed
    // sheet leaves no decoding running to the end of a long file.
    std::optional<std::stop_callback<std::function<void()>>> onCancel;
    std::function<void()> done;
};

void SessionTagWork::analyzeKeyAndBPM(std::vector<QUrl> urls, std::stop_token cancel, std::function<void()> done)
{
    auto run = std::make_shared<MeasureRun>();
    run->urls = std::move(urls);
    run->cancel = std::move(cancel);
    run->done = std::move(done);
    run->onCancel.emplace(run->cancel, std::function<void()>([stop = run->stop]() mutable { stop.request_stop(); }));
    if (run->urls.empty()) {
        m_list.refreshOrder();
        if (run->done)
            run->done();
        return;
    }
    for (int i = 0; i < measuresInFlight && run->next < run->urls.size(); ++i)
        startMeasure(run);
}

void SessionTagWork::startMeasure(const std::shared_ptr<MeasureRun> &run)
{
    const QUrl url = run->urls[run->next++];
    ++run->running;
    // The work holds the cache it shares and the run's stop; the session's end stops it too.
    m_measures.start([this, run, url, cache = m_analysis.sharedCache(), stopped = run->stop.get_token()](std::stop_token ending) {
        std::stop_source stop;
        const std::stop_callback byRun(stopped, [&stop] { stop.request_stop(); });
        const std::stop_callback bySession(ending, [&stop] { stop.request_stop(); });
        std::optional<MusicFacts> facts;
        if (!stop.stop_requested())
            facts = WaveformQueue::analyzeAndStore(url, cache.get(), stop.get_token());
        QMetaObject::invokeMethod(
            this, [this, run, url, facts = std::move(facts)] { measureEnded(run, url, facts); }, Qt::QueuedConnection);
    });
}

void SessionTagWork::measureEnded(const std::shared_ptr<MeasureRun> &run, const QUrl &url,
                                  const std::optional<MusicFacts> &facts)
{
    --run->running;
    if (facts) {
        // A track that left the playlist meanwhile is passed over; the cache keeps the result.
        if (const std::optional<TrackIndex> position = m_list.playlistPosition(url);
            position && m_list.tracks()[*position].measured != facts) {
            m_list.editTracks([&](std::vector<Track> &tracks) { tracks[*position].measured = facts; });
        }
    } else if (!run->stop.stop_requested()) {
        // A measurement that was stopped did not fail.
        QSet<QUrl> failed = m_failedMeasures;
        failed.insert(url);
        setFailedMeasures(std::move(failed));
    }
    if (run->cancel.stop_requested())
        run->stop.request_stop();
    if (!run->stop.stop_requested() && run->next < run->urls.size())
        startMeasure(run);
    if (run->running > 0 || (!run->stop.stop_requested() && run->next < run->urls.size()))
        return;
    // Sorting and columns show the measured values: one rebuild for the whole run.
    m_list.refreshOrder();
    if (run->done)
        run->done();
}

void SessionTagWork::writeKeyAndBPM(std::vector<TagJob> changes, std::function<void()> done)
{
    if (changes.empty()) {
        if (done)
            done();
        return;
    }
    writeTags(std::move(changes), [this, done = std::move(done)](const TagWrites &writes) {
        // The step in the code-point order of the paths, which UTF-8 bytes compare in (UTF-16
        // code units would not, past the first 65,536 code points).
        std::vector<std::pair<QByteArray, TagEntry>> sorted;
        sorted.reserve(writes.written.size());
        for (const TagEntry &entry : writes.written)
            sorted.emplace_back(FileName::pathOf(entry.url).toUtf8(), entry);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<TagEntry> entries;
        std::vector<QUrl> written;
        for (auto &[path, entry] : sorted) {
            written.push_back(entry.url);
            entries.push_back(std::move(entry));
        }
        if (!entries.empty())
            m_undo.history().record(UndoStep::tags(entries));
        const size_t count = entries.size();
        const QString title = count == 1 ? QStringLiteral("Saved the key and BPM")
                                         : QStringLiteral("Saved the key and BPM in ") + QString::number(count) + QStringLiteral(" tracks");
        reportTagWrites(written, int(writes.failed.size()), title, !entries.empty());
        if (done)
            done();
    });
}

} // namespace moravel
