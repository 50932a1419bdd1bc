// Renames from tags and the undo and redo of renamed steps. The renames run off the main
// thread, one file after another; the tracks follow their files through the list's URL sweep.
#include "session/tagwork/SessionTagWork.h"

#include "core/tags/RenamePattern.h"
#include "session/FileWork.h"
#include "session/ToastCenter.h"
#include "session/history/SessionUndo.h"
#include "session/history/StepPhrases.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"

#include <QMetaObject>

#include <utility>

namespace moravel {

// What a run of renames did, handed back from the file work.
struct SessionTagWork::RenameResult {
    // The renames done (or taken back), in the step's order.
    std::vector<FileAction> actions;
    std::vector<std::pair<QString, QString>> heardCarries;
    // Names that were right already (or could not be made), and renames that failed.
    int kept = 0;
    int failed = 0;
};

namespace {

QString countOf(int count, const QString &one, const QString &many)
{
    return count == 1 ? one : QString::number(count) + u' ' + many;
}

// The old and new URL of each rename, in the direction the files went.
std::vector<std::pair<QUrl, QUrl>> renamePairs(const std::vector<FileAction> &actions, bool backwards)
{
    std::vector<std::pair<QUrl, QUrl>> pairs;
    for (const FileAction &action : actions) {
        if (const auto *renamed = action.as<FileAction::Renamed>())
            pairs.push_back(backwards ? std::pair(renamed->to, renamed->from) : std::pair(renamed->from, renamed->to));
    }
    return pairs;
}

// The renames as the files went, for the heard marks that follow them.
std::vector<FileAction> asWent(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    std::vector<FileAction> actions;
    actions.reserve(pairs.size());
    for (const auto &[from, to] : pairs)
        actions.push_back(FileAction::renamed(from, to));
    return actions;
}

} // namespace

// ---- rename from tags

void SessionTagWork::renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern,
                                    const QHash<QUrl, EditableTags> &tags)
{
    std::vector<Track> targets;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = m_list.track(url))
            targets.push_back(std::move(*t));
    }
    std::vector<QUrl> targetURLs;
    targetURLs.reserve(targets.size());
    for (const Track &t : targets)
        targetURLs.push_back(t.url);
    if (!m_fileWork.mayChangeFilesOf(targetURLs, QStringLiteral("to rename tracks in it")))
        return;

    // The new names are made here, from the tags the sheet loaded; the files change off the
    // main thread.
    std::vector<std::pair<QUrl, QString>> renames;
    int kept = 0;
    for (const Track &t : targets) {
        const auto loaded = tags.constFind(t.url);
        if (loaded == tags.cend()) {
            ++kept;
            continue;
        }
        // The same name the sheet's preview shows.
        const std::optional<QString> name = pattern.newFileName(t.url, *loaded);
        if (!name) {
            ++kept;
            continue;
        }
        renames.emplace_back(t.url, *name);
    }
    m_fileWork.started();
    m_fileWork.run([this, files = m_fileWork.files(), renames = std::move(renames), kept] {
        RenameResult result;
        result.kept = kept;
        for (const auto &[url, name] : renames) {
            try {
                if (std::optional<FileAction> action = files.rename(url, name))
                    result.actions.push_back(std::move(*action));
                else
                    ++result.kept; // named so already
            } catch (const std::exception &) {
                ++result.failed;
            }
        }
        result.heardCarries = HeardMarks::heardCarries(result.actions);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesEnded(result); }, Qt::QueuedConnection);
    });
}

void SessionTagWork::renamesEnded(const RenameResult &result)
{
    m_fileWork.ended();
    m_heard.carryHeardMarks(result.heardCarries);
    m_list.replaceURLs(renamePairs(result.actions, false));
    const int renamed = int(result.actions.size());
    if (renamed > 0) {
        // On the stack before the toast, so that the toast's Undo belongs to it.
        m_undo.history().record(UndoStep::renamed(result.actions));
        if (renamed == 1) {
            m_toasts.show(QStringLiteral("Renamed"), StepPhrases::renameDetail(result.actions, false), std::nullopt, true);
        } else {
            const std::optional<QString> detail = result.kept > 0
                ? std::optional<QString>(QString::number(result.kept) + QStringLiteral(" kept their names"))
                : std::nullopt;
            m_toasts.show(QStringLiteral("Renamed ") + QString::number(renamed) + QStringLiteral(" tracks"), detail,
                          std::nullopt, true);
        }
    } else if (result.failed == 0) {
        m_toasts.show(QStringLiteral("Nothing to rename"), QStringLiteral("The names already match the tags, or a tag is missing"));
    }
    if (result.failed > 0) {
        m_toasts.show(QStringLiteral("Couldn’t rename ") + countOf(result.failed, QStringLiteral("one file"), QStringLiteral("files")),
                      std::nullopt, std::nullopt, false, true);
    }
}

// ---- undo and redo of renamed steps

void SessionTagWork::undoRenames(std::vector<FileAction> actions, FileActions files)
{
    m_fileWork.started();
    m_fileWork.run([this, files = std::move(files), actions = std::move(actions)] {
        // Last first; each taken back where the file is now, so that the step keeps its order.
        RenameResult result;
        for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
            try {
                result.actions.insert(result.actions.begin(), files.undo(*action));
            } catch (const std::exception &) {
                ++result.failed; // gone from where the step left it
            }
        }
        result.heardCarries = HeardMarks::heardCarries(asWent(renamePairs(result.actions, true)));
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesTakenBack(result); }, Qt::QueuedConnection);
    });
}

void SessionTagWork::renamesTakenBack(const RenameResult &result)
{
    m_fileWork.ended();
    m_heard.carryHeardMarks(result.heardCarries);
    m_list.replaceURLs(renamePairs(result.actions, true));
    const int undone = int(result.actions.size());
    if (undone > 0)
        m_undo.history().pushRedo(UndoStep::renamed(result.actions));
    m_toasts.show(undone == 1 ? QStringLiteral("Renamed back")
                              : QStringLiteral("Renamed ") + QString::number(undone) + QStringLiteral(" tracks back"),
                  StepPhrases::renameDetail(result.actions, true));
    if (result.failed > 0) {
        m_toasts.show(QStringLiteral("Couldn’t rename ")
                          + countOf(result.failed, QStringLiteral("one file"), QStringLiteral("files")) + QStringLiteral(" back"),
                      QStringLiteral("It isn’t where Moravel left it any more"), std::nullopt, false, true);
    }
}

void SessionTagWork::redoRenames(std::vector<FileAction> actions, FileActions files)
{
    m_fileWork.started();
    m_fileWork.run([this, files = std::move(files), actions = std::move(actions)] {
        RenameResult result;
        for (const FileAction &action : actions) {
            try {
                result.actions.push_back(files.redo(action));
            } catch (const std::exception &) {
                ++result.failed;
            }
        }
        result.heardCarries = HeardMarks::heardCarries(result.actions);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesDoneAgain(result); }, Qt::QueuedConnection);
    });
}

void SessionTagWork::renamesDoneAgain(const RenameResult &result)
{
    m_fileWork.ended();
    m_heard.carryHeardMarks(result.heardCarries);
    m_list.replaceURLs(renamePairs(result.actions, false));
    const int redone = int(result.actions.size());
    if (redone == 0) {
        m_toasts.show(QStringLiteral("Couldn’t redo"), std::nullopt, std::nullopt, false, true);
        return;
    }
    // On the stack before the toast, so that the toast's Undo belongs to it.
    m_undo.history().pushUndo(UndoStep::renamed(result.actions));
    if (redone == 1)
        m_toasts.show(QStringLiteral("Renamed"), StepPhrases::renameDetail(result.actions, false), std::nullopt, true);
    else
        m_toasts.show(QStringLiteral("Renamed ") + QString::number(redone) + QStringLiteral(" tracks"), std::nullopt,
                      std::nullopt, true);
}

} // namespace moravel
