// The application delegate over a session in a temporary folder: files that wait for the main
// window, files handed over later, and the end of the run.
#include "app/bindings/DelegateBinding.h"
#include "app/desktop/ApplicationDelegate.h"

#include "core/analysis/WaveformCache.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "session/Updater.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// The session is not started here, so a test can hand over files or write settings beforehand.
// What is written to the settings file in this way is in place when the session starts.
class ApplicationDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Analysis plans are dropped, so opening a file sets no analysis going through this hook.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        // Opened files do not start playing: nothing but the playlist changes.
        UserDefaults(rig.settingsPath).set(SettingKey::autoplayOnOpen, false);
    }

    QUrl tone(const QString &name)
    {
        const QString path = rig.dir.path(name);
        // The file is made once; asking for the same name again gives the same URL and leaves the
        // file alone.
        if (!QFile::exists(path))
            test::makeAudioFile(path, test::AudioFormat::wav, 1, 8000, 1);
        return QUrl::fromLocalFile(path);
    }

    std::vector<QUrl> playlist() const
    {
        std::vector<QUrl> urls;
        for (const Track &t : rig.session->tracks())
            urls.push_back(t.url);
        return urls;
    }

    SessionRig rig;
    // Declared after the rig and so destroyed before it, while the session is still there.
    ApplicationDelegate delegate;
};

} // namespace

TEST_F(ApplicationDelegateTest, filesHandedOverBeforeTheWindowWaitAndOpenTogetherWhenItAppears)
{
    const QUrl a = tone("a.wav"), b = tone("b.wav"), c = tone("c.wav");
    delegate.openURLs({a, b});
    // A second hand-over joins the waiting files and does not replace them.
    delegate.openURLs({c});
    EXPECT_EQ(delegate.pending(), (QList<QUrl>{a, b, c})) << "in order of arrival";
    PlayerSession &s = rig.start();
    EXPECT_TRUE(s.tracks().empty()) << "nothing opens before the window has appeared";

    // This call is what releases the waiting files: the list is empty as soon as it returns, while
    // the loading is only over once the rig has settled.
    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    EXPECT_TRUE(delegate.pending().isEmpty());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(playlist(), (std::vector<QUrl>{a, b, c})) << "one open, the first hand-over's files first";
    // Three files give the first one's name and a count of the other two.
    EXPECT_EQ(s.sourceName(), "a.wav and 2 more") << "replacing the empty playlist";
}

TEST_F(ApplicationDelegateTest, laterFilesOpenAtOnceAndAreAddedToAPlaylistWithTracks)
{
    const QUrl a = tone("a.wav"), b = tone("b.wav");
    PlayerSession &s = rig.start();
    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    delegate.openURLs({a});
    ASSERT_TRUE(rig.settle());
    // The first file has to be in the playlist before the second is handed over, as adding is what
    // happens to a playlist that has tracks.
    EXPECT_EQ(playlist(), std::vector<QUrl>{a});

    // Also while the main window is closed: the delegate keeps the session.
    delegate.openURLs({b});
    EXPECT_TRUE(delegate.pending().isEmpty());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(playlist(), (std::vector<QUrl>{a, b})) << "added, not replacing";
    EXPECT_TRUE(rig.prompts.alerts.empty()) << "no question asked";

    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(playlist(), (std::vector<QUrl>{a, b})) << "a later appearance opens nothing new";
}

TEST_F(ApplicationDelegateTest, aHandOverWithoutFilesChangesNothing)
{
    PlayerSession &s = rig.start();
    // A web address and an empty URL are not local files. They are dropped on arrival, so there is
    // nothing to open when the window appears.
    delegate.openURLs({QUrl("https://example.org/a.mp3"), QUrl()});
    EXPECT_TRUE(delegate.pending().isEmpty());
    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    // Checked without waiting: no loading may even have begun.
    EXPECT_FALSE(s.isLoading());
    EXPECT_TRUE(s.tracks().empty());
}

TEST_F(ApplicationDelegateTest, theUpdaterAsksTheSessionWhetherItPlays)
{
    Updater updater(Updater::standardService(), rig.clock);
    PlayerSession &s = rig.start();
    delegate.mainWindowAppeared(DelegateBinding::program(s), &updater);
    s.setIsPlaying(true);
    EXPECT_TRUE(updater.isPlaying());
    s.setIsPlaying(false);
    EXPECT_FALSE(updater.isPlaying());
    // Playing again before the session goes, so that the false below cannot be left over from the
    // pause.
    s.setIsPlaying(true);
    // Destroys the session while the delegate and the updater live on. The reference s must not be
    // used after this.
    rig.session.reset();
    EXPECT_FALSE(updater.isPlaying()) << "false once the session has gone";
}

// A run that began with its cache in memory, with the setting turned off before quitting:
// the rows are on disk afterwards.
TEST_F(ApplicationDelegateTest, quittingASessionOnlyRunAfterTheSettingWentOffWritesTheCacheToDisk)
{
    // Written before the start, because where the cache is kept is settled when the session
    // starts.
    UserDefaults(rig.settingsPath).set(SettingKey::sessionOnlyCache, true);
    PlayerSession &s = rig.start();
    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    ASSERT_TRUE(s.startedSessionOnly());
    s.waveformCache()->store(Waveform(1), "analysed", QDateTime::currentDateTimeUtc());
    // Changed through the running session's settings: the run began with its cache in memory, but
    // the setting read at the quit is off.
    rig.defaults->set(SettingKey::sessionOnlyCache, false);
    rig.detached.clear(); // the copy the setting's change started is not run: the quit copies
    delegate.willTerminate();
    // A second cache opened on the file itself, so the row is looked for on disk and not in the
    // session's memory.
    EXPECT_TRUE(WaveformCache(rig.places.waveformCache).contains("analysed"));
}

TEST_F(ApplicationDelegateTest, quittingWithTheSettingStillOnOrBeforeTheWindowAppearedWritesNothing)
{
    UserDefaults(rig.settingsPath).set(SettingKey::sessionOnlyCache, true);
    PlayerSession &s = rig.start();
    s.waveformCache()->store(Waveform(1), "analysed", QDateTime::currentDateTimeUtc());
    // No window has appeared, so the delegate was never given a session whose cache it could
    // write.
    delegate.willTerminate();
    EXPECT_FALSE(QFile::exists(rig.places.waveformCache.toLocalFile())) << "the window never appeared";

    rig.defaults->set(SettingKey::sessionOnlyCache, true);
    delegate.mainWindowAppeared(DelegateBinding::program(s), nullptr);
    // This time the delegate knows the session, and the setting alone keeps the row off the disk.
    delegate.willTerminate();
    EXPECT_FALSE(QFile::exists(rig.places.waveformCache.toLocalFile())) << "still session only";
}
