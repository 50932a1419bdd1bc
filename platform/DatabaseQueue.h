#pragma once

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moravel {

// A database operation failed: SQLite's own result code and message.
class DatabaseError : public std::exception {
public:
    DatabaseError(int code, std::string message) : m_code(code), m_message(std::move(message)) {}
    int code() const noexcept { return m_code; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    int m_code;
    std::string m_message;
};

// One SQLite database with every access serialised: a read or write block runs while
// holding the queue, so blocks from different threads never overlap, and each caller
// waits until its own block is done. A write block is one transaction: it commits when
// the block returns and rolls back when it throws.
//
// Every failure surfaces as DatabaseError.
class DatabaseQueue {
public:
    struct Migration {
        QString identifier;
        std::function<void(SQLite::Database &)> apply;
    };

    // Opens (or creates) the database file; its folder must exist. Nothing is written yet.
    static std::unique_ptr<DatabaseQueue> open(const QString &path);
    // A private database that lives as long as the queue.
    static std::unique_ptr<DatabaseQueue> inMemory();
    ~DatabaseQueue();

    // Runs every migration not yet recorded, in the order given, each in its own
    // transaction together with its record; a recorded one never runs again. First of all,
    // before anything is written, a database that holds tables but no bookkeeping table of
    // this program is refused (DatabaseError SQLITE_NOTADB): a foreign file is never touched.
    // A file database then runs in WAL mode with synchronous=NORMAL: a commit does not wait
    // for the disk, and only a power cut (never a crash of the program) can lose the last
    // commits.
    void migrate(const std::vector<Migration> &migrations);
    // The identifiers recorded so far, in the order they were applied.
    std::vector<QString> appliedMigrations();

    template<typename F>
    auto read(F &&block)
    {
        std::lock_guard lock(m_mutex);
        return translated([&] { return block(m_db); });
    }

    template<typename F>
    auto write(F &&block)
    {
        std::lock_guard lock(m_mutex);
        return translated([&] {
            SQLite::Transaction transaction(m_db);
            if constexpr (std::is_void_v<decltype(block(m_db))>) {
                block(m_db);
                transaction.commit();
            } else {
                auto result = block(m_db);
                transaction.commit();
                return result;
            }
        });
    }

    // The bookkeeping table that records applied migrations.
    static constexpr const char *migrationsTable = "moravel_migrations";

private:
    explicit DatabaseQueue(const std::string &path, int flags);

    template<typename F>
    static auto translated(F &&f)
    {
        try {
            return f();
        } catch (const SQLite::Exception &e) {
            throw DatabaseError(e.getErrorCode(), e.what());
        }
    }

    std::mutex m_mutex;
    SQLite::Database m_db;
    bool m_isFile = false;
    bool m_usesWal = false;
};

} // namespace moravel
