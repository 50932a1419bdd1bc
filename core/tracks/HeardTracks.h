#pragma once

#include "core/tracks/Track.h"
#include "platform/DatabaseQueue.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace moravel {

// The tracks the user has listened to, kept across runs in "heard.sqlite" so that the list can
// dim them. A mark belongs to a file's name and size, not its path ("a.mp3|512"), so it stays
// when the file is moved, and carryOver takes it along to a new name.
//
// Every operation blocks until the database is done and throws DatabaseError; a failed call
// leaves the store as it was (each write is one transaction).
class HeardTracks {
public:
    // "heard.sqlite" in the application folder: ~/.local/share/Moravel/heard.sqlite.
    static QUrl defaultURL();

    // Opens the store at `file`, making its folder and the table when they are missing; an
    // existing store is kept as it is. Without a file the store lives in memory for this run.
    // Throws SystemError when the folder cannot be made, DatabaseError when the database cannot
    // be opened or set up; nothing half-opened is left then.
    explicit HeardTracks(const std::optional<QUrl> &file);

    // Opens the store at `file` as above; a file there that holds no store of this program's
    // (damaged, or another program's database) is first kept aside as "heard.sqlite.unreadable"
    // (its journal beside it), where nothing is lost, and a new store is made. `keptAs` then
    // tells the file's new name. Throws as the constructor does when no store opens.
    static std::unique_ptr<HeardTracks> openKeepingDamage(const QUrl &file, QString &keptAs);

    // "name|size", the size in decimal digits; none without a size.
    static std::optional<QString> key(const QString &fileName, std::optional<qint64> size);
    // The key of the track's file name and size; none when its size is unknown.
    static std::optional<QString> trackKey(const Track &track);

    QSet<QString> allKeys();
    // Marks the keys heard at `date`; a key already heard keeps its first date. An empty list
    // does nothing.
    void mark(const std::vector<QString> &keys, const QDateTime &date);
    // An empty list does nothing.
    void unmark(const std::vector<QString> &keys);
    // Gives `newKey` the mark of `oldKey`, whose own mark stays. True when `newKey` became heard
    // by this call; false when `oldKey` is not heard, `newKey` already is, or both are one key.
    bool carryOver(const QString &oldKey, const QString &newKey);
    qint64 count();
    void clear();

private:
    std::unique_ptr<DatabaseQueue> m_database;
};

} // namespace moravel
