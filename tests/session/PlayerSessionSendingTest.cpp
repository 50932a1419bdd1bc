// The one-key sort on real files: a slot's key moves or copies the selected or playing tracks
// to its folder, on one volume and across volumes, with the progress toast and the summary,
// the name-clash rule, heard marks that follow a new name, whole album folders, slots that
// cannot be used, the slot highlight, and sends that fail half-way.
#include "core/commands/KeyStroke.h"
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/FileTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace moravel;
using test::contents;
using namespace moravel::test;
using Resolution = DestinationSlot::Resolution;

namespace {

// Sets or clears the immutable flag of a file or folder: nothing, not even the superuser the
// tests may run as, can then remove it or make anything in it. False where the file system or
// the process's rights do not allow the flag.
bool setImmutable(const QString &path, bool on)
{
    // A read-only descriptor is enough for the flag calls and also works for a folder, which
    // cannot be opened for writing. O_NONBLOCK keeps the open from waiting on something like a
    // pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The present flags are read first, so that the change below touches the immutable bit and
    // leaves the others as they were.
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // True only if both calls worked. Setting the flag takes a file system that knows it and a
    // process with the right to change it.
    return done;
}

// Takes the flag away again however the test ends, so that the folder can be cleaned up.
struct Immutable {
    // Has to stay declared before set: members are initialised in the order of their declaration,
    // and the initialiser of set reads path after p has been moved into it.
    QString path;
    bool set = false;
    explicit Immutable(QString p) : path(std::move(p)), set(setImmutable(path, true)) {}
    ~Immutable()
    {
        // If the flag could not be set, there is nothing to take back.
        if (set)
            setImmutable(path, false);
    }
};

// Both suites share these helpers and differ in the one value handed to the rig. session is null
// until start runs, or until a test sets it itself, and s() and slot depend on it.
template<bool enforcesAccess>
struct SendingTest : ::testing::Test {
    SessionRig rig{enforcesAccess};
    PlayerSession *session = nullptr;
    // The tracks as first loaded. Tests compare recorded steps with them after the list has
    // changed, or load them again.
    std::vector<Track> loaded;

    // Real files a b c d e in Inbox; slot 0 ("Keepers") on the folder Keepers.
    void start(const QStringList &names = {"a", "b", "c", "d", "e"}, TransferMode mode = TransferMode::move)
    {
        PlayerSession &s = rig.start();
        session = &s;
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        loaded = audioTracks(paths);
        loadTracks(s, loaded);
        // Comes last, because slot works on the session that was stored above.
        slot(0, "Keepers", "Keepers", mode);
    }
    PlayerSession &s() { return *session; }

    // A slot on a folder with a label of its own, set up without a toast.
    void slot(int index, const QString &relative, const QString &label, TransferMode mode = TransferMode::move)
    {
        // Works on a copy and hands it back whole, so the session sees folder, label and mode
        // change together.
        Destinations destinations = s().destinations();
        destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder(relative)), index);
        destinations.setLabel(label, index);
        destinations.setMode(mode, index);
        s().setDestinations(destinations);
        // Brings slotStates() up to date with the new folder.
        s().refreshSlotStates();
    }

    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    QString inbox(const QString &name) const { return rig.dir.path("Inbox/" + name + ".wav"); }
    QString kept(const QString &file) const { return rig.dir.path("Keepers/" + file); }
    void selectNames(const QStringList &names)
    {
        // A set has no order, so the order of names matters just for the first one, which becomes
        // the lead selection.
        QSet<QUrl> ids;
        for (const QString &n : names)
            ids.insert(url(n));
        s().setSelectedIDs(ids);
        s().setSelectedID(url(names.front()));
    }
    const Toast &onlyToast()
    {
        // Reports any count but one and still returns the newest toast, so at least one must
        // exist. The result refers into the toast list, which is why a test that looks at it for
        // longer takes a copy.
        EXPECT_EQ(s().toasts().toasts().size(), 1u);
        return s().toasts().toasts().back();
    }
    const std::vector<HistoryEntry> &lastStep()
    {
        // Static, so that a reference to it stays valid after the return. It stands for an empty
        // history as well as for a newest step of another kind.
        static const std::vector<HistoryEntry> none;
        const PlayerSession &session = *this->session;
        if (session.history().undoStack().empty())
            return none;
        const auto *files = session.history().undoStack().back().template as<UndoStep::Files>();
        return files ? files->entries : none;
    }
    // The default key of the slot's send: Ctrl and its number.
    static KeyStroke sendKey(int slot) { return {KeyStroke::Key::characterKey(QString::number(slot + 1)), KeyModifiers::command()}; }
};

using PlayerSessionSending = SendingTest<false>;
// Grants enforced, as in a sandbox.
using PlayerSessionSendingWithGrants = SendingTest<true>;

} // namespace

TEST_F(PlayerSessionSending, theSendKeyMovesTheSelectionOnOneVolume)
{
    start();
    const QByteArray bytes = contents(inbox("b"));
    // Picked out of order on purpose: the recorded step below still runs a, b, c, as in the
    // playlist.
    selectNames({"c", "a", "b"});
    // Ctrl+1 by the default bindings.
    ASSERT_TRUE(s().handleKey(sendKey(0)));

    // At once: the tracks leave, the toast shows the send, the slot lights up.
    EXPECT_EQ(visibleNames(s()), "d e");
    // With a, b and c gone, the selection goes to the next track that remains.
    EXPECT_EQ(selectedNames(s()), "d");
    EXPECT_EQ(onlyToast().title, "Moving 3 tracks to Keepers");
    EXPECT_EQ(onlyToast().detail, std::nullopt);
    // A progress of zero marks a send under way, while the summary later has no progress at all.
    EXPECT_EQ(onlyToast().progress, 0.0);
    EXPECT_EQ(s().activeSlot(), 0);

    ASSERT_TRUE(waitForFileWork(s()));
    for (const char *name : {"a", "b", "c"}) {
        EXPECT_FALSE(QFile::exists(inbox(name)));
        EXPECT_TRUE(QFile::exists(kept(QString(name) + ".wav")));
    }
    EXPECT_EQ(contents(kept("b.wav")), bytes);
    // A copy, as the toast in the list disappears further down.
    const Toast summary = onlyToast();
    EXPECT_EQ(summary.title, "Moved 3 tracks to Keepers");
    EXPECT_EQ(summary.detail, std::nullopt);
    EXPECT_EQ(summary.progress, std::nullopt);
    EXPECT_TRUE(summary.canUndo);
    EXPECT_FALSE(summary.isWarning);

    ASSERT_EQ(lastStep().size(), 3u);
    // The entry holds the old and the new place of the file, and beside them the track as it was
    // before the send.
    EXPECT_EQ(lastStep()[0].action, FileAction::moved(url("a"), QUrl::fromLocalFile(kept("a.wav"))));
    EXPECT_EQ(lastStep()[0].track, loaded[0]);
    EXPECT_EQ(lastStep()[0].placeName, "Keepers");
    EXPECT_EQ(lastStep()[2].track.url, url("c"));
    // The album part stays empty when tracks are sent one by one.
    EXPECT_FALSE(lastStep()[1].album.has_value());

    // The highlight goes after 1.2 s, the summary 4 s after it was shown.
    rig.clock.advance(1.19);
    EXPECT_EQ(s().activeSlot(), 0);
    rig.clock.advance(0.02);
    EXPECT_EQ(s().activeSlot(), std::nullopt);
    // 1.21 s have passed on the rig's clock, so 2.78 more make 3.99, just short of 4. Waiting for
    // the file work did not move this clock, so both times count from zero.
    rig.clock.advance(3.99 - 1.21);
    EXPECT_EQ(s().toasts().toasts().size(), 1u);
    rig.clock.advance(0.02);
    EXPECT_TRUE(s().toasts().toasts().empty());
}

TEST_F(PlayerSessionSending, aMoveAcrossVolumesCopiesVerifiesAndRemovesWithProgress)
{
    // Makes a send within one temporary folder take the way across drives, with copy, check and
    // removal, so the test needs no second volume.
    rig.files.treatsEveryFolderAsAnotherDrive = true;
    start();
    const QByteArray a = contents(inbox("a")), d = contents(inbox("d"));
    std::vector<double> progress;
    // Collects the progress of the newest toast at each change, as the steps in between could not
    // be seen after the wait.
    QObject::connect(&rig.session->toasts(), &ToastCenter::toastsChanged, [&] {
        if (!rig.session->toasts().toasts().empty())
            if (const auto p = rig.session->toasts().toasts().back().progress)
                progress.push_back(*p);
    });
    selectNames({"a", "d"});
    ASSERT_TRUE(s().handleKey(sendKey(0)));
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(contents(kept("a.wav")), a);
    EXPECT_EQ(contents(kept("d.wav")), d);
    EXPECT_FALSE(QFile::exists(inbox("a")));
    EXPECT_FALSE(QFile::exists(inbox("d")));
    EXPECT_EQ(onlyToast().title, "Moved 2 tracks to Keepers");
    EXPECT_EQ(playlistNames(s()), "b c e");
    // Each job reports its own part: the second starts where the first ended.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    // Two jobs own half of the bar each, so the end of the first is exactly 0.5.
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5), progress.end());
}

TEST_F(PlayerSessionSending, whatIsAlreadyThereIsSkippedAndComesBack)
{
    start();
    // Same name and same content, so c counts as already there and not as a name clash.
    QFile::copy(inbox("c"), kept("c.wav"));
    selectNames({"a", "b", "c", "d"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Moved 3 tracks to Keepers");
    EXPECT_EQ(onlyToast().detail, "1 already there, skipped");
    EXPECT_TRUE(onlyToast().canUndo);
    // c left the list with the others when the send began and returns to its old place, while e
    // was not part of the send.
    EXPECT_EQ(playlistNames(s()), "c e");
    EXPECT_EQ(selectedNames(s()), "c");
    EXPECT_TRUE(QFile::exists(inbox("c")));
    // a, b and d are recorded. A skipped track leaves nothing to undo.
    EXPECT_EQ(lastStep().size(), 3u);
}

TEST_F(PlayerSessionSending, aCopyWhoseJobsPartlyFailSaysHowManyAndStillOffersUndo)
{
    start({"a", "b", "c", "d", "e"}, TransferMode::copy);
    // The files go after loading, so the tracks are still listed and their jobs fail when they
    // run.
    QFile::remove(inbox("b"));
    QFile::remove(inbox("d"));
    selectNames({"a", "b", "c", "d", "e"});
    s().sendToSlot(0, false);
    EXPECT_EQ(onlyToast().title, "Copying 5 tracks to Keepers");
    EXPECT_EQ(visibleNames(s()), "a b c d e") << "a copy leaves the playlist alone";
    ASSERT_TRUE(waitForFileWork(s()));
    // The title counts the failures out of all five jobs. The three copies that worked show in the
    // Undo and in the recorded step.
    EXPECT_EQ(onlyToast().title, "Couldn’t copy 2 of 5 to Keepers");
    EXPECT_EQ(onlyToast().detail, std::nullopt);
    EXPECT_TRUE(onlyToast().isWarning);
    EXPECT_TRUE(onlyToast().canUndo);
    ASSERT_EQ(lastStep().size(), 3u);
    // a, c and e were copied, so the second entry is c.
    EXPECT_EQ(lastStep()[1].action, FileAction::copied(url("c"), QUrl::fromLocalFile(kept("c.wav"))));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(QFile::exists(inbox("a")));

    // One job that fails: "it", no Undo, the track's name.
    QFile::remove(inbox("e"));
    selectNames({"e"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    const Toast &last = s().toasts().toasts().back();
    EXPECT_EQ(last.title, "Couldn’t copy it to Keepers");
    EXPECT_EQ(last.detail, "e");
    EXPECT_TRUE(last.isWarning);
    EXPECT_FALSE(last.canUndo);
    // The one step is that of the first send, since a send in which nothing was copied adds none.
    EXPECT_EQ(s().history().undoStack().size(), 1u);
}

TEST_F(PlayerSessionSending, aTakenNameGetsANumberAndTheHeardMarkComesAlong)
{
    start({"a", "b"}, TransferMode::copy);
    // Other content under the same name makes this a clash, where an equal file would be skipped
    // as already there.
    rig.dir.write("Keepers/a.wav", "another file of that name");
    const QString heardA = *HeardTracks::trackKey(loaded[0]);
    const QString heardB = *HeardTracks::trackKey(loaded[1]);
    // The store and the session's own set are filled separately, so both must be given the marks
    // before the send.
    s().heardStore()->mark({heardA, heardB}, QDateTime::currentDateTimeUtc());
    s().setHeardKeys({heardA, heardB});

    selectNames({"a"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Copied to Keepers");
    EXPECT_EQ(onlyToast().detail, "a");
    EXPECT_EQ(contents(kept("a (2).wav")), contents(inbox("a")));
    EXPECT_EQ(contents(kept("a.wav")), "another file of that name");
    ASSERT_EQ(lastStep().size(), 1u);
    EXPECT_EQ(lastStep()[0].action, FileAction::copied(url("a"), QUrl::fromLocalFile(kept("a (2).wav"))));
    // A heard key is the file name and the size. The copy has the size of its source, so just the
    // name part changes.
    const QString carried = "a (2).wav|" + QString::number(*loaded[0].size);
    ASSERT_TRUE(waitFor([&] { return s().heardKeys().contains(carried); }));
    // The store follows behind.
    EXPECT_TRUE(waitFor([&] { return s().heardStore()->allKeys().contains(carried); }));

    // Under its own name nothing about the mark changes.
    selectNames({"b"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_TRUE(QFile::exists(kept("b.wav")));
    // The marks are those of a, of b and of "a (2).wav". The copy of b has the same name and size,
    // hence the same key, and adds no fourth.
    EXPECT_EQ(s().heardStore()->count(), 3);
    EXPECT_EQ(s().heardKeys().size(), 3);
}

TEST_F(PlayerSessionSending, withSkipATakenNameSendsNothing)
{
    start();
    // a meets a different file of its name, b an equal one, so the two ways of not being sent can
    // be told apart.
    rig.dir.write("Keepers/a.wav", "another");
    QFile::copy(inbox("b"), kept("b.wav"));
    // Read as: only the exact text "skip" skips. An empty value and "Skip" with a capital behave
    // like "keepBoth".
    const struct {
        QString setting;
        const char *kind;
    } others[] = {{"keepBoth", "keepBoth"}, {"", "empty"}, {"Skip", "another letter case"}};
    rig.defaults->set(SettingKey::nameClash, "skip");

    selectNames({"a"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Skipped: the name is taken in Keepers");
    EXPECT_EQ(onlyToast().detail, "a");
    EXPECT_FALSE(onlyToast().canUndo);
    EXPECT_FALSE(onlyToast().isWarning);
    // The track left the list when the send began and is back in its place, selected.
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "a");
    EXPECT_TRUE(s().history().undoStack().empty());

    selectNames({"a", "b"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    // One track is skipped for its name and one is there already. Nothing was moved, and a single
    // toast speaks for both without naming a track.
    EXPECT_EQ(s().toasts().toasts().back().title, "Already in Keepers");
    EXPECT_EQ(s().toasts().toasts().back().detail, std::nullopt);
    EXPECT_EQ(playlistNames(s()), "a b c d e");

    // Every other value keeps both.
    for (const auto &other : others) {
        SCOPED_TRACE(other.kind);
        rig.defaults->set(SettingKey::nameClash, other.setting);
        selectNames({"a"});
        s().sendToSlot(0, false);
        ASSERT_TRUE(waitForFileWork(s()));
        EXPECT_EQ(s().toasts().toasts().back().title, "Moved to Keepers");
        ASSERT_FALSE(lastStep().empty());
        EXPECT_EQ(lastStep()[0].action, FileAction::moved(url("a"), QUrl::fromLocalFile(kept("a (2).wav"))));
        // Puts the file and the list back as they were, so that each round starts alike. Otherwise
        // a would be missing from Inbox and "a (2).wav" taken in Keepers.
        QFile::rename(kept("a (2).wav"), inbox("a"));
        loadTracks(s(), loaded);
    }
}

TEST_F(PlayerSessionSending, anAlbumPickedWholeTravelsAsItsFolder)
{
    PlayerSession &session = rig.start();
    // This test loads files of its own instead of calling start, so it has to set the pointer that
    // s(), slot and lastStep use.
    this->session = &session;
    std::vector<Track> album = audioTracks({rig.dir.path("Inbox/Blue/01.wav"), rig.dir.path("Inbox/Blue/02.wav")});
    // Not a track, so it arrives in Keepers only if the folder travels as a whole.
    rig.dir.write("Inbox/Blue/cover.jpg", "jpeg");
    loadTracks(session, album);
    slot(0, "Keepers", "Keepers");
    // The picked album and the selection name the same tracks, which is what turns the send into
    // one of the folder.
    session.setPickedAlbum({album[0].url, album[1].url});
    session.setSelectedIDs({album[0].url, album[1].url});
    session.sendToSlot(0, false);
    const auto progressShown = [&] {
        return !session.toasts().toasts().empty() && session.toasts().toasts().back().title == "Moving album to Keepers";
    };
    ASSERT_TRUE(waitFor(progressShown)) << "the folder is looked at off the main thread first";
    EXPECT_EQ(session.toasts().toasts().back().detail, "Blue");
    ASSERT_TRUE(waitForFileWork(session));
    EXPECT_TRUE(QFile::exists(kept("Blue/cover.jpg")));
    EXPECT_FALSE(QDir(rig.dir.path("Inbox/Blue")).exists());
    EXPECT_EQ(onlyToast().title, "Moved the album to Keepers");
    EXPECT_EQ(onlyToast().detail, "Blue");
    // One entry stands for the whole folder. It records the folder's move, with the album's tracks
    // beside it and the first of them as its track.
    ASSERT_EQ(lastStep().size(), 1u);
    EXPECT_EQ(lastStep()[0].action, FileAction::moved(rig.dir.url("Inbox/Blue"), QUrl::fromLocalFile(kept("Blue"))));
    ASSERT_TRUE(lastStep()[0].album.has_value());
    EXPECT_EQ(lastStep()[0].album->root, rig.dir.url("Inbox/Blue"));
    EXPECT_EQ(lastStep()[0].album->tracks, album);
    EXPECT_EQ(lastStep()[0].track, album[0]);
    EXPECT_TRUE(session.tracks().empty());
}

TEST_F(PlayerSessionSending, slotsThatCannotTakeTracksSayWhy)
{
    const QString media = rig.dir.makeFolder("media");
    // Declares this folder the place where drives appear. A missing folder below it then reads as
    // a drive that is not connected, and one elsewhere as simply not found.
    Volumes::setDriveFolders(QStringList{media});
    start();
    slot(1, "media/Ext/Sorted", "Ext / Sorted");
    slot(2, "Gone", "Gone");
    // Removes the folder that plays the drive and not just Sorted inside it.
    ASSERT_TRUE(QDir(rig.dir.path("media/Ext")).removeRecursively());
    ASSERT_TRUE(QDir(rig.dir.path("Gone")).removeRecursively());
    selectNames({"a"});

    s().sendToSlot(1, false);
    EXPECT_EQ(onlyToast().title, "Drive not connected");
    EXPECT_EQ(onlyToast().detail, "Ext / Sorted is on a drive that isn’t plugged in");
    EXPECT_TRUE(onlyToast().isWarning);
    EXPECT_EQ(s().slotStates()[1], Resolution::driveNotConnected());

    s().sendToSlot(2, false);
    // The first warning is still on show, so from here on the newest toast is taken.
    EXPECT_EQ(s().toasts().toasts().back().title, "Folder not found");
    EXPECT_EQ(s().toasts().toasts().back().detail, "Gone");
    EXPECT_EQ(s().slotStates()[2], Resolution::missing());

    // An empty slot asks for its folder and sends nothing, also not there.
    rig.prompts.folders.push_back(QUrl::fromLocalFile(rig.dir.makeFolder("Fresh")));
    s().sendToSlot(5, false);
    // Slots count from 0 and keys from 1, so slot 5 is named Ctrl+6.
    EXPECT_EQ(rig.prompts.panels.back().message, "Choose the folder for Ctrl+6");
    EXPECT_TRUE(s().destinations().slot(5).has_value());

    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(QFile::exists(inbox("a")));
    // The slot has its folder now, but choosing it did not send the selected track.
    EXPECT_TRUE(QDir(rig.dir.path("Fresh")).isEmpty());
    EXPECT_EQ(s().activeSlot(), std::nullopt);
    // The setting belongs to the class and not to this session, so it would carry over into later
    // tests.
    Volumes::setDriveFolders(std::nullopt);
}

TEST_F(PlayerSessionSending, withNothingToSendTheKeyDoesNothing)
{
    start();
    // Nothing is selected and nothing plays, so there is no track to fall back on.
    s().sendToSlot(0, false);
    EXPECT_TRUE(s().toasts().toasts().empty());
    EXPECT_EQ(s().activeSlot(), std::nullopt);
    EXPECT_EQ(s().pendingFileWork(), 0);
}

TEST_F(PlayerSessionSending, aCopyOfThePlayingTrackPlaysOnAndKeepsItInTheList)
{
    start();
    s().play(url("b"));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("b"); }));
    // Without a selection the playing track is the one that gets sent.
    s().select(std::nullopt);
    // The slot is set to move, and true turns the mode round.
    s().sendToSlot(0, true); // the other way: a copy
    // Playback goes on to the next track even though b stays in the list.
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("c"); }));
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Copied to Keepers");
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(QFile::exists(inbox("b")));
    EXPECT_TRUE(QFile::exists(kept("b.wav")));
}

TEST_F(PlayerSessionSending, movingTheOnlyTrackStopsAndAFailedMoveBringsItBack)
{
    start({"only"});
    s().play(url("only"));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("only"); }));
    // The destination is a file by now: the move fails, the file stays.
    ASSERT_TRUE(QDir(rig.dir.path("Keepers")).removeRecursively());
    rig.dir.write("Keepers", "a file");
    // Called with the folder itself and not through the slot, so the state of the slot plays no
    // part and the job runs into the file.
    s().send({url("only")}, rig.dir.url("Keepers"), "Keepers", TransferMode::move);
    // Checked before the job has been waited for: the only track leaves at once, and with no other
    // to go on to, nothing is playing.
    EXPECT_EQ(s().playingID(), std::nullopt);
    EXPECT_TRUE(s().tracks().empty());
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(playlistNames(s()), "only");
    EXPECT_EQ(selectedNames(s()), "only");
    EXPECT_EQ(onlyToast().title, "Couldn’t move it to Keepers");
    EXPECT_EQ(onlyToast().detail, "only");
    EXPECT_TRUE(QFile::exists(inbox("only")));
}

TEST_F(PlayerSessionSending, theHighlightFollowsTheLatestSend)
{
    start();
    slot(1, "Two", "Two");
    slot(4, "Five", "Five");
    selectNames({"a"});
    s().sendToSlot(1, false);
    EXPECT_EQ(s().activeSlot(), 1);
    rig.clock.advance(0.5);
    selectNames({"b"});
    s().sendToSlot(4, false);
    EXPECT_EQ(s().activeSlot(), 4);
    rig.clock.advance(1.0);
    // The first send's 1.2 s ran out 0.7 s after the second send. If that end still counted, the
    // highlight would be gone by now.
    EXPECT_EQ(s().activeSlot(), 4) << "1.5 s after the first send, 1 s after the second";
    rig.clock.advance(0.21);
    EXPECT_EQ(s().activeSlot(), std::nullopt);
    ASSERT_TRUE(waitForFileWork(s()));
}

TEST_F(PlayerSessionSending, fourQuickSendsPushTheFirstToastOutButRecordEveryStep)
{
    start();
    for (const char *name : {"a", "b", "c", "d"}) {
        selectNames({name});
        s().sendToSlot(0, false);
    }
    // Three toasts are shown at most, so the fourth send pushes out that of a.
    ASSERT_EQ(s().toasts().toasts().size(), 3u);
    EXPECT_EQ(s().toasts().toasts().front().detail, "b") << "the first progress toast went";
    ASSERT_TRUE(waitForFileWork(s()));
    // The history does not depend on the toasts: the step for a is recorded although its progress
    // toast went.
    EXPECT_EQ(s().history().undoStack().size(), 4u);
    ASSERT_EQ(s().toasts().toasts().size(), 3u);
    for (const Toast &t : s().toasts().toasts())
        EXPECT_EQ(t.title, "Moved to Keepers");
    EXPECT_EQ(playlistNames(s()), "e");
}

TEST_F(PlayerSessionSendingWithGrants, aSlotThatNeedsAccessAsksFirstEvenWithNothingToSend)
{
    start();
    EXPECT_EQ(s().slotStates()[0], Resolution::needsAccess(rig.dir.url("Keepers")));
    s().sendToSlot(0, false);
    // No answer was prepared, so the panel counts as refused and the slot stays without access.
    ASSERT_EQ(rig.prompts.panels.size(), 1u) << "asked with nothing selected or playing";
    EXPECT_EQ(s().activeSlot(), std::nullopt);

    // Granted, the slot sends; the sources need their own grant for a move.
    rig.prompts.folders.push_back(rig.dir.url("Keepers"));
    selectNames({"a"});
    s().sendToSlot(0, false);
    // One panel from before, one for Keepers that is granted, and one for Inbox, for which no
    // answer is left.
    ASSERT_EQ(rig.prompts.panels.size(), 3u);
    EXPECT_EQ(rig.prompts.panels[2].message, "Moravel needs access to “Inbox” to move tracks out of it. "
                                             "Choose it, or a folder that holds it, and click Grant Access.");
    // Refused: nothing moves and nothing is said, but the slot lights up.
    EXPECT_EQ(s().activeSlot(), 0);
    EXPECT_TRUE(s().toasts().toasts().empty());
    EXPECT_EQ(playlistNames(s()), "a b c d e");

    // A copy asks nothing of its sources.
    s().sendToSlot(0, true);
    // Still the three from before: Keepers was granted above, and a copy does not take anything
    // out of Inbox.
    EXPECT_EQ(rig.prompts.panels.size(), 3u);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Copied to Keepers");
}

// A destination that goes away between the jobs of a send: what went before stays done and
// undoable, the rest stays whole at its source, and the summary counts what failed.
TEST_F(PlayerSessionSending, aDestinationThatVanishesMidSendFailsTheRestWhole)
{
    // Runs one job for each call of step, so the test can change the disk between two jobs. The
    // runner is set before the session starts.
    SteppedFileWork work;
    rig.runFileWork = work.runner();
    start();
    const QByteArray b = contents(inbox("b")), c = contents(inbox("c"));
    selectNames({"a", "b", "c"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(work.step()); // a
    EXPECT_TRUE(QFile::exists(kept("a.wav")));
    // Renamed and not deleted, so the file that had already arrived can still be checked in its
    // new place.
    ASSERT_TRUE(QDir().rename(rig.dir.path("Keepers"), rig.dir.path("Elsewhere")));
    ASSERT_TRUE(work.step()); // b
    ASSERT_TRUE(work.step()); // c
    // Three tracks made three jobs, and step returns false once none is left.
    EXPECT_FALSE(work.step());
    EXPECT_EQ(s().pendingFileWork(), 0);

    EXPECT_EQ(onlyToast().title, "Couldn’t move 2 of 3 to Keepers");
    EXPECT_TRUE(onlyToast().isWarning);
    EXPECT_TRUE(onlyToast().canUndo);
    ASSERT_EQ(lastStep().size(), 1u) << "undo covers exactly what moved";
    EXPECT_EQ(lastStep()[0].action, FileAction::moved(url("a"), QUrl::fromLocalFile(kept("a.wav"))));
    EXPECT_EQ(contents(inbox("b")), b);
    EXPECT_EQ(contents(inbox("c")), c);
    EXPECT_TRUE(QFile::exists(rig.dir.path("Elsewhere/a.wav")));
    // Hidden files are listed too, so a partly written file left behind would show up here.
    EXPECT_EQ(QDir(rig.dir.path("Elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.wav"});
    EXPECT_EQ(playlistNames(s()), "b c d e");
    // b was selected when its job failed, then c when its own did, so the last one to return holds
    // the selection.
    EXPECT_EQ(selectedNames(s()), "c") << "each came back as its job ended";
}

// A destination that turns read-only between the jobs: the jobs after it fail whole.
TEST_F(PlayerSessionSending, aDestinationThatTurnsReadOnlyMidSendFailsTheRestWhole)
{
    SteppedFileWork work;
    rig.runFileWork = work.runner();
    // Takes the way across drives, so b has to be written as a new file in the folder, which the
    // flag forbids.
    rig.files.treatsEveryFolderAsAnotherDrive = true;
    start();
    selectNames({"a", "b"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(work.step()); // a
    // Set after a has arrived, so the first job works and the second meets the locked folder.
    // Leaving the test clears the flag before the rig goes.
    Immutable readOnly(rig.dir.path("Keepers"));
    if (!readOnly.set)
        GTEST_SKIP() << "this file system cannot make a folder read-only for every user";
    ASSERT_TRUE(work.step()); // b
    EXPECT_EQ(onlyToast().title, "Couldn’t move 1 of 2 to Keepers");
    ASSERT_EQ(lastStep().size(), 1u);
    EXPECT_EQ(lastStep()[0].track.url, url("a"));
    EXPECT_TRUE(QFile::exists(kept("a.wav")));
    EXPECT_TRUE(QFile::exists(inbox("b")));
    // The list includes hidden files, so it also shows that the failed job left no remains.
    EXPECT_EQ(QDir(rig.dir.path("Keepers")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.wav"});
    EXPECT_EQ(playlistNames(s()), "b c d e");
}

// A copy across volumes that was whole and verified, but whose source would not go: the copy
// is taken back and the send says it failed.
TEST_F(PlayerSessionSending, aSourceThatWillNotGoAfterItsCopyIsAFailure)
{
    rig.files.treatsEveryFolderAsAnotherDrive = true;
    start();
    const QByteArray bytes = contents(inbox("a"));
    // An immutable file can still be read but not removed. So the copy works, and the failure
    // comes at the last part of the move.
    Immutable stays(inbox("a"));
    if (!stays.set)
        GTEST_SKIP() << "this file system cannot keep a file from being removed";
    selectNames({"a"});
    s().sendToSlot(0, false);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Couldn’t move it to Keepers");
    EXPECT_EQ(onlyToast().detail, "a");
    EXPECT_TRUE(onlyToast().isWarning);
    EXPECT_FALSE(onlyToast().canUndo);
    // With the copy gone and the source in place nothing has changed on disk, so there is no step
    // to undo.
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_TRUE(QDir(rig.dir.path("Keepers")).isEmpty()) << "the copy is taken back";
    // Compared with the bytes read before the send, as the source has to come out of the failed
    // move unchanged.
    EXPECT_EQ(contents(inbox("a")), bytes);
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "a");
}
