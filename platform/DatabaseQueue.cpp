#include "platform/DatabaseQueue.h"

#include <QFile>


namespace moravel {

DatabaseQueue::DatabaseQueue(const std::string &path, int flags)
    : m_db(path, flags)
{
}

std::unique_ptr<DatabaseQueue> DatabaseQueue::open(const QString &path)
{
    std::unique_ptr<DatabaseQueue> queue = translated([&] {
        return std::unique_ptr<DatabaseQueue>(
            new DatabaseQueue(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
    });
    // SQLite opens lazily: a file that is not a database shows on the first read.
    queue->read([](SQLite::Database &db) { db.exec("SELECT count(*) FROM sqlite_master"); });
    return queue;
}

std::unique_ptr<DatabaseQueue> DatabaseQueue::inMemory()
{
    return translated(
        [] { return std::unique_ptr<DatabaseQueue>(new DatabaseQueue(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)); });
}

void DatabaseQueue::migrate(const std::vector<Migration> &migrations)
{
    write([](SQLite::Database &db) {
        db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + migrationsTable + " (identifier TEXT NOT NULL PRIMARY KEY)");
    });
    for (const Migration &m : migrations) {
        write([&m](SQLite::Database &db) {
            SQLite::Statement seen(db, std::string("SELECT 1 FROM ") + migrationsTable + " WHERE identifier = ?");
            seen.bind(1, m.identifier.toStdString());
            if (seen.executeStep())
                return;
            m.apply(db);
            SQLite::Statement record(db, std::string("INSERT INTO ") + migrationsTable + " (identifier) VALUES (?)");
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
        SQLite::Statement q(db, std::string("SELECT identifier FROM ") + migrationsTable + " ORDER BY rowid");
        while (q.executeStep())
            ids.push_back(QString::fromStdString(q.getColumn(0).getString()));
        return ids;
    });
}

} // namespace moravel
