#pragma once

#include "core/base/Hashing.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace moravel {

// The bookkeeping of album-cover loads per cover key: whether a load should start at all, one
// load per key at a time, failed loads counted per set of source files (three in a row and the
// key gives up on them), and entries marked out of date when covers change on disk.
//
// A plain value without locks: the track list keeps it on the main thread, and a load hands
// its result back there before `finish` is called.
struct CoverLoads {
    // The files a cover is looked up from, shared rather than copied: they are asked for on
    // every paint of a cover, and while tags load, the tracks not read yet make one album of
    // the whole folder. Equal when they list equal URLs in the same order.
    class Sources {
    public:
        Sources() = default;
        Sources(std::vector<QUrl> urls) // NOLINT(google-explicit-constructor): a list is its sources
            : m_urls(std::make_shared<const std::vector<QUrl>>(std::move(urls)))
        {
        }
        const std::vector<QUrl> &urls() const;
        friend bool operator==(const Sources &a, const Sources &b);

    private:
        std::shared_ptr<const std::vector<QUrl>> m_urls;
    };

    // One load that was allowed to start.
    struct Ticket {
        QString key;
        qint64 pixels = 0;           // the wanted pixel size
        Sources source;              // the album's track URLs, in the order given
        qint64 generation = 0;       // the entry's generation when the load started

        friend bool operator==(const Ticket &, const Ticket &) = default;
    };

    struct Entry {
        qint64 generation = 0;                           // raised whenever marked out of date
        std::optional<Ticket> loading;                   // the load running for the key
        std::optional<Sources> imageSource;              // what the held picture came from
        qint64 pixels = 0;                               // its pixel size, 0 when none
        std::optional<Sources> missSource;               // the sources of the latest failures
        qint64 misses = 0;                               // failures in a row for missSource

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    enum class Outcome {
        store,      // keep the picture
        retryLater, // drop any held picture, ask again in a little while
        gaveUp,     // drop any held picture; these sources are not loaded again
        stale,      // the result is out of date: drop it
    };

    // Keys once seen keep their entry for the life of the bookkeeping.
    QHash<QString, Entry> entries;

    // The entry of the key, or the empty one.
    Entry entry(const QString &key) const { return entries.value(key); }

    // A ticket when a load should start (and is now recorded as running): not while one runs,
    // not when the held picture has these sources and is big enough, not after three failures
    // in a row for these sources.
    std::optional<Ticket> begin(const QString &key, const Sources &tracks, qint64 pixels, bool holdsPicture);
    // Records the end of the load and says what to do with its result.
    Outcome finish(const Ticket &ticket, bool foundPicture);
    // Marks out of date every entry whose key, held picture, failures or running load concern
    // one of the files; a running load then ends as stale.
    void invalidate(const QSet<QUrl> &files);
    void invalidateAll();

    friend bool operator==(const CoverLoads &, const CoverLoads &) = default;
};

inline size_t qHash(const CoverLoads::Ticket &ticket, size_t seed = 0)
{
    Hasher hasher(seed);
    hasher.add(ticket.key).add(ticket.pixels).add(qsizetype(ticket.source.urls().size()));
    for (const QUrl &url : ticket.source.urls())
        hasher.add(qHash(url));
    return hasher.add(ticket.generation).result();
}

} // namespace moravel

MORAVEL_STD_HASH(moravel::CoverLoads::Ticket)
