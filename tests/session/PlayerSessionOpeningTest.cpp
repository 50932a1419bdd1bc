// Opening folders and files: the scan in the background, replacing and adding, the texts of
// failures, the add-or-replace alert, the recent list and folder access.
#include "core/access/FolderAccess.h"
#include "platform/LocalPath.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/RecentFolder.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;
using moravel::test::TempFolder;

namespace {

namespace K = SettingKey;

// Short playable files in a folder of the rig's, in the order given; returns the folder's URL.
QUrl folderOf(const TempFolder &dir, const QString &folder, const QStringList &names)
{
    // Each file gets the same 0.2 seconds of WAV data whatever its name, so "notes.txt" is passed
    // over for its name and not its content. Called again for the same folder, this adds to it.
    for (const QString &name : names)
        test::makeAudioFile(dir.path(folder + '/' + name), test::AudioFormat::wav, 0.2, 8000, 1);
    return dir.url(folder);
}

// In the order of the playlist itself, which may differ from the order shown; for that one, go
// through order().
QStringList fileNames(const std::vector<Track> &tracks)
{
    QStringList names;
    for (const Track &t : tracks)
        names << t.url.fileName();
    return names;
}

// Returns a copy, so a list that is kept doesn't change with later toasts.
std::vector<Toast> toastsOf(PlayerSession &s)
{
    return s.toasts().toasts();
}

// The rig's session with the analysis kept idle: its results would change the tracks.
PlayerSession &quiet(SessionRig &rig)
{
    // Set before the start so that no analysis plan, not even the first, gets through to be
    // carried out.
    rig.deliverPlan = [](const AnalysisPlan &) {};
    return rig.start();
}

// Waits until the tags of every track have been read in, so that the list stays as it is.
bool tagsRead(PlayerSession &s)
{
    // Keeps the event loop running while it waits, for up to a minute. An empty playlist passes at
    // once, since all_of holds for an empty range. Needed before a test keeps a copy of the tracks
    // to compare: tags arriving later would change them.
    return QTest::qWaitFor(
        [&] { return std::all_of(s.tracks().begin(), s.tracks().end(), [](const Track &t) { return t.tagsLoaded; }); },
        60000);
}

} // namespace

TEST(PlayerSessionOpening, aFolderBecomesThePlaylistInFolderOrderAndItsFirstTrackPlays)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    // Written in the order 10, 02, 01, so the sequence expected below has to come from the
    // session's sorting and not from the order of creation.
    const QUrl promos = folderOf(rig.dir, "Promos", {"10 c.wav", "02 b.wav", "01 a.wav", "notes.txt"});

    // Connected before the open to catch both changes: one when loading begins and one when it
    // ends, which makes the count of 2 below.
    QSignalSpy loading(&s, &PlayerSession::isLoadingChanged);
    s.open({promos}, OpenMode::replace);
    EXPECT_TRUE(s.isLoading()) << "loading from the moment the open passes the access check";
    ASSERT_TRUE(rig.settle());

    EXPECT_EQ(fileNames(s.tracks()), QStringList({"01 a.wav", "02 b.wav", "10 c.wav"}));
    EXPECT_EQ(s.order().size(), 3u);
    EXPECT_EQ(s.sourceName(), "Promos");
    EXPECT_FALSE(s.message());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(s.playingID(), s.tracks()[0].url);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.selectedID(), s.tracks()[0].url);
    // The count is of the tracks taken in, so notes.txt is not among the 3.
    const std::vector<RecentFolder> recent{{rig.dir.path("Promos"), 3}};
    EXPECT_EQ(s.recentOpened(), recent);
    // The list is also checked as stored, in its encoded form, as the next launch depends on it.
    EXPECT_EQ(rig.defaults->dataValue(K::recentOpened), RecentFolder::encodedList(recent));
}

// A folder's tracks arrive with the order the list shows already made beside the scan: at tens
// of thousands of tracks, sorting or grouping them as they arrive held up the window.
TEST(PlayerSessionOpening, aFolderArrivesWithItsVisibleOrderMadeBesideTheScan)
{
    const struct {
        const char *name;
        bool grouping;
        TrackSort sort;
        QStringList shown;
    } cases[] = {
        {"grouped, in folder order", true, {TrackSortKey::folderOrder, SortDirection::ascending}, {"01 a.wav", "02 b.wav", "10 c.wav"}},
        {"by title, descending", false, {TrackSortKey::title, SortDirection::descending}, {"10 c.wav", "02 b.wav", "01 a.wav"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        PlayerSession &s = quiet(rig);
        // Grouping and sort are set before the open, because the order is made beside the scan and
        // has to be made for these settings.
        rig.defaults->set(K::groupByAlbum, c.grouping);
        s.setSort(c.sort);
        const QUrl promos = folderOf(rig.dir, "Promos", {"10 c.wav", "02 b.wav", "01 a.wav"});

        // Taken with the playlist still empty. If the list sorted or grouped the arriving tracks
        // itself, the counter would be higher at the first rebuild.
        const quint64 before = s.list().ordersWorkedOut();
        std::optional<quint64> atArrival;
        QStringList shown;
        QObject::connect(&s, &PlayerSession::orderRebuilt, [&] {
            // Only the first rebuild with tracks in it counts. Later ones, such as after tags have
            // been read, may work out an order of their own and must not blur the result.
            if (atArrival || s.tracks().empty())
                return;
            atArrival = s.list().ordersWorkedOut();
            for (const TrackIndex position : s.order())
                shown << s.tracks()[position].url.fileName();
        });
        s.open({promos}, OpenMode::replace);
        ASSERT_TRUE(rig.settle());

        // Fails here if no rebuild with tracks was ever signalled, before the empty optional is
        // read below.
        ASSERT_TRUE(atArrival);
        EXPECT_EQ(*atArrival, before) << "the arrival worked out no order of its own";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(s.groups().empty(), !c.grouping);
    }
}

// A folder from an old archive whose names are not UTF-8, dropped from a file manager (which
// escapes the names' own bytes): its tracks are listed, read and played under those bytes, and
// the folder is remembered as it is.
TEST(PlayerSessionOpening, aFolderWhoseNamesAreNotUtf8OpensAndPlays)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    // In UTF-8 the byte E9 opens a sequence of three, but a space follows it, so the name is not
    // valid UTF-8. decode() gives a QString that still stands for those very bytes.
    const QString album = LocalPath::decode("Caf\xe9 del Mar");
    const QString halo = LocalPath::decode("01 Beyonc\xe9 - Halo.wav");
    const QUrl folder = folderOf(rig.dir, album, {halo, "02 plain.wav"});
    const QUrl dropped = QUrl::fromEncoded(LocalPath::encodedUrl(folder));
    // Makes sure the test has something to show: if toLocalFile() alone gave the same path for
    // both URLs, the open would succeed without any special care for such names.
    ASSERT_NE(dropped.toLocalFile(), folder.toLocalFile()) << "Qt alone reads the dropped name otherwise";

    s.open({dropped}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(fileNames(s.tracks()), QStringList({halo, "02 plain.wav"}));
    EXPECT_EQ(s.sourceName(), album);
    ASSERT_EQ(s.playingID(), s.tracks()[0].url);
    // The file lasts 0.2 seconds, so after 0.15 it is still playing and has not given way to the
    // next track.
    rig.playFor(0.15);
    EXPECT_GE(s.currentTime(), 0.1) << "the file plays";
    EXPECT_EQ(s.playingID(), s.tracks()[0].url);
    ASSERT_TRUE(tagsRead(s));
    // The right length, within 0.01 seconds, shows that the tag reader found the file under its
    // own bytes too, and not only the player.
    EXPECT_TRUE(s.tracks()[0].duration && std::abs(*s.tracks()[0].duration - 0.2) < 0.01);
    // Remembered by the folder's own path and not by the form in which it was dropped, so the row
    // can open it again.
    const std::vector<RecentFolder> recent{{folder.toLocalFile(), 2}};
    EXPECT_EQ(s.recentOpened(), recent);
}

// An add into an empty playlist is a replace: the source is named and "autoplayOnOpen"
// decides; an add into a playlist with nothing loaded plays the first new track whatever the
// setting says.
TEST(PlayerSessionOpening, addingIntoAnEmptyPlaylistReplacesAndAddingWithNothingLoadedPlaysTheFirstNewTrack)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    // Turned off to tell the two adds apart: the first obeys the setting and stays silent, the
    // second plays in spite of it.
    rig.defaults->set(K::autoplayOnOpen, false);
    const QUrl first = folderOf(rig.dir, "First", {"a.wav", "b.wav"});
    const QUrl second = folderOf(rig.dir, "Second", {"c.wav", "d.wav"});

    s.open({first}, OpenMode::add);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s.sourceName(), "First");
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"a.wav", "b.wav"}));
    EXPECT_FALSE(s.playingID()) << "autoplay is off";
    // An add that became a replace announces nothing; the "Added" toast is for tracks that join
    // others.
    EXPECT_TRUE(toastsOf(s).empty());

    s.open({second}, OpenMode::add);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s.sourceName(), "First") << "adding keeps the name of what was opened";
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"a.wav", "b.wav", "c.wav", "d.wav"}));
    // The numbering goes on where the playlist ended: a and b have 0 and 1, so c gets 2.
    EXPECT_EQ(s.tracks()[2].folderIndex, 2);
    ASSERT_EQ(toastsOf(s).size(), 1u);
    EXPECT_EQ(toastsOf(s)[0].title, "Added 2 tracks to the playlist");
    EXPECT_EQ(toastsOf(s)[0].detail, "Second");
    EXPECT_FALSE(toastsOf(s)[0].isWarning);
    // The first of the new tracks, not the first of the list.
    EXPECT_EQ(s.playingID(), s.tracks()[2].url);
}

TEST(PlayerSessionOpening, addingWhatIsAlreadyThereSaysSoAndChangesNothing)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    const QUrl promos = folderOf(rig.dir, "Promos", {"a.wav", "b.wav"});
    s.open({promos}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    // Reading tags changes the tracks, so the copy is taken only after all have theirs; otherwise
    // the comparison of whole tracks below could fail for that reason alone.
    ASSERT_TRUE(tagsRead(s));
    const std::vector<Track> before = s.tracks();

    s.open({QUrl::fromLocalFile(rig.dir.path("Promos/b.wav"))}, OpenMode::add);
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(tagsRead(s));
    EXPECT_EQ(s.tracks(), before);
    ASSERT_EQ(toastsOf(s).size(), 1u);
    EXPECT_EQ(toastsOf(s)[0].title, "Already in the playlist");
    EXPECT_EQ(toastsOf(s)[0].detail, "b.wav");
    // Nothing is loaded here either, but playing on an add needs a new track, and there was none.
    EXPECT_FALSE(s.playingID());

    // One new track among them is counted as one.
    folderOf(rig.dir, "Promos", {"c.wav"});
    // The folder now holds a, b and c. The two known ones are skipped and only c is counted, which
    // also brings out the singular "1 track".
    s.open({promos}, OpenMode::add);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(toastsOf(s).back().title, "Added 1 track to the playlist");
}

// What failed is said in the empty window while the playlist is empty, else in a warning
// toast; nothing else changes.
TEST(PlayerSessionOpening, aFolderThatCannotBeReadOrHoldsNoAudioIsReportedWhereTheUserLooks)
{
    struct Case {
        bool emptyPlaylist;
        bool unreadable;
        QString text;
    };
    const Case cases[] = {
        {true, true, "Couldn’t read Promos"},
        {true, false, "No audio files in Promos"},
        {false, true, "Couldn’t read Promos"},
        {false, false, "No audio files in Promos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + (c.emptyPlaylist ? " empty" : " not empty")).toStdString());
        // As root the folder would be readable all the same. The session's workers start
        // under it, with the session.
        test::FilePermissionsHold permissions;
        SessionRig rig;
        PlayerSession &s = quiet(rig);
        rig.defaults->set(K::autoplayOnOpen, false);
        // Fills the playlist through an ordinary open, which also puts one row in the recent list.
        // That is why the size expected below is 1 in these cases and 0 in the others.
        if (!c.emptyPlaylist) {
            s.open({folderOf(rig.dir, "Earlier", {"a.wav"})}, OpenMode::replace);
            ASSERT_TRUE(rig.settle());
            ASSERT_TRUE(tagsRead(s));
        }
        const std::vector<Track> before = s.tracks();
        const std::optional<QString> name = s.sourceName();
        // Makes the folder with something in it that is not audio. While it can be read, the scan
        // therefore ends with no tracks rather than with an error.
        rig.dir.write("Promos/cover.jpg");
        if (c.unreadable)
            QFile::setPermissions(rig.dir.path("Promos"), QFileDevice::WriteOwner);
        // Opened to replace, yet the old tracks and the source name have to survive: the playlist
        // is given up only when there is something to put in its place.
        s.open({rig.dir.url("Promos")}, OpenMode::replace);
        ASSERT_TRUE(rig.settle());
        // Without execute permission on Promos the picture inside could not be deleted, so the
        // rights come back before the rig's folder is cleared away.
        QFile::setPermissions(rig.dir.path("Promos"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        EXPECT_EQ(s.tracks(), before);
        EXPECT_EQ(s.sourceName(), name);
        EXPECT_FALSE(s.isLoading());
        EXPECT_TRUE(s.recentOpened().size() == (c.emptyPlaylist ? 0u : 1u)) << "the recent list is not touched";
        if (c.emptyPlaylist) {
            EXPECT_EQ(s.message(), c.text);
            EXPECT_TRUE(toastsOf(s).empty());
        } else {
            // The window is taken up by the tracks here, so the text goes to a toast and message()
            // stays unset.
            EXPECT_FALSE(s.message());
            ASSERT_EQ(toastsOf(s).size(), 1u);
            EXPECT_EQ(toastsOf(s)[0].title, c.text);
            EXPECT_FALSE(toastsOf(s)[0].detail);
            EXPECT_TRUE(toastsOf(s)[0].isWarning);
            EXPECT_FALSE(toastsOf(s)[0].canUndo);
        }
    }
}

TEST(PlayerSessionOpening, aLabelNamesTheFirstItemAndCountsTheRest)
{
    EXPECT_EQ(PlayerSession::sourceLabel({QUrl::fromLocalFile("/music/Promos")}), "Promos");
    // The slash at the end must not leave the name empty.
    EXPECT_EQ(PlayerSession::sourceLabel({QUrl::fromLocalFile("/music/Promos/")}), "Promos");
    // Three items: the first is named and the other two are counted. Only the first name shows, so
    // the rest may be files or folders.
    EXPECT_EQ(PlayerSession::sourceLabel({QUrl::fromLocalFile("/music/First"), QUrl::fromLocalFile("/b.mp3"),
                                          QUrl::fromLocalFile("/c")}),
              "First and 2 more");
    // A file keeps its extension in the label.
    EXPECT_EQ(PlayerSession::sourceLabel({QUrl::fromLocalFile("/music/One Track.mp3"), QUrl::fromLocalFile("/c")}),
              "One Track.mp3 and 1 more");
}

TEST(PlayerSessionOpening, theOpenPanelAsksWhetherToAddOrReplaceOnlyWhenThePlaylistHasTracks)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    const QUrl first = folderOf(rig.dir, "First", {"a.wav"});
    const QUrl promos = folderOf(rig.dir, "Promos", {"b.wav"});

    // Queued items are the open panel's answer, and queued modes that of the alert. An empty queue
    // stands for Cancel in both.
    rig.prompts.items.push_back({first});
    s.showOpenPanel();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompts.openPanels.size(), 1u);
    EXPECT_EQ(rig.prompts.openPanels[0], (OpenPanel{"Choose a folder of tracks, or some audio files", "Open"}));
    EXPECT_TRUE(rig.prompts.alerts.empty()) << "an empty playlist is replaced without a question";
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"a.wav"}));

    // Cancelled: nothing is opened.
    rig.prompts.items.push_back({promos});
    // Items are queued but no mode, so the panel is answered and the alert after it cancelled.
    s.showOpenPanel();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompts.alerts.size(), 1u);
    EXPECT_EQ(rig.prompts.alerts[0], (AddOrReplaceAlert{
                                         .label = "Promos",
                                         .message = "Add Promos to the playlist?",
                                         .informativeText = "The playlist has 1 track. Replace it to start again with only Promos.",
                                         .addButton = "Add to playlist",
                                         .replaceButton = "Replace playlist",
                                         .cancelButton = "Cancel",
                                     }));
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"a.wav"}));

    rig.prompts.items.push_back({promos});
    rig.prompts.modes.push_back(OpenMode::add);
    s.showOpenPanel();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"a.wav", "b.wav"}));
    // Still 1 track: the text is made before b.wav is added. At the next alert the playlist has
    // both, and the text says 2.
    EXPECT_EQ(rig.prompts.alerts.back().informativeText,
              "The playlist has 1 track. Replace it to start again with only Promos.");

    rig.prompts.items.push_back({promos});
    rig.prompts.modes.push_back(OpenMode::replace);
    s.showOpenPanel();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.prompts.alerts.back().informativeText,
              "The playlist has 2 tracks. Replace it to start again with only Promos.");
    EXPECT_EQ(fileNames(s.tracks()), QStringList({"b.wav"}));
    EXPECT_EQ(s.sourceName(), "Promos");

    // A cancelled panel asks nothing more.
    s.showOpenPanel();
    // The three alerts are the cancelled one, the add and the replace. This panel had no items to
    // give, so no fourth alert came up.
    EXPECT_EQ(rig.prompts.alerts.size(), 3u);
    EXPECT_FALSE(s.isLoading());
}

TEST(PlayerSessionOpening, theRecentListKeepsSingleItemsNewestFirstAndAtMostSix)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    // Writes each row as name and track count, so "F3:2" is the folder F3 with two tracks.
    const auto paths = [&s] {
        QStringList list;
        for (const RecentFolder &f : s.recentOpened())
            list << QDir(f.path).dirName() + ':' + QString::number(f.trackCount);
        return list;
    };
    for (int i = 1; i <= 6; ++i) {
        s.open({folderOf(rig.dir, QString("F%1").arg(i), {"a.wav"})}, OpenMode::replace);
        ASSERT_TRUE(rig.settle());
    }
    EXPECT_EQ(paths(), QStringList({"F6:1", "F5:1", "F4:1", "F3:1", "F2:1", "F1:1"}));

    // Opened again, with a new track count: to the top.
    folderOf(rig.dir, "F3", {"b.wav"});
    // The row of F3 is moved and its count renewed. A second row for it would make seven and push
    // F1 out.
    s.open({rig.dir.url("F3")}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(paths(), QStringList({"F3:2", "F6:1", "F5:1", "F4:1", "F2:1", "F1:1"}));

    // A seventh pushes the oldest out.
    s.open({folderOf(rig.dir, "F7", {"a.wav"})}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    // F1 was the oldest and drops out, leaving six rows.
    EXPECT_EQ(paths(), QStringList({"F7:1", "F3:2", "F6:1", "F5:1", "F4:1", "F2:1"}));

    // Several items at once are not remembered; a single file is.
    s.open({rig.dir.url("F1"), rig.dir.url("F2")}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    // F1 and F2 were opened together, so neither comes to the top and F7 stays there.
    EXPECT_EQ(s.recentOpened().front().path, rig.dir.path("F7"));
    s.open({rig.dir.url("F1/a.wav")}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    // F1 itself has left the list by now; the row is for the file, with its own path and a count
    // of 1.
    EXPECT_EQ(s.recentOpened().front(), (RecentFolder{rig.dir.path("F1/a.wav"), 1}));
    EXPECT_EQ(RecentFolder::decodedList(*rig.defaults->dataValue(K::recentOpened)), s.recentOpened());
}

// Two opens at once scan side by side; the first result to arrive does not end the loading.
TEST(PlayerSessionOpening, twoOpensAtOnceLoadUntilTheLastScanHasEnded)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    const QUrl first = folderOf(rig.dir, "First", {"a.wav"});
    const QUrl second = folderOf(rig.dir, "Second", {"b.wav"});

    std::vector<std::pair<bool, size_t>> seen; // loading, and the playlist's size then
    // Notes the playlist's size at the moment of each change, which shows where the end of loading
    // falls between the two results.
    QObject::connect(&s, &PlayerSession::isLoadingChanged, [&] { seen.emplace_back(s.isLoading(), s.tracks().size()); });
    // The second open follows before the event loop has run again, so no result can be applied
    // between the two.
    s.open({first}, OpenMode::add);
    s.open({second}, OpenMode::add);
    ASSERT_TRUE(rig.settle());
    // Two changes for two opens: on with the first, off after the last. A loading flag that
    // followed each scan by itself would change more often.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::pair(true, size_t(0)));
    EXPECT_FALSE(seen[1].first);
    // The 1 shows that the first result was in while loading went on. The second is applied only
    // after loading has been reported as ended, which brings the playlist from 1 track to 2.
    EXPECT_EQ(seen[1].second, 1u) << "still loading after the first result was applied";
    EXPECT_EQ(s.tracks().size(), 2u);
}

TEST(PlayerSessionOpening, openingAFolderDropsAWaitingAccessPrompt)
{
    SessionRig rig;
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    // Set directly, as though a playlist were still waiting for its folder; the path need not
    // exist.
    s.setAccessRequest(AccessRequest{{QUrl::fromLocalFile("/media/x/Archive")}, 12});
    s.open({folderOf(rig.dir, "Promos", {"a.wav"})}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    // The new folder takes the place of the playlist the prompt was about, so the question has
    // lost its point.
    EXPECT_FALSE(s.accessRequest());
    EXPECT_EQ(s.tracks().size(), 1u);
}

TEST(PlayerSessionOpening, theAccessPromptNamesItsFolders)
{
    // Builds a request from bare paths; the folders are never looked up on disk, only their last
    // names are used.
    const auto names = [](std::vector<QString> paths) {
        AccessRequest request;
        for (const QString &p : paths)
            request.folders.push_back(QUrl::fromLocalFile(p));
        return request.folderNames();
    };
    EXPECT_EQ(names({}), "");
    EXPECT_EQ(names({"/media/x/A"}), "“A”");
    EXPECT_EQ(names({"/media/x/A", "/home/u/B"}), "“A” and “B”");
    // From three folders on only the first is named and the rest are counted, here 3 less 1. Two
    // folders are both named.
    EXPECT_EQ(names({"/media/x/A", "/b/B", "/c/C"}), "“A” and 2 more folders");
}

namespace {

// Bookmarks of the platform, refused for what lies at the given paths (as for an item the
// sandbox will not let the program keep).
class RefusingBookmarks final : public SecurityScopedBookmarks {
public:
    // Compared as whole local paths: refusing a folder doesn't refuse what lies in it or the
    // folder above it. That is why Music can still be granted below while Music/Promos cannot.
    QStringList refused;
    QByteArray bookmark(const QUrl &url) override
    {
        if (refused.contains(url.toLocalFile()))
            throw std::runtime_error("refused");
        return SecurityScopedBookmarks::bookmark(url);
    }
};

} // namespace

// Where grants are enforced, an item that could not be granted as it was dropped is asked for
// before anything is scanned.
TEST(PlayerSessionOpening, aFolderWithoutAccessIsAskedForAndOpensOnlyWhenGranted)
{
    // The test keeps its share of the object after giving it to the rig, so that it can add
    // refusals once the paths are known.
    auto bookmarks = std::make_shared<RefusingBookmarks>();
    SessionRig rig(true, bookmarks);
    PlayerSession &s = quiet(rig);
    rig.defaults->set(K::autoplayOnOpen, false);
    const QUrl promos = folderOf(rig.dir, "Music/Promos", {"a.wav"});
    // Without this the dropped folder could be granted as it came, and no panel would be needed.
    bookmarks->refused << promos.toLocalFile();

    QSignalSpy loading(&s, &PlayerSession::isLoadingChanged);
    s.open({promos}, OpenMode::replace);
    // The question comes some time after open() has returned, so the test waits for the panel
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.prompts.panels.empty(); }, 60000));
    // The folder that holds it is asked for.
    EXPECT_EQ(rig.prompts.panels[0],
              (FolderPanel{"Moravel needs access to “Music” to open it. Choose it, or a folder that holds it, and click Grant Access.",
                           "Grant Access", rig.dir.url("Music"), false}));
    EXPECT_TRUE(s.tracks().empty()) << "cancelled: nothing is scanned";
    // Loading begins only once access is settled, so a refused open must not make the indicator
    // flash.
    EXPECT_EQ(loading.count(), 0);
    EXPECT_FALSE(s.message());

    rig.prompts.folders.push_back(rig.dir.url("Music"));
    s.open({promos}, OpenMode::replace);
    // Waits for the tracks themselves, as an open with a question in it passes through several
    // steps before the scan even starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.tracks().empty(); }, 60000));
    // The first panel was cancelled and the second answered. The refusal was not remembered, so
    // the same open could ask again.
    EXPECT_EQ(rig.prompts.panels.size(), 2u);
    // Only Music was chosen; Promos is covered because it lies inside.
    EXPECT_TRUE(rig.folderAccess.hasAccess(promos));
}

TEST(PlayerSessionOpening, theAccessPromptsGrantButtonAsksForItsFoldersToOpenThePlaylistAgain)
{
    SessionRig rig(true);
    PlayerSession &s = quiet(rig);
    s.grantPlaylistAccess();
    EXPECT_TRUE(rig.prompts.panels.empty()) << "no request, no question";

    const QUrl archive = QUrl::fromLocalFile(rig.dir.makeFolder("Archive"));
    s.setAccessRequest(AccessRequest{{archive}, 12});
    rig.prompts.folders.push_back(archive);
    s.grantPlaylistAccess();
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(rig.prompts.panels[0].message,
              "Moravel needs access to “Archive” to open the playlist again. Choose it, or a folder that holds it, and click "
              "Grant Access.");
    EXPECT_TRUE(rig.folderAccess.hasAccess(archive));
    // The one folder the request named is now granted, so the prompt has nothing left to ask.
    EXPECT_FALSE(s.accessRequest()) << "nothing missing any more: the prompt goes";

    // The same request once more, this time answered by going on without it: the prompt is dropped
    // and no further folder is chosen.
    s.setAccessRequest(AccessRequest{{archive}, 12});
    s.resumePendingPlaylist();
    EXPECT_FALSE(s.accessRequest()) << "“Not now”";
}

TEST(PlayerSessionOpening, aRecentRowIsReachableWhenItsItemIsThereAndNamesWhereItLies)
{
    SessionRig rig;
    const RecentFolder there{rig.dir.makeFolder("Promos/Week 12"), 3};
    // Only a path: the folder is never made, so where grants are not enforced the row counts as
    // out of reach.
    const RecentFolder gone{rig.dir.path("Promos/Week 13"), 3};
    EXPECT_TRUE(there.isReachable(rig.folderAccess));
    EXPECT_FALSE(gone.isReachable(rig.folderAccess));
    // The place is the folder that holds the item, here Promos for "Week 12". It is given in a
    // form that doesn't begin at the root, so the exact text depends on where the rig's folder
    // lies and only its end is compared.
    EXPECT_TRUE(there.place().endsWith("Promos")) << there.place().toStdString();
    EXPECT_FALSE(there.place().startsWith("/"));

    // Without a grant it counts as reachable unless its drive is unplugged.
    SessionRig enforced(true);
    // The same missing folder as above, seen by a rig that enforces grants. It has none for this
    // path, so the absence is not held against the row, which stays open to a click.
    EXPECT_TRUE(gone.isReachable(enforced.folderAccess));
}
