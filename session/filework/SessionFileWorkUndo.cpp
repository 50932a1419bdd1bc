// The undo and redo of the steps of file work: removals and reorders are taken back on the
// spot, files steps file by file off the main thread.
#include "session/filework/SessionFileWork.h"

#include "core/base/FileName.h"
#include "core/convert/TrackConverter.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/Playlist.h"
#include "platform/FileStatus.h"
#include "session/FileWork.h"
#include "session/ToastCenter.h"
#include "session/history/SessionUndo.h"
#include "session/history/StepPhrases.h"
#include "session/list/SessionList.h"
#include "session/tagwork/SessionTagWork.h"

#include <QMetaObject>

#include <algorithm>

namespace moravel {

// One undo or redo of a files step from its start to its toasts; main thread only.
struct SessionFileWork::FilesRun {
    bool undoes = true;
    std::vector<HistoryEntry> entries;
    FileActions files;
    // Entries handled so far.
    size_t done = 0;
    // The step that results: built front first on undo, so that it keeps the step's order.
    std::vector<HistoryEntry> result;
    // Tracks that come back at the end, with the URLs they come back under.
    std::vector<std::pair<Track, QUrl>> putBack;
    int failed = 0;

    // The entry the run is at: undo walks from the last to the first, redo the other way.
    const HistoryEntry &current() const { return undoes ? entries[entries.size() - 1 - done] : entries[done]; }
};

// What the file action of one entry came to, handed back from the file work.
struct SessionFileWork::FileStepResult {
    // The action in its new state; none when it failed.
    std::optional<FileAction> action;
    // A failed redo: the file is still where the undo had left it.
    bool stillInPlace = false;
};

namespace {

QString tracksBack(size_t count)
{
    return QString::number(count) + QStringLiteral(" tracks back in the playlist");
}

// The URLs that leave the playlist when an entry is done again: where its file (or each track
// of its album folder) is now, unless the action leaves the file where it is.
void addLeaving(const HistoryEntry &entry, std::vector<QUrl> &urls)
{
    const FileAction &action = entry.action;
    if (action.as<FileAction::Copied>())
        return;
    if (const auto *converted = action.as<FileAction::Converted>(); converted && !converted->deletesOriginal)
        return;
    const QUrl &now = action.startLocation();
    if (!entry.album) {
        urls.push_back(now);
        return;
    }
    for (const Track &t : entry.album->tracks)
        urls.push_back(AlbumFolder::rebase(t.url, entry.album->root, now));
}

} // namespace

// ---- removed, reordered and files steps

void SessionFileWork::undoStep(UndoStep step)
{
    switch (step.kind()) {
    case UndoStep::Kind::removed: {
        const std::vector<Track> &tracks = step.as<UndoStep::Removed>()->tracks;
        std::vector<std::pair<Track, QUrl>> items;
        items.reserve(tracks.size());
        for (const Track &t : tracks)
            items.emplace_back(t, t.url);
        insertBack(items);
        // Counted as the step holds them, also those that were back already.
        const size_t count = tracks.size();
        const QString name = count == 1 ? tracks.front().fileStem() : QString();
        m_undo.history().pushRedo(std::move(step));
        if (count == 1)
            m_toasts.show(QStringLiteral("Back in the playlist"), name);
        else
            m_toasts.show(tracksBack(count));
        return;
    }
    case UndoStep::Kind::reordered: {
        m_list.setTracks(Playlist::applyOrder(m_list.tracks(), step.as<UndoStep::Reordered>()->before));
        m_list.rebuildIndex();
        m_list.refreshOrder();
        m_undo.history().pushRedo(std::move(step));
        m_toasts.show(QStringLiteral("Order back as it was"));
        return;
    }
    case UndoStep::Kind::files:
        undoFiles(std::move(std::get<UndoStep::Files>(step.value).entries), m_fileWork.files());
        return;
    case UndoStep::Kind::tags:
    case UndoStep::Kind::renamed:
        return; // the tag work's
    }
}

void SessionFileWork::redoStep(UndoStep step)
{
    switch (step.kind()) {
    case UndoStep::Kind::removed: {
        const std::vector<Track> &tracks = step.as<UndoStep::Removed>()->tracks;
        std::vector<QUrl> urls;
        urls.reserve(tracks.size());
        for (const Track &t : tracks)
            urls.push_back(t.url);
        advanceAfterRemoval(urls, true);
        const size_t count = tracks.size();
        // On the stack before the toast, so that the toast's Undo belongs to it.
        m_undo.history().pushUndo(std::move(step));
        if (count == 1)
            m_toasts.show(QStringLiteral("Removed from the playlist"), std::nullopt, std::nullopt, true);
        else
            m_toasts.show(QStringLiteral("Removed ") + QString::number(count) + QStringLiteral(" tracks from the playlist"),
                          std::nullopt, std::nullopt, true);
        return;
    }
    case UndoStep::Kind::reordered: {
        m_list.setTracks(Playlist::applyOrder(m_list.tracks(), step.as<UndoStep::Reordered>()->after));
        m_list.rebuildIndex();
        m_list.refreshOrder();
        m_undo.history().pushUndo(std::move(step));
        m_toasts.show(QStringLiteral("Moved again"), std::nullopt, std::nullopt, true);
        return;
    }
    case UndoStep::Kind::files: {
        std::vector<HistoryEntry> entries = std::move(std::get<UndoStep::Files>(step.value).entries);
        // The tracks leave, and playback moves on, before any file is touched.
        std::vector<QUrl> leaving;
        for (const HistoryEntry &entry : entries)
            addLeaving(entry, leaving);
        // Nothing leaves when only copies are made again: the selection stays as it is.
        if (!leaving.empty())
            advanceAfterRemoval(leaving, true);
        redoFiles(std::move(entries), m_fileWork.files());
        return;
    }
    case UndoStep::Kind::tags:
    case UndoStep::Kind::renamed:
        return; // the tag work's
    }
}

// ---- titles

QString SessionFileWork::undoTitle(const std::vector<HistoryEntry> &entries)
{
    if (entries.empty())
        return QStringLiteral("Nothing undone");
    const HistoryEntry &first = entries.front();
    const QString count = StepPhrases::stepCount(entries);
    const size_t n = entries.size();
    switch (first.action.kind()) {
    case FileAction::Kind::trashed:
        return QStringLiteral("Put back") + count + QStringLiteral(" from Trash");
    case FileAction::Kind::moved:
        return QStringLiteral("Moved") + count + QStringLiteral(" back from ") + first.placeName;
    case FileAction::Kind::copied:
        if (n == 1)
            return QStringLiteral("Removed the copy from ") + first.placeName;
        return QStringLiteral("Removed ") + QString::number(n) + QStringLiteral(" copies from ") + first.placeName;
    case FileAction::Kind::renamed:
        return QStringLiteral("Renamed back");
    case FileAction::Kind::converted:
        if (first.action.as<FileAction::Converted>()->deletesOriginal)
            return QStringLiteral("Restored") + count + QStringLiteral(" and removed the convert");
        if (n == 1)
            return QStringLiteral("Removed the convert");
        return QStringLiteral("Removed ") + QString::number(n) + QStringLiteral(" converts");
    }
    return {};
}

QString SessionFileWork::redoTitle(const std::vector<HistoryEntry> &entries)
{
    if (entries.empty())
        return QStringLiteral("Couldn’t redo");
    const HistoryEntry &first = entries.front();
    const QString count = StepPhrases::stepCount(entries);
    switch (first.action.kind()) {
    case FileAction::Kind::trashed:
        return QStringLiteral("Moved") + count + QStringLiteral(" to Trash");
    case FileAction::Kind::moved:
        return QStringLiteral("Moved") + count + QStringLiteral(" to ") + first.placeName;
    case FileAction::Kind::copied:
        return QStringLiteral("Copied") + count + QStringLiteral(" to ") + first.placeName;
    case FileAction::Kind::renamed:
        return QStringLiteral("Renamed") + count;
    case FileAction::Kind::converted:
        return QStringLiteral("Converted") + count;
    }
    return {};
}

// ---- files steps

void SessionFileWork::undoFiles(std::vector<HistoryEntry> entries, FileActions files)
{
    startFilesRun(std::move(entries), std::move(files), true);
}

void SessionFileWork::redoFiles(std::vector<HistoryEntry> entries, FileActions files)
{
    startFilesRun(std::move(entries), std::move(files), false);
}

void SessionFileWork::startFilesRun(std::vector<HistoryEntry> entries, FileActions files, bool undoes)
{
    auto run = std::make_shared<FilesRun>();
    run->undoes = undoes;
    run->entries = std::move(entries);
    run->files = std::move(files);
    m_fileWork.started();
    if (run->entries.empty()) {
        finishFilesRun(*run);
        return;
    }
    runNextFileStep(run);
}

// The entry's file action off the main thread; the work holds copies only, and the next entry
// starts when this one has come back, so that the main thread serves the user in between.
void SessionFileWork::runNextFileStep(const std::shared_ptr<FilesRun> &run)
{
    m_fileWork.run([this, run, files = run->files, action = run->current().action, undoes = run->undoes] {
        FileStepResult result;
        try {
            result.action = undoes ? files.undo(action) : files.redo(action);
        } catch (...) {
            // Whatever the reason, the entry is dropped; a redo looks whether the file stayed.
            if (!undoes)
                result.stillInPlace = FileStatus::of(FileName::pathOf(action.startLocation()), false).has_value();
        }
        QMetaObject::invokeMethod(
            this, [this, run, result = std::move(result)] { fileStepEnded(run, result); }, Qt::QueuedConnection);
    });
}

void SessionFileWork::fileStepEnded(const std::shared_ptr<FilesRun> &run, const FileStepResult &result)
{
    const HistoryEntry &entry = run->current();
    const auto append = [](std::vector<std::pair<Track, QUrl>> &to, std::vector<std::pair<Track, QUrl>> items) {
        to.insert(to.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    };

    if (run->undoes) {
        if (!result.action) {
            ++run->failed;
        } else {
            const FileAction &now = *result.action;
            run->result.insert(run->result.begin(), HistoryEntry{now, entry.track, entry.placeName, entry.album});
            switch (entry.action.kind()) {
            case FileAction::Kind::trashed:
                if (const auto *trashed = now.as<FileAction::Trashed>())
                    append(run->putBack, restoreItems(entry, trashed->original));
                break;
            case FileAction::Kind::moved:
                if (const auto *moved = now.as<FileAction::Moved>())
                    append(run->putBack, restoreItems(entry, moved->from));
                break;
            case FileAction::Kind::copied:
            case FileAction::Kind::renamed:
                break; // the copy was never in the playlist; a rename's track stays
            case FileAction::Kind::converted: {
                const auto *was = entry.action.as<FileAction::Converted>();
                if (was->deletesOriginal) {
                    // The track points at the original again.
                    if (const auto *converted = now.as<FileAction::Converted>())
                        m_list.replaceURLs({{was->output, converted->source}});
                    else
                        run->putBack.emplace_back(entry.track, was->source);
                } else {
                    advanceAfterRemoval({was->output}, true);
                }
                break;
            }
            }
        }
    } else {
        if (!result.action) {
            if (result.stillInPlace)
                append(run->putBack, restoreItems(entry, entry.action.startLocation()));
        } else {
            const FileAction &now = *result.action;
            run->result.push_back(HistoryEntry{now, entry.track, entry.placeName, entry.album});
            if (const auto *converted = now.as<FileAction::Converted>()) {
                if (converted->deletesOriginal) {
                    // The output takes the place of the original that left before the run.
                    Track output = entry.track;
                    output.url = converted->output;
                    insertBack({{output, converted->output}});
                } else {
                    m_tagWork.applyConvertResult(ConvertResult(converted->source, converted->output, std::nullopt, false),
                                                 entry.track, false);
                }
            }
        }
    }

    if (++run->done < run->entries.size()) {
        runNextFileStep(run);
        return;
    }
    finishFilesRun(*run);
}

void SessionFileWork::finishFilesRun(const FilesRun &run)
{
    // The tracks come back in one batch, where their files are now.
    insertBack(run.putBack);
    if (run.undoes) {
        if (!run.result.empty())
            m_undo.history().pushRedo(UndoStep::files(run.result));
        m_toasts.show(undoTitle(run.result), run.result.empty() ? std::nullopt : StepPhrases::stepDetail(run.result));
        if (run.failed > 0) {
            const QString what = run.failed == 1 ? QStringLiteral("one file")
                                                 : QString::number(run.failed) + QStringLiteral(" files");
            m_toasts.show(QStringLiteral("Couldn’t undo ") + what, QStringLiteral("It isn’t where Moravel put it any more"),
                          std::nullopt, false, true);
        }
    } else if (!run.result.empty()) {
        // On the stack before the toast, so that the toast's Undo belongs to it.
        m_undo.history().pushUndo(UndoStep::files(run.result));
        m_toasts.show(redoTitle(run.result), StepPhrases::stepDetail(run.result), std::nullopt, true);
    } else {
        m_toasts.show(QStringLiteral("Couldn’t redo"), std::nullopt, std::nullopt, false, true);
    }
    m_fileWork.ended();
}

} // namespace moravel
