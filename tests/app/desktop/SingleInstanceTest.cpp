/*
 * Plays several launches of the program against each other on a private bus. handOver() returns
 * false when the launch has to run itself and true when a running one took its files. The running
 * launch lives on the test's thread and reports what arrives through filesHandedOver and
 * activated, while laterLaunch() plays the second process on another thread. The running launch
 * needs its handOver() call before a later one starts, and the event loop must spin while the
 * later one waits.
 */
#include "app/desktop/SingleInstance.h"

#include "tests/app/BusClient.h"
#include "tests/support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <future>
#include <memory>

using namespace moravel;
using namespace moravel::test;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
    }

    // A launch's own connection to the bus, as each process has one.
    QDBusConnection connection(const QString &name)
    {
        // Remembered so that TearDown can close each connection. The length of the list also
        // numbers the later launches.
        names.append(name);
        return QDBusConnection::connectToBus(bus.address(), name);
    }

    void TearDown() override
    {
        // The instance goes before the connection it works on is closed.
        first.reset();
        for (const QString &name : names)
            QDBusConnection::disconnectFromBus(name);
    }

    // A later launch, on a thread of its own, since it waits for the first one's answer while
    // the first (on this thread) needs its event loop to give it.
    bool laterLaunch(const QList<QUrl> &files)
    {
        // The connection is opened here rather than on the worker, so names is touched by one
        // thread only. With just "first" open this one is called later-1.
        const QDBusConnection later = connection(QStringLiteral("later-%1").arg(names.size()));
        std::future<bool> handed = std::async(std::launch::async, [later, files] {
            SingleInstance instance(later);
            return instance.handOver(files);
        });
        // A zero wait only asks whether the worker is done, so the loop keeps spinning and the
        // first launch can answer.
        spinUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return handed.get();
    }

    PrivateBus bus;
    QStringList names;
    std::unique_ptr<SingleInstance> first;
};

} // namespace

TEST_F(SingleInstanceTest, theFirstLaunchTakesTheNameAndKeepsItsFiles)
{
    first = std::make_unique<SingleInstance>(connection("first"));
    EXPECT_FALSE(first->handOver({QUrl::fromLocalFile("/music/a.mp3")})) << "nobody to hand them to: it runs";
    EXPECT_TRUE(first->isFirst());
    // A connection of its own asks the bus who is registered, instead of relying on what the
    // instance says about itself.
    const QDBusConnection look = connection("look");
    EXPECT_TRUE(look.interface()->isServiceRegistered("org.moravel.Player"));
}

TEST_F(SingleInstanceTest, aLaterLaunchHandsItsFilesToTheFirstAndEnds)
{
    first = std::make_unique<SingleInstance>(connection("first"));
    // False means nobody was there before, so this launch is the one that later launches reach.
    ASSERT_FALSE(first->handOver({}));
    QSignalSpy handed(first.get(), &SingleInstance::filesHandedOver);
    QSignalSpy activated(first.get(), &SingleInstance::activated);

    // The space, umlaut, & and # would be damaged by a missing or doubled encoding step on the way
    // through the bus.
    const QList<QUrl> files{QUrl::fromLocalFile("/music/New Promos/01 Ä & B #1.mp3"), QUrl::fromLocalFile("/music/Folder")};
    EXPECT_TRUE(laterLaunch(files));
    ASSERT_TRUE(spinUntil([&] { return handed.count() == 1; }));
    EXPECT_EQ(handed.at(0).at(0).value<QList<QUrl>>(), files) << "the same files, in order";
    EXPECT_EQ(activated.count(), 1) << "the running one comes forward";
}

TEST_F(SingleInstanceTest, aLaterLaunchWithoutFilesOnlyBringsTheFirstForward)
{
    first = std::make_unique<SingleInstance>(connection("first"));
    ASSERT_FALSE(first->handOver({}));
    QSignalSpy handed(first.get(), &SingleInstance::filesHandedOver);
    QSignalSpy activated(first.get(), &SingleInstance::activated);
    EXPECT_TRUE(laterLaunch({}));
    ASSERT_TRUE(spinUntil([&] { return activated.count() == 1; }));
    // One more round of events, so that a filesHandedOver still waiting behind activated would be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.count(), 0);
}

TEST_F(SingleInstanceTest, onlyFileUrisAreOpened)
{
    first = std::make_unique<SingleInstance>(connection("first"));
    ASSERT_FALSE(first->handOver({}));
    QSignalSpy handed(first.get(), &SingleInstance::filesHandedOver);
    // Calls open() directly, without a second launch. Of the four texts only the file URI is left;
    // the web address, the malformed text and the empty one are dropped.
    first->open({"https://example.org/a.mp3", "file:///music/b.mp3", "not a uri %%", ""});
    ASSERT_TRUE(spinUntil([&] { return handed.count() == 1; }));
    EXPECT_EQ(handed.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{QUrl::fromLocalFile("/music/b.mp3")});
    first->open({"https://example.org/a.mp3"});
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.count(), 1) << "no file: nothing to open";
}

TEST_F(SingleInstanceTest, theNameIsFreeAgainWhenTheFirstEnds)
{
    first = std::make_unique<SingleInstance>(connection("first"));
    ASSERT_FALSE(first->handOver({}));
    // Reset before building the next one, because an assignment alone would construct the new
    // instance while the old one still exists. The connection "first" stays open until TearDown,
    // so it is the instance that must give the name back, not the closing of its connection.
    first.reset();
    first = std::make_unique<SingleInstance>(connection("next"));
    EXPECT_FALSE(first->handOver({QUrl::fromLocalFile("/music/a.mp3")}));
    EXPECT_TRUE(first->isFirst());
}

TEST(SingleInstance, withoutABusEveryLaunchRunsOnItsOwn)
{
    // Nothing listens at this address, so the connection fails. The launch still runs, as
    // handOver() returns false, but it does not count as the first, since there is no name to
    // hold.
    SingleInstance alone(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nobus"));
    EXPECT_FALSE(alone.handOver({QUrl::fromLocalFile("/music/a.mp3")}));
    EXPECT_FALSE(alone.isFirst());
    QDBusConnection::disconnectFromBus("nobus");
}
