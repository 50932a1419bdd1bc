// Files that change their URL while their tracks stay: the sweep that points the session at
// the new URLs, the rename from tags, and the undo and redo of renamed steps. The renames run
// off the main thread, one file after another.
#include "session/PlayerSession.h"

#include "core/tags/RenamePattern.h"

#include <QMetaObject>

#include <utility>

namespace moravel {

// What a run of renames did, handed back from the file work.
struct PlayerSession::RenameResult {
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

// ---- URL replacement

void PlayerSession::replaceURLs(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    if (pairs.empty())
        return;
    QHash<QUrl, QUrl> map;
    map.reserve(qsizetype(pairs.size()));
    for (const auto &[from, to] : pairs)
        map.insert(from, to); // a later pair wins
    const auto mapped = [&](const QUrl &url) { return map.value(url, url); };

    // Only the URL changes: each track keeps its place and everything known about it.
    std::vector<Track> tracks = std::exchange(m_tracks, {});
    for (Track &t : tracks) {
        if (const auto found = map.constFind(t.url); found != map.cend())
            t.url = *found;
    }
    setTracks(std::move(tracks));
    rebuildIndex();

    QSet<QUrl> selected;
    selected.reserve(m_selectedIDs.size());
    for (const QUrl &url : std::as_const(m_selectedIDs))
        selected.insert(mapped(url));
    setSelectedIDs(std::move(selected));
    if (m_selectedID)
        setSelectedID(mapped(*m_selectedID));
    // The player goes on with the file it has open.
    if (m_playingID)
        setPlayingID(mapped(*m_playingID));
    for (QUrl &url : m_shuffledIDs)
        url = mapped(url);
    // Ready under the new URL as well; the old one stays.
    QSet<QUrl> ready = m_readyURLs;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (m_readyURLs.contains(it.key()))
            ready.insert(it.value());
    }
    setReadyURLs(std::move(ready));
    carryAnalysisResults(pairs);
    refreshOrder();
    scheduleSave();
    emit urlsReplaced(pairs);
}

// ---- rename from tags

void PlayerSession::renameFromTags(const std::vector<QUrl> &urls, const RenamePattern &pattern,
                                   const QHash<QUrl, EditableTags> &tags)
{
    std::vector<Track> targets;
    for (const QUrl &url : urls) {
        if (std::optional<Track> t = track(url))
            targets.push_back(std::move(*t));
    }
    std::vector<QUrl> targetURLs;
    targetURLs.reserve(targets.size());
    for (const Track &t : targets)
        targetURLs.push_back(t.url);
    if (!mayChangeFilesOf(targetURLs, QStringLiteral("to rename tracks in it")))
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
    ++m_pendingFileWork;
    runFileWork([this, files = m_files, renames = std::move(renames), kept] {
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
        result.heardCarries = heardCarries(result.actions);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesEnded(result); }, Qt::QueuedConnection);
    });
}

void PlayerSession::renamesEnded(const RenameResult &result)
{
    --m_pendingFileWork;
    carryHeardMarks(result.heardCarries);
    replaceURLs(renamePairs(result.actions, false));
    const int renamed = int(result.actions.size());
    if (renamed > 0) {
        // On the stack before the toast, so that the toast's Undo belongs to it.
        m_history.record(UndoStep::renamed(result.actions));
        if (renamed == 1) {
            m_toasts->show(QStringLiteral("Renamed"), renameDetail(result.actions, false), std::nullopt, true);
        } else {
            const std::optional<QString> detail = result.kept > 0
                ? std::optional<QString>(QString::number(result.kept) + QStringLiteral(" kept their names"))
                : std::nullopt;
            m_toasts->show(QStringLiteral("Renamed ") + QString::number(renamed) + QStringLiteral(" tracks"), detail,
                           std::nullopt, true);
        }
    } else if (result.failed == 0) {
        m_toasts->show(QStringLiteral("Nothing to rename"), QStringLiteral("The names already match the tags, or a tag is missing"));
    }
    if (result.failed > 0) {
        m_toasts->show(QStringLiteral("Couldn’t rename ") + countOf(result.failed, QStringLiteral("one file"), QStringLiteral("files")),
                       std::nullopt, std::nullopt, false, true);
    }
}

// ---- undo and redo of renamed steps

void PlayerSession::undoRenames(std::vector<FileAction> actions, FileActions files)
{
    ++m_pendingFileWork;
    runFileWork([this, files = std::move(files), actions = std::move(actions)] {
        // Last first; each taken back where the file is now, so that the step keeps its order.
        RenameResult result;
        for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
            try {
                result.actions.insert(result.actions.begin(), files.undo(*action));
            } catch (const std::exception &) {
                ++result.failed; // gone from where the step left it
            }
        }
        result.heardCarries = heardCarries(asWent(renamePairs(result.actions, true)));
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesTakenBack(result); }, Qt::QueuedConnection);
    });
}

void PlayerSession::renamesTakenBack(const RenameResult &result)
{
    --m_pendingFileWork;
    carryHeardMarks(result.heardCarries);
    replaceURLs(renamePairs(result.actions, true));
    const int undone = int(result.actions.size());
    if (undone > 0)
        m_history.pushRedo(UndoStep::renamed(result.actions));
    m_toasts->show(undone == 1 ? QStringLiteral("Renamed back")
                               : QStringLiteral("Renamed ") + QString::number(undone) + QStringLiteral(" tracks back"),
                   renameDetail(result.actions, true));
    if (result.failed > 0) {
        m_toasts->show(QStringLiteral("Couldn’t rename ")
                           + countOf(result.failed, QStringLiteral("one file"), QStringLiteral("files")) + QStringLiteral(" back"),
                       QStringLiteral("It isn’t where Moravel left it any more"), std::nullopt, false, true);
    }
}

void PlayerSession::redoRenames(std::vector<FileAction> actions, FileActions files)
{
    ++m_pendingFileWork;
    runFileWork([this, files = std::move(files), actions = std::move(actions)] {
        RenameResult result;
        for (const FileAction &action : actions) {
            try {
                result.actions.push_back(files.redo(action));
            } catch (const std::exception &) {
                ++result.failed;
            }
        }
        result.heardCarries = heardCarries(result.actions);
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { renamesDoneAgain(result); }, Qt::QueuedConnection);
    });
}

void PlayerSession::renamesDoneAgain(const RenameResult &result)
{
    --m_pendingFileWork;
    carryHeardMarks(result.heardCarries);
    replaceURLs(renamePairs(result.actions, false));
    const int redone = int(result.actions.size());
    if (redone == 0) {
        m_toasts->show(QStringLiteral("Couldn’t redo"), std::nullopt, std::nullopt, false, true);
        return;
    }
    // On the stack before the toast, so that the toast's Undo belongs to it.
    m_history.pushUndo(UndoStep::renamed(result.actions));
    if (redone == 1)
        m_toasts->show(QStringLiteral("Renamed"), renameDetail(result.actions, false), std::nullopt, true);
    else
        m_toasts->show(QStringLiteral("Renamed ") + QString::number(redone) + QStringLiteral(" tracks"), std::nullopt,
                       std::nullopt, true);
}

} // namespace moravel
