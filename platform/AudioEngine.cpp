#include "platform/AudioEngine.h"

#include "platform/AudioDevices.h"
#include "platform/AudioFileReader.h"
#include "platform/SampleConverter.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace moravel {

AudioEngineError::AudioEngineError(QString detail)
    : m_detail(std::move(detail))
    , m_what("cannot start the audio output: " + m_detail.toStdString())
{
}

namespace {

constexpr int maxSegmentsPerRun = 256;
constexpr double bufferSeconds = 0.5; // how far ahead of the render a node is decoded
constexpr int maxDecodeChunk = 4096;  // file frames per decoding step
constexpr int flushRoom = 1024;       // room kept for what a resampler still holds
// How often the worker looks at a device that should be playing, in case it stopped.
constexpr std::chrono::milliseconds deviceWatchInterval{100};
// How long a paused device stays open.
constexpr std::chrono::seconds idleDeviceClose{2};

int roundUpToPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Interleaved stereo frames handed from one writing thread to one reading thread, without
// locks: each side only moves its own counter.
class FrameRing {
public:
    explicit FrameRing(int capacityFrames)
        : m_capacity(roundUpToPowerOfTwo(capacityFrames))
        , m_data(size_t(m_capacity) * AudioEngine::outputChannels)
    {
    }

    int capacity() const { return m_capacity; }
    int readable() const { return int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire)); }
    int writable() const { return m_capacity - readable(); }

    // Writer only; `frames` must fit. Frame i is left[i × stride], right[i × stride]: planar
    // channels have a stride of 1, interleaved stereo 2, and mono passes one channel twice.
    void write(const float *left, const float *right, int stride, int frames)
    {
        const std::int64_t w = m_written.load(std::memory_order_relaxed);
        for (int i = 0; i < frames; ++i) {
            const size_t at = size_t((w + i) & (m_capacity - 1)) * 2;
            m_data[at] = left[size_t(i) * size_t(stride)];
            m_data[at + 1] = right[size_t(i) * size_t(stride)];
        }
        m_written.store(w + frames, std::memory_order_release);
    }

    // Reader only: adds `frames` frames (which must be readable) into `out`, frame i scaled
    // by from + (to − from) × (i + 1) / span, and consumes them.
    void mixInto(float *out, int frames, float from, float to, int span)
    {
        const std::int64_t r = m_read.load(std::memory_order_relaxed);
        const float step = (to - from) / float(span);
        for (int i = 0; i < frames; ++i) {
            const size_t at = size_t((r + i) & (m_capacity - 1)) * 2;
            const float g = from + step * float(i + 1);
            out[2 * i] += m_data[at] * g;
            out[2 * i + 1] += m_data[at + 1] * g;
        }
        m_read.store(r + frames, std::memory_order_release);
    }

private:
    const int m_capacity;
    std::vector<float> m_data;
    std::atomic<std::int64_t> m_read{0};
    std::atomic<std::int64_t> m_written{0};
};

struct Segment {
    std::shared_ptr<const AudioFileReader> file;
    std::int64_t startFrame = 0;
    std::uint32_t frameCount = 0;
    std::function<void()> playedBack;
    // The run's written-frame count just after the segment's last frame; −1 until decoded.
    std::atomic<std::int64_t> endMark{-1};
};

// One play of a node, from its first scheduled segment until the node is stopped.
struct Run {
    Run(int capacityFrames, double rate)
        : ring(capacityFrames)
        , segments(new Segment[maxSegmentsPerRun])
        , fileRate(rate)
    {
    }

    FrameRing ring;
    std::unique_ptr<Segment[]> segments;
    std::atomic<int> segmentCount{0};     // written by the owner, after the segment is filled in
    std::atomic<int> playedBack{0};       // written by the render
    std::atomic<std::int64_t> rendered{0}; // written by the render
    std::atomic<bool> stopped{false};
    std::atomic<bool> inTail{false};       // the render still fades it out
    const double fileRate;

    // Decoding, on the worker only.
    int decoding = 0;
    std::unique_ptr<AudioFileReader> reader;
    std::int64_t remaining = 0;
    // Only for a file whose rate or channels differ from the engine's.
    std::unique_ptr<SampleConverter> converter;
    std::vector<std::vector<float>> planar;
    std::int64_t written = 0;
    int notified = 0;
    bool retired = false;
};

struct Node {
    AudioEngine::Format format;
    float volume = 1;  // what the owner asked for
    float gain = 1;    // what the last rendered frame had
    bool fresh = true; // starts at `volume` without smoothing
    bool playing = false;
    std::shared_ptr<Run> run;
    // A run stopped while it was audible: the next block fades it from `tailGain` to silence,
    // so that a stop never clicks. The run list keeps it alive meanwhile.
    Run *tail = nullptr;
    float tailGain = 0;
};

} // namespace

struct AudioEngine::Impl {
    const bool manual;
    double rate = 48000;
    std::uint32_t maxSegmentFrames = UINT32_MAX;
    int ringFrames = 0;

    // Everything the render reads, guarded by the render lock.
    std::mutex renderMutex;
    std::array<Node, maxNodes> nodes;
    int nodeCount = 0;
    float mixerVolume = 1;
    float mixerGain = 1;
    float outputVolume = 1;
    float outputGain = 1;
    std::atomic<bool> running{false};

    // Runs the worker serves, guarded by the work lock.
    std::mutex workMutex;
    // The worker sleeps until there is something to do: the owner and the render wake it
    // (the render without a lock: a semaphore's release never blocks).
    std::counting_semaphore<> wake{0};
    std::atomic<bool> quit{false};
    std::vector<std::shared_ptr<Run>> runs;
    std::thread worker;

    // The device, guarded by the device lock.
    std::mutex deviceMutex;
    std::optional<AudioDevices::AudioSystem> audioSystem;
    SDL_AudioDeviceID device = 0;
    std::optional<QString> chosenDevice;
    bool deviceChangeWaits = false;
    bool watching = false; // the device should be playing: its failure counts as loss
    std::atomic<bool> watched{false}; // `watching`, for the worker to read without the lock
    std::atomic<bool> deviceOpen{false};
    bool lost = false;
    std::function<void()> onDeviceLost;

    explicit Impl(bool manualMode)
        : manual(manualMode)
    {
    }

    // --- rendering (device callback, or the owner in manual mode)

    static void callback(void *user, Uint8 *stream, int bytes)
    {
        auto *self = static_cast<Impl *>(user);
        self->renderBlock(reinterpret_cast<float *>(stream), bytes / int(sizeof(float) * outputChannels));
    }

    void renderBlock(float *out, int frames)
    {
        std::fill_n(out, size_t(frames) * outputChannels, 0.0f);
        if (frames <= 0)
            return;
        std::lock_guard lock(renderMutex);
        if (!running.load(std::memory_order_relaxed))
            return;
        // Whether the worker has something to do now: room to decode into, a segment or a
        // tail played out.
        bool workFollows = false;
        for (int i = 0; i < nodeCount; ++i) {
            Node &node = nodes[size_t(i)];
            if (node.tail) {
                Run &tail = *node.tail;
                tail.ring.mixInto(out, std::min(frames, tail.ring.readable()), node.tailGain, 0.0f, frames);
                tail.inTail.store(false, std::memory_order_release);
                node.tail = nullptr;
                workFollows = true;
            }
            if (!node.playing || !node.run)
                continue;
            Run &run = *node.run;
            const float from = node.fresh ? node.volume : node.gain;
            node.fresh = false;
            node.gain = node.volume;
            const int n = std::min(frames, run.ring.readable());
            if (n > 0) {
                run.ring.mixInto(out, n, from, node.volume, frames);
                workFollows = true;
            }
            const std::int64_t done = run.rendered.load(std::memory_order_relaxed) + n;
            run.rendered.store(done, std::memory_order_relaxed);
            int played = run.playedBack.load(std::memory_order_relaxed);
            const int count = run.segmentCount.load(std::memory_order_acquire);
            while (played < count) {
                const std::int64_t end = run.segments[size_t(played)].endMark.load(std::memory_order_acquire);
                if (end < 0 || end > done)
                    break;
                ++played;
                workFollows = true;
            }
            run.playedBack.store(played, std::memory_order_release);
        }
        if (workFollows && !manual)
            wake.release();
        const float m0 = mixerGain * outputGain;
        const float m1 = mixerVolume * outputVolume;
        mixerGain = mixerVolume;
        outputGain = outputVolume;
        if (m0 == m1 && m1 == 1.0f)
            return;
        const float step = (m1 - m0) / float(frames);
        for (int i = 0; i < frames; ++i) {
            const float g = m0 + step * float(i + 1);
            out[2 * i] *= g;
            out[2 * i + 1] *= g;
        }
    }

    // --- decoding (worker, or the owner in manual mode)

    int decodeChunk(const Run &run) const
    {
        const double fileFramesPerQuarter = run.ring.capacity() / 4.0 * run.fileRate / rate;
        return std::clamp(int(fileFramesPerQuarter), 64, maxDecodeChunk);
    }

    int roomNeeded(const Run &run) const
    {
        return int(std::ceil(decodeChunk(run) * rate / run.fileRate)) + flushRoom;
    }

    void endSegment(Run &run)
    {
        flushConverter(run);
        run.segments[size_t(run.decoding)].endMark.store(run.written, std::memory_order_release);
        run.reader.reset();
        run.converter.reset();
        ++run.decoding;
    }

    bool beginSegment(Run &run, const Segment &segment)
    {
        try {
            run.reader = segment.file->openAnother();
            run.reader->setFramePosition(segment.startFrame);
        } catch (const AudioFileError &) {
            // A file that cannot be read any more ends its segment here: the track has played.
            run.reader.reset();
            return false;
        }
        run.remaining = std::min<std::int64_t>(segment.frameCount, run.reader->length() - run.reader->framePosition());
        const int channels = run.reader->channelCount();
        const int chunk = decodeChunk(run);
        run.planar.assign(size_t(channels), std::vector<float>(size_t(chunk)));
        if (run.reader->sampleRate() != rate || channels > outputChannels) {
            try {
                // Mono stays mono through the converter and is doubled afterwards, at full level.
                run.converter = std::make_unique<SampleConverter>(int(run.reader->sampleRate()), channels, int(rate),
                                                                  channels == 1 ? 1 : outputChannels);
            } catch (const SampleConverterError &) {
                run.reader.reset();
                return false;
            }
        }
        return true;
    }

    static void writeOut(Run &run, SampleConverter::Block block)
    {
        const float *s = block.samples;
        if (run.converter->outputChannels() == 1)
            run.ring.write(s, s, 1, int(block.frames));
        else
            run.ring.write(s, s + 1, outputChannels, int(block.frames));
        run.written += block.frames;
    }

    void convert(Run &run, int frames)
    {
        if (frames <= 0)
            return;
        if (!run.converter) {
            const std::vector<float> &left = run.planar[0];
            run.ring.write(left.data(), run.planar.back().data(), 1, frames);
            run.written += frames;
            return;
        }
        std::vector<const float *> channels;
        for (const auto &c : run.planar)
            channels.push_back(c.data());
        try {
            writeOut(run, run.converter->convert(channels.data(), frames));
        } catch (const SampleConverterError &) {
            // What could not be converted is left out.
        }
    }

    void flushConverter(Run &run)
    {
        if (!run.converter)
            return;
        try {
            writeOut(run, run.converter->flush());
        } catch (const SampleConverterError &) {
        }
    }

    // One step of decoding for a run; false when there is nothing to do or no room.
    bool decodeStep(Run &run)
    {
        if (run.decoding >= run.segmentCount.load(std::memory_order_acquire))
            return false;
        const Segment &segment = run.segments[size_t(run.decoding)];
        if (!run.reader && !beginSegment(run, segment)) {
            endSegment(run);
            return true;
        }
        if (run.ring.writable() < roomNeeded(run))
            return false;
        const auto want = int(std::min<std::int64_t>(run.remaining, decodeChunk(run)));
        std::int64_t got = 0;
        if (want > 0) {
            std::vector<float *> channels;
            for (auto &c : run.planar)
                channels.push_back(c.data());
            try {
                got = run.reader->read(channels.data(), want);
            } catch (const AudioFileError &) {
                got = 0; // unreadable from here on: the segment ends
            }
            convert(run, int(got));
            run.remaining -= got;
        }
        if (got == 0 || run.remaining <= 0)
            endSegment(run);
        return true;
    }

    void decodeAhead(Run &run, int frames)
    {
        while (!run.stopped.load(std::memory_order_acquire) && run.ring.readable() < frames && decodeStep(run)) {
        }
    }

    // Calls the completions that are due; a stopped run has all of its remaining ones due.
    void deliverCompletions(Run &run)
    {
        const int count = run.segmentCount.load(std::memory_order_acquire);
        const bool stopped = run.stopped.load(std::memory_order_acquire);
        const int due = stopped ? count : run.playedBack.load(std::memory_order_acquire);
        while (run.notified < due) {
            const Segment &segment = run.segments[size_t(run.notified++)];
            if (segment.playedBack)
                segment.playedBack();
        }
        if (stopped && !run.inTail.load(std::memory_order_acquire))
            run.retired = true;
    }

    std::vector<std::shared_ptr<Run>> currentRuns()
    {
        std::lock_guard lock(workMutex);
        return runs;
    }

    void dropRetiredRuns()
    {
        std::lock_guard lock(workMutex);
        std::erase_if(runs, [](const std::shared_ptr<Run> &run) { return run->retired; });
    }

    void workerLoop()
    {
        for (;;) {
            // Woken by the owner (a schedule, a stop) or by the render (frames taken, a
            // segment or a tail played out). A running device that stops calling the render
            // wakes nobody, so it is looked at now and then while it should be playing; with
            // nothing playing the worker sleeps until it is woken.
            if (watched.load()) {
                wake.try_acquire_for(deviceWatchInterval);
            } else if (deviceOpen.load()) {
                // A paused device still wakes its own thread for every buffer: one that stays
                // paused is closed, and opened again by the next start.
                if (!wake.try_acquire_for(idleDeviceClose))
                    closeIdleDevice();
            } else {
                wake.acquire();
            }
            while (wake.try_acquire()) {
            }
            if (quit.load())
                return;
            for (const auto &run : currentRuns()) {
                deliverCompletions(*run);
                if (!run->retired)
                    decodeAhead(*run, run->ring.capacity());
                deliverCompletions(*run);
            }
            dropRetiredRuns();
            watchDevice();
        }
    }

    // The node's run, made and handed to the worker when it has none. Only the owner's thread
    // changes a node's format and run, so they can be read there without the lock.
    Run &runOf(Node &node)
    {
        if (!node.run) {
            auto run = std::make_shared<Run>(ringFrames, node.format.sampleRate > 0 ? node.format.sampleRate : rate);
            {
                std::lock_guard lock(renderMutex);
                node.run = run;
            }
            std::lock_guard lock(workMutex);
            runs.push_back(std::move(run));
        }
        return *node.run;
    }

    void wakeWorker()
    {
        if (manual)
            return;
        wake.release();
    }

    // --- the device

    void watchDevice()
    {
        std::function<void()> handler;
        {
            std::unique_lock lock(deviceMutex, std::try_to_lock);
            if (!lock.owns_lock() || !watching || !device)
                return;
            if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED)
                return;
            watching = false;
            watched.store(false);
            lost = true;
            running.store(false);
            handler = onDeviceLost;
        }
        if (handler)
            handler();
    }

    void closeIdleDevice()
    {
        std::lock_guard lock(deviceMutex);
        if (device && !watching && !running.load())
            closeDevice();
    }

    // Tails wait for a render; once the output stops there is nothing left to fade.
    void dropTails()
    {
        std::lock_guard lock(renderMutex);
        for (Node &node : nodes) {
            if (node.tail)
                node.tail->inTail.store(false, std::memory_order_release);
            node.tail = nullptr;
        }
    }

    void closeDevice()
    {
        watching = false;
        watched.store(false);
        running.store(false);
        if (device)
            SDL_CloseAudioDevice(device);
        dropTails();
        device = 0;
        deviceOpen.store(false);
        deviceChangeWaits = false;
        lost = false;
    }

    void openDevice()
    {
        if (!audioSystem || !audioSystem->isUp())
            throw AudioEngineError(QString::fromUtf8(SDL_GetError()));
        QByteArray name;
        if (chosenDevice) {
            // A chosen device that has gone away leaves the sound on the default device.
            for (const auto &d : AudioDevices::outputs())
                if (d.name == *chosenDevice)
                    name = d.name.toUtf8();
        }
        SDL_AudioSpec want{};
        want.freq = int(rate);
        want.format = AUDIO_F32SYS;
        want.channels = outputChannels;
        want.samples = bufferFrames;
        want.callback = &Impl::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 0, &want, &have, 0);
        if (!device)
            throw AudioEngineError(QString::fromUtf8(SDL_GetError()));
        deviceOpen.store(true);
    }
};

AudioEngine::AudioEngine()
    : AudioEngine(false, {})
{
}

AudioEngine::AudioEngine(bool manual, ManualOptions options)
    : d(std::make_unique<Impl>(manual))
{
    if (manual) {
        d->rate = options.sampleRate;
        d->maxSegmentFrames = options.maxSegmentFrames;
    } else {
        d->audioSystem.emplace();
        char *name = nullptr;
        SDL_AudioSpec spec{};
        if (d->audioSystem->isUp() && SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && spec.freq > 0)
            d->rate = spec.freq;
        SDL_free(name);
        d->worker = std::thread([impl = d.get()] { impl->workerLoop(); });
    }
    d->ringFrames = int(d->rate * bufferSeconds);
}

std::unique_ptr<AudioEngine> AudioEngine::manual(ManualOptions options)
{
    return std::unique_ptr<AudioEngine>(new AudioEngine(true, options));
}

AudioEngine::~AudioEngine()
{
    {
        std::lock_guard lock(d->deviceMutex);
        d->closeDevice();
    }
    if (d->worker.joinable()) {
        d->quit.store(true);
        d->wake.release();
        d->worker.join();
    }
}

double AudioEngine::sampleRate() const { return d->rate; }
std::uint32_t AudioEngine::maxSegmentFrames() const { return d->maxSegmentFrames; }

void AudioEngine::start()
{
    if (d->manual) {
        d->running.store(true);
        return;
    }
    std::lock_guard lock(d->deviceMutex);
    if (d->device && (d->lost || d->deviceChangeWaits))
        d->closeDevice();
    if (!d->device)
        d->openDevice();
    d->running.store(true);
    d->watching = true;
    d->watched.store(true);
    // The worker starts looking at the device.
    d->wakeWorker();
    SDL_PauseAudioDevice(d->device, 0);
}

void AudioEngine::pause()
{
    if (d->manual) {
        d->running.store(false);
        d->dropTails();
        return;
    }
    std::lock_guard lock(d->deviceMutex);
    d->watching = false;
    d->watched.store(false);
    d->running.store(false);
    if (d->device && (d->lost || d->deviceChangeWaits))
        d->closeDevice();
    else if (d->device)
        SDL_PauseAudioDevice(d->device, 1);
    d->dropTails();
    d->wakeWorker();
}

void AudioEngine::stop()
{
    if (d->manual) {
        d->running.store(false);
        d->dropTails();
        return;
    }
    std::lock_guard lock(d->deviceMutex);
    d->closeDevice();
    // Runs whose tails were dropped can go.
    d->wakeWorker();
}

bool AudioEngine::isRunning() const { return d->running.load(); }

float AudioEngine::mixerVolume() const
{
    std::lock_guard lock(d->renderMutex);
    return d->mixerVolume;
}

void AudioEngine::setMixerVolume(float volume)
{
    std::lock_guard lock(d->renderMutex);
    d->mixerVolume = volume;
}

float AudioEngine::outputVolume() const
{
    std::lock_guard lock(d->renderMutex);
    return d->outputVolume;
}

void AudioEngine::setOutputVolume(float volume)
{
    std::lock_guard lock(d->renderMutex);
    d->outputVolume = volume;
}

AudioEngine::NodeId AudioEngine::attachNode()
{
    std::lock_guard lock(d->renderMutex);
    if (d->nodeCount >= maxNodes)
        return -1;
    d->nodes[size_t(d->nodeCount)] = Node{};
    return d->nodeCount++;
}

int AudioEngine::nodeCount() const
{
    std::lock_guard lock(d->renderMutex);
    return d->nodeCount;
}

void AudioEngine::connect(NodeId node, Format format)
{
    std::lock_guard lock(d->renderMutex);
    d->nodes.at(size_t(node)).format = format;
}

float AudioEngine::volume(NodeId node) const
{
    std::lock_guard lock(d->renderMutex);
    return d->nodes.at(size_t(node)).volume;
}

void AudioEngine::setVolume(NodeId node, float volume)
{
    std::lock_guard lock(d->renderMutex);
    d->nodes.at(size_t(node)).volume = volume;
}

bool AudioEngine::scheduleSegment(NodeId node, std::shared_ptr<const AudioFileReader> file, std::int64_t startFrame,
                                  std::uint32_t frameCount, std::function<void()> playedBack)
{
    if (!file || frameCount > d->maxSegmentFrames)
        return false;
    Node &n = d->nodes.at(size_t(node));
    if (n.format != Format{file->sampleRate(), file->channelCount()})
        return false;
    Run &run = d->runOf(n);
    const int index = run.segmentCount.load(std::memory_order_relaxed);
    if (index >= maxSegmentsPerRun)
        return false;
    Segment &segment = run.segments[size_t(index)];
    segment.file = std::move(file);
    segment.startFrame = startFrame;
    segment.frameCount = frameCount;
    segment.playedBack = std::move(playedBack);
    // The render and the worker read a segment only once it is counted.
    run.segmentCount.store(index + 1, std::memory_order_release);
    d->wakeWorker();
    return true;
}

void AudioEngine::play(NodeId node)
{
    Node &n = d->nodes.at(size_t(node));
    d->runOf(n);
    {
        std::lock_guard lock(d->renderMutex);
        if (!n.playing)
            n.fresh = true;
        n.playing = true;
    }
    d->wakeWorker();
}

void AudioEngine::stop(NodeId node)
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(d->renderMutex);
        Node &n = d->nodes.at(size_t(node));
        if (n.playing && n.run && !n.fresh && n.gain > 0 && d->running.load()) {
            if (n.tail)
                n.tail->inTail.store(false, std::memory_order_release);
            n.tail = n.run.get();
            n.tailGain = n.gain;
            n.tail->inTail.store(true, std::memory_order_release);
        }
        n.playing = false;
        n.fresh = true;
        run = std::move(n.run);
    }
    if (run) {
        run->stopped.store(true, std::memory_order_release);
        d->wakeWorker();
    }
}

bool AudioEngine::isPlaying(NodeId node) const
{
    std::lock_guard lock(d->renderMutex);
    return d->nodes.at(size_t(node)).playing;
}

std::optional<std::int64_t> AudioEngine::playerTime(NodeId node) const
{
    std::lock_guard lock(d->renderMutex);
    const Node &n = d->nodes.at(size_t(node));
    if (!n.playing || !n.run)
        return std::nullopt;
    const double frames = double(n.run->rendered.load(std::memory_order_relaxed));
    return std::llround(frames * n.run->fileRate / d->rate);
}

bool AudioEngine::hasOutputUnit() const { return !d->manual; }

bool AudioEngine::setOutputDevice(std::uint32_t id)
{
    if (d->manual)
        return false;
    const std::optional<QString> name = AudioDevices::nameOf(id);
    if (!name)
        return false;
    std::lock_guard lock(d->deviceMutex);
    d->chosenDevice = name;
    d->deviceChangeWaits = d->device != 0;
    return true;
}

void AudioEngine::setOnDeviceLost(std::function<void()> handler)
{
    std::lock_guard lock(d->deviceMutex);
    d->onDeviceLost = std::move(handler);
}

void AudioEngine::render(float *out, int frames)
{
    const int slice = std::max(1, d->ringFrames / 4);
    while (frames > 0) {
        const int n = std::min(frames, slice);
        prepare(n);
        d->renderBlock(out, n);
        out += size_t(n) * outputChannels;
        frames -= n;
    }
    for (const auto &run : d->currentRuns())
        d->deliverCompletions(*run);
    d->dropRetiredRuns();
}

void AudioEngine::prepare(int frames)
{
    if (!d->manual || !d->running.load())
        return;
    frames = std::min(frames, d->ringFrames / 2);
    for (int i = 0; i < d->nodeCount; ++i) {
        const Node &node = d->nodes[size_t(i)];
        if (node.playing && node.run)
            d->decodeAhead(*node.run, frames);
    }
}

void AudioEngine::renderBlock(float *out, int frames)
{
    d->renderBlock(out, frames);
}

} // namespace moravel
