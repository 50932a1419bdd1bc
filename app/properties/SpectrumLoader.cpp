/*
 * Keeps one current build for the latest key and publishes its outcome as a phase. `setKey` starts
 * the delay, `start` hands the work to `m_run`, and `finished` returns through the event loop to
 * make the image. The generation number travels along this path and is compared at both later
 * steps, so an overtaken task drops out without locks.
 */
#include "app/properties/SpectrumLoader.h"

#include "app/properties/SpectrumRules.h"
#include "core/base/Cancellation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace moravel {

SpectrumLoader::SpectrumLoader(Clock &clock, Build build, Run run, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_build(build ? std::move(build) : Build([](const QUrl &url, std::stop_token stop) {
          return Spectrogram::make(url, SpectrumRules::mostColumns, SpectrumRules::parts, std::move(stop));
      }))
    , m_run(run ? std::move(run) : Run([](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }))
{
}

SpectrumLoader::~SpectrumLoader()
{
    stop();
}

void SpectrumLoader::stop()
{
    // A new number disowns a result already queued, which neither cancelling the timer nor the
    // stop request can call back.
    ++m_generation;
    if (m_delay)
        m_delay->cancel();
    m_delay.reset();
    m_stop.request_stop();
}

void SpectrumLoader::setKey(const std::optional<Key> &key)
{
    // `m_started` lets a first call without a key through, although it equals the initially empty
    // `m_key`.
    if (m_started && key == m_key)
        return;
    m_started = true;
    m_key = key;
    stop();
    setPhase(Phase::loading);
    if (!key)
        return;
    // A stop source stays stopped once asked, so each task needs a fresh one.
    m_stop = std::stop_source();
    const std::uint64_t generation = m_generation;
    m_delay = m_clock.singleShot(SpectrumRules::settleDelay, this, [this, generation] { start(generation); });
}

void SpectrumLoader::start(std::uint64_t generation)
{
    if (generation != m_generation || !m_key)
        return;
    m_delay.reset();
    QPointer<SpectrumLoader> self(this);
    // The work owns copies of all it uses, because the loader may be gone while it runs.
    m_run([self, generation, build = m_build, url = m_key->url, stop = m_stop.get_token()] {
        std::shared_ptr<Spectrogram> result;
        bool cancelled = false;
        try {
            result = std::make_shared<Spectrogram>(build(url, stop));
        } catch (const Cancelled &) {
            cancelled = true;
        } catch (...) {
            // Any other failure of the file shows as the failed phase.
        }
        // Posted to the application object, so the worker never touches the loader; `self` is
        // tested on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result = std::move(result), cancelled] {
                if (self)
                    self->finished(generation, result, cancelled);
            },
            Qt::QueuedConnection);
    });
}

void SpectrumLoader::finished(std::uint64_t generation, std::shared_ptr<Spectrogram> result, bool cancelled)
{
    // A stopped task's result or error is never shown; the task that replaced it sets the phase.
    if (generation != m_generation || cancelled)
        return;
    if (!result) {
        setPhase(Phase::failed);
        return;
    }
    // Made before the spectrogram is moved away below, while its pixels are still there.
    QImage image = SpectrumRules::makeImage(result->columns, result->pixels);
    if (image.isNull()) {
        setPhase(Phase::failed);
        return;
    }
    auto ready = std::make_shared<Ready>();
    ready->spectrogram = std::move(*result);
    ready->image = std::move(image);
    setPhase(Phase::ready, std::move(ready));
}

void SpectrumLoader::setPhase(Phase phase, std::shared_ptr<const Ready> ready)
{
    // Loading after loading stays quiet; a result is announced even when the phase is unchanged.
    if (phase == m_phase && !ready && !m_ready)
        return;
    m_phase = phase;
    m_ready = std::move(ready);
    emit phaseChanged();
}

} // namespace moravel
