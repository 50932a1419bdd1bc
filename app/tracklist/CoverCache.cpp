/*
 * Answers requests from the held pictures and lets CoverLoads decide whether a load must start. A
 * load runs on the pool with its ticket, and the result returns to finish, which checks the
 * ticket, updates the pictures and notifies the requester.
 */
#include "app/tracklist/CoverCache.h"

#include "app/tracklist/CoverThumbnail.h"
#include "core/tags/AlbumCover.h"

#include <QMetaObject>

#include <limits>

namespace moravel {

CoverCache::CoverCache(Clock &clock, Loader loader, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_loader(std::move(loader))
{
}

CoverCache::~CoverCache() = default;

QImage CoverCache::standardLoad(const std::vector<QUrl> &sources, int pixels, std::stop_token stop)
{
    const std::optional<QByteArray> bytes = AlbumCover::load(sources, stop);
    // A null image stands for both no cover and a stopped load, and stopping here saves the
    // decoding.
    if (!bytes || stop.stop_requested())
        return {};
    return CoverThumbnail::decode(*bytes, pixels);
}

std::optional<QImage> CoverCache::request(const QString &key, const CoverLoads::Sources &sources, int pixels,
                                          std::function<void()> onChange)
{
    std::optional<QImage> held = m_images.value(key);
    // No ticket means no load is due, and this request's onChange is then dropped uncalled.
    const std::optional<CoverLoads::Ticket> ticket = m_loads.begin(key, sources, pixels, held.has_value());
    if (!ticket)
        return held;
    ++m_running;
    // Incrementing the largest int would overflow, so the count restarts and the next job gets 1.
    if (m_priority == std::numeric_limits<int>::max())
        m_priority = 0;
    m_pool.start(
        [this, loader = m_loader, ticket = *ticket, onChange = std::move(onChange)](const ReadPool::Job &job) {
            QImage image;
            if (!job.stop().stop_requested())
                image = loader(ticket.source.urls(), int(ticket.pixels), job.stop());
            // Once the cache has gone, nothing is delivered.
            job.deliver(this, [this, ticket, image = std::move(image), onChange] { finish(ticket, image, onChange); });
        },
        ++m_priority);
    return held;
}

void CoverCache::finish(const CoverLoads::Ticket &ticket, const QImage &image, const std::function<void()> &onChange)
{
    --m_running;
    switch (m_loads.finish(ticket, !image.isNull())) {
    case CoverLoads::Outcome::store:
        m_images.insert(image, ticket.key, CoverThumbnail::cost(image));
        break;
    case CoverLoads::Outcome::retryLater:
        // A miss also drops the older picture, so the next request returns nothing held for this
        // key.
        m_images.remove(ticket.key);
        // The list asks again when it redraws, which starts the next attempt.
        if (onChange)
            m_clock.singleShot(retryDelay, this, onChange);
        // The timer calls onChange later, so the immediate call below must be skipped.
        return;
    case CoverLoads::Outcome::gaveUp:
        m_images.remove(ticket.key);
        break;
    case CoverLoads::Outcome::stale:
        break;
    }
    if (onChange)
        onChange();
}

void CoverCache::invalidate(const QSet<QUrl> &files)
{
    m_loads.invalidate(files);
}

void CoverCache::invalidateAll()
{
    m_loads.invalidateAll();
}

} // namespace moravel
