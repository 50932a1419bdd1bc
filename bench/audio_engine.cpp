// Decoding speed per format (× real time) next to `ffmpeg -f null -` of the same file in the
// same run, and the render callback's time with four nodes playing.
#include "bench/BenchSupport.h"
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace moravel;
using Bench::bestSeconds;
using Bench::Clock;

namespace {

constexpr int seconds = 180;

struct Format {
    const char *name;
    const char *extension;
    QStringList encoder;
};

bool makeFile(const QString &path, const Format &f)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.3*sin(2*PI*220*t)*sin(2*PI*0.5*t)+0.1*random(0)|"
                             "0.3*sin(2*PI*331*t)+0.1*random(1):s=44100:d=%1")
                         .arg(seconds)};
    args << f.encoder << path;
    return Bench::run("ffmpeg", args, 300000);
}

double decodeWithReader(const QString &path)
{
    std::int64_t frames = 0;
    const double s = bestSeconds(3, [&] { frames = Bench::decodeOnly(path, 4096); });
    return frames > 0 ? s : -1;
}

double decodeWithFfmpeg(const QString &path)
{
    return bestSeconds(3, [&] { Bench::run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 300000); });
}

double openMs(const QString &path, bool another)
{
    auto first = AudioFileReader::open(path);
    return 1000 * bestSeconds(5, [&] {
        auto reader = another ? first->openAnother() : AudioFileReader::open(path);
        reader->setFramePosition(reader->length() / 2);
    });
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const Format formats[] = {
        {"WAV 16-bit", "wav", {"-c:a", "pcm_s16le"}},
        {"AIFF 16-bit", "aiff", {"-c:a", "pcm_s16be"}},
        {"FLAC", "flac", {"-c:a", "flac"}},
        {"MP3 CBR, no Xing", "mp3", {"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0"}},
        {"MP3 VBR", "mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
        {"M4A AAC", "m4a", {"-c:a", "aac", "-b:a", "192k"}},
        {"Ogg Vorbis", "ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
        {"Ogg Opus", "opus", {"-c:a", "libopus", "-b:a", "128k"}},
    };

    std::printf("Decoding a %d s stereo file to float, best of 3 (reference: ffmpeg -f null - of the same file)\n", seconds);
    std::printf("%-18s %10s %10s %8s %10s %12s\n", "format", "reader ×RT", "ffmpeg ×RT", "ratio", "open ms", "another ms");
    std::vector<QString> paths;
    int index = 0;
    for (const Format &f : formats) {
        const QString path = QString("%1/%2.%3").arg(dir.path()).arg(index++).arg(f.extension);
        if (!makeFile(path, f)) {
            std::printf("%-18s could not be made\n", f.name);
            continue;
        }
        paths.push_back(path);
        const double reader = decodeWithReader(path);
        const double ffmpeg = decodeWithFfmpeg(path);
        std::printf("%-18s %10.0f %10.0f %7.2f× %10.2f %12.2f\n", f.name, seconds / reader, seconds / ffmpeg, ffmpeg / reader,
                    openMs(path, false), openMs(path, true));
    }

    // Four nodes play four files (44.1 kHz, resampled to the engine's 48 kHz) while their
    // volumes move, as during crossfades. Decoding is done outside the timed callback, as the
    // worker does it.
    const int frames = AudioEngine::bufferFrames;
    auto engine = AudioEngine::manual({48000, UINT32_MAX});
    std::vector<AudioEngine::NodeId> nodes;
    for (int i = 0; i < 4 && i < int(paths.size()); ++i) {
        std::shared_ptr<const AudioFileReader> file = AudioFileReader::open(paths[size_t(i + 2)]);
        const auto node = engine->attachNode();
        engine->connect(node, {file->sampleRate(), file->channelCount()});
        engine->scheduleSegment(node, file, 0, std::uint32_t(file->length()), {});
        engine->play(node);
        nodes.push_back(node);
    }
    engine->start();
    std::vector<float> out(size_t(frames) * 2);
    std::vector<double> times;
    const int blocks = int(60.0 * 48000 / frames);
    for (int b = 0; b < blocks; ++b) {
        engine->prepare(frames);
        if (b % 2)
            for (size_t n = 0; n < nodes.size(); ++n)
                engine->setVolume(nodes[n], float(0.5 + 0.5 * std::sin(b * 0.01 + double(n))));
        const auto start = Clock::now();
        engine->renderBlock(out.data(), frames);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const double bufferUs = 1e6 * frames / engine->sampleRate();
    std::printf("\nRender callback, 4 nodes, %d frames at %.0f Hz (buffer %.0f µs), %d calls:\n", frames, engine->sampleRate(),
                bufferUs, blocks);
    std::printf("median %.1f µs   p99 %.1f µs   max %.1f µs   p99 = %.2f %% of the buffer\n", percentile(times, 0.5),
                percentile(times, 0.99), percentile(times, 1.0), 100 * percentile(times, 0.99) / bufferUs);
    return 0;
}
