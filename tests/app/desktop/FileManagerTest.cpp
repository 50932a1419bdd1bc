// The reveal in the desktop's file manager on a bus of the test's own: one ShowItems call with
// the items' URLs when a file manager is there, the folders opened when none answers.
#include "app/desktop/FileManager.h"

#include "tests/app/BusClient.h"
#include "tests/app/FileManagerStandIn.h"
#include "tests/support/PrivateBus.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Qt keeps bus connections by name for the whole process, and connectToBus with a name in
        // use gives back the old connection. The counter gives each test fresh ones:
        // file-manager-1 and file-manager-1-program, then file-manager-2 and so on.
        static int count = 0;
        const QString name = QStringLiteral("file-manager-%1").arg(++count);
        standInBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), name));
        programBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), name + "-program"));
        ASSERT_TRUE(programBus->isConnected());
        files = std::make_unique<FileManager>(*programBus, [this](const QUrl &folder) { opened.push_back(folder); });
    }

    void TearDown() override
    {
        // FileManager goes first because it works on programBus. TearDown also runs after a
        // skipped SetUp, when both connection pointers are still null, hence the check in the
        // loop.
        files.reset();
        for (const auto *connection : {standInBus.get(), programBus.get()}) {
            if (connection)
                QDBusConnection::disconnectFromBus(connection->name());
        }
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> standInBus;
    std::unique_ptr<QDBusConnection> programBus;
    FileManagerStandIn standIn;
    std::unique_ptr<FileManager> files;
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(FileManagerTest, showsTheItemsInOneCallWithTheirURLs)
{
    ASSERT_TRUE(standIn.registerOn(*standInBus));
    QSignalSpy answered(files.get(), &FileManager::answered);
    // Four URLs go in and two are expected: the third repeats the first, and the fourth is a web
    // address.
    files->reveal({QUrl::fromLocalFile("/music/Late Night/01 Ça va.mp3"), QUrl::fromLocalFile("/music/Crates/"),
                   QUrl::fromLocalFile("/music/Late Night/01 Ça va.mp3"), QUrl("https://example.org/a.mp3")});
    ASSERT_TRUE(spinUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(answered[0][0].toBool(), true);
    ASSERT_EQ(standIn.calls.size(), 1u);
    EXPECT_EQ(standIn.calls[0].method, "ShowItems");
    EXPECT_EQ(standIn.calls[0].uris,
              (QStringList{"file:///music/Late%20Night/01%20%C3%87a%20va.mp3", "file:///music/Crates"}))
        << "encoded, each once, local files only, a folder without its slash";
    EXPECT_EQ(standIn.calls[0].startupId, "");
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileManagerTest, withoutAFileManagerTheFoldersHoldingTheItemsOpen)
{
    QSignalSpy answered(files.get(), &FileManager::answered);
    files->reveal({QUrl::fromLocalFile("/music/Inbox/a.mp3"), QUrl::fromLocalFile("/music/Crates/b.mp3"),
                   QUrl::fromLocalFile("/music/Inbox/c.mp3"), QUrl::fromLocalFile("/music/Keepers")});
    // The event loop has not run since reveal(), so a folder recorded by now would mean reveal()
    // opened it before hearing from the bus.
    EXPECT_TRUE(opened.empty()) << "nothing is waited for";
    ASSERT_TRUE(spinUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(answered[0][0].toBool(), false);
    // a.mp3 and c.mp3 share /music/Inbox, which opens once, at the place of its first item.
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile("/music/Inbox"), QUrl::fromLocalFile("/music/Crates"),
                                         QUrl::fromLocalFile("/music")}))
        << "one each, in order; a folder's own parent for a folder";
}

TEST_F(FileManagerTest, withoutABusTheFoldersOpenAllTheSame)
{
    // A name that was never connected gives an unconnected QDBusConnection, so this FileManager
    // has no bus to ask.
    FileManager offBus(QDBusConnection(QStringLiteral("no such connection")),
                       [this](const QUrl &folder) { opened.push_back(folder); });
    QSignalSpy answered(&offBus, &FileManager::answered);
    offBus.reveal({QUrl::fromLocalFile("/music/Inbox/a.mp3")});
    ASSERT_TRUE(spinUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile("/music/Inbox")});
}

TEST_F(FileManagerTest, nothingLocalAsksNothing)
{
    ASSERT_TRUE(standIn.registerOn(*standInBus));
    QSignalSpy answered(files.get(), &FileManager::answered);
    files->reveal({});
    files->reveal({QUrl("https://example.org/a.mp3")});
    // A call that comes next shows the earlier ones asked nothing.
    files->reveal({QUrl::fromLocalFile("/music/a.mp3")});
    // Messages on one connection arrive in the order sent, so once the third reveal is answered, a
    // call from either earlier one would be in standIn.calls as well.
    ASSERT_TRUE(spinUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(standIn.calls.size(), 1u);
    EXPECT_EQ(standIn.calls[0].uris, QStringList{"file:///music/a.mp3"});
    EXPECT_TRUE(opened.empty());
}
