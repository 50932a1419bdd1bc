// The track table fed by a real session: its visible order, its state and the list settings
// reach the table in one update pass per turn of the event loop.
#include "app/TrackListBinding.h"
#include "app/TrackTableView.h"
#include "session/SettingsDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/session/SessionRig.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Five tracks in two albums, Blue with two and Red with three, in a table bound to a real session.
// Members are destroyed in reverse order of declaration, so the binding goes before the view, and
// both go before the rig whose session and settings they were given. Keep that order when adding
// members.
class TrackListBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = &rig.start();
        std::vector<Track> tracks;
        int i = 0;
        for (const char *album : {"Blue", "Blue", "Red", "Red", "Red"}) {
            // The number runs on across the albums, from /music/Blue/0.mp3 to /music/Red/4.mp3, so
            // no two tracks share a url.
            tracks.push_back(test::taggedTrack(QStringLiteral("/music/%1/%2.mp3").arg(album).arg(i), i, "Ann",
                                               QStringLiteral("Song %1").arg(i), QString::fromLatin1(album)));
            ++i;
        }
        // The one key tag in the playlist; the test of the mixing key plays this track.
        tracks[0].key = QStringLiteral("8A");
        session->setTracks(tracks);
        session->rebuildIndex();
        session->refreshOrder();
        view = std::make_unique<TrackTableView>(*rig.defaults);
        view->resize(1000, 500);
        // Made last, when the session already has its visible order: the first test reads the
        // table without running the event loop, so the table has to be filled by then.
        binding = std::make_unique<TrackListBinding>(*session, *rig.defaults, *view);
    }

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
    // Row 0 is Blue's header, so the first track is in row 1. Blue's header, two tracks and two
    // filler rows take rows 0 to 4, which puts Red's header in row 5.
    EXPECT_EQ(state.trackAt(1)->url, session->orderRows()[0].url);
    EXPECT_EQ(view->tableModel().albumHeader(5)->title, "Red");
}

TEST_F(TrackListBindingTest, changesOfOneTurnMakeOnePass)
{
    // Compared as a difference, because the setup may have made passes of its own.
    const int before = binding->passes();
    session->setPlayingID(url(1));
    session->setSelectedIDs({url(2)});
    session->setSelectedID(url(2));
    // The three setters have only asked for a pass; it runs when the event loop turns.
    EXPECT_EQ(binding->passes(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(binding->passes(), before + 1);
    EXPECT_TRUE(view->tableModel().isPlayingRow(*view->tableModel().state().rows().row(url(1))));
    // The playing track and the selected track are different rows, yet just one row is reloaded: a
    // change of selection alone reloads none.
    EXPECT_EQ(view->lastReloads().rows.size(), 1u);
}

TEST_F(TrackListBindingTest, theListSettingsReachTheTable)
{
    rig.defaults->set(SettingKey::listTextSize, 20.0);
    rig.defaults->set(SettingKey::showsCovers, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->tableModel().state().rowHeight(), 28);
    EXPECT_TRUE(view->header()->isSectionHidden(TrackTableView::section(TrackColumn::cover)));

    session->setHeardIDs({url(3)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->tableModel().state().heardIDs().contains(url(3)));
    // The session's heard tracks are left as they are; only the set handed to the table becomes
    // empty.
    rig.defaults->set(SettingKey::dimHeard, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->tableModel().state().heardIDs().isEmpty());

    // Counted after the loop has run, so that a pass owed to the changes above is not taken for
    // one caused by the setting below.
    const int before = binding->passes();
    rig.defaults->set(SettingKey::seekStep, 10.0); // not the list's
    QCoreApplication::processEvents();
    EXPECT_EQ(binding->passes(), before);
}

TEST_F(TrackListBindingTest, thePlayingKeysPartnersAreHighlightedWhilePlaying)
{
    session->setPlayingID(url(0));
    binding->updateNow();
    EXPECT_FALSE(view->tableModel().state().keyStyle().mixKey); // paused
    session->setIsPlaying(true);
    // The value is worked out directly from the session and the settings, so it shows the change
    // just made without a turn of the event loop.
    const TrackTableValue value = TrackListBinding::value(*session, *rig.defaults);
    EXPECT_EQ(value.keyStyle.mixKey, (CamelotKey{8, CamelotKey::Mode::a}));
    rig.defaults->set(SettingKey::highlightMixingKeys, false);
    EXPECT_FALSE(TrackListBinding::value(*session, *rig.defaults).keyStyle.mixKey);
}

// The rules are static and need no session or view, hence no fixture. The suite name has to differ
// from the fixture's, since GoogleTest does not allow TEST and TEST_F in one suite.
TEST(TrackListBinding, settingRules)
{
    EXPECT_EQ(TrackListBinding::rowHeight("compact"), 20);
    EXPECT_EQ(TrackListBinding::rowHeight("comfortable"), 28);
    EXPECT_EQ(TrackListBinding::rowHeight("normal"), 24);
    EXPECT_EQ(TrackListBinding::rowHeight("Compact"), 24);
    EXPECT_EQ(TrackListBinding::dimmedTracks(false, {test::trackUrl("a.mp3")}), QSet<QUrl>());

    Track keyed = test::track("a.mp3");
    // A minor is 8A on the Camelot wheel, so a tag in musical notation gives the same key as "8A"
    // does.
    keyed.key = QStringLiteral("Am");
    EXPECT_EQ(TrackListBinding::mixKey(true, true, keyed), (CamelotKey{8, CamelotKey::Mode::a}));
    EXPECT_FALSE(TrackListBinding::mixKey(true, false, keyed));
    EXPECT_FALSE(TrackListBinding::mixKey(false, true, keyed));
    EXPECT_FALSE(TrackListBinding::mixKey(true, true, std::nullopt));
    keyed.key = QStringLiteral("nonsense");
    keyed.measured = MusicFacts{};
    keyed.measured->key = CamelotKey{5, CamelotKey::Mode::b};
    EXPECT_FALSE(TrackListBinding::mixKey(true, true, keyed)); // an unreadable tag hides the measured key
}
