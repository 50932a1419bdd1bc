// The way to the file manager through the whole window, on a bus of the test's own with a
// stand-in file manager: the row menu's "Open Containing Folder", the reveal key and the slot
// menu each make one ShowItems call with the right URLs.
#include "app/desktop/FileManager.h"
#include "app/destinations/DestinationSlotView.h"
#include "app/destinations/DestinationsPanel.h"
#include "app/tracklist/TrackColumn.h"
#include "app/tracklist/TrackTableView.h"
#include "tests/app/BusClient.h"
#include "tests/app/FileManagerStandIn.h"
#include "tests/app/WindowRig.h"
#include "tests/support/PrivateBus.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

QAction *itemTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == title)
            return action;
    }
    return nullptr;
}

class FileManagerReveal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        standInBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "stand-in"));
        programBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "program"));
        ASSERT_TRUE(standIn.registerOn(*standInBus));
        files = std::make_unique<FileManager>(*programBus, [](const QUrl &) { ADD_FAILURE() << "no folder opens"; });
        QObject::connect(files.get(), &FileManager::answered, [this](bool shown) {
            EXPECT_TRUE(shown);
            ++answered;
        });
        rig = std::make_unique<WindowRig>([this](const std::vector<QUrl> &urls) { files->reveal(urls); });
        rig->setTracks(3);
        // Title order: one row per track, in order, whatever grouping says.
        rig->session->setSort({TrackSortKey::title, SortDirection::ascending});
        rig->session->refreshOrder();
    }

    void TearDown() override
    {
        rig.reset();
        files.reset();
        QDBusConnection::disconnectFromBus("stand-in");
        QDBusConnection::disconnectFromBus("program");
    }

    QUrl track(int n) const { return QUrl::fromLocalFile(rig->dir.path(QStringLiteral("music/%1.mp3").arg(n))); }
    static QString uri(const QUrl &url) { return QString::fromLatin1(url.toEncoded()); }

    // The calls the stand-in has once the program's last one is answered (a call too many
    // shows in the count of the next step).
    const std::vector<FileManagerStandIn::Call> &callsAfter(size_t count)
    {
        EXPECT_TRUE(spinUntil([&] { return answered >= count; }));
        return standIn.calls;
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> standInBus;
    std::unique_ptr<QDBusConnection> programBus;
    FileManagerStandIn standIn;
    std::unique_ptr<FileManager> files;
    size_t answered = 0;
    std::unique_ptr<WindowRig> rig;
};

} // namespace

TEST_F(FileManagerReveal, theRowMenuTheKeyAndTheSlotMenuEachShowTheirItems)
{
    MainWindow &w = rig->showWindow();
    auto *table = w.findChild<TrackTableView *>(QStringLiteral("TrackTableView"));
    ASSERT_TRUE(table);
    ASSERT_TRUE(spinUntil([&] { return table->model() && table->model()->rowCount() == 3; }));

    // The row menu speaks of the selection: tracks 1 and 3.
    rig->session->setSelectedIDs({track(1), track(3)});
    QCoreApplication::processEvents();
    const std::unique_ptr<QMenu> menu = table->rowMenu(0, int(TrackColumn::title));
    ASSERT_TRUE(menu);
    QAction *open = itemTitled(*menu, QStringLiteral("Open Containing Folder"));
    ASSERT_TRUE(open);
    open->trigger();
    ASSERT_EQ(callsAfter(1).size(), 1u);
    EXPECT_EQ(standIn.calls[0].method, "ShowItems");
    EXPECT_EQ(standIn.calls[0].uris, (QStringList{uri(track(1)), uri(track(3))}));
    EXPECT_EQ(standIn.calls[0].startupId, "");

    // The reveal key (Ctrl+R by the default bindings) on the selected track.
    rig->session->setSelectedIDs({track(2)});
    QTest::keyClick(w.windowHandle(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(callsAfter(2).size(), 2u);
    EXPECT_EQ(standIn.calls[1].uris, QStringList{uri(track(2))});

    // A slot's menu shows the slot's folder.
    const QString keepers = rig->dir.makeFolder("Keepers");
    rig->session->assignSlot(QUrl::fromLocalFile(keepers), 0);
    rig->session->setShowsDestinations(true);
    const std::unique_ptr<QMenu> slotMenu = w.destinationsPanel().slotView(0).makeMenu();
    QAction *slotOpen = itemTitled(*slotMenu, QStringLiteral("Open Containing Folder"));
    ASSERT_TRUE(slotOpen);
    ASSERT_TRUE(slotOpen->isEnabled());
    slotOpen->trigger();
    ASSERT_EQ(callsAfter(3).size(), 3u);
    EXPECT_EQ(standIn.calls[2].uris, QStringList{uri(QUrl::fromLocalFile(keepers))});
}
