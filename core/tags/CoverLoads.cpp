/*
 * Decides when a cover load may start and what becomes of its result. begin() records a ticket in
 * the key's entry, the caller loads, and finish() compares the ticket with the entry as it is by
 * then. Invalidation raises the entry's generation, so a ticket from before it no longer matches
 * and its result is dropped.
 */
#include "core/tags/CoverLoads.h"

#include "core/base/SameURL.h"

#include <algorithm>

namespace moravel {

namespace {

constexpr qint64 missesBeforeGivingUp = 3;

bool sameSource(const std::optional<CoverLoads::Sources> &held, const CoverLoads::Sources &asked)
{
    // Nothing held matches nothing, not even an empty list of sources.
    return held && *held == asked;
}

bool mentions(const CoverLoads::Sources &source, const QSet<QString> &files)
{
    const std::vector<QUrl> &urls = source.urls();
    // Compares paths alone; the rest of the URL plays no part.
    return std::any_of(urls.begin(), urls.end(), [&](const QUrl &url) { return files.contains(url.path()); });
}

bool mentions(const std::optional<CoverLoads::Sources> &source, const QSet<QString> &files)
{
    return source && mentions(*source, files);
}

void markOutOfDate(CoverLoads::Entry &entry)
{
    // The running load stays recorded, so no second one starts while it runs; it ends stale.
    ++entry.generation;
    entry.imageSource.reset();
    entry.pixels = 0;
    entry.missSource.reset();
    entry.misses = 0;
}

} // namespace

const std::vector<QUrl> &CoverLoads::Sources::urls() const
{
    static const std::vector<QUrl> none;
    return m_urls ? *m_urls : none;
}

// Asked on every paint of a cover, with the album's tracks: mostly the very list held, else
// copies of the playlist's URLs, which compare at once.
bool operator==(const CoverLoads::Sources &a, const CoverLoads::Sources &b)
{
    // Also true for two default-made lists, whose pointers are both null. A null and an empty list
    // still come out equal below, through urls().
    if (a.m_urls == b.m_urls)
        return true;
    const std::vector<QUrl> &x = a.urls();
    const std::vector<QUrl> &y = b.urls();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameURL);
}

std::optional<CoverLoads::Ticket> CoverLoads::begin(const QString &key, const Sources &tracks, qint64 pixels,
                                                   bool holdsPicture)
{
    // Creates the entry on first sight of the key, even if no load starts.
    Entry &current = entries[key];
    if (current.loading)
        return std::nullopt;
    // A picture loaded for 256 pixels serves a request for 128 but not one for 512. If the caller
    // no longer holds the picture, the record of it doesn't count.
    if (holdsPicture && sameSource(current.imageSource, tracks) && current.pixels >= pixels)
        return std::nullopt;
    // Giving up depends on the sources, not on the size asked for; other sources or an
    // invalidation allow a new try.
    if (current.misses >= missesBeforeGivingUp && sameSource(current.missSource, tracks))
        return std::nullopt;
    Ticket ticket{key, pixels, tracks, current.generation};
    current.loading = ticket;
    return ticket;
}

CoverLoads::Outcome CoverLoads::finish(const Ticket &ticket, bool foundPicture)
{
    const auto it = entries.find(ticket.key);
    if (it == entries.end())
        return Outcome::stale;
    Entry &e = *it;
    // Clears only its own record, and does so before the generation check, so that a stale load
    // too frees the key for the next one.
    if (e.loading == ticket)
        e.loading.reset();
    // Returns before anything is recorded, so a stale failure doesn't count as a miss.
    if (ticket.generation != e.generation)
        return Outcome::stale;
    if (foundPicture) {
        e.imageSource = ticket.source;
        e.pixels = ticket.pixels;
        e.missSource.reset();
        e.misses = 0;
        return Outcome::store;
    }
    e.imageSource.reset();
    e.pixels = 0;
    // With 2 misses for the same sources this one makes 3 and gives up; with other sources the
    // count restarts at 1 and the outcome is retryLater.
    const qint64 previous = sameSource(e.missSource, ticket.source) ? e.misses : 0;
    e.missSource = ticket.source;
    e.misses = previous + 1;
    return e.misses >= missesBeforeGivingUp ? Outcome::gaveUp : Outcome::retryLater;
}

void CoverLoads::invalidate(const QSet<QUrl> &files)
{
    QSet<QString> filePaths;
    for (const QUrl &url : files)
        filePaths.insert(url.path());
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        Entry &e = *it;
        // The key is compared with the paths as well, so an entry can be hit through its key even
        // when it holds no sources.
        const bool concerned = filePaths.contains(it.key()) || mentions(e.imageSource, filePaths)
                               || mentions(e.missSource, filePaths)
                               || (e.loading && mentions(e.loading->source, filePaths));
        if (concerned)
            markOutOfDate(e);
    }
}

void CoverLoads::invalidateAll()
{
    for (Entry &e : entries)
        markOutOfDate(e);
}

} // namespace moravel
