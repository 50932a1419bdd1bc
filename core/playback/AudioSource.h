#pragma once

#include "platform/AudioFileReader.h"

#include <QUrl>

#include <cstdint>
#include <memory>
#include <stop_token>

namespace moravel {

// A file read in frames of float samples per channel: what the analyses need of a decoder,
// so that tests can stand in sources that fail reads or end early.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual std::int64_t length() const = 0; // frames
    virtual double sampleRate() const = 0;
    virtual int channelCount() const = 0;
    virtual std::int64_t framePosition() const = 0;
    // Both throw AudioFileError when the file cannot be positioned or read.
    virtual void setFramePosition(std::int64_t frame) = 0;
    // Reads up to `frames` frames of every channel; fewer only at the end of the file.
    virtual std::int64_t read(float *const *channels, std::int64_t frames) = 0;
    // Another reader of the same file at frame 0, for another thread. Called while this source
    // lives, possibly while another thread reads through it; throws AudioFileError when it
    // cannot open.
    virtual std::unique_ptr<AudioSource> openAnother() const = 0;

    // The decoder's reader of a local file; throws AudioFileError when it cannot be opened
    // (`cancelled` once `stop` is requested while it is measured).
    static std::unique_ptr<AudioSource> open(const QUrl &file, std::stop_token stop = {});
};

} // namespace moravel
