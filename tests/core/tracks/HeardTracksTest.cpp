/*
 * Checks the store that remembers which tracks were heard, keyed by file name and size, in an
 * SQLite file or in memory. The tests write through HeardTracks and, where the stored form
 * matters, read the file back through Inspector, a separate read-only connection. Together they
 * pin down the table layout, the rule that the first date of a key stays, and how a mark is copied
 * to a new key after a rename. The last cases cover places and files in which no store can be
 * opened.
 */
#include "core/files/FileActions.h"
#include "core/base/FileStore.h"
#include "core/tracks/HeardTracks.h"
#include "platform/SystemError.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

QDateTime utc(const char *text)
{
    // ISODateWithMs is needed for the fraction in times such as "12:00:00.250Z".
    return QDateTime::fromString(QString(text), Qt::ISODateWithMs).toUTC();
}

// Another connection to the file, the way the sqlite3 shell would look at it.
struct Inspector {
    // Opened read-only, so that looking at the file can neither change it nor create a missing
    // one.
    explicit Inspector(const QString &path) : db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY) {}

    std::vector<std::string> column(const std::string &sql)
    {
        std::vector<std::string> values;
        SQLite::Statement query(db, sql);
        while (query.executeStep())
            values.push_back(query.getColumn(0).getString());
        return values;
    }

    double heardAt(const std::string &key)
    {
        SQLite::Statement query(db, "SELECT heardAt FROM heard WHERE key = ?");
        query.bind(1, key);
        // -1.0 means the key has no row; the dates expected in these tests are all positive.
        return query.executeStep() ? query.getColumn(0).getDouble() : -1.0;
    }

    SQLite::Database db;
};

} // namespace

TEST(HeardTracks, keysAFileByItsNameAndSize)
{
    EXPECT_EQ(HeardTracks::key("a.mp3", 512), QString("a.mp3|512"));
    EXPECT_EQ(HeardTracks::key("Ünïcode – x.flac", 1234567890123), QString("Ünïcode – x.flac|1234567890123"));
    EXPECT_EQ(HeardTracks::key("a.mp3", std::nullopt), std::nullopt);

    Track track(QUrl::fromLocalFile("/music/Album/a.mp3"), 0);
    // A new track has no size yet and therefore no key. Size 0, further down, is a known size and
    // does give one.
    EXPECT_EQ(HeardTracks::trackKey(track), std::nullopt);
    track.size = 512;
    EXPECT_EQ(HeardTracks::trackKey(track), QString("a.mp3|512"));
    track.size = 0;
    EXPECT_EQ(HeardTracks::trackKey(track), QString("a.mp3|0"));
}

TEST(HeardTracks, keepsItsTableInHeardSqliteInTheApplicationFolder)
{
    const QUrl file = HeardTracks::defaultURL();
    EXPECT_EQ(file.toLocalFile(), QDir::cleanPath(applicationSupportFolder().toLocalFile()) + "/heard.sqlite");
    // This must stay an assertion: the next line deletes the whole application folder, and
    // stopping here keeps that from happening outside the temporary directory.
    ASSERT_TRUE(file.toLocalFile().startsWith(QDir::tempPath()));
    QDir(QFileInfo(file.toLocalFile()).absolutePath()).removeRecursively();
    {
        HeardTracks store(file); // makes the application folder too
        // One minute and 40 seconds after the start of 2001 is stored as 100.0.
        store.mark({"a.mp3|512"}, utc("2001-01-01T00:01:40Z"));
        store.mark({"b.mp3|7"}, utc("2024-03-01T12:00:00.250Z"));
    }
    // The store has gone out of scope by now, so the inspector sees what was left on disk after
    // closing.
    Inspector sqlite(file.toLocalFile());
    EXPECT_EQ(sqlite.column("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'heard'"),
              std::vector<std::string> {R"(CREATE TABLE "heard" ("key" TEXT NOT NULL PRIMARY KEY, "heardAt" DOUBLE NOT NULL))"});
    // The values are name, type, not-null flag and place in the primary key. "notnull" is quoted
    // because NOTNULL is also an SQLite operator.
    EXPECT_EQ(sqlite.column("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk FROM pragma_table_info('heard')"),
              (std::vector<std::string> {"key TEXT 1 1", "heardAt DOUBLE 1 0"}));
    EXPECT_EQ(sqlite.column(std::string("SELECT identifier FROM ") + DatabaseQueue::migrationsTable),
              std::vector<std::string> {"v1"});
    // Seconds since the first moment of 2001, UTC.
    EXPECT_DOUBLE_EQ(sqlite.heardAt("a.mp3|512"), 100.0);
    // From 2001-01-01 to 2024-03-01 there are 8460 days, or 730944000 seconds. Noon adds 43200,
    // and the quarter second is kept as .25.
    EXPECT_DOUBLE_EQ(sqlite.heardAt("b.mp3|7"), 730987200.25);
}

TEST(HeardTracks, anExistingStoreIsOpenedAsItIs)
{
    TempFolder folder;
    // Neither "deeper" nor "still" exists yet; opening the store has to create both.
    const QUrl file = folder.url("deeper/still/heard.sqlite");
    {
        HeardTracks store(file);
        store.mark({"a.mp3|512", "b.mp3|1"}, utc("2020-05-05T05:05:05Z"));
    }
    HeardTracks again(file);
    EXPECT_EQ(again.allKeys(), (QSet<QString> {"a.mp3|512", "b.mp3|1"}));
    EXPECT_EQ(again.count(), 2);
    Inspector sqlite(file.toLocalFile());
    // A second "v1" here would mean that reopening had run the migration again.
    EXPECT_EQ(sqlite.column(std::string("SELECT identifier FROM ") + DatabaseQueue::migrationsTable),
              std::vector<std::string> {"v1"});
}

TEST(HeardTracks, aKeyKeepsTheDateItWasFirstHeard)
{
    TempFolder folder;
    const QUrl file = folder.url("heard.sqlite");
    HeardTracks store(file);
    // The list names one key twice, which must neither fail on the primary key nor count as two.
    store.mark({"a.mp3|512", "b.mp3|3", "a.mp3|512"}, utc("2001-01-01T00:00:10Z"));
    // Marking a known key again is accepted but leaves its date at 10 seconds, not 20.
    store.mark({"a.mp3|512"}, utc("2001-01-01T00:00:20Z"));
    store.mark({}, utc("2001-01-01T00:00:30Z"));
    EXPECT_EQ(store.count(), 2);
    EXPECT_DOUBLE_EQ(Inspector(file.toLocalFile()).heardAt("a.mp3|512"), 10.0);

    // A key that was never marked is ignored, and an empty set changes nothing.
    store.unmark({"a.mp3|512", "never.mp3|1"});
    store.unmark({});
    EXPECT_EQ(store.allKeys(), QSet<QString> {"b.mp3|3"});
    // Removing a key forgets its date, so the new mark counts as the first and stores 40.
    store.mark({"a.mp3|512"}, utc("2001-01-01T00:00:40Z"));
    EXPECT_DOUBLE_EQ(Inspector(file.toLocalFile()).heardAt("a.mp3|512"), 40.0);

    store.clear();
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.allKeys().isEmpty());
}

TEST(HeardTracks, carriesAMarkOverToANewKeyOnce)
{
    TempFolder folder;
    const QUrl file = folder.url("heard.sqlite");
    HeardTracks store(file);
    store.mark({"a.mp3|512"}, utc("2001-01-01T00:00:10Z"));

    // An unmarked old key leaves nothing to copy, and the new key must not be created.
    EXPECT_FALSE(store.carryOver("never.mp3|1", "new.mp3|1"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_TRUE(store.carryOver("a.mp3|512", "b.mp3|512"));
    // The second call finds the new key already marked and reports that nothing was written. The
    // old key is still there too, since a mark is copied and not moved.
    EXPECT_FALSE(store.carryOver("a.mp3|512", "b.mp3|512"));
    EXPECT_EQ(store.allKeys(), (QSet<QString> {"a.mp3|512", "b.mp3|512"}));
    EXPECT_DOUBLE_EQ(Inspector(file.toLocalFile()).heardAt("b.mp3|512"), 10.0) << "the date of the first hearing";

    // One name in two Unicode spellings is one key: nothing is written, though the database
    // itself would see two different keys.
    const QString composed = QString("Café.mp3|9").normalized(QString::NormalizationForm_C);
    // Form C holds é as one code point, form D as e followed by a combining accent. The two
    // strings differ for QString and for SQLite, so the store has to compare them in a common
    // form.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    store.mark({composed}, utc("2001-01-01T00:00:10Z"));
    EXPECT_FALSE(store.carryOver(composed, decomposed));
    EXPECT_FALSE(store.carryOver("a.mp3|512", "a.mp3|512"));
    // The three keys are "a.mp3|512", "b.mp3|512" and the composed "Café.mp3|9".
    EXPECT_EQ(store.count(), 3);
}

TEST(HeardTracks, aMarkFollowsItsFileThroughARenameAndAMove)
{
    TempFolder folder;
    // The length of 512 bytes gives the key "a.mp3|512", which is spelled out in the first
    // carryOver below.
    folder.write("Music/a.mp3", QByteArray(512, 'a'));
    folder.makeFolder("Sorted");
    HeardTracks store(std::nullopt);
    const auto keyOf = [](const QUrl &url) {
        return *HeardTracks::key(url.fileName(), QFileInfo(url.toLocalFile()).size());
    };
    store.mark({keyOf(folder.url("Music/a.mp3"))}, QDateTime::currentDateTimeUtc());

    // What the session does after a file action: carry the old key to the new place.
    const FileActions files;
    const FileAction renamed = *files.rename(folder.url("Music/a.mp3"), "b.mp3");
    const QUrl renamedTo = renamed.as<FileAction::Renamed>()->to;
    // The old key is written by hand because the file is no longer under its old name, so its size
    // cannot be read there.
    EXPECT_TRUE(store.carryOver("a.mp3|512", keyOf(renamedTo)));
    const FileAction moved = *files.move(renamedTo, folder.url("Sorted"), NameClash::keepBoth).action;
    EXPECT_FALSE(store.carryOver(keyOf(renamedTo), keyOf(moved.as<FileAction::Moved>()->to)))
        << "a move keeps the name and the size, so the key is the same";
    EXPECT_TRUE(store.allKeys().contains(keyOf(folder.url("Sorted/b.mp3"))));
}

TEST(HeardTracks, failsToOpenWhereNoStoreCanBe)
{
    TempFolder folder;
    // A plain file in the place of the parent folder keeps that folder from being created, so the
    // failure comes from the file system and not from the database.
    folder.write("blocked", "a file where the folder should be");
    EXPECT_THROW(HeardTracks(folder.url("blocked/heard.sqlite")), SystemError);
    // The folder is fine here, but 4096 bytes of "z" lack the header of an SQLite file, which
    // makes it a DatabaseError.
    const QString garbage = folder.write("heard.sqlite", QByteArray(4096, 'z'));
    EXPECT_THROW(HeardTracks(QUrl::fromLocalFile(garbage)), DatabaseError);

    // Without a file the store lives in memory.
    HeardTracks memory(std::nullopt);
    memory.mark({"a.mp3|1"}, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(memory.count(), 1);
}

// Another program's database that happens to have a table "heard" is refused and left exactly
// as it was.
TEST(HeardTracks, aForeignDatabaseWithAHeardTableIsLeftAsItWas)
{
    TempFolder folder;
    const QString path = folder.path("heard.sqlite");
    {
        // The connection lives in its own block, so it is closed before the bytes are read for
        // comparison.
        SQLite::Database foreign(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        foreign.exec("CREATE TABLE heard (song TEXT, times INTEGER)");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The existing table has other columns than the store needs, and the refusal has to come
    // before anything is written.
    EXPECT_THROW(HeardTracks(QUrl::fromLocalFile(path)), DatabaseError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    SQLite::Database again(path.toStdString(), SQLite::OPEN_READONLY);
    // Asking SQLite as well as comparing bytes shows that no migrations table was left behind.
    EXPECT_FALSE(again.tableExists(DatabaseQueue::migrationsTable));
}
