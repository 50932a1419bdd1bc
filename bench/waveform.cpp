// The one-pass waveform analysis of a 5-minute stereo FLAC and a 320 kbps MP3, at one lane and
// at four, next to the time it takes only to decode the same file through the same reader in
// the same run; how long the playing track waits for its first partial waveform; and what a
// cached lookup (fingerprint and cache read) costs. Wall-clock times, best of three runs.
// Tempo and key are measured unless said otherwise, as the queue does by default.
#include "bench/BenchSupport.h"
#include "core/analysis/WaveformAnalyzer.h"
#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

using namespace moravel;
using Bench::Clock;
using Bench::secondsSince;

namespace {

// Five minutes at 44.1 kHz, 44100 × 300 = 13,230,000 frames. The test files are written with this
// length and the decoded count is compared with it, so the two cannot drift apart.
constexpr long totalFrames = 44100L * 300;

// All analysis runs go through here, so two timings differ only in lanes, progress callback and
// tempo and key measurement. An empty callback means that partial waveforms are not asked for.
Waveform analyze(const QString &path, int lanes, std::function<void(const Waveform &)> onProgress = {},
                 bool measuresMusic = true)
{
    WaveformAnalyzer::Options options;
    options.lanes = lanes;
    options.measuresMusic = measuresMusic;
    options.onProgress = std::move(onProgress);
    return WaveformAnalyzer::analyze(QUrl::fromLocalFile(path), options);
}

// Decoding is timed first because it is the divisor of the "× decode" figures. The four-lane speed
// is set against the one-lane time instead, so there a larger number is better: 1.2 s and 0.4 s
// print as 3.00×.
void report(const char *name, const QString &path)
{
    std::int64_t frames = 0;
    const double decode = Bench::bestSeconds(3, [&] { frames = Bench::decodeOnly(path, 65536); });
    // Each timed run overwrites the count, so this looks at the last one. A mismatch is only
    // printed; the measurements still go on, but the ratios then belong to a different length of
    // audio.
    if (frames != totalFrames)
        std::printf("  (decoded %lld frames, expected %ld)\n", static_cast<long long>(frames), totalFrames);
    Waveform w;
    // These runs keep their waveform for the "measured" line at the end; the other timed runs drop
    // theirs.
    const double one = Bench::bestSeconds(3, [&] { w = analyze(path, 1); });
    const double four = Bench::bestSeconds(3, [&] { analyze(path, 4); });
    const double plain = Bench::bestSeconds(3, [&] { analyze(path, 1, {}, false); });

    // 1e300 stands for "no partial waveform in any run" and is tested again when printing, since a
    // fast analysis may finish before a copy is due.
    double firstPartial = 1e300;
    double filledAtFirst = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        std::optional<double> first;
        double filled = 0;
        analyze(path, 4, [&](const Waveform &partial) {
            // Later partial waveforms are ignored; only the wait for the first one counts.
            if (!first) {
                first = secondsSince(start);
                filled = partial.progress();
            }
        });
        // The filled share is taken from the same run as the shortest wait, so the two printed
        // figures belong together.
        if (first && *first < firstPartial) {
            firstPartial = *first;
            filledAtFirst = filled;
        }
    }

    std::printf("%s\n", name);
    std::printf("  decode only (reference)        %7.3f s\n", decode);
    std::printf("  analysis, 1 lane               %7.3f s   %.2f× decode   (goal ≤ 1.5×)\n", one, one / decode);
    std::printf("    without tempo and key        %7.3f s   %.2f× decode\n", plain, plain / decode);
    std::printf("  analysis, 4 lanes              %7.3f s   %.2f× faster than 1 lane (goal ≥ 2.5×)\n", four, one / four);
    if (firstPartial < 1e300)
        std::printf("  first partial waveform, 4 lanes %6.0f ms  (%.0f %% of columns; copies are due every 100 ms)\n",
                    firstPartial * 1000, filledAtFirst * 100);
    else
        std::printf("  first partial waveform, 4 lanes  none: done within the first 100 ms\n");
    // Values the analysis could not determine are printed as NaN; the tempo can be missing on its
    // own even when the music result is there.
    std::printf("  measured: loudness %.1f LUFS, cutoff %.0f Hz, tempo %.1f BPM\n", w.loudness.value_or(NAN),
                w.cutoff.value_or(NAN), w.music && w.music->bpm ? *w.music->bpm : NAN);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString flac = dir.filePath("five-minutes.flac");
    const QString wav = dir.filePath("five-minutes.wav");
    const QString mp3 = dir.filePath("five-minutes.mp3");
    std::printf("Writing 5 minutes of stereo audio at 44.1 kHz (FLAC 16 bit; MP3 CBR 320 kbps)…\n");
    if (!Bench::writeMusic(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, totalFrames)
        || !Bench::writeMusic(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, totalFrames)) {
        std::fprintf(stderr, "cannot write the test audio\n");
        return 1;
    }
    // The WAV file exists only as input for the encoder and is not measured itself.
    if (!Bench::run("lame", {"--quiet", "--cbr", "-b", "320", wav, mp3}, 300000)) {
        std::fprintf(stderr, "cannot encode the MP3 (is the lame command installed?)\n");
        return 1;
    }
    std::printf("%u processors\n\n", std::thread::hardware_concurrency());

    report("FLAC, 5 min stereo", flac);
    report("MP3 320 kbps, 5 min stereo", mp3);

    // A cache of 1,000 stereo waveforms on disk, and lookups of the FLAC file's row.
    WaveformCache cache(QUrl::fromLocalFile(dir.filePath("cache/waveforms.sqlite")));
    const Waveform stored = analyze(flac, 4);
    // The row numbers are padded to 64 characters, so 7 becomes 63 zeros and a 7. The 999 keys
    // differ, and the real fingerprint stored below makes the thousandth row.
    for (int i = 0; i < 999; ++i)
        cache.store(stored, QString::number(i).rightJustified(64, '0'), QDateTime::currentDateTimeUtc());
    const QUrl url = QUrl::fromLocalFile(flac);
    cache.store(stored, Fingerprint::of(url), QDateTime::currentDateTimeUtc());
    constexpr int lookups = 500;
    // Both loops fold their results into this flag, so a single failed fingerprint or lookup in
    // any run shows up as MISSING ROWS.
    bool found = true;
    // The best time covers 500 lookups and is divided down to one: 0.5 s in total would print as
    // 1000 µs.
    const double fingerprintOnly = Bench::bestSeconds(3, [&] {
        for (int i = 0; i < lookups; ++i)
            found &= !Fingerprint::of(url).isEmpty();
    }) / lookups;
    // The fingerprint is worked out anew for each lookup, so this time includes it; the difference
    // from the line before is roughly the cache read.
    const double lookup = Bench::bestSeconds(3, [&] {
        for (int i = 0; i < lookups; ++i)
            found &= cache.waveform(Fingerprint::of(url)).has_value();
    }) / lookups;
    std::printf("\nCached lookup (fingerprint and waveform row, 1,000 rows on disk)\n");
    std::printf("  fingerprint only (reference)   %7.0f µs\n", fingerprintOnly * 1e6);
    std::printf("  fingerprint and cache read     %7.0f µs   (goal < 2000 µs)%s\n", lookup * 1e6,
                found ? "" : "   MISSING ROWS");
    return 0;
}
