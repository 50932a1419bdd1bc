#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace moravel::test {

class TempFolder;

// The kinds of small audio files tests can make.
enum class AudioFormat { wav, aiff, flac, ogg, opus, mp3, m4a };

// "wav", "aiff", "flac", "ogg", "opus", "mp3", "m4a".
QString fileExtension(AudioFormat format);
// How test output names a format.
void PrintTo(AudioFormat format, std::ostream *out);
const std::vector<AudioFormat> &allAudioFormats();

// Writes (making its folders) an untagged file of `seconds` of a 440 Hz tone at half of full scale. WAV and AIFF
// are 16-bit PCM; Ogg is Vorbis; Opus needs a rate of 8, 12, 16, 24 or 48 kHz; MP3 is CBR
// 128 kbps with an encoder header; M4A is AAC. Throws std::runtime_error when the file cannot
// be made.
void makeAudioFile(const QString &path, AudioFormat format, double seconds = 0.3, int sampleRate = 44100,
                   int channels = 2);

// Writes `seconds` of the same tone at `amplitude` (1 is full scale) through libsndfile in any of
// its formats (an SF_FORMAT_ container | sample kind), for the kinds makeAudioFile does not
// make. Returns the path; throws std::runtime_error when the file cannot be made.
QString writeSoundFile(const QString &path, int sndfileFormat, int sampleRate, int channels, double seconds,
                       double amplitude = 0.5);

// A short untagged file of the format, "<name>.<extension>" in the folder, at a rate the format
// takes (Opus 48 kHz, the rest 44.1 kHz), for tests that tag files. Returns its path.
QString taggableFile(const TempFolder &folder, AudioFormat format, const QString &name = "track");

// Runs the ffmpeg command line with these arguments and waits up to a minute for it. True when
// it exited normally with 0; `errors` receives what it wrote to its error output.
bool runFfmpeg(const QStringList &arguments, QString *errors = nullptr);

// Sends SDL's sound to its disk driver, which writes what it plays to `file` as interleaved
// 32-bit float samples, for as long as this lives; then puts the driver settings back.
class DiskAudioOutput {
public:
    explicit DiskAudioOutput(const QByteArray &file);
    ~DiskAudioOutput();
    DiskAudioOutput(const DiskAudioOutput &) = delete;
    DiskAudioOutput &operator=(const DiskAudioOutput &) = delete;

    // The samples the disk driver wrote to `path`; empty when there is no such file.
    static std::vector<float> samples(const QString &path);

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

} // namespace moravel::test
