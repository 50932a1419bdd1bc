/*
 * Drives the engine's nodes through loading, playing, seeking and switching devices. `load` opens
 * a file on the worker and `finishLoad` installs it; `play` then goes through `startNode` and
 * `scheduleRest`. A change of position while playing runs `fadeOut`, `handOver` and `startNode` in
 * that order, because the old node must be retiring before another is picked. `m_heldFrame` is the
 * position while not playing; while playing, the position is `m_startFrame` plus the node's own
 * time. Two counters make late work harmless: `m_generation` for schedules and `m_loadGeneration`
 * for loads.
 */
#include "core/playback/AudioPlayer.h"

#include "platform/AudioFileReader.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace moravel {

// Where the threads that count lengths report to: the player while it lives.
struct AudioPlayer::LengthReports {
    std::mutex lock;
    AudioPlayer *player = nullptr;

    void counted(std::uint64_t generation)
    {
        // The lock is held until the call is posted, so the player cannot be destroyed between the
        // test and the post.
        std::lock_guard guard(lock);
        if (player)
            QMetaObject::invokeMethod(
                player, [p = player, generation] { p->lengthCounted(generation); }, Qt::QueuedConnection);
    }
};

namespace {
// Clears the handle as well, so an empty handle means that nothing is running; cancelling an empty
// one does nothing.
void cancel(Fade::TaskHandle &task)
{
    if (task)
        task->cancel();
    task.reset();
}
} // namespace

AudioPlayer::AudioPlayer(QObject *parent)
    : AudioPlayer(std::make_unique<AudioEngine>(), Clock::steady(), parent)
{
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioEngine> engine, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_clock(clock)
{
    // The node is attached but not yet connected, since its format is known only once a file is
    // loaded.
    m_node = m_engine->attachNode();
    m_nodes.push_back(m_node);
    m_lengthReports = std::make_shared<LengthReports>();
    m_lengthReports->player = this;
    m_engine->setOnDeviceLost([this] { QMetaObject::invokeMethod(this, [this] { deviceLost(); }, Qt::QueuedConnection); });
}

AudioPlayer::~AudioPlayer()
{
    // An open under way stops at its next read and hands nothing back; nothing waits for it.
    cancelLoad();
    {
        // Waits for a report that is just being posted; later ones find no player. The counting
        // threads share ownership of this object, so it may outlive the player.
        std::lock_guard guard(m_lengthReports->lock);
        m_lengthReports->player = nullptr;
    }
    // Left to itself, the engine, declared first, would be destroyed last. It goes here while the
    // other members still exist, since its callbacks capture `this`.
    m_engine.reset();
}

// Fades the current node out (or stops it) and makes every earlier end-of-segment callback
// void.
void AudioPlayer::fadeOut(double duration, std::function<void()> completion)
{
    // Raised before any node is stopped, so that an end callback set off by the stop is already
    // out of date.
    ++m_generation;
    cancel(m_fadeIn);
    const NodeId node = m_node;
    if (m_fades && m_engine->isPlaying(node) && !m_retiring.count(node)) {
        // Starts from the volume the node has now: one caught at 0.4 of its fade-in goes down from
        // 0.4, without a jump to full.
        const float from = m_engine->volume(node);
        m_retiring[node] = Fade::run(
            m_clock, this, [this, node](float v) { m_engine->setVolume(node, v); }, from, 0.0f, duration,
            [this, node, completion = std::move(completion)] {
                m_engine->stop(node);
                m_retiring.erase(node);
                if (completion)
                    completion();
            });
        return;
    }
    // A node that is already fading keeps fading.
    if (!m_retiring.count(node))
        m_engine->stop(node);
    if (completion)
        completion();
}

void AudioPlayer::connectNode(NodeId node)
{
    // Reconnects only when the rate or channel count differs from what this node was last
    // connected with. Needs a loaded file.
    const AudioEngine::Format format{m_file->sampleRate(), m_file->channelCount()};
    const auto known = m_formats.find(node);
    if (known != m_formats.end() && known->second == format)
        return;
    m_engine->connect(node, format);
    m_formats[node] = format;
}

// Picks the node that plays next, so that a node that is still fading keeps its own input.
void AudioPlayer::handOver()
{
    // First choice is an idle node that is neither the current one nor fading. Failing that, a new
    // one is attached until there are four.
    for (NodeId n : m_nodes) {
        if (n == m_node || m_retiring.count(n))
            continue;
        if (!m_engine->isPlaying(n)) {
            m_node = n;
            connectNode(n);
            return;
        }
    }
    NodeId chosen;
    if (m_nodes.size() > 3) {
        const auto other = std::find_if(m_nodes.begin(), m_nodes.end(), [this](NodeId n) { return n != m_node; });
        chosen = other != m_nodes.end() ? *other : m_node;
        // With four nodes and none idle, one fade is cut short. Its entry is removed too, or the
        // reused node would still count as fading.
        if (const auto fading = m_retiring.find(chosen); fading != m_retiring.end()) {
            fading->second->cancel();
            m_retiring.erase(fading);
        }
        m_engine->stop(chosen);
    } else {
        chosen = m_engine->attachNode();
        m_nodes.push_back(chosen);
    }
    m_node = chosen;
    connectNode(chosen);
}

void AudioPlayer::scheduleRest(std::int64_t frame)
{
    // The end callback keeps this number. Every later schedule, fade-out or stop raises the
    // counter, so the callback can tell whether it still speaks for the current schedule.
    const std::uint64_t generation = ++m_generation;
    m_startFrame = frame;
    std::int64_t remaining = framesFrom(frame);
    // A segment holds at most `maxSegmentFrames` frames; a longer rest goes in pieces, and
    // only the end of the last one ends the track.
    const auto most = std::int64_t(m_engine->maxSegmentFrames());
    std::int64_t from = frame;
    do {
        // With a limit of 1000 and 2500 frames left, the pieces are 1000, 1000 and 500, and only
        // the last carries the callback. With nothing left the loop still runs once, so an empty
        // piece carries the callback.
        const std::int64_t piece = std::min(remaining, most);
        const bool last = piece == remaining;
        std::function<void()> playedBack;
        if (last) {
            playedBack = [this, generation] {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        // Checked on the player's thread at delivery, not when the engine reports:
                        // a seek or pause may have come in between.
                        if (m_generation == generation && m_state == State::playing)
                            finish();
                    },
                    Qt::QueuedConnection);
            };
        }
        m_engine->scheduleSegment(m_node, m_file, from, std::uint32_t(piece), std::move(playedBack));
        from += piece;
        remaining -= piece;
    } while (remaining > 0);
}

std::int64_t AudioPlayer::framesFrom(std::int64_t frame) const
{
    // A start past the end gives 0 rather than a negative count.
    if (m_file->isLengthKnown())
        return std::max<std::int64_t>(0, m_file->length() - frame);
    // A segment ends where the stream ends: one that reaches past it plays what there is.
    return std::int64_t(m_engine->maxSegmentFrames());
}

void AudioPlayer::startNode(std::int64_t frame)
{
    cancel(m_fadeIn);
    const bool fadesIn = frame > 0 && m_fades;
    // The volume is set before the node plays, or its first samples would sound at the level left
    // by an earlier fade. A start at frame 0 is at full volume at once.
    m_engine->setVolume(m_node, fadesIn ? 0.0f : 1.0f);
    scheduleRest(frame);
    m_engine->play(m_node);
    if (fadesIn) {
        const NodeId node = m_node;
        m_fadeIn = Fade::run(
            m_clock, this, [this, node](float v) { m_engine->setVolume(node, v); }, 0.0f, 1.0f, Fade::quick,
            [this] { m_fadeIn.reset(); });
    }
}

void AudioPlayer::finish()
{
    // Holds the position at the end, so that `currentTime` then equals `duration`. State and
    // position are settled before `onFinished`, which may therefore load or play again.
    m_heldFrame = m_file ? m_file->length() : 0;
    m_state = State::stopped;
    m_engine->pause();
    if (onFinished)
        onFinished();
}

void AudioPlayer::pauseEngineIfIdle()
{
    // Runs when a pause's fade has ended. If playback has resumed or another node is still fading,
    // the engine must go on.
    if (m_state != State::playing && m_retiring.empty())
        m_engine->pause();
}

// Stops every node at once and cancels every fade, leaving nothing that can call back.
void AudioPlayer::silenceAllNodes()
{
    // Comes first, so that callbacks set off by the stops below are void.
    ++m_generation;
    cancel(m_fadeIn);
    for (auto &[node, task] : m_retiring)
        task->cancel();
    m_retiring.clear();
    for (NodeId n : m_nodes)
        m_engine->stop(n);
}

void AudioPlayer::cancelLoad()
{
    // Raising the number drops a result that is already queued, while the stop request ends an
    // open still under way. A stop source cannot be reset once used, so the next load needs a
    // fresh one.
    ++m_loadGeneration;
    m_loading = false;
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
}

void AudioPlayer::load(const QUrl &url)
{
    cancelLoad();
    // Read after `cancelLoad`, which has just raised it; this is the number that `finishLoad`
    // compares.
    const std::uint64_t generation = m_loadGeneration;
    m_loading = true;
    const std::stop_token stop = m_loadStop.get_token();
    m_loads.start([this, generation, url, stop, reports = m_lengthReports](const ReadPool::Job &job) {
        std::shared_ptr<const AudioFileReader> file;
        std::optional<AudioFileError> error;
        try {
            if (!url.isLocalFile())
                throw AudioFileError(AudioFileError::Kind::cannotOpen, url.toString());
            std::unique_ptr<AudioFileReader> opened = AudioFileReader::openForPlayback(
                url.toLocalFile(), stop, [reports, generation] { reports->counted(generation); });
            // Only a known length can reject the file; an estimate of 0 proves nothing.
            if (opened->isLengthKnown() && opened->length() <= 0)
                throw AudioFileError(AudioFileError::Kind::noAudioStream, url.toLocalFile(), QStringLiteral("no audio frames"));
            // The player reads nothing itself: the engine's first segment reads through the
            // streams this open made.
            opened->lendStreamsToNextOpen();
            file = std::move(opened);
        } catch (const AudioFileError &e) {
            file.reset();
            error = e;
        }
        // Delivered only while the player lives.
        job.deliver(this, [this, generation, url, file = std::move(file), error] { finishLoad(generation, url, file, error); });
    });
}

void AudioPlayer::finishLoad(std::uint64_t generation, const QUrl &url, std::shared_ptr<const AudioFileReader> file,
                             const std::optional<AudioFileError> &error)
{
    if (generation != m_loadGeneration)
        return;
    m_loading = false;
    if (error) {
        if (onLoadFailed)
            onLoadFailed(url, *error);
        return;
    }

    // Must come before the new file is installed: it retires the old schedule, and the test below
    // depends on whether the old node is now fading.
    fadeOut(Fade::quick, {});
    m_file = std::move(file);
    // Kept apart from `m_loadGeneration`, which moves on as soon as another load starts, while
    // this file may still be playing and waiting for its length.
    m_fileGeneration = generation;
    m_startFrame = 0;
    m_heldFrame = 0;
    m_state = State::stopped;
    if (m_retiring.count(m_node))
        handOver();
    else
        connectNode(m_node);
    // The engine keeps running, so that the old node's fade-out is heard.
    if (onLoaded)
        onLoaded(url);
}

void AudioPlayer::lengthCounted(std::uint64_t generation)
{
    if (!m_file || generation != m_fileGeneration)
        return;
    // A schedule to the end of the stream covers the file unless it is longer than one
    // segment holds: then it is scheduled again, from where it is.
    if (m_state == State::playing && m_file->length() - m_startFrame > std::int64_t(m_engine->maxSegmentFrames())) {
        // Read before the steps below, which replace the `m_node` and `m_startFrame` it is
        // computed from.
        const std::int64_t frame = framePosition();
        m_heldFrame = frame;
        fadeOut(Fade::quick, {});
        handOver();
        startNode(frame);
    }
    if (onDurationChanged)
        onDurationChanged();
}

void AudioPlayer::play()
{
    if (!m_file || m_state == State::playing)
        return;
    // Comes before any change to nodes or state, so that a throw leaves the player as it was.
    if (!m_engine->isRunning())
        m_engine->start();
    // After a quick pause and resume the current node is still fading out. Another one takes over,
    // and both are heard for a moment.
    if (m_retiring.count(m_node) || m_engine->isPlaying(m_node))
        handOver();
    startNode(m_heldFrame);
    m_state = State::playing;
}

void AudioPlayer::pause()
{
    if (m_state != State::playing)
        return;
    // Must come before the state changes: once paused, `framePosition` returns the held frame
    // instead of asking the node.
    m_heldFrame = framePosition();
    m_state = State::paused;
    fadeOut(Fade::pause, [this] { pauseEngineIfIdle(); });
}

void AudioPlayer::playPause()
{
    if (m_state != State::playing)
        play();
    else
        pause();
}

void AudioPlayer::stop()
{
    cancelLoad();
    silenceAllNodes();
    // Paused directly, because `silenceAllNodes` has cancelled any fade whose completion would
    // have done it.
    m_engine->pause();
    m_file.reset();
    m_heldFrame = 0;
    m_state = State::stopped;
}

void AudioPlayer::seek(double seconds)
{
    if (!m_file || std::isnan(seconds))
        return;
    const double rate = m_file->sampleRate();
    const double wanted = std::max(0.0, seconds) * rate;
    const std::int64_t length = m_file->length();
    // The comparison is made in floating point before rounding, so a huge or infinite time becomes
    // the length and never reaches `llround`. At 44100 Hz, 2.5 s gives frame 110250.
    const std::int64_t target = wanted >= double(length) ? length : std::llround(wanted);
    // With nothing sounding, moving the held frame is enough; `play` starts from it.
    if (m_state != State::playing) {
        m_heldFrame = target;
        return;
    }
    if (target < length) {
        m_heldFrame = target;
        fadeOut(Fade::quick, {});
        handOver();
        startNode(target);
        return;
    }
    // A seek to the end schedules nothing: the current node's callback is made void and `finish`
    // is called directly, so the end is reported once.
    ++m_generation;
    m_engine->stop(m_node);
    finish();
}

void AudioPlayer::skip(double seconds)
{
    // `seek` does the clamping: 10 s back from 4 s asks for -6 and lands on 0.
    if (!m_file)
        seek(seconds);
    else
        seek(currentTime() + seconds);
}

double AudioPlayer::duration() const
{
    if (!m_file || m_file->sampleRate() <= 0)
        return 0;
    return double(m_file->length()) / m_file->sampleRate();
}

double AudioPlayer::currentTime() const
{
    if (!m_file || m_file->sampleRate() <= 0)
        return 0;
    return double(framePosition()) / m_file->sampleRate();
}

std::int64_t AudioPlayer::framePosition() const
{
    if (m_state != State::playing || !m_file)
        return m_heldFrame;
    const std::optional<std::int64_t> time = m_engine->playerTime(m_node);
    if (!time)
        return m_heldFrame;
    // An estimated length does not hold the position back.
    const std::int64_t end = m_file->isLengthKnown() ? m_file->length() : std::numeric_limits<std::int64_t>::max();
    // A node started at frame 44100 that has played 22050 frames is at 66150.
    return std::clamp<std::int64_t>(m_startFrame + *time, 0, end);
}

float AudioPlayer::volume() const
{
    return m_engine->outputVolume();
}

void AudioPlayer::setVolume(float volume)
{
    // NaN is handled first because `std::clamp` would let it through.
    m_engine->setOutputVolume(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f));
}

float AudioPlayer::level() const
{
    return m_engine->mixerVolume();
}

void AudioPlayer::setLevel(float level, bool ramp)
{
    // An earlier ramp would otherwise keep writing to the mixer against the new level.
    cancel(m_levelRamp);
    level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    const float from = m_engine->mixerVolume();
    if (ramp && m_state == State::playing && std::fabs(from - level) > 0.001f) {
        m_levelRamp = Fade::repeat(m_clock, this, Fade::rampStep, [this, from, level](double elapsed) {
            // Computed from the elapsed time rather than added up step by step, so late steps do
            // not shift the end: from 0.8 to 0.4, half of `Fade::ramp` gives 0.6.
            const double f = std::min(1.0, elapsed / Fade::ramp);
            m_engine->setMixerVolume(float(from + f * (double(level) - from)));
            return f >= 1;
        });
        return;
    }
    m_engine->setMixerVolume(level);
}

bool AudioPlayer::setOutputDevice(std::uint32_t deviceId)
{
    const bool wasPlaying = m_state == State::playing;
    const bool hasOutput = m_engine->hasOutputUnit();
    const bool accepted = hasOutput && m_engine->setOutputDevice(deviceId);
    if (wasPlaying) {
        m_heldFrame = framePosition();
        m_state = State::paused;
    }
    // The device changes once the fade-out has been heard on the old one.
    const std::uint64_t generation = m_generation + 1;
    // `fadeOut` raises the counter by one, so `generation` is the value it holds during this fade.
    // If a new file is installed meanwhile, the numbers differ and the switch does not start it
    // playing.
    auto switchOver = [this, wasPlaying, hasOutput, generation] {
        // Playback resumed meanwhile (on the old device) moves over too.
        const bool resume = hasOutput && ((wasPlaying && m_generation == generation) || m_state == State::playing);
        // The user resumed during the fade: the position is taken again, and all nodes fall silent
        // before the engine stops.
        if (m_state == State::playing) {
            m_heldFrame = framePosition();
            m_state = State::paused;
            silenceAllNodes();
        }
        // Stopped rather than paused, so that `play` finds it not running and starts it again.
        m_engine->stop();
        if (resume) {
            try {
                play();
            } catch (const AudioEngineError &) {
                // The track stays paused.
            }
        }
    };
    if (wasPlaying)
        fadeOut(Fade::pause, switchOver);
    else
        switchOver();
    return accepted;
}

bool AudioPlayer::selectOutput(const std::optional<OutputDevice> &device)
{
    if (device)
        return setOutputDevice(device->id);
    const std::optional<OutputDevice> fallback = OutputDevices::defaultDevice();
    if (!fallback)
        return false;
    return setOutputDevice(fallback->id);
}

void AudioPlayer::deviceLost()
{
    // The position is saved before the nodes stop. The track then stays paused until `play` starts
    // the engine again.
    if (m_state == State::playing) {
        m_heldFrame = framePosition();
        m_state = State::paused;
    }
    silenceAllNodes();
    m_engine->stop();
}

} // namespace moravel
