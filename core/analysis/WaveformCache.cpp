/*
 * Keeps encoded waveforms and the tempo and key facts of tracks in an SQLite database, in two
 * tables that share a fingerprint as primary key. The constructor brings the schema up to date
 * before a query can run, and the queries go through the one `DatabaseQueue` it sets up. Waveform
 * lookups also match the storage format and music lookups the facts' version, so rows written
 * under another one count as misses until `trim` deletes them. `store` and `touch` set the
 * `lastPlayed` time by which `trim` picks what to drop, and music rows last only as long as a
 * waveform row with the same fingerprint.
 */
#include "core/analysis/WaveformCache.h"

#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Column.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace moravel {

namespace {

// The placeholder order is shared by `store`, which binds by number, and by `waveformColumns` in
// `copyAllInto`; a change here has to be made in both. REPLACE drops an existing row with the same
// fingerprint, so no old column value survives.
constexpr const char *waveformInsert =
    "INSERT OR REPLACE INTO waveform (fingerprint, format, channels, data, bytes, created, lastPlayed,\n"
    "                                 loudness, peak, cutoff)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// `storeMusic` and `musicColumns` in `copyAllInto` both follow this placeholder order.
constexpr const char *musicInsert =
    "INSERT OR REPLACE INTO music (fingerprint, version, bpm, bpmConfidence, key, keyConfidence)\n"
    "VALUES (?, ?, ?, ?, ?, ?)";

// The steps build on one another: v2 and v3 alter the table that v1 creates, so their order
// matters. A database that already has v1 gets its later columns only through the later steps,
// which is why a new column needs a new step, not an edit to an old one.
std::vector<DatabaseQueue::Migration> migrations()
{
    return {
        {"v1",
         [](SQLite::Database &db) {
             db.exec("CREATE TABLE waveform (fingerprint TEXT PRIMARY KEY NOT NULL, format INTEGER NOT NULL, "
                     "channels INTEGER NOT NULL, data BLOB NOT NULL, bytes INTEGER NOT NULL, created DOUBLE NOT NULL, "
                     "lastPlayed DOUBLE NOT NULL)");
             // Lets `trim` walk the rows from the longest unplayed onwards without sorting the
             // table.
             db.exec("CREATE INDEX waveform_lastPlayed ON waveform (lastPlayed)");
         }},
        {"v2",
         [](SQLite::Database &db) {
             // Rows that exist already get NULL in an added column, which `optionalDouble` reads
             // back as no value.
             db.exec("ALTER TABLE waveform ADD COLUMN loudness DOUBLE");
             db.exec("ALTER TABLE waveform ADD COLUMN peak DOUBLE");
         }},
        {"v3", [](SQLite::Database &db) { db.exec("ALTER TABLE waveform ADD COLUMN cutoff DOUBLE"); }},
        {"v4",
         [](SQLite::Database &db) {
             // `bpm` and `key` may be NULL, for a track where none was found, while both
             // confidences must be present.
             db.exec("CREATE TABLE music (fingerprint TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL, bpm DOUBLE, "
                     "bpmConfidence DOUBLE NOT NULL, key TEXT, keyConfidence DOUBLE NOT NULL)");
         }},
    };
}

// Keeps the milliseconds as a fraction: 1500 ms becomes 1.5. `trim` subtracts its maximum age from
// this value, so that age is in seconds too.
double secondsSince1970(const QDateTime &time) { return double(time.toMSecsSinceEpoch()) / 1000.0; }

std::string text(const QString &s) { return s.toStdString(); }

// Binding an index without a value writes NULL, the counterpart of the check in `optionalDouble`.
void bindOptional(SQLite::Statement &q, int index, const std::optional<double> &value)
{
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

// The NULL check has to come first, because SQLite converts NULL to 0.0 when asked for a double,
// and a missing loudness would then look like a measured 0.
std::optional<double> optionalDouble(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getDouble();
}

// A stored value as SQLite holds it, so that a copy writes back exactly what it read.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, QByteArray>;

// Goes by the type of the stored value, not the declared type of the column. Text and blobs are
// copied out, since SQLite's own memory for them lasts only until the statement steps on, is reset
// or ends.
Value valueOf(const SQLite::Column &column)
{
    if (column.isInteger())
        return column.getInt64();
    if (column.isFloat())
        return column.getDouble();
    if (column.isText())
        return column.getString();
    if (column.isBlob())
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    return std::monostate{};
}

// Writes each alternative back with its own SQLite type; `std::monostate`, the last case, becomes
// NULL.
void bindValue(SQLite::Statement &q, int index, const Value &value)
{
    if (const auto *i = std::get_if<std::int64_t>(&value))
        q.bind(index, *i);
    else if (const auto *d = std::get_if<double>(&value))
        q.bind(index, *d);
    else if (const auto *s = std::get_if<std::string>(&value))
        q.bind(index, *s);
    else if (const auto *b = std::get_if<QByteArray>(&value))
        q.bind(index, b->constData(), int(b->size()));
    else
        q.bind(index);
}

using Row = std::vector<Value>;

// Reads a whole table into memory. Values are picked by name, so each row follows the order of
// `names` and not that of the table, where columns added by migrations come last. The table name
// is joined into the SQL because SQLite cannot bind identifiers, so pass only fixed names.
std::vector<Row> fetchAll(SQLite::Database &db, const char *table, const std::vector<const char *> &names)
{
    SQLite::Statement q(db, std::string("SELECT * FROM ") + table);
    std::vector<Row> rows;
    while (q.executeStep()) {
        Row row;
        for (const char *name : names)
            row.push_back(valueOf(q.getColumn(name)));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// The generic cache location is shared between applications, hence the folder of its own. Nothing
// is created here; the constructor makes the folder when it opens the file.
QUrl WaveformCache::defaultLocation()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QUrl::fromLocalFile(caches + QStringLiteral("/Moravel/waveforms.sqlite"));
}

// Without a location the cache lives in memory only. With one, it has to be a local file: other
// URLs throw EINVAL before the disk is touched. Missing parent folders are created first, because
// SQLite creates a database file but not the folders above it.
WaveformCache::WaveformCache(const std::optional<QUrl> &location)
{
    if (!location) {
        m_database = DatabaseQueue::inMemory();
    } else {
        if (!location->isLocalFile())
            throw SystemError(EINVAL, location->toString());
        const QString path = location->toLocalFile();
        const QString folder = QFileInfo(path).absolutePath();
        std::error_code error;
        // A folder that already exists leaves `error` clear, so only a real failure throws.
        std::filesystem::create_directories(std::filesystem::path(LocalPath::encode(folder).toStdString()), error);
        if (error)
            throw SystemError(error.value(), folder);
        m_database = DatabaseQueue::open(path);
    }
    m_database->migrate(migrations());
}

// Returns nothing for an unknown fingerprint, another storage format, a channel count out of range
// or data that does not decode, so callers can treat all of these as a miss. The levels lie in
// columns of their own and are put back after decoding.
std::optional<Waveform> WaveformCache::waveform(const QString &fingerprint)
{
    return m_database->read([&](SQLite::Database &db) -> std::optional<Waveform> {
        SQLite::Statement q(db, "SELECT channels, data, loudness, peak, cutoff FROM waveform WHERE fingerprint = ? AND format = ?");
        q.bind(1, text(fingerprint));
        q.bind(2, Waveform::storageFormat);
        if (!q.executeStep())
            return std::nullopt;
        const std::int64_t channels = q.getColumn(0).getInt64();
        const SQLite::Column data = q.getColumn(1);
        // Guards the narrowing to `int` below.
        if (channels <= 0 || channels > std::numeric_limits<int>::max())
            return std::nullopt;
        auto waveform = Waveform::decoded(QByteArray(static_cast<const char *>(data.getBlob()), data.getBytes()), int(channels));
        if (!waveform)
            return std::nullopt;
        waveform->loudness = optionalDouble(q.getColumn(2));
        // `store` widened the float to a double, which is exact, so narrowing it again gives the
        // same peak.
        if (const auto peak = optionalDouble(q.getColumn(3)))
            waveform->samplePeak = float(*peak);
        waveform->cutoff = optionalDouble(q.getColumn(4));
        return waveform;
    });
}

// Leaves the blob unread, which makes it cheaper than `waveform`. No result means no row in the
// current format; a result with empty fields means the row exists but those values were not
// measured.
std::optional<WaveformCache::Levels> WaveformCache::levels(const QString &fingerprint)
{
    return m_database->read([&](SQLite::Database &db) -> std::optional<Levels> {
        SQLite::Statement q(db, "SELECT loudness, cutoff FROM waveform WHERE fingerprint = ? AND format = ?");
        q.bind(1, text(fingerprint));
        q.bind(2, Waveform::storageFormat);
        if (!q.executeStep())
            return std::nullopt;
        return Levels{optionalDouble(q.getColumn(0)), optionalDouble(q.getColumn(1))};
    });
}

// The key is stored as the text `storeMusic` takes from `description()`, and is parsed back here.
std::optional<MusicFacts> WaveformCache::music(const QString &fingerprint)
{
    return m_database->read([&](SQLite::Database &db) -> std::optional<MusicFacts> {
        SQLite::Statement q(db, "SELECT bpm, bpmConfidence, key, keyConfidence FROM music WHERE fingerprint = ? AND version = ?");
        q.bind(1, text(fingerprint));
        q.bind(2, MusicFacts::version);
        if (!q.executeStep())
            return std::nullopt;
        MusicFacts facts;
        facts.bpm = optionalDouble(q.getColumn(0));
        facts.bpmConfidence = q.getColumn(1).getDouble();
        if (const SQLite::Column key = q.getColumn(2); !key.isNull())
            facts.key = CamelotKey::parseCamelot(QString::fromStdString(key.getString()));
        facts.keyConfidence = q.getColumn(3).getDouble();
        return facts;
    });
}

// EXISTS yields one row holding 0 or 1. The data is not decoded, so true does not promise that
// `waveform` returns a value.
bool WaveformCache::contains(const QString &fingerprint)
{
    return m_database->read([&](SQLite::Database &db) {
        SQLite::Statement q(db, "SELECT EXISTS(SELECT 1 FROM waveform WHERE fingerprint = ? AND format = ?)");
        q.bind(1, text(fingerprint));
        q.bind(2, Waveform::storageFormat);
        return q.executeStep() && q.getColumn(0).getInt() != 0;
    });
}

// Encodes before entering the write, which keeps that work off the database. `created` and
// `lastPlayed` both start at `time`, also when an older row is replaced. The blob's size gets its
// own column so that `stats` and `trim` can add up sizes without loading blobs.
void WaveformCache::store(const Waveform &waveform, const QString &fingerprint, const QDateTime &time)
{
    const QByteArray data = waveform.encoded();
    const double seconds = secondsSince1970(time);
    m_database->write([&](SQLite::Database &db) {
        SQLite::Statement q(db, waveformInsert);
        q.bind(1, text(fingerprint));
        q.bind(2, Waveform::storageFormat);
        q.bind(3, waveform.channels);
        q.bind(4, data.constData(), int(data.size()));
        q.bind(5, std::int64_t(data.size()));
        q.bind(6, seconds);
        q.bind(7, seconds);
        bindOptional(q, 8, waveform.loudness);
        bindOptional(q, 9, waveform.samplePeak ? std::optional<double>(double(*waveform.samplePeak)) : std::nullopt);
        bindOptional(q, 10, waveform.cutoff);
        q.exec();
    });
}

// Does not check for a waveform row, but the next `trim` deletes the facts if there is none by
// then.
void WaveformCache::storeMusic(const QString &fingerprint, const MusicFacts &music)
{
    m_database->write([&](SQLite::Database &db) {
        SQLite::Statement q(db, musicInsert);
        q.bind(1, text(fingerprint));
        q.bind(2, MusicFacts::version);
        bindOptional(q, 3, music.bpm);
        q.bind(4, music.bpmConfidence);
        if (music.key)
            q.bind(5, text(music.key->description()));
        else
            q.bind(5);
        q.bind(6, music.keyConfidence);
        q.exec();
    });
}

// Changes nothing when the fingerprint is unknown.
void WaveformCache::touch(const QString &fingerprint, const QDateTime &time)
{
    m_database->write([&](SQLite::Database &db) {
        SQLite::Statement q(db, "UPDATE waveform SET lastPlayed = ? WHERE fingerprint = ?");
        q.bind(1, secondsSince1970(time));
        q.bind(2, text(fingerprint));
        q.exec();
    });
}

// OR IGNORE keeps a row already stored under the new fingerprint; the old row then stays where it
// is. The tables are handled separately, so the music row can move even when the waveform row does
// not.
void WaveformCache::rekey(const QString &oldFingerprint, const QString &newFingerprint)
{
    if (oldFingerprint == newFingerprint)
        return;
    m_database->write([&](SQLite::Database &db) {
        for (const char *sql : {"UPDATE OR IGNORE waveform SET fingerprint = ? WHERE fingerprint = ?",
                                "UPDATE OR IGNORE music SET fingerprint = ? WHERE fingerprint = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, text(newFingerprint));
            q.bind(2, text(oldFingerprint));
            q.exec();
        }
    });
}

void WaveformCache::remove(const QString &fingerprint)
{
    m_database->write([&](SQLite::Database &db) {
        for (const char *sql : {"DELETE FROM waveform WHERE fingerprint = ?", "DELETE FROM music WHERE fingerprint = ?"}) {
            SQLite::Statement q(db, sql);
            q.bind(1, text(fingerprint));
            q.exec();
        }
    });
}

// Works in three steps: rows too old or in another format go first, then the longest unplayed
// until the total fits the budget, then music rows left without a waveform. The result counts
// waveform rows only.
int WaveformCache::trim(std::int64_t byteBudget, const QDateTime &now, double maximumAge)
{
    return m_database->write([&](SQLite::Database &db) {
        SQLite::Statement stale(db, "DELETE FROM waveform WHERE lastPlayed < ? OR format != ?");
        // With now at 1000 s and a maximum age of 300 s, rows last played before 700 go, and one
        // played at exactly 700 stays.
        stale.bind(1, secondsSince1970(now) - maximumAge);
        stale.bind(2, Waveform::storageFormat);
        int removed = stale.exec();

        // Holds an error from the budget step so that the music rows are still cleaned up before
        // it is rethrown.
        std::exception_ptr failure;
        try {
            // SUM over an empty table is NULL; COALESCE turns it into 0.
            SQLite::Statement sum(db, "SELECT COALESCE(SUM(bytes), 0) FROM waveform");
            std::int64_t total = sum.executeStep() ? sum.getColumn(0).getInt64() : 0;
            if (total > byteBudget) {
                // The fingerprints are collected first and the walk is closed before anything is
                // deleted, as changing a table while a SELECT steps through it makes its further
                // rows unpredictable. With sizes 40, 30 and 50 from oldest to newest and a budget
                // of 60, the total falls from 120 to 80 to 50, so the first two go.
                std::vector<std::string> doomed;
                {
                    SQLite::Statement walk(db, "SELECT fingerprint, bytes FROM waveform ORDER BY lastPlayed ASC");
                    while (total > byteBudget && walk.executeStep()) {
                        doomed.push_back(walk.getColumn(0).getString());
                        total -= walk.getColumn(1).getInt64();
                    }
                }
                SQLite::Statement remove(db, "DELETE FROM waveform WHERE fingerprint = ?");
                for (const std::string &fingerprint : doomed) {
                    // SQLite refuses new bindings on a statement that has been stepped until it is
                    // reset.
                    remove.reset();
                    remove.bind(1, fingerprint);
                    remove.exec();
                }
                removed += int(doomed.size());
            }
        } catch (const SQLite::Exception &) {
            failure = std::current_exception();
        }

        try {
            // Has to follow the deletions above to catch the music of the rows they removed. NOT
            // IN would match nothing if the subquery gave a NULL, which the NOT NULL on
            // `fingerprint` rules out.
            SQLite::Statement orphans(db, "DELETE FROM music WHERE version != ? OR fingerprint NOT IN (SELECT fingerprint FROM waveform)");
            orphans.bind(1, MusicFacts::version);
            orphans.exec();
        } catch (const SQLite::Exception &) {
            // Stale music rows only take room; they never read back.
        }
        if (failure)
            std::rethrow_exception(failure);
        return removed;
    });
}

// Counts every stored row, including those in an old format that lookups skip.
WaveformCache::Stats WaveformCache::stats()
{
    return m_database->read([](SQLite::Database &db) {
        SQLite::Statement q(db, "SELECT COUNT(*) AS count, COALESCE(SUM(bytes), 0) AS bytes FROM waveform");
        Stats stats;
        if (q.executeStep()) {
            stats.count = q.getColumn("count").getInt();
            stats.bytes = q.getColumn("bytes").getInt64();
        }
        return stats;
    });
}

// Copies rows as stored, with their times, formats and versions, and replaces those in the
// destination that have the same fingerprint. Everything is read into memory before the write
// begins, so the two databases are never in use inside one another, at the price of holding all
// blobs at once.
void WaveformCache::copyAllInto(WaveformCache &destination)
{
    // Must list the columns in the placeholder order of `waveformInsert`, because values are bound
    // by position.
    static const std::vector<const char *> waveformColumns{"fingerprint", "format",     "channels", "data",
                                                           "bytes",       "created",    "lastPlayed",
                                                           "loudness",    "peak",       "cutoff"};
    static const std::vector<const char *> musicColumns{"fingerprint", "version", "bpm",
                                                        "bpmConfidence", "key", "keyConfidence"};
    std::vector<Row> waveforms;
    std::vector<Row> music;
    m_database->read([&](SQLite::Database &db) {
        waveforms = fetchAll(db, "waveform", waveformColumns);
        music = fetchAll(db, "music", musicColumns);
    });
    destination.m_database->write([&](SQLite::Database &db) {
        auto insertAll = [&db](const char *sql, const std::vector<Row> &rows) {
            SQLite::Statement q(db, sql);
            for (const Row &row : rows) {
                q.reset();
                // SQL parameters count from 1, so `row[0]` goes to parameter 1.
                for (size_t i = 0; i < row.size(); ++i)
                    bindValue(q, int(i) + 1, row[i]);
                q.exec();
            }
        };
        insertAll(musicInsert, music);
        insertAll(waveformInsert, waveforms);
    });
}

// Empties both tables but leaves the schema, so the cache can be used again at once.
void WaveformCache::clear()
{
    m_database->write([](SQLite::Database &db) {
        db.exec("DELETE FROM waveform");
        db.exec("DELETE FROM music");
    });
}

} // namespace moravel
