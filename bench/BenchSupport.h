#pragma once
// What the benchmark programs share: timing repeated runs, making material to measure on, and
// running a command line.
#include "platform/AudioFileReader.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sndfile.h>
#include <taglib/fileref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace moravel::Bench {

using Clock = std::chrono::steady_clock;

// The processor time of the calling thread, a clock for `timed` and `secondsSince`: on a busy
// machine wall-clock times swing with the load, while the time actually spent computing stays
// put.
struct ThreadCpuClock {
    using time_point = std::chrono::duration<double>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(double(t.tv_sec) + double(t.tv_nsec) * 1e-9);
    }
};

// Seconds since `start` on the clock `C` (the wall clock unless told otherwise).
template<typename C = Clock>
double secondsSince(typename C::time_point start)
{
    return std::chrono::duration<double>(C::now() - start).count();
}

// The fastest and the median of several runs, in seconds: on a busy machine the fastest run is
// the better estimate of the work itself, the median of what a user would see.
struct Timing {
    double fastest;
    double median;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `runs` calls of `work` (at least one) on the clock `C`.
template<typename C = Clock, typename F>
Timing timed(int runs, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = C::now();
        work();
        times.push_back(secondsSince<C>(start));
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

template<typename C = Clock, typename F>
double bestSeconds(int runs, F &&work)
{
    return timed<C>(runs, work).fastest;
}

template<typename C = Clock, typename F>
double medianSeconds(int runs, F &&work)
{
    return timed<C>(runs, work).median;
}

// Runs a command line to its end; true when it ran and exited with 0. `timeoutMs` -1 waits
// as long as it takes.
inline bool run(const QString &program, const QStringList &arguments, int timeoutMs = -1)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Opens the file and reads it whole through the program's own reader in blocks of
// `blockFrames`, and does nothing else; returns the frames read.
inline std::int64_t decodeOnly(const QString &path, std::int64_t blockFrames)
{
    auto reader = AudioFileReader::open(path);
    std::vector<std::vector<float>> buffer(size_t(reader->channelCount()), std::vector<float>(size_t(blockFrames)));
    std::vector<float *> channels;
    for (auto &c : buffer)
        channels.push_back(c.data());
    std::int64_t frames = 0;
    while (const std::int64_t n = reader->read(channels.data(), blockFrames))
        frames += n;
    return frames;
}

// Writes `frames` frames of music-like material at 44.1 kHz in stereo through libsndfile, in
// `format` (SF_FORMAT_…): a kick and hats at 124 BPM, a bass line, a chord that changes every
// two bars and a little noise, so that every meter has something to chew on. The same
// material every time.
inline bool writeMusic(const QString &path, int format, long frames)
{
    constexpr int rate = 44100;
    constexpr int channels = 2;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> uniform(-1, 1);
    const double beat = 60.0 * rate / 124;
    const double chords[4][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63},
                                 {196.0, 246.94, 293.66}};
    constexpr long blockFrames = 65536;
    std::vector<float> block(size_t(blockFrames) * channels);
    for (long start = 0; start < frames; start += blockFrames) {
        const long n = std::min<long>(blockFrames, frames - start);
        for (long i = 0; i < n; ++i) {
            const long t = start + i;
            const double inBeat = std::fmod(double(t), beat) / rate;
            const int bar = int(double(t) / (beat * 8)) % 4;
            const double phase = 2 * std::numbers::pi * double(t) / rate;
            double v = 0.5 * std::exp(-inBeat * 30) * std::sin(2 * std::numbers::pi * 55 * inBeat * (1 + 2 * std::exp(-inBeat * 40)));
            v += 0.15 * std::sin(phase * chords[bar][0] / 4);
            for (double f : chords[bar])
                v += 0.06 * std::sin(phase * f);
            const double hat = std::fmod(double(t) + beat / 2, beat) / rate;
            const float noise = uniform(generator);
            v += 0.2 * std::exp(-hat * 80) * noise + 0.01 * noise;
            block[size_t(i) * 2] = float(v);
            block[size_t(i) * 2 + 1] = float(0.9 * v + 0.02 * uniform(generator));
        }
        if (sf_writef_float(file, block.data(), n) != n) {
            sf_close(file);
            return false;
        }
    }
    return sf_close(file) == 0;
}

// Files per second of one pass over `paths`, read by 8 threads as the tag loading does.
template<typename F>
double filesPerSecondOnce(const QStringList &paths, F &&read)
{
    std::atomic<qsizetype> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (qsizetype i; (i = next++) < paths.size();)
                read(paths[i]);
        });
    for (auto &t : threads)
        t.join();
    return double(paths.size()) / secondsSince(start);
}

// The median of 5 passes.
template<typename F>
double filesPerSecond(const QStringList &paths, F &&read)
{
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run)
        rates.push_back(filesPerSecondOnce(paths, read));
    return median(rates);
}

// The reference for reading tags: a bare TagLib FileRef, tags and audio properties. Returns a
// figure of what it read, for the caller to keep so that nothing is optimised away.
inline long readWithFileRef(const QString &path)
{
    TagLib::FileRef ref(QFile::encodeName(path).constData());
    if (!ref.isNull() && ref.tag())
        return long(ref.tag()->title().size()) + (ref.audioProperties() ? ref.audioProperties()->bitrate() : 0);
    return 0;
}

// 2,000 tagged files in `folder`: 20 tones of 20 s each encoded as MP3, FLAC, M4A, Ogg and WAV
// (with a title, an artist and a key and tempo comment), each copied 20 times. Their paths,
// kind by kind; none when ffmpeg could not make one (said on stderr).
inline std::optional<QStringList> makeTaggedFiles(const QString &folder)
{
    const struct {
        const char *extension;
        QStringList options;
    } kinds[] = {
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"flac", {"-c:a", "flac"}},
        {"m4a", {"-c:a", "aac", "-b:a", "160k"}},
        {"ogg", {"-c:a", "libvorbis"}},
        {"wav", {"-c:a", "pcm_s16le"}},
    };
    QStringList paths;
    for (const auto &kind : kinds) {
        for (int n = 0; n < 20; ++n) {
            const QString original = QString("%1/%2-%3.%4").arg(folder).arg(kind.extension).arg(n).arg(kind.extension);
            const QStringList arguments = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                      QString("sine=frequency=%1:duration=20").arg(220 + n * 7),
                                                      "-metadata", QString("title=Track %1").arg(n), "-metadata",
                                                      "artist=Someone", "-metadata", "comment=8A - 124"}
                + kind.options + QStringList{original};
            if (!run("ffmpeg", arguments, 60000)) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(original));
                return std::nullopt;
            }
            for (int copy = 0; copy < 20; ++copy) {
                const QString path =
                    QString("%1/%2-%3-%4.%5").arg(folder).arg(kind.extension).arg(n).arg(copy).arg(kind.extension);
                QFile::copy(original, path);
                paths << path;
            }
        }
    }
    return paths;
}

} // namespace moravel::Bench
