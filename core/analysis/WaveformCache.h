#pragma once

#include "core/analysis/Waveform.h"
#include "core/analysis/WaveformCacheStats.h"
#include "core/music/MusicFacts.h"
#include "platform/DatabaseQueue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace moravel {

// The results of the one-pass analysis in a SQLite database, keyed by the file's content
// fingerprint, so that a file is analysed once whatever its name or folder. Table `waveform`
// holds the stored waveform with loudness, sample peak and cutoff; table `music` holds tempo
// and key.
//
// Every operation may be called from any thread: all of them go through the one database
// queue, which serialises them; each write is one transaction. The object itself holds no
// other state and is shared by reference. Operations throw DatabaseError; the program's own
// callers treat a failed lookup as a missing row and ignore failed writes.
class WaveformCache {
public:
    struct Levels {
        std::optional<double> loudness;
        std::optional<double> cutoff;

        friend bool operator==(const Levels &, const Levels &) = default;
    };

    using Stats = WaveformCacheStats;

    // "waveforms.sqlite" in the folder "Moravel" of the per-user caches folder. Creates nothing.
    static QUrl defaultLocation();

    // A cache on the file (its folders are made first), or, without a location, in memory.
    // Throws SystemError when the folder cannot be made and DatabaseError when the file cannot
    // be opened as a database or brought up to date.
    explicit WaveformCache(const std::optional<QUrl> &location = std::nullopt);

    // The stored waveform with every column filled and its loudness, peak and cutoff; none
    // without a row of the current format or when the stored bytes do not decode.
    std::optional<Waveform> waveform(const QString &fingerprint);
    std::optional<Levels> levels(const QString &fingerprint);
    // Tempo and key of the current measuring version; the pitch classes are never stored.
    std::optional<MusicFacts> music(const QString &fingerprint);
    bool contains(const QString &fingerprint);

    // Stores (or replaces) the waveform; a new row counts as just played.
    void store(const Waveform &waveform, const QString &fingerprint, const QDateTime &time);
    void storeMusic(const QString &fingerprint, const MusicFacts &music);
    void touch(const QString &fingerprint, const QDateTime &time);
    // Moves the rows of a file whose bytes changed to its new fingerprint; a table that already
    // has a row under the new one keeps both rows as they were.
    void rekey(const QString &oldFingerprint, const QString &newFingerprint);
    void remove(const QString &fingerprint);
    // Deletes waveform rows of other formats and rows not played for `maximumAge` seconds,
    // then the least recently played until the rows fit `byteBudget`, and the music rows
    // left without a waveform or of another version. Gives the waveform rows deleted.
    int trim(std::int64_t byteBudget, const QDateTime &now, double maximumAge);
    Stats stats();
    // Copies every row of this cache into `destination`, replacing its rows of the same
    // fingerprints and keeping the others; all or nothing.
    void copyAllInto(WaveformCache &destination);
    void clear();

    // The database itself, for tests that look at what was written.
    DatabaseQueue &database() { return *m_database; }

private:
    std::unique_ptr<DatabaseQueue> m_database;
};

} // namespace moravel
