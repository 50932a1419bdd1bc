// The spectrum view over real files made at test time: a FLAC low-passed at 16 kHz, a file at
// 40 kHz, a text file named .mp3, and a switch of tracks while a build runs.
#include "app/properties/SpectrumView.h"

#include "tests/app/BusClient.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSignals.h"
#include "tests/support/VirtualClock.h"

#include <QFile>
#include <gtest/gtest.h>

#include <future>

#include <sndfile.h>

using namespace moravel;
using Phase = SpectrumLoader::Phase;
using moravel::test::spinUntil;

namespace {

// Noise up to 16 kHz at 44.1 kHz in a FLAC file: a lossless file with the highs of a lossy one.
QString lowPassedFlac(const test::TempFolder &dir, const QString &name)
{
    const double rate = 44100;
    // 131072 frames at 44.1 kHz last about 2.97 s. The spectrum test below expects the last time
    // label to read 0:02, so the label drops the fraction and does not round up.
    const int frames = 65536 * 2;
    const test::Samples noise = test::bandLimitedNoise(16000, rate, frames, 5);
    // The callback ignores its second argument and takes the value from n alone, so the noise
    // signal depends on the frame and nothing else.
    const QString wav = test::writeFloatWav(dir.path(name + ".wav"), int(rate), 2, frames,
                                            [&](std::int64_t n, int) { return noise[size_t(n)]; });
    const QString flac = dir.path(name + ".flac");
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. The path is
    // returned even if ffmpeg fails, and the caller's own phase check then stops the test.
    EXPECT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-i", wav, "-c:a", "flac", "-sample_fmt", "s16", flac}));
    return flac;
}

// Fills in nothing but the URL. A test that depends on isLossless or the sample rate sets it on
// the returned track.
Track trackAt(const QString &path)
{
    Track t(QUrl::fromLocalFile(path), 0);
    return t;
}

// The members' order matters: view is constructed from clock, so clock comes first, and
// destruction in reverse order ends the view before the clock and the folder.
class SpectrumViewTest : public ::testing::Test {
protected:
    void SetUp() override { view.resize(640, 420); }

    // Shows the track and lets its build run to its end.
    void showBuilt(const Track &track, int saved = 0)
    {
        view.setTrack(track, saved);
        view.show();
        clock.advance(0.2);
        // A failed build ends the wait as well, so callers check which phase came out. An ASSERT
        // here leaves just this helper and not the test, which is another reason for that check.
        ASSERT_TRUE(spinUntil([&] { return view.loader().phase() != Phase::loading; }));
    }

    test::TempFolder dir;
    test::VirtualClock clock;
    SpectrumView view{clock};
};

} // namespace

TEST_F(SpectrumViewTest, aLowPassedFlacShowsItsSpectrumTicksTimesAndVerdict)
{
    Track track = trackAt(lowPassedFlac(dir, "lowpass"));
    // Set before the build because the verdict depends on it: a file known to be lossless gets the
    // quality message, and one of unknown kind gets the plain cutoff.
    track.isLossless = true;
    track.sampleRate = 44100;
    showBuilt(track);
    ASSERT_EQ(view.loader().phase(), Phase::ready);
    const SpectrumLoader::Ready &ready = *view.loader().ready();
    EXPECT_LE(ready.image.width(), 1024);
    EXPECT_EQ(ready.image.height(), 512);
    // One pixel column per spectrogram column, with no scaling in between.
    EXPECT_EQ(ready.image.width(), ready.spectrogram.columns);

    std::vector<QString> labels;
    for (const SpectrumRules::Tick &tick : SpectrumRules::frequencyTicks(ready.spectrogram.sampleRate))
        labels.push_back(tick.label);
    EXPECT_EQ(labels, (std::vector<QString>{"5 kHz", "10 kHz", "15 kHz", "20 kHz"}));
    EXPECT_EQ(SpectrumRules::timeLabels(ready.spectrogram.duration)[4], "0:02");

    // The highs stop near 16 kHz, and a lossless file that stops there is called out.
    ASSERT_TRUE(ready.spectrogram.cutoff);
    // Noise and filter slope keep the cutoff from being exact. The tolerance allows 15.7 to 16.3
    // kHz, which is why the verdict checks below match no further than the leading 1 of the
    // number.
    EXPECT_NEAR(*ready.spectrogram.cutoff, 16000, 300);
    EXPECT_TRUE(view.verdict().startsWith("Highs stop at 1")) << view.verdict().toStdString();
    EXPECT_TRUE(view.verdict().endsWith("like a 128 kbps MP3. It may be the master.")) << view.verdict().toStdString();
    EXPECT_EQ(view.accessibleName(), "Spectrum of lowpass. " + view.verdict());

    // Of a file of no known kind, only where the sound stops.
    track.isLossless = std::nullopt;
    // The same URL with other facts keeps the loader's result and still rewords the verdict, so
    // the wording comes from the current track and not from the build.
    view.setTrack(track, 0);
    EXPECT_EQ(view.loader().phase(), Phase::ready) << "a change of the track's facts builds nothing";
    EXPECT_TRUE(view.verdict().startsWith("Nothing above 1")) << view.verdict().toStdString();

    // Drawn: the picture's bright lows show in the bottom of the image area.
    const QImage drawn = view.grab().toImage();
    // Asks the layout for the image area at the view's present size, so the sampled points follow
    // the layout's margins.
    const SpectrumView::Layout l = SpectrumView::layout(view.size(), 13, 15);
    const QColor low = drawn.pixelColor(int(l.image.center().x()), int(l.image.bottom()) - 20);
    // With a top of 22050 Hz, the band above 16 kHz takes up about the upper 27% of the picture (1
    // - 16000/22050). Ten pixels below the top edge lies well inside that quiet band.
    const QColor high = drawn.pixelColor(int(l.image.center().x()), int(l.image.top()) + 10);
    EXPECT_GT(low.lightness(), high.lightness() + 40) << low.name().toStdString() << " " << high.name().toStdString();
}

TEST_F(SpectrumViewTest, aFileAt40kHzHasNoTickAtItsTop)
{
    const QString path = test::writeSoundFile(dir.path("forty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 40000, 1, 1.0);
    showBuilt(trackAt(path));
    ASSERT_EQ(view.loader().phase(), Phase::ready);
    // trackAt gives no sample rate, so this 40000 comes from the build. Half of it is 20 kHz,
    // exactly where a fourth tick would fall.
    EXPECT_EQ(view.loader().ready()->spectrogram.sampleRate, 40000);
    std::vector<QString> labels;
    for (const SpectrumRules::Tick &tick : SpectrumRules::frequencyTicks(view.loader().ready()->spectrogram.sampleRate))
        labels.push_back(tick.label);
    EXPECT_EQ(labels, (std::vector<QString>{"5 kHz", "10 kHz", "15 kHz"}));
}

TEST_F(SpectrumViewTest, aTextFileNamedMp3ShowsTheFailedText)
{
    QFile text(dir.path("notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are my notes, not a song.\n");
    // Closing flushes the text to disk before the view reads the file.
    text.close();
    showBuilt(trackAt(text.fileName()));
    EXPECT_EQ(view.loader().phase(), Phase::failed);
    EXPECT_EQ(view.accessibleName(), "Moravel can’t read this file’s audio");
    EXPECT_EQ(view.verdict(), "");
}

TEST_F(SpectrumViewTest, switchingTracksMidBuildShowsOnlyTheSecond)
{
    const QString first = lowPassedFlac(dir, "first");
    const QString second = test::writeSoundFile(dir.path("second.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 1.0);
    // The first build waits until it is let go; what it shares with the test outlives the test.
    std::promise<void> release;
    // A shared_future can be copied, so the builder keeps its own handle to the signal.
    const std::shared_future<void> released = release.get_future().share();
    // Atomic because the blocked build runs on another thread while the test polls the counts.
    const auto started = std::make_shared<std::atomic<int>>(0);
    const auto ended = std::make_shared<std::atomic<int>>(0);
    SpectrumView held(clock, [released, started, ended, first](const QUrl &url, std::stop_token stop) {
        const bool isFirst = url.toLocalFile() == first;
        if (isFirst) {
            // Counted before the wait, so the test can tell that the first build is really under
            // way.
            ++*started;
            released.wait();
        }
        // Counts in its destructor, so the first build is recorded as ended whether make returns
        // or throws. The second build passes counts as false and leaves the number alone.
        struct End {
            std::shared_ptr<std::atomic<int>> ended;
            bool counts;
            ~End()
            {
                if (counts)
                    ++*ended;
            }
        } end{ended, isFirst};
        return Spectrogram::make(url, SpectrumRules::mostColumns, SpectrumRules::parts, stop);
    });
    held.resize(640, 420);
    held.setTrack(trackAt(first), 0);
    held.show();
    clock.advance(0.2);
    // Without this wait the switch could come before the first build began, and nothing would be
    // replaced mid-build.
    ASSERT_TRUE(spinUntil([&] { return *started == 1; }));

    // The second track is requested while the first build is still blocked. The release comes
    // afterwards, so the first result can only arrive late.
    held.setTrack(trackAt(second), 0);
    clock.advance(0.2);
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return held.loader().phase() != Phase::loading; }));
    ASSERT_EQ(held.loader().phase(), Phase::ready);
    // The two files differ in rate, 44100 against 48000, so the rate tells whose spectrum is
    // shown.
    EXPECT_EQ(held.loader().ready()->spectrogram.sampleRate, 48000) << "the second track's spectrum";
    EXPECT_TRUE(held.accessibleName().startsWith("Spectrum of second. ")) << held.accessibleName().toStdString();
    // The first build's result or error, when it comes, changes nothing.
    ASSERT_TRUE(spinUntil([&] { return *ended == 1; }));
    // Runs what is queued for this thread, giving a late result the chance to overwrite the second
    // before the last check.
    QCoreApplication::processEvents();
    EXPECT_EQ(held.loader().ready()->spectrogram.sampleRate, 48000);
}

TEST_F(SpectrumViewTest, hidingStopsTheTaskAndNoTrackShowsNothing)
{
    const QString path = test::writeSoundFile(dir.path("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.5);
    view.setTrack(trackAt(path), 0);
    EXPECT_EQ(view.loader().key(), std::nullopt) << "nothing is built before the view shows";
    view.show();
    // The key is there straight after show, with no clock advance: the request is recorded at
    // once, whatever the state of the build.
    EXPECT_EQ(view.loader().key()->url, QUrl::fromLocalFile(path));
    view.hide();
    EXPECT_EQ(view.loader().key(), std::nullopt);
    view.setTrack(std::nullopt, 0);
    view.show();
    EXPECT_EQ(view.loader().key(), std::nullopt);
    EXPECT_EQ(view.accessibleName(), "");
}

TEST(SpectrumViewLayout, theTimeRowSpansThePictureAndTheAxisSitsBesideIt)
{
    // Across 600 points: margin 16, axis 44 and gap 4 put the picture's left edge at 64, and the
    // right margin ends it at 584. QRectF's right and bottom are the true edges, without the
    // off-by-one of QRect.
    const SpectrumView::Layout l = SpectrumView::layout(QSizeF(600, 400), 13, 15);
    EXPECT_EQ(l.axis, QRectF(16, 16, 44, l.image.height()));
    EXPECT_EQ(l.image.left(), 16 + 44 + 4);
    EXPECT_EQ(l.image.right(), 600 - 16);
    EXPECT_EQ(l.times.left(), l.image.left());
    EXPECT_EQ(l.times.width(), l.image.width());
    EXPECT_EQ(l.times.top(), l.image.bottom() + 8);
    EXPECT_EQ(l.bottom.top(), l.times.bottom() + 8);
    EXPECT_EQ(l.bottom.bottom(), 400 - 16);
    EXPECT_EQ(l.bottom.left(), 16);
}
