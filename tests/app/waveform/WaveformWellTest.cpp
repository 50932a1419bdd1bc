// What the waveform well makes of the session and the settings.
#include "app/bindings/WaveformWellBinding.h"
#include "app/waveform/WaveformWell.h"

#include "app/waveform/WaveformView.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using namespace moravel::test;

namespace {

// A lossy track with a value for each default corner that reads the track itself; the time left
// comes from the position and duration the tests pass in. It carries no title, so a title readout
// has only the file name a.mp3 to go by.
Track lossy320()
{
    Track t(QUrl::fromLocalFile("/music/a.mp3"), 0);
    t.bitrate = 320;
    t.isLossless = false;
    t.sampleRate = 44100;
    t.year = QString("2019");
    t.album = QString("Blue Hours");
    return t;
}

// The order of the names is the order of the corners. An empty settings store is expected to give
// this same text, so a change to the registered default has to be made here too.
const QString defaults = QStringLiteral("quality,year,album,timeLeft");

} // namespace

TEST(WaveformWell, defaultCornersForATypicalTrack)
{
    // The last two numbers are position and duration: 307 - 120 = 187 seconds left, shown as 3:07.
    // The sign is U+2212, the true minus, not a hyphen. The loudness is passed too but appears
    // nowhere, because no corner asks for it.
    const WaveformCornerTexts corners = WaveformWell::cornerTexts(lossy320(), defaults, -9.2, 120, 307);
    EXPECT_EQ(corners[0], QString("320 kbps \u00B7 44.1 kHz"));
    EXPECT_EQ(corners[1], QString("2019"));
    EXPECT_EQ(corners[2], QString("Blue Hours"));
    EXPECT_EQ(corners[3], QString("\u22123:07"));
    EXPECT_EQ(WaveformWell::cornerTexts(std::nullopt, defaults, -9.2, 120, 307), WaveformCornerTexts{})
        << "nothing playing: no corner texts";
}

TEST(WaveformWell, cornersFollowTheReadoutsSetting)
{
    const Track track = lossy320();
    auto corners = [&](const QString &setting) { return WaveformWell::cornerTexts(track, setting, -9.2, 62, 390); };
    // One name fills one corner and leaves the other three absent, not blank. The title reads "a",
    // the file name without its extension.
    EXPECT_EQ(corners("title").texts, (std::array<std::optional<QString>, 4>{QString("a"), {}, {}, {}}));
    // Empty pieces go before corners are given out, so loudness lands in corner 0 although three
    // commas stand before it.
    EXPECT_EQ(corners(",,,loudness")[0], QString("\u22129.2 LUFS")) << "empty pieces are dropped";
    // Unlike an empty piece, the name "nothing" holds its place, so the times stay in corner 1. 62
    // seconds read as 1:02 and 390 as 6:30.
    const auto gap = corners("nothing,elapsedAndTotal");
    EXPECT_FALSE(gap[0]);
    EXPECT_EQ(gap[1], QString("1:02 / 6:30"));
    EXPECT_FALSE(corners("Year,bogus")[0]) << "unknown names give nothing";
}

TEST(WaveformWell, qualityReadsDepthOrBitrateThenRate)
{
    Track t(QUrl::fromLocalFile("/music/b.flac"), 0);
    // With no rate, depth or bitrate the text is absent rather than empty.
    EXPECT_FALSE(WaveformWell::qualityText(t));
    t.sampleRate = 48000;
    // A whole number of kilohertz has no decimals, while 44100 gives 44.1.
    EXPECT_EQ(WaveformWell::qualityText(t), QString("48 kHz")) << "neither lossless nor with a bitrate";
    t.isLossless = true;
    t.bitDepth = 24;
    t.sampleRate = 96000;
    t.bitrate = 2800;
    // Both a depth and a bitrate are set here; for a lossless file the depth wins.
    EXPECT_EQ(WaveformWell::qualityText(t), QString("24 bit \u00B7 96 kHz"));
    t.bitDepth.reset();
    EXPECT_EQ(WaveformWell::qualityText(t), QString("96 kHz")) << "a lossless file shows no bitrate";
}

TEST(WaveformWell, loudnessAndTimes)
{
    const Track track = lossy320();
    auto loudness = [&](std::optional<double> lufs) { return WaveformWell::cornerTexts(track, u"loudness", lufs, 0, 0)[0]; };
    // -0.04 rounds to zero at one decimal, and the sign is dropped with it so that no "minus zero"
    // shows.
    EXPECT_EQ(loudness(-0.04), QString("0.0 LUFS"));
    // One decimal is kept even for a whole number. Positive values, as in the next check, get no
    // plus sign.
    EXPECT_EQ(loudness(-14), QString("\u221214.0 LUFS"));
    EXPECT_EQ(loudness(1.2), QString("1.2 LUFS"));
    EXPECT_FALSE(loudness(std::nullopt));
    EXPECT_FALSE(loudness(std::numeric_limits<double>::quiet_NaN())) << "not a number: absent";
    // 390 - 400 would be -10 seconds; the time left stops at zero and keeps its minus sign.
    EXPECT_EQ(WaveformWell::cornerTexts(track, u"timeLeft", {}, 400, 390)[0], QString("\u22120:00"))
        << "past the end";

    EXPECT_EQ(WaveformWell::progress(30, 120), 0.25);
    EXPECT_EQ(WaveformWell::progress(30, 0), 0) << "nothing loaded yet";
    EXPECT_EQ(WaveformWell::progress(std::numeric_limits<double>::quiet_NaN(), 120), 0);
    // An infinite position gives 0 and not 1, so limiting the quotient to the range 0 to 1 would
    // not be enough.
    EXPECT_EQ(WaveformWell::progress(std::numeric_limits<double>::infinity(), 120), 0);
}

TEST(WaveformWell, lookAndReadoutsFromTheSettings)
{
    QTemporaryDir folder;
    // The store lives in a fresh folder, so nothing is stored at first and the user's own settings
    // play no part. The folder is declared first and therefore outlives the store.
    UserDefaults store(folder.filePath("settings.json"));
    // The defaults of the settings and those of a plain WaveformLook have to agree.
    EXPECT_EQ(WaveformWell::look(store), WaveformLook{});
    EXPECT_EQ(WaveformWell::readoutSetting(store), defaults);

    store.set("waveformStyle", "threeBands");
    store.set("waveformColour", "Amber");
    store.set("waveformCustomColour", "#123456");
    store.set("waveformHalf", true);
    store.set("readouts", "title,,year");
    const WaveformLook look = WaveformWell::look(store);
    EXPECT_EQ(look.style, WaveformStyle::threeBands);
    EXPECT_EQ(look.colour, WaveformColor::blue) << "a name in another letter case is unknown";
    EXPECT_EQ(look.custom.hexText(), "#123456");
    EXPECT_TRUE(look.half);
    // The setting comes back exactly as stored, empty piece included; pieces are dropped only when
    // the corner texts are made.
    EXPECT_EQ(WaveformWell::readoutSetting(store), "title,,year");

    // The fallback is the default style, not the threeBands stored before. The unreadable colour
    // below likewise gives the default and not #123456.
    store.set("waveformStyle", 3);
    store.set("waveformCustomColour", "reddish");
    EXPECT_EQ(WaveformWell::look(store).style, WaveformStyle::rgb) << "a value of the wrong type";
    EXPECT_EQ(WaveformWell::look(store).custom, WaveformColors::defaultCustom());
}

namespace {

// A well over a session whose playlist holds one tagged track.
struct WaveformWellSession : ::testing::Test {
    // The order of these members matters: the session belongs to the started rig, and the well,
    // declared after both, is destroyed before them.
    SessionRig rig;
    PlayerSession &s = rig.start();
    WaveformWell well;
    QUrl url;

    void SetUp() override
    {
        // Bound once, before any track exists. The tests then change only the session or the
        // settings and read what arrived in the well.
        WaveformWellBinding::bind(s, *rig.defaults, well);
        Track track = taggedTrack(rig.dir.path("two.wav"), 0, "Amy", "One", "Blue Hours");
        track.bitrate = 320;
        track.isLossless = false;
        track.sampleRate = 44100;
        track.year = QString("2019");
        url = track.url;
        s.setTracks({track});
        s.rebuildIndex();
        well.resize(400, 112);
        // The well is never shown, so its layout is run by hand to give the view its size at once.
        well.layout()->activate();
    }

    // The track's file (2 seconds) opened in the player and made the loaded track.
    void loadIntoPlayer()
    {
        makeAudioFile(url.toLocalFile(), AudioFormat::wav, 2.0);
        bool loaded = false;
        // Set before the load starts, so that the call can't be missed. It captures a local
        // variable by reference and is therefore cleared again before the function ends, ahead of
        // the assertion that may return early.
        s.player().onLoaded = [&](const QUrl &) { loaded = true; };
        s.player().load(url);
        QElapsedTimer safety;
        safety.start();
        // Events are processed while waiting, so that a load finishing through the event loop can
        // report back. The 30 second limit turns a load that never finishes into a failed test
        // instead of a hang.
        while (!loaded && safety.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        s.player().onLoaded = nullptr;
        ASSERT_TRUE(loaded);
        s.setPlayingID(url);
        s.setDuration(s.player().duration());
    }

    // What the view was last given, read in place of pixels.
    const WaveformWellView &shown() const { return well.view().inputs(); }
};

// One channel with 1024 of its 4096 columns filled, which the view reports as 25% analysed.
Waveform quarterAnalysed()
{
    Waveform w(1);
    for (int i = 0; i < 1024; ++i) {
        w.maxs[0][size_t(i)] = 0.5f;
        w.filled[size_t(i)] = true;
    }
    return w;
}

} // namespace

TEST_F(WaveformWellSession, showsThePlayingTrack)
{
    EXPECT_FALSE(shown().hasTrack);
    EXPECT_EQ(shown().readouts, WaveformCornerTexts{});
    EXPECT_EQ(well.view().accessibleName(), "Waveform. No track loaded");

    s.setPlayingID(url);
    s.setDuration(300);
    s.setCurrentTime(30);
    s.setWaveform(quarterAnalysed());
    EXPECT_TRUE(shown().hasTrack);
    // 30 / 300 = 0.1, and the 270 seconds left read as 4:30 in the last corner.
    EXPECT_EQ(shown().progress, 0.1);
    EXPECT_EQ(shown().duration, 300);
    EXPECT_EQ(shown().readouts[0], QString("320 kbps \u00B7 44.1 kHz")) << "the registered default corners";
    EXPECT_EQ(shown().readouts[1], QString("2019"));
    EXPECT_EQ(shown().readouts[2], QString("Blue Hours"));
    EXPECT_EQ(shown().readouts[3], QString("\u22124:30"));
    EXPECT_EQ(well.view().statusText(), QString("Analyzing 25%"));

    s.setPlayingLoudness(-9.24);
    // The loudness was set while no corner showed it. Changing the setting alone is enough to
    // bring it up, with -9.24 rounded to one decimal.
    rig.defaults->set("readouts", "loudness");
    EXPECT_EQ(shown().readouts[0], QString("\u22129.2 LUFS"));

    s.setPlayingID(std::nullopt);
    EXPECT_FALSE(shown().hasTrack);
    EXPECT_EQ(shown().readouts, WaveformCornerTexts{}) << "no playing track: no corners";
}

TEST_F(WaveformWellSession, rendersOnlyWhenTheWaveformOrLookChanges)
{
    s.setPlayingID(url);
    s.setDuration(300);
    s.setWaveform(quarterAnalysed());
    // Grabbing paints the view synchronously without a window, so the first render is already part
    // of the count taken next.
    well.view().grab();
    const int renders = well.view().renderCount();
    for (int i = 1; i <= 100; ++i) {
        s.setCurrentTime(i * 0.1);
        well.view().grab();
    }
    EXPECT_EQ(well.view().renderCount(), renders) << "100 position updates";
    EXPECT_NEAR(shown().progress, 10.0 / 300, 1e-12);

    rig.defaults->set("waveformStyle", "threeBands");
    well.view().grab();
    EXPECT_EQ(well.view().renderCount(), renders + 1);
    EXPECT_EQ(shown().look.style, WaveformStyle::threeBands);
    // Two settings change before a single grab, and together they cost one render.
    rig.defaults->set("dimHeard", false);
    rig.defaults->set("waveformHalf", true);
    well.view().grab();
    EXPECT_EQ(well.view().renderCount(), renders + 2);
    Waveform more = quarterAnalysed();
    // Only the filled mark of one further column differs; its level stays as it was, and that
    // still calls for a render.
    more.filled[2000] = true;
    s.setWaveform(more);
    well.view().grab();
    EXPECT_EQ(well.view().renderCount(), renders + 3);
}

TEST_F(WaveformWellSession, aClickSeeksThePlayer)
{
    loadIntoPlayer();
    ASSERT_EQ(s.duration(), 2.0);
    ASSERT_EQ(well.view().width(), 400) << "the view fills the well";
    const QPointF at(300, 50); // three quarters of 400
    QMouseEvent press(QEvent::MouseButtonPress, at, well.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event is delivered synchronously, so the results can be checked straight away. 300 / 400
    // of 2 seconds is 1.5 seconds.
    QApplication::sendEvent(&well.view(), &press);
    EXPECT_EQ(s.player().currentTime(), 1.5);
    EXPECT_EQ(s.currentTime(), 1.5);
    EXPECT_EQ(shown().progress, 0.75) << "the playhead follows the session";
}
