// The list on its own: what the parts above it are told, and when.
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/TrackFilter.h"
#include "platform/UserDefaults.h"
#include "session/list/SessionList.h"
#include "tests/session/SessionRig.h"
#include "tests/support/TempFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::taggedTrack;

namespace {

struct SessionListTest : ::testing::Test {
    test::TempFolder dir;
    UserDefaults defaults{dir.path("settings.json")};
    SessionList list{defaults};

    void load(const QStringList &paths)
    {
        std::vector<Track> tracks;
        for (const QString &path : paths)
            tracks.push_back(taggedTrack(path, int(tracks.size()), "", path.section('/', -1), ""));
        list.setTracks(std::move(tracks));
        list.rebuildIndex();
        list.refreshOrder();
    }
    QStringList visible() const
    {
        QStringList paths;
        for (const TrackIndex i : list.order())
            paths << list.tracks()[i].url.toLocalFile();
        return paths;
    }
};

} // namespace

TEST_F(SessionListTest, aRebuildTellsThePartsAboveBeforeAndAfterTheNewOrder)
{
    load({"/m/b.mp3", "/m/a.mp3"});
    QStringList seen;
    QObject::connect(&list, &SessionList::orderRebuilding, [&] { seen << "before: " + visible().join(' '); });
    QObject::connect(&list, &SessionList::orderChanged, [&] { seen << "changed"; });
    QObject::connect(&list, &SessionList::orderRebuilt, [&] { seen << "after: " + visible().join(' '); });

    list.setSort({TrackSortKey::title, SortDirection::ascending});
    list.refreshOrder();
    EXPECT_EQ(seen, QStringList({"before: /m/b.mp3 /m/a.mp3", "changed", "after: /m/a.mp3 /m/b.mp3"}));

    // A rebuild that changes nothing is still told, so that what follows the list is made anew.
    seen.clear();
    list.refreshOrder();
    EXPECT_EQ(seen, QStringList({"before: /m/a.mp3 /m/b.mp3", "after: /m/a.mp3 /m/b.mp3"}));
}

// A playlist indexed where it was made (a worker) finds its tracks as soon as it is told of, a
// URL listed twice at its first place.
TEST_F(SessionListTest, aPlaylistAssignedWithItsIndexFindsItsTracksWhenTold)
{
    load({"/m/old.mp3"});
    const auto url = [](const char *path) { return QUrl::fromLocalFile(path); };
    std::vector<Track> tracks{Track(url("/m/a.mp3"), 0), Track(url("/m/b.mp3"), 1), Track(url("/m/a.mp3"), 2)};
    SessionList::Indexed indexed = SessionList::indexed(std::move(tracks));
    std::vector<std::optional<TrackIndex>> found;
    QObject::connect(&list, &SessionList::playlistAssigned, [&] {
        for (const char *path : {"/m/a.mp3", "/m/b.mp3", "/m/old.mp3"})
            found.push_back(list.playlistPosition(url(path)));
    });
    list.setTracks(std::move(indexed));
    EXPECT_EQ(found, (std::vector<std::optional<TrackIndex>>{0, 1, std::nullopt}));
}

// An order prepared with the playlist is what the next rebuild shows while the list asks for
// that order; a list asking for another, or tracks changed since, are ordered anew.
TEST_F(SessionListTest, aPreparedOrderIsShownWhileTheListAsksForIt)
{
    const auto tracks = [] {
        std::vector<Track> made;
        for (const char *name : {"c", "a", "b"})
            made.push_back(taggedTrack(QString("/m/%1.mp3").arg(name), int(made.size()), "", name, ""));
        return made;
    };
    const auto prepared = [&](TrackSortKey key) {
        SessionList::Indexed indexed = SessionList::indexed(tracks(), SessionList::OrderRequest{false, {key, SortDirection::ascending}});
        // Made to be told apart from a rebuild's order.
        indexed.order->order = {2, 0, 1};
        return indexed;
    };
    list.setSort({TrackSortKey::title, SortDirection::ascending});

    list.setTracks(prepared(TrackSortKey::title));
    list.refreshOrder();
    EXPECT_EQ(list.order(), (TrackIndices{2, 0, 1}));

    list.setTracks(prepared(TrackSortKey::artist));
    list.refreshOrder();
    EXPECT_EQ(list.order(), (TrackIndices{1, 2, 0})) << "made for another sort";

    list.setTracks(prepared(TrackSortKey::title));
    list.editTracks([](std::vector<Track> &edited) { edited[0].title = "d"; });
    list.refreshOrder();
    EXPECT_EQ(list.order(), (TrackIndices{1, 2, 0})) << "the tracks changed since";

    // Unaltered, it is the order a rebuild makes.
    EXPECT_EQ(SessionList::indexed(tracks(), SessionList::OrderRequest{false, {TrackSortKey::title, SortDirection::ascending}}).order->order,
              (TrackIndices{1, 2, 0}));
}

TEST_F(SessionListTest, replacedURLsMoveTheTracksAndTheSelectionAndAreHandedOnOnce)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    list.setSelectedIDs({QUrl::fromLocalFile("/m/1.mp3"), QUrl::fromLocalFile("/m/3.mp3")});
    list.setSelectedID(QUrl::fromLocalFile("/m/3.mp3"));
    std::vector<QHash<QUrl, QUrl>> handed;
    QObject::connect(&list, &SessionList::urlsReplaced, [&](const QHash<QUrl, QUrl> &map) {
        // By then the list follows the new URLs.
        EXPECT_TRUE(list.track(QUrl::fromLocalFile("/m/three.mp3")));
        handed.push_back(map);
    });
    QSignalSpy rebuilt(&list, &SessionList::orderRebuilt);
    QSignalSpy saved(&list, &SessionList::playlistAssigned);

    // A later pair of the same old URL wins.
    list.replaceURLs({{QUrl::fromLocalFile("/m/3.mp3"), QUrl::fromLocalFile("/m/x.mp3")}, {QUrl::fromLocalFile("/m/3.mp3"), QUrl::fromLocalFile("/m/three.mp3")}});

    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (QHash<QUrl, QUrl>{{QUrl::fromLocalFile("/m/3.mp3"), QUrl::fromLocalFile("/m/three.mp3")}}));
    EXPECT_EQ(visible(), QStringList({"/m/1.mp3", "/m/2.mp3", "/m/three.mp3"}));
    EXPECT_FALSE(list.track(QUrl::fromLocalFile("/m/3.mp3")));
    EXPECT_EQ(list.track(QUrl::fromLocalFile("/m/three.mp3"))->folderIndex, 2) << "the track keeps its place";
    EXPECT_EQ(list.selectedIDs(), (QSet<QUrl>{QUrl::fromLocalFile("/m/1.mp3"), QUrl::fromLocalFile("/m/three.mp3")}));
    EXPECT_EQ(list.selectedID(), QUrl::fromLocalFile("/m/three.mp3"));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_GE(saved.count(), 1);
}

TEST_F(SessionListTest, erasedTracksLeaveTheIndexAndTheSelectionWhileTheRestAreStillFound)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
    list.setSelectedIDs({QUrl::fromLocalFile("/m/2.mp3"), QUrl::fromLocalFile("/m/4.mp3")});
    list.setSelectedID(QUrl::fromLocalFile("/m/2.mp3"));

    list.eraseTracks({QUrl::fromLocalFile("/m/2.mp3"), QUrl::fromLocalFile("/m/3.mp3")});

    ASSERT_EQ(list.tracks().size(), 2u);
    EXPECT_EQ(list.playlistPosition(QUrl::fromLocalFile("/m/4.mp3")), TrackIndex(1)) << "found where it moved up to";
    EXPECT_FALSE(list.track(QUrl::fromLocalFile("/m/2.mp3")));
    EXPECT_EQ(list.selectedIDs(), QSet<QUrl>{QUrl::fromLocalFile("/m/4.mp3")});
    EXPECT_EQ(list.selectedID(), std::nullopt);
    EXPECT_TRUE(list.order().empty()) << "no position past the end until the list is rebuilt";
    list.refreshOrder();
    EXPECT_EQ(visible(), QStringList({"/m/1.mp3", "/m/4.mp3"}));
}

// Readings made apart hold copies of the same name; once merged, an album's tracks hold one.
TEST_F(SessionListTest, mergedTagsShareTheTextsTheyHaveInCommon)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    std::vector<TagReading> readings;
    for (const QString name : {"1", "2", "3"}) {
        TrackTags tags;
        tags.title = "Song " + name;
        tags.album = QString("Spring") + QString(" Tides"); // made anew for each reading
        tags.artist = name == "3" ? QString("Other") : QString("Ana") + QString(" Vale");
        readings.push_back({QUrl::fromLocalFile("/m/" + name + ".mp3"), tags});
    }
    list.mergeTags(std::vector<TagReading>{readings[0]});
    list.mergeTags(std::vector<TagReading>{readings[1], readings[2]});

    const std::vector<Track> &tracks = list.tracks();
    ASSERT_EQ(tracks[1].album, "Spring Tides");
    EXPECT_EQ(tracks[0].album->constData(), tracks[1].album->constData());
    EXPECT_EQ(tracks[0].album->constData(), tracks[2].album->constData());
    EXPECT_EQ(tracks[0].artist->constData(), tracks[1].artist->constData());
    EXPECT_EQ(tracks[2].artist, "Other");
    EXPECT_NE(tracks[0].title->constData(), tracks[1].title->constData());
}

// The status text is asked after every merge; merges where the tracks stand bring its sums up to
// date instead of summing the list again, and must end where a fresh sum would.
TEST_F(SessionListTest, theStatusTextFollowsTagsMergedWhereTheTracksStand)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    list.setIsGrouping(false);
    list.setFilterText("song");
    list.refreshOrder();
    const auto reading = [](const QString &name, const QString &title, double seconds) {
        TrackTags tags;
        tags.title = title;
        tags.duration = seconds;
        return TagReading{QUrl::fromLocalFile("/m/" + name + ".mp3"), tags};
    };
    list.mergeTags(std::vector<TagReading>{reading("1", "Song one", 1800.25), reading("2", "Song two", 1799.75)},
                   SessionList::MovedRows::later);
    EXPECT_EQ(list.statusText(), QString::fromUtf16(u"0 of 3 tracks shown \u00B7 "))
        << "the list keeps its rows until it is rebuilt, and its sums with them";
    list.refreshOrder();
    EXPECT_EQ(list.statusText(), QString::fromUtf16(u"2 of 3 tracks shown \u00B7 2 KB \u00B7 1 h 0 min"));

    // Lengths read again, one of them for a track the filter hides: only the shown one counts.
    list.mergeTags(std::vector<TagReading>{reading("1", "Song one", 1740.5), reading("3", "Hidden", 7200)});
    EXPECT_EQ(list.statusText(), QString::fromUtf16(u"2 of 3 tracks shown \u00B7 2 KB \u00B7 59 min"));
    list.mergeTags(std::vector<TagReading>{reading("1", "Song one", 1800.25)});
    const QString kept = list.statusText();
    list.refreshOrder();
    EXPECT_EQ(list.statusText(), kept);
    EXPECT_EQ(kept, QString::fromUtf16(u"2 of 3 tracks shown \u00B7 2 KB \u00B7 1 h 0 min"));
}

namespace {

// A change made to the list between two filter texts, named for the test's trace.
struct ListChange {
    const char *change;
    std::function<void(SessionList &)> apply;
};

TagReading albumReading(const QString &path, const QString &album)
{
    TrackTags tags;
    tags.title = path.section('/', -1);
    tags.album = album;
    return {QUrl::fromLocalFile(path), tags};
}

} // namespace

// A big load's regroup runs on a worker; the rows stay as they were until its order is taken.
TEST_F(SessionListTest, aRegroupOffTheMainThreadIsTakenWhenDone)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
    list.setIsGrouping(true);
    const auto before = list.groups();
    list.mergeTags(std::vector<TagReading>{albumReading("/m/1.mp3", "One"), albumReading("/m/2.mp3", "One"),
                    albumReading("/m/3.mp3", "Two"), albumReading("/m/4.mp3", "Two")},
                   SessionList::MovedRows::later);
    QStringList seen;
    QObject::connect(&list, &SessionList::orderRebuilding, [&] { seen << "rebuilding"; });
    QObject::connect(&list, &SessionList::orderRebuilt, [&] { seen << "rebuilt"; });

    list.refreshAfterMerges(SessionList::Rebuild::offMainThread);
    EXPECT_EQ(list.groups(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 60'000));
    EXPECT_EQ(seen, QStringList({"rebuilding", "rebuilt"}));
    ASSERT_EQ(list.groups().size(), 2u);
    const auto taken = list.groups();
    list.refreshOrder();
    EXPECT_EQ(list.groups(), taken);
}

// Every change of the playlist waits for a build that reads it, and takes its order first; a
// rebuild meanwhile makes the build's order unneeded.
TEST_F(SessionListTest, aBuildUnderWayIsSettledBeforeThePlaylistChangesAndDroppedAfterARebuild)
{
    load({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    list.setIsGrouping(true);
    list.mergeTags(std::vector<TagReading>{albumReading("/m/1.mp3", "One"), albumReading("/m/2.mp3", "Two"), albumReading("/m/3.mp3", "Two")},
                   SessionList::MovedRows::later);
    list.refreshAfterMerges(SessionList::Rebuild::offMainThread);
    list.mergeTags(std::vector<TagReading>{albumReading("/m/1.mp3", "One again")}, SessionList::MovedRows::later);
    ASSERT_EQ(list.groups().size(), 2u) << "the build's order, taken before the merge";
    EXPECT_EQ(list.groups()[1].count, 2u);

    list.refreshAfterMerges(SessionList::Rebuild::offMainThread);
    list.setFilterText("3.mp3");
    list.refreshOrder();
    const TrackIndices filtered = list.order();
    ASSERT_EQ(filtered.size(), 1u);
    QTest::qWait(50);
    list.setTracks(list.tracks()); // waits for the build, which is not taken
    EXPECT_EQ(list.order(), filtered);
}

// Typing into the filter regroups from what the last grouping read of the playlist; every kind
// of change to the playlist makes that stale, and the next filter text must group the
// playlist as it now stands.
TEST_F(SessionListTest, aFilterTypedAfterAChangeGroupsThePlaylistAsItNowStands)
{
    const auto url = [](const QString &path) { return QUrl::fromLocalFile(path); };
    const ListChange changes[] = {
        {"tags merged, the rows kept till later",
         [](SessionList &l) { l.mergeTags(std::vector<TagReading>{albumReading("/m/a/2.mp3", "Other")}, SessionList::MovedRows::later); }},
        {"tags merged and regrouped", [](SessionList &l) { l.mergeTags(std::vector<TagReading>{albumReading("/m/a/3.mp3", "Other")}); }},
        {"a file moved to another folder", [&](SessionList &l) { l.replaceURLs({{url("/m/a/1.mp3"), url("/m/b/1.mp3")}}); }},
        {"a file taken out", [&](SessionList &l) { l.eraseTracks({url("/m/a/2.mp3")}); }},
        {"the playlist edited", [](SessionList &l) {
             l.editTracks([](std::vector<Track> &tracks) { tracks.erase(tracks.begin()); });
         }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        load({"/m/a/1.mp3", "/m/a/2.mp3", "/m/a/3.mp3", "/m/b/4.mp3"});
        list.setIsGrouping(true);
        list.mergeTags(std::vector<TagReading>{albumReading("/m/a/1.mp3", "Same"), albumReading("/m/a/2.mp3", "Same"),
                        albumReading("/m/a/3.mp3", "Same"), albumReading("/m/b/4.mp3", "Same")});
        list.setFilterText("mp");
        c.apply(list);
        list.setFilterText("mp3");

        const std::vector<Track> &tracks = list.tracks();
        const AlbumGrouping expected = AlbumGrouper::grouping(tracks, TrackFilter::matching(tracks, u"mp3"),
                                                              std::nullopt, SortDirection::ascending);
        EXPECT_EQ(list.order(), expected.order);
        EXPECT_EQ(list.groups(), expected.groups);
        EXPECT_GE(list.groups().size(), 2u);
    }
}

// A filter text taken back shows what that text shows now: its list kept from before when
// nothing it was made of changed, a new one otherwise.
TEST_F(SessionListTest, aFilterTextTakenBackShowsItsListAsThePlaylistNowStands)
{
    const auto url = [](const QString &path) { return QUrl::fromLocalFile(path); };
    const ListChange changes[] = {
        {"nothing", [](SessionList &) {}},
        {"tags merged", [](SessionList &l) { l.mergeTags(std::vector<TagReading>{albumReading("/m/a/3.mp3", "Other")}); }},
        {"a file taken out", [&](SessionList &l) { l.eraseTracks({url("/m/a/2.mp3")}); }},
        {"a file moved to another folder", [&](SessionList &l) { l.replaceURLs({{url("/m/a/1.mp3"), url("/m/b/1.mp3")}}); }},
        {"sorted by title, descending", [](SessionList &l) {
             l.setSort({TrackSortKey::title, SortDirection::descending});
             l.refreshOrder();
         }},
        {"no longer grouped", [](SessionList &l) { l.setIsGrouping(false); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        load({"/m/a/1.mp3", "/m/a/2.mp3", "/m/a/3.mp3", "/m/b/4.mp3", "/m/b/5.ogg"});
        list.setIsGrouping(true);
        list.mergeTags(std::vector<TagReading>{albumReading("/m/a/1.mp3", "Same"), albumReading("/m/a/2.mp3", "Same"),
                        albumReading("/m/a/3.mp3", "Same"), albumReading("/m/b/4.mp3", "Same"),
                        albumReading("/m/b/5.ogg", "Same")});
        for (const char *text : {"", "m", "mp", "mp3", "mp", "m", ""})
            list.setFilterText(text);
        const QString statusBefore = list.statusText();
        const std::vector<TrackIndex> orderBefore = list.order();
        list.setFilterText("mp");
        c.apply(list);
        list.setFilterText("m");
        list.setFilterText("");

        // The same playlist, sort and grouping, shown afresh.
        UserDefaults freshDefaults{dir.path("fresh.json")};
        SessionList fresh{freshDefaults};
        fresh.setTracks(list.tracks());
        fresh.rebuildIndex();
        fresh.setSort(list.sort());
        fresh.setIsGrouping(list.isGrouping());
        fresh.refreshOrder();
        EXPECT_EQ(list.order(), fresh.order());
        EXPECT_EQ(list.groups(), fresh.groups());
        EXPECT_EQ(list.statusText(), fresh.statusText());
        list.setFilterText("mp");
        fresh.setFilterText("mp");
        EXPECT_EQ(list.order(), fresh.order());
        EXPECT_EQ(list.groups(), fresh.groups());
        EXPECT_EQ(list.statusText(), fresh.statusText());
        if (QLatin1String(c.change) == QLatin1String("nothing")) {
            list.setFilterText("");
            EXPECT_EQ(list.order(), orderBefore);
            EXPECT_EQ(list.statusText(), statusBefore);
        }
    }
}
