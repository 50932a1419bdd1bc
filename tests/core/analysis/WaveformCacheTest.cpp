/*
 * Exercises a waveform cache kept in SQLite, through its public calls and, where those cannot
 * produce a state, through raw SQL on its database. Two tables are involved, one for waveforms and
 * one for tempo and key, both keyed by fingerprint, so many tests check that a call treats the two
 * alike. Helpers build a predictable waveform, list a table's columns, run SQL and fetch a single
 * number. Most tests use a cache built without a location; those about reopening, damaged files or
 * permissions put a file in a temporary folder and close the first handle before the next step.
 */
#include "core/analysis/WaveformCache.h"

#include "platform/SystemError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UtcMoment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace moravel;
using test::utcMoment;
using moravel::test::TempFolder;

namespace {

// Distinct keys made of one repeated letter. They contain no quotes, so the tests can splice them
// straight into SQL text.
const QString fpA = QString(64, 'a');
const QString fpB = QString(64, 'b');
const QString fpC = QString(64, 'c');

// Values depend only on the arguments and the column index, so two calls with equal arguments
// encode alike. Tests that must tell two stored rows apart vary the channel count.
Waveform sampleWaveform(int channels = 2, float level = 0.5f)
{
    Waveform w(channels);
    // Marks the columns as filled, which is what lets the read-back waveform count as complete.
    w.filled.assign(Waveform::columnCount, true);
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < Waveform::columnCount; ++i) {
            // The remainders by 7 and 5 make neighbouring columns differ and put the two edges out
            // of step. At level 0.5 the minimum runs from 0 down to -0.5 (i = 6) and the maximum
            // from 0 up to 0.5 (i = 4), so a swapped or shifted column would change the encoded
            // bytes.
            w.mins[size_t(c)][size_t(i)] = -level * float(i % 7) / 6;
            w.maxs[size_t(c)][size_t(i)] = level * float(i % 5) / 4;
            w.rms[size_t(c)][size_t(i)] = level / 3;
        }
    }
    // Bands belong to a column and not to a channel, hence the separate loop.
    for (int i = 0; i < Waveform::columnCount; ++i)
        w.bands[size_t(i)] = {level / 4, level / 8, 0};
    // -9.25 and 16000 are exact in binary. 0.1f is not, but a float widened to a DOUBLE column and
    // narrowed again gives the same float, so the tests can compare with plain equality.
    w.loudness = -9.25;
    w.samplePeak = 0.1f;
    w.cutoff = 16000;
    return w;
}

// The columns of a table as `PRAGMA table_info` lists them: name, type, not null, primary key.
QStringList tableColumns(WaveformCache &cache, const char *table)
{
    return cache.database().read([&](SQLite::Database &db) {
        QStringList columns;
        SQLite::Statement q(db, std::string("PRAGMA table_info(") + table + ")");
        while (q.executeStep()) {
            columns << QStringLiteral("%1 %2%3%4")
                           .arg(QString::fromStdString(q.getColumn("name").getString()),
                                QString::fromStdString(q.getColumn("type").getString()),
                                q.getColumn("notnull").getInt() ? " NOT NULL" : "",
                                q.getColumn("pk").getInt() ? " PRIMARY KEY" : "");
        }
        return columns;
    });
}

// Goes past the cache's own calls to put rows into states that store() would not write, such as a
// foreign format or a cut blob.
void execute(WaveformCache &cache, const std::string &sql)
{
    cache.database().write([&](SQLite::Database &db) { db.exec(sql); });
}

// Takes the first column of the first row. Queries without a WHERE clause therefore only say
// something definite while the table holds one row or the query is an aggregate.
double scalar(WaveformCache &cache, const std::string &sql)
{
    return cache.database().read([&](SQLite::Database &db) { return db.execAndGet(sql).getDouble(); });
}

} // namespace

TEST(WaveformCache, freshFileGetsTheTablesAndColumnsInOrder)
{
    TempFolder dir;
    // Neither folder exists yet, so opening also has to create the path leading to the file.
    const QUrl location = QUrl::fromLocalFile(dir.path("deep/er/waveforms.sqlite"));
    {
        WaveformCache cache(location);
        EXPECT_EQ(tableColumns(cache, "waveform"),
                  (QStringList{"fingerprint TEXT NOT NULL PRIMARY KEY", "format INTEGER NOT NULL",
                               "channels INTEGER NOT NULL", "data BLOB NOT NULL", "bytes INTEGER NOT NULL",
                               "created DOUBLE NOT NULL", "lastPlayed DOUBLE NOT NULL", "loudness DOUBLE",
                               "peak DOUBLE", "cutoff DOUBLE"}));
        EXPECT_EQ(tableColumns(cache, "music"),
                  (QStringList{"fingerprint TEXT NOT NULL PRIMARY KEY", "version INTEGER NOT NULL", "bpm DOUBLE",
                               "bpmConfidence DOUBLE NOT NULL", "key TEXT", "keyConfidence DOUBLE NOT NULL"}));
        EXPECT_EQ(cache.database().appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4"}));
        // The index SQLite builds for the text primary key has NULL in its sql column, so LIKE
        // skips it and only the index on lastPlayed is counted.
        const double indexed = scalar(cache, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                             "AND tbl_name = 'waveform' AND sql LIKE '%(lastPlayed)%'");
        EXPECT_EQ(indexed, 1);
        cache.store(sampleWaveform(), fpA, utcMoment(100));
    }
    // The first cache went out of scope above, so this one depends entirely on what reached the
    // disk: the recorded migrations and the stored row.
    WaveformCache again(location);
    EXPECT_EQ(again.database().appliedMigrations(), (std::vector<QString>{"v1", "v2", "v3", "v4"}))
        << "recorded once, never run again";
    EXPECT_TRUE(again.contains(fpA));
}

TEST(WaveformCache, theCommandLineShellSeesTheSchema)
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    TempFolder dir;
    const QString path = dir.path("waveforms.sqlite");
    { WaveformCache cache(QUrl::fromLocalFile(path)); }
    QProcess process;
    // Runs after the cache has closed the file, so the shell reads the finished schema from disk.
    process.start(shell, {path, ".schema"});
    // False if the shell does not start or takes longer than ten seconds; the output would mean
    // nothing then.
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString schema = QString::fromUtf8(process.readAllStandardOutput());
    // One unbroken piece of text, so the column order and the constraints must match as well as
    // the names.
    EXPECT_TRUE(schema.contains(
        "CREATE TABLE waveform (fingerprint TEXT PRIMARY KEY NOT NULL, format INTEGER NOT NULL, "
        "channels INTEGER NOT NULL, data BLOB NOT NULL, bytes INTEGER NOT NULL, created DOUBLE NOT NULL, "
        "lastPlayed DOUBLE NOT NULL, loudness DOUBLE, peak DOUBLE, cutoff DOUBLE);"))
        << qPrintable(schema);
    EXPECT_TRUE(schema.contains("CREATE TABLE music (fingerprint TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL, "
                                "bpm DOUBLE, bpmConfidence DOUBLE NOT NULL, key TEXT, keyConfidence DOUBLE NOT NULL);"))
        << qPrintable(schema);
}

TEST(WaveformCache, storedWaveformsReadBackWithTheirLevels)
{
    WaveformCache cache;
    Waveform original = sampleWaveform();
    // Set on the waveform on purpose: store() must not carry these facts along, and the read below
    // has to come back without them.
    original.music = MusicFacts{128, 0.9, CamelotKey{8, CamelotKey::Mode::a}, 0.8, {}};
    cache.store(original, fpA, utcMoment(1000.5));

    const auto read = cache.waveform(fpA);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isComplete());
    EXPECT_EQ(read->channels, 2);
    EXPECT_EQ(read->encoded(), original.encoded());
    EXPECT_EQ(read->loudness, -9.25);
    EXPECT_EQ(read->samplePeak, 0.1f);
    EXPECT_EQ(read->cutoff, 16000);
    EXPECT_FALSE(read->music) << "tempo and key live in their own table";
    // Levels can be fetched on their own, without asking for the whole waveform.
    EXPECT_EQ(cache.levels(fpA), (WaveformCache::Levels{-9.25, 16000}));
    EXPECT_TRUE(cache.contains(fpA));
    EXPECT_FALSE(cache.contains(fpB));
    EXPECT_FALSE(cache.waveform(fpB));
    EXPECT_FALSE(cache.levels(fpB));
    // The half second shows that times are kept as fractional seconds and not rounded to whole
    // ones.
    EXPECT_EQ(scalar(cache, "SELECT created FROM waveform"), 1000.5);
    EXPECT_EQ(scalar(cache, "SELECT lastPlayed FROM waveform"), 1000.5) << "a new row counts as just played";
    // The size of the encoded two-channel sample.
    EXPECT_EQ(scalar(cache, "SELECT bytes FROM waveform"), 36864);

    Waveform unmeasured = sampleWaveform(1);
    unmeasured.loudness.reset();
    unmeasured.samplePeak.reset();
    unmeasured.cutoff.reset();
    // Same fingerprint, fewer channels and no levels: any field left over from the first row would
    // show up below.
    cache.store(unmeasured, fpA, utcMoment(2000));
    const auto replaced = cache.waveform(fpA);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->channels, 1);
    EXPECT_FALSE(replaced->loudness || replaced->samplePeak || replaced->cutoff);
    // An empty optional does not equal a value, so this also proves the row was found. A known
    // waveform without measurements gives empty Levels, whereas an unknown fingerprint gives no
    // Levels at all.
    EXPECT_EQ(cache.levels(fpA), (WaveformCache::Levels{}));
    EXPECT_EQ(scalar(cache, "SELECT created FROM waveform"), 2000) << "replaced whole";
}

TEST(WaveformCache, rowsOfAnotherFormatOrUndecodableBytesAreInvisible)
{
    WaveformCache cache;
    cache.store(sampleWaveform(), fpA, utcMoment(100));
    cache.store(sampleWaveform(), fpB, utcMoment(100));
    // The bytes of this row remain valid; the format number alone has to hide it from all three
    // lookups.
    execute(cache, "UPDATE waveform SET format = 3 WHERE fingerprint = '" + fpA.toStdString() + "'");
    execute(cache, "UPDATE waveform SET data = x'0102' WHERE fingerprint = '" + fpB.toStdString() + "'");
    EXPECT_FALSE(cache.waveform(fpA));
    EXPECT_FALSE(cache.levels(fpA));
    EXPECT_FALSE(cache.contains(fpA));
    EXPECT_FALSE(cache.waveform(fpB)) << "a blob that does not decode counts as missing";
    // contains() does not decode the blob, so it can say yes where waveform() finds nothing.
    EXPECT_TRUE(cache.contains(fpB)) << "the row stays until it is pruned or replaced";

    // The blob now has the length of a two-channel waveform, so the impossible channel count is
    // what must be rejected.
    execute(cache, "UPDATE waveform SET data = zeroblob(36864), channels = 0 WHERE fingerprint = '" + fpB.toStdString() + "'");
    EXPECT_FALSE(cache.waveform(fpB));
    // Too large for a 32-bit int: cut down it would become 1410065407, so the count must be
    // refused before it is used to size anything.
    execute(cache, "UPDATE waveform SET channels = 9999999999 WHERE fingerprint = '" + fpB.toStdString() + "'");
    EXPECT_FALSE(cache.waveform(fpB));

    // The next prune deletes the old format, however recently it was played.
    EXPECT_EQ(cache.trim(1'000'000'000, utcMoment(100), 1e9), 1);
    EXPECT_EQ(cache.stats().count, 1);
}

TEST(WaveformCache, musicFactsReadBackWithoutPitchClasses)
{
    WaveformCache cache;
    EXPECT_FALSE(cache.music(fpA));
    // The last member is filled here and expected empty below, because the table has no column for
    // it.
    cache.storeMusic(fpA, MusicFacts{127.5, 0.7, CamelotKey{11, CamelotKey::Mode::b}, 0.65, {0.1, 0.2}});
    EXPECT_EQ(cache.music(fpA), (MusicFacts{127.5, 0.7, CamelotKey{11, CamelotKey::Mode::b}, 0.65, {}}));
    EXPECT_EQ(QString::fromStdString(cache.database().read(
                  [](SQLite::Database &db) { return db.execAndGet("SELECT key FROM music").getString(); })),
              "11B");

    // Writes a row whose tempo and key are NULL. The lookup then returns empty facts, unlike the
    // lookup at the top of this test, which found no row, so a caller can tell "analysed, nothing
    // found" from "not analysed".
    cache.storeMusic(fpB, MusicFacts{});
    EXPECT_EQ(cache.music(fpB), MusicFacts{}) << "nothing found is remembered as such";
    // A confidence of 0 picks out this row, since the first one was stored with 0.7.
    EXPECT_TRUE(cache.database().read([](SQLite::Database &db) {
        return db.execAndGet("SELECT bpm IS NULL AND key IS NULL FROM music WHERE bpmConfidence = 0").getInt() == 1;
    }));

    cache.storeMusic(fpC, MusicFacts{90, 0.5, std::nullopt, 0, {}});
    // An unreadable key costs only the key; the rest of the row is still returned.
    execute(cache, "UPDATE music SET key = 'F minor' WHERE fingerprint = '" + fpC.toStdString() + "'");
    EXPECT_EQ(cache.music(fpC)->key, std::nullopt) << "only Camelot texts read back";
    // A row of another version is hidden as a whole, just as a waveform of another format is.
    execute(cache, "UPDATE music SET version = 1 WHERE fingerprint = '" + fpC.toStdString() + "'");
    EXPECT_FALSE(cache.music(fpC));
}

TEST(WaveformCache, touchRekeyAndRemoveAddressOneFingerprint)
{
    WaveformCache cache;
    cache.store(sampleWaveform(), fpA, utcMoment(100));
    cache.storeMusic(fpA, MusicFacts{120, 1, std::nullopt, 0, {}});
    // Moves the last played time only; the creation time must stay at 100.
    cache.touch(fpA, utcMoment(500));
    EXPECT_EQ(scalar(cache, "SELECT lastPlayed FROM waveform"), 500);
    EXPECT_EQ(scalar(cache, "SELECT created FROM waveform"), 100);

    // Renaming a fingerprint to itself must leave its rows in place, or the next call would have
    // nothing to move.
    cache.rekey(fpA, fpA);
    cache.rekey(fpA, fpB);
    EXPECT_FALSE(cache.contains(fpA));
    EXPECT_TRUE(cache.contains(fpB));
    // The tempo row moves together with the waveform.
    EXPECT_EQ(cache.music(fpB)->bpm, 120);

    // Onto a fingerprint that has rows: both keep theirs.
    cache.store(sampleWaveform(1), fpC, utcMoment(100));
    cache.storeMusic(fpC, MusicFacts{80, 1, std::nullopt, 0, {}});
    // The target is taken, so nothing moves. Two channels and 120 bpm against one channel and 80
    // bpm show which rows each fingerprint still has.
    cache.rekey(fpB, fpC);
    EXPECT_EQ(cache.waveform(fpB)->channels, 2);
    EXPECT_EQ(cache.waveform(fpC)->channels, 1);
    EXPECT_EQ(cache.music(fpB)->bpm, 120);
    EXPECT_EQ(cache.music(fpC)->bpm, 80);

    cache.remove(fpB);
    EXPECT_FALSE(cache.contains(fpB));
    EXPECT_FALSE(cache.music(fpB));
    EXPECT_TRUE(cache.contains(fpC));
}

TEST(WaveformCache, trimDropsOldRowsThenTheLeastRecentlyPlayedOverBudget)
{
    WaveformCache cache;
    EXPECT_EQ(cache.stats(), (WaveformCache::Stats{0, 0}));
    // Rows of 10, 20 and 30 bytes, played in that order.
    for (const auto &[fp, bytes, played] : {std::tuple{fpA, 10, 100.0}, std::tuple{fpB, 20, 200.0}, std::tuple{fpC, 30, 300.0}}) {
        cache.store(sampleWaveform(), fp, utcMoment(played));
        cache.storeMusic(fp, MusicFacts{});
        // Overwrites the recorded size, which store() had set from the real data. Totals and
        // trimming go by this column and not by the blob's length, so small round numbers work.
        execute(cache, "UPDATE waveform SET bytes = " + std::to_string(bytes) + " WHERE fingerprint = '" + fp.toStdString() + "'");
    }
    EXPECT_EQ(cache.stats(), (WaveformCache::Stats{3, 60}));

    // The arguments are the byte budget, the current time and the greatest age in seconds. The
    // total is 60 bytes and the oldest row was played 200 s ago, so both limits hold.
    EXPECT_EQ(cache.trim(1000, utcMoment(300), 1000), 0) << "within budget and age";
    // 60 bytes exceed 35. Dropping the row played at 100 leaves 50, dropping the one played at 200
    // leaves 30, which fits, so the third stays. The result counts waveform rows, not the music
    // rows that go with them.
    EXPECT_EQ(cache.trim(35, utcMoment(300), 1000), 2);
    EXPECT_FALSE(cache.contains(fpA));
    EXPECT_FALSE(cache.contains(fpB));
    EXPECT_TRUE(cache.contains(fpC));
    EXPECT_FALSE(cache.music(fpA)) << "no music row outlives its waveform";
    EXPECT_TRUE(cache.music(fpC));

    cache.store(sampleWaveform(), fpA, utcMoment(100));
    // At 350 this row was played 250 s ago and is past the limit of 100, while the remaining one
    // was played 50 s ago. The budget is ample, so age alone decides.
    EXPECT_EQ(cache.trim(1'000'000, utcMoment(350), 100), 1) << "played more than 100 s ago";
    EXPECT_TRUE(cache.contains(fpC));
    EXPECT_EQ(cache.trim(0, utcMoment(350), 1e9), 1) << "a budget of 0 leaves nothing";
    EXPECT_EQ(cache.stats(), (WaveformCache::Stats{0, 0}));
    EXPECT_EQ(scalar(cache, "SELECT COUNT(*) FROM music"), 0);
}

TEST(WaveformCache, copyAllIntoReplacesEqualFingerprintsAndKeepsTheRest)
{
    TempFolder dir;
    WaveformCache memory;
    WaveformCache disk(QUrl::fromLocalFile(dir.path("waveforms.sqlite")));
    memory.store(sampleWaveform(2), fpA, utcMoment(100));
    // Makes the last played time differ from the creation time, so that a copy mixing up the two
    // columns would be noticed.
    memory.touch(fpA, utcMoment(250));
    memory.storeMusic(fpA, MusicFacts{100, 0.5, CamelotKey{3, CamelotKey::Mode::a}, 0.9, {}});
    Waveform quiet = sampleWaveform(1);
    quiet.loudness.reset();
    memory.store(quiet, fpB, utcMoment(150));
    // Newer than the row it collides with. The copy must win all the same, since it does not
    // compare times.
    disk.store(sampleWaveform(1), fpA, utcMoment(900));
    disk.store(sampleWaveform(2), fpC, utcMoment(900));

    memory.copyAllInto(disk);
    // One fingerprint replaced, one added and one that only the destination had.
    EXPECT_EQ(disk.stats().count, 3);
    EXPECT_EQ(disk.waveform(fpA)->channels, 2) << "replaced by the copy";
    EXPECT_EQ(disk.waveform(fpA)->encoded(), memory.waveform(fpA)->encoded());
    EXPECT_EQ(scalar(disk, "SELECT created FROM waveform WHERE fingerprint = '" + fpA.toStdString() + "'"), 100);
    EXPECT_EQ(scalar(disk, "SELECT lastPlayed FROM waveform WHERE fingerprint = '" + fpA.toStdString() + "'"), 250);
    // A missing loudness must not turn into 0 on the way, which would read as a measured level.
    EXPECT_EQ(disk.waveform(fpB)->loudness, std::nullopt) << "NULLs stay NULL";
    EXPECT_EQ(disk.music(fpA), memory.music(fpA));
    EXPECT_TRUE(disk.contains(fpC));
    EXPECT_EQ(memory.stats().count, 2) << "the source is left as it was";
}

TEST(WaveformCache, aFailedCopyWritesNothing)
{
    WaveformCache source;
    WaveformCache destination;
    source.store(sampleWaveform(), fpA, utcMoment(100));
    source.store(sampleWaveform(), fpB, utcMoment(100));
    source.storeMusic(fpA, MusicFacts{});
    // A destination that refuses one of the rows.
    execute(destination, "CREATE TRIGGER refuse BEFORE INSERT ON waveform WHEN NEW.fingerprint = '"
                             + fpB.toStdString() + "' BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The trigger aborts only the second fingerprint's insert. The copy has to be all or nothing,
    // so the first waveform and the music row must not remain either.
    EXPECT_THROW(source.copyAllInto(destination), DatabaseError);
    EXPECT_EQ(destination.stats().count, 0);
    EXPECT_FALSE(destination.music(fpA));
}

TEST(WaveformCache, clearEmptiesBothTables)
{
    WaveformCache cache;
    cache.store(sampleWaveform(), fpA, utcMoment(100));
    cache.storeMusic(fpA, MusicFacts{});
    // The music table needs its own check below, because stats() speaks of waveforms only.
    cache.clear();
    EXPECT_EQ(cache.stats(), (WaveformCache::Stats{0, 0}));
    EXPECT_FALSE(cache.music(fpA));
}

TEST(WaveformCache, theDefaultLocationIsInTheCachesFolder)
{
    const QUrl location = WaveformCache::defaultLocation();
    EXPECT_TRUE(location.isLocalFile());
    EXPECT_TRUE(location.toLocalFile().endsWith("/Moravel/waveforms.sqlite"));
    EXPECT_TRUE(location.toLocalFile().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    // Holds only where no cache file has been created in that folder before.
    EXPECT_FALSE(QFile::exists(location.toLocalFile())) << "finding it creates nothing";
    // An address that is not a local file is refused with SystemError, not with the DatabaseError
    // that unreadable databases give.
    EXPECT_THROW(WaveformCache(QUrl("https://example.org/waveforms.sqlite")), SystemError);
}

TEST(WaveformCache, aFileThatIsNotADatabaseDoesNotOpen)
{
    TempFolder dir;
    // The content must not be empty, because SQLite takes an empty file for a new database. These
    // bytes begin with 11, whereas a SQLite file begins with the letter S.
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.append(char(i * 37 + 11));
    const QString path = dir.write("waveforms.sqlite", garbage);
    EXPECT_THROW(WaveformCache(QUrl::fromLocalFile(path)), DatabaseError);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage) << "a file it cannot read is left alone";
}

TEST(WaveformCache, aForeignDatabaseDoesNotOpenOrFailsItsCallsCleanly)
{
    TempFolder dir;
    const QString path = dir.path("waveforms.sqlite");
    {
        // The table name is taken but no migration is recorded, so the cache tries to set up its
        // schema and fails while opening.
        auto db = DatabaseQueue::open(path);
        db->write([](SQLite::Database &d) { d.exec("CREATE TABLE waveform (something TEXT)"); });
    }
    EXPECT_THROW(WaveformCache(QUrl::fromLocalFile(path)), DatabaseError);

    // One that claims to be up to date but has other tables: every call throws, none crashes.
    const QString claimed = dir.path("claimed.sqlite");
    {
        auto db = DatabaseQueue::open(claimed);
        db->write([](SQLite::Database &d) {
            d.exec(std::string("CREATE TABLE ") + DatabaseQueue::migrationsTable + " (identifier TEXT NOT NULL PRIMARY KEY)");
            // With all four identifiers recorded, opening finds nothing left to run and succeeds.
            // The mismatch surfaces only when a call meets the missing columns or the missing
            // music table.
            d.exec(std::string("INSERT INTO ") + DatabaseQueue::migrationsTable + " VALUES ('v1'), ('v2'), ('v3'), ('v4')");
            d.exec("CREATE TABLE waveform (fingerprint TEXT, data TEXT)");
        });
    }
    WaveformCache cache(QUrl::fromLocalFile(claimed));
    EXPECT_THROW(cache.waveform(fpA), DatabaseError);
    EXPECT_THROW(cache.music(fpA), DatabaseError);
    EXPECT_THROW(cache.store(sampleWaveform(), fpA, utcMoment(1)), DatabaseError);
    EXPECT_THROW(cache.trim(0, utcMoment(1), 1), DatabaseError);
    // The source is empty, yet the copy must still throw: the statements do not fit the
    // destination even when there is no row to move.
    EXPECT_THROW(WaveformCache().copyAllInto(cache), DatabaseError);
    // Dereferencing the pointer gives an object that a non-const reference can bind to, and the
    // pointer keeps it alive until the call ends.
    EXPECT_THROW(cache.copyAllInto(*std::make_unique<WaveformCache>()), DatabaseError);
}

TEST(WaveformCache, aFolderThatCannotBeWrittenDoesNotOpen)
{
    TempFolder dir;
    const QString locked = dir.makeFolder("locked");
    test::shareWithOthers(dir.path());
    // Leaves reading and searching the folder but forbids creating entries in it.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
    // Root ignores permission bits, so the attempts must run where the bits count. The outcome
    // returns as bytes and is judged by the caller.
    const auto result = test::whereFilePermissionsHold([&]() -> QByteArray {
        QByteArray outcome;
        // In the first case the folder exists and SQLite cannot create its file, giving
        // DatabaseError. In the second the inner folder itself cannot be made, giving SystemError
        // before any database is involved.
        for (const QString &name : {QString("locked/waveforms.sqlite"), QString("locked/inner/waveforms.sqlite")}) {
            try {
                WaveformCache cache(QUrl::fromLocalFile(dir.path(name)));
                outcome += "opened;";
            } catch (const SystemError &) {
                outcome += "folder;";
            } catch (const DatabaseError &) {
                outcome += "database;";
            }
        }
        return outcome;
    });
    ASSERT_TRUE(result) << "no unprivileged process";
    EXPECT_EQ(*result, "database;folder;");
}

TEST(WaveformCache, aReadOnlyFileServesReadsAndRefusesWrites)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("caches");
    const QString path = folder + "/waveforms.sqlite";
    {
        // Creates the file, runs the migrations and stores a row while writing is still possible,
        // so the later opening has nothing left to write.
        WaveformCache cache(QUrl::fromLocalFile(path));
        cache.store(sampleWaveform(), fpA, utcMoment(100));
    }
    test::shareWithOthers(dir.path());
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
    // The folder is locked too, so SQLite cannot create a journal beside the database either.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto result = test::whereFilePermissionsHold([&]() -> QByteArray {
        try {
            WaveformCache cache(QUrl::fromLocalFile(path));
            QByteArray outcome = cache.contains(fpA) ? "read;" : "missing;";
            // A separate try, so that a refused write is told apart from a cache that would not
            // open or could not be read.
            try {
                cache.store(sampleWaveform(), fpB, utcMoment(100));
                outcome += "written";
            } catch (const DatabaseError &) {
                outcome += "refused";
            }
            return outcome;
        } catch (const DatabaseError &) {
            return "not opened";
        }
    });
    ASSERT_TRUE(result) << "no unprivileged process";
    EXPECT_EQ(*result, "read;refused");
}
