#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace moravel {

class AudioFileReader;

// The audio output could not be started.
class AudioEngineError : public std::exception {
public:
    explicit AudioEngineError(QString detail);
    const QString &detail() const noexcept { return m_detail; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_detail;
    std::string m_what;
};

// A small audio engine: player nodes feed one mixer, whose sum goes to the output device.
//
// Gain stages, multiplied: each node's own volume, the mixer's volume and the output volume.
// Every volume change is spread over the next rendered block, and a node stopped while it
// was audible fades to silence over that block, so steps and stops never click.
//
// A node plays the file segments scheduled on it, one after another. The engine decodes them
// ahead of time on its worker thread, converted to the engine's rate and to stereo, into a
// buffer per node; the render only mixes what is buffered. A node that has played its
// segments goes on "playing" silence until it is stopped. A segment's completion is called
// once, on the worker thread: when the segment's last frame has been rendered to the device,
// or when its node is stopped before that.
//
// Threads:
//  - Every public function except `render` and `renderBlock` is called on one thread, the
//    owner's (the main thread), and returns without waiting for decoding or the device.
//  - The device callback runs on SDL's audio thread. It never decodes, allocates, logs or
//    waits for the worker; it takes the engine's render lock, which the owner's thread holds
//    only for a few assignments at a time.
//  - The worker thread opens files, decodes, resamples, calls completions and watches the
//    device. Completions and `onDeviceLost` run there and must only hand work over. It sleeps
//    until there is work: the owner's calls and the render wake it, and it looks at a playing
//    device ten times a second; with nothing playing it does not wake at all.
//  - In manual-render mode there is no device, audio thread or worker: `render`, called on
//    the owner's thread, decodes what it needs, mixes and then calls completions itself.
class AudioEngine {
public:
    using NodeId = int;

    // What a node is connected with: the rate and channels of the files it plays.
    struct Format {
        double sampleRate = 0;
        int channelCount = 0;
        bool operator==(const Format &) const = default;
    };

    struct ManualOptions {
        double sampleRate = 48000;
        // The most frames one segment may hold; lower it to exercise longer files in pieces.
        std::uint32_t maxSegmentFrames = UINT32_MAX;
    };

    static constexpr int outputChannels = 2;
    static constexpr int maxNodes = 8;
    // Frames of one device callback.
    static constexpr int bufferFrames = 512;

    // An engine for the output device, at the default device's preferred rate. The device is
    // opened by `start`.
    AudioEngine();
    // An engine without a device, rendered on demand.
    static std::unique_ptr<AudioEngine> manual(ManualOptions options);
    static std::unique_ptr<AudioEngine> manual() { return manual(ManualOptions()); }
    ~AudioEngine();
    AudioEngine(const AudioEngine &) = delete;
    AudioEngine &operator=(const AudioEngine &) = delete;

    double sampleRate() const;
    // The most frames one segment may hold.
    std::uint32_t maxSegmentFrames() const;

    // Starts or resumes the output; opens the chosen device (or SDL's default when the
    // chosen one is gone) when none is open. Throws AudioEngineError when it cannot.
    void start();
    // Stops rendering but keeps the device, unless a device change waits; a device that stays
    // paused for two seconds is closed (a paused device's own thread wakes for every buffer),
    // and `start` opens it again.
    void pause();
    // Stops rendering and closes the device.
    void stop();
    bool isRunning() const;

    float mixerVolume() const;
    void setMixerVolume(float volume);
    float outputVolume() const;
    void setOutputVolume(float volume);

    // Adds a node to the mixer (volume 1, not playing). At most `maxNodes`.
    NodeId attachNode();
    int nodeCount() const;
    // Sets the format of the files the node plays.
    void connect(NodeId node, Format format);
    float volume(NodeId node) const;
    void setVolume(NodeId node, float volume);

    // Queues `frameCount` frames of `file` from `startFrame` on the node, after whatever is
    // queued there. False (and nothing queued) when the file does not have the node's format,
    // the count exceeds `maxSegmentFrames`, or too many segments are queued.
    bool scheduleSegment(NodeId node, std::shared_ptr<const AudioFileReader> file, std::int64_t startFrame,
                         std::uint32_t frameCount, std::function<void()> playedBack);
    // A node starts playing at once; one that starts fresh starts at its volume, unsmoothed.
    void play(NodeId node);
    // Stops the node and drops its queue (completions are still called); what was audible
    // fades out over the next rendered block.
    void stop(NodeId node);
    bool isPlaying(NodeId node) const;
    // The node's player time at the last render: the frames of its segments rendered since
    // it started playing, in its format's rate; none while it is not playing.
    std::optional<std::int64_t> playerTime(NodeId node) const;

    // Whether the engine has an output whose device can be set (not in manual mode).
    bool hasOutputUnit() const;
    // Chooses the device numbered `id` in the device list; it takes effect when the device is
    // next opened (a running engine keeps its device until it is paused or stopped). False
    // when there is no such device or no output unit.
    bool setOutputDevice(std::uint32_t id);
    // Called on the worker thread when the open device disappears or fails while running;
    // the engine then counts as not running.
    void setOnDeviceLost(std::function<void()> handler);

    // Manual rendering: decodes what the next `frames` frames need, renders them interleaved
    // into `out` (stereo), then calls the completions that are due. Silence while the engine
    // is not running.
    void render(float *out, int frames);
    // The two steps of `render` apart, for benchmarks: the decoding the worker would have
    // done ahead, and the mixing that is the body of the device callback.
    void prepare(int frames);
    void renderBlock(float *out, int frames);

private:
    struct Impl;
    explicit AudioEngine(bool manual, ManualOptions options);
    std::unique_ptr<Impl> d;
};

} // namespace moravel
