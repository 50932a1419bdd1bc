/*
 * Encodes interleaved float frames through one libsndfile handle, opened by the constructor and
 * fed by `write`. `finish` gives the handle up. Null then means finished: `write` and a second
 * `finish` throw, and the destructor does nothing.
 */
#include "platform/AudioFileWriter.h"

#include <sndfile.h>

namespace moravel {

namespace {

int sndfileFormat(const AudioFileWriter::Format &format)
{
    const int depth = format.bitDepth >= 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
    switch (format.container) {
    case AudioFileWriter::Container::flac: return SF_FORMAT_FLAC | depth;
    // Asking libsndfile for big-endian explicitly would give AIFF-C, which fewer programs read;
    // plain AIFF is big-endian by itself.
    case AudioFileWriter::Container::aiff: return SF_FORMAT_AIFF | depth;
    case AudioFileWriter::Container::wav: break;
    }
    return SF_FORMAT_WAV | depth;
}

} // namespace

struct AudioFileWriter::Sound {
    SNDFILE *file = nullptr;
};

AudioFileWriter::AudioFileWriter(int fd, const Format &format)
    : m_sound(std::make_unique<Sound>())
{
    SF_INFO info {};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = sndfileFormat(format);
    // SF_FALSE keeps sf_close from closing `fd`, which the caller still owns.
    m_sound->file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    // A failed open leaves no handle to query, hence the null passed to sf_strerror.
    if (!m_sound->file)
        throw AudioFileWriterError(sf_strerror(nullptr));
    sf_command(m_sound->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter()
{
    if (m_sound->file)
        sf_close(m_sound->file);
}

void AudioFileWriter::write(const float *interleaved, std::int64_t frames)
{
    if (!m_sound->file)
        throw AudioFileWriterError("the file is already finished");
    // Counted in frames: 480 stereo frames read 960 floats. Zero or negative counts write nothing.
    if (frames > 0 && sf_writef_float(m_sound->file, interleaved, frames) != frames)
        throw AudioFileWriterError(sf_strerror(m_sound->file));
}

void AudioFileWriter::finish()
{
    SNDFILE *file = m_sound->file;
    // Cleared before the close can lead to a throw, so the destructor never closes the handle
    // twice.
    m_sound->file = nullptr;
    if (!file || sf_close(file) != 0)
        throw AudioFileWriterError("the file could not be finished");
}

} // namespace moravel
