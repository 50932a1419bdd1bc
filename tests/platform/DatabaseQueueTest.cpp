/*
 * Runs DatabaseQueue against in-memory and on-disk SQLite databases: migrations bring up a table,
 * blocks passed to read and write work on it, and the outcome is checked through the queue or by
 * looking at the file itself. Most of the checks concern what remains after a failure, a reopening
 * or an abrupt exit. A queue must be migrated before its table is used, and closed before its file
 * is inspected.
 */
#include "platform/DatabaseQueue.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {
// The closures keep a reference to runs, so the counter must outlive the queue's use of them. It
// goes up before the SQL runs, so it counts attempts, not successes. The second step alters the
// table the first creates and would fail if run out of order.
std::vector<DatabaseQueue::Migration> countingMigrations(int &runs)
{
    return {
        {"v1", [&runs](SQLite::Database &db) { ++runs; db.exec("CREATE TABLE t (a TEXT NOT NULL PRIMARY KEY)"); }},
        {"v2", [&runs](SQLite::Database &db) { ++runs; db.exec("ALTER TABLE t ADD COLUMN b DOUBLE"); }},
    };
}

// Needs the migrations to have run, since table t must exist.
int rowCount(DatabaseQueue &q)
{
    return q.read([](SQLite::Database &db) { return db.execAndGet("SELECT COUNT(*) FROM t").getInt(); });
}
} // namespace

TEST(DatabaseQueue, migrationsRunOnceEachInOrder)
{
    TempFolder dir;
    const QString path = dir.path("store.sqlite");
    int runs = 0;
    {
        auto q = DatabaseQueue::open(path);
        q->migrate(countingMigrations(runs));
        EXPECT_EQ(runs, 2);
        // Column b comes from v2, so this insert works only if both migrations took effect. The
        // closing brace then releases the queue before the file is opened again.
        q->write([](SQLite::Database &db) { db.exec("INSERT INTO t (a, b) VALUES ('x', 1.5)"); });
    }
    auto again = DatabaseQueue::open(path);
    again->migrate(countingMigrations(runs));
    EXPECT_EQ(runs, 2) << "recorded migrations never run again";
    EXPECT_EQ(rowCount(*again), 1);
    EXPECT_EQ(again->appliedMigrations(), (std::vector<QString>{"v1", "v2"}));
}

TEST(DatabaseQueue, aFailingMigrationLeavesNothingHalfDone)
{
    auto q = DatabaseQueue::inMemory();
    const std::vector<DatabaseQueue::Migration> migrations{
        {"v1", [](SQLite::Database &db) { db.exec("CREATE TABLE t (a TEXT)"); }},
        {"v2", [](SQLite::Database &db) {
             db.exec("CREATE TABLE u (a TEXT)");
             // Fails after table u has been created in the same migration, so u can only be absent
             // later if the whole step was rolled back.
             db.exec("THIS IS NOT SQL");
         }},
    };
    EXPECT_THROW(q->migrate(migrations), DatabaseError);
    // Each migration commits by itself: v1 stays recorded although the migrate call that ran it
    // threw.
    EXPECT_EQ(q->appliedMigrations(), (std::vector<QString>{"v1"}));
    EXPECT_FALSE(q->read([](SQLite::Database &db) { return db.tableExists("u"); }));
}

TEST(DatabaseQueue, aWriteIsOneTransaction)
{
    auto q = DatabaseQueue::inMemory();
    int runs = 0;
    q->migrate(countingMigrations(runs));
    // The first insert is valid alone and would remain if each statement committed separately.
    // Zero rows afterwards shows that both were undone.
    EXPECT_THROW(q->write([](SQLite::Database &db) {
        db.exec("INSERT INTO t (a) VALUES ('one')");
        db.exec("INSERT INTO t (a) VALUES ('one')"); // breaks the primary key
    }),
                 DatabaseError);
    EXPECT_EQ(rowCount(*q), 0);
    EXPECT_THROW(q->write([](SQLite::Database &db) {
        db.exec("INSERT INTO t (a) VALUES ('two')");
        // An exception that has nothing to do with SQL also rolls the block back, and reaches the
        // caller under its own type rather than as a DatabaseError.
        throw std::runtime_error("the caller gave up");
    }),
                 std::runtime_error);
    EXPECT_EQ(rowCount(*q), 0);
}

TEST(DatabaseQueue, aFileThatIsNotADatabaseFailsToOpen)
{
    TempFolder dir;
    const QString garbage = dir.write("garbage.sqlite", QByteArray(4096, '\x5a'));
    EXPECT_THROW(DatabaseQueue::open(garbage), DatabaseError);
    // Missing parent folders are not created for the caller; opening fails instead.
    EXPECT_THROW(DatabaseQueue::open(dir.path("no/such/folder/x.sqlite")), DatabaseError);
}

TEST(DatabaseQueue, blocksFromManyThreadsNeverOverlap)
{
    auto q = DatabaseQueue::inMemory();
    int runs = 0;
    q->migrate(countingMigrations(runs));
    // Counts the blocks now running. It is atomic because, were the queue to let blocks overlap,
    // several threads would touch it at once.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value since the loop goes on changing it. The rest is captured by
        // reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                q->write([&](SQLite::Database &db) {
                    // fetch_add returns the value before the increment, so anything but 0 means
                    // another block has entered and not yet left.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    SQLite::Statement s(db, "INSERT INTO t (a) VALUES (?)");
                    // Keys run from "0-0" to "3-49", unique across threads. A duplicate would
                    // break the primary key, and an exception leaving a thread ends the process.
                    s.bind(1, std::to_string(t) + "-" + std::to_string(i));
                    s.exec();
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_FALSE(overlapped);
    // Four threads of 50 inserts each: no write was lost.
    EXPECT_EQ(rowCount(*q), 200);
}

// A database of another program that happens to have a table of a name this one uses is
// refused before anything is written into it: not even the bookkeeping table is added.
TEST(DatabaseQueue, aForeignDatabaseIsRefusedBeforeAnythingIsWritten)
{
    TempFolder dir;
    const QString path = dir.path("foreign.sqlite");
    {
        // Written through SQLite directly, without the queue. The scope closes it so that the
        // bytes read next are the file's final state.
        SQLite::Database foreign(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        foreign.exec("CREATE TABLE heard (name TEXT, plays INTEGER)");
        foreign.exec("INSERT INTO heard VALUES ('x', 3)");
    }
    const QByteArray before = test::contents(path);
    int runs = 0;
    try {
        // Open and migrate sit in one statement, so either may be the one to refuse.
        DatabaseQueue::open(path)->migrate(countingMigrations(runs));
        ADD_FAILURE() << "a foreign database was taken";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), SQLITE_NOTADB);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(test::contents(path), before);
    // The folder listing also catches journal files left beside the database, which comparing its
    // bytes would miss.
    EXPECT_EQ(test::entries(dir.path()), QStringList({"foreign.sqlite"}));

    // An empty file, or one of this program's, is taken.
    EXPECT_NO_THROW(DatabaseQueue::open(dir.path("new.sqlite"))->migrate(countingMigrations(runs)));
    // The counter was still 0 before the first of these two calls, so a total of 2 means the
    // second ran no migration.
    EXPECT_NO_THROW(DatabaseQueue::open(dir.path("new.sqlite"))->migrate(countingMigrations(runs)));
    EXPECT_EQ(runs, 2);
}

// While open, a file database runs in WAL mode: a commit is in the journal at once, and one
// made by a process that is then killed is there when the file opens next.
TEST(DatabaseQueue, commitsOfAKilledProcessSurviveAndTheFileIsLeftInRollbackMode)
{
    TempFolder dir;
    const QString path = dir.path("store.sqlite");
    // The fork comes before any queue is opened here, because an SQLite connection must not be
    // carried across a fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child can't report through the test framework, so it answers by exit status: 9 if the
    // journal mode was WAL, 1 if not. It must leave by _exit, or it would go on as a second copy
    // of the test run.
    if (child == 0) {
        int runs = 0;
        auto q = DatabaseQueue::open(path);
        q->migrate(countingMigrations(runs));
        const bool wal = q->read([](SQLite::Database &db) { return db.execAndGet("PRAGMA journal_mode").getString() == "wal"; });
        q->write([](SQLite::Database &db) { db.exec("INSERT INTO t (a) VALUES ('committed')"); });
        ::_exit(wal ? 9 : 1); // no destructor runs, nothing is closed: as a kill
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9) << "not in WAL mode";
    {
        int runs = 0;
        auto q = DatabaseQueue::open(path);
        q->migrate(countingMigrations(runs));
        // The record of applied migrations outlived the child too, so nothing runs again.
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(rowCount(*q), 1);
    }
    // Opened once the queue's scope has ended. WAL mode is stored in the database file, so
    // "delete" here shows that the queue switched the file back on closing.
    SQLite::Database closed(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(closed.execAndGet("PRAGMA journal_mode").getString(), "delete");
    // A single entry means the -wal and -shm files are gone, leaving a database that can be copied
    // as one file.
    EXPECT_EQ(test::entries(dir.path()), QStringList({"store.sqlite"}));
}
