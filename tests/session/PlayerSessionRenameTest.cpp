// Renames from tags on real files: the names the pattern makes, a taken name's " (2)", the
// toasts' texts, the tracks that follow their files (selection, playing track, heard mark),
// and the undo and redo of the step, also when a file went missing meanwhile. And the sweep
// that points the session at new URLs, with the convert results that use it.
#include "core/convert/TrackConverter.h"
#include "core/tags/RenamePattern.h"
#include "core/tracks/HeardTracks.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

using namespace moravel;
using namespace moravel::test;

namespace {

// Runs renames on real WAV files through a session and compares the folder, the playlist, the
// toasts and the history afterwards. A test calls start first, since session is null until then,
// fills tags by way of tag, keyed by each file's current URL, and then calls rename, undo or redo,
// which wait for the session's file work to end. Checks of files read the disk through inbox,
// while checks of texts and steps read the session. The last two tests leave the tags aside and
// call replaceURLs and applyConvertResult directly.
struct PlayerSessionRename : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;
    QHash<QUrl, EditableTags> tags;

    PlayerSession &s() { return *session; }

    // WAV files of these names in Inbox, loaded in that order.
    void start(const QStringList &names)
    {
        // Set before the session starts, so that no analysis facts arrive later and change the
        // tracks while a test compares them.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        loadTracks(s(), audioTracks(paths));
    }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    void tag(const QString &name, const QString &artist, const QString &title)
    {
        EditableTags t;
        // A null string leaves the field out, an empty one is stored as an empty value. So a title
        // of QString() and a title of "" are two different inputs, and the tests use both.
        if (!artist.isNull())
            t.values[TagField::artist] = artist;
        if (!title.isNull())
            t.values[TagField::title] = title;
        // The key is the file's URL at this moment. Once a rename has gone through, the new name
        // needs an entry of its own.
        tags.insert(url(name), t);
    }
    void rename(const QStringList &names)
    {
        std::vector<QUrl> urls;
        for (const QString &name : names)
            urls.push_back(url(name));
        // The whole hash goes along whichever names are asked for. A URL without an entry stands
        // for a track whose tags are not loaded, and it keeps its name.
        s().renameFromTags(urls, RenamePattern::defaultPattern(), tags);
        // A fatal assertion in a helper leaves the helper but not the test that called it, and it
        // needs a function that returns void.
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void undo()
    {
        s().perform(Command::undo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void redo()
    {
        s().perform(Command::redo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    QStringList inbox() const
    {
        // Hidden files are left out. In name order "Ann - One (2).wav" comes before "Ann -
        // One.wav", because a space sorts before a dot.
        return QDir(rig.dir.path("Inbox")).entryList(QDir::Files, QDir::Name);
    }
    // The toasts as "title / detail / undo / warning", oldest first.
    QStringList shown()
    {
        QStringList out;
        for (const Toast &t : s().toasts().toasts())
            out << t.title + " / " + t.detail.value_or("-") + (t.canUndo ? " / undo" : "") + (t.isWarning ? " / warning" : "");
        return out;
    }
    size_t renamedActions(const std::vector<UndoStep> &stack) const
    {
        // Looks at the newest step alone. Zero means an empty stack or a newest step that is not a
        // rename.
        if (stack.empty())
            return 0;
        const auto *renamed = stack.back().as<UndoStep::Renamed>();
        return renamed ? renamed->actions.size() : 0;
    }
};

} // namespace

TEST_F(PlayerSessionRename, fiveTracksOfWhichTwoAreNamedRightAndOneNameIsTaken)
{
    start({"01", "02", "03", "Ann - Two", "Cy - Four"});
    // "Ann - One.wav" is taken by a file outside the playlist.
    QFile::copy(rig.dir.path("Inbox/01.wav"), rig.dir.path("Inbox/Ann - One.wav"));
    tag("01", "Ann", "One");
    tag("02", "Bo", "Three");
    tag("03", "Ann", "Five");
    tag("Ann - Two", "Ann", "Two");
    tag("Cy - Four", "Cy", "Four");
    s().setSelectedIDs({url("02")});
    s().setSelectedID(url("02"));
    s().markHeard({url("03")}, true);

    rename({"01", "02", "03", "Ann - Two", "Cy - Four"});
    // 01 should become "Ann - One.wav", which exists on disk though not in the playlist, so it
    // gets " (2)". 02 and 03 find their names free, the last two match already, and the outside
    // file makes six.
    EXPECT_EQ(inbox(), QStringList({"Ann - Five.wav", "Ann - One (2).wav", "Ann - One.wav", "Ann - Two.wav",
                                    "Bo - Three.wav", "Cy - Four.wav"}));
    EXPECT_EQ(playlistNames(s()), "Ann - One (2) Bo - Three Ann - Five Ann - Two Cy - Four") << "each keeps its place";
    // Five tracks were asked for and three renamed, which leaves two for the detail.
    EXPECT_EQ(shown(), QStringList({"Renamed 3 tracks / 2 kept their names / undo"}));
    EXPECT_EQ(renamedActions(s().history().undoStack()), 3u);
    EXPECT_EQ(s().selectedIDs(), QSet<QUrl>({url("Bo - Three")}));
    EXPECT_EQ(s().selectedID(), url("Bo - Three"));
    EXPECT_TRUE(s().heardIDs().contains(url("Ann - Five"))) << "the heard mark follows the new name";
    // The heard key contains the file name, so a new name means a new key. The session knows it at
    // once, but the store has to be waited for.
    EXPECT_TRUE(waitFor([&] { return s().heardStore()->allKeys().contains(*HeardTracks::trackKey(*s().track(url("Ann - Five")))); }));

    undo();
    // The outside "Ann - One.wav" stays where it was, as it was no part of the step.
    EXPECT_EQ(inbox(), QStringList({"01.wav", "02.wav", "03.wav", "Ann - One.wav", "Ann - Two.wav", "Cy - Four.wav"}));
    EXPECT_EQ(playlistNames(s()), "01 02 03 Ann - Two Cy - Four");
    EXPECT_EQ(shown().back(), "Renamed 3 tracks back / -");
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_EQ(renamedActions(s().history().redoStack()), 3u);
    EXPECT_EQ(s().selectedID(), url("02"));

    redo();
    EXPECT_EQ(playlistNames(s()), "Ann - One (2) Bo - Three Ann - Five Ann - Two Cy - Four");
    // The step holds just the three renames, so a redo knows nothing of the two kept names and
    // shows no detail.
    EXPECT_EQ(shown().back(), "Renamed 3 tracks / - / undo");
    EXPECT_EQ(renamedActions(s().history().undoStack()), 3u);
    EXPECT_TRUE(s().history().redoStack().empty());
}

TEST_F(PlayerSessionRename, oneRenameIsNamedAndThePlayingTrackFollowsIt)
{
    start({"Intro", "b", "c", "d", "e"});
    tag("Intro", QString(), "intro"); // no artist: kept
    tag("b", "Bo", "Bee");
    tag("c", "Cy", ""); // an empty title: kept, not failed
    s().setPlayingID(url("b"));

    rename({"Intro", "b", "c", "d", "e"}); // d and e: no tags loaded
    // With a single rename the detail is the new file name, and the four tracks that kept theirs
    // are not counted.
    EXPECT_EQ(shown(), QStringList({"Renamed / Bo - Bee.wav / undo"}));
    EXPECT_EQ(s().playingID(), url("Bo - Bee"));
    EXPECT_TRUE(QFileInfo::exists(url("Bo - Bee").toLocalFile()));

    // A change of letter case only renames the file itself.
    tags.clear();
    EditableTags lower;
    lower.values = {{TagField::artist, "bo"}, {TagField::title, "bee"}};
    // The file carries its new name by now, so the tags go under that URL.
    tags.insert(url("Bo - Bee"), lower);
    rename({"Bo - Bee"});
    // The new name differs from the old one in letter case alone. It must not count as taken, or
    // the file would end up with a " (2)".
    EXPECT_EQ(shown().back(), "Renamed / bo - bee.wav / undo");
    EXPECT_TRUE(inbox().contains("bo - bee.wav"));
    EXPECT_FALSE(inbox().contains("Bo - Bee.wav"));
}

TEST_F(PlayerSessionRename, namesThatAlreadyMatchOrCannotBeMadeRenameNothing)
{
    start({"Ann - One", "b", "c"});
    tag("Ann - One", "Ann", "One");
    tag("b", "", "");
    tag("c", "Cy", QString()); // no title
    // Read beforehand instead of assumed to be zero, so the later check concerns what the rename
    // itself adds.
    const size_t steps = s().history().undoStack().size();
    rename({"Ann - One", "b", "c"});
    EXPECT_EQ(shown(), QStringList({"Nothing to rename / The names already match the tags, or a tag is missing"}));
    EXPECT_EQ(s().history().undoStack().size(), steps);
    EXPECT_EQ(inbox(), QStringList({"Ann - One.wav", "b.wav", "c.wav"}));
}

TEST_F(PlayerSessionRename, namesFromTagsAreMadeSafeForTheFileSystem)
{
    start({"a", "b"});
    // Each slash turns into a dash and the line break is dropped, which gives "AC-DC" and
    // "..-..-Escape". Left in, the slashes would be read as folder separators.
    tag("a", "AC/DC", "../../Escape\n");
    EditableTags tall;
    // 300 times "é" is 600 bytes in UTF-8, far over the 255 bytes that Linux file systems commonly
    // allow for one name.
    tall.values = {{TagField::artist, QString(300, QChar(u'é'))}, {TagField::title, "x"}};
    tags.insert(url("b"), tall);
    rename({"a", "b"});
    const QStringList names = inbox();
    // The listing omits hidden files, so a name that began with a dot would already be noticed
    // here as one file too few.
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names.contains("AC-DC - ..-..-Escape.wav")) << names.join(", ").toStdString();
    for (const QString &name : names) {
        // The limit is checked in bytes, since 255 characters of "é" would still take 510.
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(".wav"));
        EXPECT_FALSE(name.startsWith('.'));
    }
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files).size(), 0) << "nothing left the folder";
}

TEST_F(PlayerSessionRename, aFileGoneMeanwhileFailsAndTheOthersGoOn)
{
    start({"a", "b", "c"});
    tag("a", "Ann", "A");
    tag("b", "Bo", "B");
    tag("c", "Cy", "C");
    // Removed after loading, so the session still lists the track and finds out when it tries the
    // rename.
    QFile::remove(url("b").toLocalFile());
    rename({"a", "b", "c"});
    EXPECT_EQ(shown(), QStringList({"Renamed 2 tracks / - / undo", "Couldn’t rename one file / - / warning"}));
    EXPECT_EQ(renamedActions(s().history().undoStack()), 2u);

    // Undo after one of the renamed files went too.
    QFile::remove(url("Ann - A").toLocalFile());
    undo();
    // The toasts of the rename may still be on show, so just the newest two are compared.
    EXPECT_EQ(shown().mid(shown().size() - 2),
              QStringList({"Renamed back / c.wav", "Couldn’t rename one file back / It isn’t where Moravel left it any more / warning"}));
    // Of the two renames, only that of c could be taken back, so the redo step shrinks to one
    // action.
    EXPECT_EQ(renamedActions(s().history().redoStack()), 1u);
    EXPECT_EQ(inbox(), QStringList({"c.wav"}));

    // Nothing left to redo: that file went as well.
    QFile::remove(url("c").toLocalFile());
    redo();
    // The step's one remaining action fails, and the step is then dropped from both stacks instead
    // of being kept for another try.
    EXPECT_EQ(shown().back(), "Couldn’t redo / - / warning");
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_TRUE(s().history().redoStack().empty());
}

// ---- the URL sweep and the convert results that use it

TEST_F(PlayerSessionRename, theSweepMovesEveryHoldOfAURLAndALaterPairWins)
{
    start({"a", "b", "c"});
    const QUrl b = url("b"), c = url("c");
    const QUrl moved = rig.dir.url("Inbox/moved.wav"), later = rig.dir.url("Inbox/later.wav");
    s().setIsShuffling(true);
    // The order is random, so it is read back here and later compared with b exchanged in its
    // place.
    const std::vector<QUrl> shuffled = s().shuffledIDs();
    s().setSelectedIDs({b, c});
    s().setSelectedID(b);
    s().setPlayingID(b);
    s().setReadyURLs({b});
    std::vector<Track> before = s().tracks();

    QSignalSpy changes(&s(), &PlayerSession::tracksChanged);
    s().replaceURLs({});
    EXPECT_EQ(changes.count(), 0) << "no pairs, no change";

    // Both pairs start from b. The second decides, so b becomes "later" and "moved" turns up
    // nowhere.
    s().replaceURLs({{b, moved}, {b, later}});
    EXPECT_EQ(playlistNames(s()), "a later c");
    before[1].url = later;
    EXPECT_EQ(s().tracks(), before) << "only the URL changes";
    EXPECT_EQ(s().selectedIDs(), QSet<QUrl>({later, c}));
    EXPECT_EQ(s().selectedID(), later);
    EXPECT_EQ(s().playingID(), later);
    EXPECT_EQ(s().readyURLs(), QSet<QUrl>({b, later})) << "the old URL stays ready";
    std::vector<QUrl> expected = shuffled;
    std::replace(expected.begin(), expected.end(), b, later);
    EXPECT_EQ(s().shuffledIDs(), expected);
    // b was loaded second and keeps its index 1 under the new URL.
    EXPECT_EQ(s().track(later)->folderIndex, 1);
    EXPECT_FALSE(s().track(b));
}

TEST_F(PlayerSessionRename, aKeptOriginalsOutputJoinsRightAfterItsSource)
{
    start({"a", "b", "c"});
    s().setIsShuffling(true);
    const auto apply = [&](const QString &source, const QString &output) {
        const std::optional<Track> t = s().track(url(source));
        const Track held = t ? *t : Track(url(source), 0);
        // QFile::copy does not overwrite, so applying b1 a second time leaves the first output as
        // it is.
        QFile::copy(url(source).toLocalFile(), url(output).toLocalFile());
        s().applyConvertResult(ConvertResult(url(source), url(output), std::nullopt, false), held, false);
    };
    apply("b", "b1");
    apply("b", "b2");
    EXPECT_EQ(playlistNames(s()), "a b b2 b1 c") << "the newer output directly after its source";
    // The three loaded tracks hold 0 to 2, and outputs take the next number as they arrive: b1
    // gets 3 and b2 gets 4, although b2 is listed first.
    EXPECT_EQ(s().track(url("b1"))->folderIndex, 3);
    EXPECT_EQ(s().track(url("b2"))->folderIndex, 4);
    // In the shuffled order a new output goes to the end, not next to its source.
    EXPECT_EQ(s().shuffledIDs().back(), url("b2"));
    EXPECT_EQ(s().shuffledIDs().size(), 5u);

    // An output already listed changes nothing; a source gone from the list puts it last.
    apply("b", "b1");
    EXPECT_EQ(playlistNames(s()), "a b b2 b1 c");
    s().removeFromPlaylist({url("a")});
    apply("a", "a1");
    EXPECT_EQ(playlistNames(s()), "b b2 b1 c a1");
}
