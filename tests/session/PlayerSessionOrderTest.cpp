/*
 * Checks which tracks a session lists, and in what order, once the text filter, the album grouping
 * and the sort have each had their say. The tests set a small playlist of made-up tracks, rebuild
 * the index and refresh the order, then change one input and read back both the flat rows and the
 * album groups. Small helpers turn either result into a line of file names, so that an expected
 * order can be written as plain text. Settings go in through the rig's stored defaults and tracks
 * are addressed by file URL. Further tests cover the grouping toggle, the selection with its
 * fallbacks, and positions that outlive the playlist they pointed into.
 */
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;
using moravel::test::taggedTrack;

namespace {

// Two albums, the second folder first in the playlist:
//   B1 Bob "Alpha" / album Beta, B2 Cat "Delta" / Beta, A1 Zed "Gamma" / Alpha, A2 Amy "Beta" / Alpha
std::vector<Track> twoAlbums()
{
    // The tags make the sort keys disagree: artist gives A2 B1 B2 A1 and title B1 A2 B2 A1, both
    // of which tear the albums apart, while album gives A1 A2 B1 B2. "Beta" is the title of A2 and
    // the album of B1 and B2, so the filter "beta" hides A1 alone.
    return {taggedTrack("/m/B/B1.mp3", 0, "Bob", "Alpha", "Beta"), taggedTrack("/m/B/B2.mp3", 1, "Cat", "Delta", "Beta"),
            taggedTrack("/m/A/A1.mp3", 2, "Zed", "Gamma", "Alpha"), taggedTrack("/m/A/A2.mp3", 3, "Amy", "Beta", "Alpha")};
}

QString names(const std::vector<Track> &tracks)
{
    QStringList out;
    for (const Track &t : tracks)
        out << t.fileStem();
    return out.join(' ');
}

// The visible list by file name.
QString names(const PlayerSession &s)
{
    QStringList out;
    const TrackRows rows = s.orderRows();
    for (size_t r = 0; r < rows.size(); ++r)
        out << rows[r].fileStem();
    return out.join(' ');
}

// Groups are parted by " | " and tracks within one by a space, as in "B1 B2 | A1 A2"; a flat list
// gives "". The indexes from tracksOf() point into tracks(), so both must come from the same
// playlist.
QString groupNames(const PlayerSession &s)
{
    QStringList out;
    for (const AlbumGrouping::Group &g : s.groups()) {
        QStringList group;
        for (const TrackIndex i : s.tracksOf(g))
            group << s.tracks()[i].fileStem();
        out << group.join(' ');
    }
    return out.join(" | ");
}

struct PlayerSessionOrder : ::testing::Test {
    SessionRig rig;
    // Must stay below rig: members are initialised in the order declared, and this one calls into
    // it.
    PlayerSession &s = rig.start();

    // The index and then the order are rebuilt by hand after the tracks are set, since the visible
    // list holds positions in the playlist and does not follow setTracks() by itself.
    void load(std::vector<Track> tracks = twoAlbums())
    {
        s.setTracks(std::move(tracks));
        s.rebuildIndex();
        s.refreshOrder();
    }

    // Goes through the stored setting, as the session has to notice the change there. The
    // assertion also shows that it has done so by the time set() returns; on failure it leaves
    // this helper, not the calling test.
    void insideAlbums(bool on)
    {
        rig.defaults->set(SettingKey::sortInsideAlbums, on);
        ASSERT_EQ(s.sortsInsideAlbums(), on);
    }
};

// Must give the same paths as twoAlbums(), because tracks are matched by URL: "A1" becomes
// /m/A/A1.mp3, and a name with another first letter goes to /m/B/.
QUrl urlInItsFolder(const QString &name)
{
    const QString folder = name.startsWith('A') ? "/m/A/" : "/m/B/";
    return QUrl::fromLocalFile(folder + name + ".mp3");
}

} // namespace

TEST_F(PlayerSessionOrder, filterTimesGroupingTimesSort)
{
    const TrackSortKey folder = TrackSortKey::folderOrder;
    const SortDirection up = SortDirection::ascending;
    const SortDirection down = SortDirection::descending;
    // `grouping` is what is chosen and `inEffect` what comes of it; they part in the artist row
    // without `inside`. Traced for title descending with `inside`: A1 "Gamma" precedes A2 "Beta",
    // B2 "Delta" precedes B1 "Alpha", and Gamma against Delta puts album A first.
    const struct {
        const char *filter;
        bool grouping;
        bool inside;
        TrackSort sort;
        const char *order;
        const char *groups; // "" for none
        bool inEffect;      // groupsByAlbum
    } cases[] = {
        // Grouped in folder order: the playlist's albums in the playlist's order.
        {"", true, false, {folder, up}, "B1 B2 A1 A2", "B1 B2 | A1 A2", true},
        // Folder order descending keeps the albums together, ordered by the descending key.
        {"", true, false, {folder, down}, "A2 A1 B2 B1", "A2 A1 | B2 B1", true},
        // By album: the albums by title.
        {"", true, false, {TrackSortKey::album, up}, "A1 A2 B1 B2", "A1 A2 | B1 B2", true},
        {"", true, false, {TrackSortKey::album, down}, "B1 B2 A1 A2", "B1 B2 | A1 A2", true},
        // Another key without sorting inside albums: a flat list although grouping is chosen.
        {"", true, false, {TrackSortKey::artist, up}, "A2 B1 B2 A1", "", false},
        // With it: the albums stay together, sorted inside, ordered by their first tracks.
        {"", true, true, {TrackSortKey::artist, up}, "A2 A1 B1 B2", "A2 A1 | B1 B2", true},
        {"", true, true, {TrackSortKey::title, down}, "A1 A2 B2 B1", "A1 A2 | B2 B1", true},
        {"", true, true, {folder, up}, "B1 B2 A1 A2", "B1 B2 | A1 A2", true},
        // Not grouping: flat, whatever the switch; ties in folder order.
        {"", false, false, {folder, up}, "B1 B2 A1 A2", "", false},
        {"", false, true, {TrackSortKey::artist, up}, "A2 B1 B2 A1", "", false},
        {"", false, false, {TrackSortKey::album, up}, "A1 A2 B1 B2", "", false},
        {"", false, false, {TrackSortKey::title, down}, "A1 B2 A2 B1", "", false},
        // The filter first, the playlist order kept.
        {"beta", true, false, {folder, up}, "B1 B2 A2", "B1 B2 | A2", true},
        {"beta", false, false, {TrackSortKey::artist, up}, "A2 B1 B2", "", false},
        {"  zed ", true, true, {TrackSortKey::artist, up}, "A1", "A1", true},
        {"   ", true, false, {folder, up}, "B1 B2 A1 A2", "B1 B2 | A1 A2", true},
        {"nothing like it", true, false, {folder, up}, "", "", true},
        {"nothing like it", false, false, {folder, up}, "", "", false},
    };
    load();
    // One session serves the whole table, so each row sets all four inputs and inherits nothing
    // from the row before.
    for (const auto &c : cases) {
        insideAlbums(c.inside);
        s.setSort(c.sort);
        s.setFilterText(c.filter);
        // Last of the four, so that its rebuild sees this row's switch, sort and filter.
        s.setIsGrouping(c.grouping); // rebuilds the list
        SCOPED_TRACE(testing::Message() << "filter \"" << c.filter << "\", grouping " << c.grouping << ", inside "
                                        << c.inside << ", key " << qPrintable(TrackSortKeys::rawValue(c.sort.key))
                                        << (c.sort.direction == up ? " up" : " down"));
        EXPECT_EQ(names(s), c.order);
        EXPECT_EQ(groupNames(s), c.groups);
        // Tells an empty grouped list from an empty flat one: the two "nothing like it" rows agree
        // in names and groups and differ here.
        EXPECT_EQ(s.groupsByAlbum(), c.inEffect);
    }
}

TEST_F(PlayerSessionOrder, theSortInsideAlbumsSwitchRebuildsTheListAtOnce)
{
    load();
    s.setSort({TrackSortKey::artist, SortDirection::ascending});
    s.refreshOrder();
    // Grouping is already chosen, as the groups further down show, so it is the artist sort that
    // keeps the list flat.
    EXPECT_TRUE(s.groups().empty());

    // Created after the refresh above, so the count starts with the switch.
    QSignalSpy rebuilt(&s, &PlayerSession::orderChanged);
    insideAlbums(true);
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(groupNames(s), "A2 A1 | B1 B2");
    rig.defaults->set(SettingKey::seekStep, 5.0);
    EXPECT_EQ(rebuilt.count(), 1) << "another setting leaves the list alone";
    insideAlbums(false);
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_TRUE(s.groups().empty());
}

TEST_F(PlayerSessionOrder, toggleGroupingTakesTheAlbumSortWhenTheSortWouldSplitAlbums)
{
    // Stored before the second start(), so that the new session can begin ungrouped. From here on
    // the test uses `fresh` and leaves the fixture's `s` alone.
    rig.defaults->set(SettingKey::groupByAlbum, false);
    PlayerSession &fresh = rig.start();
    fresh.setTracks(twoAlbums());
    fresh.rebuildIndex();
    fresh.setSort({TrackSortKey::title, SortDirection::descending});
    fresh.refreshOrder();
    EXPECT_FALSE(fresh.groupsByAlbum());

    // Title descending would give A1 B2 A2 B1, which splits both albums. The replacement is album
    // ascending; the old descending direction is not carried over.
    fresh.toggleGrouping();
    EXPECT_TRUE(fresh.isGrouping());
    EXPECT_EQ(fresh.sort(), (TrackSort{TrackSortKey::album, SortDirection::ascending}));
    EXPECT_EQ(groupNames(fresh), "A1 A2 | B1 B2");
    EXPECT_EQ(rig.defaults->boolValue(SettingKey::groupByAlbum), false) << "the toggle is not stored";

    fresh.toggleGrouping();
    EXPECT_FALSE(fresh.isGrouping());
    EXPECT_EQ(fresh.sort().key, TrackSortKey::album) << "the album sort stays on a flat list";
    EXPECT_EQ(names(fresh), "A1 A2 B1 B2");
    EXPECT_TRUE(fresh.groups().empty());

    fresh.toggleGrouping();
    EXPECT_EQ(fresh.sort().key, TrackSortKey::album) << "a sort that keeps albums together stays";
}

TEST_F(PlayerSessionOrder, groupingChosenButNotInEffectIsBroughtInByTheToggle)
{
    load();
    s.setSort({TrackSortKey::artist, SortDirection::ascending});
    s.refreshOrder();
    ASSERT_TRUE(s.isGrouping());
    ASSERT_FALSE(s.groupsByAlbum());
    // The flag is already true, so merely flipping it would switch grouping off. The toggle goes
    // by whether grouping is in effect.
    s.toggleGrouping();
    EXPECT_TRUE(s.isGrouping()) << "grouping was chosen but not in effect: the toggle brings it in";
    EXPECT_EQ(s.sort().key, TrackSortKey::album);
    EXPECT_TRUE(s.groupsByAlbum());
}

TEST_F(PlayerSessionOrder, selectedTracksAreInVisibleOrderElseTheCursorTrack)
{
    load();
    EXPECT_TRUE(s.selectedTracks().empty());
    EXPECT_FALSE(s.cursorTrack());

    // Given as a set, which has no order; the result follows the rows, where B2 stands before A1.
    s.setSelectedIDs({urlInItsFolder("A1"), urlInItsFolder("B2")});
    EXPECT_EQ(names(s.selectedTracks()), "B2 A1");

    // A selected track that the filter hides is not among them; the cursor stands in.
    s.select(urlInItsFolder("A1"));
    s.setFilterText("beta");
    EXPECT_EQ(names(s.selectedTracks()), "A1") << "the hidden cursor track itself";
    s.setFilterText("");

    // Marks B1 as playing without loading any audio. select(std::nullopt) then clears both the
    // selection and the cursor, which lets the playing track stand in.
    s.setPlayingID(urlInItsFolder("B1"));
    s.select(std::nullopt);
    EXPECT_TRUE(s.selectedIDs().empty());
    EXPECT_FALSE(s.selectedID());
    EXPECT_EQ(s.cursorTrack()->url, urlInItsFolder("B1")) << "nothing under the cursor: the playing track";
    EXPECT_EQ(names(s.selectedTracks()), "B1");

    // A cursor naming a track that left the playlist: no cursor track, even while one plays.
    s.select(QUrl::fromLocalFile("/m/gone.mp3"));
    EXPECT_FALSE(s.cursorTrack());
    EXPECT_TRUE(s.selectedTracks().empty());
}

// The visible list holds positions in the playlist, so what they show can change without them.
TEST_F(PlayerSessionOrder, aRebuildTellsOfChangedTracksAtTheSamePositionsAndNeverPointsPastTheEnd)
{
    load();
    QSignalSpy rebuilt(&s, &PlayerSession::orderChanged);
    s.refreshOrder();
    EXPECT_EQ(rebuilt.count(), 0) << "nothing changed";

    std::vector<Track> retagged = s.tracks();
    // The title plays no part in folder order, so the positions stay 0 to 3. Comparing positions
    // alone would miss this change and leave the old title on show.
    retagged[0].title = "Renamed";
    s.setTracks(retagged);
    s.refreshOrder();
    EXPECT_EQ(rebuilt.count(), 1) << "same positions, another track at one of them";
    EXPECT_EQ(s.orderRows()[0].title, QString("Renamed"));

    // Shrinks the playlist from four tracks to one while the old order still names positions 0 to
    // 3. The order must read as empty at once, or a caller would index beyond the single track.
    s.setTracks({taggedTrack("/m/B/B1.mp3", 0, "Bob", "Alpha", "Beta")});
    EXPECT_TRUE(s.order().empty()) << "positions past the end are dropped until the rebuild";
    EXPECT_TRUE(s.groups().empty());
    s.rebuildIndex();
    s.refreshOrder();
    EXPECT_EQ(names(s), "B1");
    EXPECT_EQ(groupNames(s), "B1");
}
