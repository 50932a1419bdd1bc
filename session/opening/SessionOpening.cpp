// Opening folders and files: folder access, the scan in the background, replacing the
// playlist or adding to it, the recent list, and the access prompt of a saved playlist.
#include "session/opening/SessionOpening.h"

#include "core/access/FolderAccess.h"
#include "core/base/Cancellation.h"
#include "core/base/FileName.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/UserDefaults.h"
#include "session/FolderAccessPrompt.h"
#include "session/Property.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/analysis/SessionAnalysis.h"
#include "session/list/SessionList.h"
#include "session/playback/SessionPlayback.h"
#include "session/shell/ShellState.h"
#include "session/tagwork/SessionTagWork.h"

#include <QList>
#include <QMetaObject>

#include <exception>

namespace moravel {

namespace K = SettingKey;

namespace {

QString countedTracks(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

std::vector<RecentFolder> storedRecentFolders(const UserDefaults &defaults)
{
    if (const std::optional<QByteArray> data = defaults.dataValue(SettingKey::recentOpened))
        return RecentFolder::decodedList(*data).value_or(std::vector<RecentFolder>{});
    return {};
}

} // namespace

SessionOpening::SessionOpening(SessionList &list, SessionPlayback &playback, SessionAnalysis &analysis,
                               SessionTagWork &tagWork, ShellState &shell, ToastCenter &toasts, DamageNotices &damage, SessionPrompts &prompts, FolderAccess &folderAccess,
                               UserDefaults &defaults, Clock &clock, QUrl savedPlaylist, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_playback(playback)
    , m_analysis(analysis)
    , m_damage(damage)
    , m_tagWork(tagWork)
    , m_shell(shell)
    , m_toasts(toasts)
    , m_prompts(prompts)
    , m_folderAccess(folderAccess)
    , m_defaults(defaults)
    , m_savedPlaylist(std::move(savedPlaylist))
    , m_recentOpened(storedRecentFolders(defaults))
{
    m_saver = std::make_unique<PlaylistSaver>(clock, m_savedPlaylist, [this] { return playlistSnapshot(); });
    // The saved playlist holds the tracks and the loaded one.
    connect(&m_list, &SessionList::playlistAssigned, this, [this] { scheduleSave(); });
    connect(&m_playback, &SessionPlayback::trackLoaded, this, [this] { scheduleSave(); });
}

SessionOpening::~SessionOpening() = default;

#define MORAVEL_OPENING_SETTER(Type, name, Name)                                                                       \
    void SessionOpening::set##Name(Type value)                                                                         \
    {                                                                                                                  \
        if (assignProperty(m_##name, std::move(value)))                                                                \
            emit name##Changed();                                                                                      \
    }

MORAVEL_OPENING_SETTER(std::optional<QString>, sourceName, SourceName)
MORAVEL_OPENING_SETTER(bool, isLoading, IsLoading)
MORAVEL_OPENING_SETTER(std::vector<RecentFolder>, recentOpened, RecentOpened)
MORAVEL_OPENING_SETTER(std::optional<AccessRequest>, accessRequest, AccessRequest)

#undef MORAVEL_OPENING_SETTER

void SessionOpening::showOpenPanel()
{
    const std::vector<QUrl> urls = m_prompts.chooseItems(
        {QStringLiteral("Choose a folder of tracks, or some audio files"), QStringLiteral("Open")});
    if (urls.empty())
        return;
    // What the user chose may be read from now on, whatever the question below gets.
    grantInBackground(urls);
    OpenMode mode = OpenMode::replace;
    if (!m_list.tracks().empty()) {
        const std::optional<OpenMode> chosen = askAddOrReplace(sourceLabel(urls));
        if (!chosen)
            return;
        mode = *chosen;
    }
    open(urls, mode);
}

std::optional<OpenMode> SessionOpening::askAddOrReplace(const QString &label)
{
    const AddOrReplaceAlert alert{
        .label = label,
        .message = QStringLiteral("Add ") + label + QStringLiteral(" to the playlist?"),
        .informativeText = QStringLiteral("The playlist has ") + countedTracks(qsizetype(m_list.tracks().size()))
            + QStringLiteral(". Replace it to start again with only ") + label + QStringLiteral("."),
        .addButton = QStringLiteral("Add to playlist"),
        .replaceButton = QStringLiteral("Replace playlist"),
        .cancelButton = QStringLiteral("Cancel"),
    };
    return m_prompts.askAddOrReplace(alert);
}

QString SessionOpening::sourceLabel(const std::vector<QUrl> &urls)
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
void SessionOpening::grantInBackground(const std::vector<QUrl> &urls)
{
    if (!m_folderAccess.isEnforced())
        return;
    m_workers.start([&access = m_folderAccess, urls](std::stop_token) { access.grant(urls); });
}

void SessionOpening::open(const std::vector<QUrl> &urls, OpenMode mode)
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

void SessionOpening::continueOpen(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                                  const std::vector<QUrl> &folders)
{
    // Without access nothing is scanned and nothing is said: the user cancelled.
    if (!folders.empty() && !FolderAccessPrompt::request(m_prompts, m_folderAccess, folders, QStringLiteral("to open it")))
        return;
    ++m_openScans;
    setIsLoading(true);
    loadOpened(urls, label, mode);
}

void SessionOpening::loadOpened(const std::vector<QUrl> &urls, const QString &label, OpenMode mode)
{
    const bool includeSubfolders = m_defaults.boolean(K::includeSubfolders);
    // Ordered beside the scan as a new playlist would show, unless the tracks will likely join
    // the playlist (the choice is made when the scan is done).
    std::optional<SessionList::OrderRequest> order;
    if (!joinsPlaylist(mode))
        order = m_list.freshOrderRequest(m_defaults.boolean(K::groupByAlbum));
    m_workers.start([this, urls, label, mode, includeSubfolders, order](std::stop_token stop) {
        std::optional<SessionList::Indexed> found;
        try {
            found = SessionList::indexed(
                FolderScanner::scan(QList<QUrl>(urls.begin(), urls.end()), includeSubfolders, {}, stop), order);
        } catch (const Cancelled &) {
            return; // the session is going
        } catch (const std::exception &) {
            found.reset();
        }
        QMetaObject::invokeMethod(
            this,
            [this, urls, label, mode, found = std::move(found)]() mutable {
                openScanned(urls, label, mode, std::move(found));
            },
            Qt::QueuedConnection);
    });
}

bool SessionOpening::joinsPlaylist(OpenMode mode) const
{
    return mode == OpenMode::add && !m_list.tracks().empty();
}

// Whether the tracks replace the playlist or join it is decided now, against the playlist
// as it is when the scan is done.
// The found tracks are taken over, not copied: a copy of 50,000 tracks held the main thread for
// some 60 ms as the folder opened.
void SessionOpening::openScanned(const std::vector<QUrl> &urls, const QString &label, OpenMode mode,
                                 std::optional<SessionList::Indexed> found)
{
    // Opens overlap: loading lasts until the last of their scans has ended.
    if (--m_openScans == 0)
        setIsLoading(false);

    const auto report = [this](const QString &text) {
        if (m_list.tracks().empty())
            m_shell.setMessage(text);
        else
            m_toasts.show(text, std::nullopt, std::nullopt, false, true);
    };
    if (!found) {
        report(QStringLiteral("Couldn’t read ") + label);
        return;
    }
    if (found->tracks.empty()) {
        report(QStringLiteral("No audio files in ") + label);
        return;
    }

    m_shell.setMessage(std::nullopt);
    const qint64 count = qint64(found->tracks.size());
    if (joinsPlaylist(mode)) {
        addToPlaylist(found->tracks, label);
    } else {
        setSourceName(label);
        replacePlaylist(std::move(*found), m_defaults.boolean(K::autoplayOnOpen), std::nullopt);
    }
    rememberRecent(urls, count);
}

void SessionOpening::replacePlaylist(std::vector<Track> tracks, bool autoplay, const std::optional<QUrl> &selecting)
{
    replacePlaylist(SessionList::indexed(std::move(tracks)), autoplay, selecting);
}

void SessionOpening::replacePlaylist(SessionList::Indexed tracks, bool autoplay, const std::optional<QUrl> &selecting)
{
    // An opened playlist wins over a saved one still waiting for access, and is what the
    // saves write from now on.
    setAccessRequest(std::nullopt);
    m_pendingPlaylist.reset();
    m_keepsSavedPlaylist = false;
    m_tagWork.stopTagLoads();
    m_playback.stop();
    m_list.setFilterText(QString());
    m_list.setTracks(std::move(tracks));
    const std::shared_ptr<const std::vector<QUrl>> urls = m_list.sharedURLs();
    m_list.setStaleCovers({m_list.staleCovers().count + 1, std::nullopt});
    // Grouping as the setting says; assigning it rebuilds the visible order.
    m_list.setIsGrouping(m_defaults.boolean(K::groupByAlbum));
    m_list.setSelectedID(std::nullopt);
    m_list.setSelectedIDs({});
    // A fresh shuffle order of the new list, and a new analysis plan.
    m_playback.setIsShuffling(m_playback.isShuffling());

    const std::vector<Track> &all = m_list.tracks();
    bool playing = false;
    if (autoplay) {
        if (const auto first = TrackNavigator::firstPlayable(all, m_playback.playbackOrder())) {
            m_playback.play(all[*first].url);
            playing = true;
        }
    }
    if (!playing && selecting && m_list.playlistTrack(*selecting)) {
        m_list.select(*selecting);
        m_list.setScrollRequest(m_list.scrollRequest() + 1);
    }

    m_analysis.analyseArrivals(*urls);
    m_tagWork.loadTags(urls);
}

void SessionOpening::addToPlaylist(const std::vector<Track> &found, const QString &label)
{
    m_keepsSavedPlaylist = false;
    QSet<QUrl> before;
    before.reserve(qsizetype(m_list.tracks().size()));
    for (const Track &t : m_list.tracks())
        before.insert(t.url);
    m_list.setTracks(Playlist::appendingNew(m_list.tracks(), found));
    m_list.rebuildIndex();

    QSet<QUrl> foundURLs;
    for (const Track &t : found)
        foundURLs.insert(t.url);
    m_list.setStaleCovers({m_list.staleCovers().count + 1, std::move(foundURLs)});

    const std::vector<Track> &all = m_list.tracks();
    TrackIndices added;
    std::vector<QUrl> addedURLs;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!before.contains(all[i].url)) {
            added.push_back(TrackIndex(i));
            addedURLs.push_back(all[i].url);
        }
    }
    m_analysis.analyseArrivals(addedURLs);
    // The shuffle order so far stays; the new tracks follow it in an order of their own.
    if (m_playback.isShuffling()) {
        std::vector<QUrl> shuffled;
        for (const Track &t : ShuffleOrder::make(tracksAt(all, added), std::nullopt))
            shuffled.push_back(t.url);
        m_playback.appendShuffled(shuffled);
    }
    m_list.refreshOrder();

    // Tracks whose earlier load was cut short are read again with the new ones.
    m_tagWork.stopTagLoads();
    std::vector<QUrl> unread;
    for (const Track &t : m_list.tracks()) {
        if (!t.tagsLoaded)
            unread.push_back(t.url);
    }
    m_tagWork.loadTags(unread);

    if (added.empty()) {
        m_toasts.show(QStringLiteral("Already in the playlist"), label);
        return;
    }
    m_toasts.show(QStringLiteral("Added ") + countedTracks(qsizetype(added.size())) + QStringLiteral(" to the playlist"),
                  label);
    // Nothing loaded, and no track on its way either: the first playable new track starts.
    if (!m_playback.playingID() && !m_playback.isOpeningTrack()) {
        if (const auto first = TrackNavigator::firstPlayable(m_list.tracks(), added))
            m_playback.play(m_list.tracks()[*first].url);
    }
}

void SessionOpening::rememberRecent(const std::vector<QUrl> &urls, qint64 trackCount)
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

void SessionOpening::grantPlaylistAccess()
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

void SessionOpening::resumePendingPlaylist()
{
    setAccessRequest(std::nullopt);
    if (!m_pendingPlaylist)
        return;
    const SavedPlaylist pending = *std::exchange(m_pendingPlaylist, std::nullopt);
    // Files that still cannot be reached are left out by the load.
    loadSavedPlaylist(pending.paths, pending.playingPath);
}

} // namespace moravel
