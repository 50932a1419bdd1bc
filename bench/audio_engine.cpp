// Decoding speed per format (× real time) next to a plain libavcodec decoding loop over the
// same file in the same process, both in processor time; how long the player takes from
// `load` to its first rendered frame for short and long MP3 (with and without an encoder
// header), ADTS AAC and M4A files, warm and with the file dropped from the page cache, next to
// a bare libavformat open and first decoded frame; and the render callback's time with four
// nodes playing.
#include "bench/BenchSupport.h"
#include "bench/LibavDecode.h"
#include "core/playback/AudioPlayer.h"
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace moravel;

namespace {

constexpr int seconds = 180;

struct Format {
    const char *name;
    const char *extension;
    QStringList encoder;
};

bool makeFile(const QString &path, const QString &source, double length, const QStringList &encoder)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QString("%1:s=44100:d=%2").arg(source).arg(length)};
    args << encoder << path;
    return Bench::run("ffmpeg", args, 600000);
}

const QString music = "aevalsrc=0.3*sin(2*PI*220*t)*sin(2*PI*0.5*t)+0.1*random(0)|0.3*sin(2*PI*331*t)+0.1*random(1)";

// The least a player must do before its first frame: open the container, learn the stream,
// decode one frame.
void firstFrameWithLibav(const QString &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return;
    avformat_find_stream_info(format, nullptr);
    const AVCodec *decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool got = false;
    while (!got && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            got = avcodec_receive_frame(codec, frame) == 0;
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

// Drops the file's pages from the page cache, so that the next read comes from the disk.
void dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// From `load` to the first rendered block that holds sound, on a manual engine.
double loadToFirstFrameMs(const QString &path)
{
    auto owned = AudioEngine::manual({48000, UINT32_MAX});
    AudioEngine *engine = owned.get();
    AudioPlayer player(std::move(owned), moravel::Clock::steady());
    player.setFades(false);
    bool loaded = false;
    bool failed = false;
    player.onLoaded = [&](const QUrl &) { loaded = true; };
    player.onLoadFailed = [&](const QUrl &, const AudioFileError &) { failed = true; };
    std::vector<float> out(size_t(AudioEngine::bufferFrames) * 2);
    const auto start = Bench::Clock::now();
    player.load(QUrl::fromLocalFile(path));
    while (!loaded && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failed)
        return -1;
    player.play();
    for (int block = 0; block < 100; ++block) {
        engine->render(out.data(), AudioEngine::bufferFrames);
        if (std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; }))
            return 1000 * Bench::secondsSince(start);
    }
    return -1;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void decodingTable(const QTemporaryDir &dir, std::vector<QString> &paths)
{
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
    std::printf("Decoding a %d s stereo file to planar float, processor time, best of 3, runs interleaved\n"
                "(reference: a plain libavcodec loop over the same file)\n",
                seconds);
    std::printf("%-18s %10s %10s %8s %10s %12s\n", "format", "reader ×RT", "libav ×RT", "ratio", "open ms", "another ms");
    int index = 0;
    for (const Format &f : formats) {
        const QString path = QString("%1/%2.%3").arg(dir.path()).arg(index++).arg(f.extension);
        if (!makeFile(path, music, seconds, f.encoder)) {
            std::printf("%-18s could not be made\n", f.name);
            continue;
        }
        paths.push_back(path);
        double reader = 1e300;
        double libav = 1e300;
        for (int run = 0; run < 3; ++run) {
            reader = std::min(reader, Bench::bestSeconds<Bench::ThreadCpuClock>(1, [&] { Bench::decodeOnly(path, 4096); }));
            libav = std::min(libav, Bench::bestSeconds<Bench::ThreadCpuClock>(1, [&] { Bench::decodeWithLibav(path); }));
        }
        const auto openMs = [&](bool another) {
            auto first = AudioFileReader::open(path);
            return 1000 * Bench::bestSeconds(5, [&] {
                auto reader = another ? first->openAnother() : AudioFileReader::open(path);
                reader->setFramePosition(reader->length() / 2);
            });
        };
        std::printf("%-18s %10.0f %10.0f %7.2f× %10.2f %12.2f\n", f.name, seconds / reader, seconds / libav, libav / reader,
                    openMs(false), openMs(true));
    }
}

void loadTable(const QTemporaryDir &dir)
{
    // The long files repeat the short one's packets ten times over, remuxed, so that making
    // them costs seconds rather than an hour's encoding. An MP3 without an encoder header and
    // ADTS AAC state no length: it is counted beside the playback, which does not wait for it.
    struct Track {
        const char *name;
        QString path;
    };
    std::vector<Track> tracks;
    int index = 0;
    for (const auto &[kind, extension, encoder, muxer] :
         {std::tuple{"MP3", "mp3", QStringList{"-c:a", "libmp3lame", "-b:a", "192k"}, QStringList{}},
          std::tuple{"MP3 no Xing", "mp3", QStringList{"-c:a", "libmp3lame", "-b:a", "192k", "-write_xing", "0"},
                     QStringList{"-write_xing", "0"}},
          std::tuple{"ADTS AAC", "aac", QStringList{"-c:a", "aac", "-b:a", "192k"}, QStringList{}},
          std::tuple{"M4A", "m4a", QStringList{"-c:a", "aac", "-b:a", "192k"}, QStringList{}}}) {
        const QString six = QString("%1/six-minutes-%2.%3").arg(dir.path()).arg(index).arg(extension);
        const QString hour = QString("%1/one-hour-%2.%3").arg(dir.path()).arg(index).arg(extension);
        ++index;
        QStringList remux{"-v", "error", "-y", "-stream_loop", "9", "-i", six, "-c", "copy"};
        remux << muxer << hour;
        if (!makeFile(six, music, 360, encoder) || !Bench::run("ffmpeg", remux, 600000)) {
            std::printf("%s files could not be made\n", kind);
            continue;
        }
        tracks.push_back({kind, six});
        tracks.push_back({kind, hour});
    }
    std::printf("\nFrom AudioPlayer::load to the first rendered frame (manual engine), median of 7, runs interleaved\n"
                "(reference: a bare libavformat open and first decoded frame of the same file)\n");
    std::printf("%-26s %12s %12s %12s %12s\n", "file", "warm ms", "ref warm", "cold ms", "ref cold");
    for (const Track &t : tracks) {
        std::vector<double> warm, referenceWarm, cold, referenceCold;
        loadToFirstFrameMs(t.path); // the first open of all warms the libraries
        for (int run = 0; run < 7; ++run) {
            warm.push_back(loadToFirstFrameMs(t.path));
            referenceWarm.push_back(1000 * Bench::bestSeconds(1, [&] { firstFrameWithLibav(t.path); }));
            dropFromCache(t.path);
            cold.push_back(loadToFirstFrameMs(t.path));
            dropFromCache(t.path);
            referenceCold.push_back(1000 * Bench::bestSeconds(1, [&] { firstFrameWithLibav(t.path); }));
        }
        const double megabytes = double(QFile(t.path).size()) / 1e6;
        const QString name = QString("%1 %2 (%3 MB)").arg(t.name).arg(t.path.contains("hour") ? "1 h" : "6 min").arg(megabytes, 0, 'f', 0);
        const double warmMs = Bench::median(warm);
        std::printf("%-26s %12.2f %12.2f %12.2f %12.2f%s\n", qPrintable(name), warmMs, Bench::median(referenceWarm),
                    Bench::median(cold), Bench::median(referenceCold), warmMs > 20 ? "  over the goal" : "");
    }
    std::printf("goal: warm, under 20 ms whatever the length\n");
}

void renderTable(const std::vector<QString> &paths)
{
    // Four nodes play four files (44.1 kHz, resampled to the engine's 48 kHz) while their
    // volumes move, as during crossfades. Decoding is done outside the timed callback, as the
    // worker does it.
    const int frames = AudioEngine::bufferFrames;
    auto engine = AudioEngine::manual({48000, UINT32_MAX});
    std::vector<AudioEngine::NodeId> nodes;
    for (int i = 0; i < 4 && i + 2 < int(paths.size()); ++i) {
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
        const auto start = Bench::Clock::now();
        engine->renderBlock(out.data(), frames);
        times.push_back(std::chrono::duration<double, std::micro>(Bench::Clock::now() - start).count());
    }
    const double bufferUs = 1e6 * frames / engine->sampleRate();
    std::printf("\nRender callback, %zu nodes, %d frames at %.0f Hz (buffer %.0f µs), %d calls:\n", nodes.size(), frames,
                engine->sampleRate(), bufferUs, blocks);
    std::printf("median %.1f µs   p99 %.1f µs   max %.1f µs   p99 = %.2f %% of the buffer\n", percentile(times, 0.5),
                percentile(times, 0.99), percentile(times, 1.0), 100 * percentile(times, 0.99) / bufferUs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    // `load FILE N`: N loads of one file to its first frame, for a profiler.
    if (argc == 4 && QByteArray(argv[1]) == "load") {
        std::vector<double> times;
        for (int run = 0; run < std::atoi(argv[3]); ++run)
            times.push_back(loadToFirstFrameMs(QString::fromLocal8Bit(argv[2])));
        std::printf("median %.2f ms over %zu loads\n", Bench::median(times), times.size());
        return 0;
    }
    QTemporaryDir dir;
    std::vector<QString> paths;
    decodingTable(dir, paths);
    loadTable(dir);
    renderTable(paths);
    return 0;
}
