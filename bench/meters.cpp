// The cost of the analysis meters (loudness, spectrum, band splitting, tempo and key) over
// 10 minutes of stereo audio at 44.1 kHz, on the path the waveform analysis feeds them: the
// program's own reader decodes FLAC, WAV and MP3 in blocks of the analysis's size, planar, and
// the meters take the blocks as the analysis hands them over (one mono mix for the bands and
// the music, the band filters in the loudness meter's pass). The decoding alone is the
// reference, measured in the same run; each meter alone is shown too. Times are processor
// time of the measuring thread.
#include "bench/BenchSupport.h"
#include "core/analysis/WaveformAnalyzer.h"
#include "core/dsp/BandSplitter.h"
#include "core/dsp/Dsp.h"
#include "core/dsp/LoudnessMeter.h"
#include "core/dsp/MusicMeter.h"
#include "core/dsp/SpectrumMeter.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace moravel;

using Clock = Bench::ThreadCpuClock;

namespace {

constexpr int rate = 44100;
constexpr int channels = 2;
constexpr long seconds = 600;
constexpr long totalFrames = rate * seconds;
constexpr qsizetype blockFrames = qsizetype(WaveformAnalyzer::blockFrames);

double secondsSince(Clock::time_point start) { return (Clock::now() - start).count(); }

// Reads the file through the program's reader block by block into planar runs, as the
// analysis reads it, and passes each block to `use`.
template<typename Use>
long decode(const QString &path, Use &&use)
{
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = AudioFileReader::open(path);
    } catch (const AudioFileError &) {
        return -1;
    }
    std::vector<Dsp::FloatBuffer> planar(size_t(reader->channelCount()), Dsp::FloatBuffer(size_t(blockFrames)));
    std::vector<float *> runs;
    for (auto &p : planar)
        runs.push_back(p.data());
    long frames = 0;
    for (;;) {
        const std::int64_t n = reader->read(runs.data(), blockFrames);
        if (n <= 0)
            break;
        use(qsizetype(n), static_cast<const float *const *>(runs.data()));
        frames += long(n);
    }
    return frames;
}

void line(const char *what, double time)
{
    std::printf("  %-34s %8.3f s  %8.0f× real time\n", what, time, double(seconds) / time);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString flac = dir.filePath("ten-minutes.flac");
    const QString wav = dir.filePath("ten-minutes.wav");
    const QString mp3 = dir.filePath("ten-minutes.mp3");
    std::printf("Writing 10 minutes of stereo audio at 44.1 kHz (FLAC and WAV, 16 bit; MP3)…\n");
    if (!Bench::writeMusic(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, totalFrames)
        || !Bench::writeMusic(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, totalFrames)) {
        std::fprintf(stderr, "cannot write the test audio\n");
        return 1;
    }
    // MP3 only where this libsndfile was built with an MPEG encoder.
    const bool hasMp3 = Bench::writeMusic(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, totalFrames);

    long decoded = 0;
    const double flacDecode = Bench::bestSeconds<Clock>(3, [&] { decoded = decode(flac, [](qsizetype, const float *const *) {}); });
    const double wavDecode = Bench::bestSeconds<Clock>(3, [&] { decode(wav, [](qsizetype, const float *const *) {}); });
    const double mp3Decode = hasMp3 ? Bench::bestSeconds<Clock>(3, [&] { decode(mp3, [](qsizetype, const float *const *) {}); }) : 0;
    if (decoded != totalFrames) {
        std::fprintf(stderr, "decoded %ld frames, expected %ld\n", decoded, totalFrames);
        return 1;
    }

    // Each meter is timed on the blocks as they come out of the decoder.
    double loudnessTime = 1e300, spectrumTime = 1e300, bandTime = 1e300, musicTime = 1e300, columnTime = 1e300;
    double sharedTime = 1e300;
    std::optional<double> loudness, cutoff;
    MusicFacts facts;
    for (int run = 0; run < 3; ++run) {
        LoudnessMeter loudnessMeter(rate, channels);
        SpectrumMeter spectrumMeter(rate);
        BandSplitter splitter(rate);
        MusicMeter musicMeter(rate);
        Dsp::FloatBuffer low(blockFrames), mid(blockFrames), high(blockFrames);
        // The same meters fed as the waveform analysis feeds them: one mono mix for the bands
        // and the music, the band filters in the same pass as the K-weighting.
        LoudnessMeter sharedLoudness(rate, channels);
        SpectrumMeter sharedSpectrum(rate);
        BandSplitter sharedSplitter(rate);
        MusicMeter sharedMusic(rate);
        double t[6] = {0, 0, 0, 0, 0, 0};
        float sink = 0;
        decode(flac, [&](qsizetype n, const float *const *runs) {
            auto start = Clock::now();
            loudnessMeter.feed(n, runs);
            t[0] += secondsSince(start);
            start = Clock::now();
            spectrumMeter.feed(n, channels, runs);
            t[1] += secondsSince(start);
            start = Clock::now();
            splitter.split(n, channels, runs, low.data(), mid.data(), high.data());
            t[2] += secondsSince(start);
            start = Clock::now();
            musicMeter.process(n, channels, runs);
            t[3] += secondsSince(start);
            // What the analysis itself adds per waveform column (about 6,460 frames here).
            start = Clock::now();
            for (qsizetype at = 0; at < n; at += 6460) {
                const qsizetype m = std::min<qsizetype>(6460, n - at);
                for (int c = 0; c < channels; ++c)
                    sink += Dsp::minimum(runs[c] + at, m) + Dsp::maximum(runs[c] + at, m)
                            + Dsp::sumOfSquares(runs[c] + at, m);
                sink += Dsp::sumOfSquares(low.data() + at, m) + Dsp::sumOfSquares(mid.data() + at, m)
                        + Dsp::sumOfSquares(high.data() + at, m);
            }
            t[4] += secondsSince(start);
            start = Clock::now();
            sharedSplitter.mix(n, channels, runs);
            sharedLoudness.feed(n, runs, sharedSplitter.runs(low.data(), mid.data(), high.data()));
            sharedSpectrum.feed(n, channels, runs);
            sharedMusic.processMix(n, sharedSplitter.mono.data());
            t[5] += secondsSince(start);
        });
        auto start = Clock::now();
        loudness = loudnessMeter.integrated();
        t[0] += secondsSince(start);
        start = Clock::now();
        cutoff = spectrumMeter.cutoff();
        t[1] += secondsSince(start);
        start = Clock::now();
        facts = musicMeter.finish();
        t[3] += secondsSince(start);
        start = Clock::now();
        sink += float(sharedLoudness.integrated().value_or(0) + sharedSpectrum.cutoff().value_or(0)
                      + sharedMusic.finish().bpm.value_or(0));
        t[5] += secondsSince(start);
        loudnessTime = std::min(loudnessTime, t[0]);
        spectrumTime = std::min(spectrumTime, t[1]);
        bandTime = std::min(bandTime, t[2]);
        musicTime = std::min(musicTime, t[3]);
        columnTime = std::min(columnTime, t[4] + (sink == 12345 ? 1e-9 : 0));
        sharedTime = std::min(sharedTime, t[5]);
    }
    const double meters = loudnessTime + spectrumTime + bandTime + musicTime;

    // The transforms the music meter cannot do without: one 512-point FFT per 128 working
    // samples and one 16,384-point FFT per 4,096, at 11,025 Hz.
    const long working = totalFrames / 4;
    const long onsetFrames = (working - 512) / 128 + 1;
    const long chromaFrames = (working - 16384) / 4096 + 1;
    const double fftTime = Bench::bestSeconds<Clock>(3, [&] {
        Dsp::RealFft onset(512), chroma(16384);
        std::fill_n(onset.data(), 512, 0.25f);
        std::fill_n(chroma.data(), 16384, 0.25f);
        for (long i = 0; i < onsetFrames; ++i)
            onset.forward();
        for (long i = 0; i < chromaFrames; ++i)
            chroma.forward();
    });

    std::printf("\nReference (same audio, same run, best of 3):\n");
    line("decode FLAC (the program's reader)", flacDecode);
    line("decode WAV (the program's reader)", wavDecode);
    if (hasMp3)
        line("decode MP3 (the program's reader)", mp3Decode);
    std::printf("\nMeters (best of 3):\n");
    line("loudness meter", loudnessTime);
    line("spectrum meter", spectrumTime);
    line("band splitter", bandTime);
    line("music meter (with tempo and key)", musicTime);
    line("  of which its FFTs alone", fftTime);
    line("all meters", meters);
    line("all, as the analysis feeds them", sharedTime);
    line("column statistics (for comparison)", columnTime);
    std::printf("\nAs the analysis feeds them, the meters cost %.1f%% of FLAC decoding (goal: under 33%%), "
                "%.1f%% of WAV decoding",
                100 * sharedTime / flacDecode, 100 * sharedTime / wavDecode);
    if (hasMp3)
        std::printf(" and %.1f%% of MP3 decoding", 100 * sharedTime / mp3Decode);
    std::printf(".\nEach fed on its own, they would cost %.1f%% of FLAC decoding.\n", 100 * meters / flacDecode);
    std::printf("Measured: %.2f LUFS, cutoff %.0f Hz, %.2f BPM (confidence %.2f), key %s (confidence %.2f)\n",
                loudness.value_or(NAN), cutoff.value_or(NAN), facts.bpm.value_or(NAN), facts.bpmConfidence,
                facts.key ? qPrintable(facts.key->description()) : "none", facts.keyConfidence);
    return 0;
}
