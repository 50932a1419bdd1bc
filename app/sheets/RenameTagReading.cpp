/*
 * Reads the files in a loop on a pool thread, then carries the finished map back through a call
 * queued to the application object, on whose thread `done` runs. The stop token is tested before
 * each file, after the loop and again just before `done`, because a request can arrive in any of
 * those gaps.
 */
#include "app/sheets/RenameTagReading.h"

#include "core/tags/TagFile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>

namespace moravel::RenameTagReading {

QHash<QUrl, EditableTags> read(const std::vector<QUrl> &urls, std::stop_token stop)
{
    QHash<QUrl, EditableTags> tags;
    for (const QUrl &url : urls) {
        // Leaving here returns a partial map; `start` tests the token again and drops it.
        if (stop.stop_requested())
            break;
        try {
            tags.insert(url, TagFile::read(url, false));
        } catch (const std::exception &) {
            // Unreadable: the file keeps its name, and the sheet says why.
        }
    }
    return tags;
}

void start(std::vector<QUrl> urls, QObject *receiver, std::function<void(QHash<QUrl, EditableTags>)> done,
           std::stop_token stop)
{
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([urls = std::move(urls), target, done = std::move(done), stop] {
        QHash<QUrl, EditableTags> tags = read(urls, stop);
        if (stop.stop_requested())
            return;
        // The receiver is looked at only on its own thread; the application outlives it.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [target, done, stop, tags = std::move(tags)]() mutable {
                if (target && !stop.stop_requested())
                    done(std::move(tags));
            },
            Qt::QueuedConnection);
    });
}

} // namespace moravel::RenameTagReading
