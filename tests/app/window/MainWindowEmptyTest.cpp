// The main window's places for the empty state, the no-matches view and the drop zones.
#include "app/opening/DropZones.h"
#include "app/opening/EmptyState.h"
#include "app/opening/NoMatches.h"
#include "tests/app/WindowRig.h"
#include "tests/support/AudioFixtures.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Plays the end of a drag on a zone: enter, then drop, both at its middle with the same data.
// sendEvent() delivers at once, so the zone has handled both events before the data on the stack
// goes away.
void dropOn(DropZone &zone, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint middle(zone.width() / 2, zone.height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &enter);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&zone, &drop);
}

// Waits up to 60 seconds for loading to end and tells whether it did. It also returns true at once
// if no loading has begun, so the track count checked after it is what proves the drop worked.
bool loaded(PlayerSession &session)
{
    return QTest::qWaitFor([&] { return !session.isLoading(); }, 60000);
}

} // namespace

TEST(MainWindowEmpty, theEmptyListAreaInvitesADropAndWelcomesTheFilesDroppedOnItsZones)
{
    WindowRig rig;
    // Two files in one folder and one in the other give a different count after each drop: 2 when
    // opened, 3 when added to, 1 when replaced.
    for (const char *name : {"Promos/a.wav", "Promos/b.wav", "More/c.wav"})
        makeAudioFile(rig.dir.path(name), AudioFormat::wav, 0.2, 8000, 1);
    MainWindow &window = rig.showWindow();
    ASSERT_TRUE(qobject_cast<EmptyState *>(window.listContentView()));
    EXPECT_FALSE(window.dropZones().isVisible());

    // A drag over the window brings the zones for an empty playlist.
    window.setDropTargeted(true);
    ASSERT_TRUE(window.dropZones().isVisible());
    ASSERT_EQ(window.dropZones().zones().size(), 1u);
    DropZone *open = window.dropZones().zones()[0];
    EXPECT_EQ(open->titleText(), "Drop to open");
    // The window's target sees the drag leave as the pointer enters a zone: the zones stay.
    QMimeData data;
    data.setUrls({rig.dir.url("Promos")});
    // Sent by hand and not through dropOn(), so that the window's own leave can fall between this
    // enter and the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(open, &enter);
    window.setDropTargeted(false);
    EXPECT_TRUE(window.dropZones().isVisible());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(open, &drop);
    EXPECT_FALSE(window.dropZones().isVisible());
    ASSERT_TRUE(loaded(*rig.session));
    EXPECT_EQ(rig.session->tracks().size(), 2u);

    // With tracks the zone below the strip adds.
    window.setDropTargeted(true);
    ASSERT_EQ(window.dropZones().zones().size(), 2u);
    // Zone 1 is the one that adds and zone 0 the strip; the drops below use the same indices.
    dropOn(*window.dropZones().zones()[1], {rig.dir.url("More")});
    window.setDropTargeted(false);
    ASSERT_TRUE(loaded(*rig.session));
    EXPECT_EQ(rig.session->tracks().size(), 3u);

    // Web addresses alone open nothing.
    window.setDropTargeted(true);
    dropOn(*window.dropZones().zones()[0], {QUrl("https://example.org/a.mp3")});
    window.setDropTargeted(false);
    // Read without waiting: a load begun by the drop would either still be running here or show in
    // the count below.
    EXPECT_FALSE(rig.session->isLoading());
    EXPECT_EQ(rig.session->tracks().size(), 3u);

    // The strip replaces.
    window.setDropTargeted(true);
    dropOn(*window.dropZones().zones()[0], {rig.dir.url("More")});
    window.setDropTargeted(false);
    ASSERT_TRUE(loaded(*rig.session));
    // Only the one file of More is left of the three tracks, so the drop did not add to the list.
    EXPECT_EQ(rig.session->tracks().size(), 1u);
}

TEST(MainWindowEmpty, aFilterThatMatchesNothingSaysSoUntilItIsCleared)
{
    WindowRig rig;
    rig.setTracks(3);
    MainWindow &window = rig.showWindow();
    // The spaces at both ends show that the message quotes the filter as typed, untrimmed.
    rig.session->setFilterText(QStringLiteral("  no such  "));
    QApplication::processEvents();
    ASSERT_EQ(window.listContentView(), &window.noMatches());
    EXPECT_EQ(window.noMatches().text(), "No tracks match “  no such  ”");

    QTest::mouseClick(window.noMatches().clearButton(), Qt::LeftButton);
    EXPECT_EQ(rig.session->filterText(), QString());
    EXPECT_EQ(window.listContentView()->objectName(), "TrackTableView");

    // An empty playlist shows the empty state whatever the filter.
    rig.session->setFilterText(QStringLiteral("x"));
    // The tracks go while the filter is still set, so the filter must not keep the list area from
    // changing to the empty state.
    rig.setTracks(0);
    EXPECT_EQ(window.listContentView(), &window.emptyState());
}
