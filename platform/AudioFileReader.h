#pragma once

#include <QString>

#include <cstdint>
#include <exception>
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
//
// `length` is exact: it is the number of frames that reading the whole file delivers. Where
// the file states it in a form that can be checked against the file (a PCM header, the frame
// headers of FLAC, an MP3 encoder header, the sample table of an MP4) it is taken from there;
// elsewhere (MP3 without such a header, ADTS AAC, Ogg) the packets are counted. A damaged
// file that ends sooner than that when read is as long as what was read: when a read reaches
// the end early, `length` of that reader becomes the frames delivered.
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

    // Throws AudioFileError when the file cannot be opened for audio reading; `cancelled` when
    // `stop` was requested before the file was measured.
    static std::unique_ptr<AudioFileReader> open(const QString &path, std::stop_token stop = {});

    // Opens the same file once more, positioned at frame 0, trusting what `open` measured
    // instead of measuring again (so it costs one container open, not a pass over the file).
    // Reads only what never changes after `open`: it may be called from any thread while
    // this reader lives, even while another thread reads through it. Throws AudioFileError
    // when the file can no longer be opened.
    std::unique_ptr<AudioFileReader> openAnother() const;

    ~AudioFileReader();
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;

    const QString &path() const;
    double sampleRate() const;
    int channelCount() const;
    const FileFormat &fileFormat() const;
    std::int64_t length() const;
    std::int64_t framePosition() const;

    // Moves the read position to `frame` (clamped to 0…length). Throws AudioFileError when
    // the file can no longer be read.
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
    explicit AudioFileReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace moravel
