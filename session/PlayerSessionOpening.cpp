// Opening folders and files: folder access, the scan in the background, replacing the
// playlist or adding to it, the recent list, and the access prompt of a saved playlist.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/base/Cancellation.h"
#include "core/base/FileName.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/UserDefaults.h"
#include "session/FolderAccessPrompt.h"
#include "session/SettingsDefaults.h"

#include <QList>

#include <exception>

namespace moravel {

namespace K = SettingKey;

namespace {

QString countedTracks(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

} // namespace

void PlayerSession::showOpenPanel()
{
    const std::vector<QUrl> urls = m_prompts.chooseItems(
        {QStringLiteral("Choose a folder of tracks, or some audio files"), QStringLiteral("Open")});
    if (urls.empty())
        return;
    // What the user chose may be read from now on, whatever the question below gets.
    grantInBackground(urls);
    OpenMode mode = OpenMode::replace;
    if (!m_tracks.empty()) {
        const std::optional<OpenMode> chosen = askAddOrReplace(sourceLabel(urls));
        if (!chosen)
            return;
        mode = *chosen;
    }
    open(urls, mode);
}

std::optional<OpenMode> PlayerSession::askAddOrReplace(const QString &label)
{
    const AddOrReplaceAlert alert{
        .label = label,
        .message = QStringLiteral("Add ") + label + QStringLiteral(" to the playlist?"),
        .informativeText = QStringLiteral("The playlist has ") + countedTracks(qsizetype(m_tracks.size()))
            + QStringLiteral(". Replace it to start again with only ") + label + QStringLiteral("."),
        .addButton = QStringLiteral("Add to playlist"),
        .replaceButton = QStringLiteral("Replace playlist"),
        .cancelButton = QStringLiteral("Cancel"),
    };
    return m_prompts.askAddOrReplace(alert);
}

QString PlayerSession::sourceLabel(const std::vector<QUrl> &urls)
{
    if (urls.empty())
        return {};
    QString label = FileName::lastComponent(FileName::pathOf(urls.front()));
    if (urls.size() > 1)
        label += QStringLiteral(" and ") + QString::number(urls.size() - 1) + QStringLiteral(" more");
    return label;
}

// Grants are stored in a file, so they are recorded on a worker. Where grants are not
// enforced (outside a sandbox) there is nothing to record.
void PlayerSession::grantInBackground(const std::vector<QUrl> &urls)
{
    if (!m_folderAccess.isEnforced())
        return;
    m_workers.start([&access = m_folderAccess, urls](std::stop_token) { access.grant(urls); });
}

void PlayerSession::open(const std::vector<QUrl> &urls, OpenMode mode)
{
    if (urls.empty())
        return;
    const QString label = sourceLabel(urls);
    if (!m_folderAccess.isEnforced()) {
        continueOpen(urls, label, mode, {});
        return;
    }
    // A dropped or chosen item carries the user's permission: it is granted first, then the
    // folders still missing are worked out; both read and write the grants' file.
    m_workers.start([this, urls, label, mode](std::stop_token) {
        m_folderAccess.grant(urls);
        std::vector<QUrl> folders = m_folderAccess.foldersToAsk(urls);
        QMetaObject::invokeMethod(
            this, [this, urls, label, mode, folders] { continueOpen(urls, label, mode, folders); }, Qt::QueuedConnection);
    });
}

void PlayerSession::continueOpen(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                                 const std::vector<QUrl> &folders)
{
    // Without access nothing is scanned and nothing is said: the user cancelled.
    if (!folders.empty() && !FolderAccessPrompt::request(m_prompts, m_folderAccess, folders, QStringLiteral("to open it")))
        return;
    ++m_openScans;
    setIsLoading(true);
    loadOpened(urls, label, mode);
}

void PlayerSession::loadOpened(const std::vector<QUrl> &urls, const QString &label, OpenMode mode)
{
    const bool includeSubfolders = m_defaults.boolean(K::includeSubfolders);
    m_workers.start([this, urls, label, mode, includeSubfolders](std::stop_token stop) {
        std::optional<std::vector<Track>> found;
        try {
            found = FolderScanner::scan(QList<QUrl>(urls.begin(), urls.end()), includeSubfolders, {}, stop);
        } catch (const Cancelled &) {
            return; // the session is going
        } catch (const std::exception &) {
            found.reset();
        }
        QMetaObject::invokeMethod(
            this, [this, urls, label, mode, found = std::move(found)] { openScanned(urls, label, mode, found); },
            Qt::QueuedConnection);
    });
}

// Whether the tracks replace the playlist or join it is decided now, against the playlist
// as it is when the scan is done.
void PlayerSession::openScanned(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                                const std::optional<std::vector<Track>> &found)
{
    // Opens overlap: loading lasts until the last of their scans has ended.
    if (--m_openScans == 0)
        setIsLoading(false);

    const auto report = [this](const QString &text) {
        if (m_tracks.empty())
            setMessage(text);
        else
            m_toasts->show(text, std::nullopt, std::nullopt, false, true);
    };
    if (!found) {
        report(QStringLiteral("Couldn’t read ") + label);
        return;
    }
    if (found->empty()) {
        report(QStringLiteral("No audio files in ") + label);
        return;
    }

    setMessage(std::nullopt);
    if (mode == OpenMode::add && !m_tracks.empty()) {
        addToPlaylist(*found, label);
    } else {
        setSourceName(label);
        replacePlaylist(*found, m_defaults.boolean(K::autoplayOnOpen), std::nullopt);
    }
    rememberRecent(urls, qint64(found->size()));
}

void PlayerSession::replacePlaylist(std::vector<Track> tracks, bool autoplay, const std::optional<QUrl> &selecting)
{
    // An opened playlist wins over a saved one still waiting for access, and is what the
    // saves write from now on.
    setAccessRequest(std::nullopt);
    m_pendingPlaylist.reset();
    m_keepsSavedPlaylist = false;
    if (m_tagTask.stop_possible())
        m_tagTask.request_stop();
    stop();
    setFilterText(QString());
    setTracks(std::move(tracks));
    rebuildIndex();
    setStaleCovers({m_staleCovers.count + 1, std::nullopt});
    // Grouping as the setting says; assigning it rebuilds the visible order.
    setIsGrouping(m_defaults.boolean(K::groupByAlbum));
    setSelectedID(std::nullopt);
    setSelectedIDs({});
    // A fresh shuffle order of the new list, and a new analysis plan.
    setIsShuffling(m_isShuffling);

    bool playing = false;
    if (autoplay) {
        if (const auto first = TrackNavigator::firstPlayable(m_tracks, playbackOrder())) {
            play(m_tracks[*first].url);
            playing = true;
        }
    }
    if (!playing && selecting && playlistTrack(*selecting)) {
        select(*selecting);
        setScrollRequest(m_scrollRequest + 1);
    }

    std::vector<QUrl> urls;
    urls.reserve(m_tracks.size());
    for (const Track &t : m_tracks)
        urls.push_back(t.url);
    analyseArrivals(urls);
    loadTags(urls);
}

void PlayerSession::addToPlaylist(const std::vector<Track> &found, const QString &label)
{
    m_keepsSavedPlaylist = false;
    QSet<QUrl> before;
    before.reserve(qsizetype(m_tracks.size()));
    for (const Track &t : m_tracks)
        before.insert(t.url);
    setTracks(Playlist::appendingNew(m_tracks, found));
    rebuildIndex();

    QSet<QUrl> foundURLs;
    for (const Track &t : found)
        foundURLs.insert(t.url);
    setStaleCovers({m_staleCovers.count + 1, std::move(foundURLs)});

    TrackIndices added;
    std::vector<QUrl> addedURLs;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        if (!before.contains(m_tracks[i].url)) {
            added.push_back(TrackIndex(i));
            addedURLs.push_back(m_tracks[i].url);
        }
    }
    analyseArrivals(addedURLs);
    // The shuffle order so far stays; the new tracks follow it in an order of their own.
    if (m_isShuffling) {
        for (const Track &t : ShuffleOrder::make(tracksAt(m_tracks, added), std::nullopt))
            m_shuffledIDs.push_back(t.url);
    }
    refreshOrder();

    // Tracks whose earlier load was cut short are read again with the new ones.
    if (m_tagTask.stop_possible())
        m_tagTask.request_stop();
    std::vector<QUrl> unread;
    for (const Track &t : m_tracks) {
        if (!t.tagsLoaded)
            unread.push_back(t.url);
    }
    loadTags(unread);

    if (added.empty()) {
        m_toasts->show(QStringLiteral("Already in the playlist"), label);
        return;
    }
    m_toasts->show(QStringLiteral("Added ") + countedTracks(qsizetype(added.size())) + QStringLiteral(" to the playlist"),
                   label);
    // Nothing loaded, and no track on its way either: the first playable new track starts.
    if (!m_playingID && !m_openingID) {
        if (const auto first = TrackNavigator::firstPlayable(m_tracks, added))
            play(m_tracks[*first].url);
    }
}

void PlayerSession::rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount)
{
    if (urls.size() != 1)
        return;
    const QString path = FileName::standardizedPath(FileName::pathOf(urls.front()));
    std::vector<RecentFolder> recent{{path, trackCount}};
    for (const RecentFolder &folder : m_recentOpened) {
        if (folder.path != path && int(recent.size()) < RecentFolder::limit)
            recent.push_back(folder);
    }
    setRecentOpened(recent);
    m_defaults.setData(K::recentOpened, RecentFolder::encodedList(recent));
}

void PlayerSession::grantPlaylistAccess()
{
    if (!m_accessRequest)
        return;
    FolderAccessPrompt::request(m_prompts, m_folderAccess, m_accessRequest->folders,
                                QStringLiteral("to open the playlist again"));
    std::vector<QUrl> urls;
    if (m_pendingPlaylist) {
        for (const QString &path : m_pendingPlaylist->paths)
            urls.push_back(QUrl::fromLocalFile(path));
    }
    std::vector<QUrl> missing = m_folderAccess.foldersToAsk(urls);
    if (!missing.empty()) {
        // The prompt names only what is still missing.
        setAccessRequest(AccessRequest{std::move(missing), m_accessRequest->trackCount});
        return;
    }
    resumePendingPlaylist();
}

void PlayerSession::resumePendingPlaylist()
{
    setAccessRequest(std::nullopt);
    if (!m_pendingPlaylist)
        return;
    const SavedPlaylist pending = *std::exchange(m_pendingPlaylist, std::nullopt);
    // Files that still cannot be reached are left out by the load.
    loadSavedPlaylist(pending.paths, pending.playingPath);
}

} // namespace moravel
