/*
 * Keeps the heard marks in a one-table SQLite database, reached through the read and write calls
 * of a database queue. The constructor creates the table before any other method can name it. Keys
 * are encoded to file-name bytes on the way in and decoded on the way out, so both directions must
 * use the same LocalPath pair. The table's primary key settles duplicates: inserts that meet an
 * existing key are ignored, which is how a first date survives.
 */
#include "core/tracks/HeardTracks.h"

#include "core/base/FileName.h"
#include "core/base/FileStore.h"
#include "platform/FileSystem.h"
#include "platform/LocalPath.h"
#include "platform/StateFile.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

namespace moravel {

namespace {

// The stored time base: seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateSinceEpoch = 978307200;

double referenceSeconds(const QDateTime &date)
{
    // Milliseconds become the fraction: 1.5 seconds after the start of 2001 UTC gives 1.5, and
    // earlier dates give negative numbers.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateSinceEpoch);
}

// Keys hold file names: one that is not UTF-8 keeps its bytes (LocalPath), so that it finds
// its mark again; every other name is its UTF-8 text.
std::string stored(const QString &text)
{
    return LocalPath::encode(text).toStdString();
}

} // namespace

QUrl HeardTracks::defaultURL()
{
    return QUrl::fromLocalFile(
        FileName::childPath(FileName::standardizedPath(applicationSupportFolder().toLocalFile()), QStringLiteral("heard.sqlite")));
}

HeardTracks::HeardTracks(const std::optional<QUrl> &file)
{
    if (file) {
        const QString path = file->toLocalFile();
        FileStore::makeFolder(QFileInfo(path).absolutePath());
        m_database = DatabaseQueue::open(path);
    } else {
        m_database = DatabaseQueue::inMemory();
    }
    m_database->migrate({
        {QStringLiteral("v1"),
         [](SQLite::Database &db) {
             db.exec("CREATE TABLE \"heard\" (\"key\" TEXT NOT NULL PRIMARY KEY, \"heardAt\" DOUBLE NOT NULL)");
         }},
    });
}

std::unique_ptr<HeardTracks> HeardTracks::openKeepingDamage(const QUrl &file, QString &keptAs)
{
    try {
        return std::make_unique<HeardTracks>(file);
    } catch (const DatabaseError &error) {
        // SQLite's extended codes carry the primary code in their low byte: 267
        // (SQLITE_CORRUPT_VTAB) masks to 11, SQLITE_CORRUPT. Every other database error is thrown
        // on, so that a store which merely failed to open is not moved aside.
        const int code = error.code() & 0xff;
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)
            throw;
    }
    // The journals belong to the damaged file: a write-ahead log left beside a new store would
    // be read into it. They go with the file, under its new name.
    const QString path = file.toLocalFile();
    // Comes before the journals, because their new names are built from the name chosen here.
    const QString aside = StateFile::keepAsideNow(path);
    for (const char *journal : {"-wal", "-journal"}) {
        const QString from = path + QLatin1String(journal);
        if (FileSystem::isNameTaken(from))
            FileSystem::moveItem(from, aside + QLatin1String(journal));
    }
    (void)::unlink(LocalPath::encode(path + QStringLiteral("-shm")).constData());
    // Set before the second opening, so the caller learns where the old file went even if that
    // opening throws.
    keptAs = FileName::lastComponent(aside);
    return std::make_unique<HeardTracks>(file);
}

std::optional<QString> HeardTracks::key(const QString &fileName, std::optional<qint64> size)
{
    // Only an unknown size gives no key; an empty file still has one, such as "a.mp3|0".
    if (!size)
        return std::nullopt;
    return fileName + u'|' + QString::number(*size);
}

std::optional<QString> HeardTracks::trackKey(const Track &track)
{
    return key(FileName::lastComponent(track.url.toLocalFile()), track.size);
}

QSet<QString> HeardTracks::allKeys()
{
    return m_database->read([](SQLite::Database &db) {
        QSet<QString> keys;
        SQLite::Statement select(db, "SELECT key FROM heard");
        while (select.executeStep())
            keys.insert(LocalPath::decode(select.getColumn(0).getString()));
        return keys;
    });
}

void HeardTracks::mark(const std::vector<QString> &keys, const QDateTime &date)
{
    if (keys.empty())
        return;
    // Worked out once, so all keys of one call share the same date.
    const double heardAt = referenceSeconds(date);
    m_database->write([&](SQLite::Database &db) {
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO heard (key, heardAt) VALUES (?, ?)");
        for (const QString &key : keys) {
            insert.bind(1, stored(key));
            insert.bind(2, heardAt);
            insert.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next key depends on this.
            insert.reset();
        }
    });
}

void HeardTracks::unmark(const std::vector<QString> &keys)
{
    if (keys.empty())
        return;
    // The whole list goes through one write, so a failure part of the way leaves no key removed.
    m_database->write([&](SQLite::Database &db) {
        SQLite::Statement remove(db, "DELETE FROM heard WHERE key = ?");
        for (const QString &key : keys) {
            remove.bind(1, stored(key));
            remove.exec();
            remove.reset();
        }
    });
}

bool HeardTracks::carryOver(const QString &oldKey, const QString &newKey)
{
    // Two spellings of one name (composed or decomposed accents) are one key to the user.
    if (oldKey.normalized(QString::NormalizationForm_C) == newKey.normalized(QString::NormalizationForm_C))
        return false;
    return m_database->write([&](SQLite::Database &db) {
        // The old key's date is copied, not the present time. The SELECT yields no row when the
        // old key is not heard, and OR IGNORE drops the row when the new key already has one; both
        // cases change 0 rows and return false.
        SQLite::Statement copy(db, "INSERT OR IGNORE INTO heard (key, heardAt) SELECT ?, heardAt FROM heard WHERE key = ?");
        copy.bind(1, stored(newKey));
        copy.bind(2, stored(oldKey));
        return copy.exec() > 0;
    });
}

qint64 HeardTracks::count()
{
    return m_database->read([](SQLite::Database &db) -> qint64 {
        SQLite::Statement select(db, "SELECT COUNT(*) FROM heard");
        return select.executeStep() ? select.getColumn(0).getInt64() : 0;
    });
}

void HeardTracks::clear()
{
    m_database->write([](SQLite::Database &db) { db.exec("DELETE FROM heard"); });
}

} // namespace moravel
