#pragma once

#include "core/analysis/Spectrogram.h"
#include "core/base/Clock.h"

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace moravel {

// The spectrum view's one loading task, without the widget: for each key (a file and its
// revision) it shows loading, waits a moment so that a selection passing over tracks builds
// nothing for them, builds the spectrogram off the main thread and turns it into an image.
// A new key stops the build under way; what a stopped build brings back (result or error) is
// never shown.
//
// Main thread; builds run where `run` puts them and report back through the event loop.
class SpectrumLoader : public QObject {
    Q_OBJECT

public:
    // What the task is for: the file, and a number that changes when the file is rewritten.
    struct Key {
        QUrl url;
        int saved = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    enum class Phase { ready, loading, failed };

    struct Ready {
        Spectrogram spectrogram;
        QImage image;
    };

    // Builds the spectrogram of a file, stopping with Cancelled when asked. Called off the
    // main thread. By default Spectrogram::make with 1024 columns in 4 parts.
    using Build = std::function<Spectrogram(const QUrl &url, std::stop_token stop)>;
    // Starts a piece of work away from the main thread. By default the global thread pool.
    using Run = std::function<void(std::function<void()> work)>;

    explicit SpectrumLoader(Clock &clock = Clock::steady(), Build build = {}, Run run = {}, QObject *parent = nullptr);
    // Asks a build under way to stop; it ends on its own thread and nothing waits for it.
    ~SpectrumLoader() override;

    // Restarts the task when the key differs from the current one (the first key always
    // starts it). No key: stops the task and stays loading.
    void setKey(const std::optional<Key> &key);
    const std::optional<Key> &key() const { return m_key; }

    Phase phase() const { return m_phase; }
    // The spectrogram and its image while ready.
    const Ready *ready() const { return m_ready.get(); }

signals:
    void phaseChanged();

private:
    void setPhase(Phase phase, std::shared_ptr<const Ready> ready = {});
    void start(std::uint64_t generation);
    void finished(std::uint64_t generation, std::shared_ptr<Spectrogram> result, bool cancelled);
    void stop();

    Clock &m_clock;
    Build m_build;
    Run m_run;
    std::optional<Key> m_key;
    bool m_started = false;
    Phase m_phase = Phase::loading;
    std::shared_ptr<const Ready> m_ready;
    // Each task has its number; results of an older one are dropped.
    std::uint64_t m_generation = 0;
    TimerHandle m_delay;
    std::stop_source m_stop;
};

} // namespace moravel
