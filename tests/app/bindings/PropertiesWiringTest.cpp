// The spectrum bound to a session: it follows the one selected track, and a tag write builds
// it again only when it rewrote the shown file.
#include "app/bindings/PropertiesWiring.h"

#include "app/properties/SpectrumView.h"
#include "core/tags/TagFile.h"
#include "session/PlayerSession.h"
#include "tests/app/BusClient.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

using namespace moravel;
using moravel::test::SessionRig;
using moravel::test::spinUntil;
using Phase = SpectrumLoader::Phase;

namespace {

// Loads the files as tracks numbered from 0 in the order given. The index and the order are
// refreshed after setTracks() so that they cover the new tracks.
void open(PlayerSession &session, const std::vector<QUrl> &urls)
{
    std::vector<Track> tracks;
    for (const QUrl &url : urls) {
        Track t(url, int(tracks.size()));
        t.tagsLoaded = true;
        tracks.push_back(std::move(t));
    }
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

} // namespace

TEST(PropertiesWiring, theSpectrumIsBuiltAgainOnlyWhenItsOwnFileIsRewritten)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl shown = QUrl::fromLocalFile(test::taggableFile(rig.dir, test::AudioFormat::flac, "shown"));
    const QUrl other = QUrl::fromLocalFile(test::taggableFile(rig.dir, test::AudioFormat::flac, "other"));
    open(session, {shown, other});

    // Counts the decodes that really start. It is atomic because the build may run on another
    // thread while the test reads the count.
    std::atomic<int> builds{0};
    SpectrumView view(rig.clock, [&](const QUrl &url, std::stop_token stop) {
        ++builds;
        return Spectrogram::make(url, 64, 2, stop);
    });
    view.resize(500, 300);
    view.show();
    FileRevisions revisions(session);
    PropertiesWiring::bindSpectrum(view, session, revisions);
    EXPECT_EQ(view.loader().key(), std::nullopt) << "nothing selected";

    // With two tracks selected there is no key, so the loader has nothing to build.
    session.setSelectedIDs({shown, other});
    EXPECT_EQ(view.loader().key(), std::nullopt) << "two selected: one track at a time";
    session.setSelectedIDs({shown});
    ASSERT_TRUE(view.loader().key());
    EXPECT_EQ(view.loader().key()->url, shown);
    // The loader's delay runs on the virtual clock, so the build does not start by itself; the
    // test moves the time on and then waits in real time for the decode to finish.
    rig.clock.advance(0.2);
    ASSERT_TRUE(spinUntil([&] { return view.loader().phase() == Phase::ready; }));
    EXPECT_EQ(builds, 1);

    // A rating of another track writes that file only.
    const int savedBefore = session.tagsSaved();
    session.rate({other}, 4);
    ASSERT_TRUE(spinUntil([&] { return session.tagsSaved() > savedBefore; }));
    // Five times the step that was enough for the first build, so a rebuild started by mistake
    // would have its chance to show.
    rig.clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.loader().phase(), Phase::ready);
    EXPECT_EQ(builds, 1) << "no decode for a file that is not shown";

    // A rating of the shown track rewrites its file: the spinner returns and it is built again.
    session.rate({shown}, 5);
    // Waiting for the loading phase comes first for two reasons: the old result is still ready, so
    // a wait for ready would end at once, and the clock must not move before the new delay has
    // begun.
    ASSERT_TRUE(spinUntil([&] { return view.loader().phase() == Phase::loading; }));
    rig.clock.advance(0.2);
    ASSERT_TRUE(spinUntil([&] { return view.loader().phase() == Phase::ready; }));
    EXPECT_EQ(builds, 2);
    // Both files were rewritten once and both counts rose, yet only the shown file's change led to
    // a build.
    EXPECT_EQ(revisions.of(shown), 1);
    EXPECT_EQ(revisions.of(other), 1);
}

TEST(PropertiesWiring, aCardsToastsShowInTheSessionsCentre)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    // The wiring returns a function that takes a title, a detail and the warning flag, and puts
    // the toast into the session's own list. Such a toast offers no undo.
    PropertiesWiring::toasts(session)(QStringLiteral("Couldn’t save the cover"), QStringLiteral("a.png"), true);
    ASSERT_EQ(session.toasts().toasts().size(), 1u);
    EXPECT_EQ(session.toasts().toasts()[0].title, "Couldn’t save the cover");
    EXPECT_EQ(session.toasts().toasts()[0].detail, "a.png");
    EXPECT_TRUE(session.toasts().toasts()[0].isWarning);
    EXPECT_FALSE(session.toasts().toasts()[0].canUndo);
}
