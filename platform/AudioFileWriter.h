#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace moravel {

// The audio file could not be written: libsndfile refused the format, a write failed, or the
// file could not be finished.
class AudioFileWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes WAV, AIFF and FLAC files of 16- or 24-bit integer samples (through libsndfile) into a
// file the caller has opened. Samples beyond full scale are clipped, never wrapped round to the
// other sign. One writer belongs to one thread at a time.
class AudioFileWriter {
public:
    // Each container in its own byte order: plain AIFF is big-endian, RIFF WAV little-endian.
    enum class Container { wav, aiff, flac };

    struct Format {
        Container container = Container::wav;
        int sampleRate = 0;
        int channels = 0;
        int bitDepth = 16; // 24 or more gives 24, anything less 16
    };

    // Starts the file on `fd`, which stays the caller's to close after `finish`. Throws
    // AudioFileWriterError when the format cannot be written.
    AudioFileWriter(int fd, const Format &format);
    // Finishes the file if `finish` was not called, ignoring any failure.
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter &) = delete;
    AudioFileWriter &operator=(const AudioFileWriter &) = delete;

    // Appends `frames` interleaved frames of the format's channel count. Throws
    // AudioFileWriterError when they cannot all be written.
    void write(const float *interleaved, std::int64_t frames);
    // Completes the file (its header's sizes, FLAC's last block). Throws AudioFileWriterError
    // when that fails.
    void finish();

private:
    struct Sound;
    std::unique_ptr<Sound> m_sound;
};

} // namespace moravel
