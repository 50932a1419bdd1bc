/*
 * Checks how a running session answers to changes from outside: settings, drives coming and going,
 * folder grants, and at last its own shutdown. What the session should find at launch is written
 * to the rig's settings file before rig.start(). Work meant for another thread piles up in
 * rig.detached and runs only when a test calls runDetached(), so the state before and after it can
 * be compared. Drive and grant events are emitted by hand after the folders on disk have been
 * changed to match. What reached the disk is read through a second WaveformCache on the same path,
 * apart from the one the session holds.
 */
#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;
using Resolution = DestinationSlot::Resolution;

namespace {

// Names the folder in which drives appear for as long as the object lives. The setting is static,
// so the destructor resets it on every way out of a test, a failed ASSERT included.
struct DriveFolder {
    explicit DriveFolder(const QString &path) { Volumes::setDriveFolders(QStringList{path}); }
    ~DriveFolder() { Volumes::setDriveFolders(std::nullopt); }
};

// What the waveform holds doesn't matter here; the tests only ask whether a row with this
// fingerprint exists.
void storeRow(WaveformCache &cache, const QString &fingerprint)
{
    cache.store(Waveform(1), fingerprint, QDateTime::currentDateTimeUtc());
}

} // namespace

TEST(PlayerSessionSettingsObserver, measureMusicGoesToTheQueueAndOtherSettingsLeaveItAlone)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    // Emptied now so that the check at the end speaks only of jobs the settings below have queued.
    rig.runDetached(); // the start-up pruning
    rig.defaults->set(SettingKey::measureMusic, false);
    EXPECT_FALSE(s.measuresMusic());
    EXPECT_FALSE(s.waveforms().measuresMusic());
    // A change of another setting must not carry measureMusic along: it was turned off above and
    // has to stay off.
    rig.defaults->set(SettingKey::matchLoudness, false);
    EXPECT_FALSE(s.waveforms().measuresMusic());
    rig.defaults->set(SettingKey::measureMusic, true);
    EXPECT_TRUE(s.measuresMusic());
    EXPECT_TRUE(s.waveforms().measuresMusic());
    EXPECT_TRUE(rig.detached.empty()) << "a run with its cache on disk copies nothing";
}

// Launch with the cache in memory, turn that off, analyse more, quit: the disk holds what
// was copied when the setting went off and again at quit.
TEST(PlayerSessionSettingsObserver, aSessionOnlyCacheIsCopiedToDiskWhenTheSettingGoesOffAndAgainAtQuit)
{
    SessionRig rig;
    // Set before the start, because this test is about a run that begins with its cache in memory.
    UserDefaults(rig.settingsPath).set(SettingKey::sessionOnlyCache, true);
    PlayerSession &s = rig.start();
    rig.runDetached(); // the start-up pruning
    storeRow(*s.waveformCache(), "first");

    rig.defaults->set(SettingKey::sessionOnlyCache, false);
    // The copy is only queued at this point and reaches the disk with runDetached().
    ASSERT_EQ(rig.detached.size(), 1u) << "copied off the main thread";
    rig.runDetached();
    EXPECT_TRUE(WaveformCache(rig.places.waveformCache).contains("first"));

    storeRow(*s.waveformCache(), "later");
    // An unrelated change while the setting is still off. It must not queue a second copy, so
    // "later" stays in memory until shutDown() copies again.
    rig.defaults->set(SettingKey::seekStep, 5.0);
    EXPECT_TRUE(rig.detached.empty()) << "copied once per run by the observer";
    EXPECT_FALSE(WaveformCache(rig.places.waveformCache).contains("later"));
    s.shutDown();
    EXPECT_TRUE(WaveformCache(rig.places.waveformCache).contains("later"));
}

TEST(PlayerSessionSettingsObserver, turnedOffAndOnAgainTheCacheIsNotCopiedAtQuit)
{
    SessionRig rig;
    UserDefaults(rig.settingsPath).set(SettingKey::sessionOnlyCache, true);
    PlayerSession &s = rig.start();
    rig.runDetached();
    storeRow(*s.waveformCache(), "first");
    rig.defaults->set(SettingKey::sessionOnlyCache, false);
    rig.runDetached();
    // The setting as it stands at quit decides: on again, so shutDown() copies nothing. "first" is
    // on disk from the copy made when the setting went off; "later" is lost with the memory.
    rig.defaults->set(SettingKey::sessionOnlyCache, true);
    storeRow(*s.waveformCache(), "later");
    s.shutDown();
    WaveformCache disk(rig.places.waveformCache);
    EXPECT_TRUE(disk.contains("first"));
    EXPECT_FALSE(disk.contains("later"));
}

TEST(PlayerSessionDrives, aDriveComingAndGoingReresolvesTheSlots)
{
    SessionRig rig;
    const QString media = rig.dir.makeFolder("media");
    DriveFolder standIn(media);
    const QString sorted = rig.dir.makeFolder("media/Ext/Sorted");
    Destinations stored;
    stored.setSlot(DestinationSlot::make(QUrl::fromLocalFile(sorted), TransferMode::move), 2);
    {
        // The block closes the seeding object before the session opens the same settings file.
        UserDefaults seed(rig.settingsPath);
        stored.write(seed);
    }
    Volumes volumes;
    // Handed to the rig before the start, so that the session listens to this object and the
    // signals emitted below reach it.
    rig.volumes = &volumes;
    PlayerSession &s = rig.start();
    EXPECT_EQ(s.slotStates()[2], Resolution::available(QUrl::fromLocalFile(sorted)));

    ASSERT_TRUE(QDir(rig.dir.path("media/Ext")).removeRecursively());
    // No real drive is involved: the folder is removed first and the signal sent after, since the
    // slots are resolved against the disk when it arrives.
    emit volumes.unmounted(rig.dir.path("media/Ext"));
    EXPECT_EQ(s.slotStates()[2], Resolution::driveNotConnected());
    EXPECT_EQ(s.volumesChanged(), 1);

    rig.dir.makeFolder("media/Ext/Sorted");
    emit volumes.mounted(rig.dir.path("media/Ext"));
    EXPECT_EQ(s.slotStates()[2], Resolution::available(QUrl::fromLocalFile(sorted)));
    EXPECT_EQ(s.volumesChanged(), 2);

    // Only the signal is sent; Ext keeps its name on disk. So the counter goes up to 3 while the
    // slot stays available.
    emit volumes.renamed(rig.dir.path("media/Ext"), rig.dir.path("media/Ext 1"));
    EXPECT_EQ(s.volumesChanged(), 3);
    EXPECT_EQ(s.slotStates()[2], Resolution::available(QUrl::fromLocalFile(sorted)));
}

TEST(PlayerSessionDrives, aSlotWhoseFolderMovedIsFollowedAndStored)
{
    SessionRig rig;
    const QString old = rig.dir.makeFolder("Sorted/House");
    Destinations stored;
    stored.setSlot(DestinationSlot::make(QUrl::fromLocalFile(old), TransferMode::copy), 0);
    {
        UserDefaults seed(rig.settingsPath);
        stored.write(seed);
    }
    PlayerSession &s = rig.start();
    // Renamed while the session runs, and nothing tells it until accessChanged() is called.
    ASSERT_TRUE(QDir().rename(old, rig.dir.path("Sorted/Deep House")));
    s.accessChanged();
    const QString now = rig.dir.path("Sorted/Deep House");
    EXPECT_EQ(s.slotStates()[0], Resolution::available(QUrl::fromLocalFile(now)));
    // The slot follows the folder itself and not its old path. Path and label are both brought up
    // to date, then written to the settings, or the next launch would start from "Sorted/House".
    EXPECT_EQ(s.destinations().slot(0)->path, now);
    EXPECT_EQ(s.destinations().slot(0)->label, "Sorted / Deep House");
    EXPECT_EQ(Destinations::read(*rig.defaults).slot(0)->path, now) << "stored again";
}

TEST(PlayerSessionFolderAccess, aChangeOfTheGrantsReresolvesTheSlots)
{
    SessionRig rig;
    const QString sorted = rig.dir.makeFolder("Sorted");
    Destinations stored;
    stored.setSlot(DestinationSlot::make(QUrl::fromLocalFile(sorted), TransferMode::move), 0);
    {
        UserDefaults seed(rig.settingsPath);
        stored.write(seed);
    }
    PlayerSession &s = rig.start();
    ASSERT_EQ(s.slotStates()[0], Resolution::available(QUrl::fromLocalFile(sorted)));
    ASSERT_TRUE(QDir(sorted).removeRecursively());
    // No grant has really changed; the signal alone makes the session look again. The folder was
    // deleted beforehand so that the second look has a different result, from available to
    // missing.
    emit rig.folderAccess.notifier().folderAccessDidChange(&rig.folderAccess);
    EXPECT_EQ(s.volumesChanged(), 1);
    EXPECT_EQ(s.slotStates()[0], Resolution::missing());
}

// Files trashed in the run lose their cached analysis at quit, unless their step was undone.
TEST(PlayerSessionShutDown, forgetsTheCachedAnalysisOfTrashedFilesWhoseStepCanStillBeUndone)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    WaveformCache &cache = *s.waveformCache();

    // Takes the fingerprint before trashing, while the file is still at its path, and returns it
    // beside the history entry so that the row can be looked up later.
    const auto trashTrack = [&](const QString &name, const QByteArray &bytes) {
        const QUrl url = QUrl::fromLocalFile(rig.dir.write("music/" + name, bytes));
        const QString fingerprint = Fingerprint::of(url);
        storeRow(cache, fingerprint);
        const FileAction action = s.files().trash(url);
        return std::pair{HistoryEntry{action, Track(url, 0), "Trash", std::nullopt}, fingerprint};
    };
    const auto [gone, goneKey] = trashTrack("gone.mp3", "gone");
    const auto [undone, undoneKey] = trashTrack("undone.mp3", "undone");

    // A whole album folder that went to the Trash.
    const QString album = rig.dir.makeFolder("music/Album");
    const QUrl one = QUrl::fromLocalFile(rig.dir.write("music/Album/01.flac", "one"));
    const QUrl two = QUrl::fromLocalFile(rig.dir.write("music/Album/02.flac", "two"));
    storeRow(cache, Fingerprint::of(one));
    storeRow(cache, Fingerprint::of(two));
    // Read before the folder goes to the Trash, as afterwards nothing lies at these paths.
    const QString oneKey = Fingerprint::of(one), twoKey = Fingerprint::of(two);
    const FileAction folderAction = s.files().trash(QUrl::fromLocalFile(album));
    // The entry's own track is only the first one. The row of 02.flac can be found only through
    // the album's track list, so shutDown() has to go through that too.
    const HistoryEntry albumEntry{folderAction, Track(one, 0), "Trash",
                                  AlbumEntry{QUrl::fromLocalFile(album), {Track(one, 0), Track(two, 1)}}};

    // A send is no trash: its files keep their rows.
    const QUrl sent = QUrl::fromLocalFile(rig.dir.write("music/sent.mp3", "sent"));
    const QString sentKey = Fingerprint::of(sent);
    storeRow(cache, sentKey);

    // One step holds both a trash and a move, so the choice has to be made for each entry and not
    // for the step. The file of the move stays where it is; the kind of action is what counts.
    s.history().record(UndoStep::files({gone, HistoryEntry{FileAction::moved(sent, sent), Track(sent, 0), "Sorted", std::nullopt}}));
    s.history().record(UndoStep::files({albumEntry}));
    s.history().record(UndoStep::removed({}));
    s.history().record(UndoStep::files({undone}));
    // Moves the last recorded step, that of undone.mp3, to the redo stack without bringing the
    // file back. Its row is therefore kept because of the stack its step is on.
    s.history().pushRedo(*s.history().popUndo()); // undone

    s.shutDown();
    EXPECT_FALSE(cache.contains(goneKey));
    EXPECT_FALSE(cache.contains(oneKey));
    EXPECT_FALSE(cache.contains(twoKey));
    EXPECT_TRUE(cache.contains(undoneKey)) << "its step waits on the redo stack";
    EXPECT_TRUE(cache.contains(sentKey));
    EXPECT_FALSE(WaveformCache(rig.places.waveformCache).contains(goneKey)) << "gone at the next launch";
}

TEST(PlayerSessionShutDown, aRunThatStartedSessionOnlyCopiesBeforeItForgets)
{
    SessionRig rig;
    UserDefaults(rig.settingsPath).set(SettingKey::sessionOnlyCache, true);
    PlayerSession &s = rig.start();
    const QUrl url = QUrl::fromLocalFile(rig.dir.write("music/a.mp3", "a"));
    const QString key = Fingerprint::of(url);
    storeRow(*s.waveformCache(), key);
    s.history().record(UndoStep::files({HistoryEntry{s.files().trash(url), Track(url, 0), "Trash", std::nullopt}}));

    // Queues a copy that this test never runs, so the row can reach the disk only through
    // shutDown(). The order there matters: forgetting first would leave nothing to copy.
    rig.defaults->set(SettingKey::sessionOnlyCache, false);
    s.shutDown();
    EXPECT_TRUE(WaveformCache(rig.places.waveformCache).contains(key)) << "the disk keeps the rows";
    EXPECT_FALSE(s.waveformCache()->contains(key)) << "forgotten in memory only";
}
