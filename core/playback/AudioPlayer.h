#pragma once

#include "core/base/ReadPool.h"
#include "core/playback/Fade.h"
#include "core/playback/OutputDevices.h"
#include "platform/AudioEngine.h"

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

class AudioFileError;
class AudioFileReader;

// Plays one audio file at a time, and never cuts the sound abruptly: loading, seeking,
// pausing and resuming crossfade. A small pool of player nodes (at most four) shares one
// mixer; the node that was playing fades out while another starts the new position. A
// generation counter makes end-of-segment callbacks of superseded schedules do nothing, so
// only the real end of the playing track ends it.
//
// Gain stages, multiplied: a node's own volume (fades only), the track level (the mixer's
// volume, the loudness gain) and the user volume (the engine's output volume).
//
// A file plays as soon as its first frame is decoded. A length the file does not state is
// counted beside it: until then `duration` is the container's estimate, and playback goes on to
// the end of the stream whatever the estimate says; `onDurationChanged` tells when it is known.
//
// Confined to the thread that created it (the main thread): every call, fade, ramp and
// callback runs there. Files are opened on a worker of the player's own, lengths counted on
// threads of the files' own, and the engine's completions arrive on the engine's worker; all
// are handed over with queued calls. Nothing the player leaves is waited for when it goes: an
// open under way is asked to stop and ends on its own.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    enum class State { stopped, playing, paused };

    // A player on the output device, stepping its fades on the steady clock.
    explicit AudioPlayer(QObject *parent = nullptr);
    // A player on the given engine and clock (a manual-render engine and a virtual clock in
    // tests). The clock must outlive the player.
    AudioPlayer(std::unique_ptr<AudioEngine> engine, Clock &clock, QObject *parent = nullptr);
    ~AudioPlayer() override;

    State state() const { return m_state; }

    // Called when the track has played to its end, or a seek while playing reached the end.
    std::function<void()> onFinished;

    // Whether load, seek, pause and resume fade.
    bool fades() const { return m_fades; }
    void setFades(bool fades) { m_fades = fades; }

    // Called when the file of the latest `load` has become the loaded file.
    std::function<void(const QUrl &url)> onLoaded;
    // Called when the file of the latest `load` cannot be read as audio (or holds no audio
    // frames), with the reason; then nothing has changed and a playing track goes on playing.
    std::function<void(const QUrl &url, const AudioFileError &error)> onLoadFailed;
    // Called when the loaded file's length, which it did not state, has been counted:
    // `duration` has changed to it.
    std::function<void()> onDurationChanged;

    // Opens the file on a worker and returns at once; until it is open everything goes on
    // with the file loaded before (a playing track plays on). Then, on this thread, the file
    // becomes the loaded file, stopped at position 0 (the sound before fades out), and
    // `onLoaded` is called; or `onLoadFailed`. Only the latest load counts: one superseded by
    // another `load` or by `stop` before it finished is dropped without a call.
    void load(const QUrl &url);
    // Whether a load is under way.
    bool isLoading() const { return m_loading; }
    // Starts or resumes the loaded file from the held position. Does nothing without a file
    // or while playing. Throws AudioEngineError when the output cannot start; then the state
    // is unchanged.
    void play();
    // When playing: keeps the position and fades out over `Fade::pause`.
    void pause();
    // `play` when not playing, else `pause`.
    void playPause();
    // Ends playback at once, without a fade or `onFinished`, and forgets the file and any
    // load under way.
    void stop();
    // Moves to a time in seconds (clamped to 0…duration); does nothing without a file.
    void seek(double seconds);
    // Moves by `seconds` (negative for back) from `currentTime`.
    void skip(double seconds);

    double duration() const;
    double currentTime() const;
    std::int64_t framePosition() const;

    // The user volume, 0…1.
    float volume() const;
    void setVolume(float volume);
    // The track level, 0…1; with `ramp` while playing it moves linearly over `Fade::ramp`.
    float level() const;
    void setLevel(float level, bool ramp);

    // Sends the output to the device numbered `deviceId`. A playing track pauses with a
    // fade, moves to the device when the fade has ended, and plays on. False when there is
    // no output whose device can be set (the track then stays paused) or no such device
    // (playback goes on all the same).
    bool setOutputDevice(std::uint32_t deviceId);
    // Routes to `device`, or to the default device when none is given; false when there is
    // no default device or the routing fails.
    bool selectOutput(const std::optional<OutputDevice> &device);

private:
    using NodeId = AudioEngine::NodeId;

    struct LengthReports;

    void finishLoad(std::uint64_t generation, const QUrl &url, std::shared_ptr<const AudioFileReader> file,
                    const std::optional<AudioFileError> &error);
    void lengthCounted(std::uint64_t generation);
    // The frames scheduled from `frame` on: the rest of the file, or to the end of the stream
    // while its length is not known.
    std::int64_t framesFrom(std::int64_t frame) const;
    void cancelLoad();
    void fadeOut(double duration, std::function<void()> completion);
    void connectNode(NodeId node);
    void handOver();
    void scheduleRest(std::int64_t frame);
    void startNode(std::int64_t frame);
    void finish();
    void pauseEngineIfIdle();
    void silenceAllNodes();
    void deviceLost();

    std::unique_ptr<AudioEngine> m_engine;
    Clock &m_clock;
    State m_state = State::stopped;
    bool m_fades = true;
    Fade::TaskHandle m_levelRamp;
    NodeId m_node = 0;
    std::vector<NodeId> m_nodes;
    std::map<NodeId, AudioEngine::Format> m_formats;
    std::map<NodeId, Fade::TaskHandle> m_retiring;
    Fade::TaskHandle m_fadeIn;
    std::shared_ptr<const AudioFileReader> m_file;
    std::int64_t m_startFrame = 0;
    std::int64_t m_heldFrame = 0;
    std::uint64_t m_generation = 0;
    // Loads: the latest one's number (earlier ones are dropped) and the stop of the one under
    // way, so that a superseded file stops being measured.
    std::uint64_t m_loadGeneration = 0;
    std::uint64_t m_fileGeneration = 0; // the load that made `m_file`
    bool m_loading = false;
    std::stop_source m_loadStop;
    std::shared_ptr<LengthReports> m_lengthReports;
    ReadPool m_loads{1, "audio loader"};
};

} // namespace moravel
