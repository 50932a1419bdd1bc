/*
 * Holds the files and folders the user granted, answers whether a URL is covered and works out
 * which folders still have to be asked for. Under enforcement the constructor loads the grants,
 * openAll resolves their bookmarks and starts access, and grant adds new ones; a change is saved
 * while the lock is held and posted after its release. m_lock guards m_grants and m_opened, and
 * coveringGrant, folderGrantCovers and saveLocked rely on the caller holding it. The merging
 * functions at the end work on path text alone and take no lock.
 */
#include "core/access/FolderAccess.h"

#include "core/base/FileName.h"
#include "core/base/JsonText.h"
#include "core/base/Text.h"
#include "core/tracks/Track.h"
#include "platform/Bookmarks.h"
#include "platform/FileStatus.h"
#include "platform/SystemError.h"
#include "platform/UserHome.h"
#include "platform/Volumes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace moravel {

const QString FolderAccess::didChange = QStringLiteral("MoravelFolderAccessDidChange");
const QString FolderAccess::storeName = QStringLiteral("folder-access");

namespace {

// Form C gives composed and decomposed spellings one form, so "é" as a single code point equals
// "e" followed by a combining accent. Comparing raw paths would miss such a match.
QString canonical(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C);
}

// Both arguments canonical.
bool isInside(const QString &path, const QString &folder)
{
    // The root needs its own branch because its slash is already the separator: the general test
    // would look for a slash at index 1 of "/Users" and find "U".
    if (folder == QLatin1String("/"))
        return path.startsWith('/') && path.size() > 1;
    // The slash after the prefix keeps siblings out: "/a/bcd" starts with "/a/b" but has "c" at
    // index 4. The size test comes first so that the index exists.
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == '/';
}

bool isCovered(const QString &path, const QString &folder)
{
    return path == folder || isInside(path, folder);
}

QStringList components(const QString &path)
{
    return path.split('/', Qt::SkipEmptyParts);
}

} // namespace

// --- bookmarks -----------------------------------------------------------------------------

QByteArray SecurityScopedBookmarks::bookmark(const QUrl &url)
{
    // toLocalFile gives an empty string for a URL that is not a local file, so such a URL is
    // refused before a bookmark is attempted.
    if (!url.isLocalFile())
        throw SystemError(EINVAL, url.toString());
    return Bookmarks::make(url.toLocalFile());
}

std::optional<std::pair<QUrl, bool>> SecurityScopedBookmarks::resolve(const QByteArray &bookmark)
{
    const auto resolved = Bookmarks::resolve(bookmark);
    if (!resolved)
        return std::nullopt;
    return std::pair{QUrl::fromLocalFile(resolved->path), resolved->isStale};
}

bool SecurityScopedBookmarks::startAccessing(const QUrl &url)
{
    return Bookmarks::startAccessing(url.toLocalFile());
}

void SecurityScopedBookmarks::stopAccessing(const QUrl &url)
{
    Bookmarks::stopAccessing(url.toLocalFile());
}

// --- the registry --------------------------------------------------------------------------

FolderAccess::FolderAccess()
    : FolderAccess(isSandboxed(), std::make_shared<FileStore>(applicationSupportFolder()),
                   std::make_shared<SecurityScopedBookmarks>())
{
}

FolderAccess::FolderAccess(bool isEnforced, std::shared_ptr<SecretStore> store,
                           std::shared_ptr<ScopedBookmarks> bookmarks)
    : m_isEnforced(isEnforced)
    , m_store(std::move(store))
    , m_bookmarks(std::move(bookmarks))
{
    // Without enforcement the store is not read: the list starts empty and m_storeWasUnreadable
    // stays false.
    if (!m_isEnforced)
        return;
    if (const auto data = m_store->read(storeName)) {
        if (auto grants = decoded(*data)) {
            m_grants = std::move(*grants);
        } else {
            m_store->keepBeforeNextWrite(storeName); // so that the next save loses nothing
            m_storeWasUnreadable = true;
        }
    } else if (m_store->holds(storeName)) {
        // There but not readable as a file of its kind: the store keeps it already.
        m_storeWasUnreadable = true;
    }
}

std::optional<QString> FolderAccess::unreadableStoreKeptAs() const
{
    // The flag is set in the constructor and not changed afterwards, so it is read without the
    // lock and still reports the loss after later saves.
    if (!m_storeWasUnreadable)
        return std::nullopt;
    return m_store->keptAsName(storeName);
}

bool FolderAccess::isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

QString FolderAccess::normalizedPath(const QUrl &url)
{
    return FileName::standardizedPath(FileName::pathOf(url));
}

// Returns the first match as a pointer into m_grants. It is good only while the lock is held and
// the list unchanged, since adding or erasing grants can move the elements.
const FolderGrant *FolderAccess::coveringGrant(const QString &path) const
{
    const QString p = canonical(path);
    for (const FolderGrant &g : m_grants) {
        const QString gp = canonical(g.path);
        if (g.isFolder ? isCovered(p, gp) : p == gp)
            return &g;
    }
    return nullptr;
}

bool FolderAccess::folderGrantCovers(const QString &path) const
{
    const QString p = canonical(path);
    return std::any_of(m_grants.begin(), m_grants.end(),
                       [&p](const FolderGrant &g) { return g.isFolder && isCovered(p, canonical(g.path)); });
}

bool FolderAccess::hasAccess(const QUrl &url) const
{
    if (!m_isEnforced)
        return true;
    const QString path = normalizedPath(url);
    std::lock_guard lock(m_lock);
    return coveringGrant(path) != nullptr;
}

bool FolderAccess::canChange(const QUrl &url) const
{
    if (!m_isEnforced)
        return true;
    // The parent is what counts: to rename "/a/b/c", a folder grant must cover "/a/b". A grant for
    // "/a/b/c" itself gives access to it but does not pass here.
    const QString parent = FileName::parentPath(normalizedPath(url));
    std::lock_guard lock(m_lock);
    return folderGrantCovers(parent);
}

void FolderAccess::openAll()
{
    if (!m_isEnforced)
        return;
    bool changed = false;
    {
        std::lock_guard lock(m_lock);
        for (FolderGrant &g : m_grants) {
            const auto resolved = m_bookmarks->resolve(g.bookmark);
            // A grant whose item cannot be found now stays in the list, so a later pass can still
            // open it.
            if (!resolved)
                continue;
            const QUrl &url = resolved->first;
            const QString path = normalizedPath(url);
            // A folder that was replaced by a file is not the folder that was granted.
            if (g.isFolder) {
                const auto status = FileStatus::of(path);
                if (status && !status->isDirectory())
                    continue;
            }
            const QString key = canonical(path);
            // Access is started once per path, which lets forgetAll balance it with one stop. A
            // failed start is not recorded, so the next call tries again.
            if (!m_opened.contains(key) && m_bookmarks->startAccessing(url))
                m_opened.insert(key, url);
            // Compared in canonical form, so a path that differs only in its Unicode spelling does
            // not count as moved and causes no save.
            if (canonical(g.path) != key) {
                g.path = path;
                changed = true;
            }
            if (resolved->second) {
                try {
                    g.bookmark = m_bookmarks->bookmark(url);
                    changed = true;
                } catch (...) {
                    // The old bookmark stays; the next pass tries again.
                }
            }
        }
        if (changed)
            saveLocked();
    }
    // Posted after the lock is released: a directly connected slot may call back into the
    // registry, and std::mutex cannot be locked twice by one thread.
    if (changed)
        post();
}

void FolderAccess::grant(const std::vector<QUrl> &urls)
{
    if (!m_isEnforced)
        return;
    bool changed = false;
    {
        std::lock_guard lock(m_lock);
        for (const QUrl &url : urls) {
            if (!url.isLocalFile())
                continue;
            const QString path = normalizedPath(url);
            // This also covers grants added earlier in the same call: after the folder "/m", the
            // file "/m/x.mp3" adds nothing. In the opposite order both are added, and the folder
            // then removes the file's grant below.
            if (coveringGrant(path))
                continue;
            QByteArray bookmark;
            try {
                bookmark = m_bookmarks->bookmark(url);
            } catch (...) {
                // One item that cannot be bookmarked is passed over; the rest of the list is still
                // granted.
                continue;
            }
            const auto status = FileStatus::of(path);
            // When the item's status cannot be read, a trailing slash in the URL decides whether
            // it is a folder.
            const bool isFolder = status ? status->isDirectory() : url.toLocalFile().endsWith('/');
            const QString key = canonical(path);
            if (isFolder) {
                // The new folder makes these grants redundant. Their entries in m_opened remain,
                // so forgetAll still stops the access that was started for them.
                std::erase_if(m_grants, [&key](const FolderGrant &g) { return isCovered(canonical(g.path), key); });
            }
            m_grants.push_back({bookmark, path, isFolder});
            if (!m_opened.contains(key) && m_bookmarks->startAccessing(url))
                m_opened.insert(key, url);
            changed = true;
        }
        // Old file grants go first; folder grants are never dropped.
        auto excess = qsizetype(m_grants.size()) - grantLimit;
        // New grants are appended, so walking from the front removes the oldest file grants first:
        // with 1002 grants the excess is 2 and the first two file grants go. If folders alone
        // exceed the limit, the list stays longer than it.
        for (auto it = m_grants.begin(); excess > 0 && it != m_grants.end();) {
            if (it->isFolder) {
                ++it;
                continue;
            }
            it = m_grants.erase(it);
            --excess;
        }
        if (changed)
            saveLocked();
    }
    if (changed)
        post();
}

std::vector<QUrl> FolderAccess::foldersToAsk(const std::vector<QUrl> &urls) const
{
    if (!m_isEnforced)
        return {};
    std::vector<QString> uncovered;
    {
        std::lock_guard lock(m_lock);
        for (const QUrl &url : urls) {
            const QString path = normalizedPath(url);
            if (!coveringGrant(path))
                uncovered.push_back(path);
        }
    }
    // The folder that holds each uncovered item is asked for, even when the item is a folder
    // itself. This runs on local copies, outside the lock.
    for (QString &path : uncovered)
        path = FileName::parentPath(path);
    std::vector<QUrl> result;
    for (const QString &folder : mergeFolders(uncovered, normalizedPath(homeFolder())))
        result.push_back(QUrl::fromLocalFile(folder));
    return result;
}

std::vector<QUrl> FolderAccess::foldersToAskForChanges(const std::vector<QUrl> &urls) const
{
    if (!m_isEnforced)
        return {};
    std::vector<QString> folders;
    for (const QUrl &url : urls) {
        // canChange takes the lock for each URL, so this loop must not hold it.
        if (!canChange(url))
            folders.push_back(FileName::parentPath(normalizedPath(url)));
    }
    std::vector<QUrl> result;
    for (const QString &folder : mergeFolders(folders, normalizedPath(homeFolder())))
        result.push_back(QUrl::fromLocalFile(folder));
    return result;
}

void FolderAccess::forgetAll()
{
    {
        std::lock_guard lock(m_lock);
        // Stops access with the very URLs it was started with, which may differ from the paths now
        // in m_grants. This has to come before m_opened is cleared.
        for (const QUrl &url : std::as_const(m_opened))
            m_bookmarks->stopAccessing(url);
        m_opened.clear();
        m_grants.clear();
        saveLocked();
    }
    post();
}

std::vector<QString> FolderAccess::grantedPaths() const
{
    std::lock_guard lock(m_lock);
    std::vector<QString> paths;
    paths.reserve(m_grants.size());
    for (const FolderGrant &g : m_grants)
        paths.push_back(g.path);
    return paths;
}

QUrl FolderAccess::homeFolder()
{
    return QUrl::fromLocalFile(FileName::standardizedPath(UserHome::path()));
}

// Runs under m_lock, so the list cannot change while it is encoded and saves reach the store in
// the order of the changes.
void FolderAccess::saveLocked()
{
    try {
        m_store->write(encoded(m_grants), storeName);
    } catch (...) {
        // The grants stay in memory and are written again with the next change.
    }
}

void FolderAccess::post()
{
    emit m_notifier.folderAccessDidChange(this);
}

// --- folder merging ------------------------------------------------------------------------

QString FolderAccess::commonAncestor(const std::vector<QString> &paths)
{
    if (paths.empty())
        return QStringLiteral("/");
    QStringList shared = components(paths.front());
    for (size_t i = 1; i < paths.size() && !shared.isEmpty(); ++i) {
        const QStringList other = components(paths[i]);
        qsizetype n = 0;
        // Whole components are compared, not characters: "/a/bc" and "/a/bd" meet at "/a", not at
        // "/a/b". When nothing is shared, the join below yields "/".
        while (n < shared.size() && n < other.size() && shared.at(n) == other.at(n))
            ++n;
        shared.resize(n);
    }
    return '/' + shared.join('/');
}

std::vector<QString> FolderAccess::mergeFolders(const std::vector<QString> &paths, const QString &homePath)
{
    const QString home = homePath;
    std::vector<QString> unique;
    {
        QSet<QString> seen;
        for (const QString &p : paths) {
            if (!seen.contains(p)) {
                seen.insert(p);
                unique.push_back(p);
            }
        }
    }

    // Grouped by drive, in order of first appearance.
    std::vector<std::pair<QString, std::vector<QString>>> groups;
    for (const QString &p : unique) {
        // A path without a drive root falls into the "/" group, which is the one given the home
        // folder treatment below.
        const QString group = Volumes::driveRoot(p).value_or(QStringLiteral("/"));
        auto it = std::find_if(groups.begin(), groups.end(), [&group](const auto &g) { return g.first == group; });
        if (it == groups.end())
            groups.push_back({group, {p}});
        else
            it->second.push_back(p);
    }

    std::vector<QString> asked;
    for (const auto &[group, members] : groups) {
        const QString common = commonAncestor(members);
        // With home "/home/u", the folders "/home/u/Music/A" and "/home/u/Music/B" meet below it,
        // and "/home/u/Music" is asked for directly. "/home/u/Music" and "/home/u/Desktop" meet at
        // home itself and are split up instead. Other drives take their common folder as it is.
        if (group != QLatin1String("/") || !(common == home || isInside(home, common))) {
            asked.push_back(common);
            continue;
        }
        // The boot volume's folders meet at or above the home folder: ask per folder of the
        // home folder's first level instead, and for folders outside it as they are.
        std::vector<QString> candidates;
        for (const QString &p : members) {
            QString candidate = p;
            if (isInside(p, home)) {
                const QStringList below = components(p.mid(home.size() + 1));
                // With home "/home/u", "/home/u/Music/A/B" leaves "Music/A/B" and gives the
                // candidate "/home/u/Music".
                candidate = (home == QLatin1String("/") ? QString() : home) + '/' + below.value(0);
            }
            if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
                candidates.push_back(candidate);
        }
        // Each candidate is narrowed to what its members share: if only "/home/u/Music/A/B" and
        // "/home/u/Music/A/C" fall under "/home/u/Music", "/home/u/Music/A" is asked for.
        for (const QString &k : candidates) {
            std::vector<QString> within;
            for (const QString &p : members) {
                if (isCovered(p, k))
                    within.push_back(p);
            }
            asked.push_back(within.empty() ? k : commonAncestor(within));
        }
    }

    // Repeats must go before the next pass: a folder does not count as inside itself, so two equal
    // entries would both survive it.
    std::vector<QString> distinct;
    for (const QString &f : asked) {
        if (std::find(distinct.begin(), distinct.end(), f) == distinct.end())
            distinct.push_back(f);
    }
    std::vector<QString> result;
    for (const QString &f : distinct) {
        // A folder inside another one in the list needs no question of its own, because a grant
        // for the outer folder covers it.
        const bool inner = std::any_of(distinct.begin(), distinct.end(),
                                       [&f](const QString &other) { return isInside(f, other); });
        if (!inner)
            result.push_back(f);
    }
    std::sort(result.begin(), result.end(), Text::codePointLess);
    return result;
}

// --- stored form ---------------------------------------------------------------------------

QByteArray FolderAccess::encoded(const std::vector<FolderGrant> &grants)
{
    QByteArray out = "[";
    for (size_t i = 0; i < grants.size(); ++i) {
        const FolderGrant &g = grants[i];
        if (i > 0)
            out += ',';
        out += "{\"bookmark\":" + JsonText::string(QString::fromLatin1(g.bookmark.toBase64()))
               + ",\"path\":" + JsonText::string(g.path) + ",\"isFolder\":" + JsonText::boolean(g.isFolder) + '}';
    }
    out += ']';
    return out;
}

// One bad element rejects the whole list. The constructor then has the store keep the old data,
// where a partly read list would replace it at the next save. An empty array is a valid empty
// list, the form forgetAll saves.
std::optional<std::vector<FolderGrant>> FolderAccess::decoded(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    std::vector<FolderGrant> grants;
    for (const QJsonValue &element : doc.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        const QJsonValue bookmark = o.value(QStringLiteral("bookmark"));
        const QJsonValue path = o.value(QStringLiteral("path"));
        const QJsonValue isFolder = o.value(QStringLiteral("isFolder"));
        if (!bookmark.isString() || !path.isString() || !isFolder.isBool())
            return std::nullopt;
        const auto bytes = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        grants.push_back({*bytes, path.toString(), isFolder.toBool()});
    }
    return grants;
}

} // namespace moravel
