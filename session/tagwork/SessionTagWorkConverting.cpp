// Convert runs: two tracks at a time off the main thread, a progress toast that counts whole
// files, each converted file into the playlist as it comes, and one undoable files step.
#include "session/tagwork/SessionTagWork.h"

#include "core/convert/ConvertSettings.h"
#include "core/convert/TrackConverter.h"
#include "session/FileWork.h"
#include "session/ToastCenter.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/history/SessionUndo.h"
#include "session/list/SessionList.h"
#include "session/playback/SessionPlayback.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace moravel {

// One convert run from its start to its toasts; main thread only.
struct SessionTagWork::ConvertRun {
    std::vector<Track> tracks;
    ConvertSettings settings;
    FileActions files;
    QString label;
    QUuid toast;
    // The conversions that succeeded, in the order they came back.
    std::vector<HistoryEntry> results;
    int failed = 0;
    // The first track of the pair under way, and how many of the pair are still out.
    size_t start = 0;
    size_t waiting = 0;
};

// One conversion's end, handed back from the file work.
struct SessionTagWork::ConvertOutcome {
    size_t index = 0;
    // None when it failed, whatever the reason.
    std::optional<ConvertResult> result;
};

void SessionTagWork::convert(const std::vector<QUrl> &urls, const ConvertSettings &settings)
{
    std::vector<Track> tracks;
    std::vector<QUrl> found;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = m_list.track(url)) {
            found.push_back(t->url);
            tracks.push_back(std::move(*t));
        }
    }
    if (tracks.empty())
        return;
    if (!m_fileWork.mayChangeFilesOf(found, QStringLiteral("to convert tracks in it")))
        return;
    settings.save(m_defaults);

    auto run = std::make_shared<ConvertRun>();
    run->tracks = std::move(tracks);
    run->settings = settings;
    run->files = m_fileWork.files();
    run->label = settings.summary();
    const size_t total = run->tracks.size();
    const QString title = total == 1
        ? QStringLiteral("Converting to ") + run->label
        : QStringLiteral("Converting 0 of ") + QString::number(total) + QStringLiteral(" to ") + run->label;
    run->toast = m_toasts.show(title, std::nullopt, 0.0);
    m_fileWork.started();
    startConvertPair(run);
}

// Both tracks of a pair convert at once; the next pair starts when both have come back.
void SessionTagWork::startConvertPair(const std::shared_ptr<ConvertRun> &run)
{
    const size_t end = std::min(run->start + convertsInFlight, run->tracks.size());
    run->waiting = end - run->start;
    for (size_t index = run->start; index < end; ++index) {
        // The work holds copies only. Its progress is not shown: the toast counts whole files.
        m_fileWork.run([this, run, index, source = run->tracks[index].url, settings = run->settings, files = run->files,
                        ending = m_fileWork.ending()] {
            ConvertOutcome outcome;
            outcome.index = index;
            try {
                outcome.result = TrackConverter::convert(source, settings, files, {}, ending);
            } catch (...) {
                // The converter leaves the folder as it was; only the count is told.
            }
            QMetaObject::invokeMethod(
                this, [this, run, outcome = std::move(outcome)] { convertEnded(run, outcome); }, Qt::QueuedConnection);
        });
    }
}

void SessionTagWork::convertEnded(const std::shared_ptr<ConvertRun> &run, ConvertOutcome outcome)
{
    --run->waiting;
    const Track &track = run->tracks[outcome.index];
    if (outcome.result) {
        run->results.push_back({outcome.result->fileAction(), track, run->label, std::nullopt});
        // The playlist shows the converted file at once.
        applyConvertResult(*outcome.result, track, run->settings.deleteOriginal);
    } else {
        ++run->failed;
    }

    const size_t total = run->tracks.size();
    const size_t done = size_t(run->failed) + run->results.size();
    ToastChange change;
    if (total == 1)
        change.title = (outcome.result ? QStringLiteral("Converted to ") : QStringLiteral("Converting to ")) + run->label;
    else
        change.title = QStringLiteral("Converting ") + QString::number(done) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" to ") + run->label;
    change.progress = double(done) / double(total);
    m_toasts.update(run->toast, change);

    if (run->waiting > 0)
        return;
    run->start += convertsInFlight;
    if (run->start < total)
        startConvertPair(run);
    else
        finishConvert(*run);
}

void SessionTagWork::finishConvert(const ConvertRun &run)
{
    m_fileWork.ended();
    const size_t converted = run.results.size();
    if (converted > 0) {
        // On the stack before the toast finishes, so that its Undo belongs to this step.
        m_undo.history().record(UndoStep::files(run.results));
        const bool listed = std::any_of(m_toasts.toasts().begin(), m_toasts.toasts().end(),
                                        [&](const Toast &toast) { return toast.id == run.toast; });
        if (listed) {
            ToastChange change;
            if (converted == 1) {
                change.title = QStringLiteral("Converted to ") + run.label;
                change.detail = run.results.front().action.outputFileName();
            } else {
                change.title = QStringLiteral("Converted ") + QString::number(converted) + QStringLiteral(" to ") + run.label;
                change.detail = std::optional<QString>();
            }
            change.progress = std::nullopt;
            change.canUndo = true;
            m_toasts.update(run.toast, change);
        }
    } else {
        m_toasts.dismiss(run.toast);
    }
    if (run.failed > 0) {
        QString title = QStringLiteral("Couldn’t convert");
        if (converted > 0)
            title += run.failed == 1 ? QStringLiteral(" one track") : u' ' + QString::number(run.failed) + QStringLiteral(" tracks");
        m_toasts.show(title, std::nullopt, std::nullopt, false, true);
    }
}

// ---- convert results

void SessionTagWork::applyConvertResult(const ConvertResult &result, const Track &source, bool originalGone)
{
    if (originalGone) {
        m_list.replaceURLs({{result.source, result.output}});
        return;
    }
    if (m_list.indexes(result.output))
        return;
    Track output = source;
    output.url = result.output;
    output.tagsLoaded = false;
    int highest = -1;
    for (const Track &t : m_list.tracks())
        highest = std::max(highest, t.folderIndex);
    output.folderIndex = highest + 1;

    std::vector<Track> tracks = m_list.tracks();
    const auto at = std::find_if(tracks.begin(), tracks.end(), [&](const Track &t) { return t.url == result.source; });
    tracks.insert(at == tracks.end() ? tracks.end() : at + 1, std::move(output));
    m_list.setTracks(std::move(tracks));
    m_list.rebuildIndex();
    m_analysis.analyseArrivals({result.output});
    m_playback.appendShuffled({result.output});
    m_list.refreshOrder();
    loadTags({result.output});
}

} // namespace moravel
