// The track table fed by a real session: its visible order, its state and the list settings
// reach the table in one update pass per turn of the event loop.
#include "app/bindings/TrackListBinding.h"
#include "app/tracklist/TrackHeaderView.h"
#include "app/tracklist/TrackTableView.h"
#include "core/tags/TagFile.h"
#include "core/tags/TrackRating.h"
#include "session/SettingsDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace moravel;

namespace {

// Five tracks stand in the session: numbers 0 and 1 on "Blue", 2 to 4 on "Red", titled "Song 0" to
// "Song 4". The tests count on these numbers and on the album split. Members are destroyed in
// reverse order, so the binding goes before the view, and both go before the rig that owns the
// session.
class TrackListBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = &rig.start();
        std::vector<Track> tracks;
        int i = 0;
        for (const char *album : {"Blue", "Blue", "Red", "Red", "Red"}) {
            // The number runs on across the albums, so the paths are /music/Blue/0.mp3,
            // /music/Blue/1.mp3, /music/Red/2.mp3 and so on.
            tracks.push_back(test::taggedTrack(QStringLiteral("/music/%1/%2.mp3").arg(album).arg(i), i, "Ann",
                                               QStringLiteral("Song %1").arg(i), QString::fromLatin1(album)));
            ++i;
        }
        // The one key in the list: the test of the highlighted keys plays this track and expects
        // 8A from it.
        tracks[0].key = QStringLiteral("8A");
        session->setTracks(tracks);
        // The index and then the visible order are made from the tracks before the binding exists,
        // so that its first look at the session finds a finished list.
        session->rebuildIndex();
        session->refreshOrder();
        view = std::make_unique<TrackTableView>(*rig.defaults);
        view->resize(1000, 500);
        binding = std::make_unique<TrackListBinding>(*session, *rig.defaults, *view);
    }

    // Counts in the session's own track order, not in table rows. The reference points into the
    // session's list, so a test that removes tracks has to copy the URL first.
    const QUrl &url(int i) const { return session->tracks()[size_t(i)].url; }

    test::SessionRig rig;
    PlayerSession *session = nullptr;
    std::unique_ptr<TrackTableView> view;
    std::unique_ptr<TrackListBinding> binding;
};

} // namespace

TEST_F(TrackListBindingTest, theTableShowsTheSessionsVisibleOrder)
{
    const TrackTableState &state = view->tableModel().state();
    ASSERT_EQ(session->groups().size(), 2u);
    ASSERT_TRUE(state.isGrouped());
    // Five rows per cover: each album is lengthened to five rows.
    EXPECT_EQ(state.entries().size(), 10u);
    // Row 0 is the header of "Blue", so the first track is in row 1. "Blue" fills rows 0 to 4 with
    // its header, two tracks and two rows of filling, which puts the header of "Red" in row 5.
    EXPECT_EQ(state.trackAt(1)->url, session->orderRows()[0].url);
    EXPECT_EQ(view->tableModel().albumHeader(5)->title, "Red");
}

TEST_F(TrackListBindingTest, changesOfOneTurnMakeOnePass)
{
    const int before = binding->passes();
    session->setPlayingID(url(1));
    session->setSelectedIDs({url(2)});
    session->setSelectedID(url(2));
    // The setters only ask for a pass. It runs when the event loop turns, which is why the three
    // changes together cost one.
    EXPECT_EQ(binding->passes(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(binding->passes(), before + 1);
    EXPECT_TRUE(view->tableModel().isPlayingRow(*view->tableModel().state().row(url(1))));
    // The playing mark and the selection concern two different tracks, yet one row is reloaded; a
    // pass that reloaded both rows would fail here.
    EXPECT_EQ(view->lastReloads().rows.size(), 1u);
}

TEST(TrackListBindingPending, aChangeIsDrawnAndActedOnAsTheSessionHoldsItBeforeItsPassIsDue)
{
    // The table reads the session's playlist where it stands: a paint or a click that comes
    // between a change and the pass that was to follow it runs that pass first, so that no row
    // is drawn or taken as the track that stood there before. A list rebuilt for a new filter
    // text has its pass at once.
    const struct {
        const char *name;
        std::function<void(PlayerSession &)> change;
        // True when the change leaves the pass to the event loop or to the next act; false when
        // the pass has already run by the time the change returns.
        bool passWaits;
    } changes[] = {
        {"sorted the other way",
         [](PlayerSession &s) {
             // Turned round, "Song 4" comes to row 0. A table that had not caught up would take a
             // click there for "Song 0".
             s.setSort({TrackSortKey::title, SortDirection::descending});
             s.refreshOrder();
         },
         true},
        {"the first track removed", [](PlayerSession &s) { s.removeFromPlaylist({s.orderRows()[0].url}); }, true},
        {"a filter typed", [](PlayerSession &s) { s.setFilterText("Song 2"); }, false},
        {"a title read again where the track stands",
         [](PlayerSession &s) {
             TrackTags tags;
             // Artist and album repeat what the track already has, so the title is the only
             // difference and the row count stays at five.
             tags.artist = "Ann";
             tags.title = "Song 0 (live)";
             tags.album = "Blue";
             s.applyTags({{QUrl::fromLocalFile("/music/0.mp3"), tags}});
         },
         true},
    };
    const struct {
        const char *name;
        std::function<void(TrackTableView &)> act;
        // Whether the act has to leave the track of row 0 selected in the session.
        bool selects;
    } acts[] = {
        {"a click",
         [](TrackTableView &v) {
             // Row 0 exists after every one of the changes, but its track differs: "Song 1" once
             // the first is removed, "Song 2" under the filter.
             QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.columnRect(0, TrackColumn::title).center().toPoint());
         },
         true},
        {"a paint", [](TrackTableView &v) { v.viewport()->repaint(); }, false},
    };
    for (const auto &change : changes)
        for (const auto &act : acts) {
            SCOPED_TRACE(std::string(change.name) + ", " + act.name);
            // Each of the eight pairs gets its own session and view, so no change or selection
            // carries over into the next pair.
            test::SessionRig rig;
            PlayerSession &session = rig.start();
            std::vector<Track> tracks;
            for (int i = 0; i < 5; ++i)
                tracks.push_back(test::taggedTrack(QStringLiteral("/music/%1.mp3").arg(i), i, "Ann",
                                                   QStringLiteral("Song %1").arg(i), "Blue"));
            session.setTracks(tracks);
            session.rebuildIndex();
            // Without grouping there are no header or filling rows: table row n is entry n of the
            // visible order, which the comparison below relies on.
            session.setIsGrouping(false);
            session.refreshOrder();
            TrackTableView view(*rig.defaults);
            view.resize(1000, 500);
            TrackListBinding binding(session, *rig.defaults, view);
            view.show();
            // Runs whatever passes the construction and the showing still owe, so that the count
            // taken next moves only through the change and the act.
            QCoreApplication::processEvents();
            ASSERT_EQ(view.tableModel().rowCount(), 5);

            const int passes = binding.passes();
            change.change(session);
            ASSERT_EQ(binding.passes(), change.passWaits ? passes : passes + 1);
            // No events are processed between the change and the act. Doing so would run the
            // waiting pass and leave the act nothing to bring about.
            act.act(view);
            EXPECT_GT(binding.passes(), passes); // a click's own selection asks for one more
            const TrackRows rows = session.orderRows();
            ASSERT_EQ(view.tableModel().rowCount(), int(rows.size()));
            for (int row = 0; row < int(rows.size()); ++row)
                EXPECT_EQ(view.tableModel().data(view.tableModel().index(row, int(TrackColumn::title))).toString(),
                          rows[size_t(row)].displayTitle())
                    << "row " << row;
            // The expected track is read from the order after the change, so a selection of the
            // track that stood in row 0 before is caught.
            if (act.selects) {
                EXPECT_EQ(session.selectedID(), rows[0].url);
                EXPECT_EQ(session.selectedIDs(), QSet<QUrl>{rows[0].url});
            }
        }
}

TEST_F(TrackListBindingTest, theListSettingsReachTheTable)
{
    rig.defaults->set(SettingKey::listTextSize, 20.0);
    // Two settings are changed before the loop turns, and both must have arrived after that one
    // turn.
    rig.defaults->set(SettingKey::showsCovers, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->tableModel().state().rowHeight(), 28);
    EXPECT_TRUE(view->header()->isSectionHidden(TrackTableView::section(TrackColumn::cover)));

    session->setHeardIDs({url(3)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->tableModel().state().heardIDs().contains(url(3)));
    // The session still holds the heard track; the table's set is emptied because the setting
    // decides what is passed on to it.
    rig.defaults->set(SettingKey::dimHeard, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->tableModel().state().heardIDs().isEmpty());

    // Taken after the queue has been worked off, so a further pass could only come from the
    // setting changed next.
    const int before = binding->passes();
    rig.defaults->set(SettingKey::seekStep, 10.0); // not the list's
    QCoreApplication::processEvents();
    EXPECT_EQ(binding->passes(), before);
}

TEST_F(TrackListBindingTest, thePlayingKeysPartnersAreHighlightedWhilePlaying)
{
    session->setPlayingID(url(0));
    // Runs the pass on the spot, without a turn of the event loop.
    binding->updateNow();
    EXPECT_FALSE(view->tableModel().state().keyStyle().mixKey); // paused
    session->setIsPlaying(true);
    // The value is computed from session and settings alone. It shows the new state at once, while
    // the table itself has not been updated.
    const TrackTableValue value = TrackListBinding::value(*session, *rig.defaults);
    EXPECT_EQ(value.keyStyle.mixKey, (CamelotKey{8, CamelotKey::Mode::a}));
    rig.defaults->set(SettingKey::highlightMixingKeys, false);
    EXPECT_FALSE(TrackListBinding::value(*session, *rig.defaults).keyStyle.mixKey);
}

TEST(TrackListBinding, settingRules)
{
    EXPECT_EQ(TrackListBinding::rowHeight("compact"), 20);
    EXPECT_EQ(TrackListBinding::rowHeight("comfortable"), 28);
    EXPECT_EQ(TrackListBinding::rowHeight("normal"), 24);
    // The names are matched with their case: "Compact" is not "compact" and gets the same 24 as
    // "normal".
    EXPECT_EQ(TrackListBinding::rowHeight("Compact"), 24);
    EXPECT_EQ(TrackListBinding::dimmedTracks(false, {test::trackUrl("a.mp3")}), QSet<QUrl>());

    Track keyed = test::track("a.mp3");
    // A minor is 8A on the Camelot wheel, so the musical spelling has to give the same key as the
    // tag "8A" would.
    keyed.key = QStringLiteral("Am");
    EXPECT_EQ(TrackListBinding::mixKey(true, true, keyed), (CamelotKey{8, CamelotKey::Mode::a}));
    // Either flag being off, or there being no track, is enough to give no key.
    EXPECT_FALSE(TrackListBinding::mixKey(true, false, keyed));
    EXPECT_FALSE(TrackListBinding::mixKey(false, true, keyed));
    EXPECT_FALSE(TrackListBinding::mixKey(true, true, std::nullopt));
    keyed.key = QStringLiteral("nonsense");
    MusicFacts facts;
    facts.key = CamelotKey{5, CamelotKey::Mode::b};
    keyed.measured = facts;
    EXPECT_FALSE(TrackListBinding::mixKey(true, true, keyed)); // an unreadable tag hides the measured key
}

TEST_F(TrackListBindingTest, theUsersClicksReachTheSession)
{
    view->show();
    // A click on the header row of "Red" (row 5) selects and picks the album.
    const QRectF header = view->columnRect(5, TrackColumn::title);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, header.center().toPoint());
    const QSet<QUrl> red{url(2), url(3), url(4)};
    EXPECT_EQ(session->selectedIDs(), red);
    // The album's first track becomes the single selected one, while the set holds all three.
    EXPECT_EQ(session->selectedID(), url(2));
    EXPECT_EQ(session->pickedAlbum(), red);
    // The session changed during the click itself; the view's own selection follows with the pass.
    // It has three rows, as the header row does not count among them.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 3);

    // A click on the Rating header sorts by rating, most stars first, and the list is rebuilt.
    view->header()->setSectionHidden(TrackTableView::section(TrackColumn::rating), false);
    // The column has been made visible first, because a hidden section has no width and could not
    // be hit.
    QHeaderView *h = view->header();
    const int rating = TrackTableView::section(TrackColumn::rating);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(rating) + 20, h->height() / 2));
    EXPECT_EQ(session->sort(), (TrackSort{TrackSortKey::rating, SortDirection::descending}));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->headerView().sort(), session->sort());
}

TEST(TrackListBindingFiles, aStarClickWritesTheRatingIntoTheFileAndAgainClearsItADoubleClickPlays)
{
    test::SessionRig rig;
    PlayerSession &session = rig.start();
    // A real file on disk, since the ratings are written into it and read back from it.
    const QString path = test::taggableFile(rig.dir, test::AudioFormat::mp3, "song");
    const QUrl url = QUrl::fromLocalFile(path);
    Track track(url, 0);
    track.tagsLoaded = true;
    session.setTracks({track});
    session.rebuildIndex();
    session.setIsGrouping(false);
    session.refreshOrder();
    TrackTableView view(*rig.defaults);
    view.resize(1400, 400);
    view.header()->setSectionHidden(TrackTableView::section(TrackColumn::rating), false);
    TrackListBinding binding(session, *rig.defaults, view);
    view.show();

    // The third star: 4 points of spacing, 2 of inset, then 12 points a star.
    const QRectF cell = view.columnRect(0, TrackColumn::rating);
    // After the 6 of lead-in come two whole stars (24) and half of the third (6): 36 from the left
    // edge of the cell, the middle of the third star.
    const QPoint third = QPointF(cell.left() + 4 + 2 + 24 + 6, cell.center().y()).toPoint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(session.track(url)->rating, 3);
    // The session has the rating at once, but the file gets it later, hence the wait. Stopping on
    // failure protects the access to frame 0 below, and the second click comes only after the
    // first write is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::popmFrames(path).size() == 1; }, 60'000));
    EXPECT_EQ(test::popmFrames(path)[0].rating, TrackRating::popmValue(3));
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty()); // the star click selects nothing

    // The list shows it; the same star again clears it, in the list and in the file.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.tableModel().cell(0, TrackColumn::rating)->stars, 3);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third);
    // Cleared means no rating at all, not a rating of zero stars.
    EXPECT_EQ(session.track(url)->rating, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TagFile::rating(url); }, 60'000));

    // A double click on the title plays the track.
    const QPoint title = view.columnRect(0, TrackColumn::title).center().toPoint();
    // A double click is preceded by a first click on the same spot, so that one is sent too.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.playingID() == url; }, 60'000));
}

TEST_F(TrackListBindingTest, theRowMenuReadsTheSessionAndItsCommandsReachIt)
{
    // Heard tracks are not dimmed, but the menu knows them.
    rig.defaults->set(SettingKey::dimHeard, false);
    // A copy, because the track is removed below: a reference into the list would no longer name
    // it.
    const QUrl first = url(0);
    session->markHeard({first}, true);
    session->setSelectedIDs({first});
    session->setSelectedID(first);
    // The menu is built from what the table holds, so the selection and the heard mark have to
    // reach it first.
    binding->updateNow();
    const int row = *view->tableModel().state().row(first);
    auto menu = view->rowMenu(row, int(TrackColumn::title));
    ASSERT_TRUE(menu);
    QAction *remove = nullptr;
    bool offersNotHeard = false;
    for (QAction *a : menu->actions()) {
        offersNotHeard = offersNotHeard || a->text() == "Mark as Not Heard";
        if (a->text().startsWith("Remove from Playlist"))
            remove = a;
    }
    EXPECT_TRUE(offersNotHeard);
    ASSERT_TRUE(remove);
    // The command acts during the call: the track is gone from the session before any event is
    // processed.
    remove->trigger();
    EXPECT_FALSE(session->track(first));
    EXPECT_EQ(session->tracks().size(), 4u);

    // The list may be reordered only in ascending folder order.
    QCoreApplication::processEvents();
    EXPECT_TRUE(TrackListBinding::value(*session, *rig.defaults).canReorder);
    // Ascending is not enough: by title the list has an order of its own, and moving rows is
    // refused.
    session->setSort({TrackSortKey::title, SortDirection::ascending});
    EXPECT_FALSE(TrackListBinding::value(*session, *rig.defaults).canReorder);
}

TEST_F(TrackListBindingTest, tagsMergedInPlaceReachTheirRowsWithoutAReset)
{
    int resets = 0;
    QObject::connect(&view->tableModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Noted before the change, to show afterwards that the track is still in the same row and that
    // this row alone was reloaded.
    const int row = *view->tableModel().state().row(url(3));

    // A genre leaves the albums as they are: the row changes where it stands.
    TrackTags tags;
    tags.artist = QStringLiteral("Ann");
    tags.title = QStringLiteral("Renamed");
    tags.album = QStringLiteral("Red");
    tags.genre = QStringLiteral("Jazz");
    session->applyTags({{url(3), tags}});
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(view->tableModel().state().trackAt(row)->title, QStringLiteral("Renamed"));
    EXPECT_EQ(view->lastReloads().rows, std::vector<int>{row});

    // Another album moves it: the list is built anew.
    tags.album = QStringLiteral("Blue");
    session->applyTags({{url(3), tags}});
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1);
    // The row is looked up again, since the number noted above belongs to the old list.
    EXPECT_EQ(view->tableModel().state().trackAt(*view->tableModel().state().row(url(3)))->album, QStringLiteral("Blue"));
}
