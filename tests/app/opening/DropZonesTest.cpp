/*
 * These tests send drag and drop events to the zones laid over the playlist, and check which zones
 * there are, where they lie, which one is marked and what a drop reports. An overlay hands each
 * drop to a recording callback and asks a flag whether the option key is held, so no real pointer
 * or keyboard is needed. The last test covers the view shown when the filter matches no track.
 */
#include "app/opening/DropZones.h"
#include "app/opening/NoMatches.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// What the overlay reported, in order, and the state of the option key it is told. A test may
// change optionHeld between two drops.
struct Drops {
    std::vector<std::pair<QList<QUrl>, OpenMode>> calls;
    bool optionHeld = false;
};

// The overlay at a fixed 800 by 500, the size from which the expected geometries are worked out.
// It keeps a reference to the drops, so they have to be declared before it and outlive it.
struct Overlay {
    explicit Overlay(Drops &drops, bool playlistIsEmpty)
        : zones([&drops](const QList<QUrl> &urls, OpenMode mode) { drops.calls.emplace_back(urls, mode); }, nullptr,
                [&drops] { return drops.optionHeld; })
    {
        zones.setPlaylistEmpty(playlistIsEmpty);
        zones.resize(800, 500);
        zones.show();
        // Lets the pending layout and show events run, so that the zones have their geometry when
        // a test reads it.
        QApplication::processEvents();
    }
    // Gives null when no zone has the title; the zones there are depend on whether the playlist is
    // empty.
    DropZone *zone(const QString &title) const
    {
        for (DropZone *z : zones.zones())
            if (z->titleText() == title)
                return z;
        return nullptr;
    }
    DropZones zones;
};

// The caller owns the result. The drag events only point to the data, so it has to live until they
// have been sent.
QMimeData *uriList(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Sent straight to the zone, at its centre, instead of moving a pointer over it.
void enter(DropZone &zone, const QMimeData &data)
{
    QDragEnterEvent event(QPoint(zone.width() / 2, zone.height() / 2), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&zone, &event);
}

void leave(DropZone &zone)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(&zone, &event);
}

// Drops on the zone; true when the zone accepted the drop.
bool drop(DropZone &zone, const QList<QUrl> &urls)
{
    std::unique_ptr<QMimeData> data(uriList(urls));
    // A real drop always follows an enter, so the zone is marked first. That also lets a test see
    // that the drop takes the mark away.
    enter(zone, *data);
    QDropEvent event(QPointF(zone.width() / 2.0, zone.height() / 2.0), Qt::CopyAction, data.get(), Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&zone, &event);
    return event.isAccepted();
}

const QList<QUrl> droppedFiles = {QUrl::fromLocalFile("/music/Promos"), QUrl::fromLocalFile("/music/one.flac")};

} // namespace

// Both drops replace, with and without the key held, because an empty playlist has only the one
// zone and that zone replaces.
TEST(DropZones, anEmptyPlaylistHasOneZoneThatOpens)
{
    Drops drops;
    Overlay overlay(drops, true);
    ASSERT_EQ(overlay.zones.zones().size(), 1u);
    DropZone *zone = overlay.zone("Drop to open");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->detailText(), "Folders and audio files");
    // The zone fills the overlay inside its inset.
    EXPECT_EQ(zone->geometry(), QRect(16, 16, 800 - 32, 500 - 32));

    EXPECT_TRUE(drop(*zone, droppedFiles));
    drops.optionHeld = true;
    EXPECT_TRUE(drop(*zone, droppedFiles));
    ASSERT_EQ(drops.calls.size(), 2u);
    EXPECT_EQ(drops.calls[0], std::make_pair(droppedFiles, OpenMode::replace));
    EXPECT_EQ(drops.calls[1], std::make_pair(droppedFiles, OpenMode::replace));
    // No leave event was sent, so the drop itself must have cleared the mark.
    EXPECT_EQ(overlay.zones.targeted(), std::nullopt);
}

TEST(DropZones, withTracksAStripReplacesAndTheZoneBelowAdds)
{
    Drops drops;
    Overlay overlay(drops, false);
    const std::vector<DropZone *> zones = overlay.zones.zones();
    ASSERT_EQ(zones.size(), 2u);
    DropZone *replace = zones[0];
    DropZone *add = zones[1];
    EXPECT_EQ(replace->titleText(), "Replace playlist");
    EXPECT_EQ(replace->detailText(), "Start again with only these");
    EXPECT_EQ(add->titleText(), "Add to playlist");
    EXPECT_EQ(add->detailText(), "After the tracks already here. Hold Alt to replace instead");
    EXPECT_EQ(replace->geometry(), QRect(16, 16, 768, 64));
    // The strip ends at 16 + 64 = 80, and 12 more pixels of gap put this zone at 92. Its height is
    // what remains inside the insets: 500 - 32 - 64 - 12 = 392.
    EXPECT_EQ(add->geometry(), QRect(16, 16 + 64 + 12, 768, 500 - 32 - 64 - 12));

    EXPECT_TRUE(drop(*add, droppedFiles));
    EXPECT_TRUE(drop(*replace, droppedFiles));
    // The key is looked up at each drop, not when the overlay is made. It turns adding into
    // replacing and leaves the replacing zone as it was.
    drops.optionHeld = true;
    EXPECT_TRUE(drop(*add, droppedFiles));
    EXPECT_TRUE(drop(*replace, droppedFiles));
    const std::vector<OpenMode> modes = {OpenMode::add, OpenMode::replace, OpenMode::replace, OpenMode::replace};
    ASSERT_EQ(drops.calls.size(), modes.size());
    for (std::size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(drops.calls[i].first, droppedFiles);
        EXPECT_EQ(drops.calls[i].second, modes[i]) << i;
    }
}

// A drop without any local file is not accepted, but it is still reported.
TEST(DropZones, webAddressesAloneAreRefused)
{
    Drops drops;
    Overlay overlay(drops, false);
    const QList<QUrl> web = {QUrl("https://example.org/track.mp3"), QUrl("http://example.org/")};
    EXPECT_FALSE(drop(*overlay.zone("Add to playlist"), web));
    ASSERT_EQ(drops.calls.size(), 1u);
    // The callback gets an empty list here, so whoever receives the drops has to be ready for one.
    EXPECT_TRUE(drops.calls[0].first.isEmpty());
    // Files among them are kept, in order.
    EXPECT_TRUE(drop(*overlay.zone("Add to playlist"), {web[0], droppedFiles[1], web[1], droppedFiles[0]}));
    EXPECT_EQ(drops.calls[1].first, (QList<QUrl>{droppedFiles[1], droppedFiles[0]}));
}

// At most one zone is marked, and targeted() agrees with the highlight of the zones at every step.
TEST(DropZones, theZoneUnderThePointerIsMarkedUntilItIsLeft)
{
    Drops drops;
    Overlay overlay(drops, false);
    DropZone *replace = overlay.zone("Replace playlist");
    DropZone *add = overlay.zone("Add to playlist");
    std::unique_ptr<QMimeData> data(uriList(droppedFiles));

    enter(*add, *data);
    EXPECT_EQ(overlay.zones.targeted(), OpenMode::add);
    EXPECT_TRUE(add->isHighlighted());
    EXPECT_FALSE(replace->isHighlighted());
    // (A leave always reaches the widget last entered; a leave that comes late for another
    // zone is the rules' case.)
    leave(*add);
    EXPECT_EQ(overlay.zones.targeted(), std::nullopt);
    EXPECT_FALSE(add->isHighlighted());
    enter(*replace, *data);
    EXPECT_EQ(overlay.zones.targeted(), OpenMode::replace);
    EXPECT_TRUE(replace->isHighlighted());
    EXPECT_FALSE(add->isHighlighted());
    leave(*replace);
    EXPECT_EQ(overlay.zones.targeted(), std::nullopt);
    EXPECT_FALSE(replace->isHighlighted());
}

// The zones change while the overlay is in place. The list is asked for again after each change
// instead of being kept.
TEST(DropZones, theZonesFollowThePlaylist)
{
    Drops drops;
    Overlay overlay(drops, true);
    overlay.zones.setPlaylistEmpty(false);
    EXPECT_EQ(overlay.zones.zones().size(), 2u);
    overlay.zones.setPlaylistEmpty(true);
    ASSERT_EQ(overlay.zones.zones().size(), 1u);
    EXPECT_EQ(overlay.zones.zones()[0]->titleText(), "Drop to open");
}

TEST(NoMatches, quotesTheFilterAndClearsIt)
{
    SessionRig rig;
    rig.start();
    PlayerSession &session = *rig.session;
    // The view does not know the session. Its button only runs this callback, which clears the
    // filter.
    NoMatches view([&session] { session.setFilterText(QString()); });
    view.resize(600, 400);
    view.show();

    session.setFilterText(QStringLiteral("  deep   house "));
    // Nothing binds the view to the session here, so the test passes the query on by hand. Its
    // spaces, leading, trailing and doubled, must come through unchanged.
    view.setQuery(session.filterText());
    EXPECT_EQ(view.text(), "No tracks match “  deep   house ”");
    EXPECT_EQ(view.clearButton()->text(), "Clear filter");

    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    EXPECT_EQ(session.filterText(), QString());
}
