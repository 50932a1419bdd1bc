/*
 * Puts a decoder's file reader behind the abstract source interface. Opening checks the URL and
 * hands its local path to the reader; from then on, calls on the source go straight to that
 * reader, and its exceptions pass through uncaught.
 */
#include "core/playback/AudioSource.h"

namespace moravel {

namespace {

class FileSource final : public AudioSource {
public:
    explicit FileSource(std::unique_ptr<AudioFileReader> reader) : m_reader(std::move(reader)) {}

    std::int64_t length() const override { return m_reader->length(); }
    double sampleRate() const override { return m_reader->sampleRate(); }
    int channelCount() const override { return m_reader->channelCount(); }
    std::int64_t framePosition() const override { return m_reader->framePosition(); }
    void setFramePosition(std::int64_t frame) override { m_reader->setFramePosition(frame); }
    std::int64_t read(float *const *channels, std::int64_t frames) override { return m_reader->read(channels, frames); }
    std::unique_ptr<AudioSource> openAnother() const override
    {
        // The second reader gets a wrapper of its own, so each source owns exactly one reader.
        return std::make_unique<FileSource>(m_reader->openAnother());
    }

private:
    std::unique_ptr<AudioFileReader> m_reader;
};

} // namespace

std::unique_ptr<AudioSource> AudioSource::open(const QUrl &file, std::stop_token stop)
{
    // Checked first because toLocalFile() gives an empty path for any other URL; the error can
    // then still name the whole URL.
    if (!file.isLocalFile())
        throw AudioFileError(AudioFileError::Kind::cannotOpen, file.toString());
    return std::make_unique<FileSource>(AudioFileReader::open(file.toLocalFile(), std::move(stop)));
}

} // namespace moravel
