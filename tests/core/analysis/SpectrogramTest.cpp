/*
 * Checks the spectrogram maker from outside: column count, levels, pixels, cutoff, palette and
 * grid lines, and how it bears failed reads and stop requests. Most tests describe a made-up file
 * in a FakeFile, let make() read it through a FakeFileSource, and then look at the result and at
 * the counters the reads left in the FakeFile. The sources opened for one run share that FakeFile
 * but keep their own positions, so it has to outlive them. A few tests write real files into a
 * temporary folder instead, to take in the platform's reader as well.
 */
#include "core/analysis/Spectrogram.h"

#include "core/dsp/Dsp.h"
#include "platform/AudioFileReader.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace moravel;
using test::Samples;
using test::bandLimitedNoise;

namespace {

// A file made of a function of (frame, channel), with reads that can be made to fail.
struct FakeFile {
    std::int64_t length = 0;
    double sampleRate = 44100;
    int channels = 1;
    // With several parts this may run on several threads at once, so a test's function should only
    // read what it captures. It gets frames from 0 to length − 1; a test that indexes a buffer
    // with them needs one at least `length` long.
    std::function<float(std::int64_t frame, int channel)> sample = [](std::int64_t, int) { return 0.0f; };
    // Whether a read that covers frames from `frame` on fails.
    std::function<bool(std::int64_t frame)> fails = [](std::int64_t) { return false; };
    // Called before every read, on the reading thread.
    std::function<void()> beforeRead;

    // Atomic because the sources of all parts count into the same file.
    std::atomic<int> opens{0};
    std::atomic<int> reads{0};
    std::atomic<int> failedReads{0};
};

class FakeFileSource : public Spectrogram::Source {
public:
    // Counts the source handed to make() as well as those from openAnother(), so `opens` is the
    // number of readers in use, not of extra ones.
    explicit FakeFileSource(FakeFile &file) : m_file(file) { ++m_file.opens; }

    std::int64_t length() const override { return m_file.length; }
    double sampleRate() const override { return m_file.sampleRate; }
    int channelCount() const override { return m_file.channels; }
    std::int64_t framePosition() const override { return m_position; }
    // The clamp keeps length − position from going below 0, so a read at the end gives 0 frames
    // and not a negative count.
    void setFramePosition(std::int64_t frame) override { m_position = std::clamp<std::int64_t>(frame, 0, m_file.length); }
    std::int64_t read(float *const *out, std::int64_t frames) override
    {
        // Counted before the hook and the failure check, so `reads` includes the failed ones.
        ++m_file.reads;
        if (m_file.beforeRead)
            m_file.beforeRead();
        // Only the first frame of the read is asked about: a read that starts before a bad stretch
        // and runs into it succeeds. The throw comes before the position moves, so a failed read
        // leaves the source where it was.
        if (m_file.fails(m_position)) {
            ++m_file.failedReads;
            throw AudioFileError(AudioFileError::Kind::readFailed, QStringLiteral("fake"));
        }
        const std::int64_t n = std::min(frames, m_file.length - m_position);
        for (int ch = 0; ch < m_file.channels; ++ch)
            for (std::int64_t i = 0; i < n; ++i)
                out[ch][i] = m_file.sample(m_position + i, ch);
        m_position += n;
        return n;
    }
    std::unique_ptr<AudioSource> openAnother() const override { return std::make_unique<FakeFileSource>(m_file); }

private:
    FakeFile &m_file;
    std::int64_t m_position = 0;
};

Spectrogram make(FakeFile &file, int columns, int parts, std::stop_token stop = {})
{
    return Spectrogram::make(std::make_unique<FakeFileSource>(file), columns, parts, stop);
}

std::uint8_t level(const Spectrogram &s, int column, int k)
{
    // Levels lie column by column, lowest frequency first: column 2, k 5 is at 2 × 512 + 5 = 1029.
    // The pixels are laid out row by row instead.
    return s.levels[size_t(column) * Spectrogram::height + size_t(k)];
}

// Digital silence also gives level 0 throughout, so a test that tells failed columns from read
// ones needs a signal in the file.
bool isEmptyColumn(const Spectrogram &s, int column)
{
    for (int k = 0; k < Spectrogram::height; ++k)
        if (level(s, column, k) != 0)
            return false;
    return true;
}

// Takes kFrom up to but not including kTo, over all columns. An empty range or a spectrogram
// without columns would divide by zero.
double meanLevel(const Spectrogram &s, int kFrom, int kTo)
{
    double sum = 0;
    for (int c = 0; c < s.columns; ++c)
        for (int k = kFrom; k < kTo; ++k)
            sum += level(s, c, k);
    return sum / (double(s.columns) * (kTo - kFrom));
}

TEST(Spectrogram, showsTheCutoffOfAFileLowPassedAt16kHz)
{
    test::TempFolder folder;
    const double rate = 44100;
    const Samples noise = bandLimitedNoise(16000, rate, 65536, 11);
    const QString path = test::writeFloatWav(folder.path("lowpass.wav"), int(rate), 2, 65536,
                                             [&](std::int64_t n, int) { return noise[size_t(n)]; });

    const Spectrogram s = Spectrogram::make(QUrl::fromLocalFile(path), 1024, 4);

    EXPECT_EQ(s.columns, 256); // 65,536 frames / 256
    EXPECT_EQ(s.sampleRate, rate);
    EXPECT_DOUBLE_EQ(s.duration, 65536 / rate);
    ASSERT_TRUE(s.cutoff.has_value());
    EXPECT_NEAR(*s.cutoff, 16000, 200);

    // Level k shows bins 4k … 4k+3 of 10.77 Hz: 16 kHz lies at k ≈ 371.
    const double below = meanLevel(s, 300, 360);
    const double above = meanLevel(s, 385, 512);
    EXPECT_GT(below, 120);
    EXPECT_LT(above, 30);

    // The picture: bright below the cutoff, dark above it (row 0 is the top).
    const auto pixel = [&](int column, int k) {
        // Row 0 is the top, so k is turned over: column 100, k 340 of 256 columns is row 171, at
        // byte (171 × 256 + 100) × 4 = 175,504.
        const size_t at = (size_t(Spectrogram::height - 1 - k) * size_t(s.columns) + size_t(column)) * 4;
        return std::array<std::uint8_t, 4>{s.pixels[at], s.pixels[at + 1], s.pixels[at + 2], s.pixels[at + 3]};
    };
    // Has to hold before pixel() is used, which indexes without a check.
    ASSERT_EQ(s.pixels.size(), size_t(s.columns) * Spectrogram::height * 4);
    for (int column : {0, 100, 200}) {
        for (int k : {340, 450}) {
            const auto colour = Spectrogram::palette()[level(s, column, k)];
            EXPECT_EQ(pixel(column, k), (std::array<std::uint8_t, 4>{colour[0], colour[1], colour[2], 255}));
        }
        EXPECT_GT(pixel(column, 340)[2], pixel(column, 450)[2] + 60);
    }
}

TEST(Spectrogram, levelsFollowTheDecibelScale)
{
    // A sine centred on bin 400 (level 100) at −20 dB: (−20 + 120) / 120 × 255 = 212.5.
    FakeFile file;
    file.length = 44100;
    file.sample = [](std::int64_t n, int) {
        return float(0.1 * std::sin(2 * std::numbers::pi * 400 * double(n) / 4096));
    };
    const Spectrogram s = make(file, 8, 1);
    ASSERT_EQ(s.columns, 8);
    for (int c = 0; c < s.columns; ++c) {
        // An amplitude of 0.1 is −20 dB, and a whole number of periods in the 4096 frames keeps
        // the peak on its bin. The half of 212.5 is dropped.
        EXPECT_EQ(level(s, c, 100), 212) << c;
        // 80 bins away the window's leakage must be under level 60, which is about −92 dB.
        EXPECT_LT(level(s, c, 120), 60) << c;
    }
}

TEST(Spectrogram, placesEachWindowAtTheStartOrInTheMiddleOfItsColumn)
{
    // One impulse in silence lights exactly the columns whose window holds it away from the
    // window's ends (where the Hann window is 0).
    struct Row {
        std::int64_t length;
        int columns;
        std::int64_t impulse;
    };
    // The rows are columns shorter than a window, columns longer than one, and a file shorter than
    // one. In the first, columns 508 to 511 light up; 512 starts exactly on the impulse, where the
    // window is 0, and stays dark. In the second, column 8 covers 500,000 to 562,499 and its
    // window starts at 529,202, so it alone holds frame 530,000.
    for (const Row row : {Row{1'000'000, 1024, 500'000}, Row{1'000'000, 16, 530'000}, Row{300, 1024, 100}}) {
        FakeFile file;
        file.length = row.length;
        file.sample = [&](std::int64_t n, int) { return n == row.impulse ? 1.0f : 0.0f; };
        const Spectrogram s = make(file, row.columns, 3);
        const int columns = int(std::min<std::int64_t>(std::max<std::int64_t>(1, row.length / 256), row.columns));
        ASSERT_EQ(s.columns, columns);
        for (int o = 0; o < columns; ++o) {
            const std::int64_t t = o * row.length / columns;
            // The end is computed as the next column's start, so rounding leaves no gap or overlap
            // between columns.
            const std::int64_t frames = (o + 1) * row.length / columns - t;
            const std::int64_t read = std::min(row.length - t, std::max<std::int64_t>(4096, frames));
            // A column of up to 4096 frames gives read / 2 − 2048 = 0, so the window starts with
            // the column; a longer one has it centred. Near the end of the file fewer than 4096
            // frames are left, and the window starts at t again.
            const std::int64_t start = read < 4096 ? t : t + read / 2 - 2048;
            const bool lit = row.impulse > start && row.impulse < start + 4096;
            EXPECT_EQ(!isEmptyColumn(s, o), lit) << "length " << row.length << ", column " << o;
        }
    }
}

TEST(Spectrogram, columnsAndPartsFollowTheFileLength)
{
    struct Row {
        std::int64_t length;
        int columnsWanted;
        int partsWanted;
        int columns;
        int opens; // one file per part
    };
    // Columns are one per 256 frames, at least one and at most the number asked for: 44,100 / 256
    // gives 172. There are no more parts than columns, so 600 frames open two files though four
    // parts were asked for.
    const Row rows[] = {
        {300, 1024, 4, 1, 1},
        {600, 1024, 4, 2, 2},
        {1'000'000, 1024, 4, 1024, 4},
        {44100, 1024, 4, 172, 4},
        {44100, 0, 4, 1, 1},   // no columns asked: one
        {44100, -5, 4, 1, 1},
        {44100, 10, 0, 10, 1}, // no parts asked: one
    };
    for (const Row &row : rows) {
        FakeFile file;
        file.length = row.length;
        const Spectrogram s = make(file, row.columnsWanted, row.partsWanted);
        EXPECT_EQ(s.columns, row.columns) << row.length << " frames, " << row.columnsWanted << " columns";
        EXPECT_EQ(s.levels.size(), size_t(row.columns) * 512);
        EXPECT_EQ(s.pixels.size(), size_t(row.columns) * 512 * 4);
        EXPECT_EQ(file.opens.load(), row.opens) << row.length << " frames";
    }
}

TEST(Spectrogram, theNumberOfPartsDoesNotChangeThePicture)
{
    FakeFile file;
    file.length = 200'000;
    const Samples noise = bandLimitedNoise(12000, 44100, 262144, 11);
    file.sample = [&](std::int64_t n, int) { return noise[size_t(n)]; };
    const Spectrogram one = make(file, 300, 1);
    const Spectrogram four = make(file, 300, 4);
    // Levels and pixels must match exactly; the cutoff may differ in its last few bits.
    EXPECT_EQ(one.levels, four.levels);
    EXPECT_EQ(one.pixels, four.pixels);
    ASSERT_TRUE(one.cutoff && four.cutoff);
    EXPECT_DOUBLE_EQ(*one.cutoff, *four.cutoff);
}

TEST(Spectrogram, usesTheMeanOfTheFirstTwoChannels)
{
    test::TempFolder folder;
    const Samples left = bandLimitedNoise(15000, 44100, 32768, 11);
    const Samples right = test::sine(3000, 44100, 32768, 0.3);
    // The mono file holds the mean itself, so equal levels also fix the scale: a plain sum would
    // be 6 dB louder, about 13 levels higher.
    const auto mean = [&](std::int64_t n) { return (left[size_t(n)] + right[size_t(n)]) * 0.5f; };

    const auto spectrogramOf = [&](const QString &name, int channels, const std::function<float(std::int64_t, int)> &value) {
        const QString path = test::writeFloatWav(folder.path(name), 44100, channels, 32768, value);
        return Spectrogram::make(QUrl::fromLocalFile(path), 64, 2);
    };
    const Spectrogram mono = spectrogramOf("mono.wav", 1, [&](std::int64_t n, int) { return mean(n); });
    const Spectrogram stereo = spectrogramOf("stereo.wav", 2, [&](std::int64_t n, int ch) {
        return ch == 0 ? left[size_t(n)] : right[size_t(n)];
    });
    // Channels 3 to 6 are loud and must not count.
    const Spectrogram six = spectrogramOf("six.wav", 6, [&](std::int64_t n, int ch) {
        return ch == 0 ? left[size_t(n)] : ch == 1 ? right[size_t(n)] : (n % 2 ? 0.9f : -0.9f);
    });
    EXPECT_EQ(stereo.levels, mono.levels);
    EXPECT_EQ(six.levels, stereo.levels);
    EXPECT_EQ(six.cutoff, stereo.cutoff);
}

TEST(Spectrogram, leavesColumnsOfFailedReadsEmpty)
{
    FakeFile file;
    // 100 columns of exactly 4096 frames make one read per column, starting at column × 4096, so
    // the failing frames map straight to columns 40 to 43.
    file.length = 100 * 4096;
    file.sample = [](std::int64_t n, int) { return float(0.5 * std::sin(0.3 * double(n))); };
    // One unreadable stretch: the reads that start there fail.
    file.fails = [](std::int64_t frame) { return frame >= 40 * 4096 && frame < 44 * 4096; };
    const Spectrogram s = make(file, 100, 1);
    ASSERT_EQ(s.columns, 100);
    for (int o = 0; o < 100; ++o)
        EXPECT_EQ(isEmptyColumn(s, o), o >= 40 && o < 44) << o;
    // Four failures for four columns: a failed read is not tried again.
    EXPECT_EQ(file.failedReads.load(), 4);
}

TEST(Spectrogram, endsWithTheReadErrorAfterTheNinthFailedRead)
{
    FakeFile file;
    file.length = 100 * 4096;
    file.fails = [](std::int64_t) { return true; };
    try {
        make(file, 100, 1);
        FAIL() << "no error";
    } catch (const AudioFileError &error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::readFailed);
    }
    // With one part the count is exact: the ninth failure ends the run and no tenth read is made.
    EXPECT_EQ(file.failedReads.load(), 9);

    // Eight failures are borne.
    FakeFile eight;
    eight.length = 100 * 4096;
    eight.fails = [](std::int64_t frame) { return frame < 8 * 4096; };
    EXPECT_EQ(make(eight, 100, 1).columns, 100);
}

TEST(Spectrogram, aFailingPartStopsTheOthers)
{
    FakeFile file;
    file.length = 4000 * 4096;
    file.sample = [](std::int64_t n, int) { return float(n % 7) * 0.1f; };
    // Only the first part's stretch fails; the other parts would read 3000 columns.
    file.fails = [&](std::int64_t frame) { return frame < 1000 * 4096; };
    EXPECT_THROW(make(file, 4000, 4), AudioFileError);
    EXPECT_EQ(file.failedReads.load(), 9);
    // Without the stop there would be 3009 reads. How far the other parts get before they notice
    // depends on timing, so the bound is loose.
    EXPECT_LT(file.reads.load(), 2000);
}

TEST(Spectrogram, aStopRequestEndsItWithCancellation)
{
    FakeFile file;
    file.length = 1000 * 4096;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(make(file, 1000, 4, stop.get_token()), Cancelled);

    // Stopped while the parts read.
    FakeFile running;
    running.length = 1000 * 4096;
    std::stop_source later;
    std::atomic<int> reads{0};
    running.beforeRead = [&] {
        // The count is atomic, so exactly one read sees 20 even when parts read at once. The bound
        // of 100 below leaves room for reads already under way.
        if (++reads == 20)
            later.request_stop();
    };
    EXPECT_THROW(make(running, 1000, 4, later.get_token()), Cancelled);
    EXPECT_LT(reads.load(), 100);
}

TEST(Spectrogram, aFileWithNothingToDrawFails)
{
    // Gives nothing when make() succeeds; an exception of another type passes through and fails
    // the test.
    const auto failure = [](FakeFile &file) -> std::optional<Spectrogram::Failure> {
        try {
            make(file, 10, 2);
        } catch (const Spectrogram::Error &error) {
            return error.failure();
        }
        return std::nullopt;
    };
    // Each of these files has just one value at zero, so each check is tested by itself.
    FakeFile noFrames;
    EXPECT_EQ(failure(noFrames), Spectrogram::Failure::empty);
    FakeFile noChannels;
    noChannels.length = 5000;
    noChannels.channels = 0;
    EXPECT_EQ(failure(noChannels), Spectrogram::Failure::empty);
    FakeFile noRate;
    noRate.length = 5000;
    noRate.sampleRate = 0;
    EXPECT_EQ(failure(noRate), Spectrogram::Failure::empty);

    test::TempFolder folder;
    // Files that cannot be opened or decoded end with the reader's own error, not with
    // Spectrogram::Error.
    EXPECT_THROW(Spectrogram::make(folder.url("missing.wav"), 10, 2), AudioFileError);
    const QString text = folder.write("notes.wav", "not audio at all");
    EXPECT_THROW(Spectrogram::make(QUrl::fromLocalFile(text), 10, 2), AudioFileError);
}

TEST(Spectrogram, paletteRunsFromNearBlackThroughBlueToWhite)
{
    const auto &palette = Spectrogram::palette();
    EXPECT_EQ(palette[0], (Spectrogram::Colour{5, 7, 17}));
    // 153 / 255 = 0.6, the third stop: (0.11, 0.42, 0.68) × 255.
    EXPECT_EQ(palette[153], (Spectrogram::Colour{28, 107, 173}));
    EXPECT_EQ(palette[255], (Spectrogram::Colour{255, 255, 255}));
}

TEST(Spectrogram, gridLinesStepWithTheTopFrequency)
{
    using Ticks = std::vector<double>;
    EXPECT_EQ(Spectrogram::frequencyTicks(22050), (Ticks{5000, 10000, 15000, 20000}));
    // A line that falls exactly on the top frequency is kept. 0 never gets a line, and a top below
    // the first step gives none.
    EXPECT_EQ(Spectrogram::frequencyTicks(30000), (Ticks{5000, 10000, 15000, 20000, 25000, 30000}));
    EXPECT_EQ(Spectrogram::frequencyTicks(48000), (Ticks{10000, 20000, 30000, 40000}));
    EXPECT_EQ(Spectrogram::frequencyTicks(96000), (Ticks{20000, 40000, 60000, 80000}));
    EXPECT_EQ(Spectrogram::frequencyTicks(4000), Ticks{});
    EXPECT_EQ(Spectrogram::frequencyTicks(0), Ticks{});
}

} // namespace
