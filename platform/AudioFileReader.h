#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace moravel {

// An audio file could not be opened or read as audio.
class AudioFileError : public std::exception {
public:
    enum class Kind { cannotOpen, noAudioStream, noDecoder, readFailed, cancelled };

    AudioFileError(Kind kind, QString path, QString detail = {});

    Kind kind() const noexcept { return m_kind; }
    const QString &path() const noexcept { return m_path; }
    const QString &detail() const noexcept { return m_detail; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    std::string m_what;
};

// Reads one audio file as 32-bit float samples per channel at the file's own rate, in the
// channel layout it starts with: a stream whose channel count changes on the way (files
// joined end to end, a chained Ogg) is mixed down or spread out to that layout frame by frame.
// Files FFmpeg cannot open are read through libsndfile where it can read them.
//
// Reading delivers every sample to the end of the stream. `length` is the number of frames
// that reading the whole file delivers. Where the file states it in a form that can be
// checked against the file (a PCM header, the frame headers of FLAC, an MP3 encoder header,
// the sample table of an MP4, the last page of an Ogg stream) it is taken from there; elsewhere
// (MP3 without such a header, ADTS AAC, a chained Ogg) the packets are counted: by `open`
// before it returns, by `openForPlayback` in the background while the file is already read,
// its `length` meanwhile the container's estimate. A damaged file that ends sooner than its
// length when read is as long as what was read: when a read from the start reaches the end
// early, `length` of that reader becomes the frames delivered.
//
// What is read of a file is bounded whatever the file holds: a stream in which no packet of
// audio turns up within `packetSearchBytes` ends there (a download pre-allocated with zeros,
// padding after the audio), and a file whose first frame cannot be decoded within as many
// bytes cannot be opened.
//
// Setting `framePosition` lands on that exact frame. Several readers may read one file at
// the same time; one reader belongs to one thread at a time.
class AudioFileReader {
public:
    // What the file stores, as opposed to the float samples it is read in.
    struct FileFormat {
        double sampleRate = 0;
        int channelCount = 0;
        QString codecName;      // the decoder's short name: "mp3", "flac", "pcm_s16le" …
        QString containerName;  // the demuxer's short name: "mp3", "wav", "mov,mp4,m4a,3gp,3g2,mj2" …
        bool isLossless = false;
        int bitsPerSample = 0;  // of lossless and PCM streams; 0 when the format has none
        std::int64_t bitRate = 0; // bits per second as the container states it; 0 when unknown
    };

    // How far a stream is read without finding a packet of audio before it counts as ended.
    static constexpr std::int64_t packetSearchBytes = std::int64_t(16) << 20;

    // Throws AudioFileError when the file cannot be opened for audio reading; `cancelled` when
    // `stop` was requested before the file was measured. The length is known when it returns.
    static std::unique_ptr<AudioFileReader> open(const QString &path, std::stop_token stop = {});

    // The same for playing at once: a length the file does not state is counted on a thread
    // of the reader's own, which calls `lengthKnown` once it is (never after the reader has
    // gone); `length` is an estimate until then. A file that states its length calls nothing.
    static std::unique_ptr<AudioFileReader> openForPlayback(const QString &path, std::stop_token stop,
                                                            std::function<void()> lengthKnown);

    // Opens the same file once more, positioned at frame 0, trusting what `open` measured
    // instead of measuring again (so it costs one container open, not a pass over the file).
    // Reads only what never changes after `open`: it may be called from any thread while
    // this reader lives, even while another thread reads through it. Throws AudioFileError
    // when the file can no longer be opened.
    std::unique_ptr<AudioFileReader> openAnother() const;

    // For a reader that is not read itself once it is shared (the player's: the engine reads
    // through readers of its own): the streams `open` opened here, positioned at frame 0, go
    // to the next `openAnother` instead of being opened a second time, which for a long M4A
    // means parsing its sample tables twice. Reading this reader afterwards opens it again.
    // Call it before the reader is shared.
    void lendStreamsToNextOpen();

    ~AudioFileReader();
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;

    const QString &path() const;
    double sampleRate() const;
    int channelCount() const;
    const FileFormat &fileFormat() const;
    // Exact once `isLengthKnown`; before that the container's estimate, which reading is not
    // held to.
    std::int64_t length() const;
    bool isLengthKnown() const;
    std::int64_t framePosition() const;

    // Moves the read position to `frame` (clamped to 0…length). Throws AudioFileError when
    // the file can no longer be read, `cancelled` once the stop of `open` was requested.
    void setFramePosition(std::int64_t frame);

    // Reads up to `frames` frames from the read position into `channels` (one pointer per
    // channel, each with room for `frames` samples) and advances the position. Returns the
    // number of frames read: fewer than asked only at the end of the file, 0 after it.
    // Throws AudioFileError on a read error; the frames delivered before it still count.
    std::int64_t read(float *const *channels, std::int64_t frames);

    // The same into a vector per channel (resized to the frames read).
    std::int64_t read(std::vector<std::vector<float>> &channels, std::int64_t frames);

private:
    struct Impl;
    struct Measure;
    explicit AudioFileReader(std::unique_ptr<Impl> impl);
    void reopenLentStreams();
    static std::unique_ptr<AudioFileReader> openWith(const QString &path, std::stop_token stop, bool countNow,
                                                     std::function<void()> lengthKnown);
    std::unique_ptr<Impl> d;
};

} // namespace moravel
