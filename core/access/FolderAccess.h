#pragma once

#include "core/base/FileStore.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// One granted file or folder.
struct FolderGrant {
    QByteArray bookmark;
    QString path; // normalized
    bool isFolder = false;

    friend bool operator==(const FolderGrant &, const FolderGrant &) = default;
};

// How the registry makes, resolves, opens and closes its bookmarks.
class ScopedBookmarks {
public:
    virtual ~ScopedBookmarks() = default;
    // Throws SystemError when no bookmark can be made.
    virtual QByteArray bookmark(const QUrl &url) = 0;
    // The item's URL now and whether a new bookmark is advisable; none when it cannot be found.
    virtual std::optional<std::pair<QUrl, bool>> resolve(const QByteArray &bookmark) = 0;
    virtual bool startAccessing(const QUrl &url) = 0;
    virtual void stopAccessing(const QUrl &url) = 0;
};

// The platform's bookmarks (path, device and inode; see platform/Bookmarks.h).
class SecurityScopedBookmarks : public ScopedBookmarks {
public:
    QByteArray bookmark(const QUrl &url) override;
    std::optional<std::pair<QUrl, bool>> resolve(const QByteArray &bookmark) override;
    bool startAccessing(const QUrl &url) override;
    void stopAccessing(const QUrl &url) override;
};

class FolderAccess;

// Where "MoravelFolderAccessDidChange" is posted: one object per registry. The signal comes
// on the thread that changed the grants, after the registry's lock was released.
class FolderAccessNotifier : public QObject {
    Q_OBJECT

signals:
    void folderAccessDidChange(moravel::FolderAccess *registry);
};

// The files and folders the user handed to the program. Grants are enforced only when the
// process runs in a sandbox (APP_SANDBOX_CONTAINER_ID is set); otherwise everything counts as
// covered and nothing is asked, stored or posted. Grants are kept in "folder-access.json" of
// the application folder. No operation throws; every one is safe from any thread.
//
// Paths are compared as Unicode text, canonically equivalent spellings being equal; letter
// case counts. A folder grant covers its folder and everything inside it, a file grant its
// own path only.
class FolderAccess {
public:
    static const QString didChange; // "MoravelFolderAccessDidChange"
    static const QString storeName; // "folder-access"
    static constexpr int grantLimit = 1000;

    // Enforcement from the environment, the store on the application folder, the platform's
    // bookmarks: the program's registry, made once at start-up and handed to what uses it.
    FolderAccess();
    FolderAccess(bool isEnforced, std::shared_ptr<SecretStore> store, std::shared_ptr<ScopedBookmarks> bookmarks);
    FolderAccess(const FolderAccess &) = delete;
    FolderAccess &operator=(const FolderAccess &) = delete;

    // Whether the environment holds APP_SANDBOX_CONTAINER_ID, whatever its value.
    static bool isSandboxed();

    bool isEnforced() const { return m_isEnforced; }
    // Enforced grants that were stored but could not be read: the registry started without
    // them. Gives the name the old file is kept under (empty for a store that keeps nothing);
    // none when nothing was lost.
    std::optional<QString> unreadableStoreKeptAs() const;
    // Posts when the grants change.
    FolderAccessNotifier &notifier() { return m_notifier; }

    // Whether a grant covers the URL.
    bool hasAccess(const QUrl &url) const;
    // Whether a folder grant covers the folder that holds the URL: the test for making,
    // renaming or removing items beside it.
    bool canChange(const QUrl &url) const;

    // Opens every grant, follows grants whose item moved and renews stale bookmarks; saves
    // and posts when a grant changed.
    void openAll();
    // Adds grants for what the user just chose or dropped; saves and posts when one was added.
    void grant(const std::vector<QUrl> &urls);
    // The folders to ask for before reading the URLs, and before making changes beside them.
    // Folder URLs without a trailing slash, sorted.
    std::vector<QUrl> foldersToAsk(const std::vector<QUrl> &urls) const;
    std::vector<QUrl> foldersToAskForChanges(const std::vector<QUrl> &urls) const;
    // Closes and drops every grant and saves the empty list, enforced or not; posts.
    void forgetAll();
    std::vector<QString> grantedPaths() const;

    // The user's real home folder, from the user database.
    static QUrl homeFolder();

    // The URL's path in its standard form (FileName::standardizedPath).
    static QString normalizedPath(const QUrl &url);
    static QString commonAncestor(const std::vector<QString> &paths);
    // The few folders to ask for so that every given folder is covered: merged toward their
    // common folder, but never up to the home folder or above it, nor across drives.
    static std::vector<QString> mergeFolders(const std::vector<QString> &paths, const QString &homePath);

    // The stored form: compact JSON, one {"bookmark","path","isFolder"} object per grant.
    static QByteArray encoded(const std::vector<FolderGrant> &grants);
    // None when the text is not such a list (an element lacking a key or with a wrong type).
    static std::optional<std::vector<FolderGrant>> decoded(const QByteArray &json);

private:
    const FolderGrant *coveringGrant(const QString &path) const;
    bool folderGrantCovers(const QString &path) const;
    void saveLocked();
    void post();

    const bool m_isEnforced;
    const std::shared_ptr<SecretStore> m_store;
    const std::shared_ptr<ScopedBookmarks> m_bookmarks;
    bool m_storeWasUnreadable = false;
    FolderAccessNotifier m_notifier;
    mutable std::mutex m_lock;
    std::vector<FolderGrant> m_grants;
    QHash<QString, QUrl> m_opened; // by normalized path when access started
};

} // namespace moravel
