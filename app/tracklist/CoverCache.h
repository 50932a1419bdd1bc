#pragma once

#include "core/base/Clock.h"
#include "core/base/CostLimitedCache.h"
#include "core/base/ReadPool.h"
#include "core/tags/CoverLoads.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

// The track list's store of decoded cover thumbnails, one per table. A request answers at
// once with what is held for its key and, when that is missing, from other files, or smaller
// than asked for, looks the cover up and decodes it on a worker; the request's `onChange` then
// runs on the main thread so that the list draws the cells of that key again.
//
// Bookkeeping is `CoverLoads`: one load per key at a time, no new load for a held picture of
// the same files that is large enough, and a cover looked for three times in vain is not looked
// for again until its entry is marked out of date or its files change. After the first and
// second miss the list is asked again 2 seconds later. Held pictures are bounded by
// `costLimit` bytes of pixels (4 per pixel), the least recently used going first.
//
// Keys are opaque. Pictures stay held (and are returned) after their entry is marked out of
// date, until the next load of the key replaces or removes them; a load that ends after its
// entry was marked out of date changes nothing but still calls `onChange`.
//
// Main thread. The loads run on the cache's own workers, newest request first, so that what is
// on screen now comes before what was scrolled past; loads not started yet are dropped, and
// running ones asked to stop and left to end on their own (nothing waits for a read), when
// the cache goes.
class CoverCache : public QObject {
    Q_OBJECT

public:
    // Finds and decodes the cover of the files at a pixel size on a worker; a null image for
    // none. Looks at the stop token between steps.
    using Loader = std::function<QImage(const std::vector<QUrl> &sources, int pixels, std::stop_token stop)>;

    static constexpr qint64 costLimit = 64LL * 1024 * 1024;
    static constexpr double retryDelay = 2;
    static constexpr int loadThreads = 2;

    CoverCache(Clock &clock, Loader loader, QObject *parent = nullptr);
    ~CoverCache() override;

    // The album cover lookup (embedded art, else an image beside the tracks) and a thumbnail
    // of it.
    static QImage standardLoad(const std::vector<QUrl> &sources, int pixels, std::stop_token stop);

    // The picture held for the key now (none while there is none), starting a load when one
    // is due; `onChange` runs once that load has ended.
    std::optional<QImage> request(const QString &key, const CoverLoads::Sources &sources, int pixels,
                                  std::function<void()> onChange);

    // Marks out of date the entries concerned by the files, or every entry.
    void invalidate(const QSet<QUrl> &files);
    void invalidateAll();

    const CoverLoads &loads() const { return m_loads; }
    const CostLimitedCache<QString, QImage> &images() const { return m_images; }
    // Loads started and not yet ended.
    int loadsRunning() const { return m_running; }

private:
    void finish(const CoverLoads::Ticket &ticket, const QImage &image, const std::function<void()> &onChange);

    Clock &m_clock;
    Loader m_loader;
    CostLimitedCache<QString, QImage> m_images{costLimit};
    CoverLoads m_loads;
    int m_running = 0;
    // Later requests run first.
    int m_priority = 0;
    ReadPool m_pool{loadThreads, "cover loader"};
};

} // namespace moravel
