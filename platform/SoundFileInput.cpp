/*
 * Opens a regular file, lets libsndfile decode it through callbacks, and hands out its samples
 * split into one buffer per channel. File holds the descriptor, the size and a byte position of
 * its own, which the callbacks use in place of the descriptor's offset. The factory open checks
 * the file and what libsndfile reports before it builds an object, so seek and read can rely on a
 * valid handle and a positive channel count. Both move the same stream position: a read goes on
 * from where the last read or seek left it.
 */
#include "platform/SoundFileInput.h"

#include "platform/FileDescriptor.h"
#include "platform/ReadAt.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel {

// The file as libsndfile reads it: through positioned reads of a descriptor of its own, so
// that libsndfile knows nothing of the file's name.
struct SoundFileInput::File {
    FileDescriptor fd;
    sf_count_t size = 0;
    sf_count_t position = 0;
    SNDFILE *sound = nullptr;

    // The handle is closed in the body, before the members are destroyed, so the descriptor is
    // still open if libsndfile calls back while closing.
    ~File()
    {
        if (sound)
            sf_close(sound);
    }

    static File &of(void *user) { return *static_cast<File *>(user); }

    // The size is the one taken at opening; later growth of the file is not seen.
    static sf_count_t length(void *user) { return of(user).size; }

    static sf_count_t seek(sf_count_t offset, int whence, void *user)
    {
        File &f = of(user);
        sf_count_t to = offset;
        if (whence == SEEK_CUR)
            to += f.position;
        else if (whence == SEEK_END)
            to += f.size;
        // A refused seek leaves the position unchanged. A target past the end is accepted.
        if (to < 0)
            return -1;
        f.position = to;
        return to;
    }

    static sf_count_t read(void *into, sf_count_t count, void *user)
    {
        File &f = of(user);
        const qint64 n = readAt(f.fd.get(), static_cast<char *>(into), qint64(count), qint64(f.position));
        // A read error and the end of the file look the same to libsndfile: no bytes, and the
        // position stays.
        if (n <= 0)
            return 0;
        f.position += n;
        return n;
    }

    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }

    static sf_count_t tell(void *user) { return of(user).position; }
};

namespace {

struct Kind {
    const char *codec;
    bool lossless;
    int bits;
};

// Works out codec name, losslessness and depth from the format's subtype. An unlisted subtype
// gives an empty name, not lossless, 0 bits.
Kind kindOf(int format)
{
    // The byte order counts as big when stated so, or when it is left to the file type and that
    // type is AIFF. A 16-bit AIFF with the default order thus becomes "pcm_s16be", a WAV with the
    // default order "pcm_s16le".
    const bool bigEndian = (format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG
        || ((format & SF_FORMAT_ENDMASK) == SF_ENDIAN_FILE
            && ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF));
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return {"pcm_s8", true, 8};
    case SF_FORMAT_PCM_U8: return {"pcm_u8", true, 8};
    case SF_FORMAT_PCM_16: return {bigEndian ? "pcm_s16be" : "pcm_s16le", true, 16};
    case SF_FORMAT_PCM_24: return {bigEndian ? "pcm_s24be" : "pcm_s24le", true, 24};
    case SF_FORMAT_PCM_32: return {bigEndian ? "pcm_s32be" : "pcm_s32le", true, 32};
    case SF_FORMAT_FLOAT: return {bigEndian ? "pcm_f32be" : "pcm_f32le", true, 32};
    case SF_FORMAT_DOUBLE: return {bigEndian ? "pcm_f64be" : "pcm_f64le", true, 64};
    case SF_FORMAT_ALAC_16: return {"alac", true, 16};
    case SF_FORMAT_ALAC_20: return {"alac", true, 20};
    case SF_FORMAT_ALAC_24: return {"alac", true, 24};
    case SF_FORMAT_ALAC_32: return {"alac", true, 32};
    case SF_FORMAT_ULAW: return {"pcm_mulaw", false, 0};
    case SF_FORMAT_ALAW: return {"pcm_alaw", false, 0};
    case SF_FORMAT_VORBIS: return {"vorbis", false, 0};
    case SF_FORMAT_OPUS: return {"opus", false, 0};
    default: return {"", false, 0};
    }
}

const char *containerOf(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX: return "wav";
    case SF_FORMAT_RF64: return "rf64";
    case SF_FORMAT_W64: return "w64";
    case SF_FORMAT_AIFF: return "aiff";
    case SF_FORMAT_CAF: return "caf";
    case SF_FORMAT_FLAC: return "flac";
    case SF_FORMAT_OGG: return "ogg";
    default: return "";
    }
}

// FLAC's depth is its own: libsndfile names it by the PCM kind it hands out.
int flacBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    default: return 32;
    }
}

} // namespace

SoundFileInput::SoundFileInput(std::unique_ptr<File> file)
    : m_file(std::move(file))
{
}

// Defined here because File is incomplete in the header and unique_ptr must be able to delete it.
SoundFileInput::~SoundFileInput() = default;

std::unique_ptr<SoundFileInput> SoundFileInput::open(const QByteArray &path)
{
    auto file = std::make_unique<File>();
    // O_NONBLOCK keeps a FIFO under this path from blocking the open; the S_ISREG test below then
    // turns it away.
    int opened;
    do
        opened = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (opened < 0 && errno == EINTR);
    file->fd = FileDescriptor(opened);
    struct stat st {};
    if (!file->fd.isOpen() || ::fstat(file->fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return nullptr;
    file->size = sf_count_t(st.st_size);

    SF_VIRTUAL_IO io{};
    io.get_filelen = &File::length;
    io.seek = &File::seek;
    io.read = &File::read;
    io.write = &File::write;
    io.tell = &File::tell;
    SF_INFO info{};
    // libsndfile keeps this File pointer for its callbacks. Moving the unique_ptr later hands over
    // ownership but leaves the File at the same address.
    file->sound = sf_open_virtual(&io, SFM_READ, &info, file.get());
    if (!file->sound)
        return nullptr;
    const int type = info.format & SF_FORMAT_TYPEMASK;
    // Raw data has no header to recognise it by. Zero frames or a stream that cannot be positioned
    // is refused too, as seek depends on it.
    if (type == SF_FORMAT_MPEG || type == SF_FORMAT_RAW || info.channels <= 0 || info.samplerate <= 0
        || info.frames <= 0 || !info.seekable)
        return nullptr;

    std::unique_ptr<SoundFileInput> input(new SoundFileInput(std::move(file)));
    Facts &f = input->m_facts;
    f.sampleRate = info.samplerate;
    f.channelCount = info.channels;
    f.frames = info.frames;
    f.containerName = QString::fromLatin1(containerOf(info.format));
    // FLAC files carry a PCM subtype, so kindOf would call a 16-bit one "pcm_s16le"; the container
    // type decides instead.
    if (type == SF_FORMAT_FLAC) {
        f.codecName = QStringLiteral("flac");
        f.isLossless = true;
        f.bitsPerSample = flacBits(info.format);
    } else {
        const Kind kind = kindOf(info.format);
        f.codecName = QString::fromLatin1(kind.codec);
        f.isLossless = kind.lossless;
        f.bitsPerSample = kind.bits;
    }
    return input;
}

bool SoundFileInput::seek(std::int64_t frame)
{
    // sf_seek returns the frame reached, or -1 on failure, so anything but the requested frame
    // counts as failure.
    return sf_seek(m_file->sound, sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
}

std::int64_t SoundFileInput::read(float *const *channels, std::int64_t frames)
{
    const int count = m_facts.channelCount;
    // Works in pieces so that the interleaved buffer stays at 4096 frames at most, however many
    // are asked for: 10,000 frames are read as 4096, 4096 and 1808.
    constexpr std::int64_t chunk = 4096;
    std::int64_t done = 0;
    while (done < frames) {
        const std::int64_t want = std::min(chunk, frames - done);
        m_interleaved.resize(size_t(want * count));
        const sf_count_t got = sf_readf_float(m_file->sound, m_interleaved.data(), sf_count_t(want));
        if (got <= 0)
            break;
        for (int c = 0; c < count; ++c) {
            float *out = channels[c] + done;
            // In stereo, channel 1 starts at index 1 and takes 1, 3, 5 and so on.
            const float *in = m_interleaved.data() + c;
            for (sf_count_t i = 0; i < got; ++i)
                out[i] = in[i * count];
        }
        done += got;
        if (got < want)
            break;
    }
    // Only the first `done` frames of each channel were written; the rest of the caller's buffers
    // is untouched.
    return done;
}

} // namespace moravel
