#include "app/desktop/FileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace moravel {

namespace {

std::vector<QUrl> localItems(const std::vector<QUrl> &urls)
{
    std::vector<QUrl> items;
    QSet<QString> seen;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // A folder's URL may end in "/": the item is the folder all the same.
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        items.push_back(QUrl::fromLocalFile(path));
    }
    return items;
}

} // namespace

FileManager::FileManager(QDBusConnection bus, OpenFolder openFolder, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_openFolder(std::move(openFolder))
{
    if (!m_openFolder)
        m_openFolder = [](const QUrl &folder) { QDesktopServices::openUrl(folder); };
}

QStringList FileManager::itemURIs(const std::vector<QUrl> &urls)
{
    QStringList uris;
    for (const QUrl &item : localItems(urls))
        uris << QString::fromLatin1(item.toEncoded());
    return uris;
}

std::vector<QUrl> FileManager::containingFolders(const std::vector<QUrl> &urls)
{
    std::vector<QUrl> folders;
    QSet<QString> seen;
    for (const QUrl &item : localItems(urls)) {
        const QString folder = QFileInfo(item.toLocalFile()).path();
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        folders.push_back(QUrl::fromLocalFile(folder));
    }
    return folders;
}

void FileManager::reveal(const std::vector<QUrl> &urls)
{
    const QStringList uris = itemURIs(urls);
    if (uris.isEmpty())
        return;
    const std::vector<QUrl> folders = containingFolders(urls);
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(serviceName), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Never waited for: a bus without a file manager answers with an error, which is taken up
    // on the main thread when it comes.
    const QDBusPendingCall pending = m_bus.asyncCall(call);
    if (pending.isFinished()) {
        // No bus to send it on: the answer is there at once, and is taken up all the same
        // from the event loop.
        QMetaObject::invokeMethod(
            this, [this, shown = !pending.isError(), folders] { answer(shown, folders); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folders] {
        watcher->deleteLater();
        answer(!watcher->isError(), folders);
    });
}

void FileManager::answer(bool shown, const std::vector<QUrl> &folders)
{
    if (!shown) {
        for (const QUrl &folder : folders)
            m_openFolder(folder);
    }
    emit answered(shown);
}

} // namespace moravel
