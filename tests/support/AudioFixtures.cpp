/*
 * Makes short audio files for tests, holding a 440 Hz tone, and reads back what SDL plays into a
 * file. makeAudioFile picks an encoder by format (libsndfile, LAME or the ffmpeg program) and
 * keeps the encoded bytes, so a later request with the same settings is only a file write. Errors
 * while making a file are thrown as std::runtime_error, which ends the test that asked.
 * DiskAudioOutput works through environment variables of the whole process and puts the earlier
 * values back when destroyed.
 */
#include "tests/support/AudioFixtures.h"

#include "platform/LocalPath.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <lame/lame.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace moravel::test {

namespace {

// Samples are interleaved, with the same value in every channel of a frame. 0.2 s at 44100 Hz
// gives 8820 frames, which in stereo is 17640 floats.
std::vector<float> tone(double seconds, int sampleRate, int channels, double amplitude = 0.5)
{
    const auto frames = size_t(std::llround(seconds * sampleRate));
    std::vector<float> interleaved(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * std::numbers::pi * 440.0 * double(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            interleaved[i * size_t(channels) + size_t(c)] = v;
    }
    return interleaved;
}

// Never returns, so callers can go on after a check without an else branch.
[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw std::runtime_error(("cannot make " + path + ": " + why).toStdString());
}

void writeWithSndfile(const QString &path, int format, const std::vector<float> &samples, int sampleRate, int channels)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(LocalPath::encode(path).constData(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed.
    if (!file)
        fail(path, QString::fromUtf8(sf_strerror(nullptr)));
    // sf_writef_float counts frames, not single samples: 17640 stereo floats are 8820 frames.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    // Closed before the count is checked, so the handle is released even when fail throws.
    sf_close(file);
    if (written != frames)
        fail(path, "short write");
}

void writeMp3(const QString &path, const std::vector<float> &samples, int sampleRate, int channels)
{
    // lame_close is the deleter, so the encoder is freed on every way out, the throwing ones
    // included.
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags *)> lame(lame_init(), lame_close);
    if (!lame)
        fail(path, "no encoder");
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame.get(), 128);
    lame_set_quality(lame.get(), 7);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0)
        fail(path, "encoder settings");
    const int frames = int(samples.size()) / channels;
    // LAME's worst case for one call is 1.25 times the frames plus 7200 bytes; the further 8192
    // leave room for the flush. 8820 frames give 11025 + 7200 + 8192 = 26417 bytes.
    QByteArray mp3(int(1.25 * frames + 7200) + 8192, '\0');
    int size = 0;
    // The interleaved call reads samples in pairs, so mono goes through the call with separate
    // channels, given the same buffer for left and right.
    if (channels == 1) {
        size = lame_encode_buffer_ieee_float(lame.get(), samples.data(), samples.data(), frames,
                                             reinterpret_cast<unsigned char *>(mp3.data()), int(mp3.size()));
    } else {
        size = lame_encode_buffer_interleaved_ieee_float(lame.get(), samples.data(), frames,
                                                         reinterpret_cast<unsigned char *>(mp3.data()), int(mp3.size()));
    }
    if (size < 0)
        fail(path, "encoding");
    // The encoder holds back its last samples until flushed. They go right behind the bytes
    // already written, within the room that is left.
    const int flushed = lame_encode_flush(lame.get(), reinterpret_cast<unsigned char *>(mp3.data()) + size, int(mp3.size()) - size);
    if (flushed < 0)
        fail(path, "flushing");
    mp3.truncate(size + flushed);
    // The first frame was left for the encoder header, which knows the length only now.
    unsigned char header[2880];
    // A size of 0 means there is no header to put in, and the stream stays as it is.
    const size_t headerSize = lame_get_lametag_frame(lame.get(), header, sizeof header);
    if (headerSize > 0 && headerSize <= size_t(mp3.size()))
        std::copy(header, header + headerSize, reinterpret_cast<unsigned char *>(mp3.data()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(mp3) != mp3.size())
        fail(path, file.errorString());
}

// ffmpeg makes the sine itself, so tone() and its amplitude play no part here. It must be found on
// the PATH.
void writeM4a(const QString &path, double seconds, int sampleRate, int channels)
{
    QString errors;
    if (!runFfmpeg({"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds), "-ac",
                    QString::number(channels), "-c:a", "aac", "-b:a", "96k", path},
                   &errors))
        fail(path, errors);
}

void encode(const QString &path, AudioFormat format, double seconds, int sampleRate, int channels)
{
    if (format == AudioFormat::m4a) {
        writeM4a(path, seconds, sampleRate, channels);
        return;
    }
    const std::vector<float> samples = tone(seconds, sampleRate, channels);
    if (format == AudioFormat::mp3) {
        writeMp3(path, samples, sampleRate, channels);
        return;
    }
    // MP3 and M4A have returned by now. A format missing from this map makes at() throw
    // std::out_of_range.
    static const std::map<AudioFormat, int> sndfileFormats = {
        {AudioFormat::wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {AudioFormat::aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {AudioFormat::flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {AudioFormat::ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {AudioFormat::opus, SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    writeWithSndfile(path, sndfileFormats.at(format), samples, sampleRate, channels);
}

} // namespace

QString fileExtension(AudioFormat format)
{
    switch (format) {
    case AudioFormat::wav:
        return "wav";
    case AudioFormat::aiff:
        return "aiff";
    case AudioFormat::flac:
        return "flac";
    case AudioFormat::ogg:
        return "ogg";
    case AudioFormat::opus:
        return "opus";
    case AudioFormat::mp3:
        return "mp3";
    case AudioFormat::m4a:
        return "m4a";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

void PrintTo(AudioFormat format, std::ostream *out)
{
    *out << fileExtension(format).toStdString();
}

const std::vector<AudioFormat> &allAudioFormats()
{
    static const std::vector<AudioFormat> all = {AudioFormat::wav, AudioFormat::aiff, AudioFormat::flac, AudioFormat::ogg,
                                                 AudioFormat::opus, AudioFormat::mp3, AudioFormat::m4a};
    return all;
}

void makeAudioFile(const QString &path, AudioFormat format, double seconds, int sampleRate, int channels)
{
    // The encoders take names Qt can write: one that is not UTF-8 gets its bytes afterwards.
    if (LocalPath::holdsUndecodable(path)) {
        // The inner call gets a plain name and takes the usual way, cache included; its bytes are
        // then copied to the name asked for.
        const TempFolder plain;
        const QString made = plain.path("made." + fileExtension(format));
        makeAudioFile(made, format, seconds, sampleRate, channels);
        writeFile(path, contents(made));
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Tests make the same few files again and again: encode each once per process.
    static std::mutex mutex;
    // The key holds all that shapes the bytes, and not the path. Seconds are compared exactly, so
    // only an equal double finds the entry.
    static std::map<std::tuple<AudioFormat, double, int, int>, QByteArray> made;
    const auto key = std::make_tuple(format, seconds, sampleRate, channels);
    {
        // Held while a kept file is written out, but not while encoding. Two threads may thus
        // encode the same settings at once; emplace then keeps the first result.
        std::lock_guard lock(mutex);
        if (const auto found = made.find(key); found != made.end()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(found->second) != found->second.size())
                fail(path, file.errorString());
            return;
        }
    }
    encode(path, format, seconds, sampleRate, channels);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    std::lock_guard lock(mutex);
    made.emplace(key, file.readAll());
}

// Encodes anew on each call, outside the cache, and does not create the folder. The path is
// returned so that the call can stand inside an expression.
QString writeSoundFile(const QString &path, int sndfileFormat, int sampleRate, int channels, double seconds,
                       double amplitude)
{
    writeWithSndfile(path, sndfileFormat, tone(seconds, sampleRate, channels, amplitude), sampleRate, channels);
    return path;
}

QString taggableFile(const TempFolder &folder, AudioFormat format, const QString &name)
{
    const QString path = folder.path(name + "." + fileExtension(format));
    // Opus has no 44100 Hz mode, so its file is made at 48000 Hz.
    makeAudioFile(path, format, 0.2, format == AudioFormat::opus ? 48000 : 44100);
    return path;
}

bool runFfmpeg(const QStringList &arguments, QString *errors)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    // False when the program did not start, took over a minute, crashed or returned a code other
    // than 0.
    const bool ran = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (errors)
        *errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    return ran;
}

// SDL reads these variables when its audio starts, so the object must exist before that.
DiskAudioOutput::DiskAudioOutput(const QByteArray &file)
{
    for (const auto &[name, value] : {std::pair{"SDL_AUDIODRIVER", QByteArray("disk")}, std::pair{"SDL_DISKAUDIOFILE", file}}) {
        // qgetenv returns an empty array both for an unset variable and for one set to nothing;
        // the flag keeps the two apart for the destructor.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
}

DiskAudioOutput::~DiskAudioOutput()
{
    for (const Saved &saved : m_saved) {
        if (saved.wasSet)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
}

std::vector<float> DiskAudioOutput::samples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The division drops an incomplete sample at the end: 10 bytes give 2 floats, and 8 bytes are
    // copied. A file that cannot be opened gives an empty list, just as an empty file does.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

} // namespace moravel::test
