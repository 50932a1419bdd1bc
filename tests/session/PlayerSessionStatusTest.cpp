// The status line's text, the count of ready waveforms, and the output device chosen on SDL's
// dummy driver (which lists one device, its default).
#include "core/playback/OutputDevices.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/LocaleScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Twelve tracks of 1 MB and one minute each: three by "Blue Train", nine by "Other".
std::vector<Track> twelveTracks(const TempFolder &dir, bool withSizes = true)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 12; ++i) {
        const bool blue = i % 4 == 1;
        Track t = taggedTrack(dir.path(QString("Inbox/%1.mp3").arg(i, 2, 10, QChar('0'))), i,
                              blue ? "Blue Train" : "Other", "Song " + QString::number(i), "Album",
                              withSizes ? std::optional<qint64>(1'000'000) : std::nullopt);
        if (withSizes)
            t.duration = 60;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

} // namespace

TEST(PlayerSessionStatus, statusTexts)
{
    LocaleScope c("C");
    struct Case {
        bool withSizes;
        QString filter;
        const char16_t *text;
    } cases[] = {
        {true, "", u"12 tracks \u00B7 12 MB \u00B7 12 min"},
        {true, "   ", u"12 tracks \u00B7 12 MB \u00B7 12 min"},
        {true, "\t\n", u"12 tracks \u00B7 12 MB \u00B7 12 min"},
        {true, "blue", u"3 of 12 tracks shown \u00B7 3 MB \u00B7 3 min"},
        {true, "  blue ", u"3 of 12 tracks shown \u00B7 3 MB \u00B7 3 min"},
        {true, "Song 5", u"1 of 12 tracks shown \u00B7 1 MB \u00B7 1 min"},
        // Nothing matches: the counts, then the separator with nothing after it.
        {true, "zzz", u"0 of 12 tracks shown \u00B7 "},
        // Neither sizes nor lengths: the same ending.
        {false, "blue", u"3 of 12 tracks shown \u00B7 "},
        {false, "", u"12 tracks"},
    };
    SessionRig rig;
    PlayerSession &s = rig.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        loadTracks(s, twelveTracks(rig.dir, c.withSizes));
        s.setFilterText(c.filter);
        EXPECT_EQ(s.statusText(), QString::fromUtf16(c.text));
    }

    // A one-track playlist counts in the singular.
    loadTracks(s, {twelveTracks(rig.dir).front()});
    s.setFilterText({});
    EXPECT_EQ(s.statusText(), QString::fromUtf16(u"1 track \u00B7 1 MB \u00B7 1 min"));
    loadTracks(s, {});
    EXPECT_EQ(s.statusText(), "0 tracks");
}

TEST(PlayerSessionStatus, theReadyCountCountsOnlyThePlaylistsTracks)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    EXPECT_EQ(s.readyCount(), 0);
    s.setReadyURLs({rig.dir.url("gone.mp3")});
    EXPECT_EQ(s.readyCount(), 0) << "an empty playlist";

    std::vector<Track> tracks = twelveTracks(rig.dir);
    loadTracks(s, tracks);
    const auto url = [&](int i) { return tracks[size_t(i)].url; };
    const QUrl removed = rig.dir.url("removed.mp3");
    // Fewer ready files than tracks, and more.
    s.setReadyURLs({url(0), url(5), removed});
    EXPECT_EQ(s.readyCount(), 2);
    QSet<QUrl> many{removed, rig.dir.url("x.mp3")};
    for (int i = 0; i < 11; ++i)
        many.insert(url(i));
    s.setReadyURLs(many);
    EXPECT_EQ(s.readyCount(), 11);

    // Between a change of the playlist and the index that follows it, the count is still right.
    s.setReadyURLs({url(0), url(5), removed});
    std::vector<Track> reversed(tracks.rbegin(), tracks.rend() - 1);
    s.setTracks(reversed);
    EXPECT_EQ(s.readyCount(), 1) << "track 0 left";
    s.rebuildIndex();
    EXPECT_EQ(s.readyCount(), 1);
}

// A file that cannot be played is never planned for analysis, and whether the queue tried it
// before its tags marked it depends on the run: either way it counts as done, so the progress
// ends with the others.
TEST(PlayerSessionStatus, unplayableTracksCountAsDoneWhetherOrNotTheQueueTriedThem)
{
    struct Case {
        const char *name;
        bool triedFirst; // the queue finished with them before the tags marked them
        int goneMarks;   // ready marks of files no longer listed
    };
    const Case cases[] = {
        {"tried", true, 0},
        {"not tried", false, 0},
        {"tried, with marks of files gone", true, 4},
        {"not tried, with marks of files gone", false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        PlayerSession &s = rig.start();
        std::vector<Track> tracks = twelveTracks(rig.dir);
        tracks[3].isUnplayable = true;
        tracks[7].isUnplayable = true;
        loadTracks(s, tracks);
        QSet<QUrl> ready;
        for (const Track &t : tracks) {
            if (!t.isUnplayable || c.triedFirst)
                ready.insert(t.url);
        }
        for (int i = 0; i < c.goneMarks; ++i)
            ready.insert(rig.dir.url(QString("gone %1.mp3").arg(i)));
        s.setReadyURLs(ready);
        EXPECT_EQ(s.readyCount(), 12);

        // While another file waits, only it holds the count back.
        ready.remove(tracks[0].url);
        s.setReadyURLs(ready);
        EXPECT_EQ(s.readyCount(), 11);
    }
}

namespace {

struct PlayerSessionOutputDevice : ::testing::Test {
    SessionRig rig;

    PlayerSessionOutputDevice()
    {
        // The player plays through SDL's dummy driver, so that devices can be switched.
        rig.soundOutput = true;
    }
    static OutputDevice theDevice()
    {
        const std::vector<OutputDevice> devices = OutputDevices::list();
        return devices.empty() ? OutputDevice{} : devices.front();
    }
    bool storesDevice() { return rig.settingsObject().contains("outputDevice"); }
};

} // namespace

TEST_F(PlayerSessionOutputDevice, choosingADeviceStoresItsUidAndTheDefaultRemovesIt)
{
    PlayerSession &s = rig.start();
    ASSERT_EQ(OutputDevices::list().size(), 1u) << "the dummy driver lists one device";
    // The name shown may differ from the uid that finds the device again.
    OutputDevice device = theDevice();
    device.name = "Speakers as shown";

    s.selectOutput(device);
    EXPECT_EQ(s.outputDevice(), device);
    EXPECT_EQ(rig.settingsObject().value("outputDevice"), theDevice().uid);
    EXPECT_TRUE(s.toasts().toasts().empty());

    s.selectOutput(std::nullopt);
    EXPECT_EQ(s.outputDevice(), std::nullopt);
    EXPECT_FALSE(storesDevice()) << "no value at all for the system default";
    EXPECT_TRUE(s.toasts().toasts().empty());

    // The choice is found again at the next start.
    s.selectOutput(device);
    rig.findOutputDevice = &OutputDevices::find;
    EXPECT_EQ(rig.start().outputDevice(), theDevice());
}

TEST_F(PlayerSessionOutputDevice, aDeviceThatVanishedKeepsThePreviousChoice)
{
    PlayerSession &s = rig.start();
    s.selectOutput(theDevice());
    const OutputDevice gone{7, "USB DAC", "USB DAC (unplugged)"};
    ASSERT_FALSE(OutputDevices::find(gone.uid));

    s.selectOutput(gone);
    ASSERT_EQ(s.toasts().toasts().size(), 1u);
    const Toast &toast = s.toasts().toasts().back();
    EXPECT_EQ(toast.title, "Couldn’t switch the output");
    EXPECT_EQ(toast.detail, "USB DAC (unplugged)");
    EXPECT_TRUE(toast.isWarning);
    EXPECT_FALSE(toast.canUndo);
    EXPECT_EQ(toast.progress, std::nullopt);
    EXPECT_EQ(s.outputDevice(), theDevice());
    EXPECT_EQ(rig.settingsObject().value("outputDevice"), theDevice().uid);

    // Remembered from an earlier run but gone now: the system default, the uid kept.
    QJsonObject stored = rig.settingsObject();
    stored.insert("outputDevice", gone.uid);
    rig.writeSettings(QJsonDocument(stored).toJson());
    rig.findOutputDevice = &OutputDevices::find;
    EXPECT_EQ(rig.start().outputDevice(), std::nullopt);
    EXPECT_EQ(rig.settingsObject().value("outputDevice"), gone.uid);
}
