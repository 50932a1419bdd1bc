#include "platform/DatabaseQueue.h"

#include "platform/LocalPath.h"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace moravel {

namespace {

// A statement about the bookkeeping table. Appended into one reserved string: GCC 12 takes
// the chain of operator+ for a write out of bounds at -O2 and fails the build.
std::string aboutMigrations(std::string_view before, std::string_view after)
{
    std::string text;
    text.reserve(before.size() + std::strlen(DatabaseQueue::migrationsTable) + after.size());
    text.append(before).append(DatabaseQueue::migrationsTable).append(after);
    return text;
}

} // namespace

DatabaseQueue::DatabaseQueue(const std::string &path, int flags)
    : m_db(path, flags)
{
}

DatabaseQueue::~DatabaseQueue()
{
    // Closed, the file goes back to a rollback journal, so that a process that may not write
    // beside it (a read-only folder) can still read it; a crash leaves it in WAL mode with its
    // journal, which SQLite reads back at the next opening.
    if (m_usesWal) {
        try {
            std::lock_guard lock(m_mutex);
            m_db.exec("PRAGMA journal_mode=DELETE");
        } catch (...) {
        }
    }
}

std::unique_ptr<DatabaseQueue> DatabaseQueue::open(const QString &path)
{
    std::unique_ptr<DatabaseQueue> queue = translated([&] {
        return std::unique_ptr<DatabaseQueue>(
            new DatabaseQueue(LocalPath::encode(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
    });
    // SQLite opens lazily: a file that is not a database shows on the first read.
    queue->read([](SQLite::Database &db) { db.exec("SELECT count(*) FROM sqlite_master"); });
    queue->m_isFile = true;
    return queue;
}

std::unique_ptr<DatabaseQueue> DatabaseQueue::inMemory()
{
    return translated(
        [] { return std::unique_ptr<DatabaseQueue>(new DatabaseQueue(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)); });
}

void DatabaseQueue::migrate(const std::vector<Migration> &migrations)
{
    // Nothing is written into a database that holds anything but this program's tables: a
    // foreign file stays exactly as it was.
    read([](SQLite::Database &db) {
        SQLite::Statement objects(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        bool hasObjects = false;
        bool hasBookkeeping = false;
        while (objects.executeStep()) {
            hasObjects = true;
            hasBookkeeping = hasBookkeeping || objects.getColumn(0).getString() == migrationsTable;
        }
        if (hasObjects && !hasBookkeeping)
            throw DatabaseError(SQLITE_NOTADB, "the database holds tables of another program");
    });
    if (m_isFile) {
        // Commits without waiting for the disk; only a power cut can lose the last of them.
        // Where the journal cannot change (a read-only file), it stays as it is.
        read([this](SQLite::Database &db) {
            try {
                m_usesWal = db.execAndGet("PRAGMA journal_mode=WAL").getString() == "wal";
            } catch (const SQLite::Exception &) {
            }
            db.exec("PRAGMA synchronous=NORMAL");
        });
    }
    write([](SQLite::Database &db) {
        db.exec(aboutMigrations("CREATE TABLE IF NOT EXISTS ", " (identifier TEXT NOT NULL PRIMARY KEY)"));
    });
    for (const Migration &m : migrations) {
        write([&m](SQLite::Database &db) {
            SQLite::Statement seen(db, aboutMigrations("SELECT 1 FROM ", " WHERE identifier = ?"));
            seen.bind(1, m.identifier.toStdString());
            if (seen.executeStep())
                return;
            m.apply(db);
            SQLite::Statement record(db, aboutMigrations("INSERT INTO ", " (identifier) VALUES (?)"));
            record.bind(1, m.identifier.toStdString());
            record.exec();
        });
    }
}

std::vector<QString> DatabaseQueue::appliedMigrations()
{
    return read([](SQLite::Database &db) {
        std::vector<QString> ids;
        if (!db.tableExists(migrationsTable))
            return ids;
        SQLite::Statement q(db, aboutMigrations("SELECT identifier FROM ", " ORDER BY rowid"));
        while (q.executeStep())
            ids.push_back(QString::fromStdString(q.getColumn(0).getString()));
        return ids;
    });
}

} // namespace moravel
