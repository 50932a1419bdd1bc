#pragma once

#include "core/tracks/TrackIndex.h"

#include <QSet>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace moravel {

// What the analysis queue is asked to work on: the playing track now, the next few ahead, the
// rest while idle; whether background work goes easy on the playing track's drive; and the
// files whose key and tempo their tags already give, which are not measured.
struct AnalysisPlan {
    std::optional<QUrl> now;
    std::vector<QUrl> next;
    std::vector<QUrl> background;
    bool easesOnPlayingDrive = true;
    QSet<QUrl> knownMusic;
    // A plan made on the main thread names its background by position in the playlist's URLs
    // as they stood: `resolve` fills `background` from them on the thread that delivers it, so
    // that a plan does not copy every URL of a long list where the window waits.
    std::shared_ptr<const std::vector<QUrl>> playlistURLs;
    std::vector<TrackIndex> backgroundPositions;
    void resolve();

    // How many tracks after the playing one count as next.
    static constexpr int lookAhead = 3;

    friend bool operator==(const AnalysisPlan &, const AnalysisPlan &) = default;
};

// Hands plans on, off the calling thread, one after another in the order they were posted:
// handing a plan to the analysis queue looks at the playing file's drive, which may be slow to
// answer, and the main thread never waits for a disk. Every plan is delivered; the last one
// posted is the last one delivered.
class PlanDelivery {
public:
    using Deliver = std::function<void(const AnalysisPlan &)>;

    // `deliver` runs on the delivery's own thread, one plan at a time.
    explicit PlanDelivery(Deliver deliver);
    // Plans not yet delivered are dropped; one being delivered is waited for.
    ~PlanDelivery();
    PlanDelivery(const PlanDelivery &) = delete;
    PlanDelivery &operator=(const PlanDelivery &) = delete;

    // Never waits for a delivery.
    void post(AnalysisPlan plan);

private:
    void run();

    const Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<AnalysisPlan> m_plans;
    bool m_closing = false;
    // Last: it starts once everything it reads is there.
    std::thread m_thread;
};

} // namespace moravel
